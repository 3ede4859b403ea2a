// The simulated camera driver: frames from files and the test pattern, video
// and trigger modes, window limits, settings, test controls and concurrent
// readers. Environment variables are set before the first driver call.

#include "corvex.h"
#include "corvex_test.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Holds a copy of one frame with its size and bytes per pixel. m_bOk is false when
// get_frame_timeout returned null.
struct Grab
{
    bool m_bOk = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBytes = 0;
    std::vector<unsigned char> m_vecData;

    // Reads the first four bytes as a little-endian number; bytes 03 01 00 00 give 259. The tests
    // expect the frame counter there in pattern frames.
    quint32 number() const
    {
        quint32 nValue = 0;
        for (int i = 0; i < 4; ++i)
            nValue |= quint32(m_vecData.at(i)) << (8 * i);
        return nValue;
    }
    // Frame bytes are row-major. At width 20 with 2 bytes per pixel, pixel 15,9 starts at
    // (9*20+15)*2 = 390.
    const unsigned char* pixel(int x, int y) const
    {
        return m_vecData.data() + (size_t(y) * m_nWidth + x) * m_nBytes;
    }
};

// Copies the frame at once, as the camera classes do.
Grab grab(int nTimeOutMS)
{
    Grab cGrab;
    // Reads camera 0, waiting up to nTimeOutMS.
    unsigned char* puchFrame = get_frame_timeout(&cGrab.m_nWidth, &cGrab.m_nHeight, &cGrab.m_nBytes, 0, nTimeOutMS);
    if (puchFrame)
    {
        cGrab.m_bOk = true;
        // Copies width * height * bytes per pixel bytes, the full frame as reported.
        cGrab.m_vecData.assign(puchFrame, puchFrame + size_t(cGrab.m_nWidth) * cGrab.m_nHeight * cGrab.m_nBytes);
    }
    return cGrab;
}

// Test pattern value at column x of frame n.
unsigned char patternValue(int x, quint32 nNumber)
{
    // The value rises by one per column and by four per frame, wrapping at 256. With frame 1,
    // column 251 gives 255 and column 252 gives 0.
    return static_cast<unsigned char>((x + 4 * nNumber) & 0xFF);
}

class CorvexTest : public ::testing::Test
{
protected:
    // Leftover variables from a folder test would otherwise change the frames of the next test.
    void SetUp() override
    {
        qunsetenv("CORVEX_FRAME_DIR");
        qunsetenv("CORVEX_BYTES_PER_PIXEL");
    }
    void TearDown() override
    {
        // Lets the tests also run one after the other in one process.
        corvex_test_reset();
    }

    // Opens the camera in trigger mode with the given window.
    void openTriggered(int nWidth, int nHeight)
    {
        ASSERT_EQ(0, camera_init(0, 0));
        ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_TRIGGER, 0));
        ASSERT_EQ(0, set_camera_window_size(nWidth, nHeight, 0));
    }
    // Fires one trigger, then waits up to 5 s for the frame.
    Grab triggerAndGrab()
    {
        EXPECT_EQ(0, set_camera_trigger(0));
        return grab(5000);
    }
};

// --- frames from a folder --------------------------------------------------

QRgb filePixel(int x, int y)
{
    // Gives each position a fixed color, so any pixel of a file frame can be checked without
    // keeping the picture.
    return qRgb((x * 7 + y) & 0xFF, (y * 11 + 3) & 0xFF, (x * y) & 0xFF);
}

QImage patternImage(int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_RGB888);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            cImage.setPixel(x, y, filePixel(x, y));
    return cImage;
}

// A 3-byte frame is expected in blue, green, red order. A 1-byte frame is compared with the Qt
// gray value of the color. ASSERT stops at the first wrong pixel instead of failing thousands of
// times in the loops.
void expectPixel(const Grab& cGrab, int x, int y, QRgb nRgb, const char* pszWhat)
{
    const unsigned char* puch = cGrab.pixel(x, y);
    if (cGrab.m_nBytes == 3)
    {
        ASSERT_EQ(qBlue(nRgb), puch[0]) << pszWhat << " at " << x << "," << y;
        ASSERT_EQ(qGreen(nRgb), puch[1]) << pszWhat << " at " << x << "," << y;
        ASSERT_EQ(qRed(nRgb), puch[2]) << pszWhat << " at " << x << "," << y;
    }
    else
    {
        ASSERT_EQ(qGray(nRgb), puch[0]) << pszWhat << " at " << x << "," << y;
    }
}

