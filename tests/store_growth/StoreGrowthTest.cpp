// Every step plug-in run 200 times on one store, as a task runs it cycle after
// cycle: after the first run the ids of every map of the store stay as they
// are, and a run that returns an error text leaves the ids and the pictures'
// bytes as they were before it. A row marked as creating adds values on its
// first run (the reason is in the comments of the tables); every other row
// adds nothing at all, not even on its first run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace {

typedef std::vector<unsigned char> Bytes;

const int W = 128;
const int H = 96;

// ---------------------------------------------------------------- the store

// The ids of the eleven maps, in the store's order.
typedef std::vector<std::vector<int>> IdSets;

template <class T>
std::vector<int> keysOf(const QMap<int, T*>* pMap)
{
    return std::vector<int>(pMap->keyBegin(), pMap->keyEnd());
}

IdSets idSets(StepDataHub* pcRAZ)
{
    return {keysOf(pcRAZ->requestParamDIBMap()),    keysOf(pcRAZ->requestParamGray8Map()),
            keysOf(pcRAZ->requestParamGray16Map()), keysOf(pcRAZ->requestParamPointsMap()),
            keysOf(pcRAZ->requestParamLinesMap()),  keysOf(pcRAZ->requestParamPolysMap()),
            keysOf(pcRAZ->requestParamAreasMap()),  keysOf(pcRAZ->requestParamStringsMap()),
            keysOf(pcRAZ->requestParamLongsMap()),  keysOf(pcRAZ->requestParamDoublesMap()),
            keysOf(pcRAZ->requestParamBoolsMap())};
}

std::string describe(const IdSets& ids)
{
    static const char* const s_apchKinds[] = {"DIB",   "Gray8",   "Gray16", "Points",  "Lines", "Polys",
                                              "Areas", "Strings", "Longs",  "Doubles", "Bools"};
    std::string str;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i].empty())
            continue;
        str += std::string(s_apchKinds[i]) + ":";
        for (int nID : ids[i])
            str += " " + std::to_string(nID);
        str += "; ";
    }
    return str.empty() ? "(empty)" : str;
}

// Size and bytes of every picture, by kind and id.
typedef std::map<std::pair<int, int>, Bytes> PictureBytes;

PictureBytes pictureBytes(StepDataHub* pcRAZ)
{
    PictureBytes map;
    auto keep = [&map](int nKind, int nID, const void* pv, size_t nBytes, int w, int h) {
        Bytes& v = map[{nKind, nID}];
        v.resize(2 * sizeof(int));
        std::memcpy(v.data(), &w, sizeof(int));
        std::memcpy(v.data() + sizeof(int), &h, sizeof(int));
        if (pv != nullptr)
            v.insert(v.end(), static_cast<const unsigned char*>(pv), static_cast<const unsigned char*>(pv) + nBytes);
    };
    for (auto it = pcRAZ->requestParamDIBMap()->cbegin(); it != pcRAZ->requestParamDIBMap()->cend(); ++it)
    {
        const int w = it.value()->getWidth(), h = it.value()->getHeight();
        keep(0, it.key(), it.value()->getDIB(), static_cast<size_t>((w * 3 + 3) & ~3) * h, w, h);
    }
    for (auto it = pcRAZ->requestParamGray8Map()->cbegin(); it != pcRAZ->requestParamGray8Map()->cend(); ++it)
    {
        const int w = it.value()->getWidth(), h = it.value()->getHeight();
        keep(1, it.key(), it.value()->getGray8(), static_cast<size_t>(w) * h, w, h);
    }
    for (auto it = pcRAZ->requestParamGray16Map()->cbegin(); it != pcRAZ->requestParamGray16Map()->cend(); ++it)
    {
        const int w = it.value()->getWidth(), h = it.value()->getHeight();
        keep(2, it.key(), it.value()->getGray16(), static_cast<size_t>(w) * h * 2, w, h);
    }
    return map;
}

// ---------------------------------------------------------------- pictures

// The main picture: a ramp ((x + y + 1) & 255) with a dark 32 x 24 block at
// (40, 30), as Gray8 under id 5 and as colour under id 6.
unsigned char scene(int x, int y)
{
    if (x >= 40 && x < 72 && y >= 30 && y < 54)
        return 20;
    return static_cast<unsigned char>((x + y + 1) & 255);
}

