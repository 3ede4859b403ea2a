// The camera facade: config strings, connect and start, picture requests and
// their lock, the settings dialog round and the text buffer.

#include "CCDWebCam.h"
#include "CameraTestUtil.h"
#include "SensorGate.h"
#include "SensorGateInterface.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace
{

// Adds the facade singleton to the fixture. Because the singleton outlives single tests, SetUp
// returns it to a known config and TearDown disconnects both cameras and removes the dialog
// function.
class Facade : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_pcFacade = SensorGateInterface::getInstance();
        // Back to the facade's first state, for runs of all tests in one
        // process: default settings, largest window, no config string.
        setConfig("<ROI>0,0</ROI><Settings>" + CCDIF::CCDSettings().toString().toStdString() + "</Settings>");
        // Then empties the text itself, so a test that sets no config of its own cannot connect.
        setConfig("");
    }
    void TearDown() override
    {
        m_pcFacade->disconnectMain();
        m_pcFacade->disconnectSlaver();
        SensorGateInterface::setConfigWindowFunction(nullptr);
    }

    void setConfig(const std::string& strConfig)
    {
        m_pcFacade->setConfigStringMain(strConfig.c_str());
    }
    std::string lastError()
    {
        return m_pcFacade->getLastError();
    }
    CCDWebCam* mainCamera()
    {
        // The tests take the main interface to be a CCDWebCam and cast it, to read the pixel
        // format it was connected with.
        return static_cast<CCDWebCam*>(SensorGate::getInstance()->getInterfaceMain());
    }

    SensorGateInterface* m_pcFacade = nullptr;
};

// Pixel format 0 with a 64 by 48 window, a size the simulated camera keeps as asked.
const char* const s_pszSmallWindow = "<PixFmt>0</PixFmt><ROI>64,48</ROI>";

TEST_F(Facade, IsOneInstance)
{
    EXPECT_EQ(m_pcFacade, SensorGateInterface::getInstance());
    EXPECT_TRUE(SensorGate::getInstance()->IsMainCCDReady());
    EXPECT_TRUE(SensorGate::getInstance()->IsSlaverCCDReady());
    // Main and slaver are separate camera objects, and both report ready from the start.
    EXPECT_NE(SensorGate::getInstance()->getInterfaceMain(), SensorGate::getInstance()->getInterfaceSlaver());
}

TEST_F(Facade, ConnectNeedsAConfigString)
{
    // No config string, a null one and an empty one are all refused before the driver is
    // initialised, so the init count stays 0.
    EXPECT_FALSE(m_pcFacade->connectMain());
    EXPECT_EQ("No config string is set.", lastError());
    m_pcFacade->setConfigStringMain(nullptr);
    EXPECT_FALSE(m_pcFacade->connectMain());
    setConfig("");
    EXPECT_FALSE(m_pcFacade->connectMain());
    EXPECT_EQ("No config string is set.", lastError());
    EXPECT_EQ(0, corvex_test_init_count());
    EXPECT_FALSE(m_pcFacade->IsConnectedMain());
}

