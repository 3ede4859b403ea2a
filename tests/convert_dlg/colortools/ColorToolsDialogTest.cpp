// The colour step's dialog: its start, restoring and writing config strings,
// its refusals, the outputs OK makes and removes, the output modes, the
// colour pick, the refusal of a GPU preview without a GPU; and the dialog
// through the built plug-in.

#include "ColorToolsDialogUtil.h"

#include <QLineEdit>
#include <QPushButton>

#include "DlgStyle.h"
#include "stepkit.h"

using namespace colourdlg;

namespace
{
// Tail that every full config here ends with: input picture 3, which each test puts first, and the
// GPU flag off. The dialog writes these two tags after the operation's own tags, as every OK
// string compared below shows.
const QString s_strTail = QStringLiteral("<SrcPicID>3</SrcPicID><UseCUDA>0</UseCUDA>");

// A labelled config string. The label goes to SCOPED_TRACE, and the string goes to
// expectRoundTrip, which is expected to give it back unchanged.
struct RoundTrip
{
    const char* pchName;
    QString strConfig;
};

// Covers output modes 0, 1 and 2 and the adjustment, plus one adjustment whose source id 77 is
// absent from the store. Only ticked channels carry tags: the first case has no CH2, and only CH1
// has a description. Every case still restores unchanged.
const RoundTrip s_astRoundTrips[] = {
    {"colour channels",
     "<OPType>0</OPType><OutType>0</OutType><CrType>1</CrType><CH1Name>h</CH1Name><CH1Dscribe>hue</CH1Dscribe>"
     "<CH1ID>11</CH1ID><CH3Name>v</CH3Name><CH3ID>13</CH3ID>" + s_strTail},
    {"selected colour",
     "<OPType>0</OPType><OutType>1</OutType><SelectedCr>10,200,30</SelectedCr><CrType>2</CrType>"
     "<CH1Name>near</CH1Name><CH1ID>14</CH1ID>" + s_strTail},
    {"channel product", "<OPType>0</OPType><OutType>2</OutType><CrType>3</CrType><CH1Name>prod</CH1Name>"
                        "<CH1ID>15</CH1ID>" + s_strTail},
    {"adjustment",
     "<OPType>1</OPType><GammaR>50</GammaR><GammaG>100</GammaG><GammaB>150</GammaB><WhiteBalanceR>20</WhiteBalanceR>"
     "<WhiteBalanceG>300</WhiteBalanceG><WhiteBalanceB>100</WhiteBalanceB>" + s_strTail},
    {"adjustment of a source the store does not hold",
     "<OPType>1</OPType><GammaR>100</GammaR><GammaG>100</GammaG><GammaB>100</GammaB>"
     "<WhiteBalanceR>100</WhiteBalanceR><WhiteBalanceG>100</WhiteBalanceG><WhiteBalanceB>100</WhiteBalanceB>"
     "<SrcPicID>77</SrcPicID><UseCUDA>0</UseCUDA>"},
};

// Prompt shared by the three cases below whose name or description holds one of the sequences it
// lists: <, [|] and [:].
const char* const s_pchUnsafe = "警告/文本中不能包含 <、>、[|] 或 [:]";
} // namespace

