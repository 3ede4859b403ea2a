// Every step plug-in run 200 times on one store, as a task runs it cycle after
// cycle: after the first run the ids of every map of the store stay as they
// are, and a run that returns an error text leaves the ids and the pictures'
// bytes as they were before it. A row marked as creating adds values on its
// first run (the reason is given beside it); every other row adds nothing at
// all, not even on its first run.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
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
    return {keysOf(pcRAZ->requestParamDIBMap()),     keysOf(pcRAZ->requestParamGray8Map()),
            keysOf(pcRAZ->requestParamGray16Map()),  keysOf(pcRAZ->requestParamPointsMap()),
            keysOf(pcRAZ->requestParamLinesMap()),   keysOf(pcRAZ->requestParamPolysMap()),
            keysOf(pcRAZ->requestParamAreasMap()),   keysOf(pcRAZ->requestParamStringsMap()),
            keysOf(pcRAZ->requestParamLongsMap()),   keysOf(pcRAZ->requestParamDoublesMap()),
            keysOf(pcRAZ->requestParamBoolsMap())};
}

std::string describe(const IdSets& ids)
{
    static const char* const s_apchKinds[] = {"DIB",   "Gray8", "Gray16",  "Points", "Lines", "Polys",
                                              "Areas", "Strings", "Longs", "Doubles", "Bools"};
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

// An 8-bit gray picture of w x h whose pixel (x, y) is fnValue(x, y).
template <typename Fn>
QImage indexed8(int w, int h, Fn fnValue)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> vTable;
    for (int i = 0; i < 256; ++i)
        vTable.append(qRgb(i, i, i));
    img.setColorTable(vTable);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = static_cast<uchar>(fnValue(x, y));
    return img;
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
           indexed8(16, 16, [](int x, int) { return x < 8 ? 1 : 0; }).save(d.filePath(QStringLiteral("b.bmp")), "BMP") &&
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

// text_lines under id 1 and the English trained data as <dir>/tessdata/eng.traineddata.
bool fillText(StepDataHub* pcRAZ, const QString& strDir)
{
    putGray8(pcRAZ, 1, readersPicture("text_lines"));
    QDir().mkpath(strDir + QStringLiteral("/tessdata"));
    return pcRAZ->getParamGray8(1)->getWidth() > 0 &&
           QFile::link(QStringLiteral(STORE_GROWTH_ENG_TRAINEDDATA), strDir + QStringLiteral("/tessdata/eng.traineddata"));
}

// ---------------------------------------------------------------- the table

enum Outcome
{
    kSucceeds,
    kFails
};

struct Row
{
    const char* pchName; // test name
    const char* pchStep; // plug-in lib<step>.so
    Fill fnFill;
    // %DIR is the row's temporary folder.
    const char* pchConfig;
    Outcome eOutcome;
    // The first run adds values (why: in the comment beside the row); the
    // runs after it add nothing.
    bool bCreates;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.pchName;
}

const bool kCreates = true;
const bool kAddsNothing = false;

#define CODE_CONFIG(SRC, DST) \
    "<SrcPicType>1</SrcPicType><SrcPicID>" SRC "</SrcPicID><DstStrID>" DST "</DstStrID><Timeout>3000</Timeout>" \
    "<DstName>code</DstName><DstDescribe></DstDescribe>"
#define TEXT_CONFIG(SRC, DST) \
    "<SrcPicID>" SRC "</SrcPicID><FontLib>%DIR/tessdata/eng.traineddata</FontLib><OutputStrID>" DST "</OutputStrID>" \
    "<OutputName>text</OutputName><ROIs>0,0,420,60</ROIs>"

const Row s_astRows[] = {
    // BackMap: its map is a new picture on the first run.
    {"BackMap", "BackMap", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>20</DstPicID>"
     "<DstName>map</DstName><TmplFile>%DIR/t.bmp</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
     "<AccDeg>2</AccDeg><ROIs>10,10,100,70</ROIs>",
     kSucceeds, kCreates},
    {"BackMapMissingSource", "BackMap", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>20</DstPicID>"
     "<DstName>map</DstName><TmplFile>%DIR/t.bmp</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
     "<AccDeg>2</AccDeg>",
     kFails, kAddsNothing},
    {"BackMapNegativeOutput", "BackMap", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>-1</DstPicID>"
     "<DstName>map</DstName><TmplFile>%DIR/t.bmp</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
     "<AccDeg>2</AccDeg>",
     kFails, kAddsNothing},

    // BarRead: its texts are a new value on the first run.
    {"BarRead", "BarRead", fillQrCode, CODE_CONFIG("1", "11"), kSucceeds, kCreates},
    {"BarReadMissingSource", "BarRead", fillQrCode, CODE_CONFIG("99", "11"), kFails, kAddsNothing},
    {"BarReadNegativeOutput", "BarRead", fillQrCode, CODE_CONFIG("1", "-1"), kFails, kAddsNothing},

    {"BinaryAlign", "BinaryAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><TmplFilePath>%DIR/b.bmp</TmplFilePath><ROI>10,10,100,70</ROI>"
     "<UseCUDA>0</UseCUDA><Arithm>0</Arithm><Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>",
     kSucceeds, kAddsNothing},
    {"BinaryAlignMissingSource", "BinaryAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><TmplFilePath>%DIR/b.bmp</TmplFilePath>"
     "<ROI>10,10,100,70</ROI><UseCUDA>0</UseCUDA><Arithm>0</Arithm><Transform>0,0,0.00</Transform>"
     "<MatchParam>0,0,128,2</MatchParam>",
     kFails, kAddsNothing},

    // BinarySeek: the names found are a new value on the first run.
    {"BinarySeek", "BinarySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>21</Output><OutputName>bin</OutputName>"
     "<MatchParam>0,0,128,1</MatchParam><SplitStr>-</SplitStr><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
     "<Templates>%DIR/b.bmp[:]B</Templates><ROIs>0,0,40,40|80,20,40,40</ROIs>",
     kSucceeds, kCreates},
    {"BinarySeekMissingSource", "BinarySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><Output>21</Output><OutputName>bin</OutputName>"
     "<MatchParam>0,0,128,1</MatchParam><SplitStr>-</SplitStr><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
     "<Templates>%DIR/b.bmp[:]B</Templates><ROIs>0,0,40,40|80,20,40,40</ROIs>",
     kFails, kAddsNothing},
    {"BinarySeekNegativeOutput", "BinarySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>-1</Output><OutputName>bin</OutputName>"
     "<MatchParam>0,0,128,1</MatchParam><SplitStr>-</SplitStr><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
     "<Templates>%DIR/b.bmp[:]B</Templates><ROIs>0,0,40,40|80,20,40,40</ROIs>",
     kFails, kAddsNothing},

    // BlankImage: the colour copy is a new picture on the first run.
    {"BlankImage", "BlankImage", fillScene,
     "<OPType>1</OPType><SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstPicType>0</DstPicType>"
     "<DstPicID>7</DstPicID><DstName>c</DstName><DstDescribe></DstDescribe><UseCUDA>0</UseCUDA>",
     kSucceeds, kCreates},
    {"BlankImageMissingSource", "BlankImage", fillScene,
     "<OPType>1</OPType><SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><DstPicType>0</DstPicType>"
     "<DstPicID>7</DstPicID><DstName>c</DstName><DstDescribe></DstDescribe><UseCUDA>0</UseCUDA>",
     kFails, kAddsNothing},
    {"BlankImageNegativeOutput", "BlankImage", fillScene,
     "<OPType>1</OPType><SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstPicType>0</DstPicType>"
     "<DstPicID>-1</DstPicID><DstName>c</DstName><DstDescribe></DstDescribe><UseCUDA>0</UseCUDA>",
     kFails, kAddsNothing},

    // BoundBox: the box is a new value on the first run.
    {"BoundBox", "BoundBox", fillScene,
     "<SrcPicID>5</SrcPicID><AreaID>11</AreaID><AreaName>box</AreaName><DstVal>-1</DstVal>", kSucceeds, kCreates},
    {"BoundBoxMissingSource", "BoundBox", fillScene,
     "<SrcPicID>99</SrcPicID><AreaID>11</AreaID><AreaName>box</AreaName><DstVal>-1</DstVal>", kFails, kAddsNothing},
    {"BoundBoxNegativeOutput", "BoundBox", fillScene,
     "<SrcPicID>5</SrcPicID><AreaID>-1</AreaID><AreaName>box</AreaName><DstVal>-1</DstVal>", kFails, kAddsNothing},

    // ColorTools: the red plane is a new picture on the first run.
    {"ColorTools", "ColorTools", fillScene,
     "<SrcPicID>6</SrcPicID><UseCUDA>0</UseCUDA><OPType>0</OPType><OutType>0</OutType><CrType>0</CrType>"
     "<CH1ID>8</CH1ID><CH1Name>r</CH1Name>",
     kSucceeds, kCreates},
    {"ColorToolsMissingSource", "ColorTools", fillScene,
     "<SrcPicID>99</SrcPicID><UseCUDA>0</UseCUDA><OPType>0</OPType><OutType>0</OutType><CrType>0</CrType>"
     "<CH1ID>8</CH1ID><CH1Name>r</CH1Name>",
     kFails, kAddsNothing},
    {"ColorToolsNegativeOutput", "ColorTools", fillScene,
     "<SrcPicID>6</SrcPicID><UseCUDA>0</UseCUDA><OPType>0</OPType><OutType>0</OutType><CrType>0</CrType>"
     "<CH1ID>-1</CH1ID><CH1Name>r</CH1Name>",
     kFails, kAddsNothing},

    // DmCodeRead: its texts are a new value on the first run.
    {"DmCodeRead", "DmCodeRead", fillDataMatrix, CODE_CONFIG("1", "10"), kSucceeds, kCreates},
    {"DmCodeReadMissingSource", "DmCodeRead", fillDataMatrix, CODE_CONFIG("99", "10"), kFails, kAddsNothing},
    {"DmCodeReadNegativeOutput", "DmCodeRead", fillDataMatrix, CODE_CONFIG("1", "-1"), kFails, kAddsNothing},

    {"EdgeAlign", "EdgeAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><ROI>20,20,80,50,0.00</ROI>"
     "<UseCUDA>0</UseCUDA><SegInfo>10,1</SegInfo><Threshold>20</Threshold><DarkToBright>0</DarkToBright>"
     "<DenoiseWidth>2</DenoiseWidth><Transform>0,0,90.000</Transform>",
     kSucceeds, kAddsNothing},
    {"EdgeAlignMissingSource", "EdgeAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><DstType>0</DstType><ROI>20,20,80,50,0.00</ROI>"
     "<UseCUDA>0</UseCUDA><SegInfo>10,1</SegInfo><Threshold>20</Threshold><DarkToBright>0</DarkToBright>"
     "<DenoiseWidth>2</DenoiseWidth><Transform>0,0,90.000</Transform>",
     kFails, kAddsNothing},

    // EdgeGrip: the points and the line are new values on the first run.
    {"EdgeGrip", "EdgeGrip", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName><OutVertID>15</OutVertID>"
     "<OutGraphicName>line</OutGraphicName><OutGraphicID>16</OutGraphicID><SegInfo>10,1</SegInfo>"
     "<Threshold>5</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>3</DenoiseWidth><BorderType>0</BorderType>"
     "<ScanType>0</ScanType><ROI>10,10,60,40,0.00</ROI>",
     kSucceeds, kCreates},
    {"EdgeGripMissingSource", "EdgeGrip", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><OutVertName>pts</OutVertName><OutVertID>15</OutVertID>"
     "<OutGraphicName>line</OutGraphicName><OutGraphicID>16</OutGraphicID><SegInfo>10,1</SegInfo>"
     "<Threshold>5</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>3</DenoiseWidth><BorderType>0</BorderType>"
     "<ScanType>0</ScanType><ROI>10,10,60,40,0.00</ROI>",
     kFails, kAddsNothing},
    // A negative id leaves that output out: the other one is new on the first run.
    {"EdgeGripNegativePoints", "EdgeGrip", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName><OutVertID>-1</OutVertID>"
     "<OutGraphicName>line</OutGraphicName><OutGraphicID>16</OutGraphicID><SegInfo>10,1</SegInfo>"
     "<Threshold>5</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>3</DenoiseWidth><BorderType>0</BorderType>"
     "<ScanType>0</ScanType><ROI>10,10,60,40,0.00</ROI>",
     kSucceeds, kCreates},
    {"EdgeGripNegativeLine", "EdgeGrip", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><OutVertName>pts</OutVertName><OutVertID>15</OutVertID>"
     "<OutGraphicName>line</OutGraphicName><OutGraphicID>-1</OutGraphicID><SegInfo>10,1</SegInfo>"
     "<Threshold>5</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>3</DenoiseWidth><BorderType>0</BorderType>"
     "<ScanType>0</ScanType><ROI>10,10,60,40,0.00</ROI>",
     kSucceeds, kCreates},

    {"EdgeProbe", "EdgeProbe", fillScene,
     "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><MaskPicType>0</MaskPicType><MaskPicID>-1</MaskPicID>"
     "<UseCUDA>0</UseCUDA><ArithmType>1</ArithmType><ArithmParam>20,0.500,0</ArithmParam>",
     kSucceeds, kAddsNothing},
    {"EdgeProbeMissingSource", "EdgeProbe", fillScene,
     "<SrcPicType>0</SrcPicType><SrcPicID>99</SrcPicID><MaskPicType>0</MaskPicType><MaskPicID>-1</MaskPicID>"
     "<UseCUDA>0</UseCUDA><ArithmType>1</ArithmType><ArithmParam>20,0.500,0</ArithmParam>",
     kFails, kAddsNothing},

    // FineLocate: the pose is a new value on the first run.
    {"FineLocate", "FineLocate", fillScene,
     "<SrcPicID>5</SrcPicID><Output>22</Output><OutputName>pose</OutputName><TmplFilePath>%DIR/t.bmp</TmplFilePath>"
     "<MatchParam>3,1,1,10.0,0.01</MatchParam><Fast>0</Fast>",
     kSucceeds, kCreates},
    {"FineLocateMissingSource", "FineLocate", fillScene,
     "<SrcPicID>99</SrcPicID><Output>22</Output><OutputName>pose</OutputName>"
     "<TmplFilePath>%DIR/t.bmp</TmplFilePath><MatchParam>3,1,1,10.0,0.01</MatchParam><Fast>0</Fast>",
     kFails, kAddsNothing},
    {"FineLocateNegativeOutput", "FineLocate", fillScene,
     "<SrcPicID>5</SrcPicID><Output>-1</Output><OutputName>pose</OutputName><TmplFilePath>%DIR/t.bmp</TmplFilePath>"
     "<MatchParam>3,1,1,10.0,0.01</MatchParam><Fast>0</Fast>",
     kFails, kAddsNothing},

    // FissureScan: the marks are a new picture on the first run.
    {"FissureScan", "FissureScan", fillScene,
     "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>14</DstPicID><DstName>marks</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,1,0,128,50,0,0,10,0.90</Params>",
     kSucceeds, kCreates},
    {"FissureScanMissingSource", "FissureScan", fillScene,
     "<SrcPicID>99</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>14</DstPicID><DstName>marks</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,1,0,128,50,0,0,10,0.90</Params>",
     kFails, kAddsNothing},
    {"FissureScanNegativeOutput", "FissureScan", fillScene,
     "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>-1</DstPicID><DstName>marks</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,1,0,128,50,0,0,10,0.90</Params>",
     kFails, kAddsNothing},

    {"GrayAlign", "GrayAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><TmplFilePath>%DIR/g.bmp</TmplFilePath>"
     "<ROI1>20,20,20,20</ROI1><ROI2>10,10,100,70</ROI2><UseCUDA>0</UseCUDA><Transform>0,0,0.000</Transform>"
     "<MatchParam>1,0,0</MatchParam>",
     kSucceeds, kAddsNothing},
    {"GrayAlignMissingSource", "GrayAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><DstType>0</DstType><TmplFilePath>%DIR/g.bmp</TmplFilePath>"
     "<ROI1>20,20,20,20</ROI1><ROI2>10,10,100,70</ROI2><UseCUDA>0</UseCUDA><Transform>0,0,0.000</Transform>"
     "<MatchParam>1,0,0</MatchParam>",
     kFails, kAddsNothing},

    // GraySeek: the names found are a new value on the first run.
    {"GraySeek", "GraySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>23</Output><OutputName>ids</OutputName>"
     "<MatchParam>0,0</MatchParam><SplitStr>,</SplitStr><UseCUDA>0</UseCUDA>"
     "<Templates>%DIR/s1.bmp[:]one[|]%DIR/s2.bmp[:]two</Templates><ROIs>12,8,32,32</ROIs>",
     kSucceeds, kCreates},
    {"GraySeekMissingSource", "GraySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><Output>23</Output><OutputName>ids</OutputName>"
     "<MatchParam>0,0</MatchParam><SplitStr>,</SplitStr><UseCUDA>0</UseCUDA>"
     "<Templates>%DIR/s1.bmp[:]one[|]%DIR/s2.bmp[:]two</Templates><ROIs>12,8,32,32</ROIs>",
     kFails, kAddsNothing},
    {"GraySeekNegativeOutput", "GraySeek", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>-1</Output><OutputName>ids</OutputName>"
     "<MatchParam>0,0</MatchParam><SplitStr>,</SplitStr><UseCUDA>0</UseCUDA>"
     "<Templates>%DIR/s1.bmp[:]one[|]%DIR/s2.bmp[:]two</Templates><ROIs>12,8,32,32</ROIs>",
     kFails, kAddsNothing},

    {"ImageClarify", "ImageClarify", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>0</UseCUDA><ArithmType>5</ArithmType>"
     "<ArithmParam>0,1,1,1,1,1,1</ArithmParam>",
     kSucceeds, kAddsNothing},
    {"ImageClarifyMissingSource", "ImageClarify", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><UseCUDA>0</UseCUDA><ArithmType>5</ArithmType>"
     "<ArithmParam>0,1,1,1,1,1,1</ArithmParam>",
     kFails, kAddsNothing},

    {"ImageWarp", "ImageWarp", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><UseCUDA>0</UseCUDA><Transform>0,0,0.00,100,100,1,0</Transform>",
     kSucceeds, kAddsNothing},
    {"ImageWarpMissingSource", "ImageWarp", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><UseCUDA>0</UseCUDA>"
     "<Transform>0,0,0.00,100,100,1,0</Transform>",
     kFails, kAddsNothing},

    {"LabelOps", "LabelOps", fillScene, "<SrcPicID>5</SrcPicID><Arithm>4</Arithm><Param>0,0,0,0,1,0.5</Param>",
     kSucceeds, kAddsNothing},
    {"LabelOpsMissingSource", "LabelOps", fillScene,
     "<SrcPicID>99</SrcPicID><Arithm>4</Arithm><Param>0,0,0,0,1,0.5</Param>", kFails, kAddsNothing},

    {"MarkAlign", "MarkAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType><ROINum>1</ROINum><ROI1>0,0,64,48</ROI1>"
     "<UseCUDA>0</UseCUDA><Scale>0</Scale><BlackObj>1</BlackObj><ObjPosType>0</ObjPosType><Threshold>60</Threshold>"
     "<Transform>0,0,0.000</Transform>",
     kSucceeds, kAddsNothing},
    {"MarkAlignMissingSource", "MarkAlign", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><DstType>0</DstType><ROINum>1</ROINum>"
     "<ROI1>0,0,64,48</ROI1><UseCUDA>0</UseCUDA><Scale>0</Scale><BlackObj>1</BlackObj><ObjPosType>0</ObjPosType>"
     "<Threshold>60</Threshold><Transform>0,0,0.000</Transform>",
     kFails, kAddsNothing},

    // RegionSeek: the areas are a new value on the first run.
    {"RegionSeek", "RegionSeek", fillScene,
     "<SrcPicID>5</SrcPicID><AreaID>10</AreaID><AreaName>areas</AreaName><StartY>128</StartY><EndY>255</EndY>"
     "<MinArea>10</MinArea><MaxArea>-1</MaxArea><MaxAreaNum>999</MaxAreaNum><ToLarge>0</ToLarge>",
     kSucceeds, kCreates},
    {"RegionSeekMissingSource", "RegionSeek", fillScene,
     "<SrcPicID>99</SrcPicID><AreaID>10</AreaID><AreaName>areas</AreaName><StartY>128</StartY><EndY>255</EndY>"
     "<MinArea>10</MinArea><MaxArea>-1</MaxArea><MaxAreaNum>999</MaxAreaNum><ToLarge>0</ToLarge>",
     kFails, kAddsNothing},
    {"RegionSeekNegativeOutput", "RegionSeek", fillScene,
     "<SrcPicID>5</SrcPicID><AreaID>-1</AreaID><AreaName>areas</AreaName><StartY>128</StartY><EndY>255</EndY>"
     "<MinArea>10</MinArea><MaxArea>-1</MaxArea><MaxAreaNum>999</MaxAreaNum><ToLarge>0</ToLarge>",
     kFails, kAddsNothing},

    // ScriptStep: the store functions a script calls fetch as the store
    // does, so a script creates what it asks for under its ids on the first
    // run (a copy into picture 30; point list 1; the list 7 it only counts).
    {"ScriptCopiesAPicture", "ScriptStep", fillScene,
     "<LUAScript>local p, w, h = getGray8(5)\nsetGray8(30, p, w, h)\n</LUAScript>", kSucceeds, kCreates},
    {"ScriptAddsPoints", "ScriptStep", fillScene,
     "<LUAScript>addPoint(1, 3, 4) setPoint(1, 0, 7, 8)</LUAScript>", kSucceeds, kCreates},
    {"ScriptCountsAMissingList", "ScriptStep", fillScene, "<LUAScript>n = getPointNum(7)</LUAScript>", kSucceeds,
     kCreates},
    {"ScriptError", "ScriptStep", fillScene, "<LUAScript>local p = getGray8(5) error('bad', 0)</LUAScript>", kFails,
     kAddsNothing},

    // ShapeLocate: the pose is a new value on the first run.
    {"ShapeLocate", "ShapeLocate", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>9</Output><OutputName>pose</OutputName>"
     "<TemplateInfo>%DIR/box.tmpl|50,500,50,0</TemplateInfo><TemplateID>77</TemplateID><UseCUDA>0</UseCUDA>"
     "<ROIs>0,0,128,96</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     kSucceeds, kCreates},
    // ShapeLocate fetches its source as the store does: a missing source id
    // is created empty on the first run (nothing is searched, the pose is
    // the empty picture's centre), besides the pose.
    {"ShapeLocateMissingSource", "ShapeLocate", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><Output>9</Output><OutputName>pose</OutputName>"
     "<TemplateInfo>%DIR/box.tmpl|50,500,50,0</TemplateInfo><TemplateID>78</TemplateID><UseCUDA>0</UseCUDA>"
     "<ROIs>0,0,128,96</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     kSucceeds, kCreates},
    {"ShapeLocateNegativeOutput", "ShapeLocate", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>5</SrcPicID><Output>-1</Output><OutputName>pose</OutputName>"
     "<TemplateInfo>%DIR/box.tmpl|50,500,50,0</TemplateInfo><TemplateID>79</TemplateID><UseCUDA>0</UseCUDA>"
     "<ROIs>0,0,128,96</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     kFails, kAddsNothing},
    {"ShapeLocateMissingTemplate", "ShapeLocate", fillScene,
     "<SrcPicType>1</SrcPicType><SrcPicID>99</SrcPicID><Output>9</Output><OutputName>pose</OutputName>"
     "<TemplateInfo>%DIR/none.tmpl|50,500,50,0</TemplateInfo><TemplateID>80</TemplateID><UseCUDA>0</UseCUDA>"
     "<ROIs>0,0,128,96</ROIs><MatchParam>0,30,0,0.7,0.8,50</MatchParam>",
     kFails, kAddsNothing},

    // SurfaceEven: the verdict is a new value on the first run.
    {"SurfaceEven", "SurfaceEven", fillScene,
     "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstBoolID>13</DstBoolID><DstName>even</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,5,10,-1,0.90</Params>",
     kSucceeds, kCreates},
    {"SurfaceEvenMissingSource", "SurfaceEven", fillScene,
     "<SrcPicID>99</SrcPicID><MaskPicID>-1</MaskPicID><DstBoolID>13</DstBoolID><DstName>even</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,5,10,-1,0.90</Params>",
     kFails, kAddsNothing},
    {"SurfaceEvenNegativeOutput", "SurfaceEven", fillScene,
     "<SrcPicID>5</SrcPicID><MaskPicID>-1</MaskPicID><DstBoolID>-1</DstBoolID><DstName>even</DstName>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><Params>0,5,10,-1,0.90</Params>",
     kFails, kAddsNothing},

    // TextRead: the text is a new value on the first run.
    {"TextRead", "TextRead", fillText, TEXT_CONFIG("1", "12"), kSucceeds, kCreates},
    {"TextReadMissingSource", "TextRead", fillText, TEXT_CONFIG("99", "12"), kFails, kAddsNothing},
    {"TextReadNegativeOutput", "TextRead", fillText, TEXT_CONFIG("1", "-1"), kFails, kAddsNothing},

    {"ToneTools", "ToneTools", fillScene,
     "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><MaskPicType>0</MaskPicType><MaskPicID>-1</MaskPicID>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><ArithmParam>0.005,0.005,128,0.50,0,1.00</ArithmParam>"
     "<ROIs>0,0,8,4</ROIs>",
     kSucceeds, kAddsNothing},
    {"ToneToolsMissingSource", "ToneTools", fillScene,
     "<SrcPicType>0</SrcPicType><SrcPicID>99</SrcPicID><MaskPicType>0</MaskPicType><MaskPicID>-1</MaskPicID>"
     "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><ArithmParam>0.005,0.005,128,0.50,0,1.00</ArithmParam>"
     "<ROIs>0,0,8,4</ROIs>",
     kFails, kAddsNothing},

    // findFlatZone: its result is a new picture on the first run.
    {"findFlatZone", "findFlatZone", fillScene,
     "<SrcPicID>5</SrcPicID><OutputName>flat</OutputName><OutputDescribe></OutputDescribe>"
     "<ResultPicID>12</ResultPicID><ArithmParam>3,100</ArithmParam>",
     kSucceeds, kCreates},
    {"findFlatZoneMissingSource", "findFlatZone", fillScene,
     "<SrcPicID>99</SrcPicID><OutputName>flat</OutputName><OutputDescribe></OutputDescribe>"
     "<ResultPicID>12</ResultPicID><ArithmParam>3,100</ArithmParam>",
     kFails, kAddsNothing},
    {"findFlatZoneNegativeOutput", "findFlatZone", fillScene,
     "<SrcPicID>5</SrcPicID><OutputName>flat</OutputName><OutputDescribe></OutputDescribe>"
     "<ResultPicID>-1</ResultPicID><ArithmParam>3,100</ArithmParam>",
     kFails, kAddsNothing},
};

const int kRuns = 200;

class StoreGrowth : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    StepDataHub* m_pcRAZ = nullptr;
};

TEST_P(StoreGrowth, IdsSettleAfterTheFirstRunAndFailuresChangeNothing)
{
    const Row& r = GetParam();
    StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(STORE_GROWTH_PLUGIN_DIR), r.pchStep);
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    ASSERT_TRUE(r.fnFill(m_pcRAZ, cDir.path()));
    const QString strConfig = QString::fromUtf8(r.pchConfig).replace(QStringLiteral("%DIR"), cDir.path());

    const IdSets idsAtStart = idSets(m_pcRAZ);
    IdSets idsAfterFirst;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        SCOPED_TRACE("run " + std::to_string(nRun + 1));
        const IdSets idsBefore = idSets(m_pcRAZ);
        const PictureBytes picsBefore = pictureBytes(m_pcRAZ);
        const QString strResult = cLib.execute(strConfig, m_pcRAZ);
        const IdSets idsAfter = idSets(m_pcRAZ);
        ASSERT_EQ(r.eOutcome == kSucceeds, strResult.isEmpty()) << strResult.toStdString();
        if (!strResult.isEmpty())
        {
            ASSERT_EQ(idsBefore, idsAfter) << "before: " << describe(idsBefore) << "\nafter: " << describe(idsAfter);
            ASSERT_TRUE(picsBefore == pictureBytes(m_pcRAZ)) << "a failed run changed a picture";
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

INSTANTIATE_TEST_SUITE_P(Steps, StoreGrowth, ::testing::ValuesIn(s_astRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.pchName); });

} // namespace
