// The region dialog's preview: the areas drawn over the input are those the
// step's run writes for the config string OK returns, on the same picture,
// the store stays as it was; the overlay at a zoom; and the dialog through
// the built plug-in's showConfigWindow.

#include "RegionSeekDialogTestUtil.h"

#include <QPainter>
#include <QRadioButton>

#include <functional>

#include "CanvasShot.h"

using namespace roidlg;
using seekdlg::Config;

namespace
{
class RegionSeekPreview : public RoiDialogFixture<DlgConfig>
{
protected:
    // The areas as the run writes them (size, bounds, centre).
    static QList<QList<int>> records(const QList<Arithm::AreaInfo>& lst)
    {
        QList<QList<int>> l;
        for (const Arithm::AreaInfo& a : lst)
            l << QList<int>({a.nArea, a.nMaxY, a.nMinY, a.nMinX, a.nMaxX, a.nCenterX, a.nCenterY});
        return l;
    }
    QList<QList<int>> stored(int nID) const
    {
        QList<QList<int>> l;
        ParamAreas* p = m_pcRAZ->requestParamAreasMap()->value(nID, nullptr);
        for (int i = 0; p != nullptr && i < p->getAreaNum(); ++i)
        {
            ParamAreas::Area a;
            p->getArea(a, i);
            l << QList<int>({a.size, a.bounds[0], a.bounds[1], a.bounds[2], a.bounds[3], a.seedx, a.seedy});
        }
        return l;
    }
};
} // namespace

TEST_F(RegionSeekPreview, PreviewIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        std::function<void(RegionSeekPreview*)> fnEdit;
        int nAreas;
    };
    const Case aCases[] = {
        {"defaults", nullptr, 4},
        {"small to large, at most 2", [](RegionSeekPreview* f) {
             f->press("rbSmallToLarge");
             f->setText("edtMaxAreaNum", "2");
         }, 2},
        {"at least 30 pixels", [](RegionSeekPreview* f) { f->setText("edtMinArea", "30"); }, 3},
        {"size bounds", [](RegionSeekPreview* f) {
             f->setText("edtMinArea", "50");
             f->setText("edtMaxArea", "500");
         }, 2},
        {"dark range", [](RegionSeekPreview* f) {
             f->setText("edtStartY", "0");
             f->setText("edtEndY", "40");
         }, 1},
        {"reversed range finds nothing", [](RegionSeekPreview* f) {
             f->setText("edtStartY", "200");
             f->setText("edtEndY", "100");
         }, 0},
        {"ROIs, one past the picture", [](RegionSeekPreview* f) {
             f->addROI({50, 30}, {99, 79});
             f->addROI({110, 70}, {219, 169});
             f->setText("edtMinArea", "1");
         }, 2},
        {"letters read as 0", [](RegionSeekPreview* f) { f->setText("edtMinArea", "abc"); }, 4},
    };
    StepPluginLib& cLib = StepPluginLib::shared(seekdlg::s_strPluginDir, "RegionSeek");
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(Config().text());
        if (c.fnEdit)
            c.fnEdit(this);
        m_cPrompts.take();

        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const QList<QList<int>> lstPreview = records(m_pDlg->srcCanvas()->areaInfo());
        EXPECT_EQ(lstPreview.size(), c.nAreas);

        press("btnOK");
        const QString strConfig = m_pDlg->getConfigString();
        ASSERT_FALSE(strConfig.isEmpty());
        EXPECT_EQ(cLib.execute(strConfig, m_pcRAZ), QString());
        EXPECT_EQ(lstPreview, stored(seekdlg::AREAS));
    }
}

