// The built-in step "Nivo_MemoryDisk" that copies a store picture into a disk.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>

#include "SourceTestUtil.h"

namespace
{
class MemoryDiskStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drainDisks();
    }

    // Converts the config to UTF-8 and runs the step on this fixture's store. It returns the
    // step's text result, which is empty on success.
    QString run(const QString& strConfig)
    {
        QByteArray baConfig = strConfig.toUtf8();
        return QString::fromUtf8(MemoryDisk::execute(baConfig.data(), m_cStore.get()));
    }

    // Each test gets a new store, so pictures from one test never reach another.
    Store m_cStore = newStore();
};

QString stepConfig(const QString& strDisk, const QString& strID, const QString& strType)
{
    // The tags are built in the order disk, input ID, input type. The step's parsing does not
    // depend on this order.
    return "<MemDisk>" + strDisk + "</MemDisk><InputID>" + strID + "</InputID><InputType>" + strType +
           "</InputType>";
}

void fillColour(ParamDIB* pcDIB, int nWidth, int nHeight, unsigned char uchValue)
{
    // Resize comes first so the padded buffer exists before it is filled.
    pcDIB->resize(nWidth, nHeight);
    memset(pcDIB->getDIB(), uchValue, static_cast<size_t>((nWidth * 3 + 3) & ~3) * nHeight);
}
} // namespace

TEST_F(MemoryDiskStep, RegistersAsSystemStep)
{
    // Checks the step's fixed ID, display name and class text.
    EXPECT_STREQ(MemoryDisk::getID(), "Nivo_MemoryDisk");
    EXPECT_EQ(MemoryDisk::getName(), QString::fromUtf8("写内存盘"));
    EXPECT_EQ(MemoryDisk::getClass(), QString::fromUtf8("系统"));
    char achConfig[] = "<MemDisk>1</MemDisk>";
    // The config window returns an empty string for this config.
    EXPECT_STREQ(MemoryDisk::showConfigWindow(achConfig, m_cStore.get(), true), "");
}

TEST_F(MemoryDiskStep, BadConfigsGiveTheirMessages)
{
    struct Case
    {
        QString strConfig;
        const char* szMessage;
    };
    // Disk numbers outside 0 to 5 are rejected. A missing or non-numeric disk tag gives the
    // message for disk 0. A bad or missing ID gives the variable message even when the type is
    // also bad, so checks run in the order disk, ID, type. Only an exact "RGB" or "Gray8" is
    // accepted, and the rejected type text is echoed.
    const Case acCases[] = {
        {stepConfig("6", "1", "RGB"), "指定的内存盘:6 不存在."},
        {stepConfig("-1", "1", "RGB"), "指定的内存盘:-1 不存在."},
        {"<InputID>1</InputID><InputType>RGB</InputType>", "指定的内存盘:0 不存在."},
        {stepConfig("two", "1", "RGB"), "指定的内存盘:0 不存在."},
        {stepConfig("2", "x", "RGB"), "指定的输入变量不存在."},
        {stepConfig("2", "x", "Bogus"), "指定的输入变量不存在."},
        {"<MemDisk>2</MemDisk><InputType>RGB</InputType>", "指定的输入变量不存在."},
        {stepConfig("2", "-2", "RGB"), "指定的输入变量不存在."},
        {stepConfig("2", "1", "Gray16"), "不支持的输入数据格式:Gray16"},
        {stepConfig("2", "1", "rgb"), "不支持的输入数据格式:rgb"},
        {stepConfig("2", "1", ""), "不支持的输入数据格式:"},
        {stepConfig("2", "1", "灰度"), "不支持的输入数据格式:灰度"},
    };
    for (const Case& cCase : acCases)
    {
        SCOPED_TRACE(cCase.strConfig.toStdString());
        EXPECT_EQ(run(cCase.strConfig), QString::fromUtf8(cCase.szMessage));
    }
    // The failed runs created no picture in the store and put nothing onto disk 2.
    EXPECT_TRUE(m_cStore->requestParamDIBMap()->isEmpty());
    EXPECT_TRUE(m_cStore->requestParamGray8Map()->isEmpty());
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBPreparedNum(), 0);
    // A null config string reads as empty.
    EXPECT_STREQ(MemoryDisk::execute(nullptr, m_cStore.get()), "指定的内存盘:0 不存在.");
}

