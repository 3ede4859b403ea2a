/*
 * Gives the step plug-ins shared helpers for reading tagged config items, finding pictures in a
 * StepDataHub without creating them, and running an operation over regions of interest. Region
 * work goes through one path: placeRegion places a region by its centre, and copyRegion copies
 * rows between the picture and a packed patch. The four getSubPic/setSubPic wrappers feed
 * copyRegion, and runOverRegions and runOverPatches use them to cut out each region, call the
 * operation and write the result back. Buffers are got through newArray or newBuffer, which return
 * empty instead of throwing. GpuGate reads the GPU request and sets up the shared CUDA_Arithm
 * instance.
 */
#include "stepkit.h"

#include "dsttarget.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <QMap>

#include "CUDA_Arithm.h"
#include "MonoProcess.h"
#include "ToneTools.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "stepframe.h"

namespace StepKit {

const char gszErrConfigFormat[] = "Format of config string are invalid.";
const char gszErrConfigString[] = "Invlid config string.";
const char gszErrMemory[] = "Not enough memory.";
const char gszErrInputPicture[] = "Error input picture.";
const char gszErrOutputAreas[] = "Error output areas info.";

QString configText(const char* szConfigString)
{
    return szConfigString != nullptr ? QString::fromUtf8(szConfigString) : QString();
}

// Builds the open and close tags from pchTag and leaves the search to GlobalFunction::getBody.
QString item(const QString& strConfig, const char* pchTag)
{
    const QString strTag = QLatin1String(pchTag);
    return GlobalFunction::getBody(strConfig, QLatin1Char('<') + strTag + QLatin1Char('>'),
                                   QLatin1String("</") + strTag + QLatin1Char('>'));
}

QString tagged(const char* pchTag, const QString& strValue)
{
    const QString strTag = QLatin1String(pchTag);
    return QLatin1Char('<') + strTag + QLatin1Char('>') + strValue + QLatin1String("</") + strTag + QLatin1Char('>');
}

QString tagged(const char* pchTag, int nValue)
{
    return tagged(pchTag, QString::number(nValue));
}

int toInt(const QString& strText, bool* pbOK)
{
    return strText.toInt(pbOK, 10);
}

// Used wherever a bad number must not stop a run; for example "12x" with default 5 gives 5.
int toIntOr(const QString& strText, int nDefault)
{
    bool bOK = false;
    const int nValue = strText.toInt(&bOK, 10);
    return bOK ? nValue : nDefault;
}

// Clamps before casting, because casting a double outside the int range is undefined behaviour;
// for example 3e10 gives INT_MAX and -2.7 gives -2.
int truncToInt(double dValue)
{
    // Only NaN compares unequal to itself.
    if (!(dValue == dValue))
        return 0;
    if (dValue >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (dValue <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(dValue);
}

float toFloatOr(const QString& strText, float fDefault)
{
    bool bOK = false;
    const float fValue = strText.toFloat(&bOK);
    return bOK ? fValue : fDefault;
}

double toDoubleOr(const QString& strText, double dDefault)
{
    bool bOK = false;
    const double dValue = strText.toDouble(&bOK);
    return bOK ? dValue : dDefault;
}

int intItemOr(const QString& strConfig, const char* pchTag, int nDefault)
{
    return toIntOr(item(strConfig, pchTag), nDefault);
}

// On failure nValue keeps the value the caller put in it, so the caller can preset a default.
bool intItem(const QString& strConfig, const char* pchTag, int& nValue)
{
    const QString strText = item(strConfig, pchTag);
    if (strText.isEmpty())
        return false;
    bool bOK = false;
    const int n = strText.toInt(&bOK, 10);
    if (bOK)
        nValue = n;
    return bOK;
}

bool idItem(const QString& strConfig, const char* pchTag, int& nID)
{
    // A negative number is still stored into nID, but the result is then false.
    return intItem(strConfig, pchTag, nID) && nID >= 0;
}

// For example "" gives 0 and true, "7" gives 7, while "-1" and "x" give false and leave nID
// unchanged.
bool outputId(const QString& strText, int& nID)
{
    if (strText.isEmpty())
    {
        nID = 0;
        return true;
    }
    bool bOK = false;
    const int n = strText.toInt(&bOK, 10);
    if (!bOK || n < 0)
        return false;
    nID = n;
    return true;
}

QStringList splitKeep(const QString& strText, QChar cSep)
{
    return strText.split(cSep, Qt::KeepEmptyParts);
}

// For example "10,20,30,40|1,2" gives only the rectangle 10,20 30x40, because the second record
// has two fields.
QList<QRect> readROIs(const QString& strText)
{
    QList<QRect> lstROIs;
    if (strText.isEmpty())
        return lstROIs;
    const QStringList lstRecords = splitKeep(strText, QLatin1Char('|'));
    for (const QString& strRecord : lstRecords)
    {
        const QStringList lstFields = splitKeep(strRecord, QLatin1Char(','));
        if (lstFields.size() < 4)
            continue;
        const int x = toIntOr(lstFields.at(0), 0);
        const int y = toIntOr(lstFields.at(1), 0);
        const int w = toIntOr(lstFields.at(2), 0);
        const int h = toIntOr(lstFields.at(3), 0);
        // The far edge x + w - 1 is what QRect stores, so it is formed in 64 bits and checked
        // against the int range before the QRect is built.
        const qint64 nRight = static_cast<qint64>(x) + w - 1;
        const qint64 nBottom = static_cast<qint64>(y) + h - 1;
        // A width or height of the smallest int is rejected on its own as well.
        if (w == std::numeric_limits<int>::min() || h == std::numeric_limits<int>::min() ||
            nRight < std::numeric_limits<int>::min() || nRight > std::numeric_limits<int>::max() ||
            nBottom < std::numeric_limits<int>::min() || nBottom > std::numeric_limits<int>::max())
            continue;
        lstROIs.append(QRect(x, y, w, h));
    }
    return lstROIs;
}

QList<QRect> readROIsItem(const QString& strConfig)
{
    return readROIs(item(strConfig, "ROIs"));
}

// QMap::value with a default never inserts, so an id the store lacks is not added to it.
ParamGray8* findGray8(StepDataHub* pcRAZ, int nID)
{
    if (pcRAZ == nullptr || nID < 0)
        return nullptr;
    const QMap<int, ParamGray8*>* pmap = pcRAZ->requestParamGray8Map();
    return pmap != nullptr ? pmap->value(nID, nullptr) : nullptr;
}

ParamDIB* findDIB(StepDataHub* pcRAZ, int nID)
{
    if (pcRAZ == nullptr || nID < 0)
        return nullptr;
    const QMap<int, ParamDIB*>* pmap = pcRAZ->requestParamDIBMap();
    return pmap != nullptr ? pmap->value(nID, nullptr) : nullptr;
}

bool findPicture(StepDataHub* pcRAZ, int nType, int nID, int nMinSide, unsigned char*& puchPic, int& nWidth,
                 int& nHeight)
{
    // Any nType other than 0 is passed on as 1.
    const StorePicture stPicture = findPicture(pcRAZ, nType == 0 ? 0 : 1, nID);
    // The outputs are cleared before the checks, so a false result never leaves stale pixels
    // behind.
    puchPic = nullptr;
    nWidth = nHeight = 0;
    if (!stPicture.hasPixels() || stPicture.width() < nMinSide || stPicture.height() < nMinSide)
        return false;
    puchPic = stPicture.pixels();
    nWidth = stPicture.width();
    nHeight = stPicture.height();
    return true;
}

// The buffer check catches a resize that fails without throwing.
bool resizeGray8(ParamGray8* pcGray, int nWidth, int nHeight)
{
    try
    {
        pcGray->resize(nWidth, nHeight);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return pcGray->getGray8() != nullptr;
}

bool resizeDIB(ParamDIB* pcDIB, int nWidth, int nHeight)
{
    try
    {
        pcDIB->resize(nWidth, nHeight);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return pcDIB->getDIB() != nullptr;
}

ParamGray8* gray8Input(StepDataHub* pcRAZ, const QString& strConfig, const char* pchTag, int nMinSide, int nMaxSide)
{
    int nID = -1;
    if (pcRAZ == nullptr || !idItem(strConfig, pchTag, nID))
        return nullptr;
    ParamGray8* pc = findGray8(pcRAZ, nID);
    // Both sides must lie within nMinSide..nMaxSide, and a picture with no pixel buffer is
    // rejected.
    if (pc == nullptr || pc->getGray8() == nullptr || pc->getWidth() < nMinSide || pc->getHeight() < nMinSide ||
        pc->getWidth() > nMaxSide || pc->getHeight() > nMaxSide)
        return nullptr;
    return pc;
}

unsigned char* findMask(StepDataHub* pcRAZ, const QString& strConfig, int nWidth, int nHeight)
{
    int nID = -1;
    // A missing MaskPicType reads as 0 and is accepted, and any other type means no mask. A mask
    // of any other size is ignored rather than reported.
    if (!intItem(strConfig, "MaskPicID", nID) || intItemOr(strConfig, "MaskPicType", 0) != 0)
        return nullptr;
    ParamGray8* pc = findGray8(pcRAZ, nID);
    if (pc == nullptr || pc->getWidth() != nWidth || pc->getHeight() != nHeight)
        return nullptr;
    return pc->getGray8();
}

namespace {

// Where a region lies in the picture: first picture column and row, the
// sub-picture column the copied run starts at, and the run length (pixels).
struct RegionPlace
{
    // All fields are 64-bit, so that coordinate sums cannot overflow int.
    qint64 nSrcX = 0;
    qint64 nSrcY = 0;
    qint64 nDstX = 0;
    qint64 nLen = 0;
};

// Placement by the region's centre: the first column is centre - (w - 1) / 2,
// formed in single precision and truncated toward zero. False when no column
// of the picture is covered.
bool placeRegion(int nWidth, const QRect& cArea, RegionPlace& stPlace)
{
    const qint64 nSubW = cArea.width();
    const qint64 nSubH = cArea.height();
    const qint64 nCenterX = static_cast<qint64>(cArea.x()) + nSubW / 2;
    const qint64 nCenterY = static_cast<qint64>(cArea.y()) + nSubH / 2;
    // Worked example: x = -3, w = 4 gives centre -1 and -1 - 1.5 = -2.5, which truncates to -2.
    // The run then starts at picture column 0 and sub column 2 and is 2 pixels long. For x = 5, w
    // = 5, centre 7 - 2 gives 5.
    qint64 nStartW = static_cast<qint64>(static_cast<float>(nCenterX) - static_cast<float>(nSubW - 1) / 2.0f);
    stPlace.nSrcY = static_cast<qint64>(static_cast<float>(nCenterY) - static_cast<float>(nSubH - 1) / 2.0f);

    qint64 nEndW = nStartW + nSubW;
    qint64 nStartDst = 0;
    if (nStartW < 0)
    {
        nStartDst = -nStartW;
        nStartW = 0;
    }
    // Clips the right end to the picture. The length is also capped by what remains of the
    // sub-picture after the skipped left part.
    if (nEndW > nWidth)
        nEndW = nWidth;
    qint64 nLen = nEndW - nStartW;
    if (nLen > nSubW - nStartDst)
        nLen = nSubW - nStartDst;
    stPlace.nSrcX = nStartW;
    stPlace.nDstX = nStartDst;
    stPlace.nLen = nLen;
    return nLen > 0;
}

// One copy routine for both directions and both layouts: nPixBytes bytes a
// pixel, picture rows of nSrcStride bytes, sub-picture rows of nSubStride.
void copyRegion(unsigned char* puchPic, int nWidth, int nHeight, qint64 nSrcStride, const QRect& cArea,
                unsigned char* puchSub, qint64 nSubStride, int nPixBytes, bool bToSub)
{
    // Returns before the memset, so a region under 2 x 2 leaves the sub buffer untouched.
    if (!usableRegion(cArea))
        return;
    const qint64 nSubH = cArea.height();
    // Zeroing happens before placeRegion can return early, so a region wholly outside the picture
    // still reads as all 0.
    if (bToSub)
        std::memset(puchSub, 0, static_cast<size_t>(nSubStride * nSubH));
    RegionPlace stPlace;
    if (!placeRegion(nWidth, cArea, stPlace))
        return;
    // Skips the sub rows above the picture and stops at its bottom. For example, nSrcY = -2,
    // height 5 and a picture 10 high copy sub rows 2 to 4.
    const qint64 nFirst = stPlace.nSrcY < 0 ? -stPlace.nSrcY : 0;
    const qint64 nLast = qMin(nSubH, static_cast<qint64>(nHeight) - stPlace.nSrcY);
    const size_t nBytes = static_cast<size_t>(stPlace.nLen * nPixBytes);
    for (qint64 h = nFirst; h < nLast; ++h)
    {
        unsigned char* puchP = puchPic + (stPlace.nSrcY + h) * nSrcStride + stPlace.nSrcX * nPixBytes;
        unsigned char* puchS = puchSub + h * nSubStride + stPlace.nDstX * nPixBytes;
        if (bToSub)
            std::memcpy(puchS, puchP, nBytes);
        else
            std::memcpy(puchP, puchS, nBytes);
    }
}

} // namespace

void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, unsigned char* puchData)
{
    // The const_cast is only used for reading, because bToSub = true makes copyRegion write into
    // puchData alone.
    copyRegion(const_cast<unsigned char*>(puchSrc), nWidth, nHeight, nWidth, cArea, puchData, cArea.width(), 1, true);
}

void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, const unsigned char* puchData)
{
    copyRegion(puchSrc, nWidth, nHeight, nWidth, cArea, const_cast<unsigned char*>(puchData), cArea.width(), 1, false);
}

void getSubPicDIB(const unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, unsigned char* puchData)
{
    // For example, a region 5 wide has sub rows of dibStride(5) = 16 bytes, of which 15 hold
    // pixels.
    copyRegion(const_cast<unsigned char*>(puchSrc), nWidth, nHeight, dibStride(nWidth), cArea, puchData,
               dibStride(cArea.width()), 3, true);
}

void setSubPicDIB(unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, const unsigned char* puchData)
{
    copyRegion(puchSrc, nWidth, nHeight, dibStride(nWidth), cArea, const_cast<unsigned char*>(puchData),
               dibStride(cArea.width()), 3, false);
}

// Regions 1 pixel wide or high still count here, even though the region loops skip them, so
// buffers are sized for them too.
qint64 getMaxPixNum(const QList<QRect>& lstROIs)
{
    qint64 nMax = 0;
    for (const QRect& cArea : lstROIs)
    {
        if (cArea.width() < 1 || cArea.height() < 1)
            continue;
        const qint64 nArea = static_cast<qint64>(cArea.width()) * cArea.height();
        if (nArea > nMax)
            nMax = nArea;
    }
    return nMax;
}

qint64 getMaxPatchBytes(const QList<QRect>& lstROIs, bool bGray)
{
    qint64 nMax = 0;
    for (const QRect& cArea : lstROIs)
    {
        if (cArea.width() < 1 || cArea.height() < 1)
            continue;
        const qint64 nRow = bGray ? qint64(cArea.width()) : dibStride(cArea.width());
        nMax = qMax(nMax, nRow * cArea.height());
    }
    return nMax;
}

bool runOverPatches(unsigned char* puchImg, int nWidth, int nHeight, bool bGray, const QList<QRect>& lstROIs,
                    qint64 nWorkBytes, PatchOperation pfnOperation, const void* pvParam)
{
    if (nWidth < 1 || nHeight < 1 || puchImg == nullptr)
        return true;
    const qint64 nAlign = 16;
    const qint64 nPatch = getMaxPatchBytes(lstROIs, bGray);
    // The limit checks the summed area of the usable regions, not the largest patch alone.
    if (nPatch > 0 && usableRegionSum(lstROIs) > gnMaxRegionPixels)
        return false;
    // One allocation: the patch, then the work memory on a 16-byte boundary.
    const qint64 nWorkAt = (nPatch + nAlign - 1) / nAlign * nAlign;
    std::unique_ptr<unsigned char[]> pBuffer;
    if (nWorkAt + nWorkBytes > 0)
    {
        // The extra nAlign bytes leave room to move the start up to a 16-byte boundary.
        pBuffer = newArray<unsigned char>(nWorkAt + qMax<qint64>(nWorkBytes, 0) + nAlign);
        if (!pBuffer)
            return false;
    }
    unsigned char* puchBase = pBuffer.get();
    if (puchBase != nullptr)
        puchBase += (nAlign - static_cast<qint64>(reinterpret_cast<uintptr_t>(puchBase) % nAlign)) % nAlign;
    unsigned char* puchWork = nWorkBytes > 0 ? puchBase + nWorkAt : nullptr;
    // No region of positive area means the whole picture is processed in place, with a null region
    // pointer.
    if (nPatch == 0)
    {
        pfnOperation(puchImg, nWidth, nHeight, puchWork, nullptr, pvParam);
        return true;
    }
    // One patch buffer serves every region in turn, so each region is written back before the next
    // is cut out. An overlapping later region therefore sees the earlier result.
    for (const QRect& cArea : lstROIs)
    {
        if (!usableRegion(cArea))
            continue;
        if (bGray)
            getSubPic(puchImg, nWidth, nHeight, cArea, puchBase);
        else
            getSubPicDIB(puchImg, nWidth, nHeight, cArea, puchBase);
        pfnOperation(puchBase, cArea.width(), cArea.height(), puchWork, &cArea, pvParam);
        if (bGray)
            setSubPic(puchImg, nWidth, nHeight, cArea, puchBase);
        else
            setSubPicDIB(puchImg, nWidth, nHeight, cArea, puchBase);
    }
    return true;
}

qint64 usableRegionSum(const QList<QRect>& lstROIs)
{
    qint64 nSum = 0;
    for (const QRect& cArea : lstROIs)
    {
        if (usableRegion(cArea))
            nSum += static_cast<qint64>(cArea.width()) * cArea.height();
    }
    return nSum;
}

QList<QRect> clipROIs(const QList<QRect>& lstROIs, int nWidth, int nHeight, bool* pbHadRegions)
{
    QList<QRect> lstOut;
    bool bHad = false;
    // Negative sizes become an empty picture rectangle, so every region is then dropped.
    const QRect cPicture(0, 0, qMax(nWidth, 0), qMax(nHeight, 0));
    for (const QRect& cArea : lstROIs)
    {
        if (cArea.width() < 1 || cArea.height() < 1)
            continue;
        // Set for any region of positive area, even one lying wholly outside the picture, so
        // callers can tell "no regions" from "regions that miss".
        bHad = true;
        const QRect cIn = cArea.intersected(cPicture);
        if (usableRegion(cIn))
            lstOut.append(cIn);
    }
    if (pbHadRegions != nullptr)
        *pbHadRegions = bHad;
    return lstOut;
}

bool regionsMeetPicture(const QList<QRect>& lstROIs, int nWidth, int nHeight)
{
    bool bHadRegions = false;
    const QList<QRect> lstIn = clipROIs(lstROIs, nWidth, nHeight, &bHadRegions);
    // True with no regions, because the whole picture is then used.
    return !bHadRegions || !lstIn.isEmpty();
}

bool regionsFitPicture(const QList<QRect>& lstROIs, int nWidth, int nHeight)
{
    for (const QRect& cArea : lstROIs)
    {
        // Only sizes are compared; the positions are not checked.
        if (cArea.width() > nWidth || cArea.height() > nHeight)
            return false;
    }
    return true;
}

unsigned char* newBuffer(qint64 nBytes)
{
    // Sizes above PTRDIFF_MAX are refused, so pointer differences within the buffer stay
    // representable.
    if (nBytes <= 0 || static_cast<quint64>(nBytes) > static_cast<quint64>(PTRDIFF_MAX))
        return nullptr;
    return new (std::nothrow) unsigned char[static_cast<size_t>(nBytes)];
}

int stretchedMono(const unsigned char* puchGray, int nWidth, int nHeight, const unsigned char* puchMask,
                  int nThreshold, bool bUpToThreshold, bool bInvert, std::vector<unsigned char>& vMono)
{
    vMono.clear();
    if (puchGray == nullptr || nWidth < 1 || nHeight < 1)
        return -1;
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    std::vector<unsigned char> vCopy;
    try
    {
        // The stretch works on a copy, so the caller's picture is left as it was.
        vCopy.assign(puchGray, puchGray + nCount);
        vMono.assign(nCount, 0);
    }
    catch (const std::bad_alloc&)
    {
        vMono.clear();
        return -1;
    }
    Nivo::ToneTools::fitHistogram(vCopy.data(), nWidth, nHeight, 0.005f, 0.005f, puchMask);
    if (nThreshold < 0)
        nThreshold = Nivo::ToneTools::getOTSU(vCopy.data(), nWidth, nHeight, puchMask);
    // With bUpToThreshold, the range handed to Gray2Mono is 0..threshold; otherwise it is
    // threshold..255.
    Nivo::MonoProcess::Gray2Mono(vCopy.data(), vMono.data(), nWidth, nHeight, bUpToThreshold ? 0 : nThreshold,
                                 bUpToThreshold ? nThreshold : 255, bInvert, puchMask);
    return nThreshold;
}

void setMonoBrightTo255(unsigned char* puchMono, int nWidth, int nHeight, const unsigned char* puchMask)
{
    if (puchMono == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    // Without a mask every pixel is forced to 0 or 255. With a mask, pixels outside it keep their
    // value and only non-zero pixels inside become 255.
    if (puchMask == nullptr)
    {
        for (size_t i = 0; i < nCount; ++i)
            puchMono[i] = puchMono[i] != 0 ? 255 : 0;
        return;
    }
    for (size_t i = 0; i < nCount; ++i)
    {
        if (puchMask[i] != 0 && puchMono[i] != 0)
            puchMono[i] = 255;
    }
}

bool runOverRegions(unsigned char* puchData, const unsigned char* puchMask, int nWidth, int nHeight,
                    const QList<QRect>& lstROIs, const RegionRun& stRun, RegionOperation pfnOperation,
                    const void* pvParam)
{
    if (nWidth < 1 || nHeight < 1 || puchData == nullptr)
        return true;
    const qint64 nImageLen = static_cast<qint64>(nWidth) * nHeight;

    bool bHadRegions = false;
    QList<QRect> lstWork;
    if (stRun.bClipToPicture)
        lstWork = clipROIs(lstROIs, nWidth, nHeight, &bHadRegions);
    else
    {
        lstWork = lstROIs;
        // Without clipping, regions keep their full size and may reach outside the picture. Any
        // region of positive area, even a 1-wide one, counts as having regions.
        bHadRegions = getMaxPixNum(lstWork) > 0;
    }

    if (!bHadRegions)
    {
        std::unique_ptr<unsigned char[]> pDst;
        unsigned char* puchDst = stRun.puchResult != nullptr ? stRun.puchResult : puchData;
        // When the operation cannot write over its source and no result picture is given, it
        // writes to a temporary picture that is then copied back.
        if (!stRun.bInPlace && stRun.puchResult == nullptr)
        {
            pDst = newArray<unsigned char>(nImageLen);
            if (!pDst)
                return false;
            puchDst = pDst.get();
        }
        pfnOperation(puchData, puchDst, nWidth, nHeight, puchMask, pvParam);
        if (stRun.bMonoTo255)
            setMonoBrightTo255(puchDst, nWidth, nHeight, puchMask);
        if (pDst)
            std::memcpy(puchData, puchDst, static_cast<size_t>(nImageLen));
        return true;
    }

    const qint64 nMax = getMaxPixNum(lstWork);
    const bool bFill = stRun.nFillValOutROI >= 0 && stRun.nFillValOutROI <= 255;
    // A fill value needs a separate picture for the results, so that every
    // region reads the untouched input: the given result picture, or one of
    // the work memory.
    const bool bNeedFill = bFill && stRun.puchResult == nullptr;
    // The buffer is laid out as the sub-picture, the sub-mask, then the sub-result (left out in
    // place) and then the fill picture if needed. For example, nMax = 1000, not in place, a fill
    // and a 100 x 100 picture make 3000 + 10000 bytes.
    const qint64 nTotal = (stRun.bInPlace ? 2 : 3) * nMax + (bNeedFill ? nImageLen : 0);
    std::unique_ptr<unsigned char[]> pBuff = newArray<unsigned char>(nTotal);
    if (!pBuff)
        return false;
    unsigned char* puchSub = pBuff.get();
    unsigned char* puchSubMask = puchSub + nMax;
    unsigned char* puchSubDst = stRun.bInPlace ? puchSub : puchSubMask + nMax;
    unsigned char* puchOut = stRun.puchResult != nullptr ? stRun.puchResult : puchData;
    // A given result picture is filled before any region is written, so the area outside the
    // regions keeps the fill value.
    if (bFill && stRun.puchResult != nullptr)
        std::memset(puchOut, stRun.nFillValOutROI, static_cast<size_t>(nImageLen));
    if (bNeedFill)
    {
        puchOut = pBuff.get() + (stRun.bInPlace ? 2 : 3) * nMax;
        std::memset(puchOut, stRun.nFillValOutROI, static_cast<size_t>(nImageLen));
    }

    for (const QRect& cArea : qAsConst(lstWork))
    {
        if (!usableRegion(cArea))
            continue;
        // Sources are always read from puchData. With a fill, every write goes to another picture,
        // so each region reads the original pixels.
        getSubPic(puchData, nWidth, nHeight, cArea, puchSub);
        const unsigned char* puchM = nullptr;
        if (puchMask != nullptr)
        {
            getSubPic(puchMask, nWidth, nHeight, cArea, puchSubMask);
            puchM = puchSubMask;
        }
        pfnOperation(puchSub, puchSubDst, cArea.width(), cArea.height(), puchM, pvParam);
        if (stRun.bMonoTo255)
            setMonoBrightTo255(puchSubDst, cArea.width(), cArea.height(), puchM);
        setSubPic(puchOut, nWidth, nHeight, cArea, puchSubDst);
    }
    // The filled picture is copied over the input only after every region is done.
    if (bNeedFill)
        std::memcpy(puchData, puchOut, static_cast<size_t>(nImageLen));
    return true;
}

// Forwards to transResultStr.
const char* resultText(const QString& strText)
{
    return transResultStr(strText);
}

GpuGate::GpuGate(const QString& strConfig)
{
    if (intItemOr(strConfig, "UseCUDA", 0) == 1)
        setUp();
}

GpuGate GpuGate::forRequest(bool bRequested)
{
    // Uses the private default constructor, so the gate is neither requested nor usable unless
    // bRequested is set.
    GpuGate cGate;
    if (bRequested)
        cGate.setUp();
    return cGate;
}

void GpuGate::setUp()
{
    m_bRequested = true;
    CUDA_Arithm* pcCuda = CUDA_Arithm::getInstance();
    // The environment is created only when it is not usable yet. Usability is then read again,
    // because createEnv can fail.
    if (!pcCuda->IsUseCUDA())
        pcCuda->createEnv();
    m_bUsable = pcCuda->IsUseCUDA();
}

QString GpuGate::errorText() const
{
    const char* pchError = CUDA_Arithm::getInstance()->getLastError();
    QString strError = pchError != nullptr ? QString::fromUtf8(pchError) : QString();
    // Falls back to a fixed reason when the instance reports no error text.
    if (strError.isEmpty())
        strError = QStringLiteral("no usable GPU environment");
    return QStringLiteral("GPU not available: ") + strError;
}

} // namespace StepKit