// An empty config opens on the adjustment tab (index 1) with every slider at 100. OK without an
// input picture gives one prompt, keeps the dialog open and leaves the config string empty. Cancel
// rejects, and the store digest is unchanged throughout.
TEST_F(ColorToolsDialog, StartsWithItsDefaultsAndRefusesOkWithoutInput)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    EXPECT_EQ(pDlg->windowTitle(), QString("RGB色彩处理"));
    EXPECT_EQ(pDlg->size(), QSize(1000, 682));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 680));
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), 1);
    for (const char* pch : {"sldGammaR", "sldGammaG", "sldGammaB", "sldWBR", "sldWBG", "sldWBB"})
        EXPECT_EQ(w<QSlider>(pch)->value(), 100) << pch;
    // Gamma sliders start at 10 and white-balance sliders reach 400; 100 is the neutral value the
    // sliders open on.
    EXPECT_EQ(w<QSlider>("sldGammaR")->minimum(), 10);
    EXPECT_EQ(w<QSlider>("sldWBB")->maximum(), 400);
    EXPECT_EQ(w<QComboBox>("cmbOutputType")->currentIndex(), 0);
    for (const char* pch : {"chkCH1", "chkCH2", "chkCH3"})
        EXPECT_FALSE(w<QCheckBox>(pch)->isChecked()) << pch;
    EXPECT_TRUE(w<QRadioButton>("rbPreviewCH1")->isChecked());
    EXPECT_FALSE(w<QPushButton>("btnGetColor")->isEnabled());
    EXPECT_EQ(w<QTableWidget>("tblRGB")->rowCount(), 1);

    // The refusal happens before anything is written, so getConfigString stays empty after both OK
    // and Cancel.
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/未选中输入图像");
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_EQ(pDlg->getConfigString(), QString());
    press("btnCancel");
    EXPECT_EQ(pDlg->result(), QDialog::Rejected);
    EXPECT_EQ(pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// Gray pictures 11, 13, 14 and 15 exist under the names the round-trip configs give them, so every
// restored output id refers to a stored picture.
TEST_F(ColorToolsDialog, RestoredConfigsComeBackUnchangedAcrossAZoomChange)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(11, "h", "hue");
    putGray(13, "v");
    putGray(14, "near");
    putGray(15, "prod");
    for (const RoundTrip& st : s_astRoundTrips)
    {
        SCOPED_TRACE(st.pchName);
        expectRoundTrip(st.strConfig);
    }
}

// Restoring OPType 0 selects tab 0. It shows the source as RGB: plus its name and draws the 20 x
// 10 picture on the source canvas. CrType 1 selects combo index 1, and the absent CH2 leaves its
// box unticked. outputID(3) reads 13 from CH3ID.
TEST_F(ColorToolsDialog, RestoringShowsTheOperationsTabAndItsSettings)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(11, "h", "hue");
    open(s_astRoundTrips[0].strConfig, m_pcRAZ);
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), 0);
    EXPECT_EQ(text("edtSrcPic"), QString("RGB:colour"));
    EXPECT_EQ(dialog()->srcCanvas()->backImage().size(), QSize(20, 10));
    EXPECT_EQ(w<QComboBox>("cmbColorType")->currentIndex(), 1);
    EXPECT_TRUE(w<QCheckBox>("chkCH1")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkCH2")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("chkCH3")->isChecked());
    EXPECT_EQ(text("edtDescribe1"), QString("hue"));
    EXPECT_EQ(dialog()->outputID(3), 13);

    // The adjustment shows its sliders and leaves the input unshown.
    open(s_astRoundTrips[3].strConfig, m_pcRAZ);
    EXPECT_EQ(w<QTabWidget>("tabWidget")->currentIndex(), 1);
    EXPECT_EQ(w<QSlider>("sldGammaR")->value(), 50);
    EXPECT_EQ(w<QSlider>("sldWBG")->value(), 300);
    // With OPType 1, the source field stays empty even though SrcPicID 3 exists.
    EXPECT_EQ(text("edtSrcPic"), QString());

    // Numbers outside the lists read as the first entry.
    DlgConfig* pDlg = open("<OPType>0</OPType><OutType>7</OutType><CrType>9</CrType><CH1Name>h</CH1Name>"
                           "<CH1Dscribe>hue</CH1Dscribe><CH1ID>11</CH1ID>" + s_strTail,
                           m_pcRAZ);
    // OutType 7 and CrType 9 are out of range. OK writes both back as 0 and leaves the other tags
    // as they were.
    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(), "<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><CH1Name>h</CH1Name>"
                                       "<CH1Dscribe>hue</CH1Dscribe><CH1ID>11</CH1ID>" + s_strTail);
}

