// The seven inspection steps in one task of the engine: the engine finds them
// in the baseArithm folder beside the program by their ids, the test source
// fills a Gray8 picture and each run leaves every step's output in the store.

#include <gtest/gtest.h>

#include <QApplication>

#include "EngineTaskUtil.h"

using enginetest::errors;
using enginetest::stepItem;

namespace {

// The test source writes a 128 x 96 Gray8 picture ((x + y + frame) & 255)
// under id 5; the seven steps read it (EdgeProbe changes findFlatZone's
// result in place, last).
QString project()
{
    // Each stepItem call adds one step as plug-in id, class, step name and config text. The ids in
    // the configs link the steps through the store. All but EdgeProbe read picture 5; EdgeProbe
    // takes findFlatZone's output 12, so it is added after it.
    QString str;
    // Gray range 128..255 with at least 10 pixels. On 128 x 96, x + y runs 0..222, so while frame
    // stays small no value wraps past 255. The pixels of 128 and above then form one diagonal
    // band, which is why the test expects exactly one area under id 10.
    str += stepItem("Nivo_RegionSeek", "区域处理", "查找区域",
                    QStringLiteral("<SrcPicID>5</SrcPicID><AreaID>10</AreaID><AreaName>areas</AreaName>"
                                   "<StartY>128</StartY><EndY>255</EndY><MinArea>10</MinArea><MaxArea>-1</MaxArea>"
                                   "<MaxAreaNum>999</MaxAreaNum><ToLarge>0</ToLarge>"));
    // The five doubles under id 11 are centre x, centre y, the two sides and the angle, as the
    // BoundBox tests read them.
    str += stepItem("Nivo_BoundBox", "区域处理", "计算最小外包框",
                    QStringLiteral("<SrcPicID>5</SrcPicID><AreaID>11</AreaID><AreaName>box</AreaName>"
                                   "<DstVal>-1</DstVal>"));
    // The second ArithmParam number is the least area in pixels: in FlatZoneStep, 400 flat pixels
    // pass 400 and fail 401. The result picture 12 has the source size, hence width 128 below.
    str += stepItem("Nivo_findFlatZone", "图像操作", "查找光滑区域",
                    QStringLiteral("<SrcPicID>5</SrcPicID><OutputName>flat</OutputName>"
                                   "<OutputDescribe></OutputDescribe><ResultPicID>12</ResultPicID>"
                                   "<ArithmParam>3,100</ArithmParam>"));
    // SurfaceEven writes one bool under id 13, with no mask (-1) and UseCUDA 0, so the GPU gate
    // lets it compute without a GPU.
    str += stepItem("Nivo_SurfaceEven", "外观检测", "表面均一性",
                    QStringLiteral("<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstBoolID>13</DstBoolID>"
                                   "<DstName>even</DstName><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
                                   "<Params>0,5,10,-1,0.90</Params>"));
    // FissureScan writes a Gray8 picture under id 14; the test only checks that it has the source
    // height of 96.
    str += stepItem("Nivo_FissureScan", "外观检测", "裂(划)痕检测",
                    QStringLiteral("<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>14</DstPicID>"
                                   "<DstName>marks</DstName><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
                                   "<Params>0,1,0,128,50,0,0,10,0.90</Params>"));
    // EdgeGrip scans inside the ROI 10,10,60,40 of the 128 x 96 picture and writes points under 15
    // and one line under 16.
    str += stepItem("Nivo_EdgeGrip", "边界处理", "抓边",
                    QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName>"
                                   "<OutVertDescribe></OutVertDescribe><OutVertID>15</OutVertID>"
                                   "<OutGraphicName>line</OutGraphicName><OutGraphicDescribe></OutGraphicDescribe>"
                                   "<OutGraphicID>16</OutGraphicID><SegInfo>10,1</SegInfo><Threshold>5</Threshold>"
                                   "<DarkToBright>0</DarkToBright><DenoiseWidth>3</DenoiseWidth>"
                                   "<BorderType>0</BorderType><ScanType>0</ScanType><ROI>10,10,60,40,0.00</ROI>"));
    // ArithmType 1 is the Sobel border with contrast 20, the first ArithmParam number, as in
    // CameraSobelBordersEqualCvSobel. EdgeProbe has no output id and writes over its source, so
    // picture 12 ends up as the borders of the flat-zone result.
    str += stepItem("Nivo_EdgeProbe", "边界处理", "边界侦测",
                    QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>12</SrcPicID><MaskPicType>0</MaskPicType>"
                                   "<MaskPicID>-1</MaskPicID><UseCUDA>0</UseCUDA><ArithmType>1</ArithmType>"
                                   "<ArithmParam>20,0.500,0</ArithmParam>"));
    // The test source named gray makes the 128 x 96 Gray8 picture under id 5 that the steps in str
    // read.
    return enginetest::testSourceTask(QStringLiteral("inspect"), QStringLiteral("gray"), 128, 96,
                                      QStringLiteral("Gray8"), 5, str);
}

using InspectInTask = enginetest::TaskFixture;

TEST_F(InspectInTask, AllSevenStepsRunInOneTask)
{
    TaskInfo* pcTask = load(project());
    ASSERT_NE(nullptr, pcTask);
    // Seven items means the loader accepted every stepItem of the project.
    ASSERT_EQ(7, pcTask->getTaskItem()->size());

    // The second run finds every output id already filled by the first. The counts must stay the
    // same, so each step has to replace its output: still one area and one line, not two.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        pcTask->runTaskOnce();
        // errors() gathers the messages the steps report during the run; they are joined into the
        // failure text so that the failing step is named.
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
        // The task's own store holds each step's output by id. Lookups use value(id, nullptr),
        // which reads without inserting, so a missing output shows as null.
        StepDataHub* pcRAZ = TaskInfoTestAccess::store(pcTask);
        ParamAreas* pcAreas = pcRAZ->requestParamAreasMap()->value(10, nullptr);
        ASSERT_NE(nullptr, pcAreas);
        EXPECT_EQ(1, pcAreas->getAreaNum());
        ParamDoubles* pcBox = pcRAZ->requestParamDoublesMap()->value(11, nullptr);
        ASSERT_NE(nullptr, pcBox);
        EXPECT_EQ(5, pcBox->getDoubleNum());
        ParamGray8* pcFlat = pcRAZ->requestParamGray8Map()->value(12, nullptr);
        ASSERT_NE(nullptr, pcFlat);
        EXPECT_EQ(128, pcFlat->getWidth());
        ParamBools* pcEven = pcRAZ->requestParamBoolsMap()->value(13, nullptr);
        ASSERT_NE(nullptr, pcEven);
        EXPECT_EQ(1, pcEven->getBoolNum());
        ParamGray8* pcMarks = pcRAZ->requestParamGray8Map()->value(14, nullptr);
        ASSERT_NE(nullptr, pcMarks);
        EXPECT_EQ(96, pcMarks->getHeight());
        EXPECT_NE(nullptr, pcRAZ->requestParamPointsMap()->value(15, nullptr));
        ParamLines* pcLine = pcRAZ->requestParamLinesMap()->value(16, nullptr);
        ASSERT_NE(nullptr, pcLine);
        EXPECT_EQ(1, pcLine->getLineNum());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return enginetest::runTests<QApplication>(argc, argv);
}
