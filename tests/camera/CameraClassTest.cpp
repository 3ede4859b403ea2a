// The camera class over the simulated driver: connection and its shared
// driver count, frame conversion and gamma, settings, window, trigger and the
// DIB copy.

#include "CCDWebCam.h"
#include "CameraTestUtil.h"

#include <QFileInfo>
#include <QLibrary>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Fixture for the camera tests. open runs the sequence every capturing test needs: connect,
// window, trigger type, start. picture copies out the current buffer using the sizes the camera
// itself reports.
class CameraClass : public CameraFixture
{
protected:
    // Connects, sets the window and trigger type and starts.
    void open(CCDWebCam& cCamera, CCDIF::PixelFormat eFormat, int nWidth, int nHeight, int nTriggerType = 2)
    {
        ASSERT_TRUE(cCamera.connect(0, eFormat)) << cCamera.getLastError().toStdString();
        int nX = 0;
        int nY = 0;
        // setROI takes its four values by reference and writes back the window it actually set
        // (see WindowSizesRiseToMultiplesOfFour), so locals are passed rather than literals.
        ASSERT_TRUE(cCamera.setROI(nX, nY, nWidth, nHeight)) << cCamera.getLastError().toStdString();
        // Only TriggerType is set here; every other field keeps the CCDSettings defaults. The
        // default 2 selects the driver's video mode (see TriggerTypeSelectsTheCaptureMode), so
        // frames arrive without a click. Passing 0 gives the soft trigger.
        CCDIF::CCDSettings cSettings;
        cSettings.TriggerType = nTriggerType;
        ASSERT_TRUE(cCamera.applyNewSettings(cSettings));
        ASSERT_TRUE(cCamera.start());
    }

    // The picture now in the camera's buffer.
    std::vector<unsigned char> picture(CCDWebCam& cCamera, int* pnWidth = nullptr, int* pnBytesPerLine = nullptr,
                                       int* pnHeight = nullptr)
    {
        // The destination is sized from bytesPerLine times height as reported, so copyImage gets
        // exactly the three values it checks (see CopyNeedsTheExactSizes). Before any good frame
        // the sizes are 0 and the vector is empty.
        int nWidth = 0;
        int nHeight = 0;
        int nBytesPerLine = 0;
        cCamera.getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
        std::vector<unsigned char> vecData(size_t(nBytesPerLine) * nHeight);
        // EXPECT rather than ASSERT, because this helper returns a value and the vector must still
        // be handed back.
        EXPECT_TRUE(cCamera.copyImage(vecData.data(), nWidth, nBytesPerLine, nHeight));
        // Each out-parameter is optional; a null pointer just skips that size.
        if (pnWidth)
            *pnWidth = nWidth;
        if (pnBytesPerLine)
            *pnBytesPerLine = nBytesPerLine;
        if (pnHeight)
            *pnHeight = nHeight;
        return vecData;
    }
};

// --- connection ------------------------------------------------------------

TEST_F(CameraClass, InitFailuresGiveTheirTexts)
{
    // The texts are indexed by failure code minus one: code 1 gives the first text, code 5 the
    // last.
    const char* const apszTexts[] = {"Config file is not exist!", "Camera has no response!", "No camera is exists!",
                                     "Bad camera parameters!", "Partial init failed!"};
    for (int nCode = 1; nCode <= 5; ++nCode)
    {
        CCDWebCam cCamera;
        // The simulated driver is told to fail its next init with nCode. A return of 0 means the
        // request was taken.
        ASSERT_EQ(0, corvex_test_fail_next_init(nCode));
        EXPECT_FALSE(cCamera.connect(0, CCDIF::PixelFormat_Gray8));
        EXPECT_EQ(apszTexts[nCode - 1], cCamera.getLastError().toStdString());
        EXPECT_FALSE(cCamera.IsConnected());
        // A failed connect must not count as a driver user. The disconnect that follows must
        // release nothing, so the free count stays 0.
        EXPECT_EQ(0, CCDWebCam::driverUsers());
        // A failed open leaves nothing to release.
        cCamera.disconnect();
        EXPECT_EQ(0, corvex_test_free_count());
    }
    // After the five refused attempts, a plain connect still succeeds, and the init counter reads
    // 1.
    CCDWebCam cCamera;
    EXPECT_TRUE(cCamera.connect(0, CCDIF::PixelFormat_Gray8));
    EXPECT_EQ(1, corvex_test_init_count());
}

