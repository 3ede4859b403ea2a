// The data-source registry with plug-ins beside the program, driven through
// the test source, which logs every call it gets.

#include <dlfcn.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include "ProgramDir.h"
#include "SourceTestUtil.h"
#include "memorydiskcallback.h"

namespace
{
// Path of a file in the program's DataSource folder, in the local 8-bit encoding that dlopen
// expects.
QByteArray pluginPath(const char* szFile)
{
    return (programDir() + "/DataSource/" + szFile).toLocal8Bit();
}

// Handle of a plug-in file when the process has loaded it, else null.
void* loadedHandle(const char* szFile)
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process, and never loads
    // it. The reference just taken is dropped right away, so the count stays as before. The handle
    // is still returned for comparison and dlsym, because the process keeps its own reference.
    void* pHandle = dlopen(pluginPath(szFile).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (pHandle != nullptr)
        dlclose(pHandle);
    return pHandle;
}

class DataSourceRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcDS = DataSource::getInstance();
        // The registry must already have loaded the test source. Its log functions are then found
        // by symbol name.
        void* pHandle = loadedHandle("libTestSource.so");
        ASSERT_NE(pHandle, nullptr);
        m_fnLog = reinterpret_cast<const char* (*)()>(dlsym(pHandle, "testSourceLog"));
        m_fnReset = reinterpret_cast<void (*)()>(dlsym(pHandle, "testSourceResetLog"));
        ASSERT_NE(m_fnLog, nullptr);
        ASSERT_NE(m_fnReset, nullptr);
        // Clears the log so each test sees only the calls it caused.
        m_fnReset();
        drainDisks();
    }

    std::string log()
    {
        return m_fnLog();
    }

    SourcePtr create(const QString& strConfig)
    {
        return SourcePtr(m_pcDS->createDataSourceFromConfigString(m_cStore.get(), strConfig));
    }

    DataSource* m_pcDS = nullptr;
    Store m_cStore = newStore();
    const char* (*m_fnLog)() = nullptr;
    void (*m_fnReset)() = nullptr;
};

// Replaces every '#' with the id. ids("remove(#);", 12) gives "remove(12);".
std::string ids(const char* szFormat, int nID)
{
    std::string strText;
    const std::string strID = std::to_string(nID);
    for (const char* pch = szFormat; *pch != '\0'; ++pch)
    {
        if (*pch == '#')
            strText += strID;
        else
            strText += *pch;
    }
    return strText;
}
} // namespace

TEST_F(DataSourceRegistry, ListsPluginsAndMemoryDisksByName)
{
    const QStringList lstExpected = {"Memory Disk 0", "Memory Disk 1", "Memory Disk 2", "Memory Disk 3",
                                     "Memory Disk 4", "Memory Disk 5", "Test Source"};
    // Keys are sorted, so "Test Source" comes after the six memory disks.
    EXPECT_EQ(m_pcDS->getDataSourceInfoMap()->keys(), lstExpected);

    // The plug-in named "Memory Disk 3" was loaded (suffix case ignored) but
    // the built-in kind of that name replaced it.
    EXPECT_NE(loadedHandle("libDisk3.SO"), nullptr);
    DataSource::DataSourceInfo* pcDisk3 = m_pcDS->getDataSourceInfoMap()->value("Memory Disk 3");
    ASSERT_NE(pcDisk3, nullptr);
    // The registry must hold the built-in memory-disk callbacks, not those of the plug-in with the
    // same name.
    EXPECT_EQ(pcDisk3->m_fnRequestPicture, &MemoryDiskCallBack3::MemoryDiskRequestPicture);
    EXPECT_EQ(pcDisk3->m_fnRemoveInstance, &MemoryDiskCallBack3::MemoryDiskRemoveInstance);

    // A library lacking an entry point stays loaded, unregistered; a file not
    // ending in .so is never loaded.
    EXPECT_NE(loadedHandle("libTestSourceBroken.so"), nullptr);
    EXPECT_EQ(loadedHandle("libTestSource.so.off"), nullptr);

    DataSource::DataSourceInfo* pcTest = m_pcDS->getDataSourceInfoMap()->value("Test Source");
    ASSERT_NE(pcTest, nullptr);
    // The registered function must be the plug-in's own exported requestPicture, compared by
    // address.
    EXPECT_EQ(reinterpret_cast<void*>(pcTest->m_fnRequestPicture),
              dlsym(loadedHandle("libTestSource.so"), "requestPicture"));
    EXPECT_EQ(DataSource::getInstance(), m_pcDS);
}

