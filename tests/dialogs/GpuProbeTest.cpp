// The GPU probe over an environment on the fake runtime and over the
// process-wide one (no GPU on the test machines), and the dialog text check.

#include "KitTestUtil.h"

#include "CUDA_Arithm.h"
#include "DlgPromptRecorder.h"
#include "DlgText.h"
#include "FakeRuntime.h"
#include "GpuProbe.h"
#include "GpuProbeOver.h"

using namespace kittest;


// Tests the GPU probe that a step dialog runs when its form has the CUDA option. While a
// GpuProbeOver is in scope, GpuProbe::environment() returns a CUDA_Arithm built on the fake
// runtime, and once that scope closes it returns the process-wide instance again. On a usable
// environment the probe fills the core-count label, enables the check box and turns the
// environment's CUDA use on. Without a GPU the box is disabled but stays checked, and a dialog
// without the GPU option leaves the environment alone. The last test runs DlgText's check for the
// config string's markers over safe and unsafe texts and looks at the warning it raises.
TEST(GpuProbeKit, FakeDeviceShowsItsCoreCount)
{
    // Starts from a reset fake device, so values left by another test do not carry into this one.
    resetFakeDevice();
    g_sFake.m_sInfo.m_nMultiProcessorCount = 1; // one multiprocessor of capability 3.0
    CUDA_Arithm cEnv(fakeRuntime());
    {
        // The dialog is built inside this block so that its probe reads cEnv rather than the
        // process-wide environment.
        GpuProbeOver cOver(&cEnv);
        EXPECT_EQ(GpuProbe::environment(), &cEnv);
        TestDialog cDlg(QString(), nullptr, StepDialog::Options());
        // One multiprocessor with 192 cores at capability 3.0 gives the label text 192.
        EXPECT_EQ(cDlg.w<QLabel>("lblCudaKerNum")->text(), "192");
        EXPECT_TRUE(cDlg.w<QCheckBox>("chkUseCuda")->isEnabled());
        // The probe changes the environment as well as the widgets: CUDA use is now on.
        EXPECT_TRUE(cEnv.IsUseCUDA());
    }
    // With the override out of scope, the probe falls back to the process-wide instance.
    EXPECT_EQ(GpuProbe::environment(), CUDA_Arithm::getInstance());
    cEnv.destroyEnv();
}

TEST(GpuProbeKit, WithoutAGpuTheBoxIsDisabledAndKeepsItsState)
{
    // This test probes the process-wide environment, so on a machine where that environment can
    // use CUDA the expectations below would not hold.
    if (CUDA_Arithm::getInstance()->IsUseCUDA())
        GTEST_SKIP() << "a usable GPU environment";
    TestDialog cDlg(QString(), nullptr, StepDialog::Options());
    EXPECT_FALSE(cDlg.w<QCheckBox>("chkUseCuda")->isEnabled());
    EXPECT_EQ(cDlg.w<QLabel>("lblCudaKerNum")->text(), "");

    QCheckBox cBox;
    cBox.setChecked(true);
    QLabel cLabel("x");
    // Called directly, probe returns false, disables the box without unchecking it and empties the
    // label's earlier text "x".
    EXPECT_FALSE(GpuProbe::probe(&cBox, &cLabel));
    EXPECT_FALSE(cBox.isEnabled());
    EXPECT_TRUE(cBox.isChecked());
    EXPECT_EQ(cLabel.text(), "");
}

TEST(GpuProbeKit, DialogWithoutGpuOptionDoesNotProbe)
{
    resetFakeDevice();
    CUDA_Arithm cEnv(fakeRuntime());
    GpuProbeOver cOver(&cEnv);
    StepDialog::Options st;
    // With the GPU option off the form has neither chkUseCuda nor lblCudaKerNum, so the
    // environment's CUDA use stays off even with the fake environment installed.
    st.bGpuOption = false;
    TestDialog cDlg(QString(), nullptr, st);
    EXPECT_FALSE(cEnv.IsUseCUDA());
}

TEST(DlgTextKit, RefusesTheConfigStringMarks)
{
    // Only the whole markers <, >, [|] and [:] are refused; a lone [ or the halves [| and |]:
    // pass, and so does the empty text.
    struct Case
    {
        QString strText;
        bool bSafe;
    } aCases[] = {{"a<b", false},          {"x>y", false},      {"p[|]q", false},     {"k[:]v", false},
                  {"<", false},            {"name", true},      {"输出结果", true},    {"/tmp/a b/c.bmp", true},
                  {"C:\\data\\x.tmpl", true}, {"[", true},      {"[|", true},         {"|]:", true},
                  {"", true}};
    // Each case gets a fresh recorder and parent, so the prompts seen and the parent checked
    // belong to that text alone.
    for (const Case& c : aCases)
    {
        DlgPromptRecorder cPrompts;
        QWidget cParent;
        EXPECT_EQ(DlgText::isSafe(c.strText), c.bSafe) << qPrintable(c.strText);
        // checkSafe agrees with isSafe and, on refusal, raises exactly one warning titled 警告 that
        // carries the same text unsafeMessage returns.
        EXPECT_EQ(DlgText::checkSafe(&cParent, c.strText), c.bSafe) << qPrintable(c.strText);
        EXPECT_EQ(cPrompts.m_lstSeen,
                  c.bSafe ? QStringList() : QStringList({QString::fromUtf8("警告/文本中不能包含 <、>、[|] 或 [:]")}))
            << qPrintable(c.strText);
        if (!c.bSafe)
        {
            // The warning is raised over the widget passed to checkSafe.
            EXPECT_EQ(cPrompts.m_vAsked.front().pParent, &cParent);
        }
    }
    EXPECT_EQ(DlgText::unsafeMessage(), QString::fromUtf8("文本中不能包含 <、>、[|] 或 [:]"));
}