TEST_F(Facade, ConfigStringIsParsed)
{
    // Tag names ignore letter case and leading junk. The trigger word soft gives type 0, and Gamma
    // stays 1.0 because the Settings item has none.
    setConfig("junk<ccdtype>GigE</CCDTYPE><CCDPos>2</CCDPos><RAW>1</RAW><ROI>10,20,640,480</ROI>"
              "<UseCUDA>1</UseCUDA><Settings><Gain>4</Gain><TriggerType>soft</TriggerType></Settings>");
    CCDConfig cConfig = m_pcFacade->getConfigMain();
    EXPECT_EQ("GigE", cConfig.m_strCCDType.toStdString());
    EXPECT_EQ(2, cConfig.m_nCCDPos);
    EXPECT_EQ(1, cConfig.m_nRAW);
    EXPECT_EQ(0, cConfig.m_nPixFmt);
    EXPECT_TRUE(cConfig.m_bUseCUDA);
    EXPECT_EQ(10, cConfig.m_anROI[0]);
    EXPECT_EQ(20, cConfig.m_anROI[1]);
    EXPECT_EQ(640, cConfig.m_anROI[2]);
    EXPECT_EQ(480, cConfig.m_anROI[3]);
    EXPECT_EQ(4, cConfig.m_cSettings.Gain);
    EXPECT_EQ(0, cConfig.m_cSettings.TriggerType);
    EXPECT_FLOAT_EQ(1.0f, cConfig.m_cSettings.Gamma);

    // Regions of one or three parts, or none, keep the previous window.
    for (const char* pszConfig : {"<ROI>320</ROI>", "<ROI>1,2,3</ROI>", "<UseCUDA>2</UseCUDA>"})
    {
        // Items absent from each new text fall back to 0 or false, Gain included, and a UseCUDA of
        // 2 reads as false. Windows of one or three parts leave 640 by 480 in place.
        setConfig(pszConfig);
        cConfig = m_pcFacade->getConfigMain();
        EXPECT_EQ(640, cConfig.m_anROI[2]) << pszConfig;
        EXPECT_EQ(480, cConfig.m_anROI[3]) << pszConfig;
        EXPECT_FALSE(cConfig.m_bUseCUDA) << pszConfig;
        EXPECT_EQ(0, cConfig.m_nCCDPos) << pszConfig;
        // Without a <Settings> item the record keeps its trigger type and Gamma.
        EXPECT_EQ(0, cConfig.m_cSettings.TriggerType) << pszConfig;
        EXPECT_FLOAT_EQ(1.0f, cConfig.m_cSettings.Gamma) << pszConfig;
        EXPECT_EQ(0, cConfig.m_cSettings.Gain) << pszConfig;
    }
    setConfig("<ROI>320,240</ROI>");
    cConfig = m_pcFacade->getConfigMain();
    // Two parts set width and height and put the origin back at 0,0.
    EXPECT_EQ(0, cConfig.m_anROI[0]);
    EXPECT_EQ(0, cConfig.m_anROI[1]);
    EXPECT_EQ(320, cConfig.m_anROI[2]);
    EXPECT_EQ(240, cConfig.m_anROI[3]);
    // Parsing an empty text still reports success.
    EXPECT_TRUE(m_pcFacade->parseConfigStrMain(QString()));
}

TEST_F(Facade, PixFmtSelectsTheCameraFormat)
{
    const struct
    {
        const char* pszConfig;
        int nFormat;
    } astCases[] = {{"<PixFmt>1</PixFmt>", 2}, {"<pixfmt>2</PIXFMT>", 1}, {"<PixFmt>4</PixFmt>", 5},
                    {"<PixFmt>0</PixFmt>", 0},  {"<PixFmt>8</PixFmt>", 0},  {"<PixFmt>abc</PixFmt>", 0},
                    {"<ROI>64,48</ROI>", 0}};
    for (const auto& stCase : astCases)
    {
        setConfig(stCase.pszConfig);
        ASSERT_TRUE(m_pcFacade->connectMain()) << lastError();
        EXPECT_EQ(stCase.nFormat, mainCamera()->getPixelFormat()) << stCase.pszConfig;
        EXPECT_TRUE(m_pcFacade->disconnectMain());
        // A second disconnect is refused because the camera is no longer connected.
        EXPECT_FALSE(m_pcFacade->disconnectMain());
    }
}