class CorvexFolderTest : public CorvexTest, public ::testing::WithParamInterface<int>
{
};

// Runs with 1 and 3 bytes per pixel. The three pictures come in name order; the broken file and
// the text file give no frames.
TEST_P(CorvexFolderTest, FramesCycleThroughTheFilesInNameOrder)
{
    const int nBytes = GetParam();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const int nWidth = 64;
    const int nHeight = 48;
    // Window-sized, larger (cut from the top-left corner), smaller (enlarged).
    ASSERT_TRUE(patternImage(nWidth, nHeight).save(cDir.filePath("a_exact.png")));
    // filePixel depends only on x and y, so the top-left 64 x 48 of this 100 x 80 picture equals
    // a_exact.
    ASSERT_TRUE(patternImage(100, 80).save(cDir.filePath("b_larger.png")));
    QImage cSmall(16, 12, QImage::Format_RGB888);
    cSmall.fill(QColor(10, 200, 60));
    // A one-color picture looks the same however it is enlarged, so every 7th row and 5th column
    // is enough to check it.
    ASSERT_TRUE(cSmall.save(cDir.filePath("c_smaller.png")));
    // Not pictures: skipped.
    for (const char* pszName : {"d_broken.png", "notes.txt"})
    {
        QFile cFile(cDir.filePath(QString::fromLatin1(pszName)));
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("not a picture\n");
    }
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cDir.path()));
    qputenv("CORVEX_BYTES_PER_PIXEL", QByteArray::number(nBytes));
    openTriggered(nWidth, nHeight);

    // The second round again starts with a_exact. That shows the frames cycle and that the two
    // files that are not pictures were skipped.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        const Grab cExact = triggerAndGrab();
        ASSERT_TRUE(cExact.m_bOk);
        EXPECT_EQ(nWidth, cExact.m_nWidth);
        EXPECT_EQ(nHeight, cExact.m_nHeight);
        EXPECT_EQ(nBytes, cExact.m_nBytes);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                expectPixel(cExact, x, y, filePixel(x, y), "a_exact");

        const Grab cLarger = triggerAndGrab();
        ASSERT_TRUE(cLarger.m_bOk);
        ASSERT_EQ(nWidth, cLarger.m_nWidth);
        ASSERT_EQ(nHeight, cLarger.m_nHeight);
        // Same pixels as the first file: the window lies at the top-left corner.
        EXPECT_EQ(cExact.m_vecData, cLarger.m_vecData);

        const Grab cSmaller = triggerAndGrab();
        ASSERT_TRUE(cSmaller.m_bOk);
        ASSERT_EQ(nWidth, cSmaller.m_nWidth);
        ASSERT_EQ(nHeight, cSmaller.m_nHeight);
        for (int y = 0; y < nHeight; y += 7)
            for (int x = 0; x < nWidth; x += 5)
                expectPixel(cSmaller, x, y, qRgb(10, 200, 60), "c_smaller");
    }
}

// The same file gives frames of the window size at the time of each trigger. The corner pixel
// tells whether the frame was cut or scaled.
TEST_P(CorvexFolderTest, FileFramesFollowTheWindowSize)
{
    const int nBytes = GetParam();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    ASSERT_TRUE(patternImage(100, 80).save(cDir.filePath("only.png")));
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cDir.path()));
    qputenv("CORVEX_BYTES_PER_PIXEL", QByteArray::number(nBytes));
    openTriggered(40, 30);

    const Grab cSmall = triggerAndGrab();
    ASSERT_TRUE(cSmall.m_bOk);
    ASSERT_EQ(40, cSmall.m_nWidth);
    ASSERT_EQ(30, cSmall.m_nHeight);
    expectPixel(cSmall, 39, 29, filePixel(39, 29), "40x30");

    ASSERT_EQ(0, set_camera_window_size(100, 80, 0));
    const Grab cFull = triggerAndGrab();
    ASSERT_TRUE(cFull.m_bOk);
    ASSERT_EQ(100, cFull.m_nWidth);
    ASSERT_EQ(80, cFull.m_nHeight);
    expectPixel(cFull, 99, 79, filePixel(99, 79), "100x80");
    expectPixel(cFull, 50, 40, filePixel(50, 40), "100x80");
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, CorvexFolderTest, ::testing::Values(1, 3));