TEST_F(CameraClass, NotConnectedOperationsFail)
{
    CCDWebCam cCamera;
    int nX = 5;
    int nY = 5;
    int nWidth = 100;
    int nHeight = 100;
    CCDIF::CCDSettings cSettings;
    // All five calls need a connection, and each must fail with the same text.
    const std::function<bool()> afnCalls[] = {
        [&] { return cCamera.start(); },
        [&] { return cCamera.applyNewSettings(cSettings); },
        [&] { return cCamera.getCurSettings(&cSettings); },
        [&] { return cCamera.setROI(nX, nY, nWidth, nHeight); },
        [&] { return cCamera.getROI(nX, nY, nWidth, nHeight); },
    };
    for (const auto& fnCall : afnCalls)
    {
        EXPECT_FALSE(fnCall());
        EXPECT_EQ("Camera is not connected!", cCamera.getLastError().toStdString());
    }
    // The failed getROI left its in/out values untouched: nX is still 5 and nWidth still 100.
    EXPECT_EQ(5, nX);
    EXPECT_EQ(100, nWidth);
    // click and waitNewImage check for a started camera rather than a connected one, so click
    // reports the "not started" text.
    EXPECT_FALSE(cCamera.click());
    EXPECT_EQ("Camera is not started!", cCamera.getLastError().toStdString());
    EXPECT_FALSE(cCamera.waitNewImage(50));
    // No capture mode was ever sent to the driver by any of the refused calls.
    EXPECT_EQ(0, corvex_test_mode_count());
}

TEST_F(CameraClass, DriverIsOpenedByTheFirstUserAndFreedAfterTheLast)
{
    // Two cameras share one driver. It is opened once (init count 1) and counts two users.
    std::unique_ptr<CCDWebCam> pcFirst(new CCDWebCam);
    std::unique_ptr<CCDWebCam> pcSecond(new CCDWebCam);
    ASSERT_TRUE(pcFirst->connect(0, CCDIF::PixelFormat_Gray8));
    ASSERT_TRUE(pcSecond->connect(0, CCDIF::PixelFormat_BGR24));
    EXPECT_EQ(1, corvex_test_init_count());
    EXPECT_EQ(2, CCDWebCam::driverUsers());

    // The first user leaves: the second keeps taking frames.
    pcFirst->disconnect();
    // A second disconnect of the same camera must not lower the user count again. Free count 0 and
    // open count 1 show the second camera still holds the driver.
    pcFirst->disconnect();
    EXPECT_EQ(0, corvex_test_free_count());
    EXPECT_EQ(1, corvex_test_open_count());
    ASSERT_TRUE(pcSecond->start());
    EXPECT_TRUE(pcSecond->waitNewImage(2000));

    // Connecting again counts once more; the destructor lets go.
    ASSERT_TRUE(pcFirst->connect(0, CCDIF::PixelFormat_Gray8));
    EXPECT_EQ(1, corvex_test_init_count());
    // The driver is freed only when its last user goes. After the first reset the free count is 0;
    // after the second it is 1.
    pcSecond.reset();
    EXPECT_EQ(0, corvex_test_free_count());
    pcFirst.reset();
    EXPECT_EQ(1, corvex_test_free_count());
    EXPECT_EQ(0, corvex_test_open_count());
    EXPECT_EQ(0, CCDWebCam::driverUsers());

    // The next user opens the camera anew.
    CCDWebCam cThird;
    // The init count reaching 2 shows the driver was opened anew after being freed.
    ASSERT_TRUE(cThird.connect(0, CCDIF::PixelFormat_Gray8));
    EXPECT_EQ(2, corvex_test_init_count());
}

