#include "arithm.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "MonoProcess.h"
#include "ToneTools.h"

namespace {

// Most pixels the regions of one run may cover together (8192 x 8192): a
// region is processed whole, its parts outside the image as 0-valued pixels,
// so memory and time follow the numbers of the config string, not the image.
// More is refused ("Not enough memory for the regions.") instead of asking
// for gigabytes (or a size that wraps around on a 32-bit board) or running
// for minutes.
const qint64 s_nMaxRegionPixels = qint64(1) << 26;

// True when the usable regions together cover more than s_nMaxRegionPixels.
bool regionsTooLarge(const QList<QRect>& lstROIs)
{
    qint64 nSum = 0;
    for (const QRect& cArea : lstROIs)
    {
        if (cArea.width() > 1 && cArea.height() > 1)
            nSum += static_cast<qint64>(cArea.width()) * cArea.height();
        if (nSum > s_nMaxRegionPixels)
            return true;
    }
    return false;
}

// The work buffer of nTotal bytes, or null when it cannot be had.
unsigned char* newWorkBuffer(qint64 nTotal)
{
    if (nTotal <= 0 || static_cast<quint64>(nTotal) > static_cast<quint64>(PTRDIFF_MAX))
        return nullptr;
    return new (std::nothrow) unsigned char[static_cast<size_t>(nTotal)];
}

// Where a region lies in the image: first source column and row, the
// sub-image column the copied run starts at, and the run length.
struct RegionPlace
{
    qint64 nSrcX = 0;
    qint64 nSrcY = 0;
    qint64 nDstX = 0;
    qint64 nLen = 0;
};

// Placement by the region's centre: the first column is centre - (w - 1) / 2,
// formed in single precision and truncated toward zero (so x = -3, w = 4
// starts at column -2). False when no column of the image is covered.
bool placeRegion(int nWidth, const QRect& cArea, RegionPlace& stPlace)
{
    const qint64 nSubW = cArea.width();
    const qint64 nSubH = cArea.height();
    const qint64 nCenterX = static_cast<qint64>(cArea.x()) + nSubW / 2;
    const qint64 nCenterY = static_cast<qint64>(cArea.y()) + nSubH / 2;
    qint64 nStartW = static_cast<qint64>(static_cast<float>(nCenterX) - static_cast<float>(nSubW - 1) / 2.0f);
    stPlace.nSrcY = static_cast<qint64>(static_cast<float>(nCenterY) - static_cast<float>(nSubH - 1) / 2.0f);

    qint64 nEndW = nStartW + nSubW;
    qint64 nStartDst = 0;
    if (nStartW < 0)
    {
        nStartDst = -nStartW;
        nStartW = 0;
    }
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

struct ThresholdParam
{
    int nThreshold;
};

struct CutParam
{
    float fCutDark;
    float fCutBright;
};

struct RatioParam
{
    float fRatio;
};

void opInverse(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask, const void*)
{
    Nivo::ToneTools::inverse(puchImg, nWidth, nHeight, puchMask);
}

void opThreshold(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                 const void* pvParam)
{
    const ThresholdParam* pstParam = static_cast<const ThresholdParam*>(pvParam);
    Nivo::MonoProcess::Gray2Mono(puchImg, puchImg, nWidth, nHeight, pstParam->nThreshold, 255, false, puchMask);
}

void opFitHistogram(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                    const void* pvParam)
{
    const CutParam* pstParam = static_cast<const CutParam*>(pvParam);
    Nivo::ToneTools::fitHistogram(puchImg, nWidth, nHeight, pstParam->fCutDark, pstParam->fCutBright, puchMask);
}

void opRatio(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask, const void* pvParam)
{
    const RatioParam* pstParam = static_cast<const RatioParam*>(pvParam);
    Nivo::MonoProcess::Gray2MonoRatio(puchImg, puchImg, nWidth, nHeight, pstParam->fRatio, false, puchMask);
}

void opMaxDetail(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask, const void*)
{
    Nivo::MonoProcess::Gray2MonoMaxDetail(puchImg, puchImg, nWidth, nHeight, false, puchMask);
}

void opMultiply(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask, const void*)
{
    Nivo::ToneTools::multiply(puchImg, puchMask, nWidth, nHeight);
}

inline bool usableRegion(const QRect& cArea)
{
    return cArea.width() > 1 && cArea.height() > 1;
}

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

qint64 Arithm::getMaxBuffLen(DataInfo& cDI)
{
    // One byte a pixel: the buffer of a region is its area.
    return getMaxPixNum(cDI);
}

qint64 Arithm::getMaxPixNum(DataInfo& cDI)
{
    qint64 nMax = 0;
    for (const QRect& cArea : qAsConst(cDI.m_lstROIs))
    {
        if (cArea.width() < 1 || cArea.height() < 1)
            continue;
        const qint64 nArea = static_cast<qint64>(cArea.width()) * cArea.height();
        if (nArea > nMax)
            nMax = nArea;
    }
    return nMax;
}

void Arithm::getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    if (!usableRegion(cArea))
        return;
    const qint64 nSubW = cArea.width();
    const qint64 nSubH = cArea.height();
    std::memset(puchData, 0, static_cast<size_t>(nSubW * nSubH));
    RegionPlace stPlace;
    if (!placeRegion(nWidth, cArea, stPlace))
        return;
    const qint64 nFirst = stPlace.nSrcY < 0 ? -stPlace.nSrcY : 0;
    const qint64 nLast = qMin(nSubH, static_cast<qint64>(nHeight) - stPlace.nSrcY);
    for (qint64 h = nFirst; h < nLast; ++h)
    {
        std::memcpy(puchData + h * nSubW + stPlace.nDstX, puchSrc + (stPlace.nSrcY + h) * nWidth + stPlace.nSrcX,
                    static_cast<size_t>(stPlace.nLen));
    }
}

void Arithm::setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, const unsigned char* puchData)
{
    if (!usableRegion(cArea))
        return;
    const qint64 nSubW = cArea.width();
    const qint64 nSubH = cArea.height();
    RegionPlace stPlace;
    if (!placeRegion(nWidth, cArea, stPlace))
        return;
    const qint64 nFirst = stPlace.nSrcY < 0 ? -stPlace.nSrcY : 0;
    const qint64 nLast = qMin(nSubH, static_cast<qint64>(nHeight) - stPlace.nSrcY);
    for (qint64 h = nFirst; h < nLast; ++h)
    {
        std::memcpy(puchSrc + (stPlace.nSrcY + h) * nWidth + stPlace.nSrcX, puchData + h * nSubW + stPlace.nDstX,
                    static_cast<size_t>(stPlace.nLen));
    }
}

