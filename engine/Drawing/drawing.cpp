/*
 * Turns a drawing step's configuration text into one drawing job for a value of the task's store,
 * and queues it on the view named in the text. execute calls parseConfigString, which reads the
 * View, DataType, DataID and Config items, picks the job class by kind, and copies the value into
 * the job. It then gives the job its store and pushes it into the view's draw option. Later, a
 * consumer calls draw on each job. The picture jobs paint the whole canvas through placeImage,
 * which also records the view's picture-to-view mapping in the shared s_acVSO table. That table is
 * guarded by a mutex and read back through getViewScaleOpt.
 */
#include "drawing.h"
#include "steptext.h"

#include <climits>
#include <cstring>

#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QStringList>

#include "StepDataHub.h"
#include "drawinghelpers.h"
#include "globalfunction.h"

using namespace DrawingHelpers;

namespace {

// One text buffer per thread, so transConfigStr calls on different threads do not share storage.
thread_local StepText t_cText;

// Writable one-byte empty string, returned wherever a char* result carries no text.
char s_achEmpty[1] = {'\0'};

// Bytes of one DIB row: 3 a pixel, padded to a multiple of 4.
qint64 dibRowBytes(int nWidth)
{
    // Rounds up to whole 4-byte words, e.g. width 5: 15 bytes of pixels, (15 + 3) / 4 * 4 = 16
    // bytes a row. The product is taken in 64 bits so large widths do not overflow int.
    return ((3 * static_cast<qint64>(nWidth) + 3) / 4) * 4;
}

unsigned char* copyBytes(const unsigned char* puchSrc, qint64 nBytes)
{
    // A null source or a non-positive size gives nullptr rather than an empty allocation, so draw
    // sees no data and returns early.
    if (puchSrc == nullptr || nBytes <= 0)
        return nullptr;
    unsigned char* puchCopy = new unsigned char[static_cast<size_t>(nBytes)];
    memcpy(puchCopy, puchSrc, static_cast<size_t>(nBytes));
    return puchCopy;
}

// Gray level colours of the overlay mode with colour table.
const unsigned int* colourTable()
{
    struct Table
    {
        unsigned int m_an[256];

        // Collects 0, then each level plus fStep truncated, while not above 255. For example, a
        // step of 51.2 gives 0, 51, 102, 153, 204, 255, because each sum (e.g. 204 + 51.2 = 255.2)
        // truncates back onto a whole level.
        static QVector<int> levels(float fStep)
        {
            QVector<int> vec;
            int n = 0;
            while (n <= 255)
            {
                vec.append(n);
                n = static_cast<int>(static_cast<float>(n) + fStep);
            }
            return vec;
        }

        Table()
        {
            // Entries 0 and 1 are fixed. The rest are filled with blue-green-red combinations in
            // nested order, blue outermost, red innermost.
            m_an[0] = qRgb(0, 0, 0);
            m_an[1] = qRgb(255, 255, 255);
            int nCount = 2;
            const QVector<int> vecBlue = levels(42.666668f);
            const QVector<int> vecGreen = levels(28.444445f);
            const QVector<int> vecRed = levels(51.2f);
            auto inner = [](int n) { return n > 0 && n < 255; };
            // A combination is skipped when all three components are 0 or 255. Filling stops at
            // 256 entries, so later combinations are dropped.
            for (int b : vecBlue)
                for (int g : vecGreen)
                    for (int r : vecRed)
                        if ((inner(b) || inner(g) || inner(r)) && nCount < 256)
                            m_an[nCount++] = qRgb(r, g, b);
        }
    };
    // Built once on first use; each Gray8 job copies it in its constructor.
    static const Table s_cTable;
    return s_cTable.m_an;
}

// Draws a picture onto the whole canvas by the scale and alignment types and
// records the view's mapping; false when the scale type draws nothing.
bool placeImage(QImage* pcCanvas, const QImage& cImage, int nScaleType, int nAlignType, int nViewID)
{
    const int W = pcCanvas->width();
    const int H = pcCanvas->height();
    const int w = cImage.width();
    const int h = cImage.height();
    // Half sizes use integer division, so odd sizes round down; e.g. W = 641 gives hW = 320.
    const int hW = W / 2;
    const int hH = H / 2;
    const int hw = w / 2;
    const int hh = h / 2;

    QRectF cSource;
    Drawing::ViewScaleOpt cVSO;
    switch (nScaleType)
    {
    // Scale type 0 is 1:1. With alignment 0, the canvas-sized window is centred on the picture,
    // e.g. picture 1000x800 on canvas 640x480 takes source (180, 160, 640, 480) and offset (180,
    // 160). Any other alignment takes the top-left window with offset 0.
    case 0:
        if (nAlignType == 0)
        {
            cSource = QRectF(hw - hW, hh - hH, W, H);
            cVSO.m_anOffset[0] = hw - hW;
            cVSO.m_anOffset[1] = hh - hH;
        }
        else
        {
            cSource = QRectF(0, 0, W, H);
        }
        break;
    // Types 1 and 2 keep the aspect ratio, using the width ratio (1) or the height ratio (2) for
    // both axes. The window stays centred: picture 1280 wide on canvas 640 gives r = 2 and fX =
    // 640 - 320 * 2 = 0.
    case 1:
    case 2:
    {
        const float r = nScaleType == 1 ? static_cast<float>(w) / static_cast<float>(W)
                                        : static_cast<float>(h) / static_cast<float>(H);
        const float fX = static_cast<float>(hw) - static_cast<float>(hW) * r;
        const float fY = static_cast<float>(hh) - static_cast<float>(hH) * r;
        cSource = QRectF(fX, fY, static_cast<float>(W) * r, static_cast<float>(H) * r);
        cVSO.m_afScale[0] = r;
        cVSO.m_afScale[1] = r;
        cVSO.m_anOffset[0] = truncToInt(fX);
        cVSO.m_anOffset[1] = truncToInt(fY);
        break;
    }
    // Type 3 stretches the whole picture over the canvas with separate x and y scales and zero
    // offsets.
    case 3:
        cSource = QRectF(0, 0, w, h);
        cVSO.m_afScale[0] = static_cast<float>(w) / static_cast<float>(W);
        cVSO.m_afScale[1] = static_cast<float>(h) / static_cast<float>(H);
        break;
    default:
        // Unknown scale types neither paint nor touch the view's stored mapping.
        return false;
    }

    QPainter cPainter;
    // The mapping is stored even when the painter cannot begin on the canvas.
    if (cPainter.begin(pcCanvas))
    {
        cPainter.drawImage(QRectF(0, 0, W, H), cImage, cSource);
        cPainter.end();
    }
    Drawing::setViewScaleOpt(nViewID, cVSO);
    return true;
}

void clearCanvas(QImage* pcCanvas)
{
    // Zeroes every byte of the canvas so parts the picture leaves uncovered do not keep an earlier
    // frame.
    uchar* puchBits = pcCanvas->bits();
    if (puchBits != nullptr)
        memset(puchBits, 0, static_cast<size_t>(pcCanvas->sizeInBytes()));
}

// nVal is left unchanged unless the whole text parses as a base-10 integer, which lets callers
// keep a default.
bool readInt(const QString& strText, int& nVal)
{
    bool bOK = false;
    const int n = strText.toInt(&bOK, 10);
    if (bOK)
        nVal = n;
    return bOK;
}

// Returns the text between <name> and </name> as GlobalFunction::getBody finds it.
QString item(const QString& strText, const char* pchName)
{
    const QString strName = QLatin1String(pchName);
    return GlobalFunction::getBody(strText, QLatin1Char('<') + strName + QLatin1Char('>'),
                                   QLatin1String("</") + strName + QLatin1Char('>'));
}

// Reads an integer item into a field when its text is a valid integer.
template <class Job, class Setter> void readItem(const QString& strBody, const char* pchName, Job* pcJob, Setter fnSet)
{
    int n = 0;
    if (readInt(item(strBody, pchName), n))
        (pcJob->*fnSet)(n);
}

// Only the integer 1 sets the flag; any other integer clears it; non-integer text leaves it as it
// was.
template <class Job, class Setter> void readFlag(const QString& strBody, const char* pchName, Job* pcJob, Setter fnSet)
{
    int n = 0;
    if (readInt(item(strBody, pchName), n))
        (pcJob->*fnSet)(n == 1);
}

// Draw mode items of the Gray8 and Gray16 jobs.
template <class Job> void readGrayItems(const QString& strBody, Job* pcJob)
{
    readItem(strBody, "Scale", pcJob, &Job::setScaleType);
    readItem(strBody, "Pos", pcJob, &Job::setAlignType);
    // Draw mode, lapped and mask are nested inside a DrawMode item. Without that item only the
    // scale and position items apply.
    const QString strMode = item(strBody, "DrawMode");
    if (strMode.isEmpty())
        return;
    readItem(strMode, "Val", pcJob, &Job::setDrawMode);
    readItem(strMode, "Lapped", pcJob, &Job::setLapped);
    // Mask is "value,colour", e.g. "1,2" sets mask value 1 and colour 2. split returns at least
    // one element even for empty text, so at(0) always exists.
    const QStringList lstMask = item(strMode, "Mask").split(QLatin1Char(','));
    int n = 0;
    if (readInt(lstMask.at(0), n))
        pcJob->setMaskVal(n);
    if (lstMask.size() > 1 && readInt(lstMask.at(1), n))
        pcJob->setMaskColor(n);
}

// The value under a negative id is looked up without creating one.
template <class T> T* findValue(const QMap<int, T*>* pMap, int nID)
{
    // QMap::value does not insert missing keys, unlike the store's get functions.
    return pMap == nullptr ? nullptr : pMap->value(nID, nullptr);
}

} // namespace