TEST_F(CameraClass, CameraObjectsOfAnotherLibraryShareTheDriver)
{
    // The probe library is looked up beside the test executable, found through /proc/self/exe.
    const QString strProbe =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/probe/libCameraProbe.so");
    QLibrary cProbe(strProbe);
    ASSERT_TRUE(cProbe.load()) << cProbe.errorString().toStdString();
    // Plain C entry points resolved by name. The void* is a camera object created and owned inside
    // the probe library and released by probeDestroyCamera.
    auto pfnCreate = reinterpret_cast<void* (*)()>(cProbe.resolve("probeCreateCamera"));
    auto pfnConnect = reinterpret_cast<bool (*)(void*)>(cProbe.resolve("probeConnect"));
    auto pfnGrab = reinterpret_cast<bool (*)(void*)>(cProbe.resolve("probeStartAndGrab"));
    auto pfnDestroy = reinterpret_cast<void (*)(void*)>(cProbe.resolve("probeDestroyCamera"));
    ASSERT_TRUE(pfnCreate && pfnConnect && pfnGrab && pfnDestroy);

    CCDWebCam cOurs;
    ASSERT_TRUE(cOurs.connect(0, CCDIF::PixelFormat_Gray8));
    void* pTheirs = pfnCreate();
    ASSERT_TRUE(pfnConnect(pTheirs));
    // The other library's camera joins the driver already opened here, so the init count stays 1.
    EXPECT_EQ(1, corvex_test_init_count());

    // Our disconnect does not free the driver while the probe's camera holds it. That camera still
    // grabs, and only its destruction frees the driver.
    cOurs.disconnect();
    EXPECT_EQ(0, corvex_test_free_count());
    EXPECT_TRUE(pfnGrab(pTheirs));
    pfnDestroy(pTheirs);
    EXPECT_EQ(1, corvex_test_free_count());
    EXPECT_EQ(0, corvex_test_open_count());
}

TEST_F(CameraClass, ConnectingAgainChangesOnlyThePixelFormat)
{
    CCDWebCam cCamera;
    // A second connect on an already connected camera, even with another index, keeps the
    // connection. There is no new init and the user count stays 1; only the pixel format changes.
    ASSERT_TRUE(cCamera.connect(3, CCDIF::PixelFormat_Gray8));
    ASSERT_TRUE(cCamera.connect(0, CCDIF::PixelFormat_BGR24));
    EXPECT_EQ(CCDIF::PixelFormat_BGR24, cCamera.getPixelFormat());
    EXPECT_EQ(1, corvex_test_init_count());
    EXPECT_EQ(1, CCDWebCam::driverUsers());
    EXPECT_EQ(1, cCamera.getCCDNum());
    EXPECT_EQ(0, cCamera.getFPS());
}

TEST_F(CameraClass, PixelFormatNumbers)
{
    // Expected format for numbers 0 to 8. Numbers 1/2 and 4/5 map crosswise, and 8 and -1 fall
    // back to 0.
    const int anExpected[] = {0, 2, 1, 3, 5, 4, 6, 7, 0};
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(anExpected[n], CCDWebCam::pixelFormatFromNumber(n)) << n;
    EXPECT_EQ(0, CCDWebCam::pixelFormatFromNumber(-1));
}

// --- frames ----------------------------------------------------------------

TEST_F(CameraClass, ColourFrameIntoGrayUsesTheCameraWeights)
{
    useFrames(64, 48, 3, [](int x, int) { return x < 32 ? frameColour(100, 200, 50) : frameColour(255, 255, 255); });
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    int nWidth = 0;
    int nBytesPerLine = 0;
    int nHeight = 0;
    const std::vector<unsigned char> vecData = picture(cCamera, &nWidth, &nBytesPerLine, &nHeight);
    ASSERT_EQ(64, nWidth);
    // Gray8 rows are packed: bytes per line equals the width, with no padding.
    ASSERT_EQ(64, nBytesPerLine);
    ASSERT_EQ(48, nHeight);
    // 0.6 x 200 + 0.25 x 50 + 0.15 x 100 = 147.5
    EXPECT_EQ(147, vecData[10 * 64 + 5]);
    // The bottom-right pixel lies in the white half: the weights sum to 1, so 255 stays 255.
    EXPECT_EQ(255, vecData[47 * 64 + 63]);
}