// A folder holding no picture falls back to the pattern. The first frame is number 1, so column 10
// holds 10 + 4 = 14.
TEST_F(CorvexTest, FolderWithoutPicturesGivesThePattern)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    QFile cFile(cDir.filePath("readme.txt"));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    cFile.close();
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cDir.path()));
    openTriggered(16, 2);
    const Grab cGrab = triggerAndGrab();
    ASSERT_TRUE(cGrab.m_bOk);
    EXPECT_EQ(1u, cGrab.number());
    EXPECT_EQ(patternValue(10, 1), cGrab.pixel(10, 1)[0]);
}

// --- test pattern ----------------------------------------------------------

struct PatternCase
{
    // m_nBytes is the bytes per pixel the frame must then have.
    const char* m_pszEnv;   // null: not set
    int m_nBytes;
};

class CorvexPatternTest : public CorvexTest, public ::testing::WithParamInterface<PatternCase>
{
};

// Columns are chosen around the wrap: 251 and 252 differ by 255 for frame 1. Checks start at
// column 10, since the counter fills the first four bytes.
TEST_P(CorvexPatternTest, PatternShiftsAndCountsFrames)
{
    const PatternCase cCase = GetParam();
    if (cCase.m_pszEnv)
        qputenv("CORVEX_BYTES_PER_PIXEL", cCase.m_pszEnv);
    openTriggered(300, 4);

    for (quint32 nNumber = 1; nNumber <= 3; ++nNumber)
    {
        const Grab cGrab = triggerAndGrab();
        ASSERT_TRUE(cGrab.m_bOk);
        ASSERT_EQ(300, cGrab.m_nWidth);
        ASSERT_EQ(4, cGrab.m_nHeight);
        ASSERT_EQ(cCase.m_nBytes, cGrab.m_nBytes);
        EXPECT_EQ(nNumber, cGrab.number());
        for (int x : {10, 100, 251, 252, 299})
        {
            const unsigned char uchV = patternValue(x, nNumber);
            for (int y = 0; y < 4; ++y)
            {
                const unsigned char* puch = cGrab.pixel(x, y);
                if (cCase.m_nBytes == 3)
                {
                    // Three-byte pixels carry v, 2v mod 256 and 255 - v. With frame 2 and column
                    // 100, v = 108 gives 108, 216 and 147.
                    EXPECT_EQ(uchV, puch[0]) << x;
                    EXPECT_EQ((uchV * 2) & 0xFF, puch[1]) << x;
                    EXPECT_EQ(255 - uchV, puch[2]) << x;
                }
                else
                {
                    EXPECT_EQ(uchV, puch[0]) << x;
                }
            }
        }
    }
}

// Unset, "7" and empty all give 3 bytes; only "1" gives 1. The name lambda turns each value into a
// test name such as Value7.
INSTANTIATE_TEST_SUITE_P(Env, CorvexPatternTest,
                         ::testing::Values(PatternCase{nullptr, 3}, PatternCase{"1", 1}, PatternCase{"3", 3},
                                           PatternCase{"7", 3}, PatternCase{"", 3}),
                         [](const ::testing::TestParamInfo<PatternCase>& cInfo) {
                             const char* pszEnv = cInfo.param.m_pszEnv;
                             if (!pszEnv)
                                 return std::string("Unset");
                             return *pszEnv ? std::string("Value") + pszEnv : std::string("Empty");
                         });