// ---------------------------------------------------------------- statics

const char* Drawing::s_ID = "Nivo_Drawing";
// One mapping per view 0..5, each starting at scales 1 and offsets 0.
Drawing::ViewScaleOpt Drawing::s_acVSO[6];
QMutex Drawing::s_cMutexForVSO;

Drawing::ViewScaleOpt::ViewScaleOpt()
{
    m_afScale[0] = 1.0f;
    m_afScale[1] = 1.0f;
    m_anOffset[0] = 0;
    m_anOffset[1] = 0;
}

Drawing::Drawing()
{
}

Drawing::~Drawing()
{
}

// The step's identifier string, shared by all callers.
const char* Drawing::getID()
{
    return s_ID;
}

QString Drawing::getName()
{
    return QString::fromUtf8("绘制对象");
}

QString Drawing::getClass()
{
    return QString::fromUtf8("系统");
}

// Drawing::showConfigWindow lives beside its dialog (dlgdrawingconfig.cpp).

char* Drawing::execute(char* szConfigStr, StepDataHub* pcRAZ)
{
    // A null config pointer is read as empty text, which parseConfigString rejects.
    const QString strConfig = szConfigStr == nullptr ? QString() : QString::fromUtf8(szConfigStr);
    DrawingOpt* pcDO = parseConfigString(strConfig, pcRAZ);
    if (pcDO != nullptr)
    {
        const int nView = pcDO->getViewID();
        GlobalFunction* pcGF = GlobalFunction::getInstance();
        // Each request is paired with a release for the same view number once the job is pushed.
        GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
        if (pcVDO != nullptr)
        {
            // The job keeps the store it was made from, and pushing hands its ownership to the
            // view's draw option. When no option is given, the job is deleted here so it is not
            // leaked.
            pcDO->m_pcRAZ = pcRAZ;
            pcVDO->pushDrawingOpt(pcDO);
            pcGF->releaseViewDrawOption(nView, pcVDO);
        }
        else
        {
            delete pcDO;
        }
    }
    // The step reports no text result whether or not a job was queued.
    return s_achEmpty;
}