TEST_F(CameraClass, GrayFrameIntoThreeBytesRepeatsEachValue)
{
    // The largest value here is 63 + 47 = 110, so the mask never wraps. Each gray must appear in
    // all three output bytes.
    useFrames(64, 48, 1, [](int x, int y) { return qRgb((x + y) & 0xFF, (x + y) & 0xFF, (x + y) & 0xFF); });
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_BGR24, 64, 48);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    int nBytesPerLine = 0;
    const std::vector<unsigned char> vecData = picture(cCamera, nullptr, &nBytesPerLine);
    // Three bytes per pixel and 192 per line: the 64-pixel row needs no padding.
    ASSERT_EQ(3 * 64, nBytesPerLine);
    for (int y : {0, 17, 47})
        for (int x : {0, 9, 63})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ((x + y) & 0xFF, vecData[y * nBytesPerLine + 3 * x + c]) << x << "," << y;
}

TEST_F(CameraClass, MatchingFramesAreCopiedUnchanged)
{
    useFrames(64, 48, 3, [](int x, int y) { return frameColour(x, y, 200); });
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_RGB24, 64, 48);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    const std::vector<unsigned char> vecData = picture(cCamera);
    ASSERT_EQ(size_t(64 * 3 * 48), vecData.size());
    // Pixel (5, 7) starts at byte (7 × 64 + 5) × 3. Its three bytes hold frameColour's arguments
    // 5, 7, 200 in the order given, so nothing was swapped or converted.
    EXPECT_EQ(5, vecData[(7 * 64 + 5) * 3 + 0]);
    EXPECT_EQ(7, vecData[(7 * 64 + 5) * 3 + 1]);
    EXPECT_EQ(200, vecData[(7 * 64 + 5) * 3 + 2]);
}

// Gamma and what its table makes of a few gray values.
struct GammaCase
{
    // Four input gray levels and the values the gamma table must turn them into.
    float fGamma;
    int anIn[4];
    int anOut[4];
};

class CameraGamma : public CameraClass, public ::testing::WithParamInterface<GammaCase>
{
};

// Gray picture whose column x holds x (0..255).
TEST_P(CameraGamma, TableMapsEveryByte)
{
    const GammaCase& stCase = GetParam();
    useFrames(256, 8, 1, [](int x, int) { return qRgb(x, x, x); });
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 256, 8);
    // Gamma is set before waiting, so the awaited frame already passes through the new table.
    cCamera.modifyGamma(stCase.fGamma);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    const std::vector<unsigned char> vecData = picture(cCamera);
    ASSERT_EQ(size_t(256 * 8), vecData.size());
    // Every row holds its column index, so any row serves. Row 3 starts at byte 3 × 256 because
    // Gray8 lines are 256 bytes.
    const unsigned char* puchRow = vecData.data() + 3 * 256;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stCase.anOut[i], puchRow[stCase.anIn[i]]) << "Gamma " << stCase.fGamma << " at " << stCase.anIn[i];
}

// 1.01 and 0.99 lie within the tolerance and leave the picture untouched.
INSTANTIATE_TEST_SUITE_P(Values, CameraGamma,
                         ::testing::Values(GammaCase{2.0f, {0, 64, 128, 255}, {0, 16, 64, 255}},
                                           GammaCase{0.5f, {0, 1, 64, 255}, {0, 15, 127, 255}},
                                           GammaCase{1.0f, {1, 64, 200, 255}, {1, 64, 200, 255}},
                                           GammaCase{1.01f, {1, 64, 200, 255}, {1, 64, 200, 255}},
                                           GammaCase{0.99f, {1, 64, 200, 255}, {1, 64, 200, 255}},
                                           GammaCase{1.2f, {1, 64, 128, 255}, {0, 48, 111, 255}}),
                         [](const ::testing::TestParamInfo<GammaCase>& stInfo) {
                             // Each case name is the gamma times 100, rounded (Gamma200, Gamma50,
                             // Gamma99, Gamma120 and so on). The names must differ for gtest to
                             // register the instances.
                             return "Gamma" + std::to_string(int(stInfo.param.fGamma * 100 + 0.5f));
                         });