// A 1 x 1 frame has only 3 bytes, so just three bytes of the counter fit. Counter 1 gives bytes 1
// and 0 first. number() is not called, since it reads four bytes.
TEST_F(CorvexTest, TinyWindowHoldsWhatFitsOfTheCounter)
{
    openTriggered(1, 1);
    const Grab cGrab = triggerAndGrab();
    ASSERT_TRUE(cGrab.m_bOk);
    ASSERT_EQ(3u, cGrab.m_vecData.size());
    EXPECT_EQ(1, cGrab.m_vecData[0]);
    EXPECT_EQ(0, cGrab.m_vecData[1]);
}

// A count of 2 set through the test control is accepted and reaches the reader. Pixel 15,9 then
// has the pattern value 19 in its second byte. 0 goes back to 3; 5 and -1 are refused.
TEST_F(CorvexTest, InvalidBytesPerPixelReachesTheReader)
{
    openTriggered(20, 10);
    ASSERT_EQ(0, corvex_test_set_bytes_per_pixel(2));
    const Grab cOdd = triggerAndGrab();
    ASSERT_TRUE(cOdd.m_bOk);
    EXPECT_EQ(2, cOdd.m_nBytes);
    EXPECT_EQ(20u * 10u * 2u, cOdd.m_vecData.size());
    EXPECT_EQ(patternValue(15, 1), cOdd.pixel(15, 9)[1]);

    ASSERT_EQ(0, corvex_test_set_bytes_per_pixel(0));
    const Grab cBack = triggerAndGrab();
    ASSERT_TRUE(cBack.m_bOk);
    EXPECT_EQ(3, cBack.m_nBytes);

    EXPECT_NE(0, corvex_test_set_bytes_per_pixel(5));
    EXPECT_NE(0, corvex_test_set_bytes_per_pixel(-1));
}

// --- video and trigger modes -----------------------------------------------

TEST_F(CorvexTest, VideoModeDeliversAboutThirtyFramesPerSecond)
{
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_VIDEO, 0));
    ASSERT_EQ(0, set_camera_window_size(64, 48, 0));

    QElapsedTimer cTimer;
    int nFrames = 0;
    quint32 nFirst = 0;
    quint32 nLast = 0;
    qint64 nFirstMS = 0;
    qint64 nLastMS = 0;
    cTimer.start();
    // Reads for 1.5 s, each read waiting up to 500 ms, and checks that frame numbers only rise.
    while (cTimer.elapsed() < 1500)
    {
        const Grab cGrab = grab(500);
        ASSERT_TRUE(cGrab.m_bOk);
        ASSERT_EQ(64, cGrab.m_nWidth);
        const quint32 nNumber = cGrab.number();
        if (nFrames == 0)
        {
            nFirst = nNumber;
            nFirstMS = cTimer.elapsed();
        }
        else
        {
            ASSERT_GT(nNumber, nLast) << "a frame was delivered twice";
        }
        nLast = nNumber;
        nLastMS = cTimer.elapsed();
        ++nFrames;
    }
    // The frame numbers follow the clock; a busy machine may make the reader
    // miss some frames, never get more.
    const double dExpected = (nLastMS - nFirstMS) * 30.0 / 1000.0;
    EXPECT_NEAR(dExpected, double(nLast - nFirst), 3.0);
    EXPECT_GE(nFrames, 15);
    // Numbers rise strictly, so the reads can be at most the span of numbers plus one.
    EXPECT_LE(nFrames, int(nLast - nFirst) + 1);
    EXPECT_EQ(nFrames, corvex_test_frames_delivered());
}