char* Drawing::transConfigStr(QString& strConfigStr)
{
    // An empty text returns the shared empty string and leaves the thread's buffer as it was.
    if (strConfigStr.isEmpty())
        return s_achEmpty;
    return t_cText.set(strConfigStr);
}

int Drawing::getTextBuffLen()
{
    return t_cText.size();
}

Drawing::DrawingOpt* Drawing::parseConfigString(QString strCfgStr, StepDataHub* pcRAZ)
{
    // Needs both a config text and a store; otherwise no job is made.
    if (strCfgStr.isEmpty() || pcRAZ == nullptr)
        return nullptr;

    int nView = 0;
    // A missing or invalid View item falls back to view 0, while a missing type or id rejects the
    // whole text.
    if (!readInt(item(strCfgStr, "View"), nView))
        nView = 0;
    const QString strType = item(strCfgStr, "DataType");
    int nType = 0;
    if (strType.isEmpty() || !readInt(strType, nType))
        return nullptr;
    int nID = 0;
    if (!readInt(item(strCfgStr, "DataID"), nID))
        return nullptr;

    // A negative id would make the store create a new value on every run;
    // such an id is only looked up, and a missing value draws nothing.
    const bool bLookUp = nID < 0;
    // The Config body holds the per-kind options. When it is empty, every option keeps its
    // constructor default.
    const QString strBody = item(strCfgStr, "Config");
    DrawingOpt* pcDO = nullptr;
    switch (nType)
    {
    case 0:
    {
        // Each kind returns nullptr before allocating when the value is absent, so a failed lookup
        // never leaves a half-made job.
        ParamDIB* pcVal = bLookUp ? findValue(pcRAZ->requestParamDIBMap(), nID) : pcRAZ->getParamDIB(nID);
        if (pcVal == nullptr)
            return nullptr;
        DIBDrawingOpt* pcJob = new DIBDrawingOpt(nID, pcVal->getDIB(), pcVal->getWidth(), pcVal->getHeight());
        if (!strBody.isEmpty())
        {
            readItem(strBody, "Scale", pcJob, &DIBDrawingOpt::setScaleType);
            readItem(strBody, "Pos", pcJob, &DIBDrawingOpt::setAlignType);
        }
        pcDO = pcJob;
        break;
    }
    case 1:
    {
        ParamGray8* pcVal = bLookUp ? findValue(pcRAZ->requestParamGray8Map(), nID) : pcRAZ->getParamGray8(nID);
        if (pcVal == nullptr)
            return nullptr;
        Gray8DrawingOpt* pcJob =
            new Gray8DrawingOpt(nID, pcVal->getGray8(), pcVal->getWidth(), pcVal->getHeight());
        if (!strBody.isEmpty())
            readGrayItems(strBody, pcJob);
        pcDO = pcJob;
        break;
    }
    case 2:
    {
        ParamGray16* pcVal = bLookUp ? findValue(pcRAZ->requestParamGray16Map(), nID) : pcRAZ->getParamGray16(nID);
        if (pcVal == nullptr)
            return nullptr;
        // The 16-bit samples are passed as raw bytes; the job copies width x height x 2 of them.
        Gray16DrawingOpt* pcJob = new Gray16DrawingOpt(
            nID, reinterpret_cast<unsigned char*>(pcVal->getGray16()), pcVal->getWidth(), pcVal->getHeight());
        if (!strBody.isEmpty())
            readGrayItems(strBody, pcJob);
        pcDO = pcJob;
        break;
    }
    case 3:
    {
        ParamPoints* pcVal =
            bLookUp ? findValue(pcRAZ->requestParamPointsMap(), nID) : pcRAZ->getParamPoints(nID);
        if (pcVal == nullptr)
            return nullptr;
        PointsDrawingOpt* pcJob = new PointsDrawingOpt(nID);
        // Vector values are copied into the job, so later changes in the store do not reach it.
        pcJob->copyData(pcVal);
        if (!strBody.isEmpty())
        {
            readItem(strBody, "Size", pcJob, &PointsDrawingOpt::setSize);
            readItem(strBody, "Color", pcJob, &PointsDrawingOpt::setColor);
        }
        pcDO = pcJob;
        break;
    }
    case 4:
    {
        ParamLines* pcVal = bLookUp ? findValue(pcRAZ->requestParamLinesMap(), nID) : pcRAZ->getParamLines(nID);
        if (pcVal == nullptr)
            return nullptr;
        LinesDrawingOpt* pcJob = new LinesDrawingOpt(nID);
        pcJob->copyData(pcVal);
        if (!strBody.isEmpty())
        {
            readItem(strBody, "Size", pcJob, &LinesDrawingOpt::setSize);
            readFlag(strBody, "DspLen", pcJob, &LinesDrawingOpt::setDisplayLength);
            readItem(strBody, "Color", pcJob, &LinesDrawingOpt::setColor);
        }
        pcDO = pcJob;
        break;
    }
    case 5:
    {
        ParamPolys* pcVal = bLookUp ? findValue(pcRAZ->requestParamPolysMap(), nID) : pcRAZ->getParamPolys(nID);
        if (pcVal == nullptr)
            return nullptr;
        PolysDrawingOpt* pcJob = new PolysDrawingOpt(nID);
        pcJob->copyData(pcVal);
        if (!strBody.isEmpty())
        {
            readItem(strBody, "BorderSize", pcJob, &PolysDrawingOpt::setBorderSize);
            readItem(strBody, "BorderColor", pcJob, &PolysDrawingOpt::setBorderColor);
            readFlag(strBody, "DspArea", pcJob, &PolysDrawingOpt::setDisplayArea);
        }
        pcDO = pcJob;
        break;
    }
    case 6:
    {
        ParamAreas* pcVal = bLookUp ? findValue(pcRAZ->requestParamAreasMap(), nID) : pcRAZ->getParamAreas(nID);
        if (pcVal == nullptr)
            return nullptr;
        AreasDrawingOpt* pcJob = new AreasDrawingOpt(nID);
        pcJob->copyData(pcVal);
        if (!strBody.isEmpty())
        {
            readFlag(strBody, "DspArea", pcJob, &AreasDrawingOpt::setDisplayArea);
            readItem(strBody, "Color", pcJob, &AreasDrawingOpt::setColor);
        }
        pcDO = pcJob;
        break;
    }
    case 7:
    {
        ParamStrings* pcVal =
            bLookUp ? findValue(pcRAZ->requestParamStringsMap(), nID) : pcRAZ->getParamStrings(nID);
        if (pcVal == nullptr)
            return nullptr;
        StringsDrawingOpt* pcJob = new StringsDrawingOpt(nID);
        pcJob->copyData(pcVal);
        if (!strBody.isEmpty())
        {
            readItem(strBody, "Color", pcJob, &StringsDrawingOpt::setColor);
            // Pos is "x,y". Non-numeric parts become 0, and fewer than two parts leave the
            // position unchanged.
            const QStringList lstPos = item(strBody, "Pos").split(QLatin1Char(','));
            if (lstPos.size() >= 2)
                pcJob->setPos(lstPos.at(0).toInt(), lstPos.at(1).toInt());
            // Unlike the other items, FontSize is always set when the body exists, so a missing
            // item gives size 0.
            pcJob->setFontSize(item(strBody, "FontSize").toInt());
        }
        pcDO = pcJob;
        break;
    }
    default:
        // Unknown kinds make no job.
        return nullptr;
    }
    // The view id is set after construction, since every constructor starts jobs on view 0.
    pcDO->setViewID(nView);
    return pcDO;
}