TEST_F(CameraClass, GammaAppliesToEveryChannel)
{
    useFrames(64, 8, 3, [](int, int) { return frameColour(128, 64, 255); });
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_BGR24, 64, 8);
    cCamera.modifyGamma(2.0f);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    const std::vector<unsigned char> vecData = picture(cCamera);
    // Byte 3 × 70 is pixel 70, that is row 1, column 6. With gamma 2 the three values 128, 64 and
    // 255 become 64, 16 and 255, matching the gray table.
    EXPECT_EQ(64, vecData[3 * 70 + 0]);
    EXPECT_EQ(16, vecData[3 * 70 + 1]);
    EXPECT_EQ(255, vecData[3 * 70 + 2]);
}

TEST_F(CameraClass, FramesOfOtherBytesPerPixelAreRefused)
{
    useFrames(64, 48, 3, [](int, int) { return frameColour(10, 20, 30); });
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_BGR24, 64, 48);

    // Before any good frame: nothing to hand out.
    ASSERT_EQ(0, corvex_test_set_bytes_per_pixel(2));
    EXPECT_FALSE(cCamera.waitNewImage(2000));
    int nWidth = -1;
    int nHeight = -1;
    int nBytesPerLine = -1;
    cCamera.getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    EXPECT_EQ(0, nWidth);
    EXPECT_EQ(0, nHeight);
    EXPECT_EQ(0, nBytesPerLine);

    // With the override cleared, good frames come through and set the reference picture.
    ASSERT_EQ(0, corvex_test_set_bytes_per_pixel(0));
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    const std::vector<unsigned char> vecGood = picture(cCamera);

    for (int nBytes : {2, 4})
    {
        // Neither 2- nor 4-byte frames replace the last good picture: the buffer still holds
        // vecGood.
        ASSERT_EQ(0, corvex_test_set_bytes_per_pixel(nBytes));
        EXPECT_FALSE(cCamera.waitNewImage(2000)) << nBytes;
        EXPECT_EQ(vecGood, picture(cCamera)) << nBytes;
    }
    // At least three frames were delivered, so the refusals came from frames that did arrive
    // rather than from a silent driver.
    EXPECT_GE(corvex_test_frames_delivered(), 3);
}

TEST_F(CameraClass, NoFrameWithinTheTimeOut)
{
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48);
    // With no frames, the wait fails for a positive timeout, for 0 and for a negative one.
    corvex_test_set_no_frames(1);
    EXPECT_FALSE(cCamera.waitNewImage(100));
    EXPECT_FALSE(cCamera.waitNewImage(0));
    EXPECT_FALSE(cCamera.waitNewImage(-5));
    cCamera.stop();
    corvex_test_set_no_frames(0);
    // After stop, the wait fails even though frames are allowed again.
    EXPECT_FALSE(cCamera.waitNewImage(1000));
}

TEST_F(CameraClass, CopyNeedsTheExactSizes)
{
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48);
    // Filled with 0xAB and larger than any size asked, so any stray write would show.
    std::vector<unsigned char> vecDst(64 * 3 * 64, 0xAB);
    // Before the first frame there is nothing to copy, even with the right sizes.
    EXPECT_FALSE(cCamera.copyImage(vecDst.data(), 64, 64, 48));
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    // A mismatch in any one of width, bytes per line or height is refused, and nothing is written.
    EXPECT_FALSE(cCamera.copyImage(vecDst.data(), 65, 64, 48));
    EXPECT_FALSE(cCamera.copyImage(vecDst.data(), 64, 192, 48));
    EXPECT_FALSE(cCamera.copyImage(vecDst.data(), 64, 64, 47));
    EXPECT_EQ(std::vector<unsigned char>(vecDst.size(), 0xAB), vecDst);
    EXPECT_TRUE(cCamera.copyImage(vecDst.data(), 64, 64, 48));
}

TEST_F(CameraClass, BufferFollowsFormatAndSize)
{
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerLine = 0;
    cCamera.getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    // In Gray8, a 64-wide window has 64 bytes per line.
    EXPECT_EQ(64, nBytesPerLine);

    // The picture survives stop and disconnect.
    cCamera.disconnect();
    // The last picture stays readable after disconnect: the width is still 64.
    cCamera.getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    EXPECT_EQ(64, nWidth);

    open(cCamera, CCDIF::PixelFormat_BGR24, 32, 16);
    ASSERT_TRUE(cCamera.waitNewImage(2000));
    cCamera.getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    EXPECT_EQ(32, nWidth);
    EXPECT_EQ(16, nHeight);
    // In BGR24, 32 pixels take 3 × 32 = 96 bytes per line, already a multiple of 4.
    EXPECT_EQ(96, nBytesPerLine);
}

