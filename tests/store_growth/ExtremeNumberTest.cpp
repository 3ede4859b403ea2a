// Config strings with numbers at the ends of the int range, through the
// built plug-ins: each run returns within a few seconds with the row's
// result, and a refused run leaves the store as it was. Run in the
// address,undefined build, a row that overflows or shifts too far shows as a
// sanitizer report.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"

// The scene of StoreGrowthTest.cpp: a 128 x 96 ramp with a dark block as
// Gray8 under id 5 and as colour under id 6, and in the folder the templates
// g.bmp (20 x 20 gray), b.bmp (16 x 16 of 0 and 1), s1.bmp and s2.bmp
// (16 x 16 gray).
bool storeGrowthScene(StepDataHub* pcRAZ, const QString& strDir);

namespace {

const char kFormatError[] = "Format of config string are invalid.";

const char kEdgeAlign[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
                          "<ROI>20,20,80,50,0.00</ROI><UseCUDA>0</UseCUDA><SegInfo>10,1</SegInfo>"
                          "<DenoiseWidth>2</DenoiseWidth><Transform>0,0,90.000</Transform>";
const char kEdgeGrip[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName>"
                         "<OutVertID>15</OutVertID><OutGraphicName>line</OutGraphicName><OutGraphicID>16</OutGraphicID>"
                         "<SegInfo>10,1</SegInfo><DenoiseWidth>3</DenoiseWidth><BorderType>0</BorderType>"
                         "<ScanType>0</ScanType><ROI>10,10,60,40,0.00</ROI>";
const char kMarkAlign[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><UseCUDA>0</UseCUDA>"
                          "<Scale>0</Scale><BlackObj>1</BlackObj><ObjPosType>0</ObjPosType><Threshold>60</Threshold>";
const char kBinaryAlign[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><TmplFilePath>%DIR/b.bmp</TmplFilePath>"
                            "<UseCUDA>0</UseCUDA><Arithm>0</Arithm><MatchParam>0,0,128,2</MatchParam>";
const char kGrayAlign[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
                          "<TmplFilePath>%DIR/g.bmp</TmplFilePath><UseCUDA>0</UseCUDA><Transform>0,0,0.000</Transform>";
const char kGraySeek[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>23</Output>"
                         "<OutputName>ids</OutputName><SplitStr>,</SplitStr><UseCUDA>0</UseCUDA><ROIs>12,8,32,32</ROIs>"
                         "<Templates>%DIR/s1.bmp[:]one[|]%DIR/s2.bmp[:]two</Templates>";
const char kDmCodeRead[] = "<DstStrID>10</DstStrID><Timeout>3000</Timeout><DstName>dm</DstName>";

struct ExtremeRow
{
    const char* pchName;
    const char* pchStep;
    const char* pchBase;  // the step's config
    const char* pchItems; // the extreme items, before the config's own
    const char* pchResult;
};

const ExtremeRow s_astRows[] = {
    // The colour window's bytes of a whole-range region: refused before anything is cut.
    {"DmCodeReadWholeRangeGray", "DmCodeRead", kDmCodeRead,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><ROI>0,0,2147483647,2147483647</ROI>",
     "Config string contain some error."},
    {"DmCodeReadWholeRangeColour", "DmCodeRead", kDmCodeRead,
     "<SrcPicType>0</SrcPicType><SrcPicID>6</SrcPicID><ROI>0,0,2147483647,2147483647</ROI>",
     "Config string contain some error."},
    // The lowest threshold: every change is an edge.
    {"EdgeAlignLowestThreshold", "EdgeAlign", kEdgeAlign,
     "<Threshold>-2147483648</Threshold><DarkToBright>0</DarkToBright>", ""},
    {"EdgeAlignLowestThresholdDarkToBright", "EdgeAlign", kEdgeAlign,
     "<Threshold>-2147483648</Threshold><DarkToBright>1</DarkToBright>", ""},
    {"EdgeGripLowestThreshold", "EdgeGrip", kEdgeGrip,
     "<Threshold>-2147483648</Threshold><DarkToBright>0</DarkToBright>", ""},
    {"EdgeGripHighestThreshold", "EdgeGrip", kEdgeGrip,
     "<Threshold>2147483647</Threshold><DarkToBright>2</DarkToBright>", ""},
    // A region whose far corner is past the int range: refused.
    {"EdgeGripAtTheLastRow", "EdgeGrip", kEdgeGrip,
     "<Threshold>5</Threshold><DarkToBright>0</DarkToBright><ROI>10,2147483647,60,40,0.00</ROI>",
     "Invlid config string."},
    {"MarkAlignOneMarkAtTheLastRow", "MarkAlign", kMarkAlign,
     "<ROINum>1</ROINum><ROI1>0,2147483647,100,100</ROI1><Transform>0,0,0.000</Transform>", kFormatError},
    {"MarkAlignSecondMarkAtTheLastColumn", "MarkAlign", kMarkAlign,
     "<ROINum>2</ROINum><ROI1>0,0,64,48</ROI1><ROI2>2147483600,40,100,30</ROI2><Transform>0,0,0.000</Transform>",
     kFormatError},
    // Offsets at the ends of the range shift everything out.
    {"MarkAlignOneMarkFarthestOffsets", "MarkAlign", kMarkAlign,
     "<ROINum>1</ROINum><ROI1>0,0,64,48</ROI1><Transform>2147483647,-2147483648,0.000</Transform>", ""},
    {"BinaryAlignAtTheLastRow", "BinaryAlign", kBinaryAlign,
     "<ROI>100,2147483647,120,120</ROI><Transform>0,0,0.00</Transform>", kFormatError},
    {"BinaryAlignFarthestOffsets", "BinaryAlign", kBinaryAlign,
     "<ROI>10,10,100,70</ROI><Transform>2147483647,2147483647,0.00</Transform>", ""},
    {"GrayAlignAtTheLastRow", "GrayAlign", kGrayAlign,
     "<ROI2>10,2147483647,100,70</ROI2><MatchParam>1,0,0</MatchParam>", kFormatError},
    // A sampling step past any template's size.
    {"GrayAlignLargestTolerance", "GrayAlign", kGrayAlign,
     "<ROI2>10,10,100,70</ROI2><MatchParam>1,1,100000</MatchParam>", ""},
    {"GrayAlignLowestTolerance", "GrayAlign", kGrayAlign,
     "<ROI2>10,10,100,70</ROI2><MatchParam>1,2,-2147483648</MatchParam>", ""},
    {"GraySeekLowestTolerance", "GraySeek", kGraySeek, "<MatchParam>2,-2147483648</MatchParam>", ""},
    {"GraySeekHighestTolerance", "GraySeek", kGraySeek, "<MatchParam>2,2147483647</MatchParam>", ""},
};

void PrintTo(const ExtremeRow& r, std::ostream* pOut)
{
    *pOut << r.pchName;
}

class ExtremeNumbers : public ::testing::TestWithParam<ExtremeRow>
{
};

TEST_P(ExtremeNumbers, RunReturnsSoonAndARefusalChangesNothing)
{
    const ExtremeRow& r = GetParam();
    StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(STORE_GROWTH_PLUGIN_DIR), r.pchStep);
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const std::unique_ptr<StepDataHub, void (*)(StepDataHub*)> pcStore(StepDataHub::newInstance(),
                                                                       &StepDataHub::deleteInstance);
    StepDataHub* pcRAZ = pcStore.get();
    ASSERT_TRUE(storeGrowthScene(pcRAZ, cDir.path()));
    QString strConfig = QLatin1String(r.pchItems) + QLatin1String(r.pchBase);
    strConfig.replace(QStringLiteral("%DIR"), cDir.path());

    const QByteArray baBefore = storeDigest(pcRAZ);
    QElapsedTimer cTimer;
    cTimer.start();
    const QString strResult = cLib.execute(strConfig, pcRAZ);
    EXPECT_LT(cTimer.elapsed(), 3000);
    EXPECT_EQ(std::string(r.pchResult), strResult.toStdString());
    if (!strResult.isEmpty())
    {
        EXPECT_EQ(baBefore, storeDigest(pcRAZ)) << "a refused run changed the store";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtremeNumbers, ::testing::ValuesIn(s_astRows),
                         [](const ::testing::TestParamInfo<ExtremeRow>& i) { return std::string(i.param.pchName); });

} // namespace
