// The conversion steps in a task of the engine: the engine finds the four
// libraries in the baseArithm folder beside the program, the test source
// fills a Gray8 picture and one run of the task goes through all four.

#include <gtest/gtest.h>

#include <QApplication>

#include "EngineTaskUtil.h"

using enginetest::errors;
using enginetest::stepItem;

namespace {

// The test source writes a 16 x 8 Gray8 picture (x + y + frame) under id 5.
QString project(const QString& strItems)
{
    return enginetest::testSourceTask(QStringLiteral("convert"), QStringLiteral("gray"), 16, 8, QStringLiteral("Gray8"),
                                      5, strItems);
}

using ConvertInTask = enginetest::TaskFixture;

TEST_F(ConvertInTask, EachStepRunsOnce)
{
    const QString strItems =
        // Gray8 5 -> colour 7.
        stepItem("Nivo_BlankImage", "图像操作", "新增图像",
                 QStringLiteral("<OPType>1</OPType><SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID>"
                                "<DstPicType>0</DstPicType><DstPicID>7</DstPicID><DstName>c</DstName>"
                                "<DstDescribe></DstDescribe><UseCUDA>0</UseCUDA>")) +
        // Colour 7 -> its red plane in Gray8 8.
        stepItem("Nivo_ColorTools", "图像操作", "RGB色彩处理",
                 QStringLiteral("<SrcPicID>7</SrcPicID><UseCUDA>0</UseCUDA><OPType>0</OPType><OutType>0</OutType>"
                                "<CrType>0</CrType><CH1ID>8</CH1ID><CH1Name>r</CH1Name>")) +
        // Fast blur of radius 0 changes nothing; the run must still succeed.
        stepItem("Nivo_ImageClarify", "图像操作", "图像增强/去噪",
                 QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>8</SrcPicID><UseCUDA>0</UseCUDA>"
                                "<ArithmType>5</ArithmType><ArithmParam>0,1,1,1,1,1,1</ArithmParam>")) +
        // Gray8 8 to 0 / 1.
        stepItem("Nivo_LabelOps", "区域处理", "基本算法",
                 QStringLiteral("<SrcPicID>8</SrcPicID><Arithm>4</Arithm><Param>0,0,0,0,1,0.5</Param>"));
    TaskInfo* pcTask = load(project(strItems));
    ASSERT_NE(nullptr, pcTask);
    ASSERT_EQ(4, pcTask->getTaskItem()->size());

    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
    ParamDIB* pcDIB = pcRAZ->requestParamDIBMap()->value(7, nullptr);
    ASSERT_NE(nullptr, pcDIB);
    EXPECT_EQ(16, pcDIB->getWidth());
    ParamGray8* pcOut = pcRAZ->requestParamGray8Map()->value(8, nullptr);
    ASSERT_NE(nullptr, pcOut);
    ASSERT_EQ(16, pcOut->getWidth());
    ASSERT_EQ(8, pcOut->getHeight());
    // Frame 1: the value x + y + 1 is never 0.
    for (int i = 0; i < 16 * 8; ++i)
        ASSERT_EQ(1, pcOut->getGray8()[i]) << i;
}

TEST_F(ConvertInTask, GpuFlaggedClarifyEndsWithTheGpuText)
{
    TaskInfo* pcTask = load(
        project(stepItem("Nivo_ImageClarify", "图像操作", "图像增强/去噪",
                         QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>1</UseCUDA>"
                                        "<ArithmType>1</ArithmType><ArithmParam>1,2,1,1,1,1,1</ArithmParam>"))));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    const QStringList lstErrors = errors();
    ASSERT_EQ(1, lstErrors.size());
    EXPECT_TRUE(lstErrors.at(0).contains(QStringLiteral("GPU not available: "))) << lstErrors.at(0).toStdString();
    ParamGray8* pcGray = TaskInfoTestAccess::store(pcTask)->requestParamGray8Map()->value(5, nullptr);
    ASSERT_NE(nullptr, pcGray);
    // Frame 1 unchanged: x + y + 1.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(x + y + 1, pcGray->getGray8()[y * 16 + x]);
}

} // namespace

int main(int argc, char** argv)
{
    return enginetest::runTests<QApplication>(argc, argv);
}
