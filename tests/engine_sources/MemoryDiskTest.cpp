// The six memory disks: pools, queues, waits and buffer reuse.

#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "SourceTestUtil.h"

namespace
{
class MemoryDiskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drainDisks();
    }
};

// A colour picture whose first byte is a marker.
std::vector<unsigned char> colourPicture(int nWidth, int nHeight, unsigned char uchMark)
{
    // Padded rows are filled with 0x55, and the marker in byte 0 tells the pictures apart.
    std::vector<unsigned char> vec(static_cast<size_t>((nWidth * 3 + 3) & ~3) * nHeight, 0x55);
    vec[0] = uchMark;
    return vec;
}
} // namespace

TEST_F(MemoryDiskFixture, GetInstanceClampsToTheSixDisks)
{
    // Indexes below 0 map to disk 0 and indexes above 5 map to disk 5. In-range indexes map to
    // their own disk.
    EXPECT_EQ(MemoryDisk::getInstance(-3), &MemoryDisk::s_acMemDisk[0]);
    EXPECT_EQ(MemoryDisk::getInstance(9), &MemoryDisk::s_acMemDisk[5]);
    EXPECT_EQ(MemoryDisk::getInstance(4), &MemoryDisk::s_acMemDisk[4]);
    // Each disk has six colour and six gray buffers.
    EXPECT_EQ(MemoryDisk::getInstance(0)->getDIBBuffNum(), 6);
    EXPECT_EQ(MemoryDisk::getInstance(0)->getGray8BuffNum(), 6);
}

TEST_F(MemoryDiskFixture, SeventhColourPictureWithoutConsumerIsRefusedAfterAboutOneSecond)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(1);
    for (int i = 0; i < 6; ++i)
    {
        std::vector<unsigned char> vec = colourPicture(4, 2, static_cast<unsigned char>(i));
        EXPECT_TRUE(pcDisk->addDIB(vec.data(), 4, 2));
    }
    std::vector<unsigned char> vecLast = colourPicture(4, 2, 99);
    const auto tStart = std::chrono::steady_clock::now();
    // All six colour buffers are prepared and nothing consumes them. The seventh add waits about a
    // second, between 900 and 2500 ms, then fails.
    EXPECT_FALSE(pcDisk->addDIB(vecLast.data(), 4, 2));
    const long long nMS = elapsedMS(tStart);
    EXPECT_GE(nMS, 900);
    EXPECT_LT(nMS, 2500);

    EXPECT_EQ(pcDisk->getDIBPreparedNum(), 6);
    EXPECT_EQ(pcDisk->getDIBIdleNum(), 0);
    // The six accepted pictures come out in the order they were added. The refused marker 99 never
    // appears.
    for (int i = 0; i < 6; ++i)
    {
        MemoryDisk::DIB* pcDIB = pcDisk->requestDIB();
        ASSERT_NE(pcDIB, nullptr);
        EXPECT_EQ(pcDIB->getDIB()[0], i);
        pcDisk->releaseDIB(pcDIB);
    }
}

TEST_F(MemoryDiskFixture, FullColourPoolDoesNotDelayGray)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(2);
    std::vector<unsigned char> vec = colourPicture(4, 2, 1);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pcDisk->addDIB(vec.data(), 4, 2));
    std::vector<unsigned char> vecGray(8, 9);
    const auto tStart = std::chrono::steady_clock::now();
    // The colour and gray pools are independent. A full colour pool does not slow a gray add or
    // request, which finish within 500 ms together.
    EXPECT_TRUE(pcDisk->addGray8(vecGray.data(), 4, 2));
    MemoryDisk::Gray8* pcGray8 = pcDisk->requestGray8();
    EXPECT_LT(elapsedMS(tStart), 500);
    ASSERT_NE(pcGray8, nullptr);
    pcDisk->releaseGray8(pcGray8);
    // Another disk is not touched either.
    EXPECT_EQ(MemoryDisk::getInstance(3)->getDIBIdleNum(), 6);
}

TEST_F(MemoryDiskFixture, RequestOnEmptyDiskGivesNullAfterAboutOneSecond)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(0);
    auto tStart = std::chrono::steady_clock::now();
    // An empty queue makes each request wait about a second, then return null without moving any
    // buffer to processing.
    EXPECT_EQ(pcDisk->requestDIB(), nullptr);
    EXPECT_GE(elapsedMS(tStart), 900);
    EXPECT_LT(elapsedMS(tStart), 2500);
    tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(pcDisk->requestGray8(), nullptr);
    EXPECT_GE(elapsedMS(tStart), 900);
    EXPECT_EQ(pcDisk->getDIBProcessingNum(), 0);
    EXPECT_EQ(pcDisk->getGray8ProcessingNum(), 0);
}

TEST_F(MemoryDiskFixture, PicturesComeOutInTheOrderTheyWentIn)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(3);
    const int anWidth[3] = {3, 4, 5};
    for (int i = 0; i < 3; ++i)
    {
        // Gray pictures of 3×1, 4×2 and 5×3 are packed. The last byte sits at index width × height
        // − 1, for example 5 × 3 − 1 = 14.
        std::vector<unsigned char> vec(static_cast<size_t>(anWidth[i]) * (i + 1), static_cast<unsigned char>(10 + i));
        ASSERT_TRUE(pcDisk->addGray8(vec.data(), anWidth[i], i + 1));
    }
    for (int i = 0; i < 3; ++i)
    {
        MemoryDisk::Gray8* pcGray8 = pcDisk->requestGray8();
        ASSERT_NE(pcGray8, nullptr);
        EXPECT_EQ(pcGray8->getWidth(), anWidth[i]);
        EXPECT_EQ(pcGray8->getHeight(), i + 1);
        EXPECT_EQ(pcGray8->getGray8()[anWidth[i] * (i + 1) - 1], 10 + i);
        pcDisk->releaseGray8(pcGray8);
    }
}