void Drawing::resetViewScaleOpt(int nViewID)
{
    setViewScaleOpt(nViewID, ViewScaleOpt());
}

Drawing::ViewScaleOpt Drawing::getViewScaleOpt(int nViewID)
{
    // Out-of-range views get the default mapping without taking the lock.
    if (nViewID < 0 || nViewID > 5)
        return ViewScaleOpt();
    QMutexLocker cLock(&s_cMutexForVSO);
    return s_acVSO[nViewID];
}

void Drawing::setViewScaleOpt(int nViewID, const ViewScaleOpt& cVSO)
{
    // Out-of-range views are ignored, which also makes resetViewScaleOpt a no-op for them.
    if (nViewID < 0 || nViewID > 5)
        return;
    QMutexLocker cLock(&s_cMutexForVSO);
    s_acVSO[nViewID] = cVSO;
}

// ---------------------------------------------------------------- job base

Drawing::DrawingOpt::DrawingOpt(int nDataType, int nDataID)
    : m_pcRAZ(nullptr), m_nDataType(nDataType), m_nDataID(nDataID), m_nViewID(0)
{
}

Drawing::DrawingOpt::~DrawingOpt()
{
}

int Drawing::DrawingOpt::getDataType()
{
    return m_nDataType;
}

int Drawing::DrawingOpt::getDataID()
{
    return m_nDataID;
}