TEST_F(CorvexTest, TriggerModeGivesOneFramePerTrigger)
{
    openTriggered(32, 8);
    QElapsedTimer cTimer;
    cTimer.start();
    // With no trigger, a 150 ms wait fails after about that long. 140 leaves room for the timer.
    EXPECT_FALSE(grab(150).m_bOk);
    EXPECT_GE(cTimer.elapsed(), 140);

    const Grab cFirst = triggerAndGrab();
    ASSERT_TRUE(cFirst.m_bOk);
    EXPECT_EQ(1u, cFirst.number());
    // Delivered once: without a new trigger nothing comes.
    EXPECT_FALSE(grab(100).m_bOk);

    // A trigger fired before the wait, taken with a zero or negative time-out.
    ASSERT_EQ(0, set_camera_trigger(0));
    // A frame already waiting is returned even with time-out 0. With -5 and no new trigger,
    // nothing comes.
    const Grab cZero = grab(0);
    ASSERT_TRUE(cZero.m_bOk);
    EXPECT_EQ(2u, cZero.number());
    EXPECT_FALSE(grab(-5).m_bOk);

    // A trigger from another thread wakes a waiting reader.
    std::thread cTrigger([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        set_camera_trigger(0);
    });
    cTimer.restart();
    const Grab cWoken = grab(5000);
    cTrigger.join();
    ASSERT_TRUE(cWoken.m_bOk);
    EXPECT_EQ(3u, cWoken.number());
    EXPECT_LT(cTimer.elapsed(), 2500);

    // Three triggers gave three frames, numbered 1, 2 and 3.
    EXPECT_EQ(3, corvex_test_trigger_count());
    EXPECT_EQ(3, corvex_test_frames_delivered());
}

// A frame triggered and not yet read is dropped when the mode changes, so only the video frame
// counts as delivered.
TEST_F(CorvexTest, ModeSwitchDropsFramesOfTheOldMode)
{
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_TRIGGER, 0));
    ASSERT_EQ(0, set_camera_trigger(0));
    // Switching modes drops what the old mode made.
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_VIDEO, 0));
    const Grab cVideo = grab(1000);
    ASSERT_TRUE(cVideo.m_bOk);
    // Numbers go on from the last frame delivered: the dropped one never existed.
    EXPECT_GE(cVideo.number(), 1u);
    EXPECT_EQ(1, corvex_test_frames_delivered());
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_TRIGGER, 0));
    EXPECT_FALSE(grab(100).m_bOk);
    EXPECT_EQ(CORVEX_MODE_TRIGGER, corvex_test_mode());
    // Three mode calls succeeded. Mode 2 is refused and does not add to the count.
    EXPECT_EQ(3, corvex_test_mode_count());
    EXPECT_NE(0, set_camera_mode(2, 0));
    EXPECT_EQ(3, corvex_test_mode_count());
}

// While the no-frames control is on, both modes time out. The trigger fired meanwhile is not kept
// for later, and a new trigger works once frames are back.
TEST_F(CorvexTest, NoFramesControlMakesReadersTimeOut)
{
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_VIDEO, 0));
    corvex_test_set_no_frames(1);
    QElapsedTimer cTimer;
    cTimer.start();
    EXPECT_FALSE(grab(200).m_bOk);
    EXPECT_GE(cTimer.elapsed(), 190);
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_TRIGGER, 0));
    ASSERT_EQ(0, set_camera_trigger(0));
    EXPECT_FALSE(grab(100).m_bOk);

    corvex_test_set_no_frames(0);
    EXPECT_FALSE(grab(50).m_bOk) << "a trigger without frames is lost";
    EXPECT_TRUE(triggerAndGrab().m_bOk);
}

// --- opening and closing ---------------------------------------------------

class CorvexInitFailureTest : public CorvexTest, public ::testing::WithParamInterface<int>
{
};

// The code passed to the control (1..5) comes back from the next camera_init. The camera then
// stays closed, and a failed open adds to neither counter.
TEST_P(CorvexInitFailureTest, NextInitFailsWithTheCode)
{
    const int nCode = GetParam();
    ASSERT_EQ(0, corvex_test_fail_next_init(nCode));
    EXPECT_EQ(nCode, camera_init(0, 0));
    EXPECT_EQ(0, corvex_test_open_count());
    EXPECT_FALSE(grab(0).m_bOk);
    EXPECT_NE(0, set_camera_window_size(64, 48, 0));

    EXPECT_EQ(0, camera_init(0, 0));
    EXPECT_EQ(1, corvex_test_open_count());
    EXPECT_EQ(1, corvex_test_init_count());
}

INSTANTIATE_TEST_SUITE_P(Codes, CorvexInitFailureTest, ::testing::Values(1, 2, 3, 4, 5));

