// The border dialog's preview: what the result canvas shows is what the
// step's run writes for the config string OK returns, on the same picture,
// and the store stays as it was; and the dialog through the built plug-in's
// showConfigWindow.

#include "EdgeProbeDialogTestUtil.h"

#include <QComboBox>
#include <QRadioButton>

#include <functional>


using namespace roidlg;
using probedlg::Config;

namespace
{
class EdgeProbePreview : public RoiDialogFixture<DlgConfig>
{
protected:
    // The gray bytes the result canvas shows (rows packed).
    Bytes shownResult() const
    {
        const QImage& c = m_pDlg->dstCanvas()->backImage();
        Bytes px;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                px.push_back(c.constScanLine(y)[3 * x]);
        return px;
    }
};
} // namespace

TEST_F(EdgeProbePreview, PreviewIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        std::function<void(EdgeProbePreview*)> fnEdit;
    };
    const Case aCases[] = {
        {"simple operator, defaults", nullptr},
        {"Sobel, contrast 5", [](EdgeProbePreview* f) {
             f->w<QComboBox>("cmbArithm")->setCurrentIndex(1);
             f->setText("edtContrast", "5");
         }},
        {"Canny, contrast worked out", [](EdgeProbePreview* f) {
             f->w<QComboBox>("cmbArithm")->setCurrentIndex(2);
             f->setText("edtContrast", "0");
             f->setText("edtGaussian", "1.2");
         }},
        {"Canny on Sobel, no smoothing", [](EdgeProbePreview* f) {
             f->w<QComboBox>("cmbArithm")->setCurrentIndex(3);
             f->setText("edtGaussian", "0");
         }},
        {"ROIs, outside kept", [](EdgeProbePreview* f) {
             f->addROI({10, 10}, {89, 79});
             f->addROI({110, 70}, {209, 159}); // past the picture's corner
         }},
        {"ROIs, outside set to 90", [](EdgeProbePreview* f) {
             f->addROI({50, 30}, {99, 79});
             f->addROI({70, 50}, {159, 119}); // overlapping: the later wins
             f->press("rbSetVal");
             f->setText("edtFillVal", "90");
         }},
        {"mask, contrast below 0", [](EdgeProbePreview* f) {
             f->selectRow(MASK);
             f->press("btnUseMask");
             f->setText("edtContrast", "-1");
         }},
        {"mask and a ROI, Canny", [](EdgeProbePreview* f) {
             f->selectRow(MASK);
             f->press("btnUseMask");
             f->w<QComboBox>("cmbArithm")->setCurrentIndex(2);
             f->addROI({40, 20}, {159, 129});
         }},
        {"GPU asked for", [](EdgeProbePreview* f) { f->w<QCheckBox>("chkUseCuda")->setChecked(true); }},
    };
    StepPluginLib& cLib = StepPluginLib::shared(probedlg::s_strPluginDir, "EdgeProbe");
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        dlgtest::putGray8(m_pcRAZ, SCENE, W, H, scene(), QStringLiteral("scene"));
        open(QString());
        useInput(SCENE);
        if (c.fnEdit)
            c.fnEdit(this);
        m_cPrompts.take();

        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const Bytes vPreview = shownResult();
        ASSERT_EQ(vPreview.size(), size_t(W * H));

        press("btnOK");
        const QString strConfig = m_pDlg->getConfigString();
        ASSERT_FALSE(strConfig.isEmpty());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_EQ(cLib.execute(strConfig, m_pcRAZ), QString());
        const Bytes vRun = gray8Of(m_pcRAZ, SCENE);
        EXPECT_EQ(vPreview, vRun);
        // The preview found borders (not a blank picture).
        EXPECT_NE(std::count(vRun.begin(), vRun.end(), 255), 0);
    }
}

// Without an input the preview is refused and shows nothing.
TEST_F(EdgeProbePreview, NoInputNoPreview)
{
    open(QString());
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    EXPECT_TRUE(m_pDlg->dstCanvas()->backImage().size().isEmpty());
}

// Through the plug-in's entry point: OK returns what it wrote (here the
// config string it was given), Cancel returns nothing; the store stays as it
// was.
TEST_F(EdgeProbePreview, ShowConfigWindowReturnsWhatOkWrote)
{
    Config c;
    c.nMaskID = MASK;
    c.nType = 3;
    c.strParam = "12,0.800,0";
    c.strROIs = "10,10,40,20";
    const QString strLib = probedlg::s_strPluginDir + "/libEdgeProbe.so";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    EXPECT_EQ(okThroughPlugin(strLib, c.text(), m_pcRAZ, "边界侦测"), c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// The canvas shows a 24-bit picture as given and an 8-bit one as gray; an
// 8-bit mask of its size shows black where 0 (also for a width that is not a
// multiple of 4), one of another size or format is refused.
TEST(EdgeProbeCanvas, PictureAsGivenAndMaskBlackWhereZero)
{
    Form cCanvas;
    QImage cColour(5, 3, QImage::Format_RGB888);
    cColour.fill(QColor(10, 20, 30));
    cCanvas.setBackImage(cColour);
    EXPECT_EQ(cCanvas.backImage().pixel(4, 2), qRgb(10, 20, 30));
    QImage cGray(5, 3, QImage::Format_Indexed8);
    cGray.fill(77);
    cCanvas.setBackImage(cGray);
    QImage cMask(5, 3, QImage::Format_Indexed8);
    cMask.fill(1);
    cMask.scanLine(2)[4] = 0;
    QImage cOther(4, 3, QImage::Format_Indexed8);
    cOther.fill(0);
    EXPECT_FALSE(cCanvas.setMaskImage(cOther));
    EXPECT_FALSE(cCanvas.setMaskImage(cColour));
    EXPECT_FALSE(cCanvas.hasMask());
    EXPECT_TRUE(cCanvas.setMaskImage(cMask));
    const QImage cShot = cCanvas.grab().toImage();
    EXPECT_EQ(cShot.pixel(4, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(cShot.pixel(3, 2) & 0xFFFFFF, 0x4D4D4Du);
}
