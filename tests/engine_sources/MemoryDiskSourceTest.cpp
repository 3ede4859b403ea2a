// The sources "Memory Disk 0" to "Memory Disk 5": the consuming end of a disk.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SourceTestUtil.h"
#include "memorydiskcallback.h"

namespace
{
class MemoryDiskSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drainDisks();
    }
};

void addColour(int nDisk, int nWidth, int nHeight, unsigned char uchMark)
{
    // Rows are padded to a multiple of four bytes: width 6 gives 18 + 3 = 21, rounded down to 20
    // bytes per row, so 40 bytes for two rows, all set to the marker.
    std::vector<unsigned char> vec(static_cast<size_t>((nWidth * 3 + 3) & ~3) * nHeight, uchMark);
    ASSERT_TRUE(MemoryDisk::getInstance(nDisk)->addDIB(vec.data(), nWidth, nHeight));
}
} // namespace

TEST_F(MemoryDiskSource, TypeTextsAreComparedByPrefix)
{
    // Disk 4 gets one colour picture of marker 21 and one gray picture of marker 22, so each queue
    // holds exactly one picture for the prefix checks below.
    addColour(4, 6, 2, 21);
    std::vector<unsigned char> vecGray(4, 22);
    ASSERT_TRUE(MemoryDisk::getInstance(4)->addGray8(vecGray.data(), 2, 2));
    int nWidth = -1;
    int nHeight = -1;

    // Neither prefix: null at once, nothing taken.
    for (const char* szType : {"Gray16", "rgb", "Gray", "", "BGR"})
    {
        SCOPED_TRACE(szType);
        const auto tStart = std::chrono::steady_clock::now();
        // The type text must start with "RGB" or "Gray8", and case matters. Any other text returns
        // null well under the usual one-second wait and leaves the sizes alone.
        EXPECT_EQ(MemoryDiskCallBack4::MemoryDiskRequestPicture(1, szType, &nWidth, &nHeight), nullptr);
        EXPECT_LT(elapsedMS(tStart), 500);
    }
    // The width is still -1 after all five rejections, which shows a rejected type never writes
    // the out-parameters.
    EXPECT_EQ(nWidth, -1);
    // One picture is still prepared in each queue, which shows the rejected requests took nothing
    // from the disk.
    EXPECT_EQ(MemoryDisk::getInstance(4)->getDIBPreparedNum(), 1);
    EXPECT_EQ(MemoryDisk::getInstance(4)->getGray8PreparedNum(), 1);

    // "RGBx" passes because only the leading "RGB" is compared. It returns the 6×2 colour picture
    // whose bytes are all 21.
    unsigned char* puch = MemoryDiskCallBack4::MemoryDiskRequestPicture(1, "RGBx", &nWidth, &nHeight);
    ASSERT_NE(puch, nullptr);
    EXPECT_EQ(nWidth, 6);
    EXPECT_EQ(nHeight, 2);
    EXPECT_EQ(puch[0], 21);
    // The trailing space after "Gray8" is ignored in the same way. Byte 3 is the last byte of the
    // packed 2×2 gray picture.
    puch = MemoryDiskCallBack4::MemoryDiskRequestPicture(1, "Gray8 ", &nWidth, &nHeight);
    ASSERT_NE(puch, nullptr);
    EXPECT_EQ(nWidth, 2);
    EXPECT_EQ(puch[3], 22);
    // Instance 1 now holds one colour and one gray buffer at the same time, one per queue.
    EXPECT_EQ(MemoryDisk::getInstance(4)->getDIBProcessingNum(), 1);
    EXPECT_EQ(MemoryDisk::getInstance(4)->getGray8ProcessingNum(), 1);

    // One release hands back both buffers the instance holds.
    MemoryDiskCallBack4::MemoryDiskReleasePicture(1);
    // Idle counts go back to 6 in both pools, the full pool size.
    EXPECT_EQ(MemoryDisk::getInstance(4)->getDIBIdleNum(), 6);
    EXPECT_EQ(MemoryDisk::getInstance(4)->getGray8IdleNum(), 6);
    EXPECT_EQ(MemoryDisk::getInstance(4)->getDIBProcessingNum(), 0);
    // A second release with nothing held, and a release for an unknown instance id, leave the
    // counts unchanged.
    MemoryDiskCallBack4::MemoryDiskReleasePicture(1);
    MemoryDiskCallBack4::MemoryDiskReleasePicture(77);
    EXPECT_EQ(MemoryDisk::getInstance(4)->getDIBIdleNum(), 6);
    // Removing the instance erases its entry from the colour map.
    MemoryDiskCallBack4::MemoryDiskRemoveInstance(1);
    EXPECT_FALSE(MemoryDiskCallBack4::s_mapDIB.contains(1));
}