int Drawing::DrawingOpt::getViewID()
{
    return m_nViewID;
}

void Drawing::DrawingOpt::setViewID(int nID)
{
    m_nViewID = nID;
}

// ---------------------------------------------------------------- colour picture

Drawing::DIBDrawingOpt::DIBDrawingOpt(int nDataID, unsigned char* puchData, int nWidth, int nHeight)
    : DrawingOpt(0, nDataID), m_nScaleType(0), m_nAlignType(0), m_puchData(nullptr), m_nWidth(nWidth),
      m_nHeight(nHeight), m_bRGB(false)
{
    // Non-positive sizes skip the copy, leaving m_puchData null so draw returns early. The copy
    // includes row padding, e.g. width 5, height 2 copies 32 bytes.
    if (nWidth > 0 && nHeight > 0)
        m_puchData = copyBytes(puchData, dibRowBytes(nWidth) * nHeight);
}

Drawing::DIBDrawingOpt::~DIBDrawingOpt()
{
    delete[] m_puchData;
}

void Drawing::DIBDrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    // Nothing is drawn, not even a canvas clear, when the store, canvas or picture is missing or
    // empty.
    if (pcRAZ == nullptr || pcCanvas == nullptr || m_nWidth <= 0 || m_nHeight <= 0 || m_puchData == nullptr ||
        pcCanvas->width() <= 0 || pcCanvas->height() <= 0)
        return;
    const qint64 nRowBytes = dibRowBytes(m_nWidth);
    // QImage takes bytes per line as int, so wider rows are refused rather than truncated.
    if (nRowBytes > INT_MAX)
        return;
    clearCanvas(pcCanvas);

    // Swaps the copy to red-green-blue once; m_bRGB stops a repeated draw from swapping it back.
    // Padding bytes at each row's end are skipped.
    if (!m_bRGB)
    {
        // Blue, green, red to red, green, blue, in place.
        for (int y = 0; y < m_nHeight; ++y)
        {
            unsigned char* puch = m_puchData + nRowBytes * y;
            unsigned char* const puchEnd = puch + 3 * static_cast<qint64>(m_nWidth);
            for (; puch < puchEnd; puch += 3)
            {
                const unsigned char uchB = puch[0];
                puch[0] = puch[2];
                puch[2] = uchB;
            }
        }
        m_bRGB = true;
    }
    // QImage wraps the job's buffer without copying it, so the buffer must outlive cImage, which
    // it does within this call.
    const QImage cImage(static_cast<const uchar*>(m_puchData), m_nWidth, m_nHeight, static_cast<int>(nRowBytes),
                        QImage::Format_RGB888);
    placeImage(pcCanvas, cImage, m_nScaleType, m_nAlignType, m_nViewID);
}

