// The crack dialog's own controls and previews: the threshold field when
// "自动" is unchecked, the preview's clamps, the marks it shows against what
// the built plug-in's run writes for the config string OK returns, the
// threshold shown red over the input, the refusal without a usable GPU, and
// the dialog through the plug-in's showConfigWindow.

#include "MaskedRoiDialogUtil.h"

#include <QLineEdit>
#include <QScrollArea>

#include "CUDA_Arithm.h"
#include "ConfigWindowRun.h"
#include "stepkit.h"

using namespace roidlg;

namespace
{
const int s_nWhite = 5; // the scratches bright on a dark ground
const int s_nOut = 40;  // the output id of the configs below

class FissureScanPreview : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        dlgtest::putGray8(m_pcRAZ, s_nWhite, s_nW, s_nH, scratched(true), "white");
    }
    void check(const char* pchBox, bool bOn)
    {
        QCheckBox* pc = w<QCheckBox>(pchBox);
        if (pc->isChecked() != bOn)
            QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, QPoint(4, pc->height() / 2));
    }
    Bytes output()
    {
        ParamGray8* pc = StepKit::findGray8(m_pcRAZ, s_nOut);
        if (pc == nullptr || pc->getGray8() == nullptr)
            return Bytes();
        return Bytes(pc->getGray8(), pc->getGray8() + pc->getWidth() * pc->getHeight());
    }
};
} // namespace

// Unchecking "自动" enables the threshold field; at the default "128" it
// becomes "50" for dark marks and "200" for white ones; another text stays.
TEST_F(FissureScanPreview, AutoThresholdUnchecked)
{
    const struct Case
    {
        bool bWhite;
        const char* pchBefore;
        const char* pchAfter;
    } aCases[] = {{false, "128", "50"}, {true, "128", "200"}, {false, "100", "100"}, {true, "12", "12"}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchBefore);
        open(QString());
        EXPECT_FALSE(w("edtThresh")->isEnabled());
        check("chkWhiteMark", c.bWhite);
        setText("edtThresh", c.pchBefore);
        check("chkAutoThresh", false);
        EXPECT_TRUE(w("edtThresh")->isEnabled());
        EXPECT_EQ(text("edtThresh"), c.pchAfter);
        check("chkAutoThresh", true);
        EXPECT_FALSE(w("edtThresh")->isEnabled());
    }
}

// The preview holds the fields to what the run reads and shows them so;
// OK then writes the held values.
TEST_F(FissureScanPreview, PreviewClampsTheFields)
{
    open(config(s_nInput, -1, s_nOut, "out", 0, 0, "0,0,0,128,50,0,0,10,0.90"));
    setText("edtThresh", "300");
    setText("edtProbeLen", "0");
    setText("edtCoverRatio", "5");
    setText("edtExpandTimes", "20");
    press("btnApply");
    EXPECT_EQ(text("edtThresh"), "255");
    EXPECT_EQ(text("edtProbeLen"), "1");
    EXPECT_EQ(text("edtCoverRatio"), "1.00");
    EXPECT_EQ(text("edtExpandTimes"), "10");
    EXPECT_EQ(ok(), config(s_nInput, -1, s_nOut, "out", 0, 0, "0,0,0,255,1,10,0,10,1.00"));
}

// The marks the preview shows are what the run writes for the config string
// OK returns, on the same picture; the preview leaves the store as it was.
TEST_F(FissureScanPreview, PreviewEqualsTheRun)
{
    const struct Case
    {
        const char* pchWhat;
        QString strConfig;
    } aCases[] = {
        {"automatic threshold", config(s_nInput, -1, s_nOut, "o", 0, 0, "0,1,0,128,50,0,0,10,0.90")},
        {"fixed threshold, short probe", config(s_nInput, -1, s_nOut, "o", 0, 0, "0,0,0,100,20,0,0,6,0.80")},
        {"white marks", config(s_nWhite, -1, s_nOut, "o", 0, 0, "1,1,0,128,30,0,0,10,0.90")},
        {"drawn probes, dilation", config(s_nInput, -1, s_nOut, "o", 0, 0, "0,1,1,128,15,2,0,10,0.70")},
        {"acceleration", config(s_nInput, -1, s_nOut, "o", 0, 0, "0,1,0,128,20,0,2,10,0.80")},
        {"mask", config(s_nInput, s_nMask, s_nOut, "o", 0, 0, "0,1,0,128,20,0,0,10,0.80")},
        {"ROIs", config(s_nInput, -1, s_nOut, "o", 0, 0, "0,1,0,128,20,0,0,10,0.80", "5,5,50,40|40,30,55,45")},
        {"mask of another size ignored", config(s_nInput, s_nOther, s_nOut, "o", 0, 0, "0,1,0,128,20,0,0,10,0.80")},
        {"another algorithm", config(s_nInput, -1, s_nOut, "o", 0, -1, QString())},
    };
    int nMarked = 0;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(c.strConfig);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const Bytes vShown = held(dialog()->dstCanvas());
        const QString strOK = ok();
        EXPECT_EQ(strOK, c.strConfig);
        EXPECT_EQ(run(strOK), QString());
        EXPECT_EQ(vShown, output());
        for (unsigned char v : vShown)
            nMarked += v == 255;
    }
    EXPECT_GT(nMarked, 0);
}