TEST_F(MemoryDiskSource, NoPictureLeavesSizesUntouched)
{
    int nWidth = -1;
    int nHeight = -1;
    const auto tStart = std::chrono::steady_clock::now();
    // Disk 0 is empty, so the request waits about a second (at least 900 ms) before returning
    // null.
    EXPECT_EQ(MemoryDiskCallBack0::MemoryDiskRequestPicture(2, "RGB", &nWidth, &nHeight), nullptr);
    EXPECT_GE(elapsedMS(tStart), 900);
    EXPECT_EQ(nWidth, -1);
    EXPECT_EQ(nHeight, -1);
    // Releasing an instance that never received a buffer changes no count.
    MemoryDiskCallBack0::MemoryDiskReleasePicture(2);
    EXPECT_EQ(MemoryDisk::getInstance(0)->getDIBIdleNum(), 6);
    // The last-error text and the config dialog both return empty strings, even when the dialog is
    // given a config.
    EXPECT_STREQ(MemoryDiskCallBack0::MemoryDiskGetLastError(2), "");
    EXPECT_STREQ(MemoryDiskCallBack0::MemoryDiskShowConfigDlg(const_cast<char*>("<A>1</A>"), true), "");
}

TEST_F(MemoryDiskSource, BuffersAnInstanceStillHoldsAreNeverLost)
{
    // Three 2×2 colour pictures go onto disk 2 with markers 0, 1 and 2. After this, 3 buffers are
    // idle and 3 are prepared.
    for (int i = 0; i < 3; ++i)
        addColour(2, 2, 2, static_cast<unsigned char>(i));
    int nWidth = 0;
    int nHeight = 0;
    // A second request without release hands the first buffer back.
    ASSERT_NE(MemoryDiskCallBack2::MemoryDiskRequestPicture(5, "RGB", &nWidth, &nHeight), nullptr);
    // This second request first returns picture 0 to idle (idle 4), then takes picture 1. That
    // leaves 1 prepared, 1 processing and 4 idle.
    unsigned char* puch = MemoryDiskCallBack2::MemoryDiskRequestPicture(5, "RGB", &nWidth, &nHeight);
    ASSERT_NE(puch, nullptr);
    EXPECT_EQ(puch[0], 1);
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBProcessingNum(), 1);
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBIdleNum(), 4);
    // Removing an instance that holds a buffer hands it back.
    MemoryDiskCallBack2::MemoryDiskRemoveInstance(5);
    // Trace: the held buffer goes back, so idle is 5 and processing is 0. Picture 2 stays prepared
    // for the next consumer.
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBProcessingNum(), 0);
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBIdleNum(), 5);
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBPreparedNum(), 1);
}

