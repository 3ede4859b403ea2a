// The registry of a program without a DataSource folder: the six memory
// disks, each bound to the disk of its number.

#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include "ProgramDir.h"
#include "SourceTestUtil.h"

TEST(DataSourceBuiltin, OnlyTheSixMemoryDisksAreListed)
{
    // The check relies on the program folder having no DataSource folder, so that only built-in
    // kinds exist.
    ASSERT_FALSE(QDir(programDir() + "/DataSource").exists());
    const QStringList lstExpected = {"Memory Disk 0", "Memory Disk 1", "Memory Disk 2",
                                     "Memory Disk 3", "Memory Disk 4", "Memory Disk 5"};
    // The map keys come back sorted, so the expected list is in number order.
    EXPECT_EQ(DataSource::getInstance()->getDataSourceInfoMap()->keys(), lstExpected);
}

TEST(DataSourceBuiltin, EachMemoryDiskKindServesItsOwnDisk)
{
    drainDisks();
    for (int n = 0; n < 6; ++n)
    {
        SCOPED_TRACE(n);
        Store cStore = newStore();
        SourcePtr pcSource(DataSource::getInstance()->createDataSourceFromConfigString(
            cStore.get(), dsConfig(QString("Memory Disk %1").arg(n), "Gray8", "2")));
        ASSERT_TRUE(pcSource);
        EXPECT_EQ(pcSource->getLastError(), "");
        // A memory-disk instance's dialog leaves its config empty, and the kind's dialog answers
        // the empty text even when given config text.
        pcSource->showConfigWindow();
        EXPECT_EQ(pcSource->getConfigString(), "");
        DataSource::DataSourceInfo* pcKind =
            DataSource::getInstance()->getDataSourceInfoMap()->value(QString("Memory Disk %1").arg(n));
        ASSERT_NE(pcKind, nullptr);
        EXPECT_EQ(pcKind->showConfigWindow("<X>1</X>"), "");

        std::vector<unsigned char> vecGray(3 * 2, static_cast<unsigned char>(40 + n));
        // A 3 x 2 picture of value 40 + n is put on disk n. Execute must copy it into gray value 2
        // of the store, where index 5 is its last pixel.
        ASSERT_TRUE(MemoryDisk::getInstance(n)->addGray8(vecGray.data(), 3, 2));
        pcSource->start();
        ASSERT_TRUE(pcSource->execute());
        pcSource->stop();
        ParamGray8* pcGray8 = cStore->getParamGray8(2);
        ASSERT_EQ(pcGray8->getWidth(), 3);
        EXPECT_EQ(pcGray8->getGray8()[5], 40 + n);
        // After delivery the disk reports 6 idle and 0 processing.
        EXPECT_EQ(MemoryDisk::getInstance(n)->getGray8IdleNum(), 6);
        EXPECT_EQ(MemoryDisk::getInstance(n)->getGray8ProcessingNum(), 0);
    }
}