TEST_F(CorvexTest, InitFailureControlsAndCameraIndex)
{
    // 6 and -1 are refused. Setting 0 after 2 clears the pending failure, so the next init
    // succeeds.
    EXPECT_NE(0, corvex_test_fail_next_init(6));
    EXPECT_NE(0, corvex_test_fail_next_init(-1));
    ASSERT_EQ(0, corvex_test_fail_next_init(2));
    ASSERT_EQ(0, corvex_test_fail_next_init(0));
    EXPECT_EQ(0, camera_init(0, 0));
    // Only camera 0 exists.
    EXPECT_EQ(CORVEX_INIT_NO_CAMERA, camera_init(1, 0));
    EXPECT_EQ(1, corvex_test_open_count());
    // Camera 1 gives null even with null size pointers.
    EXPECT_EQ(nullptr, get_frame_timeout(nullptr, nullptr, nullptr, 1, 100));
}

// Opens are counted per init call. The camera stays usable until the count reaches 0, and another
// free then fails.
TEST_F(CorvexTest, OpensAreCountedAndTheLastFreeCloses)
{
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, camera_init(0, 0));
    EXPECT_EQ(2, corvex_test_open_count());
    ASSERT_EQ(0, camera_free(0));
    EXPECT_EQ(1, corvex_test_open_count());
    EXPECT_TRUE(grab(1000).m_bOk);

    ASSERT_EQ(0, camera_free(0));
    EXPECT_EQ(0, corvex_test_open_count());
    QElapsedTimer cTimer;
    cTimer.start();
    EXPECT_FALSE(grab(1000).m_bOk);
    EXPECT_LT(cTimer.elapsed(), 500) << "a closed camera does not make the reader wait";
    EXPECT_NE(0, camera_free(0));
    EXPECT_EQ(2, corvex_test_init_count());
    EXPECT_EQ(2, corvex_test_free_count());

    // Opened again: frames are numbered anew.
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_TRIGGER, 0));
    const Grab cGrab = triggerAndGrab();
    ASSERT_TRUE(cGrab.m_bOk);
    EXPECT_EQ(1u, cGrab.number());
}

// A reader waiting 5 s in trigger mode returns at once when another thread frees the camera.
TEST_F(CorvexTest, FreeWakesAWaitingReader)
{
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_TRIGGER, 0));
    std::thread cCloser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        camera_free(0);
    });
    QElapsedTimer cTimer;
    cTimer.start();
    EXPECT_FALSE(grab(5000).m_bOk);
    cCloser.join();
    EXPECT_LT(cTimer.elapsed(), 2500);
}

// --- window and settings ---------------------------------------------------

struct WindowCase
{
    int m_nWidth;
    int m_nHeight;
    bool m_bAccepted;
};

// The sensor is 2592 x 1944 and the default window 640 x 480. A refused size leaves the last
// accepted one. For example, 0 x 480 after 2592 x 1944 keeps 2592 x 1944, and that size is still
// set for the final grab.
TEST_F(CorvexTest, WindowSizeIsBoundedByTheSensor)
{
    int nWidth = 0;
    int nHeight = 0;
    EXPECT_NE(0, set_camera_window_size(64, 48, 0)) << "closed camera";
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, get_camera_max_window_size(&nWidth, &nHeight, 0));
    EXPECT_EQ(2592, nWidth);
    EXPECT_EQ(1944, nHeight);
    ASSERT_EQ(0, get_camera_window_size(&nWidth, &nHeight, 0));
    EXPECT_EQ(640, nWidth);
    EXPECT_EQ(480, nHeight);

    const WindowCase acCases[] = {
        {644, 480, true},    {1, 1, true},         {2592, 1944, true}, {0, 480, false},
        {640, 0, false},     {-4, -4, false},      {2593, 1944, false}, {2592, 1945, false},
        {100000, 8, false},  {8, 100000, false},
    };
    int nExpectedWidth = 640;
    int nExpectedHeight = 480;
    for (const WindowCase& cCase : acCases)
    {
        const int nResult = set_camera_window_size(cCase.m_nWidth, cCase.m_nHeight, 0);
        EXPECT_EQ(cCase.m_bAccepted, nResult == 0) << cCase.m_nWidth << "x" << cCase.m_nHeight;
        if (cCase.m_bAccepted)
        {
            nExpectedWidth = cCase.m_nWidth;
            nExpectedHeight = cCase.m_nHeight;
        }
        ASSERT_EQ(0, get_camera_window_size(&nWidth, &nHeight, 0));
        EXPECT_EQ(nExpectedWidth, nWidth) << cCase.m_nWidth << "x" << cCase.m_nHeight;
        EXPECT_EQ(nExpectedHeight, nHeight) << cCase.m_nWidth << "x" << cCase.m_nHeight;
    }

    // The largest window gives frames of that size.
    const Grab cGrab = grab(1000);
    ASSERT_TRUE(cGrab.m_bOk);
    EXPECT_EQ(2592, cGrab.m_nWidth);
    EXPECT_EQ(1944, cGrab.m_nHeight);
}

