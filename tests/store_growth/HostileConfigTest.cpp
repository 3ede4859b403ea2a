// Config strings that ended the process or held a run for minutes, and
// values at the steps' bounds, through the built plug-ins on the scene
// (Gray8 5 and colour 6, 128 x 96): the process lives, every run returns
// within a few seconds, and a refused run leaves the store as it was.
//
// The bounds: BlankImage cuts and the regions of BackMap and ImageClarify no
// larger than their picture; EdgeGrip 0..500 groups of 0..10 scan lines (its
// dialog's), a rectangle side or ring radius up to the picture's width plus
// height; ImageClarify 60 Lucy-Richardson iterations, 250 least-squares
// sweeps, a box radius of 2^20; FissureScan regions must meet the picture.
// Numbers at the ends of the int range (thresholds, region corners, offsets,
// sampling steps) run or are refused without overflowing: in the
// address,undefined build a row that overflows or shifts too far shows as a
// sanitizer report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include "StepPluginLib.h"
#include "StepScene.h"
#include "StoreDigest.h"

namespace {

using namespace stepscene;

const char kFormat[] = "Format of config string are invalid.";
const char kConfigError[] = "Config string contain some error.";
const char kEdgeGripError[] = "Invlid config string.";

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

// A run takes at most this long (refusals take microseconds, the accepted
// runs here well under a second, also with the sanitizers).
const qint64 kMaxRunMs = 5000;

struct Hostile
{
    const char* pchStep;
    std::string strConfig; // %DIR: the row's temporary folder
    const char* pchResult; // the error text; null: the run succeeds
};

std::string crop(const char* pchROI, int nSrcType = 1)
{
    return "<OPType>2</OPType><SrcPicType>" + std::to_string(nSrcType) + "</SrcPicType><SrcPicID>" +
           (nSrcType == 0 ? "6" : "5") + "</SrcPicID><ROI>" + pchROI +
           "</ROI><DstPicType>1</DstPicType><DstPicID>8</DstPicID><DstName>c</DstName><UseCUDA>0</UseCUDA>";
}

std::string clarify(int nType, const char* pchParams, int nSrcType = 1, const char* pchROIs = nullptr)
{
    std::string str = "<SrcPicType>" + std::to_string(nSrcType) + "</SrcPicType><SrcPicID>" +
                      (nSrcType == 0 ? "6" : "5") + "</SrcPicID><UseCUDA>0</UseCUDA><ArithmType>" +
                      std::to_string(nType) + "</ArithmType><ArithmParam>" + pchParams + "</ArithmParam>";
    if (pchROIs != nullptr)
        str += std::string("<ROIs>") + pchROIs + "</ROIs>";
    return str;
}

std::string grip(int nBorder, const char* pchSegInfo, const char* pchROI)
{
    return "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName><OutVertID>15</OutVertID>"
           "<OutGraphicName>line</OutGraphicName><OutGraphicID>16</OutGraphicID><SegInfo>" +
           std::string(pchSegInfo) +
           "</SegInfo><Threshold>5</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>3</DenoiseWidth>"
           "<BorderType>" +
           std::to_string(nBorder) + "</BorderType><ScanType>0</ScanType><ROI>" + pchROI + "</ROI>";
}

std::string backMap(const char* pchROIs)
{
    return "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>20</DstPicID>"
           "<DstName>map</DstName><TmplFile>%DIR/t.bmp</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
           "<AccDeg>2</AccDeg><ROIs>" +
           std::string(pchROIs) + "</ROIs>";
}

std::string fissures(const char* pchROIs)
{
    return "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>14</DstPicID><DstName>marks</DstName>"
           "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,1,0,128,50,0,0,10,0.90</Params><ROIs>" +
           std::string(pchROIs) + "</ROIs>";
}

const std::vector<Hostile>& table()
{
    static const std::vector<Hostile> s_v = {
        // A float of 2^31 converted to int gave a radius the picture cannot
        // hold: std::length_error ended the process.
        {"LabelOps", "<SrcPicID>5</SrcPicID><Arithm>10</Arithm><Param>0,0,0,0,2147483647,1</Param>", nullptr},
        {"LabelOps", "<SrcPicID>5</SrcPicID><Arithm>9</Arithm><Param>0,0,0,0,2147483647,1</Param>", nullptr},
        {"LabelOps", "<SrcPicID>5</SrcPicID><Arithm>10</Arithm><Param>0,0,0,0,2147483647,0.5</Param>", nullptr},

        // A cut of the ROI's size whatever the source: 20 s and 1.9 GB.
        {"BlankImage", crop("2,3,200000000,5"), kConfigError},
        {"BlankImage", crop("0,0,2147483647,8", 0), kConfigError},
        {"BlankImage", crop("-5,-5,129,96"), kConfigError},
        {"BlankImage", crop("-5,-5,128,97", 0), kConfigError},
        {"BlankImage", crop("-5,-5,128,96"), nullptr},

        // Iterations without bound: 36 s for 10000.
        {"ImageClarify", clarify(3, "2.9,1.5,6.4,0.8,2.5,1.2,10000"), kFormat},
        {"ImageClarify", clarify(3, "10,1.5,1,1,1,1,2147483647", 0), kFormat},
        {"ImageClarify", clarify(3, "10,1.5,1,1,1,1,61"), kFormat},
        {"ImageClarify", clarify(3, "1,1.5,1,1,1,1,60", 0), nullptr},
        {"ImageClarify", clarify(4, "1,1,1,1,3,1,251"), kFormat},
        {"ImageClarify", clarify(4, "1,1,1,1,3,1,250", 0), nullptr},
        {"ImageClarify", clarify(5, "2147483647,1,1,1,1,1,1"), kFormat},
        {"ImageClarify", clarify(5, "1048577,1,1,1,1,1,1", 0), kFormat},
        {"ImageClarify", clarify(5, "100000,1,1,1,1,1,1"), nullptr},
        {"ImageClarify", clarify(3, "5,1.5,1,1,1,1,5", 1, "0,0,640,104857"), kFormat},

        // Scan lines whose time grows with their square: over 120 s.
        {"EdgeGrip", grip(0, "10,100000", "10,10,60,40,0.00"), kEdgeGripError},
        {"EdgeGrip", grip(0, "501,1", "10,10,60,40,0.00"), kEdgeGripError},
        {"EdgeGrip", grip(0, "1,11", "10,10,60,40,0.00"), kEdgeGripError},
        {"EdgeGrip", grip(0, "-2,-3", "10,10,60,40,0.00"), kEdgeGripError},
        {"EdgeGrip", grip(0, "500,10", "10,10,60,40,0.00"), nullptr},
        // A scan line as long as the rectangle is wide or the ring deep.
        {"EdgeGrip", grip(0, "500,10", "10,10,2147483647,40,0.00"), kEdgeGripError},
        {"EdgeGrip", grip(0, "500,10", "10,10,225,40,0.00"), kEdgeGripError},
        {"EdgeGrip", grip(0, "500,10", "-50,-60,224,224,30.00"), nullptr},
        {"EdgeGrip", grip(1, "500,10", "64,48,10.00,1000000000.00,0.00,6.28"), kEdgeGripError},
        {"EdgeGrip", grip(2, "500,10", "64,48,225.00,10.00,0.00,6.28"), kEdgeGripError},
        {"EdgeGrip", grip(2, "500,10", "64,48,10.00,224.00,0.00,6.28"), nullptr},

        // "Not enough memory." after the output was made.
        {"BackMap", backMap("0,0,2147483647,70"), kFormat},
        {"BackMap", backMap("10,10,100,70|10,10,129,20"), kFormat},
        {"BackMap", backMap("10,10,100,70|-20,-10,128,96"), nullptr},
        {"FissureScan", fissures("-250,80,200,40"), kFormat},
        {"FissureScan", fissures("-250,80,200,40|500,500,20,20|127,0,1,96"), kFormat},
        {"FissureScan", fissures("-250,80,200,40|100,80,200,40"), nullptr},

        // Numbers at the ends of the int range: runs that overflowed or shifted too far.
        // The colour window's bytes of a whole-range region: refused before anything is cut.
        {"DmCodeRead", std::string("<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><ROI>0,0,2147483647,2147483647</ROI>") + kDmCodeRead, kConfigError},
        {"DmCodeRead", std::string("<SrcPicType>0</SrcPicType><SrcPicID>6</SrcPicID><ROI>0,0,2147483647,2147483647</ROI>") + kDmCodeRead, kConfigError},
        // The lowest threshold: every change is an edge.
        {"EdgeAlign", std::string("<Threshold>-2147483648</Threshold><DarkToBright>0</DarkToBright>") + kEdgeAlign, nullptr},
        {"EdgeAlign", std::string("<Threshold>-2147483648</Threshold><DarkToBright>1</DarkToBright>") + kEdgeAlign, nullptr},
        {"EdgeGrip", std::string("<Threshold>-2147483648</Threshold><DarkToBright>0</DarkToBright>") + kEdgeGrip, nullptr},
        {"EdgeGrip", std::string("<Threshold>2147483647</Threshold><DarkToBright>2</DarkToBright>") + kEdgeGrip, nullptr},
        // A region whose far corner is past the int range: refused.
        {"EdgeGrip", std::string("<Threshold>5</Threshold><DarkToBright>0</DarkToBright><ROI>10,2147483647,60,40,0.00</ROI>") + kEdgeGrip, kEdgeGripError},
        {"MarkAlign", std::string("<ROINum>1</ROINum><ROI1>0,2147483647,100,100</ROI1><Transform>0,0,0.000</Transform>") + kMarkAlign, kFormat},
        {"MarkAlign", std::string("<ROINum>2</ROINum><ROI1>0,0,64,48</ROI1><ROI2>2147483600,40,100,30</ROI2><Transform>0,0,0.000</Transform>") + kMarkAlign, kFormat},
        // Offsets at the ends of the range shift everything out.
        {"MarkAlign", std::string("<ROINum>1</ROINum><ROI1>0,0,64,48</ROI1><Transform>2147483647,-2147483648,0.000</Transform>") + kMarkAlign, nullptr},
        {"BinaryAlign", std::string("<ROI>100,2147483647,120,120</ROI><Transform>0,0,0.00</Transform>") + kBinaryAlign, kFormat},
        {"BinaryAlign", std::string("<ROI>10,10,100,70</ROI><Transform>2147483647,2147483647,0.00</Transform>") + kBinaryAlign, nullptr},
        {"GrayAlign", std::string("<ROI2>10,2147483647,100,70</ROI2><MatchParam>1,0,0</MatchParam>") + kGrayAlign, kFormat},
        // A sampling step past any template's size.
        {"GrayAlign", std::string("<ROI2>10,10,100,70</ROI2><MatchParam>1,1,100000</MatchParam>") + kGrayAlign, nullptr},
        {"GrayAlign", std::string("<ROI2>10,10,100,70</ROI2><MatchParam>1,2,-2147483648</MatchParam>") + kGrayAlign, nullptr},
        {"GraySeek", std::string("<MatchParam>2,-2147483648</MatchParam>") + kGraySeek, nullptr},
        {"GraySeek", std::string("<MatchParam>2,2147483647</MatchParam>") + kGraySeek, nullptr},
    };
    return s_v;
}

class HostileConfig : public ::testing::TestWithParam<std::string>
{
};

TEST_P(HostileConfig, ProcessLivesRunsStayShortRefusalsChangeNothing)
{
    StepPluginLib& cLib = stepLib(GetParam());
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    for (const Hostile& h : table())
    {
        if (GetParam() != h.pchStep)
            continue;
        SCOPED_TRACE(h.strConfig);
        SceneStore cStore;
        ASSERT_TRUE(cStore.fill(fillScene));
        const QByteArray baBefore = storeDigest(cStore.store());
        QElapsedTimer cTimer;
        cTimer.start();
        const QString strResult = cLib.execute(cStore.config(h.strConfig), cStore.store());
        EXPECT_LT(cTimer.elapsed(), kMaxRunMs);
        EXPECT_EQ(h.pchResult == nullptr ? "" : h.pchResult, strResult.toStdString());
        if (h.pchResult != nullptr)
        {
            EXPECT_TRUE(baBefore == storeDigest(cStore.store())) << "a refused run changed the store";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileConfig,
                         ::testing::ValuesIn(stepsOf(table(), [](const Hostile& h) { return h.pchStep; })),
                         stepName);

} // namespace
