// The camera settings dialog driven through its real widgets, offscreen.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cctype>
#include <memory>
#include <string>

#include "FeedTestUtil.h"
#include "WebCamConfigDlg.h"

namespace
{

const char* const s_pszDefaultConfig =
    "<PixFmt>0</PixFmt><ROI>0,0</ROI><Settings><HardTriggerSource>0</HardTriggerSource><Brightness>0</Brightness>"
    "<Sharpness>0</Sharpness><Hue>0</Hue><Saturation>0</Saturation><Gamma>1.00</Gamma><Gain>0</Gain>"
    "<Exposure>0</Exposure><WhiteBalance>0.00,0.00,0.00</WhiteBalance><AutoExposure>false</AutoExposure>"
    "<TriggerType>Video</TriggerType></Settings>";

// Tests of the camera settings dialog built from a config string; each test holds at most one
// dialog, in m_pcDlg.
class ConfigDialog : public CameraFeedFixture
{
protected:
    // The dialog is destroyed first so any camera it opened is released before the check that no
    // driver user remains.
    void TearDown() override
    {
        m_pcDlg.reset();
        EXPECT_EQ(0, CCDWebCam::driverUsers());
    }

    // Resetting the pointer destroys the previous dialog before the new one is built, so a test
    // can open several in turn.
    WebCamConfigDlg* open(const QString& strConfig)
    {
        m_pcDlg.reset(new WebCamConfigDlg(strConfig, nullptr));
        return m_pcDlg.get();
    }

    // Finds a widget by object name anywhere in the dialog and records a failure naming it when
    // none exists.
    template <class T>
    T* child(const char* pszName)
    {
        T* pcChild = m_pcDlg->findChild<T*>(QLatin1String(pszName));
        EXPECT_NE(pcChild, nullptr) << pszName;
        return pcChild;
    }
    QString text(const char* pszEdit)
    {
        return child<QLineEdit>(pszEdit)->text();
    }
    void setText(const char* pszEdit, const QString& strText)
    {
        child<QLineEdit>(pszEdit)->setText(strText);
    }
    void click(const char* pszButton)
    {
        child<QPushButton>(pszButton)->click();
    }
    int slider(const char* pszSlider)
    {
        return child<QSlider>(pszSlider)->value();
    }
    // OK pressed: the config string written.
    QString confirm()
    {
        click("btnOK");
        EXPECT_EQ(QDialog::Accepted, m_pcDlg->result());
        return m_pcDlg->getConfigString();
    }
    QWidget* view()
    {
        QWidget* pcView = m_pcDlg->findChild<QWidget*>(QStringLiteral("WebCamCfgViewForm"));
        EXPECT_NE(pcView, nullptr);
        return pcView;
    }
    // Colour of a point of the preview as drawn.
    QRgb viewPixel(int x, int y)
    {
        // Renders the preview widget to an image, so the colour is what was painted, not what the
        // camera delivered.
        return view()->grab().toImage().pixel(x, y);
    }
    // The close button is enabled only while the camera is open, so it serves as the open state.
    bool opened()
    {
        return child<QPushButton>("btnCloseCCD")->isEnabled();
    }