// Each control makes its call fail until it is set back to 0. A null width pointer is refused.
TEST_F(CorvexTest, WindowControlsRefuse)
{
    ASSERT_EQ(0, camera_init(0, 0));
    corvex_test_set_refuse_window(1);
    EXPECT_NE(0, set_camera_window_size(320, 240, 0));
    corvex_test_set_fail_max_window(1);
    int nWidth = -1;
    int nHeight = -1;
    EXPECT_NE(0, get_camera_max_window_size(&nWidth, &nHeight, 0));

    corvex_test_set_refuse_window(0);
    corvex_test_set_fail_max_window(0);
    EXPECT_EQ(0, set_camera_window_size(320, 240, 0));
    EXPECT_EQ(0, get_camera_max_window_size(&nWidth, &nHeight, 0));
    EXPECT_NE(0, get_camera_window_size(nullptr, &nHeight, 0));
}

// Exposure starts at 10000 and gain at 0. Any value, even -7, reads back as set; gain gets nSet /
// 2, so -3 for -7.
TEST_F(CorvexTest, ExposureAndGainReadBackWhatWasSet)
{
    EXPECT_NE(0, set_camera_exposure(5, 0)) << "closed camera";
    ASSERT_EQ(0, camera_init(0, 0));
    int nValue = -1;
    ASSERT_EQ(0, get_camera_exposure(&nValue, 0));
    EXPECT_EQ(10000, nValue);
    ASSERT_EQ(0, get_camera_gain(&nValue, 0));
    EXPECT_EQ(0, nValue);

    for (int nSet : {0, 1, 33333, 2000000, -7})
    {
        ASSERT_EQ(0, set_camera_exposure(nSet, 0));
        ASSERT_EQ(0, set_camera_gain(nSet / 2, 0));
        ASSERT_EQ(0, get_camera_exposure(&nValue, 0));
        EXPECT_EQ(nSet, nValue);
        ASSERT_EQ(0, get_camera_gain(&nValue, 0));
        EXPECT_EQ(nSet / 2, nValue);
    }

    // Kept while another caller closes and opens the camera.
    ASSERT_EQ(0, set_camera_exposure(1234, 0));
    ASSERT_EQ(0, camera_free(0));
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, get_camera_exposure(&nValue, 0));
    EXPECT_EQ(1234, nValue);
    EXPECT_NE(0, get_camera_exposure(nullptr, 0));
}

// --- concurrent readers ----------------------------------------------------

class CorvexConcurrencyTest : public CorvexTest, public ::testing::WithParamInterface<bool>
{
};

