// The step in a task of the engine: the engine finds libToneTools in the
// baseArithm folder beside the program, the test source fills a Gray8 image
// and a single run processes it in the task's store.

#include <gtest/gtest.h>

#include <QApplication>

#include "CUDA_Arithm.h"
#include "EngineTaskUtil.h"

using enginetest::errors;

namespace {

// One task: the test source writes a 16 x 8 Gray8 picture (x + y + frame)
// under id 5, then the step runs with the given config string.
QString project(const QString& strStepConfig)
{
    return enginetest::testSourceTask(QStringLiteral("tone"), QStringLiteral("gray"), 16, 8, QStringLiteral("Gray8"), 5,
                                      enginetest::stepItem("Nivo_ToneTools", "图像操作", "灰度图像处理", strStepConfig));
}

QString stepConfig(int nSrcID, int nUseCuda)
{
    return QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>%1</SrcPicID><MaskPicType>0</MaskPicType>"
                          "<MaskPicID>-1</MaskPicID><UseCUDA>%2</UseCUDA><ArithmType>0</ArithmType>"
                          "<ArithmParam>0.005,0.005,128,0.50,0,1.00</ArithmParam><ROIs>0,0,8,4</ROIs>")
        .arg(nSrcID)
        .arg(nUseCuda);
}

class ToneToolsInTask : public enginetest::TaskFixture
{
protected:
    // Frame f of the test source, inverted in the region and 0 outside.
    static void expectFrame(StepDataHub* pcRAZ, int f)
    {
        ParamGray8* pcGray = pcRAZ->requestParamGray8Map()->value(5, nullptr);
        ASSERT_NE(nullptr, pcGray);
        ASSERT_EQ(16, pcGray->getWidth());
        ASSERT_EQ(8, pcGray->getHeight());
        const unsigned char* p = pcGray->getGray8();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const int nExpected = (x < 8 && y < 4) ? 255 - ((x + y + f) & 255) : 0;
                ASSERT_EQ(nExpected, p[y * 16 + x]) << "frame " << f << " at " << x << "," << y;
            }
    }
};

TEST_F(ToneToolsInTask, SingleRunsProcessTheSourcePicture)
{
    TaskInfo* pcTask = load(project(stepConfig(5, 0)));
    ASSERT_NE(nullptr, pcTask);
    ASSERT_EQ(1, pcTask->getTaskItem()->size());

    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    expectFrame(TaskInfoTestAccess::store(pcTask), 1);

    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    expectFrame(TaskInfoTestAccess::store(pcTask), 2);
}

TEST_F(ToneToolsInTask, GpuSettingWithoutAGpuStillProcesses)
{
    TaskInfo* pcTask = load(project(stepConfig(5, 1)));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    expectFrame(TaskInfoTestAccess::store(pcTask), 1);
    CUDA_Arithm* pcCuda = CUDA_Arithm::getInstance();
    if (!pcCuda->IsUseCUDA())
    {
        EXPECT_STRNE("", pcCuda->getLastError());
    }
}

TEST_F(ToneToolsInTask, MissingSourceIdEndsTheRunWithTheStepError)
{
    TaskInfo* pcTask = load(project(stepConfig(6, 0)));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    const QStringList lstErrors = errors();
    ASSERT_EQ(1, lstErrors.size());
    EXPECT_TRUE(lstErrors.at(0).contains(QString::fromUtf8("灰度图像处理"))) << lstErrors.at(0).toStdString();
    EXPECT_TRUE(lstErrors.at(0).endsWith(QStringLiteral("Format of config string are invalid.")))
        << lstErrors.at(0).toStdString();
    // The picture of the source is untouched and no image appeared under id 6.
    StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
    EXPECT_FALSE(pcRAZ->requestParamGray8Map()->contains(6));
    ParamGray8* pcGray = pcRAZ->requestParamGray8Map()->value(5, nullptr);
    ASSERT_NE(nullptr, pcGray);
    EXPECT_EQ(1, pcGray->getGray8()[0]);
}

} // namespace

int main(int argc, char** argv)
{
    return enginetest::runTests<QApplication>(argc, argv);
}