TEST_F(DataSourceRegistry, InstanceIdsCountAcrossKindsAndAreNeverReused)
{
    // BaseID is process-wide. The first id can be predicted as 1 only if no instance was made
    // before this test.
    const bool bFresh = DataSource::BaseID.load() == 1;
    SourcePtr pcFirst = create(dsConfig("Test Source", "RGB", "1"));
    SourcePtr pcSecond = create(dsConfig("Memory Disk 0", "RGB", "2"));
    ASSERT_TRUE(pcFirst && pcSecond);
    const int nFirst = pcFirst->getInstanceID();
    if (bFresh)
    {
        EXPECT_EQ(nFirst, 1);
    }
    // Ids count across kinds: the memory-disk instance takes the next id after the test source.
    EXPECT_EQ(pcSecond->getInstanceID(), nFirst + 1);
    pcFirst.reset();
    SourcePtr pcThird = create(dsConfig("Test Source", "RGB", "1"));
    ASSERT_TRUE(pcThird);
    // Freeing the first instance does not free its id, so the third instance gets nFirst + 2.
    EXPECT_EQ(pcThird->getInstanceID(), nFirst + 2);
    // Only test-source instances log, so the memory-disk instance adds nothing between the
    // entries.
    EXPECT_EQ(log(), ids("setConfig(#);", nFirst) + ids("remove(#);", nFirst) + ids("setConfig(#);", nFirst + 2));
}

TEST_F(DataSourceRegistry, InstanceIdsStayUniqueWhenThreadsCreateInstances)
{
    const int nThreads = 4;
    const int nEach = 200;
    std::vector<std::vector<int>> vecIDs(nThreads);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        vecThreads.emplace_back([this, t, &vecIDs]() {
            for (int i = 0; i < nEach; ++i)
            {
                // Each instance is freed at the end of its iteration, so creation and removal run
                // concurrently across the threads.
                SourcePtr pcSource(m_pcDS->createDataSourceFromConfigString(
                    nullptr, dsConfig(t % 2 == 0 ? "Test Source" : "Memory Disk 1", "RGB", "0")));
                vecIDs[t].push_back(pcSource ? pcSource->getInstanceID() : -1);
            }
        });
    }
    for (std::thread& cThread : vecThreads)
        cThread.join();
    std::set<int> setIDs;
    for (const std::vector<int>& vec : vecIDs)
        setIDs.insert(vec.begin(), vec.end());
    // 800 distinct ids, no failed creation, and a spread of exactly 799 together mean the ids form
    // one unbroken run.
    EXPECT_EQ(setIDs.size(), static_cast<size_t>(nThreads * nEach));
    EXPECT_EQ(setIDs.count(-1), 0u);
    EXPECT_EQ(*setIDs.rbegin() - *setIDs.begin(), nThreads * nEach - 1);
}

TEST_F(DataSourceRegistry, ConfigStringIsReadInAnyTagCaseAndOrder)
{
    const QString strOwn = "<Mode>gray</Mode><Width>5</Width><Height>2</Height>";
    // The same fields in three tag orders and three letter cases. Only tag names ignore case; the
    // kind name itself must match exactly, as the next test shows.
    const QStringList lstConfigs = {
        dsConfig("Test Source", "Gray8", "7", strOwn, "Part", "Top view"),
        "<Config>" + strOwn + "</Config><OutputID>7</OutputID><OutputType>Gray8</OutputType>"
            "<OutputDescribe>Top view</OutputDescribe><OutputName>Part</OutputName><DSName>Test Source</DSName>",
        "<dsname>Test Source</DSNAME><OUTPUTNAME>Part</outputname><OutputDESCRIBE>Top view</outputDescribe>"
            "<outputtype>Gray8</OUTPUTTYPE><OutputId>7</OutputId><CONFIG>" + strOwn + "</config>",
    };
    for (const QString& strConfig : lstConfigs)
    {
        SCOPED_TRACE(strConfig.toStdString());
        Store cStore = newStore();
        SourcePtr pcSource(m_pcDS->createDataSourceFromConfigString(cStore.get(), strConfig));
        ASSERT_TRUE(pcSource);
        // The text inside Config is handed back as written.
        EXPECT_EQ(pcSource->getConfigString(), strOwn);
        EXPECT_EQ(pcSource->getDataType(), "Gray8");
        EXPECT_EQ(pcSource->getDataID(), 7);
        // The output value is created with its name and description as soon as the instance
        // exists, before any execute.
        ASSERT_EQ(cStore->requestParamGray8Map()->size(), 1);
        ParamGray8* pcGray8 = cStore->requestParamGray8Map()->value(7);
        ASSERT_NE(pcGray8, nullptr);
        EXPECT_EQ(pcGray8->getName(), "Part");
        EXPECT_EQ(pcGray8->getDescribe(), "Top view");
        EXPECT_TRUE(pcSource->execute());
        EXPECT_EQ(pcGray8->getWidth(), 5);
        EXPECT_EQ(pcGray8->getHeight(), 2);
    }
}