TEST_F(Facade, ConnectFailureReportsTheCamerasText)
{
    setConfig(s_pszSmallWindow);
    // Arms a failing next initialisation. The camera's own text then reaches getLastError, and
    // start and trigger calls are refused, each with its own message.
    ASSERT_EQ(0, corvex_test_fail_next_init(2));
    EXPECT_FALSE(m_pcFacade->connectMain());
    EXPECT_EQ("Camera has no response!", lastError());
    EXPECT_FALSE(m_pcFacade->startMain());
    EXPECT_EQ("CCD is not connected.", lastError());
    EXPECT_FALSE(m_pcFacade->clickMain());
    EXPECT_EQ("Camera is not started!", lastError());
    EXPECT_FALSE(m_pcFacade->applyNewConfigMain());
}

TEST_F(Facade, StartAppliesSettingsAndWindow)
{
    setConfig("<PixFmt>1</PixFmt><ROI>61,47</ROI><Settings><Exposure>777</Exposure><Gain>3</Gain>"
              "<Gamma>2.00</Gamma></Settings>");
    ASSERT_TRUE(m_pcFacade->connectMain());
    // Connecting an already connected camera succeeds without initialising the driver again, so
    // the init count stays 1.
    ASSERT_TRUE(m_pcFacade->connectMain());
    EXPECT_EQ(1, corvex_test_init_count());
    EXPECT_FALSE(m_pcFacade->IsStartedMain());
    ASSERT_TRUE(m_pcFacade->startMain()) << lastError();
    EXPECT_TRUE(m_pcFacade->IsStartedMain());
    EXPECT_EQ(0, m_pcFacade->getCCDFPSMain());

    int nValue = 0;
    ASSERT_EQ(0, get_camera_exposure(&nValue, 0));
    EXPECT_EQ(777, nValue);
    int nWidth = 0;
    int nHeight = 0;
    ASSERT_EQ(0, get_camera_window_size(&nWidth, &nHeight, 0));
    // The asked-for 61 by 47 window comes back from the simulated camera as 64 by 48.
    EXPECT_EQ(64, nWidth);
    EXPECT_EQ(48, nHeight);
    // The window actually used is written back into the parsed record.
    EXPECT_EQ(64, m_pcFacade->getConfigMain().m_anROI[2]);
    EXPECT_EQ(48, m_pcFacade->getConfigMain().m_anROI[3]);

    int nBytesPerLine = 0;
    unsigned char* puchImage = m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 2000);
    ASSERT_NE(nullptr, puchImage);
    EXPECT_EQ(64, nWidth);
    // PixFmt 1 gives three bytes per pixel, so a 64 pixel line holds 192 bytes.
    EXPECT_EQ(3 * 64, nBytesPerLine);
    EXPECT_EQ(48, nHeight);
    m_pcFacade->releaseImageMain(puchImage);

    // A new config reaches the started camera through applyNewConfigMain.
    setConfig("<PixFmt>1</PixFmt><ROI>128,96</ROI><Settings><Exposure>900</Exposure></Settings>");
    ASSERT_EQ(0, get_camera_exposure(&nValue, 0));
    // setConfig alone does not reach the running camera: exposure is still 777 until
    // applyNewConfigMain.
    EXPECT_EQ(777, nValue);
    EXPECT_TRUE(m_pcFacade->applyNewConfigMain());
    ASSERT_EQ(0, get_camera_exposure(&nValue, 0));
    EXPECT_EQ(900, nValue);
    ASSERT_EQ(0, get_camera_window_size(&nWidth, &nHeight, 0));
    EXPECT_EQ(128, nWidth);
    EXPECT_TRUE(m_pcFacade->IsStartedMain());

    EXPECT_TRUE(m_pcFacade->stopMain());
    EXPECT_FALSE(m_pcFacade->stopMain());
    // Once stopped, a new config is refused, yet the camera stays connected.
    EXPECT_FALSE(m_pcFacade->applyNewConfigMain());
    EXPECT_TRUE(m_pcFacade->IsConnectedMain());
}

