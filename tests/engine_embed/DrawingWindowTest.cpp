// The drawing windows: which views a host may register, and calls of
// getDrawingWindow that must draw nothing and leave the queued job in place.

#include "EmbedTestUtil.h"

#include "globalfunction.h"

using namespace embedtest;

namespace {

// Reads a view's registered size through the same drawing queues the engine uses.
class DrawingWindowTest : public EmbedFixture
{
protected:
    // Width and height of the view's queue, or -1 x -1 when it has none.
    static QSize viewSize(int nPos)
    {
        GlobalFunction* pcGF = GlobalFunction::getInstance();
        // A request locks the view's canvas mutex, so the size is copied and the queue released
        // before returning. Null means the view has no queue.
        GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nPos);
        if (pcVDO == nullptr)
            return QSize(-1, -1);
        const QSize cSize(pcVDO->m_nViewWidth, pcVDO->m_nViewHeight);
        pcGF->releaseViewDrawOption(nPos, pcVDO);
        return cSize;
    }
};

TEST_F(DrawingWindowTest, OnlyViewsZeroToThreeWithAPositiveSizeAreRegistered)
{
    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    // Views outside 0 to 3 are ignored, as are zero or negative widths and heights, so none of
    // views 0 to 5 gets a queue.
    pcEngine->useDrawingWindow(4, 640, 480);
    pcEngine->useDrawingWindow(-1, 640, 480);
    pcEngine->useDrawingWindow(0, 0, 480);
    pcEngine->useDrawingWindow(1, 640, 0);
    pcEngine->useDrawingWindow(2, -3, -3);
    for (int nPos = 0; nPos < 6; ++nPos)
        EXPECT_EQ(viewSize(nPos), QSize(-1, -1)) << "view " << nPos;

    pcEngine->useDrawingWindow(3, 640, 480);
    EXPECT_EQ(viewSize(3), QSize(640, 480));
    // Calling again for view 3 resizes its queue in place, from 640x480 to 1x1.
    pcEngine->useDrawingWindow(3, 1, 1);
    EXPECT_EQ(viewSize(3), QSize(1, 1));
}

TEST_F(DrawingWindowTest, RefusedCallsDrawNothingAndLeaveTheJobQueued)
{
    const QImage cPicture = testPicture(8, 6);
    ASSERT_TRUE(cPicture.save(path(QStringLiteral("in.png"))));
    openProject({Task{QStringLiteral("T"), testSource(),
                      {loadingStep(path(QStringLiteral("in.png")), 50), drawingStep(50)}}});
    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    pcEngine->useDrawingWindow(0, 8, 6);
    pcEngine->useDrawingWindow(2, 8, 6);
    // One run queues a single drawing job for view 0. View 2 is registered but gets no job.
    pcEngine->runAllTasksOnce();

    // The buffer is filled with 0x5A, so any byte a refused call writes shows up in the count
    // check below.
    QByteArray baBuff(rowBytes(10001) * 2, '\x5A');
    unsigned char* puch = reinterpret_cast<unsigned char*>(baBuff.data());
    struct Case
    {
        const char* m_pchWhat;
        int m_nPos;
        unsigned char* m_puchDIB;
        int m_nWidth;
        int m_nHeight;
    };
    // Each case breaks one rule: width or height of 0 or 10001, view -1 or 4, a view that was
    // never registered, a view with no job, or no buffer. Each must return -1.
    const Case acCases[] = {
        {"width 0", 0, puch, 0, 1},         {"width 10001", 0, puch, 10001, 1},
        {"height 0", 0, puch, 8, 0},        {"height 10001", 0, puch, 1, 10001},
        {"view -1", -1, puch, 8, 6},        {"view 4", 4, puch, 8, 6},
        {"view never registered", 1, puch, 8, 6}, {"registered view without jobs", 2, puch, 8, 6},
        {"no buffer", 0, nullptr, 8, 6},
    };
    for (const Case& cCase : acCases)
    {
        SCOPED_TRACE(cCase.m_pchWhat);
        EXPECT_EQ(pcEngine->getDrawingWindow(cCase.m_nPos, cCase.m_puchDIB, cCase.m_nWidth, cCase.m_nHeight), -1);
    }
    EXPECT_EQ(baBuff.count('\x5A'), baBuff.size());

    // The job stayed queued through the refused calls, so this first valid call draws it, returns
    // 0 and matches the 8x6 picture.
    EXPECT_EQ(pcEngine->getDrawingWindow(0, puch, 8, 6), 0);
    EXPECT_EQ(differingPixels(baBuff, cPicture), 0);
}

} // namespace
