// The six views and their drawing queues.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QElapsedTimer>
#include <QThread>

#include "DrawingTestUtil.h"

namespace {

// Shared setup for the drawing-queue tests. Each test starts and ends with all six views removed,
// so a view or job left behind by one test cannot leak into the next. Every test also uses the
// same singleton.
class ViewQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CountingJob appends each deleted job's id to this static list. Clearing it first lets
        // each test compare exactly the deletions it caused.
        CountingJob::s_lstDeleted.clear();
        // Removing views 0 to 5 drops any queue and jobs an earlier test left. Removing a view
        // that is not registered does nothing, as the test that removes view 3 twice relies on.
        for (int n = 0; n < 6; ++n)
            m_pcGF->removeView(n);
    }
    void TearDown() override
    {
        // Removing again here deletes any jobs this test queued, before the next test clears the
        // deletion list.
        for (int n = 0; n < 6; ++n)
            m_pcGF->removeView(n);
    }

    // True when another thread can take the lock at once.
    static bool lockIsFree(QMutex* pcMutex)
    {
        bool bFree = false;
        // The probe runs on a new thread, so the answer says whether a thread other than the test
        // thread could take the lock. A lock it takes is released at once, so probing leaves the
        // mutex as it was.
        std::thread cThread([&] {
            bFree = pcMutex->tryLock();
            if (bFree)
                pcMutex->unlock();
        });
        // Joining before reading bFree makes the thread's write visible here.
        cThread.join();
        return bFree;
    }

    // All tests work against this one shared instance.
    GlobalFunction* m_pcGF = GlobalFunction::getInstance();
};

TEST_F(ViewQueue, FullQueueDeletesTheOldestJob)
{
    GlobalFunction::ViewDrawOption cQueue;
    // Eleven pushes into a queue that holds ten. The eleventh push deletes job 1, the oldest, so
    // the position stays 10 and jobs 2 to 11 remain in order.
    for (int i = 1; i <= 11; ++i)
        cQueue.pushDrawingOpt(new CountingJob(i));
    EXPECT_EQ(10, cQueue.m_nDOPos);
    EXPECT_EQ(QList<int>({1}), CountingJob::s_lstDeleted);

    QList<int> lstPopped;
    // Popping until null drains the queue. The caller owns each popped job and deletes it.
    while (Drawing::DrawingOpt* pcDO = cQueue.popDrawingOpt())
    {
        lstPopped.append(pcDO->getDataID());
        delete pcDO;
    }
    EXPECT_EQ(QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), lstPopped);
}

TEST_F(ViewQueue, PopsInPushOrderThenNull)
{
    GlobalFunction::ViewDrawOption cQueue;
    EXPECT_FALSE(cQueue.haveDrawingOpt());
    EXPECT_EQ(nullptr, cQueue.popDrawingOpt());
    // Pushing null is ignored: the position stays 0, so null never becomes a queued entry.
    cQueue.pushDrawingOpt(nullptr);
    EXPECT_EQ(0, cQueue.m_nDOPos);

    for (int i = 1; i <= 3; ++i)
        cQueue.pushDrawingOpt(new CountingJob(i));
    // Jobs come out first in, first out (1, 2, 3), and haveDrawingOpt reports true before each
    // pop.
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_TRUE(cQueue.haveDrawingOpt());
        Drawing::DrawingOpt* pcDO = cQueue.popDrawingOpt();
        ASSERT_NE(nullptr, pcDO);
        EXPECT_EQ(i, pcDO->getDataID());
        delete pcDO;
    }
    EXPECT_FALSE(cQueue.haveDrawingOpt());
    EXPECT_EQ(nullptr, cQueue.popDrawingOpt());
    // Pushing after draining works from the first slot again.
    cQueue.pushDrawingOpt(new CountingJob(9));
    EXPECT_EQ(1, cQueue.m_nDOPos);
}

TEST_F(ViewQueue, QueueDeletesWhatItStillHolds)
{
    {
        // The queue is destroyed at the end of this block, and its destructor deletes jobs 1 and
        // 2, which it still holds, in push order.
        GlobalFunction::ViewDrawOption cQueue;
        cQueue.pushDrawingOpt(new CountingJob(1));
        cQueue.pushDrawingOpt(new CountingJob(2));
        // A queue built directly, without a view, has a 0 by 0 size.
        EXPECT_EQ(0, cQueue.m_nViewWidth);
        EXPECT_EQ(0, cQueue.m_nViewHeight);
    }
    EXPECT_EQ(QList<int>({1, 2}), CountingJob::s_lstDeleted);
}