TEST_F(Facade, MissingSettingsKeepPicturesAsTheyCome)
{
    // Every frame is a one-byte-per-pixel picture whose grey level equals its column. Row 5 must
    // come back with the same bytes, so the default settings change nothing.
    useFrames(64, 48, 1, [](int x, int) { return qRgb(x, x, x); });
    setConfig(s_pszSmallWindow);
    ASSERT_TRUE(m_pcFacade->connectMain());
    ASSERT_TRUE(m_pcFacade->startMain());
    int nWidth = 0;
    int nBytesPerLine = 0;
    int nHeight = 0;
    unsigned char* puchImage = m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 2000);
    ASSERT_NE(nullptr, puchImage);
    ASSERT_EQ(64, nBytesPerLine);
    for (int x : {0, 1, 20, 40, 63})
        EXPECT_EQ(x, puchImage[5 * 64 + x]);
    m_pcFacade->releaseImageMain(puchImage);
}

TEST_F(Facade, RequestWithoutAStartedCameraGivesNothing)
{
    setConfig(s_pszSmallWindow);
    int nWidth = -1;
    int nBytesPerLine = -1;
    int nHeight = -1;
    EXPECT_EQ(nullptr, m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 100));
    ASSERT_TRUE(m_pcFacade->connectMain());
    // A request fails before connect, after connect without start, and later when no frames
    // arrive. On failure it writes 0 to width, bytes per line and height.
    EXPECT_EQ(nullptr, m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 100));
    EXPECT_EQ(0, nWidth);
    EXPECT_EQ(0, nBytesPerLine);
    EXPECT_EQ(0, nHeight);
    // Releasing a null picture is accepted.
    m_pcFacade->releaseImageMain(nullptr);

    ASSERT_TRUE(m_pcFacade->startMain());
    // The simulated camera stops delivering frames, so this request runs out its 100 wait.
    corvex_test_set_no_frames(1);
    EXPECT_EQ(nullptr, m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 100));
    EXPECT_EQ(0, nWidth);
}