    std::unique_ptr<WebCamConfigDlg> m_pcDlg;
};

// With no config the white balance group is disabled and its red slider sits at 0 of a 0 to 200
// range.
TEST_F(ConfigDialog, FormHasItsWidgetsAndTexts)
{
    open(QString());
    EXPECT_EQ("WebCam", m_pcDlg->windowTitle());
    EXPECT_EQ(QSize(650, 700), m_pcDlg->minimumSize());
    QComboBox* pcTrigger = child<QComboBox>("cmbTriggerMode");
    ASSERT_EQ(3, pcTrigger->count());
    EXPECT_EQ(QString::fromUtf8("视频模式"), pcTrigger->itemText(0));
    EXPECT_EQ(QString::fromUtf8("软触发"), pcTrigger->itemText(1));
    EXPECT_EQ(QString::fromUtf8("硬触发"), pcTrigger->itemText(2));
    QComboBox* pcPixel = child<QComboBox>("cmbPixelType");
    ASSERT_EQ(2, pcPixel->count());
    EXPECT_EQ("Gray8", pcPixel->itemText(0));
    EXPECT_EQ("BGR", pcPixel->itemText(1));
    EXPECT_EQ(0, pcPixel->currentIndex());
    EXPECT_EQ(QString::fromUtf8("开启"), child<QPushButton>("btnOpenCCD")->text());
    EXPECT_EQ(QString::fromUtf8("关闭"), child<QPushButton>("btnCloseCCD")->text());
    EXPECT_FALSE(child<QPushButton>("btnCloseCCD")->isEnabled());
    EXPECT_EQ(QString::fromUtf8("确 定"), child<QPushButton>("btnOK")->text());
    EXPECT_EQ(QString::fromUtf8("退 出"), child<QPushButton>("btnCancel")->text());
    EXPECT_EQ(QString::fromUtf8("(宽、高输入0表示最大值)"), child<QLabel>("label_2")->text());
    EXPECT_FALSE(child<QGroupBox>("grpAWB")->isEnabled());
    EXPECT_EQ(QString::fromUtf8("白平衡"), child<QGroupBox>("grpAWB")->title());
    EXPECT_EQ(QString::fromUtf8("白面"), child<QCheckBox>("chkWhitePlane")->text());
    QSlider* pcSlider = child<QSlider>("sldWBR");
    EXPECT_EQ(0, pcSlider->minimum());
    EXPECT_EQ(200, pcSlider->maximum());
    EXPECT_EQ(0, pcSlider->value());
    EXPECT_TRUE(child<QRadioButton>("rbScaled")->isChecked());
    EXPECT_EQ("1.0", text("edtGain"));
    EXPECT_EQ("1.0", text("edtGamma"));
    EXPECT_EQ("0", text("edtExposure"));
}

TEST_F(ConfigDialog, EmptyTextConfirmedGivesTheDefaultString)
{
    open(QString());
    // Confirming an empty config writes the full default text, including Gamma 1.00 and three zero
    // white balance gains.
    EXPECT_EQ(QString::fromLatin1(s_pszDefaultConfig), confirm());
    // The gamma field showed "1.0" before confirming; confirming rewrites it with two decimals.
    EXPECT_EQ("1.00", text("edtGamma"));
    // Building the string never initialises the camera.
    EXPECT_EQ(0, corvex_test_init_count());
}

TEST_F(ConfigDialog, ConfirmedStringReadsBackUnchanged)
{
    // Every value here is already in the form the dialog writes, so a text round trip must match
    // character for character.
    const QString strConfig = QStringLiteral(
        "<PixFmt>1</PixFmt><ROI>640,480</ROI><Settings><HardTriggerSource>0</HardTriggerSource>"
        "<Brightness>0</Brightness><Sharpness>0</Sharpness><Hue>0</Hue><Saturation>0</Saturation>"
        "<Gamma>2.50</Gamma><Gain>7</Gain><Exposure>3000</Exposure><WhiteBalance>0.50,1.20,1.90</WhiteBalance>"
        "<AutoExposure>false</AutoExposure><TriggerType>soft</TriggerType></Settings>");
    open(strConfig);
    EXPECT_EQ(strConfig, confirm());
}

// One config text and the widget states expected after the dialog reads it.
struct ParseCase
{
    const char* m_pszName;
    const char* m_pszConfig;
    int m_nPixelType;
    const char* m_pszWidth;
    const char* m_pszHeight;
    int m_nTrigger;
    // White balance gains shown on the sliders as hundredths: 0.5 reads 50, 1.999 reads 199 and 3
    // is held at the slider's top of 200.
    int m_anSliders[3];
    const char* m_pszGamma;
    const char* m_pszExposure;
    const char* m_pszGain;
};

// Lets gtest print the config text when a case fails.
void PrintTo(const ParseCase& cCase, std::ostream* pcStream)
{
    *pcStream << cCase.m_pszConfig;
}

class ConfigDialogParse : public ConfigDialog, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(ConfigDialogParse, FormShowsTheText)
{
    const ParseCase& cCase = GetParam();
    open(QString::fromUtf8(cCase.m_pszConfig));
    EXPECT_EQ(cCase.m_nPixelType, child<QComboBox>("cmbPixelType")->currentIndex());
    EXPECT_EQ(cCase.m_pszWidth, text("edtROIWidth"));
    EXPECT_EQ(cCase.m_pszHeight, text("edtROIHeight"));
    EXPECT_EQ(cCase.m_nTrigger, child<QComboBox>("cmbTriggerMode")->currentIndex());
    EXPECT_EQ(cCase.m_anSliders[0], slider("sldWBR"));
    EXPECT_EQ(cCase.m_anSliders[1], slider("sldWBG"));
    EXPECT_EQ(cCase.m_anSliders[2], slider("sldWBB"));
    EXPECT_EQ(cCase.m_pszGamma, text("edtGamma"));
    EXPECT_EQ(cCase.m_pszExposure, text("edtExposure"));
    EXPECT_EQ(cCase.m_pszGain, text("edtGain"));
}

// In these texts, a config without white balance sets every slider to 100, unlike the empty
// config, which leaves 0. Tags match in any case. Unknown or negative PixFmt falls back to Gray8.
// A four-part ROI leaves both fields at 0, and "abc," puts the raw parts into the fields. A
// WhiteBalance with only two values keeps the defaults.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigDialogParse,
    ::testing::Values(
        // No settings: the record's defaults, Gamma 1.00.
        ParseCase{"NoSettings", "<PixFmt>0</PixFmt>", 0, "0", "0", 0, {100, 100, 100}, "1.00", "0", "0"},
        // Settings without Gamma keep 1.00 as well.
        ParseCase{"SettingsWithoutGamma", "<Settings><Gain>5</Gain></Settings>", 0, "0", "0", 0, {100, 100, 100}, "1.00", "0", "5"},
        ParseCase{"BGRWithWindow", "<PixFmt>1</PixFmt><ROI>640,480</ROI>", 1, "640", "480", 0, {100, 100, 100}, "1.00", "0", "0"},
        ParseCase{"UnknownPixFmtFourPartWindow", "<PixFmt>5</PixFmt><ROI>1,2,3,4</ROI>", 0, "0", "0", 0, {100, 100, 100}, "1.00", "0", "0"},
        ParseCase{"NegativePixFmtTextWindow", "<PixFmt>-1</PixFmt><ROI>abc,</ROI>", 0, "abc", "", 0, {100, 100, 100}, "1.00", "0", "0"},
        ParseCase{"AllItemsAnyCase", "<settings><gamma>0.456</gamma><Exposure>1200</Exposure><Gain>-3</Gain>"
                  "<WhiteBalance>0.5,1.999,3</WhiteBalance><TriggerType>HARD</TriggerType></SETTINGS>",
                  0, "0", "0", 2, {50, 199, 200}, "0.46", "1200", "-3"},
        ParseCase{"SoftTriggerTwoGains", "<Settings><TriggerType>soft</TriggerType><WhiteBalance>1,2</WhiteBalance></Settings>", 0, "0",
                  "0", 1, {100, 100, 100}, "1.00", "0", "0"}),
    [](const ::testing::TestParamInfo<ParseCase>& cInfo) { return std::string(cInfo.param.m_pszName); });

