// Two tasks handing camera-sized pictures over through a memory disk: a
// started producer task copies each picture of its source into disk 0, a
// consumer task takes them from "Memory Disk 0".
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TaskTestUtil.h"

using namespace tasktest;

namespace {

const int kWidth = 640;
const int kHeight = 480;

TaskItem memoryDiskStep(int nDisk)
{
    TaskItem cItem;
    cItem.m_strArithmID = QStringLiteral("Nivo_MemoryDisk");
    cItem.m_strOptionStr =
        QStringLiteral("<MemDisk>%1</MemDisk><InputID>1</InputID><InputType>RGB</InputType>").arg(nDisk);
    cItem.m_strClassName = u8("系统");
    cItem.m_strArithmName = u8("写内存盘");
    return cItem;
}

QString diskSource(int nDisk)
{
    return QStringLiteral("<DSName>Memory Disk %1</DSName><OutputName>in</OutputName><OutputDescribe>d</OutputDescribe>"
                          "<OutputType>RGB</OutputType><OutputID>1</OutputID><Config></Config>")
        .arg(nDisk);
}

// The test source's frame number of a picture: its red channel.
int frameOf(StepDataHub* pcRAZ)
{
    ParamDIB* pcDIB = pcRAZ->getParamDIB(1);
    if (pcDIB->getWidth() != kWidth || pcDIB->getHeight() != kHeight)
        return -1;
    return pcDIB->getDIB()[2];
}

} // namespace

TEST_F(TaskFixture, ProducerAndConsumerTasksHandPicturesOverInOrder)
{
    TaskInfo* pcProducer = makeTask({memoryDiskStep(0)}, nullptr, 0);
    ASSERT_TRUE(TaskInfoTestAccess::setSource(pcProducer, sourceConfig("rgb", kWidth, kHeight)));
    TaskInfo* pcConsumer = makeTask({}, nullptr, 1);
    ASSERT_TRUE(TaskInfoTestAccess::setSource(pcConsumer, diskSource(0)));

    pcProducer->startTask();
    std::vector<int> vecFrames;
    for (int i = 0; i < 40; ++i)
    {
        QString strMsg;
        StepDataHub* pcStore = TaskInfoTestAccess::store(pcConsumer);
        pcStore->removeParamDIB(1);
        ASSERT_TRUE(TaskInfoTestAccess::runOnce(pcConsumer, strMsg, false, -1, -1)) << strMsg.toStdString();
        if (pcStore->requestParamDIBMap()->contains(1))
            vecFrames.push_back(frameOf(pcStore));
    }
    pcProducer->stopTask();

    ASSERT_GE(vecFrames.size(), 30u);
    for (size_t i = 0; i < vecFrames.size(); ++i)
    {
        ASSERT_GE(vecFrames[i], 1) << "picture " << i << " has the wrong size";
        if (i > 0)
        {
            // Frame numbers below 256 here: pictures come oldest first, none twice.
            EXPECT_GT(vecFrames[i], vecFrames[i - 1]) << "at " << i;
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}