// --- settings --------------------------------------------------------------

TEST_F(CameraClass, SettingsAreLimitedAndReachTheDriver)
{
    CCDWebCam cCamera;
    ASSERT_TRUE(cCamera.connect(0, CCDIF::PixelFormat_Gray8));
    CCDIF::CCDSettings cSettings;
    // Out-of-range values are clamped. Gamma 0 becomes 0.01, white balance 5 becomes 2.0 and 0
    // becomes 0.1. B at 1.5 is in range and kept.
    cSettings.Gamma = 0.0f;
    cSettings.WhiteBalanceR = 5.0f;
    cSettings.WhiteBalanceG = 0.0f;
    cSettings.WhiteBalanceB = 1.5f;
    cSettings.Exposure = 2500;
    cSettings.Gain = 7;
    cSettings.Brightness = 9;
    ASSERT_TRUE(cCamera.applyNewSettings(cSettings));

    int nExposure = 0;
    int nGain = 0;
    // Exposure and gain are read straight from the simulated driver to show applyNewSettings
    // passed them on.
    ASSERT_EQ(0, get_camera_exposure(&nExposure, 0));
    ASSERT_EQ(0, get_camera_gain(&nGain, 0));
    EXPECT_EQ(2500, nExposure);
    EXPECT_EQ(7, nGain);

    // The driver's values win when read back.
    ASSERT_EQ(0, set_camera_exposure(3000, 0));
    CCDIF::CCDSettings cRead;
    ASSERT_TRUE(cCamera.getCurSettings(&cRead));
    EXPECT_FLOAT_EQ(0.01f, cRead.Gamma);
    EXPECT_FLOAT_EQ(2.0f, cRead.WhiteBalanceR);
    EXPECT_FLOAT_EQ(0.1f, cRead.WhiteBalanceG);
    EXPECT_FLOAT_EQ(1.5f, cRead.WhiteBalanceB);
    EXPECT_EQ(3000, cRead.Exposure);
    EXPECT_EQ(7, cRead.Gain);
    EXPECT_EQ(9, cRead.Brightness);
    // A null destination is accepted and still returns true.
    EXPECT_TRUE(cCamera.getCurSettings(nullptr));

    // The single-value setters clamp like applyNewSettings: gamma 25 becomes 10, blue balance 0.05
    // becomes 0.1.
    cCamera.modifyGamma(25.0f);
    cCamera.modifyWhiteBalanceB(0.05f);
    ASSERT_TRUE(cCamera.getCurSettings(&cRead));
    EXPECT_FLOAT_EQ(10.0f, cRead.Gamma);
    EXPECT_FLOAT_EQ(0.1f, cRead.WhiteBalanceB);
}

TEST_F(CameraClass, TriggerTypeSelectsTheCaptureMode)
{
    CCDWebCam cCamera;
    ASSERT_TRUE(cCamera.connect(0, CCDIF::PixelFormat_Gray8));
    CCDIF::CCDSettings cSettings;
    const struct
    {
        int nType;
        int nMode;
        int nModeCalls;
    } astCases[] = {{0, CORVEX_MODE_TRIGGER, 1}, {2, CORVEX_MODE_VIDEO, 2}, {1, CORVEX_MODE_TRIGGER, 3},
                    {3, CORVEX_MODE_TRIGGER, 3}};
    for (const auto& stCase : astCases)
    {
        cSettings.TriggerType = stCase.nType;
        ASSERT_TRUE(cCamera.applyNewSettings(cSettings));
        EXPECT_EQ(stCase.nMode, corvex_test_mode()) << stCase.nType;
        EXPECT_EQ(stCase.nModeCalls, corvex_test_mode_count()) << stCase.nType;
    }
}