// Runs once with pattern frames and once with two files. The 50 x 40 file is enlarged to the
// window, so only the two window sizes may appear. Meanwhile the main thread changes the window
// about every 15 ms and opens and closes the camera.
TEST_P(CorvexConcurrencyTest, ThreeReadersWhileTheWindowChanges)
{
    const bool bFiles = GetParam();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    if (bFiles)
    {
        ASSERT_TRUE(patternImage(320, 240).save(cDir.filePath("1.png")));
        ASSERT_TRUE(patternImage(50, 40).save(cDir.filePath("2.png")));
        qputenv("CORVEX_FRAME_DIR", QFile::encodeName(cDir.path()));
    }
    ASSERT_EQ(0, camera_init(0, 0));
    ASSERT_EQ(0, set_camera_mode(CORVEX_MODE_VIDEO, 0));
    ASSERT_EQ(0, set_camera_window_size(320, 240, 0));

    std::atomic<bool> bStop(false);
    std::atomic<int> nBadFrames(0);
    int anFrames[3] = {0, 0, 0};
    std::vector<std::thread> vecReaders;
    for (int nReader = 0; nReader < 3; ++nReader)
    {
        vecReaders.emplace_back([&, nReader] {
            // Each reader opens the camera on its own, as the programs do.
            if (camera_init(0, 0) != 0)
            {
                ++nBadFrames;
                return;
            }
            quint32 nLast = 0;
            std::vector<unsigned char> vecCopy;
            while (!bStop)
            {
                int nWidth = 0;
                int nHeight = 0;
                int nBytes = 0;
                const unsigned char* puch = get_frame_timeout(&nWidth, &nHeight, &nBytes, 0, 500);
                if (!puch)
                    continue;
                // A frame of any other size, or not of 3 bytes per pixel, counts as bad.
                const bool bKnownSize = (nWidth == 320 && nHeight == 240) || (nWidth == 64 && nHeight == 48);
                if (!bKnownSize || nBytes != 3)
                {
                    ++nBadFrames;
                    continue;
                }
                vecCopy.assign(puch, puch + size_t(nWidth) * nHeight * nBytes);
                if (!bFiles)
                {
                    // Same little-endian counter as Grab::number. Pattern numbers must rise within
                    // each reader.
                    const quint32 nNumber = quint32(vecCopy[0]) | quint32(vecCopy[1]) << 8 |
                                            quint32(vecCopy[2]) << 16 | quint32(vecCopy[3]) << 24;
                    if (nNumber <= nLast)
                        ++nBadFrames;
                    nLast = nNumber;
                }
                ++anFrames[nReader];
            }
            // Each reader frees its own open, so only the main thread's open remains, as the last
            // check expects.
            camera_free(0);
        });
    }

    QElapsedTimer cTimer;
    cTimer.start();
    bool bLarge = true;
    while (cTimer.elapsed() < 1500)
    {
        bLarge = !bLarge;
        EXPECT_EQ(0, set_camera_window_size(bLarge ? 320 : 64, bLarge ? 240 : 48, 0));
        // Another user opens and closes the camera meanwhile.
        EXPECT_EQ(0, camera_init(0, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        EXPECT_EQ(0, camera_free(0));
    }
    bStop = true;
    for (std::thread& cReader : vecReaders)
        cReader.join();

    EXPECT_EQ(0, nBadFrames.load());
    for (int nReader = 0; nReader < 3; ++nReader)
        EXPECT_GE(anFrames[nReader], 5) << "reader " << nReader;
    EXPECT_EQ(1, corvex_test_open_count());
}

INSTANTIATE_TEST_SUITE_P(Sources, CorvexConcurrencyTest, ::testing::Values(false, true));

// The pointer from the first read must still hold the same bytes after another thread reads frames
// of another size. It must also hold them after that thread frees both its open and this test's
// open.
TEST_F(CorvexTest, FrameStaysValidUntilTheSameThreadAsksAgain)
{
    openTriggered(64, 48);
    ASSERT_EQ(0, set_camera_trigger(0));
    int nWidth = 0;
    int nHeight = 0;
    int nBytes = 0;
    const unsigned char* puchFrame = get_frame_timeout(&nWidth, &nHeight, &nBytes, 0, 1000);
    ASSERT_NE(nullptr, puchFrame);
    const std::vector<unsigned char> vecCopy(puchFrame, puchFrame + size_t(nWidth) * nHeight * nBytes);

    // Another thread takes frames of another size and closes the camera.
    std::thread cOther([] {
        camera_init(0, 0);
        set_camera_window_size(320, 240, 0);
        for (int i = 0; i < 3; ++i)
        {
            set_camera_trigger(0);
            get_frame_timeout(nullptr, nullptr, nullptr, 0, 1000);
        }
        camera_free(0);
        camera_free(0);
    });
    cOther.join();
    EXPECT_EQ(0, corvex_test_open_count());
    EXPECT_EQ(0, std::memcmp(vecCopy.data(), puchFrame, vecCopy.size()));
}

} // namespace