TEST_F(MemoryDiskFixture, BuffersKeepTheirMemoryAndGrowToExactlyWhatIsNeeded)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(4);
    // Returns the buffer a picture of that size went into.
    auto cycle = [pcDisk](int nWidth, int nHeight) {
        std::vector<unsigned char> vec = colourPicture(nWidth, nHeight, 7);
        EXPECT_TRUE(pcDisk->addDIB(vec.data(), nWidth, nHeight));
        MemoryDisk::DIB* pcDIB = pcDisk->requestDIB();
        pcDisk->releaseDIB(pcDIB);
        return pcDIB;
    };
    std::map<MemoryDisk::DIB*, unsigned char*> mapMemory;
    for (int i = 0; i < 6; ++i)
    {
        MemoryDisk::DIB* pcDIB = cycle(200, 100);
        ASSERT_NE(pcDIB, nullptr);
        // A 200×100 colour picture needs 600 bytes per row, already padded, so 60000 bytes.
        EXPECT_EQ(pcDIB->m_nBuffLen, 60000);
        mapMemory[pcDIB] = pcDIB->getDIB();
    }
    // Six cycles landed in six different buffers, so a released buffer goes behind the other idle
    // ones.
    ASSERT_EQ(mapMemory.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        MemoryDisk::DIB* pcDIB = cycle(100, 50);
        ASSERT_EQ(mapMemory.count(pcDIB), 1u);
        // A smaller 100×50 picture reuses the same memory, and the buffer keeps its 60000-byte
        // length.
        EXPECT_EQ(pcDIB->getDIB(), mapMemory[pcDIB]);
        EXPECT_EQ(pcDIB->m_nBuffLen, 60000);
        EXPECT_EQ(pcDIB->getWidth(), 100);
        EXPECT_EQ(pcDIB->getHeight(), 50);
    }
    MemoryDisk::DIB* pcDIB = cycle(300, 100);
    // A 300×100 picture needs 900 × 100 bytes, and the buffer grows to exactly 90000.
    EXPECT_EQ(pcDIB->m_nBuffLen, 90000);
    EXPECT_EQ(pcDIB->getWidth(), 300);
}

TEST_F(MemoryDiskFixture, SmallPicturesOccupyPaddedColourAndPackedGrayRows)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(5);
    // Disk 5 is used by no other test here, so its buffers are fresh.
    std::vector<unsigned char> vecColour(32);
    for (int i = 0; i < 32; ++i)
        vecColour[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> vecGray(10, 3);
    // A width of 5 gives 15 colour bytes padded to 16 per row, so 32 bytes for two rows. The gray
    // picture stays packed at 5 × 2 = 10 bytes.
    ASSERT_TRUE(pcDisk->addDIB(vecColour.data(), 5, 2));
    ASSERT_TRUE(pcDisk->addGray8(vecGray.data(), 5, 2));
    MemoryDisk::DIB* pcDIB = pcDisk->requestDIB();
    MemoryDisk::Gray8* pcGray8 = pcDisk->requestGray8();
    ASSERT_TRUE(pcDIB && pcGray8);
    EXPECT_EQ(pcDIB->m_nBuffLen, 32);
    EXPECT_EQ(pcGray8->m_nBuffLen, 10);
    EXPECT_EQ(memcmp(pcDIB->getDIB(), vecColour.data(), 32), 0);
    pcDisk->releaseDIB(pcDIB);
    pcDisk->releaseGray8(pcGray8);
}

TEST_F(MemoryDiskFixture, CountsFollowAPictureThroughTheDisk)
{
    MemoryDisk* pcDisk = MemoryDisk::getInstance(1);
    std::vector<unsigned char> vec = colourPicture(2, 2, 0);
    ASSERT_TRUE(pcDisk->addDIB(vec.data(), 2, 2));
    // An add moves a buffer from idle to prepared.
    EXPECT_EQ(pcDisk->getDIBIdleNum(), 5);
    EXPECT_EQ(pcDisk->getDIBPreparedNum(), 1);
    MemoryDisk::DIB* pcDIB = pcDisk->requestDIB();
    ASSERT_NE(pcDIB, nullptr);
    // A request moves the buffer from prepared to processing, and the idle count is unchanged.
    EXPECT_EQ(pcDisk->getDIBPreparedNum(), 0);
    EXPECT_EQ(pcDisk->getDIBProcessingNum(), 1);
    EXPECT_EQ(pcDisk->getDIBIdleNum(), 5);
    // A release returns the buffer to idle, and the gray pool is never touched.
    pcDisk->releaseDIB(pcDIB);
    EXPECT_EQ(pcDisk->getDIBProcessingNum(), 0);
    EXPECT_EQ(pcDisk->getDIBIdleNum(), 6);
    EXPECT_EQ(pcDisk->getGray8IdleNum(), 6);

    // Pictures without pixels are refused at once.
    EXPECT_FALSE(pcDisk->addDIB(nullptr, 2, 2));
    EXPECT_FALSE(pcDisk->addGray8(vec.data(), 0, 2));
    // Neither refused add leaves a prepared picture in either queue.
    EXPECT_EQ(pcDisk->getDIBPreparedNum() + pcDisk->getGray8PreparedNum(), 0);
}