TEST_F(CameraClass, SoftTriggerDeliversOneFrame)
{
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48, 0);
    // In soft-trigger mode (type 0) no frame comes without a click. One click sends one trigger
    // and yields one frame, and then none follow.
    EXPECT_FALSE(cCamera.waitNewImage(150));
    ASSERT_TRUE(cCamera.click());
    EXPECT_EQ(1, corvex_test_trigger_count());
    EXPECT_TRUE(cCamera.waitNewImage(2000));
    EXPECT_FALSE(cCamera.waitNewImage(150));
}

TEST_F(CameraClass, ClickTriggersOnlyInSoftMode)
{
    for (int nType : {1, 2})
    {
        CCDWebCam cCamera;
        open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48, nType);
        // In types 1 and 2, click succeeds without sending a trigger. Once stopped, click fails
        // with the "not started" text.
        EXPECT_TRUE(cCamera.click()) << nType;
        EXPECT_EQ(0, corvex_test_trigger_count()) << nType;
        cCamera.stop();
        EXPECT_FALSE(cCamera.click());
        EXPECT_EQ("Camera is not started!", cCamera.getLastError().toStdString());
    }
}

// --- window ----------------------------------------------------------------

TEST_F(CameraClass, WindowSizesRiseToMultiplesOfFour)
{
    CCDWebCam cCamera;
    ASSERT_TRUE(cCamera.connect(0, CCDIF::PixelFormat_Gray8));
    const struct
    {
        int nX, nY, nWidth, nHeight;
        int nExpectedWidth, nExpectedHeight;
    } astCases[] = {
        {0, 0, 641, 479, 644, 480},
        {10, 20, 640, 480, 640, 480},
        {0, 0, 0, 0, 2592, 1944},
        {0, 0, -3, 100, 2592, 100},
        {0, 0, 1, 0, 4, 1944},
    };
    for (const auto& stCase : astCases)
    {
        int nX = stCase.nX;
        int nY = stCase.nY;
        int nWidth = stCase.nWidth;
        int nHeight = stCase.nHeight;
        ASSERT_TRUE(cCamera.setROI(nX, nY, nWidth, nHeight)) << stCase.nWidth << "x" << stCase.nHeight;
        EXPECT_EQ(0, nX);
        EXPECT_EQ(0, nY);
        EXPECT_EQ(stCase.nExpectedWidth, nWidth);
        EXPECT_EQ(stCase.nExpectedHeight, nHeight);

        int nGetX = 7;
        int nGetY = 7;
        int nGetWidth = 0;
        int nGetHeight = 0;
        // getROI starts from 7s to show it overwrites them with the window just set.
        ASSERT_TRUE(cCamera.getROI(nGetX, nGetY, nGetWidth, nGetHeight));
        EXPECT_EQ(0, nGetX);
        EXPECT_EQ(0, nGetY);
        EXPECT_EQ(stCase.nExpectedWidth, nGetWidth);
        EXPECT_EQ(stCase.nExpectedHeight, nGetHeight);
    }
}

TEST_F(CameraClass, RefusedWindowLeavesTheCameraStopped)
{
    CCDWebCam cCamera;
    open(cCamera, CCDIF::PixelFormat_Gray8, 64, 48);

    int nX = 0;
    int nY = 0;
    int nWidth = 0;
    int nHeight = 0;
    // If the maximum resolution cannot be read, setROI fails with that text, and the camera
    // started by open is left stopped.
    corvex_test_set_fail_max_window(1);
    EXPECT_FALSE(cCamera.setROI(nX, nY, nWidth, nHeight));
    EXPECT_EQ("Get Camera max resolution failed!", cCamera.getLastError().toStdString());
    EXPECT_FALSE(cCamera.IsStarted());
    corvex_test_set_fail_max_window(0);

    ASSERT_TRUE(cCamera.start());
    corvex_test_set_refuse_window(1);
    nWidth = 128;
    nHeight = 96;
    // A window the driver refuses also fails and leaves the camera stopped.
    EXPECT_FALSE(cCamera.setROI(nX, nY, nWidth, nHeight));
    EXPECT_EQ("Set Camera resolution failed!", cCamera.getLastError().toStdString());
    EXPECT_FALSE(cCamera.IsStarted());
    corvex_test_set_refuse_window(0);

    // A started camera restarts after a new window.
    ASSERT_TRUE(cCamera.start());
    // A valid window on a started camera leaves it started again afterwards.
    ASSERT_TRUE(cCamera.setROI(nX, nY, nWidth, nHeight));
    EXPECT_TRUE(cCamera.IsStarted());
}