TEST_F(ViewQueue, RequestsOutsideTheViewsOrWithoutQueueLockNothing)
{
    // Only views 0 to 5 are accepted. 6 and -1 are out of range, and view 1 is in range but not
    // yet added, so all three return null.
    EXPECT_EQ(nullptr, m_pcGF->requestViewDrawOption(6));
    EXPECT_EQ(nullptr, m_pcGF->requestViewDrawOption(-1));
    EXPECT_EQ(nullptr, m_pcGF->requestViewDrawOption(1));
    // A refused request must leave every canvas mutex unlocked.
    for (int n = 0; n < 6; ++n)
        EXPECT_TRUE(lockIsFree(&m_pcGF->m_cMutexForCanvas[n])) << n;

    m_pcGF->addView(1, 10, 10);
    // A granted request keeps view 1's canvas mutex locked until release, so the caller has the
    // queue to itself in the meantime.
    GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(1);
    ASSERT_NE(nullptr, pcVDO);
    EXPECT_FALSE(lockIsFree(&m_pcGF->m_cMutexForCanvas[1]));
    // A null queue or a bad view number hands nothing back.
    m_pcGF->releaseViewDrawOption(1, nullptr);
    m_pcGF->releaseViewDrawOption(7, pcVDO);
    EXPECT_FALSE(lockIsFree(&m_pcGF->m_cMutexForCanvas[1]));
    // Only a release with the matching view and queue unlocks it.
    m_pcGF->releaseViewDrawOption(1, pcVDO);
    EXPECT_TRUE(lockIsFree(&m_pcGF->m_cMutexForCanvas[1]));
}

TEST_F(ViewQueue, AddingAViewAgainKeepsItsQueueAndJobs)
{
    m_pcGF->addView(2, 640, 480);
    GlobalFunction::ViewDrawOption* pcFirst = m_pcGF->requestViewDrawOption(2);
    ASSERT_NE(nullptr, pcFirst);
    pcFirst->pushDrawingOpt(new CountingJob(7));
    m_pcGF->releaseViewDrawOption(2, pcFirst);

    // Adding a registered view again keeps the same queue object and its job (position 1) and
    // deletes nothing. Only the size changes, here to 800x600 on the second re-add.
    m_pcGF->addView(2, 640, 480);
    GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(2);
    EXPECT_EQ(pcFirst, pcVDO);
    EXPECT_EQ(1, pcVDO->m_nDOPos);
    EXPECT_EQ(640, pcVDO->m_nViewWidth);
    EXPECT_EQ(480, pcVDO->m_nViewHeight);
    m_pcGF->releaseViewDrawOption(2, pcVDO);

    m_pcGF->addView(2, 800, 600);
    pcVDO = m_pcGF->requestViewDrawOption(2);
    EXPECT_EQ(pcFirst, pcVDO);
    EXPECT_EQ(1, pcVDO->m_nDOPos);
    EXPECT_EQ(800, pcVDO->m_nViewWidth);
    EXPECT_EQ(600, pcVDO->m_nViewHeight);
    m_pcGF->releaseViewDrawOption(2, pcVDO);
    EXPECT_TRUE(CountingJob::s_lstDeleted.isEmpty());
}

TEST_F(ViewQueue, ResizingAnUnregisteredViewCreatesItsQueue)
{
    // Resizing a view that was never added creates an empty queue with that size, as addView
    // would.
    m_pcGF->resizeViewCanvas(4, 320, 240);
    GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(4);
    ASSERT_NE(nullptr, pcVDO);
    EXPECT_EQ(320, pcVDO->m_nViewWidth);
    EXPECT_EQ(240, pcVDO->m_nViewHeight);
    EXPECT_EQ(0, pcVDO->m_nDOPos);
    m_pcGF->releaseViewDrawOption(4, pcVDO);

    // A second resize changes the size of that same queue in place.
    m_pcGF->resizeViewCanvas(4, 100, 50);
    EXPECT_EQ(pcVDO, m_pcGF->requestViewDrawOption(4));
    EXPECT_EQ(100, pcVDO->m_nViewWidth);
    EXPECT_EQ(50, pcVDO->m_nViewHeight);
    m_pcGF->releaseViewDrawOption(4, pcVDO);
}

TEST_F(ViewQueue, ViewNumbersOutsideTheSixDoNothing)
{
    // Views 6 and -1 for adding and resizing, and -3 for removal, are ignored, so no slot of 0 to
    // 5 is filled.
    m_pcGF->addView(6, 10, 10);
    m_pcGF->addView(-1, 10, 10);
    m_pcGF->resizeViewCanvas(6, 10, 10);
    m_pcGF->removeView(-3);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(nullptr, m_pcGF->m_apcViewCanvas[n]) << n;
}