// A gamma text typed into the form and the text expected once it is written.
struct GammaCase
{
    const char* m_pszInput;
    const char* m_pszWritten;
};

void PrintTo(const GammaCase& cCase, std::ostream* pcStream)
{
    *pcStream << cCase.m_pszInput;
}

class ConfigDialogGamma : public ConfigDialog, public ::testing::WithParamInterface<GammaCase>
{
};

// The written text and the field agree, so the limiting is applied to the form as well as to the
// config.
TEST_P(ConfigDialogGamma, IsLimitedWhenWritten)
{
    open(QString());
    setText("edtGamma", QString::fromLatin1(GetParam().m_pszInput));
    const QString strConfig = confirm();
    EXPECT_TRUE(strConfig.contains(QStringLiteral("<Gamma>") + QLatin1String(GetParam().m_pszWritten) +
                                   QStringLiteral("</Gamma>")))
        << strConfig.toStdString();
    EXPECT_EQ(GetParam().m_pszWritten, text("edtGamma"));
}

// Written gamma stays within 0.01 to 10.00 with two decimals: 0.001, text, negatives and nan
// become 0.01, while 25 and inf become 10.00.
INSTANTIATE_TEST_SUITE_P(Values, ConfigDialogGamma,
                         ::testing::Values(GammaCase{"0.001", "0.01"}, GammaCase{"25", "10.00"},
                                           GammaCase{"10", "10.00"}, GammaCase{"0.01", "0.01"},
                                           GammaCase{"1.5", "1.50"}, GammaCase{"abc", "0.01"},
                                           GammaCase{"-2", "0.01"}, GammaCase{"nan", "0.01"},
                                           GammaCase{"inf", "10.00"}),
                         [](const ::testing::TestParamInfo<GammaCase>& cInfo) {
                             // gtest needs unique, alphanumeric names, so other characters become
                             // '_' and the case index is appended, for example "0.001" at index 0
                             // gives Input_0_001_0.
                             std::string strName = "Input_";
                             for (const char* pch = cInfo.param.m_pszInput; *pch != '\0'; ++pch)
                                 strName += std::isalnum(static_cast<unsigned char>(*pch)) ? *pch : '_';
                             return strName + "_" + std::to_string(cInfo.index);
                         });