// Opening and previewing leave the store as it was: id 40 is not made, and 41 keeps its old name.
// Only OK makes 40 named red and renames 41 to new with description green. The config comes back
// exactly as given.
TEST_F(ColorToolsDialog, OpeningNamesAndMakesNothingOkMakesAndNamesTheOutputs)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(41, "old", "was");
    const QString strConfig = "<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><CH1Name>red</CH1Name>"
                              "<CH1ID>40</CH1ID><CH2Name>new</CH2Name><CH2Dscribe>green</CH2Dscribe><CH2ID>41</CH2ID>" +
                              s_strTail;
    const QByteArray baStore = storeDigest(m_pcRAZ);
    DlgConfig* pDlg = open(strConfig, m_pcRAZ);
    press("btnPreview");
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_FALSE(m_pcRAZ->requestParamGray8Map()->contains(40));
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(41)->getName(), QString("old"));

    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(), strConfig);
    ASSERT_TRUE(m_pcRAZ->requestParamGray8Map()->contains(40));
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(40)->getName(), QString("red"));
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(41)->getName(), QString("new"));
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(41)->getDescribe(), QString("green"));
}

TEST_F(ColorToolsDialog, AnIdThatIsNoNumberOrNegativeIsNoneNeverZero)
{
    // A colour and a gray picture are placed at id 0. If a bad id were read as 0, it would find a
    // real picture and the checks below would catch it.
    putDIB(m_pcRAZ, 0, 20, 10, "colour zero");
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(0, "zero");
    // For both abc and -5, outputID(1) is -1 on open. OK then makes a fresh positive id, writes it
    // into CH1ID and adds exactly one gray picture. Gray 0 keeps the name zero.
    for (const char* pchID : {"abc", "-5"})
    {
        SCOPED_TRACE(pchID);
        const int nGray = m_pcRAZ->requestParamGray8Map()->size();
        DlgConfig* pDlg = open(QStringLiteral("<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType>"
                                              "<CH1Name>out</CH1Name><CH1ID>%1</CH1ID>")
                                       .arg(pchID) +
                                   s_strTail,
                               m_pcRAZ);
        EXPECT_EQ(dialog()->outputID(1), -1);
        press("btnOK");
        const int nMade = dialog()->outputID(1);
        EXPECT_GT(nMade, 0);
        EXPECT_EQ(pDlg->getConfigString(), QStringLiteral("<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType>"
                                                          "<CH1Name>out</CH1Name><CH1ID>%1</CH1ID>")
                                                   .arg(nMade) +
                                               s_strTail);
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->size(), nGray + 1);
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(0)->getName(), QString("zero"));
    }

    // A source id that is not a number counts as no input, even though colour picture 0 exists. OK
    // is refused with the no-input prompt and writes nothing.
    DlgConfig* pDlg = open(QStringLiteral("<OPType>1</OPType><SrcPicID>abc</SrcPicID>"), m_pcRAZ);
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/未选中输入图像");
    EXPECT_EQ(pDlg->getConfigString(), QString());
}

TEST_F(ColorToolsDialog, OkRefusesAnIncompleteChannelChoiceAndTouchesNothing)
{
    // Each case lists the ticked channels, the name and description per channel (index n - 1) and
    // the one prompt expected. The prompt names the first ticked channel without a name: in
    // channel 3 unnamed, channel 2 has b, so channel 3 is the first empty one.
    struct Case
    {
        const char* pchName;
        QList<int> lstTicked;
        const char* apchNames[3];
        const char* apchDescribes[3];
        QString strSeen;
    } astCases[] = {
        {"no channel", {}, {"", "", ""}, {"", "", ""}, "警告/未选中输出通道"},
        {"channel 1 unnamed", {1}, {"", "", ""}, {"", "", ""}, "警告/未输入通道1的输出名称"},
        {"channel 2 unnamed", {1, 2}, {"a", "", ""}, {"", "", ""}, "警告/未输入通道2的输出名称"},
        {"channel 3 unnamed", {2, 3}, {"", "b", ""}, {"", "", ""}, "警告/未输入通道3的输出名称"},
        {"name with <", {1}, {"a<b", "", ""}, {"", "", ""}, s_pchUnsafe},
        {"description with [|]", {2}, {"", "g", ""}, {"", "x[|]y", ""}, s_pchUnsafe},
        {"name with [:]", {3}, {"", "", "p[:]q"}, {"", "", ""}, s_pchUnsafe},
    };
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    for (const Case& c : astCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        // Each case reopens on just the tail (input 3) and switches to the channel tab, so one
        // case's edits do not carry into the next.
        DlgConfig* pDlg = open(s_strTail, m_pcRAZ);
        tab(0);
        for (int n : c.lstTicked)
            channel(n, c.apchNames[n - 1], c.apchDescribes[n - 1]);
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList() << c.strSeen);
        EXPECT_TRUE(pDlg->isVisible());
        EXPECT_EQ(pDlg->getConfigString(), QString());
        // Every refusal leaves the store digest unchanged, so no output is made before validation
        // passes.
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

// Unticking channel 2 makes OK drop its tags and delete gray 12. Ticking it again reuses the name
// g still in its edit and the id 12. OK then makes 12 again and writes the same tags back.
TEST_F(ColorToolsDialog, OkRemovesAnUntickedChannelsValueAndMakesItAgainUnderItsId)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(11, "r");
    putGray(12, "g");
    DlgConfig* pDlg = open("<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><CH1Name>r</CH1Name>"
                           "<CH1ID>11</CH1ID><CH2Name>g</CH2Name><CH2ID>12</CH2ID>" + s_strTail,
                           m_pcRAZ);
    w<QCheckBox>("chkCH2")->setChecked(false);
    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(),
              "<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><CH1Name>r</CH1Name><CH1ID>11</CH1ID>" +
                  s_strTail);
    EXPECT_FALSE(m_pcRAZ->requestParamGray8Map()->contains(12));

    w<QCheckBox>("chkCH2")->setChecked(true);
    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(), "<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><CH1Name>r</CH1Name>"
                                       "<CH1ID>11</CH1ID><CH2Name>g</CH2Name><CH2ID>12</CH2ID>" +
                                           s_strTail);
    ASSERT_TRUE(m_pcRAZ->requestParamGray8Map()->contains(12));
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(12)->getName(), QString("g"));
}

