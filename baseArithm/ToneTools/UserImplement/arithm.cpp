#include "arithm.h"

#include <cstring>

#include "MonoProcess.h"
#include "ToneTools.h"
#include "stepkit.h"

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
    return StepKit::usableRegionSum(lstROIs) > s_nMaxRegionPixels;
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
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

void Arithm::getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    StepKit::getSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
}

void Arithm::setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, const unsigned char* puchData)
{
    StepKit::setSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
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
    unsigned char* puchBuff = StepKit::newBuffer(nTotal);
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
        if (!StepKit::usableRegion(cArea))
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
    unsigned char* puchSub = StepKit::newBuffer(nMaxBuffLen);
    if (puchSub == nullptr)
        return false;
    for (const QRect& cArea : qAsConst(cDI.m_lstROIs))
    {
        if (!StepKit::usableRegion(cArea))
            continue;
        getSubPic(cDI.m_puchData, nWidth, nHeight, cArea, puchSub);
        Nivo::ToneTools::gamma(puchSub, cArea.width(), cArea.width(), cArea.height(), fGamma);
        setSubPic(cDI.m_puchData, nWidth, nHeight, cArea, puchSub);
    }
    delete[] puchSub;
    return true;
}
