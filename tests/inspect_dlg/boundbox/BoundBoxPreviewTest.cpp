// The box dialog's preview: the box drawn on the canvas is the one the
// step's run writes for the config string OK returns on the same picture;
// the store stays as it was; it is drawn turned about its centre and scales
// with the zoom.

#include "BoundBoxUtil.h"

#include <QRadioButton>

#include <algorithm>

#include "CanvasShot.h"

using namespace boxdlg;

namespace
{
class BoundBoxPreview : public BoundBoxFixture
{
public:
    std::vector<double> shownBox() const
    {
        float afBox[5];
        m_pDlg->srcCanvas()->getRect(afBox);
        return std::vector<double>(afBox, afBox + 5);
    }
    // A red pixel of the outline within two pixels of a view point.
    static bool redNear(const QImage& c, QPointF cView)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const int x = int(std::lround(cView.x())) + dx;
                const int y = int(std::lround(cView.y())) + dy;
                if (x >= 0 && y >= 0 && x < c.width() && y < c.height() && isOutlineRed(c, x, y))
                    return true;
            }
        return false;
    }
};
} // namespace

TEST_F(BoundBoxPreview, BoxIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        bool bDestVal;
        const char* pchValue;
        std::vector<double> vKnown; // the box, when known beforehand
    };
    const Case aCases[] = {
        {"the 10 x 4 block of 5", true, "5", {9.5, 4.5, 9.0, 3.0, 0.0}},
        {"the turned rectangle of 7", true, "7", {}},
        {"every non-zero pixel", false, "5", {}},
        {"the block of 2 with its hole", true, "2", {20.5, 20.5, 5.0, 5.0, 0.0}},
        // No pixel of the value: all 0, and nothing drawn.
        {"a value no pixel has", true, "200", {0.0, 0.0, 0.0, 0.0, 0.0}},
        // A value that is no number is 0: the zero pixels.
        {"a value that is no number", true, "x", {}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(QString());
        choose(3);
        setText("edtOutName", "框");
        press(c.bDestVal ? "rbDestVal" : "rbNonZero");
        setText("edtDstVal", c.pchValue);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnPreview");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const std::vector<double> vShown = shownBox();

        const QString strConfig = ok();
        ASSERT_FALSE(strConfig.isEmpty());
        EXPECT_EQ(runStep(strConfig), QString());
        const std::vector<double> vRun = doubles(m_pDlg->areaID());
        EXPECT_EQ(vShown, vRun);
        if (!c.vKnown.empty())
        {
            EXPECT_EQ(vRun, c.vKnown);
        }
    }
}

// The turned box is drawn about its centre: red at its four corners, at the
// zoom's scale; the inside is not outlined.
TEST_F(BoundBoxPreview, BoxDrawnTurnedAndScaled)
{
    Config c;
    c.strDstVal = "7";
    open(c.text());
    press("btnPreview");
    const std::vector<double> v = shownBox();
    // The 25 x 11 rectangle, its sides in either order.
    ASSERT_GT(std::max(v[2], v[3]), 20.0);
    ASSERT_GT(std::min(v[2], v[3]), 8.0);
    // The rectangle of 7 lies at 30 degrees: the box follows it.
    const double dTurn = std::fmod(std::fabs(v[4]), 90.0);
    EXPECT_TRUE(std::fabs(dTurn - 30.0) < 2.0 || std::fabs(dTurn - 60.0) < 2.0) << v[4];
    const double a = v[4] * 3.14159265358979 / 180.0;
    for (const char* pchZoom : {"1", "0.5"})
    {
        SCOPED_TRACE(pchZoom);
        zoom(pchZoom);
        const double r = QString(pchZoom).toDouble();
        const QImage cShot = canvasShot(m_pDlg->srcCanvas());
        EXPECT_EQ(cShot.size(), QSize(int(80 * r), int(60 * r)));
        for (int su : {-1, 1})
            for (int sv : {-1, 1})
            {
                const double du = su * v[2] / 2;
                const double dv = sv * v[3] / 2;
                const QPointF cCorner((v[0] + du * std::cos(a) - dv * std::sin(a)) * r,
                                      (v[1] + du * std::sin(a) + dv * std::cos(a)) * r);
                EXPECT_TRUE(redNear(cShot, cCorner)) << su << "," << sv;
            }
        EXPECT_FALSE(isOutlineRed(cShot, int(std::lround(v[0] * r)), int(std::lround(v[1] * r))));
    }
}

// No source chosen (also no source item, or no store): the preview does
// nothing and shows no box.
TEST_F(BoundBoxPreview, PreviewWithoutSourceDoesNothing)
{
    Config cNoSource;
    cNoSource.nSrcID = -2;
    const struct
    {
        const char* pchWhat;
        QString strOpen;
        bool bStore;
    } aCases[] = {{"new step", QString(), true}, {"no source item", cNoSource.text(), true},
                  {"no store", Config().text(), false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strOpen, c.bStore ? m_pcRAZ : nullptr);
        press("btnPreview");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(shownBox(), std::vector<double>(5, 0.0));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}