TEST_F(MemoryDiskStep, AddsColourPictureThatMemoryDiskSourceDelivers)
{
    ParamDIB* pcDIB = m_cStore->getParamDIB(5);
    // A width of 640 gives 1920 bytes per row, already a multiple of four, so 640 × 3 × 480 bytes
    // covers the whole buffer. The i % 251 pattern makes each row differ.
    fillColour(pcDIB, 640, 480, 0);
    for (int i = 0; i < 640 * 3 * 480; ++i)
        pcDIB->getDIB()[i] = static_cast<unsigned char>(i % 251);
    // Tag names match regardless of case, even when an opening and closing tag differ in case.
    EXPECT_EQ(run("<memdisk>3</MEMDISK><INPUTTYPE>RGB</inputtype><InputId>5</InputId>"), "");
    EXPECT_EQ(MemoryDisk::getInstance(3)->getDIBPreparedNum(), 1);

    Store cConsumer = newStore();
    SourcePtr pcSource(DataSource::getInstance()->createDataSourceFromConfigString(
        cConsumer.get(), dsConfig("Memory Disk 3", "RGB", "1")));
    ASSERT_TRUE(pcSource);
    ASSERT_TRUE(pcSource->execute());
    ParamDIB* pcOut = cConsumer->getParamDIB(1);
    ASSERT_EQ(pcOut->getWidth(), 640);
    ASSERT_EQ(pcOut->getHeight(), 480);
    // The source on disk 3 hands out exactly the bytes the step copied in.
    EXPECT_EQ(memcmp(pcOut->getDIB(), pcDIB->getDIB(), 640 * 3 * 480), 0);
}

TEST_F(MemoryDiskStep, AddsGrayPicture)
{
    ParamGray8* pcGray8 = m_cStore->getParamGray8(7);
    pcGray8->resize(3, 3);
    // A 3×3 gray picture is packed into 9 bytes, so byte 8 is the last pixel.
    memset(pcGray8->getGray8(), 77, 9);
    EXPECT_EQ(run(stepConfig("2", "7", "Gray8")), "");
    MemoryDisk::Gray8* pcBuff = MemoryDisk::getInstance(2)->requestGray8();
    ASSERT_NE(pcBuff, nullptr);
    EXPECT_EQ(pcBuff->getWidth(), 3);
    EXPECT_EQ(pcBuff->getGray8()[8], 77);
    MemoryDisk::getInstance(2)->releaseGray8(pcBuff);
    // A gray run adds only to the gray queue and leaves the colour queue empty.
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBPreparedNum(), 0);
}

TEST_F(MemoryDiskStep, MissingPictureIsCreatedEmptyAndNothingIsAdded)
{
    // IDs 5 and 6 are not in the store. Each run still succeeds, leaves a picture of width 0 under
    // that ID, and adds nothing to disk 3.
    EXPECT_EQ(run(stepConfig("3", "5", "RGB")), "");
    EXPECT_EQ(run(stepConfig("3", "6", "Gray8")), "");
    ASSERT_EQ(m_cStore->requestParamDIBMap()->size(), 1);
    EXPECT_EQ(m_cStore->requestParamDIBMap()->value(5)->getWidth(), 0);
    ASSERT_EQ(m_cStore->requestParamGray8Map()->size(), 1);
    EXPECT_EQ(m_cStore->requestParamGray8Map()->value(6)->getWidth(), 0);
    EXPECT_EQ(MemoryDisk::getInstance(3)->getDIBPreparedNum(), 0);
    EXPECT_EQ(MemoryDisk::getInstance(3)->getGray8PreparedNum(), 0);
}