TEST_F(ConfigDialog, TriggerModeIsWrittenByIndex)
{
    // Index 0, 1 and 2 are written as Video, soft and Hard, each with its own capitalisation.
    const char* const apszWritten[] = {"<TriggerType>Video</TriggerType>", "<TriggerType>soft</TriggerType>",
                                       "<TriggerType>Hard</TriggerType>"};
    for (int i = 0; i < 3; ++i)
    {
        open(QString());
        child<QComboBox>("cmbTriggerMode")->setCurrentIndex(i);
        EXPECT_TRUE(confirm().contains(QLatin1String(apszWritten[i]))) << i;
    }
}

// Text that does not parse as a whole number is written as 0: width "12x" gives ROI 0,480 and gain
// "2.5" gives Gain 0.
TEST_F(ConfigDialog, EditsAreWrittenAsNumbers)
{
    open(QStringLiteral("<ROI>640,480</ROI>"));
    setText("edtROIWidth", QStringLiteral("12x"));
    setText("edtExposure", QStringLiteral("1500"));
    setText("edtGain", QStringLiteral("2.5"));
    child<QSlider>("sldWBG")->setValue(150);
    // 250 is past the slider's top, so it holds 200 and is written as 2.00.
    child<QSlider>("sldWBB")->setValue(250);
    const QString strConfig = confirm();
    EXPECT_TRUE(strConfig.startsWith(QStringLiteral("<PixFmt>0</PixFmt><ROI>0,480</ROI><Settings>")))
        << strConfig.toStdString();
    EXPECT_TRUE(strConfig.contains(QStringLiteral("<Exposure>1500</Exposure>")));
    EXPECT_TRUE(strConfig.contains(QStringLiteral("<Gain>0</Gain>")));
    EXPECT_TRUE(strConfig.contains(QStringLiteral("<WhiteBalance>1.00,1.50,2.00</WhiteBalance>")));
}

// Cancel clears the config text, while closing the window or reject keeps the text the dialog was
// given, even after an edit.
TEST_F(ConfigDialog, CancelGivesEmptyTextAndClosingKeepsTheOriginal)
{
    const QString strConfig = QStringLiteral("<PixFmt>0</PixFmt><ROI>64,48</ROI>");

    open(strConfig);
    setText("edtGamma", QStringLiteral("3"));
    click("btnCancel");
    EXPECT_EQ(QDialog::Rejected, m_pcDlg->result());
    EXPECT_EQ(QString(), m_pcDlg->getConfigString());

    // The window's close button while the dialog runs.
    open(strConfig);
    setText("edtGamma", QStringLiteral("3"));
    // The timer fires inside exec's event loop; with the dialog as context it is dropped if the
    // dialog goes first.
    QTimer::singleShot(50, m_pcDlg.get(), [this]() { m_pcDlg->close(); });
    EXPECT_EQ(QDialog::Rejected, m_pcDlg->exec());
    EXPECT_EQ(strConfig, m_pcDlg->getConfigString());

    // Escape.
    open(strConfig);
    QTimer::singleShot(50, m_pcDlg.get(), [this]() { m_pcDlg->reject(); });
    m_pcDlg->exec();
    EXPECT_EQ(strConfig, m_pcDlg->getConfigString());
}

