// The evenness dialog's own controls and its test button: the verdict and
// the sample count against what the built plug-in's run writes for the
// config string OK returns (on pictures whose verdict is certain), the
// clamps, the two-valued picture shown red over the input, the refusals,
// and the dialog through the plug-in's showConfigWindow.

#include "MaskedRoiDialogUtil.h"

#include <QLineEdit>

#include "ConfigWindowRun.h"
#include "stepkit.h"

using namespace roidlg;

namespace
{
const int s_nPicture = 5; // each case's picture
const int s_nOut = 40;    // the output id of the configs below

class SurfaceEvenTestButton : public DialogFixture
{
protected:
    bool verdictWritten()
    {
        ParamBools* pc = m_pcRAZ->requestParamBoolsMap()->value(s_nOut, nullptr);
        bool b = false;
        EXPECT_TRUE(pc != nullptr && pc->getBool(b, 0));
        return b;
    }
};

Bytes halves(int w, int h)
{
    Bytes px(static_cast<size_t>(w) * h, 20);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = 220;
    return px;
}
} // namespace

// The verdict and the sample count the test shows; OK's config string run
// by the plug-in writes the same verdict. The test leaves the store as it
// was.
TEST_F(SurfaceEvenTestButton, VerdictEqualsTheRun)
{
    const struct Case
    {
        const char* pchWhat;
        Bytes vPicture;
        int nMask;
        const char* pchParams;
        const char* pchROIs;
        const char* pchShown;
    } aCases[] = {
        {"one gray level", Bytes(s_nW * s_nH, 90), -1, "0,30,5,-1,0.90", "", "OK"},
        {"two halves, small boxes", halves(s_nW, s_nH), -1, "0,30,5,-1,0.90", "", "NG"},
        {"two halves, inverse", halves(s_nW, s_nH), -1, "1,30,5,128,0.90", "", "NG"},
        {"two halves, negative radius", halves(s_nW, s_nH), -1, "0,30,-1,-1,0.90", "", "OK"},
        {"two halves, ROI in one half", halves(s_nW, s_nH), -1, "0,30,5,-1,0.90", "5,5,30,60", "OK"},
        {"two halves, mask, ROI at the border", halves(s_nW, s_nH), s_nMask, "0,30,5,-1,0.90", "30,0,20,80", "NG"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        dlgtest::putGray8(m_pcRAZ, s_nPicture, s_nW, s_nH, c.vPicture, "p");
        const QString strIn = config(s_nPicture, c.nMask, s_nOut, "flag", 0, 0, c.pchParams, c.pchROIs);
        open(strIn);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_EQ(w<QLabel>("lblResult")->text(), c.pchShown);
        EXPECT_GE(w<QLabel>("lblDetectTimes")->text().toInt(), 1);
        const QString strOK = ok();
        EXPECT_EQ(strOK, strIn);
        EXPECT_EQ(run(strOK), QString());
        EXPECT_EQ(verdictWritten() ? "OK" : "NG", QString(c.pchShown));
    }
}

// The test holds the fields to what it reads and shows them so; OK then
// writes the held values. Without a test OK writes what was typed.
TEST_F(SurfaceEvenTestButton, TestClampsTheFields)
{
    const QString strIn = config(s_nInput, -1, s_nOut, "f", 0, 0, "0,50,50,-1,0.90");
    open(strIn);
    QTest::mouseClick(w<QCheckBox>("chkAutoThresh"), Qt::LeftButton, Qt::NoModifier, QPoint(4, 8));
    EXPECT_TRUE(w("edtThresh")->isEnabled());
    setText("edtThresh", "300");
    setText("edtNGRatio", "0.05");
    setText("edtTimeOut", "x");
    EXPECT_EQ(ok(), config(s_nInput, -1, s_nOut, "f", 0, 0, "0,0,50,300,0.05"));

    open(strIn);
    QTest::mouseClick(w<QCheckBox>("chkAutoThresh"), Qt::LeftButton, Qt::NoModifier, QPoint(4, 8));
    setText("edtThresh", "300");
    setText("edtNGRatio", "0.05");
    setText("edtTimeOut", "x");
    press("btnApply");
    EXPECT_EQ(text("edtThresh"), "255");
    EXPECT_EQ(text("edtNGRatio"), "0.10");
    EXPECT_EQ(text("edtTimeOut"), "0");
    EXPECT_EQ(ok(), config(s_nInput, -1, s_nOut, "f", 0, 0, "0,0,50,255,0.10"));
}

// A negative threshold reopens with "自动" checked and the field's default;
// another reopens unchecked with its text.
TEST_F(SurfaceEvenTestButton, ThresholdFieldFromTheConfig)
{
    open(config(s_nInput, -1, s_nOut, "f", 0, 0, "0,50,50,-7,0.90"));
    EXPECT_TRUE(w<QCheckBox>("chkAutoThresh")->isChecked());
    EXPECT_FALSE(w("edtThresh")->isEnabled());
    EXPECT_EQ(text("edtThresh"), "128");
    open(config(s_nInput, -1, s_nOut, "f", 0, 0, "1,20,30,77,0.5"));
    EXPECT_FALSE(w<QCheckBox>("chkAutoThresh")->isChecked());
    EXPECT_TRUE(w("edtThresh")->isEnabled());
    EXPECT_EQ(text("edtThresh"), "77");
    EXPECT_TRUE(w<QCheckBox>("chkInverse")->isChecked());
    EXPECT_EQ(text("edtNGRatio"), "0.5");
}

// The two-valued picture red over the input: the stretched picture at or
// above the threshold, exchanged with "反相".
TEST_F(SurfaceEvenTestButton, TwoValuedPictureShown)
{
    const Bytes vPicture = scratched(false);
    for (int nInverse : {0, 1})
    {
        SCOPED_TRACE(nInverse);
        open(config(s_nInput, -1, s_nOut, "f", 0, 0, QString("%1,10,5,128,0.90").arg(nInverse)));
        press("btnApply");
        const Bytes vRed = redOf(dialog()->srcCanvas());
        ASSERT_EQ(vRed.size(), vPicture.size());
        int nWrong = 0;
        for (size_t i = 0; i < vRed.size(); ++i)
            nWrong += (vRed[i] != 0) != ((vPicture[i] == 200) != (nInverse == 1));
        EXPECT_EQ(nWrong, 0);
    }
}

// Refusals of the test, as the run refuses: ROIs that meet no pixel of the
// picture, an empty or missing input. Another algorithm tests nothing.
TEST_F(SurfaceEvenTestButton, TestRefusals)
{
    const QString strOutside = config(s_nInput, -1, s_nOut, "f", 0, 0, "0,10,5,-1,0.90", "200,200,10,10");
    const struct Case
    {
        const char* pchWhat;
        QString strConfig;
        QStringList lstAsked;
    } aCases[] = {
        {"ROIs outside", strOutside, {"警告/Format of config string are invalid."}},
        {"empty input", config(s_nEmpty, -1, s_nOut, "f", 0, 0, "0,10,5,-1,0.90"), {"警告/图片尺寸不能为0"}},
        {"missing input", config(77, -1, s_nOut, "f", 0, 0, "0,10,5,-1,0.90"), {"警告/图像不存在."}},
        {"another algorithm", config(s_nInput, -1, s_nOut, "f", 0, -1, QString()), {}},
    };
    const QByteArray baStore = storeDigest(m_pcRAZ);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(c.strConfig);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(w<QLabel>("lblDetectTimes")->text(), "0");
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
    EXPECT_EQ(run(strOutside), "Format of config string are invalid.");
}

// The dialog the built plug-in shows: its test shows a verdict, OK returns
// the config string, Cancel nothing; the store as it was.
TEST_F(SurfaceEvenTestButton, ThroughShowConfigWindow)
{
    const QString strIn = config(s_nInput, s_nMask, s_nOut, "f", 0, 0, "0,10,5,-1,0.90", "5,5,50,40");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    const QString strOut = runPluginDialog(pluginFile(), strIn, m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QString("表面均一性检测"));
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnApply"), Qt::LeftButton);
        EXPECT_GE(pDlg->findChild<QLabel*>("lblDetectTimes")->text().toInt(), 1);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, strIn);
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_EQ(runConfigWindow(pluginFile(), strIn, m_pcRAZ, "btnCancel"), QString());
}