TEST_F(MemoryDiskStep, SeventhRunOnAFullDiskDropsItsPictureAfterAboutOneSecond)
{
    ParamDIB* pcDIB = m_cStore->getParamDIB(1);
    // Six runs fill all six colour buffers of disk 1, with first bytes 0 to 5.
    for (int i = 0; i < 6; ++i)
    {
        fillColour(pcDIB, 4, 4, static_cast<unsigned char>(i));
        EXPECT_EQ(run(stepConfig("1", "1", "RGB")), "");
    }
    fillColour(pcDIB, 4, 4, 6);
    const auto tStart = std::chrono::steady_clock::now();
    // The seventh run waits about a second for a free buffer. It then drops the picture yet still
    // returns an empty string.
    EXPECT_EQ(run(stepConfig("1", "1", "RGB")), "");
    EXPECT_GE(elapsedMS(tStart), 900);
    EXPECT_LT(elapsedMS(tStart), 2500);
    MemoryDisk* pcDisk = MemoryDisk::getInstance(1);
    ASSERT_EQ(pcDisk->getDIBPreparedNum(), 6);
    // The queue still holds pictures 0 to 5 in order, and marker 6 never arrives.
    for (int i = 0; i < 6; ++i)
    {
        MemoryDisk::DIB* pcBuff = pcDisk->requestDIB();
        ASSERT_NE(pcBuff, nullptr);
        EXPECT_EQ(pcBuff->getDIB()[0], i);
        pcDisk->releaseDIB(pcBuff);
    }
}

TEST_F(MemoryDiskStep, TextBufferGrowsByHalfOnlyForLongerTexts)
{
    // The message prefix is 31 bytes of UTF-8.
    EXPECT_EQ(MemoryDisk::getTextBuffLen(), 1024);
    struct Case
    {
        int nTypeLen;
        int nBuffLen;
    };
    // The text needs 31 + n bytes plus a terminator, and the buffer grows by half only when that
    // doesn't fit. For n = 992, 1024 bytes fit exactly. For n = 993 the buffer grows to 1536, for
    // n = 1505 to 2304, and for n = 3000 (3032 bytes needed) to 3456. A short text at n = 10
    // leaves the buffer at 2304, so it never shrinks.
    const Case acCases[] = {{992, 1024}, {993, 1536}, {1504, 1536}, {1505, 2304}, {10, 2304}, {3000, 3456}};
    for (const Case& cCase : acCases)
    {
        SCOPED_TRACE(cCase.nTypeLen);
        const QString strType(cCase.nTypeLen, QChar('a'));
        const QString strResult = run(stepConfig("0", "1", strType));
        // Each result holds the whole type text, with nothing cut at the old buffer size.
        EXPECT_EQ(strResult.toUtf8().size(), 31 + cCase.nTypeLen);
        EXPECT_TRUE(strResult.endsWith(strType));
        EXPECT_EQ(MemoryDisk::getTextBuffLen(), cCase.nBuffLen);
    }
}

TEST_F(MemoryDiskStep, TextsStayIntactWhenEightThreadsFailAtOnce)
{
    const int nThreads = 8;
    const int nRuns = 2000;
    std::atomic<int> nWrong(0);
    std::atomic<bool> bGo(false);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        // Each thread has its own store. All threads spin until the go flag is set, so their runs
        // overlap as much as possible.
        vecThreads.emplace_back([t, &nWrong, &bGo]() {
            Store cStore = newStore();
            while (!bGo.load())
                std::this_thread::yield();
            for (int i = 0; i < nRuns; ++i)
            {
                // Lengths differ per thread and run, so buffers grow at different times.
                const std::string strType =
                    "T" + std::to_string(t) + "-" + std::string(static_cast<size_t>((t * 131 + i * 17) % 1800), static_cast<char>('a' + t));
                QByteArray baConfig =
                    ("<MemDisk>0</MemDisk><InputID>1</InputID><InputType>" + strType + "</InputType>").c_str();
                // The result is compared right after the call. Any text that is mixed with another
                // thread's text or cut short counts as wrong.
                const char* szResult = MemoryDisk::execute(baConfig.data(), cStore.get());
                if (std::string(szResult) != "不支持的输入数据格式:" + strType)
                    ++nWrong;
                // The disk failure alternates with the type failure, so texts of very different
                // lengths pass through at the same time.
                const char* szDisk = MemoryDisk::execute(const_cast<char*>("<MemDisk>7</MemDisk>"), cStore.get());
                if (std::string(szDisk) != "指定的内存盘:7 不存在.")
                    ++nWrong;
            }
        });
    }
    bGo = true;
    for (std::thread& cThread : vecThreads)
        cThread.join();
    EXPECT_EQ(nWrong.load(), 0);
}
