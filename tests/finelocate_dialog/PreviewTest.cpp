// The preview ("识  别"): what it shows equals what the run writes for the
// config string OK returns, it leaves the store as it was, and the template
// is laid over the picture once at the found pose.

#include "FineLocateDialogUtil.h"

#include <QCheckBox>

#include "UserImplement/arithm.h"

using namespace fltest;

namespace
{

class FineLocatePreviewTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(fineLocatePlugin().isLoaded()) << fineLocatePlugin().errorString().toStdString();
    }
};

QString poseText(const std::vector<double>& v)
{
    return QString::asprintf("x=%.1f,y=%.1f,rotate=%.2f,R=%.2f", v[0], v[1], v[2], v[3]);
}

TEST_F(FineLocatePreviewTest, PreviewEqualsRun)
{
    // Without a mask, with a mask that leaves out the template's left third,
    // and with angle settings the preview writes back.
    Bytes vMask(static_cast<size_t>(TW) * TW, 1);
    for (int y = 0; y < TW; ++y)
        for (int x = 0; x < TW / 3; ++x)
            vMask[static_cast<size_t>(y) * TW + x] = 0;
    const QString strMask = saveFile("m.bmp", indexed8(vMask, TW, TW));
    struct Case
    {
        QString strMask;
        int nUnit;
        const char* pchMax;
        const char* pchPrecise;
        bool bFast;
        const char* pchMaxShown;
        const char* pchPreciseShown;
    };
    const Case aCases[] = {
        {QString(), 0, "10", "0.1", false, "10.0", "0.10"},
        {strMask, 1, "8.04", "0.013", true, "8.0", "0.01"},
        {QString(), 2, "250", "0", false, "180.0", "0.00"},
    };
    for (const Case& c : aCases)
    {
        open(QString());
        fillIn();
        m_cDrv.setText("edtMasklFilePath", c.strMask);
        m_cDrv.w<QComboBox>("cmbAngleUnit")->setCurrentIndex(c.nUnit);
        m_cDrv.setText("edtMaxAngle", c.pchMax);
        m_cDrv.setText("edtAnglePrecise", c.pchPrecise);
        m_cDrv.w<QCheckBox>("chkFastMatch")->setChecked(c.bFast);

        const QByteArray baBefore = storeDigest(m_pcRAZ);
        m_cDrv.press("btnMatch");
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore) << c.pchMax;
        EXPECT_TRUE(m_cPrompts.take().isEmpty());
        EXPECT_EQ(m_cDrv.text("edtMaxAngle"), QString(c.pchMaxShown));
        EXPECT_EQ(m_cDrv.text("edtAnglePrecise"), QString(c.pchPreciseShown));
        const QString strShown = m_cDrv.text("edtResult");

        m_cDrv.press("btnOK");
        const QString strConfig = m_cDrv.dialog()->getConfigString();
        ASSERT_FALSE(strConfig.isEmpty());
        EXPECT_EQ(strConfig.contains("<MaskFilePath>"), !c.strMask.isEmpty());
        ASSERT_EQ(fineLocatePlugin().execute(strConfig, m_pcRAZ), QString());
        const std::vector<double> v = doubles(m_cDrv.dialog()->outputID());
        ASSERT_GE(v.size(), 4u);
        EXPECT_EQ(strShown, poseText(v)) << c.pchMax;
        if (c.nUnit < 2)
        {
            // The scene's pose is found, with the first entry's 1-degree
            // trials as with the second's (a third of the template masked).
            EXPECT_NEAR(v[0], kX, 0.6);
            EXPECT_NEAR(v[1], kY, 0.6);
            EXPECT_NEAR(v[2], kAngle, 0.2);
            EXPECT_GT(v[3], 0.9);
        }
    }
}