void Drawing::DIBDrawingOpt::setScaleType(int nType)
{
    m_nScaleType = nType;
}

void Drawing::DIBDrawingOpt::setAlignType(int nType)
{
    m_nAlignType = nType;
}

int Drawing::DIBDrawingOpt::getScaleType()
{
    return m_nScaleType;
}

int Drawing::DIBDrawingOpt::getAlignType()
{
    return m_nAlignType;
}

// ---------------------------------------------------------------- Gray8 picture

Drawing::Gray8DrawingOpt::Gray8DrawingOpt(int nDataID, unsigned char* puchData, int nWidth, int nHeight)
    : DrawingOpt(1, nDataID), m_nScaleType(0), m_nAlignType(0), m_nDrawMode(0), m_nLapped(0), m_nMaskVal(0),
      m_nMaskCr(0), m_puchData(nullptr), m_nWidth(nWidth), m_nHeight(nHeight)
{
    // Each job carries its own copy of the shared colour table.
    memcpy(m_anColourTable, colourTable(), sizeof(m_anColourTable));
    if (nWidth > 0 && nHeight > 0)
        m_puchData = copyBytes(puchData, static_cast<qint64>(nWidth) * nHeight);
}

Drawing::Gray8DrawingOpt::~Gray8DrawingOpt()
{
    delete[] m_puchData;
}