// Several consuming tasks on one disk, through the engine's data-source
// path: every picture reaches exactly one of them and no buffer is lost.
TEST_F(MemoryDiskSource, ConsumersSharingADiskEachGetDistinctPictures)
{
    const int nPictures = 600;
    const int nDisk = 1;
    const int nColourConsumers = 3;
    const int nGrayConsumers = 2;
    std::atomic<bool> bProducerDone(false);
    std::mutex cSeenMutex;
    std::vector<int> vecColourSeen(nPictures, 0);
    std::vector<int> vecGraySeen(nPictures, 0);
    std::atomic<int> nBadPixels(0);

    // Each consumer thread has its own store and reads parameter 3 from a "Memory Disk 1" source
    // of one type. It counts each picture it sees in the shared tally.
    auto consume = [&](bool bColour) {
        Store cStore = newStore();
        const QString strConfig = dsConfig(QString("Memory Disk %1").arg(nDisk), bColour ? "RGB" : "Gray8", "3");
        SourcePtr pcSource;
        for (int nDelivered = 0;; )
        {
            // A fresh instance now and then, so the source's maps gain and
            // lose entries while the other consumers use them.
            if (!pcSource || nDelivered % 2 == 0)
            {
                pcSource.reset(DataSource::getInstance()->createDataSourceFromConfigString(cStore.get(), strConfig));
                if (!pcSource)
                {
                    // A source that cannot be created counts as bad and ends this consumer, so the
                    // test fails instead of hanging.
                    ++nBadPixels;
                    return;
                }
                pcSource->start();
            }
            // The done flag is read before execute. If it was already set and execute then fails,
            // every picture had been added before that attempt. Reading it after execute could let
            // a picture added in between be skipped.
            const bool bDone = bProducerDone.load();
            if (!pcSource->execute())
            {
                if (bDone)
                    break;
                continue;
            }
            ++nDelivered;
            // Picture k: width 4 + k % 5, every byte k & 255 except the first two,
            // which hold k.
            const unsigned char* puch = bColour ? cStore->getParamDIB(3)->getDIB() : cStore->getParamGray8(3)->getGray8();
            // The picture index is stored little-endian in the first two bytes. For example, k =
            // 300 is stored as 44, 1.
            const int k = puch[0] | (puch[1] << 8);
            const int nWidth = bColour ? cStore->getParamDIB(3)->getWidth() : cStore->getParamGray8(3)->getWidth();
            // Byte 2 still holds the fill value k & 255, so it also catches pixels from another
            // picture or a reused buffer holding stale data.
            if (k < 0 || k >= nPictures || nWidth != 4 + k % 5 || puch[2] != (k & 255))
            {
                ++nBadPixels;
                continue;
            }
            // Only the tally update is locked. The checks above use only this thread's store.
            std::lock_guard<std::mutex> cLock(cSeenMutex);
            ++(bColour ? vecColourSeen : vecGraySeen)[k];
        }
        pcSource->stop();
    };

    std::vector<std::thread> vecThreads;
    for (int i = 0; i < nColourConsumers; ++i)
        vecThreads.emplace_back(consume, true);
    for (int i = 0; i < nGrayConsumers; ++i)
        vecThreads.emplace_back(consume, false);

    MemoryDisk* pcDisk = MemoryDisk::getInstance(nDisk);
    int nRefused = 0;
    for (int k = 0; k < nPictures; ++k)
    {
        // Widths cycle from 4 to 8. Width 5 gives 15 bytes, padded to 16 per colour row, while
        // gray rows stay packed at 5 bytes.
        const int nWidth = 4 + k % 5;
        std::vector<unsigned char> vecColour(static_cast<size_t>((nWidth * 3 + 3) & ~3) * 2, static_cast<unsigned char>(k));
        std::vector<unsigned char> vecGray(static_cast<size_t>(nWidth) * 2, static_cast<unsigned char>(k));
        vecColour[0] = vecGray[0] = static_cast<unsigned char>(k & 255);
        vecColour[1] = vecGray[1] = static_cast<unsigned char>(k >> 8);
        // When the pool is full, an add waits for a consumer to release a buffer. With five
        // consumers draining the disk, no add should time out.
        if (!pcDisk->addDIB(vecColour.data(), nWidth, 2))
            ++nRefused;
        if (!pcDisk->addGray8(vecGray.data(), nWidth, 2))
            ++nRefused;
    }
    bProducerDone = true;
    for (std::thread& cThread : vecThreads)
        cThread.join();

    // No refusals and no bad pixels, with each index counted exactly once per type. Together these
    // show that every picture reached one consumer and none was duplicated.
    EXPECT_EQ(nRefused, 0);
    EXPECT_EQ(nBadPixels.load(), 0);
    for (int k = 0; k < nPictures; ++k)
    {
        EXPECT_EQ(vecColourSeen[k], 1) << "colour picture " << k;
        EXPECT_EQ(vecGraySeen[k], 1) << "gray picture " << k;
    }
    // After all consumers stop, every buffer is idle again and both callback maps are empty.
    // Replaced and stopped sources must therefore have returned their buffers and removed their
    // entries.
    EXPECT_EQ(pcDisk->getDIBIdleNum(), 6);
    EXPECT_EQ(pcDisk->getGray8IdleNum(), 6);
    EXPECT_EQ(pcDisk->getDIBProcessingNum(), 0);
    EXPECT_EQ(pcDisk->getGray8ProcessingNum(), 0);
    EXPECT_TRUE(MemoryDiskCallBack1::s_mapDIB.isEmpty());
    EXPECT_TRUE(MemoryDiskCallBack1::s_mapGray8.isEmpty());
}