TEST_F(FineLocatePreviewTest, TemplateLaidOverOnceAtTheFoundPose)
{
    DlgConfig* p = open(QString());
    fillIn();
    Form* pcCanvas = p->srcCanvas();
    const QImage cPlain = grabbed(pcCanvas);
    ASSERT_EQ(cPlain.size(), QSize(W, H));
    // "显示模板" before a preview: no template to draw.
    m_cDrv.press("btnShowTmpl");
    EXPECT_EQ(grabbed(pcCanvas), cPlain);

    m_cDrv.press("btnMatch");
    // The pose the run's core finds with the dialog's settings (the angle
    // unrounded), as the result field shows it.
    const Bytes vPic = turnedPicture();
    const Bytes vTmpl = templatePixels();
    Nivo::PictureMatch::Pose stPose;
    ASSERT_TRUE(FineLocate::Arithm::locate(vPic.data(), W, H, vTmpl.data(), TW, TW, nullptr,
                                           FineLocate::Arithm::readParam("<MatchParam>3,1,0,10.0,0.10</MatchParam>"
                                                                         "<Fast>0</Fast>"),
                                           stPose));
    EXPECT_EQ(m_cDrv.text("edtResult"), QString::asprintf("x=%.1f,y=%.1f,rotate=%.2f,R=%.2f", stPose.fX, stPose.fY,
                                                          stPose.fAngle, stPose.fScore));
    const float x = stPose.fX, y = stPose.fY, a = stPose.fAngle;
    // Expected: each template pixel blended into one picture pixel at the
    // pose (position cut toward zero).
    const QImage cBlend = grabbed(pcCanvas);
    Bytes vWant = vPic;
    const QString strResult = m_cDrv.text("edtResult");
    const double c = std::cos(a / 180.0 * 3.14159), s = std::sin(a / 180.0 * 3.14159);
    const int nx = static_cast<int>(x), ny = static_cast<int>(y);
    for (int j = 0; j < TW; ++j)
        for (int i = 0; i < TW; ++i)
        {
            const int u = static_cast<int>((i - TW * 0.5) * c - (j - TW * 0.5) * s + nx);
            const int v = static_cast<int>((i - TW * 0.5) * s + (j - TW * 0.5) * c + ny);
            if (u >= 0 && u < W && v >= 0 && v < H)
                vWant[v * W + u] = static_cast<unsigned char>((vWant[v * W + u] + vTmpl[j * TW + i]) >> 1);
        }
    int nBlended = 0;
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < W; ++u)
        {
            if (u <= 1 && v <= 1)
                continue; // the rectangle at the origin
            const QRgb q = cBlend.pixel(u, v);
            ASSERT_EQ(qRed(q), vWant[v * W + u]) << u << "," << v << " " << strResult.toStdString();
            ASSERT_EQ(qGreen(q), qRed(q));
            ASSERT_EQ(qBlue(q), qRed(q));
            nBlended += vWant[v * W + u] != vPic[v * W + u];
        }
    EXPECT_GT(nBlended, TW * TW / 4);

    // Drawn once: the next paint shows the picture alone; "显示模板" again
    // lays it over at the same pose, "隐藏模板" takes it away.
    EXPECT_EQ(grabbed(pcCanvas), cPlain);
    m_cDrv.press("btnShowTmpl");
    EXPECT_EQ(grabbed(pcCanvas), cBlend);
    m_cDrv.press("btnShowTmpl");
    m_cDrv.press("btnHideTmpl");
    QApplication::processEvents();
    EXPECT_EQ(grabbed(pcCanvas), cPlain);
}

TEST_F(FineLocatePreviewTest, PreviewRefusals)
{
    const QString strRgb =
        saveFile("rgb.bmp", indexed8(templatePixels(), TW, TW).convertToFormat(QImage::Format_RGB888));
    putGray8(6, 0, 0, Bytes(), "empty");
    struct Case
    {
        int nInput;
        QString strTmpl;
        const char* pchText;
    };
    const Case aCases[] = {
        {-1, m_strTmpl, "警告/未选择输入图像."},
        {4, path("none.bmp"), "警告/模板不存在."},
        {6, m_strTmpl, "警告/输入图像不存在."},
        {4, strRgb, "警告/模板图像不是8位灰度图像."},
    };
    for (const Case& c : aCases)
    {
        open(QString("<SrcPicID>%1</SrcPicID>").arg(c.nInput));
        m_cDrv.setText("edtTmplFilePath", c.strTmpl);
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        m_cPrompts.take();
        m_cDrv.press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList({c.pchText}));
        EXPECT_EQ(m_cDrv.text("edtResult"), QString());
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    }
}

} // namespace