// Apply on an empty picture shows its box and stops: the overlay of the
// previous preview stays, nothing is made in the store.
TEST_F(RegionSeekPreview, EmptyPictureStopsThePreview)
{
    open(Config().text());
    press("btnApply");
    const QList<Arithm::AreaInfo> lstBefore = m_pDlg->srcCanvas()->areaInfo();
    ASSERT_EQ(lstBefore.size(), 4);
    useInput(EMPTY);
    m_cPrompts.take();
    const QByteArray baStore = storeDigest(m_pcRAZ);
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    EXPECT_EQ(records(m_pDlg->srcCanvas()->areaInfo()), records(lstBefore));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// At zoom 0.5 the overlay shrinks with the picture: the area with x 100 to
// 140 and y 40 to 80 is outlined in yellow from 50 with width 20, a cross at
// its centre and the label "index:pixels" at the centre.
TEST_F(RegionSeekPreview, OverlayAtHalfZoom)
{
    Bytes px(static_cast<size_t>(W) * H, 0);
    for (int y = 40; y <= 80; ++y)
        for (int x = 100; x <= 140; ++x)
            px[static_cast<size_t>(y) * W + x] = 200;
    for (int y = 110; y < 120; ++y)
        for (int x = 20; x < 30; ++x)
            px[static_cast<size_t>(y) * W + x] = 200;
    dlgtest::putGray8(m_pcRAZ, SCENE, W, H, px, QStringLiteral("squares"));
    open(Config().text());
    zoom("0.5");
    press("btnApply");
    ASSERT_EQ(records(m_pDlg->srcCanvas()->areaInfo()),
              QList<QList<int>>({{41 * 41, 80, 40, 100, 140, 120, 60}, {100, 119, 110, 20, 29, 24, 114}}));
    const QImage cShot = canvasShot(m_pDlg->srcCanvas());
    ASSERT_EQ(cShot.size(), QSize(W / 2, H / 2));
    auto yellow = [&cShot](int x, int y) {
        const QRgb v = cShot.pixel(x, y);
        return qRed(v) > 200 && qGreen(v) > 200 && qBlue(v) < 60;
    };
    // The outline: columns 50 and 70, rows 20 and 40.
    for (int y = 22; y <= 38; y += 4)
    {
        EXPECT_TRUE(yellow(50, y)) << y;
        EXPECT_TRUE(yellow(70, y)) << y;
        EXPECT_FALSE(yellow(48, y)) << y;
        EXPECT_FALSE(yellow(72, y)) << y;
    }
    EXPECT_TRUE(yellow(55, 20));
    EXPECT_TRUE(yellow(55, 40));
    // The cross at (60, 30), 3 pixels each way.
    for (int d = -3; d <= 3; ++d)
    {
        EXPECT_TRUE(yellow(60 + d, 30)) << d;
        EXPECT_TRUE(yellow(60, 30 + d)) << d;
    }
    // The labels "0:1681" and "1:100": where the text drawn alone at the
    // centres is yellow, the canvas is yellow too.
    QImage cLabels(cShot.size(), QImage::Format_RGB32);
    cLabels.fill(Qt::black);
    {
        QPainter cPainter(&cLabels);
        cPainter.setFont(m_pDlg->srcCanvas()->font());
        cPainter.setPen(Qt::yellow);
        cPainter.drawText(60, 30, "0:1681");
        cPainter.drawText(12, 57, "1:100");
    }
    int nText = 0, nMissing = 0;
    for (int y = 0; y < cLabels.height(); ++y)
        for (int x = 0; x < cLabels.width(); ++x)
            if (qRed(cLabels.pixel(x, y)) > 200 && qGreen(cLabels.pixel(x, y)) > 200)
            {
                ++nText;
                nMissing += !yellow(x, y);
            }
    EXPECT_GT(nText, 20);
    EXPECT_EQ(nMissing, 0);
}

// Through the plug-in's entry point: OK returns what it wrote, Cancel
// nothing; a preview inside the plug-in leaves the store as it was.
TEST_F(RegionSeekPreview, ShowConfigWindowReturnsWhatOkWrote)
{
    Config c;
    c.nToLarge = 1;
    c.strROIs = "10,10,40,20";
    const QString strLib = seekdlg::s_strPluginDir + "/libRegionSeek.so";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    EXPECT_EQ(okThroughPlugin(strLib, c.text(), m_pcRAZ, "查找区域",
                              [](QDialog* pDlg) {
                                  EXPECT_TRUE(pDlg->findChild<QRadioButton*>("rbSmallToLarge")->isChecked());
                              }),
              c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// The canvas shows a 24-bit picture with red and blue exchanged (store colour
// pictures hold blue, green, red) and an 8-bit one as gray.
TEST(RegionSeekCanvas, ColourPictureShownWithRedAndBlueExchanged)
{
    Form cCanvas;
    QImage cColour(3, 2, QImage::Format_RGB888);
    cColour.fill(QColor(10, 20, 30));
    cCanvas.setBackImage(cColour);
    EXPECT_EQ(cCanvas.backImage().pixel(2, 1), qRgb(30, 20, 10));
    QImage cGray(3, 2, QImage::Format_Indexed8);
    cGray.fill(77);
    cCanvas.setBackImage(cGray);
    EXPECT_EQ(cCanvas.backImage().pixel(2, 1), qRgb(77, 77, 77));
}