void Drawing::Gray8DrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr || pcCanvas == nullptr || m_nWidth <= 0 || m_nHeight <= 0 || m_puchData == nullptr ||
        pcCanvas->width() <= 0 || pcCanvas->height() <= 0)
        return;

    // Every mode is a colour table over the gray values: the picture is
    // wrapped as it is, and the painter converts it in one pass.
    QVector<QRgb> vecTable(256);
    switch (m_nDrawMode)
    {
    // Mode 0 draws opaque gray and clears the canvas first, so it replaces whatever was there.
    case 0:
        for (int g = 0; g < 256; ++g)
            vecTable[g] = qRgb(g, g, g);
        clearCanvas(pcCanvas);
        break;
    // Mode 1 overlays without clearing. Gray 0 is fully transparent; other values are opaque gray,
    // or opaque table colours when lapped is non-zero.
    case 1:
        vecTable[0] = 0;
        for (int g = 1; g < 256; ++g)
            vecTable[g] = m_nLapped == 0 ? qRgb(g, g, g) : (m_anColourTable[g] | 0xFF000000u);
        break;
    case 2:
    {
        // Mask colour 0 is black, 1 white, 2 red. Any other value stays 0, a transparent entry, so
        // the mask draws nothing visible.
        QRgb nMask = 0;
        if (m_nMaskCr == 0)
            nMask = qRgb(0, 0, 0);
        else if (m_nMaskCr == 1)
            nMask = qRgb(255, 255, 255);
        else if (m_nMaskCr == 2)
            nMask = qRgb(255, 0, 0);
        for (int g = 0; g < 256; ++g)
        {
            // Mask value 1 hides gray 0 and paints the rest; mask value 0 paints only gray 0. Any
            // other value paints every pixel in the mask colour.
            const bool bClear = (m_nMaskVal == 1 && g == 0) || (m_nMaskVal == 0 && g != 0);
            vecTable[g] = bClear ? 0 : nMask;
        }
        break;
    }
    default:
        // Unknown draw modes leave the canvas and the view's mapping untouched.
        return;
    }

    // Bytes per line equal the width, matching the packed copy made by the constructor.
    QImage cImage(m_puchData, m_nWidth, m_nHeight, m_nWidth, QImage::Format_Indexed8);
    cImage.setColorTable(vecTable);
    placeImage(pcCanvas, cImage, m_nScaleType, m_nAlignType, m_nViewID);
}

void Drawing::Gray8DrawingOpt::setScaleType(int nType)
{
    m_nScaleType = nType;
}

