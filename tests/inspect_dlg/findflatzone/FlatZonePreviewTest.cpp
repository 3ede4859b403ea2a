// The smooth-area dialog's preview: the result canvas shows two-valued what
// the step's run writes for the config string OK returns on the same
// picture; the store stays as it was; a preview that cannot run says why.

#include "FlatZoneUtil.h"

#include <QComboBox>

#include "CanvasShot.h"

using namespace flatdlg;

namespace
{
class FlatZonePreview : public FlatZoneFixture
{
protected:
    QSize dstPicture() const
    {
        return m_pDlg->dstCanvas()->backImage().size();
    }
};
} // namespace

TEST_F(FlatZonePreview, ResultCanvasIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        int nLevelIndex;
        const char* pchArea;
        const char* pchZoom;
        // Pixels known white (kept) and black (rejected or rough).
        QList<QPoint> lstWhite, lstBlack;
    };
    const QPoint cFlat(5, 5), cSmallPatch(42, 12), cLargePatch(50, 35), cRough(36, 3);
    const Case aCases[] = {
        // The 36-pixel patch is below the default area of 100: black.
        {"defaults", 2, "100", "1", {cFlat, cLargePatch}, {cSmallPatch, cRough}},
        // The small patch's first row and column start areas of their own (their
        // 3 x 3 means take in the rough part): 29 pixels remain together.
        {"area 29", 2, "29", "1", {cFlat, cLargePatch, cSmallPatch}, {cRough}},
        {"area 30", 2, "30", "1", {cFlat, cLargePatch}, {cSmallPatch, cRough}},
        {"area 1000 keeps the left half only", 0, "1000", "1", {cFlat}, {cSmallPatch, cLargePatch, cRough}},
        // An area that is no number is 0: every pixel kept.
        {"area no number", 4, "x", "1", {cFlat, cSmallPatch, cLargePatch, cRough}, {}},
        {"level 10, zoom 0.5", 9, "100", "0.5", {cFlat, cLargePatch}, {cRough}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(QString());
        choose(3);
        w<QComboBox>("cmbSmoothDeg")->setCurrentIndex(c.nLevelIndex);
        setText("edtMinArea", c.pchArea);
        setText("edtOutputName", "光滑");
        zoom(c.pchZoom);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const QImage cShown = m_pDlg->dstCanvas()->backImage();
        ASSERT_EQ(cShown.size(), QSize(64, 48));
        const float fZoom = QString(c.pchZoom).toFloat();
        const QImage cPainted = canvasShot(m_pDlg->dstCanvas());
        EXPECT_EQ(cPainted.size(), QSize(int(64 * fZoom), int(48 * fZoom)));

        const QString strConfig = ok();
        ASSERT_FALSE(strConfig.isEmpty());
        EXPECT_EQ(runStep(strConfig), QString());
        const std::vector<unsigned char> vRun = gray8(m_pDlg->resultPicID());
        ASSERT_EQ(vRun.size(), size_t(64 * 48));
        int nWrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const unsigned char v = vRun[size_t(y) * 64 + x];
                nWrong += v > 1 || cShown.pixel(x, y) != (v == 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        EXPECT_EQ(nWrong, 0);
        if (fZoom == 1.0f)
        {
            EXPECT_EQ(cPainted, cShown.convertToFormat(QImage::Format_RGB32));
        }
        for (const QPoint& p : c.lstWhite)
            EXPECT_EQ(vRun[size_t(p.y()) * 64 + p.x()], 1) << p.x() << "," << p.y();
        for (const QPoint& p : c.lstBlack)
            EXPECT_EQ(vRun[size_t(p.y()) * 64 + p.x()], 0) << p.x() << "," << p.y();
    }
    // The input canvas shows the picture as gray, whatever the preview.
    EXPECT_EQ(m_pDlg->srcCanvas()->backImage().pixel(cFlat), qRgb(40, 40, 40));
}

// A preview that cannot run shows why, leaves the result canvas empty and
// the store as it was.
TEST_F(FlatZonePreview, PreviewRefusals)
{
    putGray8(5, 30, 1, [](int x, int) { return x; }, "一行");
    struct Case
    {
        const char* pchWhat;
        QString strOpen;
        bool bStore;
        QStringList lstAsked;
    };
    Config cRow;
    cRow.nSrcID = 5;
    Config cNoSource;
    cNoSource.nSrcID = -2;
    const Case aCases[] = {
        {"no input", QString(), true, {"警告/图片尺寸不能为0"}},
        {"no input item", cNoSource.text(), true, {"警告/图片尺寸不能为0"}},
        {"no store", Config().text(), false, {"警告/图片尺寸不能为0"}},
        // A picture the run refuses is refused with the run's text.
        {"one row", cRow.text(), true, {"警告/Format of config string are invalid."}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strOpen, c.bStore ? m_pcRAZ : nullptr);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(dstPicture(), QSize(0, 0));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
    EXPECT_EQ(runStep(cRow.text()), QString("Format of config string are invalid."));
}