void Arithm::setMonoBrightTo255(unsigned char* puchMono, int nWidth, int nHeight, const unsigned char* puchMask)
{
    if (puchMono == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    for (size_t i = 0; i < nCount; ++i)
    {
        if ((puchMask == nullptr || puchMask[i] != 0) && puchMono[i] != 0)
            puchMono[i] = 255;
    }
}

bool Arithm::runOverRegions(DataInfo& cDI, int nFillValOutROI, bool bMonoResult, SubOperation pfnOperation,
                            const void* pvParam)
{
    const int nWidth = cDI.m_nWidth;
    const int nHeight = cDI.m_nHeight;
    if (nWidth < 1 || nHeight < 1 || cDI.m_puchData == nullptr)
        return true;

    if (regionsTooLarge(cDI.m_lstROIs))
        return false;
    const qint64 nMaxBuffLen = getMaxBuffLen(cDI);
    if (nMaxBuffLen == 0)
    {
        pfnOperation(cDI.m_puchData, nWidth, nHeight, cDI.m_puchMask, pvParam);
        if (bMonoResult)
            setMonoBrightTo255(cDI.m_puchData, nWidth, nHeight, cDI.m_puchMask);
        return true;
    }

    const bool bNeedFill = nFillValOutROI >= 0 && nFillValOutROI <= 255;
    const qint64 nImageLen = static_cast<qint64>(nWidth) * nHeight;
    const qint64 nTotal = 2 * nMaxBuffLen + (bNeedFill ? nImageLen : 0);
    unsigned char* puchBuff = newWorkBuffer(nTotal);
    if (puchBuff == nullptr)
        return false;
    unsigned char* puchSub = puchBuff;
    unsigned char* puchSubMask = puchBuff + nMaxBuffLen;
    unsigned char* puchOut = cDI.m_puchData;
    if (bNeedFill)
    {
        puchOut = puchBuff + 2 * nMaxBuffLen;
        std::memset(puchOut, nFillValOutROI, static_cast<size_t>(nImageLen));
    }

    for (const QRect& cArea : qAsConst(cDI.m_lstROIs))
    {
        // A region of width or height 1 or less is neither read nor written.
        if (!usableRegion(cArea))
            continue;
        getSubPic(cDI.m_puchData, nWidth, nHeight, cArea, puchSub);
        const unsigned char* puchMask = nullptr;
        if (cDI.m_puchMask != nullptr)
        {
            getSubPic(cDI.m_puchMask, nWidth, nHeight, cArea, puchSubMask);
            puchMask = puchSubMask;
        }
        pfnOperation(puchSub, cArea.width(), cArea.height(), puchMask, pvParam);
        if (bMonoResult)
            setMonoBrightTo255(puchSub, cArea.width(), cArea.height(), puchMask);
        setSubPic(puchOut, nWidth, nHeight, cArea, puchSub);
    }

    if (bNeedFill)
        std::memcpy(cDI.m_puchData, puchOut, static_cast<size_t>(nImageLen));
    delete[] puchBuff;
    return true;
}

bool Arithm::doInverse(DataInfo cDI, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    return runOverRegions(cDI, nFillValOutROI, false, &opInverse, nullptr);
}

bool Arithm::doThreshold(DataInfo cDI, int nThreshold, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    const ThresholdParam stParam = {nThreshold};
    return runOverRegions(cDI, nFillValOutROI, true, &opThreshold, &stParam);
}

bool Arithm::doFitHistogram(DataInfo cDI, float fCutDark, float fCutBright, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    const CutParam stParam = {fCutDark, fCutBright};
    return runOverRegions(cDI, nFillValOutROI, false, &opFitHistogram, &stParam);
}

bool Arithm::doAutoThresholdWithRatio(DataInfo cDI, float fBrightRatio, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    const RatioParam stParam = {fBrightRatio};
    return runOverRegions(cDI, nFillValOutROI, true, &opRatio, &stParam);
}

bool Arithm::doAutoThresholdWithMaxDetail(DataInfo cDI, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    return runOverRegions(cDI, nFillValOutROI, true, &opMaxDetail, nullptr);
}

bool Arithm::doMultiply(DataInfo cDI, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    // Without a mask there is nothing to multiply by, and no fill either.
    if (cDI.m_puchMask == nullptr)
        return true;
    return runOverRegions(cDI, nFillValOutROI, false, &opMultiply, nullptr);
}

bool Arithm::doGamma(DataInfo cDI, float fGamma, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    const int nWidth = cDI.m_nWidth;
    const int nHeight = cDI.m_nHeight;
    if (nWidth < 1 || nHeight < 1 || cDI.m_puchData == nullptr)
        return true;

    if (regionsTooLarge(cDI.m_lstROIs))
        return false;
    const qint64 nMaxBuffLen = getMaxBuffLen(cDI);
    if (nMaxBuffLen == 0)
    {
        Nivo::ToneTools::gamma(cDI.m_puchData, nWidth, nWidth, nHeight, fGamma);
        return true;
    }
    unsigned char* puchSub = newWorkBuffer(nMaxBuffLen);
    if (puchSub == nullptr)
        return false;
    for (const QRect& cArea : qAsConst(cDI.m_lstROIs))
    {
        if (!usableRegion(cArea))
            continue;
        getSubPic(cDI.m_puchData, nWidth, nHeight, cArea, puchSub);
        Nivo::ToneTools::gamma(puchSub, cArea.width(), cArea.width(), cArea.height(), fGamma);
        setSubPic(cDI.m_puchData, nWidth, nHeight, cArea, puchSub);
    }
    delete[] puchSub;
    return true;
}