// --- DIB copy --------------------------------------------------------------

TEST_F(CameraClass, DIBCopyPadsRowsForAnyWidth)
{
    for (int nBytes : {3, 1})
    {
        SCOPED_TRACE(nBytes);
        // The simulated driver is reset so the gray round starts fresh after the colour round.
        corvex_test_reset();
        useFrames(64, 48, nBytes, [](int x, int y) { return qRgb(x * 3, y * 5, (x + y) & 0xFF); });
        CCDWebCam cCamera;
        ASSERT_TRUE(cCamera.connect(0, nBytes == 3 ? CCDIF::PixelFormat_BGR24 : CCDIF::PixelFormat_Gray8));
        // A driver window that is no multiple of 4.
        ASSERT_EQ(0, set_camera_window_size(61, 7, 0));
        ASSERT_TRUE(cCamera.start());
        ASSERT_TRUE(cCamera.waitNewImage(2000));
        int nWidth = 0;
        int nBytesPerLine = 0;
        int nHeight = 0;
        const std::vector<unsigned char> vecPacked = picture(cCamera, &nWidth, &nBytesPerLine, &nHeight);
        ASSERT_EQ(61, nWidth);
        ASSERT_EQ(7, nHeight);

        const int nStride = CCDWebCam::DIBBytesPerLine(nWidth);
        // 61 pixels × 3 bytes = 183, rounded up to the next multiple of 4, gives 184.
        ASSERT_EQ(184, nStride);
        std::vector<unsigned char> vecDIB(size_t(nStride) * nHeight, 0xEE);
        // A width differing from the picture's is refused.
        EXPECT_FALSE(cCamera.copyImageDIB(vecDIB.data(), 60, nHeight));
        ASSERT_TRUE(cCamera.copyImageDIB(vecDIB.data(), nWidth, nHeight));
        // Here 3 for colour frames and 1 for gray. For gray, the same byte is expected in all
        // three DIB bytes.
        const int nPixelBytes = nBytesPerLine / nWidth;
        for (int y = 0; y < nHeight; ++y)
        {
            for (int x = 0; x < nWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(vecPacked[y * nBytesPerLine + x * nPixelBytes + (nPixelBytes == 3 ? c : 0)],
                              vecDIB[y * nStride + 3 * x + c])
                        << x << "," << y;
            // The single padding byte at offset 183 is zeroed over the 0xEE fill.
            ASSERT_EQ(0, vecDIB[y * nStride + 183]);
        }
    }
}

TEST(CameraDIB, PackedRowsBecomeDIBRows)
{
    const unsigned char auchGray[] = {1, 2, 3, 4, 5, 6};
    std::vector<unsigned char> vecDIB(2 * CCDWebCam::DIBBytesPerLine(3), 0xEE);
    // The arguments are source, width 3, height 2, 1 byte per pixel. Each 9-byte row repeats every
    // gray three times and is padded with zeros to 12.
    CCDWebCam::packedToDIB(auchGray, 3, 2, 1, vecDIB.data());
    EXPECT_EQ((std::vector<unsigned char>{1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0}),
              vecDIB);

    const unsigned char auchColour[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<unsigned char> vecDIB2(2 * CCDWebCam::DIBBytesPerLine(2), 0xEE);
    // Colour rows are 6 bytes, copied unchanged and padded with two zeros to 8.
    CCDWebCam::packedToDIB(auchColour, 2, 2, 3, vecDIB2.data());
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}), vecDIB2);
    // Width 0 gives 0 bytes per line. Width 4 gives 12, already a multiple of 4, so no padding is
    // added.
    EXPECT_EQ(0, CCDWebCam::DIBBytesPerLine(0));
    EXPECT_EQ(12, CCDWebCam::DIBBytesPerLine(4));
}

} // namespace