TEST_F(Facade, SecondRequesterWaitsForTheRelease)
{
    setConfig(s_pszSmallWindow);
    ASSERT_TRUE(m_pcFacade->connectMain());
    ASSERT_TRUE(m_pcFacade->startMain());

    int nWidth = 0;
    int nBytesPerLine = 0;
    int nHeight = 0;
    unsigned char* puchFirst = m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 2000);
    ASSERT_NE(nullptr, puchFirst);
    // The holder's own second request would wait for itself: refused.
    int nOther = 0;
    EXPECT_EQ(nullptr, m_pcFacade->requestImageMain(&nOther, &nOther, &nOther, 100));

    std::atomic<bool> bDone(false);
    unsigned char* puchSecond = nullptr;
    // This request blocks until the first picture is released. bDone is set only after it returns,
    // so it shows whether the call waited.
    std::thread cSecond([&] {
        int nW = 0;
        int nB = 0;
        int nH = 0;
        puchSecond = m_pcFacade->requestImageMain(&nW, &nB, &nH, 2000);
        bDone = true;
        if (puchSecond)
        {
            EXPECT_EQ(64, nW);
            m_pcFacade->releaseImageMain(puchSecond);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // After 400 ms the second request has not returned, so it waits for the lock rather than
    // failing at once.
    EXPECT_FALSE(bDone);
    // Control calls are not held up by the picture lock.
    EXPECT_TRUE(m_pcFacade->IsConnectedMain());
    m_pcFacade->releaseImageMain(puchFirst);
    cSecond.join();
    EXPECT_TRUE(bDone);
    EXPECT_NE(nullptr, puchSecond);

    // Released pictures do not unlock twice; a new request succeeds.
    m_pcFacade->releaseImageMain(puchFirst);
    unsigned char* puchThird = m_pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, 2000);
    ASSERT_NE(nullptr, puchThird);
    m_pcFacade->releaseImageMain(puchThird);
}

TEST_F(Facade, TriggerFromAnotherThreadReachesAWaitingRequest)
{
    setConfig(std::string(s_pszSmallWindow) + "<Settings><TriggerType>soft</TriggerType></Settings>");
    ASSERT_TRUE(m_pcFacade->connectMain());
    ASSERT_TRUE(m_pcFacade->startMain());
    // Trigger type soft puts the simulated camera into trigger mode.
    EXPECT_EQ(CORVEX_MODE_TRIGGER, corvex_test_mode());

    std::atomic<bool> bGot(false);
    std::thread cWaiter([&] {
        int nW = 0;
        int nB = 0;
        int nH = 0;
        unsigned char* puchImage = m_pcFacade->requestImageMain(&nW, &nB, &nH, 5000);
        bGot = puchImage != nullptr;
        m_pcFacade->releaseImageMain(puchImage);
    });
    // The waiter gets 200 ms to enter its request. clickMain must then return within a second
    // while that request waits, and exactly one trigger reaches the driver.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QElapsedTimer cTimer;
    cTimer.start();
    EXPECT_TRUE(m_pcFacade->clickMain());
    EXPECT_LT(cTimer.elapsed(), 1000);
    cWaiter.join();
    EXPECT_TRUE(bGot);
    EXPECT_EQ(1, corvex_test_trigger_count());
}

TEST_F(Facade, FacadeAndOtherCameraObjectsShareTheDriver)
{
    setConfig(s_pszSmallWindow);
    ASSERT_TRUE(m_pcFacade->connectMain());
    ASSERT_TRUE(m_pcFacade->startMain());
    {
        // A settings dialog's or a data source's camera comes and goes.
        CCDWebCam cOther;
        ASSERT_TRUE(cOther.connect(0, CCDIF::PixelFormat_Gray8));
    }
    // Connecting and destroying a second CCDWebCam does not free the driver the facade still uses.
    // Only the facade's disconnect frees it, once.
    EXPECT_EQ(0, corvex_test_free_count());
    int nW = 0;
    int nB = 0;
    int nH = 0;
    unsigned char* puchImage = m_pcFacade->requestImageMain(&nW, &nB, &nH, 2000);
    EXPECT_NE(nullptr, puchImage);
    m_pcFacade->releaseImageMain(puchImage);
    EXPECT_TRUE(m_pcFacade->disconnectMain());
    EXPECT_EQ(1, corvex_test_free_count());
}

// --- settings dialog -------------------------------------------------------

std::atomic<int> s_nDialogRuns(0);
// Starts true, so a dialog run that finds the facade disconnected shows up as false.
std::atomic<bool> s_bConnectedDuringDialog(true);

// Dialog function for these tests. It counts runs and records whether the facade is connected. An
// empty text gives an empty answer, as a cancel would; any other text comes back with <RAW>1</RAW>
// appended.
QString fakeDialog(const QString& strConfig)
{
    ++s_nDialogRuns;
    // The facade answers while its dialog runs.
    s_bConnectedDuringDialog = SensorGateInterface::getInstance()->IsConnectedMain();
    return strConfig.isEmpty() ? QString() : strConfig + QStringLiteral("<RAW>1</RAW>");
}

TEST_F(Facade, DialogRoundRestartsAStartedCameraWithTheOldConfig)
{
    SensorGateInterface::setConfigWindowFunction(&fakeDialog);
    setConfig("<PixFmt>0</PixFmt><ROI>64,48</ROI><Settings><Exposure>555</Exposure></Settings>");
    ASSERT_TRUE(m_pcFacade->connectMain());
    ASSERT_TRUE(m_pcFacade->startMain());

    // The dialog gets the passed text, not the stored config, and its answer is returned. The
    // facade is disconnected while the dialog runs, then restarted with the old config, so the
    // window is 64 again and the config string is unchanged.
    const std::string strResult = m_pcFacade->showConfigWindowMain("<ROI>128,96</ROI>");
    EXPECT_EQ("<ROI>128,96</ROI><RAW>1</RAW>", strResult);
    EXPECT_EQ(1, s_nDialogRuns);
    EXPECT_FALSE(s_bConnectedDuringDialog);
    EXPECT_TRUE(m_pcFacade->IsStartedMain());
    int nWidth = 0;
    int nHeight = 0;
    ASSERT_EQ(0, get_camera_window_size(&nWidth, &nHeight, 0));
    EXPECT_EQ(64, nWidth);
    EXPECT_EQ("<PixFmt>0</PixFmt><ROI>64,48</ROI><Settings><Exposure>555</Exposure></Settings>",
              std::string(m_pcFacade->getConfigStringMain()));

    // A camera that was only connected stays disconnected; cancel gives "".
    m_pcFacade->stopMain();
    EXPECT_EQ("", std::string(m_pcFacade->showConfigWindowMain(nullptr)));
    EXPECT_FALSE(m_pcFacade->IsConnectedMain());
    // Afterwards no camera object holds the driver any more.
    EXPECT_EQ(0, CCDWebCam::driverUsers());
}

TEST_F(Facade, WithoutAGuiApplicationTheDialogGivesAnEmptyText)
{
    setConfig(s_pszSmallWindow);
    // No dialog function is set, so the slaver dialog gives an empty text.
    EXPECT_EQ("", std::string(m_pcFacade->showConfigWindowSlaver("<ROI>1,1</ROI>")));
}

// --- texts -----------------------------------------------------------------

TEST_F(Facade, LongTextsFitTheGrowingBuffer)
{
    // 1022 characters: 9 for the start tag, 10 for the end tag and 1003 letters.
    const std::string strFits = "<CCDType>" + std::string(1022 - 19, 'a') + "</CCDType>";
    ASSERT_EQ(1022u, strFits.size());
    setConfig(strFits);
    char* pchFirst = m_pcFacade->getConfigStringMain();
    EXPECT_EQ(strFits, std::string(pchFirst));
    char* pchError = m_pcFacade->getLastError();
    // Both getters return the same buffer, so within one thread each text overwrites the other.
    EXPECT_EQ(pchFirst, pchError);

    // One character more, and 5000 further down, must still come back whole, so the buffer grows
    // with the text.
    const std::string strLonger = strFits + "b";
    setConfig(strLonger);
    char* pchGrown = m_pcFacade->getConfigStringMain();
    EXPECT_EQ(strLonger, std::string(pchGrown));

    const std::string strLong(5000, 'x');
    setConfig(strLong);
    EXPECT_EQ(strLong, std::string(m_pcFacade->getConfigStringMain()));
}

TEST_F(Facade, TextsAreUtf8AndEachThreadHasItsOwnBuffer)
{
    const QString strType = QStringLiteral("Kamera-\u00e9");
    const QByteArray baLocal = strType.toLocal8Bit();
    // The config is set in the local 8-bit encoding and must be read back as UTF-8.
    const std::string strConfig = "<CCDType>" + baLocal.toStdString() + "</CCDType>";
    setConfig(strConfig);
    const QString strRead = QString::fromLocal8Bit(baLocal);
    EXPECT_EQ(("<CCDType>" + strRead + "</CCDType>").toUtf8().toStdString(),
              std::string(m_pcFacade->getConfigStringMain()));

    setConfig("main config");
    m_pcFacade->setConfigStringSlaver("slaver config");
    const char* pchMain = m_pcFacade->getConfigStringMain();
    // The other thread keeps reading the slaver text, yet the main text behind pchMain never
    // changes, because each thread writes into its own buffer.
    std::thread cOther([&] {
        for (int i = 0; i < 1000; ++i)
        {
            const char* pchSlaver = m_pcFacade->getConfigStringSlaver();
            ASSERT_STREQ("slaver config", pchSlaver);
        }
    });
    for (int i = 0; i < 1000; ++i)
        ASSERT_STREQ("main config", pchMain);
    cOther.join();
    EXPECT_STREQ("main config", pchMain);
}

} // namespace