TEST_F(ViewQueue, RemovingAViewDeletesItsJobs)
{
    m_pcGF->addView(3, 10, 10);
    GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(3);
    ASSERT_NE(nullptr, pcVDO);
    for (int i = 1; i <= 3; ++i)
        pcVDO->pushDrawingOpt(new CountingJob(i));
    m_pcGF->releaseViewDrawOption(3, pcVDO);

    // removeView deletes the queued jobs in push order and unregisters the view, so a later
    // request returns null. Removing the now absent view again must do nothing.
    m_pcGF->removeView(3);
    EXPECT_EQ(QList<int>({1, 2, 3}), CountingJob::s_lstDeleted);
    EXPECT_EQ(nullptr, m_pcGF->requestViewDrawOption(3));
    m_pcGF->removeView(3);
}

TEST_F(ViewQueue, RemovingAViewWaitsUntilItsQueueIsHandedBack)
{
    m_pcGF->addView(0, 10, 10);
    GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(0);
    ASSERT_NE(nullptr, pcVDO);
    pcVDO->pushDrawingOpt(new CountingJob(1));

    std::atomic<bool> bRemoved(false);
    // The test thread still holds view 0's queue, so removeView on this other thread must block on
    // the canvas mutex instead of deleting a queue in use.
    std::thread cRemover([&] {
        m_pcGF->removeView(0);
        bRemoved = true;
    });
    // 300 ms gives the remover time to finish if it did not wait. A pass only shows that it was
    // still blocked at that moment.
    QThread::msleep(300);
    EXPECT_FALSE(bRemoved.load());
    // The held queue is still intact and usable.
    pcVDO->pushDrawingOpt(new CountingJob(2));
    EXPECT_EQ(2, pcVDO->m_nDOPos);
    // Releasing lets removeView go on. It then deletes jobs 1 and 2, including the one pushed
    // while removal was waiting.
    m_pcGF->releaseViewDrawOption(0, pcVDO);
    cRemover.join();
    EXPECT_TRUE(bRemoved.load());
    EXPECT_EQ(QList<int>({1, 2}), CountingJob::s_lstDeleted);
}

TEST_F(ViewQueue, ProducersAndAConsumerLoseNoJob)
{
    m_pcGF->addView(1, 10, 10);
    // 4 producers push 500 jobs each, 2000 in all, each with a unique id p * 500 + i (for example
    // p = 3, i = 499 gives 1999).
    const int nProducers = 4;
    const int nPerProducer = 500;
    std::atomic<int> nDone(0);
    std::atomic<int> nTaken(0);
    std::vector<std::thread> vecThreads;
    for (int p = 0; p < nProducers; ++p)
        vecThreads.emplace_back([&, p] {
            for (int i = 0; i < nPerProducer; ++i)
            {
                GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(1);
                if (pcVDO != nullptr)
                {
                    pcVDO->pushDrawingOpt(new CountingJob(p * nPerProducer + i));
                    // The capacity of 10 must hold while threads push concurrently.
                    EXPECT_LE(pcVDO->m_nDOPos, 10);
                    m_pcGF->releaseViewDrawOption(1, pcVDO);
                }
            }
            ++nDone;
        });
    std::thread cConsumer([&] {
        for (;;)
        {
            // bLast is read before the request. So if this round then finds the queue empty, every
            // producer had already finished and none can push afterwards.
            const bool bLast = nDone.load() == nProducers;
            GlobalFunction::ViewDrawOption* pcVDO = m_pcGF->requestViewDrawOption(1);
            Drawing::DrawingOpt* pcDO = pcVDO->popDrawingOpt();
            const bool bMore = pcVDO->haveDrawingOpt();
            m_pcGF->releaseViewDrawOption(1, pcVDO);
            if (pcDO != nullptr)
            {
                ++nTaken;
                delete pcDO;
            }
            // The consumer stops only when all producers were done before this round, the pop
            // found nothing and no job remains.
            if (bLast && pcDO == nullptr && !bMore)
                break;
        }
    });
    for (std::thread& cThread : vecThreads)
        cThread.join();
    cConsumer.join();
    // Every job was either taken by the consumer or dropped as the oldest.
    EXPECT_EQ(nProducers * nPerProducer, CountingJob::s_lstDeleted.size());
    EXPECT_GT(nTaken.load(), 0);
    EXPECT_EQ(0, queued(1));
}

TEST(ViewRegistry, ConcurrentFirstCallsMakeOneInstance)
{
    std::vector<std::thread> vecThreads;
    std::vector<GlobalFunction*> vecSeen(8, nullptr);
    // Eight threads call getInstance at once. Each must get the same pointer that the test thread
    // gets afterwards.
    for (int i = 0; i < 8; ++i)
        vecThreads.emplace_back([&, i] { vecSeen[i] = GlobalFunction::getInstance(); });
    for (std::thread& cThread : vecThreads)
        cThread.join();
    for (GlobalFunction* pcGF : vecSeen)
        EXPECT_EQ(GlobalFunction::getInstance(), pcGF);
}

} // namespace