// The threshold over the whole input, red: dark marks at or below the level,
// white ones above it, nothing outside the mask.
TEST_F(FissureScanPreview, ThresholdShownOverTheInput)
{
    const Bytes vPicture = scratched(false);
    const Bytes vMask = maskBytes();
    const struct Case
    {
        const char* pchWhat;
        int nMask;
        const char* pchParams;
        std::function<bool(size_t)> fnRed;
    } aCases[] = {
        {"fixed, dark", -1, "0,0,0,128,20,0,0,10,0.80", [&](size_t i) { return vPicture[i] == 30; }},
        {"automatic, dark", -1, "0,1,0,128,20,0,0,10,0.80", [&](size_t i) { return vPicture[i] == 30; }},
        {"fixed, white", -1, "1,0,0,128,20,0,0,10,0.80", [&](size_t i) { return vPicture[i] != 30; }},
        {"mask", s_nMask, "0,0,0,128,20,0,0,10,0.80",
         [&](size_t i) { return vPicture[i] == 30 && vMask[i] != 0; }},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(config(s_nInput, c.nMask, s_nOut, "o", 0, 0, c.pchParams, "0,0,10,10"));
        press("btnApply");
        const Bytes vRed = redOf(dialog()->srcCanvas());
        ASSERT_EQ(vRed.size(), vPicture.size());
        int nWrong = 0;
        for (size_t i = 0; i < vRed.size(); ++i)
            nWrong += (vRed[i] != 0) != c.fnRed(i);
        EXPECT_EQ(nWrong, 0);
    }
}

// Asked for the GPU without a usable one, the preview refuses as the run
// does and shows no marks; an empty or missing input is refused too.
TEST_F(FissureScanPreview, PreviewRefusals)
{
    if (CUDA_Arithm::getInstance()->IsUseCUDA())
        GTEST_SKIP() << "a usable GPU environment";
    const QString strGpu = config(s_nInput, -1, s_nOut, "o", 1, 0, "0,1,0,128,50,0,0,10,0.90");
    const QString strGpuError = StepKit::GpuGate::forRequest(true).errorText();
    const struct Case
    {
        const char* pchWhat;
        QString strConfig;
        QString strAsked;
    } aCases[] = {
        {"GPU", strGpu, "警告/" + strGpuError},
        {"empty input", config(s_nEmpty, -1, s_nOut, "o", 0, 0, "0,1,0,128,50,0,0,10,0.90"), "警告/图片尺寸不能为0"},
        {"missing input", config(77, -1, s_nOut, "o", 0, 0, "0,1,0,128,50,0,0,10,0.90"), "警告/图像不存在."},
    };
    const QByteArray baStore = storeDigest(m_pcRAZ);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(c.strConfig);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList(c.strAsked));
        EXPECT_TRUE(dialog()->dstCanvas()->backImage().isNull() || dialog()->dstCanvas()->backImage().width() == 0);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
    EXPECT_EQ(run(strGpu), strGpuError);
}

// The dialog the built plug-in shows: its preview fills the result view, OK
// returns the config string, Cancel nothing; the store as it was.
TEST_F(FissureScanPreview, ThroughShowConfigWindow)
{
    const QString strIn = config(s_nInput, s_nMask, s_nOut, "o", 0, 0, "0,1,0,128,20,0,0,10,0.80", "5,5,50,40");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    const QString strOut = runPluginDialog(pluginFile(), strIn, m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QString("裂(划)痕检测"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnApply"), Qt::LeftButton);
        QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgDstView")->findChild<QScrollArea*>();
        ASSERT_NE(pcArea, nullptr);
        pcArea->widget()->grab();
        EXPECT_EQ(pcArea->widget()->size(), QSize(s_nW, s_nH));
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, strIn);
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_EQ(runConfigWindow(pluginFile(), strIn, m_pcRAZ, "btnCancel"), QString());
}