void putGray8(StepDataHub* pcRAZ, int nID, const QImage& cGray)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(cGray.width(), cGray.height());
    for (int y = 0; y < cGray.height(); ++y)
        std::memcpy(pc->getGray8() + static_cast<size_t>(y) * cGray.width(), cGray.constScanLine(y), cGray.width());
}

void putDIB(StepDataHub* pcRAZ, int nID, const QImage& cGray)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(cGray.width(), cGray.height());
    const int nStride = (cGray.width() * 3 + 3) & ~3;
    std::memset(pc->getDIB(), 0, static_cast<size_t>(nStride) * cGray.height());
    for (int y = 0; y < cGray.height(); ++y)
        for (int x = 0; x < cGray.width(); ++x)
            for (int c = 0; c < 3; ++c)
                pc->getDIB()[static_cast<size_t>(y) * nStride + 3 * x + c] =
                    static_cast<unsigned char>(cGray.constScanLine(y)[x] + 10 * c);
}

// An 8-bit picture with a gray palette whose pixel (x, y) is fnValue(x, y)
// (as the template files of the steps are).
template <typename Fn>
QImage indexed8(int w, int h, Fn fnValue)
{
    QImage cGray(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cGray.scanLine(y)[x] = static_cast<uchar>(fnValue(x, y));
    static const QVector<QRgb> s_vGrays = [] {
        QVector<QRgb> v(256);
        for (int i = 0; i < 256; ++i)
            v[i] = qRgb(i, i, i);
        return v;
    }();
    return cGray.convertToFormat(QImage::Format_Indexed8, s_vGrays);
}

QImage readersPicture(const char* pchName)
{
    const QImage c(QStringLiteral(STORE_GROWTH_READERS_DATA "/") + QLatin1String(pchName) + QStringLiteral(".png"));
    return c.convertToFormat(QImage::Format_Grayscale8);
}

// Fills a store and the row's folder with what a row's configs read.
typedef bool (*Fill)(StepDataHub* pcRAZ, const QString& strDir);

// Ids 5 (Gray8) and 6 (colour), and in the folder: g.bmp, a 20 x 20 gray cut
// of the scene at (20, 20); b.bmp, a 16 x 16 template of 0 and 1; s1.bmp and
// s2.bmp, 16 x 16 cuts at (20, 16) and (60, 40); box.tmpl, a contour template
// of the dark block; t.bmp, a 32 x 32 cut at (30, 20).
bool fillScene(StepDataHub* pcRAZ, const QString& strDir)
{
    const QImage cScene = indexed8(W, H, scene);
    putGray8(pcRAZ, 5, cScene);
    putDIB(pcRAZ, 6, cScene);
    const QDir d(strDir);
    auto cut = [&cScene](int x0, int y0, int n) { return cScene.copy(x0, y0, n, n); };
    QFile cTmpl(d.filePath(QStringLiteral("box.tmpl")));
    return cut(20, 20, 20).save(d.filePath(QStringLiteral("g.bmp")), "BMP") &&
           indexed8(16, 16, [](int x, int) { return x < 8 ? 1 : 0; })
               .save(d.filePath(QStringLiteral("b.bmp")), "BMP") &&
           cut(20, 16, 16).save(d.filePath(QStringLiteral("s1.bmp")), "BMP") &&
           cut(60, 40, 16).save(d.filePath(QStringLiteral("s2.bmp")), "BMP") &&
           cut(30, 20, 32).save(d.filePath(QStringLiteral("t.bmp")), "BMP") &&
           cut(24, 14, 64).save(d.filePath(QStringLiteral("box_source.bmp")), "BMP") &&
           cTmpl.open(QIODevice::WriteOnly) &&
           cTmpl.write("<maskImageName></maskImageName><maskSourceImageName>box_source.bmp</maskSourceImageName>"
                       "<sourceImageName>box_source.bmp</sourceImageName><DrawInfo></DrawInfo>"
                       "<ExecuteParam>50,500,50,0</ExecuteParam>") > 0;
}

bool fillDataMatrix(StepDataHub* pcRAZ, const QString&)
{
    putGray8(pcRAZ, 1, readersPicture("dm_ascii"));
    return pcRAZ->getParamGray8(1)->getWidth() > 0;
}

bool fillQrCode(StepDataHub* pcRAZ, const QString&)
{
    putGray8(pcRAZ, 1, readersPicture("qr"));
    return pcRAZ->getParamGray8(1)->getWidth() > 0;
}

// text_lines under id 1 and the English trained data as
// <dir>/tessdata/eng.traineddata.
bool fillText(StepDataHub* pcRAZ, const QString& strDir)
{
    putGray8(pcRAZ, 1, readersPicture("text_lines"));
    QDir().mkpath(strDir + QStringLiteral("/tessdata"));
    return pcRAZ->getParamGray8(1)->getWidth() > 0 && QFile::link(QStringLiteral(STORE_GROWTH_ENG_TRAINEDDATA),
                                                                  strDir + QStringLiteral("/tessdata/eng.traineddata"));
}

// ---------------------------------------------------------------- the table

// How a step's rows come out of its config.
enum Traits
{
    kPlain = 0,
    // Template files in the folder: a row with them missing fails.
    kTemplateFiles = 1,
    // Refuses to run when the GPU is asked for (the test machines have none).
    kRefusesGpu = 2,
    // A negative output id leaves that output out: the run succeeds and
    // creates the step's other output.
    kNegativeLeavesOut = 4,
};

// A step, its config as its own tests and tasks write it (%DIR is the row's
// temporary folder), the source id item and the output id item as written
// (null: the step works in place). Rows: the config as it stands (it
// succeeds and, with an output, creates it on the first run); the source id
// one the store does not hold and one that is not a number, the output id
// negative, and by the traits the template files missing and the GPU asked
// for (these fail and add nothing); a mask id the store does not hold (runs
// without a mask, as the config as it stands).
struct StepCase
{
    const char* pchStep; // plug-in lib<step>.so
    Fill fnFill;
    const char* pchConfig;
    const char* pchSource;
    const char* pchOutput;
    int nTraits;
};

const char kEdgeGrip[] = "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName>"
                         "<OutVertID>15</OutVertID><OutGraphicName>line</OutGraphicName><OutGraphicID>16</OutGraphicID>"
                         "<SegInfo>10,1</SegInfo><Threshold>5</Threshold><DarkToBright>0</DarkToBright>"
                         "<DenoiseWidth>3</DenoiseWidth><BorderType>0</BorderType><ScanType>0</ScanType>"
                         "<ROI>10,10,60,40,0.00</ROI>";

const StepCase s_astSteps[] = {
    {"BackMap", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>20</DstPicID>"
     "<DstName>map</DstName><TmplFile>%DIR/t.bmp</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
     "<AccDeg>2</AccDeg><ROIs>10,10,100,70</ROIs>",
     "<SrcPicID>5<", "<DstPicID>20<", kTemplateFiles},
    {"BarRead", fillQrCode,
     "<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstStrID>11</DstStrID><DstName>bar</DstName>"
     "<DstDescribe></DstDescribe>",
     "<SrcPicID>1<", "<DstStrID>11<", kPlain},
    {"BinaryAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><TmplFilePath>%DIR/b.bmp</TmplFilePath>"
     "<ROI>10,10,100,70</ROI><UseCUDA>0</UseCUDA><Arithm>0</Arithm><Transform>0,0,0.00</Transform>"
     "<MatchParam>0,0,128,2</MatchParam>",
     "<SrcPicID>5<", nullptr, kTemplateFiles | kRefusesGpu},
    {"BinarySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>21</Output><OutputName>bin</OutputName>"
     "<MatchParam>0,0,128,1</MatchParam><SplitStr>-</SplitStr><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
     "<Templates>%DIR/b.bmp[:]B</Templates><ROIs>0,0,40,40|80,20,40,40</ROIs>",
     "<SrcPicID>5<", "<Output>21<", kTemplateFiles},
    {"BlankImage", fillScene,
     "<OPType>1</OPType><SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstPicType>0</DstPicType>"
     "<DstPicID>7</DstPicID><DstName>c</DstName><DstDescribe></DstDescribe><UseCUDA>0</UseCUDA>",
     "<SrcPicID>5<", "<DstPicID>7<", kPlain},
    {"BoundBox", fillScene, "<SrcPicID>5</SrcPicID><AreaID>11</AreaID><AreaName>box</AreaName><DstVal>-1</DstVal>",
     "<SrcPicID>5<", "<AreaID>11<", kPlain},
    {"ColorTools", fillScene,
     "<SrcPicID>6</SrcPicID><UseCUDA>0</UseCUDA><OPType>0</OPType><OutType>0</OutType><CrType>0</CrType>"
     "<CH1ID>8</CH1ID><CH1Name>r</CH1Name>",
     "<SrcPicID>6<", "<CH1ID>8<", kRefusesGpu},
    {"DmCodeRead", fillDataMatrix,
     "<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstStrID>10</DstStrID><Timeout>3000</Timeout>"
     "<DstName>dm</DstName><DstDescribe></DstDescribe>",
     "<SrcPicID>1<", "<DstStrID>10<", kPlain},
    {"EdgeAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><ROI>20,20,80,50,0.00</ROI>"
     "<UseCUDA>0</UseCUDA><SegInfo>10,1</SegInfo><Threshold>20</Threshold><DarkToBright>0</DarkToBright>"
     "<DenoiseWidth>2</DenoiseWidth><Transform>0,0,90.000</Transform>",
     "<SrcPicID>5<", nullptr, kRefusesGpu},
    // Two outputs, points and line: either id may be negative to leave it out.
    {"EdgeGrip", fillScene, kEdgeGrip, "<SrcPicID>5<", "<OutVertID>15<", kNegativeLeavesOut},
    {"EdgeProbe", fillScene,
     "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><MaskPicType>0</MaskPicType>"
     "<MaskPicID>-1</MaskPicID><UseCUDA>0</UseCUDA><ArithmType>1</ArithmType>"
     "<ArithmParam>20,0.500,0</ArithmParam>",
     "<SrcPicID>5<", nullptr, kPlain},
    {"FineLocate", fillScene,
     "<SrcPicID>5</SrcPicID><Output>22</Output><OutputName>pose</OutputName>"
     "<TmplFilePath>%DIR/t.bmp</TmplFilePath><MatchParam>3,1,1,10.0,0.01</MatchParam><Fast>0</Fast>",
     "<SrcPicID>5<", "<Output>22<", kTemplateFiles},
    {"FissureScan", fillScene,
     "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>14</DstPicID><DstName>marks</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,1,0,128,50,0,0,10,0.90</Params>",
     "<SrcPicID>5<", "<DstPicID>14<", kRefusesGpu},
    {"GrayAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
     "<TmplFilePath>%DIR/g.bmp</TmplFilePath><ROI1>20,20,20,20</ROI1><ROI2>10,10,100,70</ROI2>"
     "<UseCUDA>0</UseCUDA><Transform>0,0,0.000</Transform><MatchParam>1,0,0</MatchParam>",
     "<SrcPicID>5<", nullptr, kTemplateFiles | kRefusesGpu},
    {"GraySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>23</Output><OutputName>ids</OutputName>"
     "<MatchParam>0,0</MatchParam><SplitStr>,</SplitStr><UseCUDA>0</UseCUDA>"
     "<Templates>%DIR/s1.bmp[:]one[|]%DIR/s2.bmp[:]two</Templates><ROIs>12,8,32,32</ROIs>",
     "<SrcPicID>5<", "<Output>23<", kTemplateFiles},
    {"ImageClarify", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>0</UseCUDA><ArithmType>5</ArithmType>"
     "<ArithmParam>0,1,1,1,1,1,1</ArithmParam>",
     "<SrcPicID>5<", nullptr, kPlain},
    {"ImageWarp", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>0</UseCUDA>"
     "<Transform>0,0,0.00,100,100,1,0</Transform>",
     "<SrcPicID>5<", nullptr, kRefusesGpu},
    {"LabelOps", fillScene, "<SrcPicID>5</SrcPicID><Arithm>4</Arithm><Param>0,0,0,0,1,0.5</Param>", "<SrcPicID>5<",
     nullptr, kPlain},
    {"MarkAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><ROINum>1</ROINum>"
     "<ROI1>0,0,64,48</ROI1><UseCUDA>0</UseCUDA><Scale>0</Scale><BlackObj>1</BlackObj>"
     "<ObjPosType>0</ObjPosType><Threshold>60</Threshold><Transform>0,0,0.000</Transform>",
     "<SrcPicID>5<", nullptr, kPlain},
    {"RegionSeek", fillScene,
     "<SrcPicID>5</SrcPicID><AreaID>10</AreaID><AreaName>areas</AreaName><StartY>128</StartY>"
     "<EndY>255</EndY><MinArea>10</MinArea><MaxArea>-1</MaxArea><MaxAreaNum>999</MaxAreaNum>"
     "<ToLarge>0</ToLarge>",
     "<SrcPicID>5<", "<AreaID>10<", kPlain},
    // Its source is fetched as the store does: its source rows are among the rows below.
    {"ShapeLocate", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>9</Output><OutputName>pose</OutputName>"
     "<TemplateInfo>%DIR/box.tmpl|50,500,50,0</TemplateInfo><TemplateID>77</TemplateID>"
     "<UseCUDA>0</UseCUDA><ROIs>10,10,100,70</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     nullptr, "<Output>9<", kTemplateFiles | kRefusesGpu},
    {"SurfaceEven", fillScene,
     "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstBoolID>13</DstBoolID><DstName>even</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,2,5,-1,0.0</Params>",
     "<SrcPicID>5<", "<DstBoolID>13<", kPlain},
    // The font is the template file here.
    {"TextRead", fillText,
     "<SrcPicID>1</SrcPicID><FontLib>%DIR/tessdata/eng.traineddata</FontLib><OutputStrID>12</OutputStrID>"
     "<OutputName>text</OutputName><ROIs>0,0,60,30</ROIs>",
     "<SrcPicID>1<", "<OutputStrID>12<", kTemplateFiles},
    {"ToneTools", fillScene,
     "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><MaskPicType>0</MaskPicType>"
     "<MaskPicID>-1</MaskPicID><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
     "<ArithmParam>0.005,0.005,128,0.50,0,1.00</ArithmParam><ROIs>0,0,8,4</ROIs>",
     "<SrcPicID>5<", nullptr, kPlain},
    {"findFlatZone", fillScene,
     "<SrcPicID>5</SrcPicID><OutputName>flat</OutputName><OutputDescribe></OutputDescribe>"
     "<ResultPicID>12</ResultPicID><ArithmParam>3,100</ArithmParam>",
     "<SrcPicID>5<", "<ResultPicID>12<", kPlain},
};

enum Outcome
{
    kSucceeds,
    kFails
};

struct Row
{
    std::string strName; // trace name
    std::string strStep;
    Fill fnFill;
    std::string strConfig; // %DIR: the row's temporary folder
    Outcome eOutcome;
    // The first run adds values (why: in the comments of the tables); the
    // runs after it add nothing. Other rows add nothing at all.
    bool bCreates;
};

// Rows beside the generated ones.
const struct
{
    const char* pchName;
    const char* pchStep;
    const char* pchConfig;
    Outcome eOutcome;
    bool bCreates;
} s_astOtherRows[] = {
    // A gray crop: a new picture on the first run.
    {"BlankImageCrop", "BlankImage",
     "<OPType>2</OPType><SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><ROI>2,2,8,8</ROI>"
     "<DstPicType>1</DstPicType><DstPicID>8</DstPicID><DstName>c</DstName><DstDescribe></DstDescribe>"
     "<UseCUDA>0</UseCUDA>",
     kSucceeds, true},
    // The three planes of another colour space: new pictures on the first run.
    {"ColorToolsThreeChannels", "ColorTools",
     "<SrcPicID>6</SrcPicID><OPType>0</OPType><OutType>0</OutType><CrType>1</CrType><CH1ID>11</CH1ID><CH2ID>12</CH2ID>"
     "<CH3ID>13</CH3ID><SelectedCr>200,100,50</SelectedCr>",
     kSucceeds, true},
    {"ColorToolsAdjust", "ColorTools",
     "<SrcPicID>6</SrcPicID><OPType>1</OPType><GammaR>50</GammaR><GammaG>50</GammaG><GammaB>50</GammaB>"
     "<WhiteBalanceR>50</WhiteBalanceR><WhiteBalanceG>50</WhiteBalanceG><WhiteBalanceB>50</WhiteBalanceB>",
     kSucceeds, false},
    {"ImageClarifyDenoiseInARegion", "ImageClarify",
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>0</UseCUDA><ArithmType>1</ArithmType>"
     "<ArithmParam>1,2,1,1,1,1,1</ArithmParam><ROIs>30,20,20,16</ROIs>",
     kSucceeds, false},
    {"LabelOpsFillFromPoints", "LabelOps",
     "<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>0,0,0,9</Param><Points>2,2;15,5</Points>", kSucceeds, false},
    // The store functions a script calls fetch as the store does: a script
    // creates what it asks for under its ids on the first run (a copy into
    // picture 30; point list 1; the list 7 it only counts).
    {"ScriptCopiesAPicture", "ScriptStep", "<LUAScript>local p, w, h = getGray8(5)\nsetGray8(30, p, w, h)</LUAScript>",
     kSucceeds, true},
    {"ScriptAddsPoints", "ScriptStep", "<LUAScript>addPoint(1, 3, 4) setPoint(1, 0, 7, 8)</LUAScript>", kSucceeds,
     true},
    {"ScriptCountsAMissingList", "ScriptStep", "<LUAScript>n = getPointNum(7)</LUAScript>", kSucceeds, true},
    {"ScriptError", "ScriptStep", "<LUAScript>local p = getGray8(5) error('bad', 0)</LUAScript>", kFails, false},
    // ShapeLocate fetches its source as the store does: a source id the
    // store does not hold is created empty on the first run (the pose is
    // then the empty picture's centre), besides the pose; a run that fails
    // creates neither.
    {"ShapeLocateMissingSource", "ShapeLocate",
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><Output>9</Output>"
     "<TemplateInfo>%DIR/box.tmpl|50,500,50,0</TemplateInfo><TemplateID>78</TemplateID>"
     "<UseCUDA>0</UseCUDA><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     kSucceeds, true},
    {"ShapeLocateMissingSourceAndTemplate", "ShapeLocate",
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><Output>9</Output>"
     "<TemplateInfo>%DIR/none.tmpl|50,500,50,0</TemplateInfo><TemplateID>79</TemplateID>"
     "<UseCUDA>0</UseCUDA><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     kFails, false},
};

// The text with its first pchFrom replaced by pchTo (which must be there).
std::string edited(const char* pchText, const char* pchFrom, const std::string& strTo)
{
    std::string str(pchText);
    const size_t nAt = str.find(pchFrom);
    EXPECT_NE(std::string::npos, nAt) << pchFrom << " in " << pchText;
    if (nAt != std::string::npos)
        str.replace(nAt, std::strlen(pchFrom), strTo);
    return str;
}

// The id item with another text: "<Tag>5<" and "x" give "<Tag>x<".
std::string itemWith(const char* pchItem, const char* pchText)
{
    const std::string str(pchItem);
    return str.substr(0, str.find('>') + 1) + pchText + "<";
}

std::vector<Row> rows()
{
    std::vector<Row> v;
    for (const StepCase& c : s_astSteps)
    {
        const std::string strStep(c.pchStep);
        v.push_back({strStep, strStep, c.fnFill, c.pchConfig, kSucceeds, c.pchOutput != nullptr});
        if (c.pchSource != nullptr)
        {
            v.push_back({strStep + "MissingSource", strStep, c.fnFill,
                         edited(c.pchConfig, c.pchSource, itemWith(c.pchSource, "99")), kFails, false});
            v.push_back({strStep + "SourceIdNotANumber", strStep, c.fnFill,
                         edited(c.pchConfig, c.pchSource, itemWith(c.pchSource, "x")), kFails, false});
        }
        // A mask the store does not hold: no mask, and none created.
        if (std::strstr(c.pchConfig, "<MaskPicID>-1<") != nullptr)
            v.push_back({strStep + "MissingMask", strStep, c.fnFill,
                         edited(c.pchConfig, "<MaskPicID>-1<", "<MaskPicID>98<"), kSucceeds, c.pchOutput != nullptr});
        if (c.pchOutput != nullptr)
        {
            const bool bLeftOut = (c.nTraits & kNegativeLeavesOut) != 0;
            v.push_back({strStep + "NegativeOutput", strStep, c.fnFill,
                         edited(c.pchConfig, c.pchOutput, itemWith(c.pchOutput, "-1")), bLeftOut ? kSucceeds : kFails,
                         bLeftOut});
        }
        if (c.nTraits & kTemplateFiles)
            v.push_back({strStep + "MissingTemplate", strStep, c.fnFill, edited(c.pchConfig, "%DIR/", "%DIR/none/"),
                         kFails, false});
        if (c.nTraits & kRefusesGpu)
            v.push_back(
                {strStep + "Gpu", strStep, c.fnFill, edited(c.pchConfig, "<UseCUDA>0<", "<UseCUDA>1<"), kFails, false});
    }
    for (const auto& o : s_astOtherRows)
        v.push_back({o.pchName, o.pchStep, fillScene, o.pchConfig, o.eOutcome, o.bCreates});
    // EdgeGrip's second output left out.
    v.push_back({"EdgeGripNegativeLine", "EdgeGrip", fillScene,
                 edited(kEdgeGrip, "<OutGraphicID>16<", "<OutGraphicID>-1<"), kSucceeds, true});
    return v;
}

const int kRuns = 200;

// The row's config run kRuns times on a fresh store.
void checkRow(const Row& r)
{
    StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(STORE_GROWTH_PLUGIN_DIR), r.strStep.c_str());
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    struct Free
    {
        StepDataHub* p;
        ~Free()
        {
            StepDataHub::deleteInstance(p);
        }
    } cFree{pcRAZ};
    ASSERT_TRUE(r.fnFill(pcRAZ, cDir.path()));
    const QString strConfig = QString::fromStdString(r.strConfig).replace(QStringLiteral("%DIR"), cDir.path());

    const IdSets idsAtStart = idSets(pcRAZ);
    IdSets idsAfterFirst;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        SCOPED_TRACE("run " + std::to_string(nRun + 1));
        const IdSets idsBefore = idSets(pcRAZ);
        const PictureBytes picsBefore = pictureBytes(pcRAZ);
        const QString strResult = cLib.execute(strConfig, pcRAZ);
        const IdSets idsAfter = idSets(pcRAZ);
        ASSERT_EQ(r.eOutcome == kSucceeds, strResult.isEmpty()) << strResult.toStdString();
        if (!strResult.isEmpty())
        {
            ASSERT_EQ(idsBefore, idsAfter) << "before: " << describe(idsBefore) << "\nafter: " << describe(idsAfter);
            ASSERT_TRUE(picsBefore == pictureBytes(pcRAZ)) << "a failed run changed a picture";
        }
        if (nRun == 0)
        {
            idsAfterFirst = idsAfter;
            if (r.bCreates)
                EXPECT_NE(idsAtStart, idsAfterFirst) << "marked as creating, but the first run added nothing";
            else
                ASSERT_EQ(idsAtStart, idsAfterFirst)
                    << "before: " << describe(idsAtStart) << "\nafter: " << describe(idsAfterFirst);
        }
        else
            ASSERT_EQ(idsAfterFirst, idsAfter)
                << "after the first run: " << describe(idsAfterFirst) << "\nnow: " << describe(idsAfter);
    }
}

// The steps of the rows, each once.
std::vector<std::string> steps()
{
    std::vector<std::string> v;
    for (const Row& r : rows())
        if (std::find(v.begin(), v.end(), r.strStep) == v.end())
            v.push_back(r.strStep);
    return v;
}

// One test per step (a program of its own under ctest), over its rows.
class StoreGrowth : public ::testing::TestWithParam<std::string>
{
};

TEST_P(StoreGrowth, IdsSettleAfterTheFirstRunAndFailuresChangeNothing)
{
    int nRows = 0;
    for (const Row& r : rows())
    {
        if (GetParam() != r.strStep)
            continue;
        SCOPED_TRACE(r.strName);
        ++nRows;
        checkRow(r);
    }
    EXPECT_GT(nRows, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, StoreGrowth, ::testing::ValuesIn(steps()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

} // namespace

// The scene of the rows for the other tables of the program.
bool storeGrowthScene(StepDataHub* pcRAZ, const QString& strDir)
{
    return fillScene(pcRAZ, strDir);
}