// Output mode 1 unticks channel 2 and disables channels 2 and 3. It moves the preview choice from
// channel 3 back to channel 1 and enables the colour pick. Channel 1's id is made on OK, so the
// expected string reads it back from outputID(1).
TEST_F(ColorToolsDialog, AnOutputModeOtherThanChannelsKeepsChannelOneAndAColour)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    DlgConfig* pDlg = open(s_strTail, m_pcRAZ);
    tab(0);
    channel(1, "one");
    channel(2, "two");
    w<QRadioButton>("rbPreviewCH3")->setChecked(true);
    w<QComboBox>("cmbOutputType")->setCurrentIndex(1);
    EXPECT_FALSE(w<QCheckBox>("chkCH2")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkCH2")->isEnabled());
    EXPECT_FALSE(w<QCheckBox>("chkCH3")->isEnabled());
    EXPECT_TRUE(w<QRadioButton>("rbPreviewCH1")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("rbPreviewCH3")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("btnGetColor")->isEnabled());
    // No colour picked: white.
    press("btnOK");
    const int nMade = dialog()->outputID(1);
    EXPECT_EQ(pDlg->getConfigString(),
              QStringLiteral("<OPType>0</OPType><OutType>1</OutType><SelectedCr>255,255,255</SelectedCr>"
                             "<CrType>0</CrType><CH1Name>one</CH1Name><CH1ID>%1</CH1ID>")
                      .arg(nMade) +
                  s_strTail);
}