TEST_F(DataSourceRegistry, UnknownOrMissingKindGivesNoInstance)
{
    // No config, no DSName, wrong letter case, a trailing space, an empty name, and an unclosed
    // DSName tag.
    const QStringList lstConfigs = {
        QString(),
        "<OutputName>a</OutputName><OutputType>RGB</OutputType><OutputID>3</OutputID>",
        dsConfig("test source", "RGB", "3"),
        dsConfig("Test Source ", "RGB", "3"),
        dsConfig("", "RGB", "3"),
        "<DSName>Test Source<OutputID>3</OutputID>",
    };
    const int nNextID = DataSource::BaseID.load();
    for (const QString& strConfig : lstConfigs)
    {
        SCOPED_TRACE(strConfig.toStdString());
        EXPECT_FALSE(create(strConfig));
    }
    EXPECT_EQ(log(), "");
    // A failed creation takes no id and calls nothing in any kind.
    EXPECT_EQ(DataSource::BaseID.load(), nNextID);
    EXPECT_TRUE(m_cStore->requestParamDIBMap()->isEmpty());
}

TEST_F(DataSourceRegistry, InstanceWithoutValidOutputIdNeverDelivers)
{
    // Zero, negative, empty, non-numeric, fractional, and too large for int.
    for (const char* szID : {"0", "-4", "", "x7", "3.5", "99999999999"})
    {
        SCOPED_TRACE(szID);
        m_fnReset();
        SourcePtr pcSource = create(dsConfig("Test Source", "RGB", szID));
        ASSERT_TRUE(pcSource);
        // The instance is still made and configured, but with id 0 and no type. Execute then fails
        // without asking the kind for a picture.
        EXPECT_EQ(pcSource->getDataID(), 0);
        EXPECT_EQ(pcSource->getDataType(), "");
        EXPECT_FALSE(pcSource->execute());
        EXPECT_FALSE(pcSource->execute());
        EXPECT_EQ(log(), ids("setConfig(#);", pcSource->getInstanceID()));
    }
    EXPECT_TRUE(m_cStore->requestParamDIBMap()->isEmpty());
    EXPECT_TRUE(m_cStore->requestParamGray8Map()->isEmpty());
}

TEST_F(DataSourceRegistry, Gray16OutputIsCreatedButNeverRequested)
{
    SourcePtr pcSource = create(dsConfig("Test Source", "Gray16", "12", QString(), "Depth", "16 bit"));
    ASSERT_TRUE(pcSource);
    ASSERT_EQ(m_cStore->requestParamGray16Map()->size(), 1);
    ParamGray16* pcGray16 = m_cStore->requestParamGray16Map()->value(12);
    ASSERT_NE(pcGray16, nullptr);
    // The Gray16 value is created with its name and description, but left at 0 x 0.
    EXPECT_EQ(pcGray16->getWidth(), 0);
    EXPECT_EQ(pcGray16->getHeight(), 0);
    EXPECT_EQ(pcGray16->getName(), "Depth");
    EXPECT_EQ(pcGray16->getDescribe(), "16 bit");
    EXPECT_FALSE(pcSource->execute());
    // Execute fails without calling request at all.
    EXPECT_EQ(log().find("request"), std::string::npos);

    // Other type texts, compared exactly, create nothing and ask nothing.
    SourcePtr pcLower = create(dsConfig("Test Source", "rgb", "13"));
    ASSERT_TRUE(pcLower);
    EXPECT_FALSE(pcLower->execute());
    // "rgb" is not "RGB": no value is created and no picture is requested.
    EXPECT_TRUE(m_cStore->requestParamDIBMap()->isEmpty());
    EXPECT_EQ(log().find("request"), std::string::npos);
}