// Opening raises the window 641,479 to 644,480 in the form and locks pixel type, trigger mode and
// the open and trigger buttons.
TEST_F(ConfigDialog, OpenPreviewsAndCloseReleasesTheCamera)
{
    useUniformFrames(3, 40, 120, 200);
    open(QStringLiteral("<PixFmt>1</PixFmt><ROI>641,479</ROI>"));
    m_pcDlg->show();
    click("btnOpenCCD");
    ASSERT_TRUE(opened()) << child<QLabel>("lblLastErr")->text().toStdString();
    EXPECT_EQ("644", text("edtROIWidth"));
    EXPECT_EQ("480", text("edtROIHeight"));
    EXPECT_EQ(1, CCDWebCam::driverUsers());
    EXPECT_EQ(1, corvex_test_open_count());
    EXPECT_FALSE(child<QComboBox>("cmbPixelType")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("cmbTriggerMode")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnOpenCCD")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnClick")->isEnabled());
    // Read back from the camera: the exposure the driver has.
    EXPECT_EQ("0", text("edtExposure"));

    // BGR pictures are drawn in their colours, stretched over the view.
    const QRgb uExpected = qRgb(200, 120, 40);
    // Frames reach the preview through the event loop, so the check is retried until it holds or
    // five seconds pass.
    EXPECT_TRUE(feedtest::waitFor([&]() { return viewPixel(300, 200) == uExpected; }))
        << std::hex << viewPixel(300, 200);

    // Closing releases the driver and unlocks the settings; the later reopen uses the same dialog
    // and camera object.
    click("btnCloseCCD");
    EXPECT_FALSE(opened());
    EXPECT_EQ(0, CCDWebCam::driverUsers());
    EXPECT_EQ(0, corvex_test_open_count());
    EXPECT_TRUE(child<QComboBox>("cmbPixelType")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnOpenCCD")->isEnabled());

    // Opens again with the same camera object.
    click("btnOpenCCD");
    EXPECT_TRUE(opened());
    EXPECT_EQ(1, CCDWebCam::driverUsers());
}

// rbInit draws the picture at its own size instead of stretched, so points past the picture stay
// white.
TEST_F(ConfigDialog, GrayPreviewOfAnyWidthIsDrawnAtItsSize)
{
    useUniformFrames(1, 90, 90, 90);
    open(QStringLiteral("<PixFmt>0</PixFmt><ROI>64,48</ROI>"));
    m_pcDlg->show();
    child<QRadioButton>("rbInit")->click();
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    // A window whose width is no multiple of 4, set behind the dialog's back.
    ASSERT_EQ(0, set_camera_window_size(10, 6, 0));
    // (9, 5) is the last pixel of the 10 by 6 picture and (12, 8) lies outside it.
    EXPECT_TRUE(feedtest::waitFor([&]() { return viewPixel(9, 5) == qRgb(90, 90, 90); }));
    EXPECT_EQ(qRgb(255, 255, 255), viewPixel(12, 8));
}