// The input has a pure red pixel at (4, 2). The first press of btnGetColor turns picking on. Its
// style must equal DlgStyle::activeButton(40) and be 165 characters long.
TEST_F(ColorToolsDialog, TheColourPickShowsAndKeepsTheShownColourUnderAClick)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour", 4, 2);
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    tab(0);
    w<QComboBox>("cmbOutputType")->setCurrentIndex(1);
    press("btnGetColor");
    const QString strActive = w<QPushButton>("btnGetColor")->styleSheet();
    EXPECT_EQ(strActive, DlgStyle::activeButton(40));
    EXPECT_EQ(strActive.size(), 165);
    // Nothing shown (0 x 0): a click changes nothing.
    const QString strWhite = w<QLabel>("lblColor")->styleSheet();
    // Before an input is shown, the canvas is 0 x 0. The click is ignored, and gSelectedColor
    // keeps -1.
    clickAt(dialog()->srcCanvas(), QPoint(5, 5));
    EXPECT_EQ(w<QLabel>("lblColor")->styleSheet(), strWhite);
    EXPECT_EQ(gSelectedColor, -1);

    useInput(0, 3);
    w<QComboBox>("cmbScale")->setCurrentIndex(5); // 0.5
    clickAt(dialog()->srcCanvas(), QPoint(2, 1)); // picture pixel (4, 2)
    // At zoom 0.5, canvas point (2, 1) maps to picture pixel (4, 2), the red one. The label and
    // gSelectedColor take its colour.
    EXPECT_EQ(w<QLabel>("lblColor")->styleSheet(), QString("background-color: rgb(255, 0, 0);"));
    EXPECT_EQ(static_cast<unsigned>(gSelectedColor), 0xFFFF0000u);

    // Picking off: clicks pick nothing.
    press("btnGetColor");
    // A second press turns picking off and clears the style. The click at (6, 3), picture pixel
    // (12, 6), leaves the label red.
    EXPECT_EQ(w<QPushButton>("btnGetColor")->styleSheet(), QString());
    clickAt(dialog()->srcCanvas(), QPoint(6, 3));
    EXPECT_EQ(w<QLabel>("lblColor")->styleSheet(), QString("background-color: rgb(255, 0, 0);"));

    channel(1, "near");
    press("btnOK");
    // OK writes the picked pixel as SelectedCr 255,0,0.
    EXPECT_TRUE(pDlg->getConfigString().contains("<SelectedCr>255,0,0</SelectedCr>")) << pDlg->getConfigString().toStdString();
}

// Runs only where no GPU is usable; an enabled GPU box skips the test. Restoring UseCUDA 1 shows
// the box checked. The preview, and the switch to the adjustment tab, each give one GpuGate prompt
// and leave the output canvas 0 x 0 and the store unchanged.
TEST_F(ColorToolsDialog, APreviewAskingForAMissingGpuIsRefusedAndComputesNothing)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(11, "r");
    const QString strChannels = "<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><CH1Name>r</CH1Name>"
                                "<CH1ID>11</CH1ID><SrcPicID>3</SrcPicID><UseCUDA>1</UseCUDA>";
    DlgConfig* pDlg = open(strChannels, m_pcRAZ);
    if (w<QCheckBox>("chkUseCuda")->isEnabled())
        GTEST_SKIP() << "a usable GPU";
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    // The expected prompt is built from the same gate's error text, so the check follows whatever
    // text the gate reports.
    const QString strRefused = "警告/" + StepKit::GpuGate::forRequest(true).errorText();
    const QByteArray baStore = storeDigest(m_pcRAZ);

    press("btnPreview");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << strRefused);
    EXPECT_EQ(dialog()->dstCanvas()->backImage().size(), QSize(0, 0));
    tab(1);
    EXPECT_EQ(m_cPrompts.take(), QStringList() << strRefused);
    EXPECT_EQ(dialog()->dstCanvas()->backImage().size(), QSize(0, 0));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    // The disabled box stays checked and OK writes it.
    tab(0);
    press("btnOK");
    // OK still writes UseCUDA 1 from the disabled but checked box.
    EXPECT_EQ(pDlg->getConfigString(), strChannels);
}

namespace
{
// Same fixture and store under a separate name; its test drives the dialog through the built
// library at s_strPlugin.
class ColorToolsPluginDialog : public ColorToolsDialog
{
};
const QString s_strPlugin = QStringLiteral(COLORTOOLS_TEST_PLUGIN_DIR "/libColorTools.so");
} // namespace

TEST_F(ColorToolsPluginDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    putDIB(m_pcRAZ, 3, 20, 10, "colour");
    putGray(11, "h", "hue");
    putGray(13, "v");
    // checkPluginWindow receives: the plug-in path, the first round-trip config, the store, the
    // expected title, the preview button and output view names, and the 20 x 10 input size. The
    // lambda adds one check: channel 1's name edit shows h, taken from CH1Name.
    convertdlg::checkPluginWindow(s_strPlugin, s_astRoundTrips[0].strConfig, m_pcRAZ, "RGB色彩处理", "btnPreview",
                                  "wgDstView", QSize(20, 10), [](QDialog* pDlg) {
                                      EXPECT_EQ(pDlg->findChild<QLineEdit*>("edtName1")->text(), QString("h"));
                                  });
}