TEST_F(DataSourceRegistry, ColourPictureIsCopiedRowByRow)
{
    SourcePtr pcSource = create(dsConfig("Test Source", "RGB", "4", "<Mode>rgb</Mode><Width>5</Width><Height>2</Height>"));
    ASSERT_TRUE(pcSource);
    ParamDIB* pcDIB = m_cStore->getParamDIB(4);
    for (int f = 1; f <= 2; ++f)
    {
        ASSERT_TRUE(pcSource->execute());
        ASSERT_EQ(pcDIB->getWidth(), 5);
        ASSERT_EQ(pcDIB->getHeight(), 2);
        const unsigned char* puch = pcDIB->getDIB();
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 5; ++x)
            {
                // Width 5 gives a 16-byte stride. On call f, pixel (x, y) holds blue x + f, green
                // y + f and red f, and padding byte 15 stays 0.
                EXPECT_EQ(puch[y * 16 + 3 * x], (x + f) & 255);
                EXPECT_EQ(puch[y * 16 + 3 * x + 1], (y + f) & 255);
                EXPECT_EQ(puch[y * 16 + 3 * x + 2], f & 255);
            }
            EXPECT_EQ(puch[y * 16 + 15], 0);
        }
    }
    EXPECT_EQ(pcDIB->getName(), "Cam");

    // After resizing to 7 x 3 the stride is 24. On the third call, pixel (6, 2) holds blue 6 + 3
    // and green 2 + 3.
    pcSource->setConfigString("<Width>7</Width><Height>3</Height>");
    ASSERT_TRUE(pcSource->execute());
    EXPECT_EQ(pcDIB->getWidth(), 7);
    EXPECT_EQ(pcDIB->getHeight(), 3);
    EXPECT_EQ(pcDIB->getDIB()[2 * 24 + 3 * 6], (6 + 3) & 255);
    EXPECT_EQ(pcDIB->getDIB()[2 * 24 + 3 * 6 + 1], (2 + 3) & 255);
}

TEST_F(DataSourceRegistry, GrayPictureIsCopiedPacked)
{
    SourcePtr pcSource = create(dsConfig("Test Source", "Gray8", "4", "<Mode>rgb</Mode><Width>5</Width><Height>2</Height>"));
    ASSERT_TRUE(pcSource);
    ASSERT_TRUE(pcSource->execute());
    ParamGray8* pcGray8 = m_cStore->getParamGray8(4);
    ASSERT_EQ(pcGray8->getWidth(), 5);
    ASSERT_EQ(pcGray8->getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pcGray8->getGray8()[y * 5 + x], (x + y + 1) & 255);
}

TEST_F(DataSourceRegistry, MissingPictureIsReleasedOnceAndOldPixelsStay)
{
    SourcePtr pcSource = create(dsConfig("Test Source", "RGB", "6", "<Width>5</Width><Height>2</Height>"));
    ASSERT_TRUE(pcSource);
    const int nID = pcSource->getInstanceID();
    ASSERT_TRUE(pcSource->execute());
    ParamDIB* pcDIB = m_cStore->getParamDIB(6);
    // 32 bytes is two padded rows of 16, the whole 5 x 2 picture.
    const std::vector<unsigned char> vecOld(pcDIB->getDIB(), pcDIB->getDIB() + 32);

    // No picture mode, zero width and zero height. In each case the kind hands back no picture.
    for (const char* szOwn : {"<Mode>none</Mode><Width>5</Width><Height>2</Height>",
                              "<Mode>rgb</Mode><Width>0</Width><Height>2</Height>",
                              "<Mode>rgb</Mode><Width>5</Width><Height>0</Height>"})
    {
        SCOPED_TRACE(szOwn);
        pcSource->setConfigString(szOwn);
        m_fnReset();
        EXPECT_FALSE(pcSource->execute());
        // The empty request is still released exactly once. Execute fails and leaves the earlier
        // size and pixels as they were.
        EXPECT_EQ(log(), ids("request(#,RGB);release(#);", nID));
        EXPECT_EQ(pcDIB->getWidth(), 5);
        EXPECT_EQ(pcDIB->getHeight(), 2);
        EXPECT_EQ(std::vector<unsigned char>(pcDIB->getDIB(), pcDIB->getDIB() + 32), vecOld);
    }
}