TEST_F(ConfigDialog, ColourPreviewOfWidthTenIsDrawn)
{
    useUniformFrames(3, 10, 20, 30);
    open(QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI>"));
    m_pcDlg->show();
    child<QRadioButton>("rbInit")->click();
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    ASSERT_EQ(0, set_camera_window_size(10, 6, 0));
    EXPECT_TRUE(feedtest::waitFor([&]() { return viewPixel(9, 5) == qRgb(30, 20, 10); }));
    // (10, 6) is one pixel past both edges of the picture, so it stays white.
    EXPECT_EQ(qRgb(255, 255, 255), viewPixel(10, 6));
}

TEST_F(ConfigDialog, SoftTriggerEnablesTheTriggerButton)
{
    open(QStringLiteral("<ROI>64,48</ROI><Settings><TriggerType>soft</TriggerType></Settings>"));
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    EXPECT_TRUE(child<QPushButton>("btnClick")->isEnabled());
    // Mode 1 is what the simulated camera holds after opening with a soft trigger.
    EXPECT_EQ(1, corvex_test_mode());
    const int nTriggers = corvex_test_trigger_count();
    click("btnClick");
    // Each click of the trigger button sends exactly one trigger.
    EXPECT_EQ(nTriggers + 1, corvex_test_trigger_count());
}

TEST_F(ConfigDialog, OpenFailureShowsTheCameraError)
{
    // Init result 3 yields the text "No camera is exists!", while result 2 in the engine test
    // yields "Connect CCD failed.".
    ASSERT_EQ(0, corvex_test_fail_next_init(3));
    open(QStringLiteral("<ROI>64,48</ROI>"));
    click("btnOpenCCD");
    EXPECT_FALSE(opened());
    EXPECT_TRUE(child<QPushButton>("btnOpenCCD")->isEnabled());
    EXPECT_EQ("No camera is exists!", child<QLabel>("lblLastErr")->text());
    EXPECT_EQ(0, CCDWebCam::driverUsers());

    // The next try opens.
    click("btnOpenCCD");
    EXPECT_TRUE(opened());
}

TEST_F(ConfigDialog, RefusedWindowShowsZeroAndStillOpens)
{
    // The camera refuses any window size, so the form shows the 0,0 it reads back and the error,
    // yet the camera counts as open.
    corvex_test_set_refuse_window(1);
    open(QStringLiteral("<ROI>64,48</ROI>"));
    click("btnOpenCCD");
    EXPECT_TRUE(opened());
    EXPECT_EQ("0", text("edtROIWidth"));
    EXPECT_EQ("0", text("edtROIHeight"));
    EXPECT_EQ("Set Camera resolution failed!", child<QLabel>("lblLastErr")->text());
}

TEST_F(ConfigDialog, ApplyReadsTheCameraBack)
{
    open(QStringLiteral("<ROI>64,48</ROI>"));
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    setText("edtGamma", QStringLiteral("0"));
    setText("edtExposure", QStringLiteral("2500"));
    setText("edtGain", QStringLiteral("3"));
    child<QSlider>("sldWBR")->setValue(5);
    // Apply sends the form to the camera, then fills the form with what the camera reports back.
    click("btnApply");
    // The camera raised Gamma and the gain into range.
    EXPECT_EQ("0.01", text("edtGamma"));
    EXPECT_EQ("2500", text("edtExposure"));
    EXPECT_EQ("3", text("edtGain"));
    // The red gain was set to 5 and reads back as 10.
    EXPECT_EQ(10, slider("sldWBR"));
    int nExposure = 0;
    // The driver itself now holds the exposure that was applied.
    ASSERT_EQ(0, get_camera_exposure(&nExposure, 0));
    EXPECT_EQ(2500, nExposure);
}

// One auto white balance run: pixel type, white plane choice, the frame bytes as blue, green, red,
// the expected sliders and the written gains.
struct BalanceCase
{
    const char* m_pszName;
    int m_nPixFmt;
    bool m_bWhitePlane;
    int m_anBytes[3];
    int m_anSliders[3];
    const char* m_pszWritten;
};

void PrintTo(const BalanceCase& cCase, std::ostream* pcStream)
{
    *pcStream << cCase.m_pszName;
}

class ConfigDialogBalance : public ConfigDialog, public ::testing::WithParamInterface<BalanceCase>
{
};

// The config's gains 0.7, 0.8, 0.9 are in place before measuring, so any other slider value comes
// from the measurement.
TEST_P(ConfigDialogBalance, SetsTheSliders)
{
    const BalanceCase& cCase = GetParam();
    useUniformFrames(3, cCase.m_anBytes[0], cCase.m_anBytes[1], cCase.m_anBytes[2]);
    open(QStringLiteral("<PixFmt>%1</PixFmt><ROI>64,48</ROI><Settings><WhiteBalance>0.7,0.8,0.9</WhiteBalance>"
                        "</Settings>")
             .arg(cCase.m_nPixFmt));
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    child<QCheckBox>("chkWhitePlane")->setChecked(cCase.m_bWhitePlane);
    ASSERT_TRUE(child<QPushButton>("btnAutoWB")->isEnabled());
    click("btnAutoWB");
    EXPECT_EQ(cCase.m_anSliders[0], slider("sldWBR"));
    EXPECT_EQ(cCase.m_anSliders[1], slider("sldWBG"));
    EXPECT_EQ(cCase.m_anSliders[2], slider("sldWBB"));
    const QString strConfig = confirm();
    EXPECT_TRUE(strConfig.contains(QLatin1String(cCase.m_pszWritten))) << strConfig.toStdString();
}

// Frame bytes are blue, green, red: the BGR pixel type measures red from the
// third byte.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ConfigDialogBalance,
    ::testing::Values(BalanceCase{"GrayWorld", 1, false, {50, 100, 200}, {58, 116, 200}, "<WhiteBalance>0.58,1.16,2.00<"},
                      BalanceCase{"GrayWorldBlueFirst", 1, false, {200, 100, 50}, {200, 116, 58}, "<WhiteBalance>2.00,1.16,0.58<"},
                      BalanceCase{"GrayWorldNoBlue", 1, false, {0, 100, 200}, {50, 100, 200}, "<WhiteBalance>0.50,1.00,2.00<"},
                      BalanceCase{"GrayWorldBlack", 1, false, {0, 0, 0}, {0, 0, 0}, "<WhiteBalance>0.00,0.00,0.00<"},
                      BalanceCase{"WhitePlaneUniform", 1, true, {50, 100, 200}, {0, 0, 0}, "<WhiteBalance>0.00,0.00,0.00<"}),
    [](const ::testing::TestParamInfo<BalanceCase>& cInfo) { return std::string(cInfo.param.m_pszName); });