void Drawing::Gray8DrawingOpt::setAlignType(int nType)
{
    m_nAlignType = nType;
}

void Drawing::Gray8DrawingOpt::setDrawMode(int nMode)
{
    m_nDrawMode = nMode;
}

void Drawing::Gray8DrawingOpt::setLapped(int nLapped)
{
    m_nLapped = nLapped;
}

void Drawing::Gray8DrawingOpt::setMaskVal(int nVal)
{
    m_nMaskVal = nVal;
}

void Drawing::Gray8DrawingOpt::setMaskColor(int nColor)
{
    m_nMaskCr = nColor;
}

int Drawing::Gray8DrawingOpt::getScaleType()
{
    return m_nScaleType;
}

int Drawing::Gray8DrawingOpt::getAlignType()
{
    return m_nAlignType;
}

int Drawing::Gray8DrawingOpt::getDrawMode()
{
    return m_nDrawMode;
}

int Drawing::Gray8DrawingOpt::getLapped()
{
    return m_nLapped;
}

int Drawing::Gray8DrawingOpt::getMaskVal()
{
    return m_nMaskVal;
}

int Drawing::Gray8DrawingOpt::getMaskColor()
{
    return m_nMaskCr;
}

unsigned int Drawing::Gray8DrawingOpt::getColour(int nPos)
{
    // Positions outside 0..255 give 0 instead of reading past the table.
    return nPos < 0 || nPos > 255 ? 0u : m_anColourTable[nPos];
}

// ---------------------------------------------------------------- Gray16 picture

Drawing::Gray16DrawingOpt::Gray16DrawingOpt(int nDataID, unsigned char* puchData, int nWidth, int nHeight)
    : DrawingOpt(2, nDataID), m_nScaleType(0), m_nAlignType(0), m_nDrawMode(0), m_nLapped(0), m_nMaskVal(0),
      m_nMaskCr(0), m_puchData(nullptr), m_nWidth(nWidth), m_nHeight(nHeight)
{
    // Two bytes a sample; non-positive sizes keep m_puchData null.
    if (nWidth > 0 && nHeight > 0)
        m_puchData = copyBytes(puchData, static_cast<qint64>(nWidth) * nHeight * 2);
}

Drawing::Gray16DrawingOpt::~Gray16DrawingOpt()
{
    delete[] m_puchData;
}

void Drawing::Gray16DrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    // 16-bit pictures are carried but not shown.
    Q_UNUSED(pcCanvas);
    // Neither the canvas nor the view's mapping is changed for this kind.
    Q_UNUSED(pcRAZ);
}

void Drawing::Gray16DrawingOpt::setScaleType(int nType)
{
    m_nScaleType = nType;
}

void Drawing::Gray16DrawingOpt::setAlignType(int nType)
{
    m_nAlignType = nType;
}

void Drawing::Gray16DrawingOpt::setDrawMode(int nMode)
{
    m_nDrawMode = nMode;
}

void Drawing::Gray16DrawingOpt::setLapped(int nLapped)
{
    m_nLapped = nLapped;
}

void Drawing::Gray16DrawingOpt::setMaskVal(int nVal)
{
    m_nMaskVal = nVal;
}

void Drawing::Gray16DrawingOpt::setMaskColor(int nColor)
{
    m_nMaskCr = nColor;
}

int Drawing::Gray16DrawingOpt::getScaleType()
{
    return m_nScaleType;
}

int Drawing::Gray16DrawingOpt::getAlignType()
{
    return m_nAlignType;
}

int Drawing::Gray16DrawingOpt::getDrawMode()
{
    return m_nDrawMode;
}

int Drawing::Gray16DrawingOpt::getLapped()
{
    return m_nLapped;
}

int Drawing::Gray16DrawingOpt::getMaskVal()
{
    return m_nMaskVal;
}

int Drawing::Gray16DrawingOpt::getMaskColor()
{
    return m_nMaskCr;
}