TEST_F(DataSourceRegistry, KindSeesSetConfigFirstAndRemoveLast)
{
    SourcePtr pcSource = create(dsConfig("Test Source", "Gray8", "3", "<Mode>gray</Mode>"));
    ASSERT_TRUE(pcSource);
    const int nID = pcSource->getInstanceID();
    pcSource->showConfigWindow();
    EXPECT_EQ(pcSource->getConfigString(), "<Mode>gray</Mode>");
    pcSource->start();
    EXPECT_TRUE(pcSource->execute());
    EXPECT_TRUE(pcSource->execute());
    pcSource->stop();
    pcSource->start();
    EXPECT_TRUE(pcSource->execute());
    pcSource->stop();
    EXPECT_EQ(pcSource->getLastError(), "");
    pcSource.reset();
    // Expected call order: setConfig at creation, setConfig again after the dialog, then start, a
    // request and release per execute, stop, and remove when the instance is destroyed.
    EXPECT_EQ(log(), ids("setConfig(#);setConfig(#);start(#);request(#,Gray8);release(#);request(#,Gray8);"
                         "release(#);stop(#);start(#);request(#,Gray8);release(#);stop(#);remove(#);",
                         nID));

    DataSource::DataSourceInfo* pcTest = m_pcDS->getDataSourceInfoMap()->value("Test Source");
    // The test kind's dialog echoes the config text it is given.
    EXPECT_EQ(pcTest->showConfigWindow("<Width>3</Width>"), "<Width>3</Width>");
}

TEST_F(DataSourceRegistry, MemoryDiskKindDeliversWaitingPicture)
{
    SourcePtr pcSource = create(dsConfig("Memory Disk 2", "RGB", "9"));
    ASSERT_TRUE(pcSource);
    // A row of 1920 bytes is already a multiple of 4, so the picture has no padding and can be
    // compared in one memcmp.
    const int nRow = 640 * 3;
    std::vector<unsigned char> vecPicture(static_cast<size_t>(nRow) * 480);
    for (size_t i = 0; i < vecPicture.size(); ++i)
        vecPicture[i] = static_cast<unsigned char>(i * 7 + 3);
    ASSERT_TRUE(MemoryDisk::getInstance(2)->addDIB(vecPicture.data(), 640, 480));

    ASSERT_TRUE(pcSource->execute());
    ParamDIB* pcDIB = m_cStore->getParamDIB(9);
    ASSERT_EQ(pcDIB->getWidth(), 640);
    ASSERT_EQ(pcDIB->getHeight(), 480);
    EXPECT_EQ(memcmp(pcDIB->getDIB(), vecPicture.data(), vecPicture.size()), 0);
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBIdleNum(), 6);
    EXPECT_EQ(MemoryDisk::getInstance(2)->getDIBProcessingNum(), 0);

    const auto tStart = std::chrono::steady_clock::now();
    // With the disk empty, execute fails only after waiting at least about 900 ms, and the
    // delivered picture stays in place.
    EXPECT_FALSE(pcSource->execute());
    EXPECT_GE(elapsedMS(tStart), 900);
    EXPECT_EQ(pcDIB->getWidth(), 640);
}

TEST_F(DataSourceRegistry, NewDataSourceWithoutDialogKeepsConfig)
{
    QString strConfig = dsConfig("Test Source", "RGB", "1");
    const QString strOld = strConfig;
    // In this run newDataSource returns null and leaves the config text it was passed unchanged.
    EXPECT_EQ(m_pcDS->newDataSource(m_cStore.get(), strConfig), nullptr);
    EXPECT_EQ(strConfig, strOld);
}