// The four bright columns are 4 of 64 pixels per row, under a tenth of the picture.
TEST_F(ConfigDialog, WhitePlaneMeasuresTheBrightestTenth)
{
    // Four bright bluish columns (less than a tenth), the rest dark and reddish.
    useFrames(64, 48, 3, [](int x, int) {
        return x < 4 ? feedtest::frameColour(240, 200, 160) : feedtest::frameColour(10, 20, 90);
    });
    open(QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI>"));
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    child<QCheckBox>("chkWhitePlane")->setChecked(true);
    click("btnAutoWB");
    // Means of the bright pixels: red 160, green 200, blue 240; a = 200.
    EXPECT_EQ(125, slider("sldWBR"));
    EXPECT_EQ(100, slider("sldWBG"));
    EXPECT_EQ(83, slider("sldWBB"));
}

TEST_F(ConfigDialog, BalanceNeedsColourPicturesInVideoMode)
{
    useUniformFrames(3, 50, 100, 200);
    // Gray pictures: the white balance stays out of reach.
    open(QStringLiteral("<PixFmt>0</PixFmt><ROI>64,48</ROI>"));
    click("btnOpenCCD");
    // With Gray8 pictures the auto white balance button stays disabled after opening.
    EXPECT_FALSE(child<QPushButton>("btnAutoWB")->isEnabled());
    m_pcDlg.reset();

    // Soft trigger: nothing measured.
    open(QStringLiteral("<PixFmt>1</PixFmt><ROI>64,48</ROI><Settings><TriggerType>soft</TriggerType>"
                        "<WhiteBalance>0.7,0.8,0.9</WhiteBalance></Settings>"));
    click("btnOpenCCD");
    ASSERT_TRUE(opened());
    click("btnAutoWB");
    // In soft trigger mode the button is clickable, but the sliders keep the config's 0.7, 0.8,
    // 0.9.
    EXPECT_EQ(70, slider("sldWBR"));
    EXPECT_EQ(80, slider("sldWBG"));
    EXPECT_EQ(90, slider("sldWBB"));
}

} // namespace
