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

void opInverse(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
               const void*)
{
    Nivo::ToneTools::inverse(puchImg, nWidth, nHeight, puchMask);
}

void opThreshold(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                 const void* pvParam)
{
    const ThresholdParam* pstParam = static_cast<const ThresholdParam*>(pvParam);
    Nivo::MonoProcess::Gray2Mono(puchImg, puchImg, nWidth, nHeight, pstParam->nThreshold, 255, false, puchMask);
}

void opFitHistogram(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight,
                    const unsigned char* puchMask, const void* pvParam)
{
    const CutParam* pstParam = static_cast<const CutParam*>(pvParam);
    Nivo::ToneTools::fitHistogram(puchImg, nWidth, nHeight, pstParam->fCutDark, pstParam->fCutBright, puchMask);
}

void opRatio(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
             const void* pvParam)
{
    const RatioParam* pstParam = static_cast<const RatioParam*>(pvParam);
    Nivo::MonoProcess::Gray2MonoRatio(puchImg, puchImg, nWidth, nHeight, pstParam->fRatio, false, puchMask);
}

void opMaxDetail(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                 const void*)
{
    Nivo::MonoProcess::Gray2MonoMaxDetail(puchImg, puchImg, nWidth, nHeight, false, puchMask);
}

void opMultiply(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                const void*)
{
    Nivo::ToneTools::multiply(puchImg, puchMask, nWidth, nHeight);
}

void opGamma(const unsigned char*, unsigned char* puchImg, int nWidth, int nHeight, const unsigned char*,
             const void* pvParam)
{
    Nivo::ToneTools::gamma(puchImg, nWidth, nWidth, nHeight, *static_cast<const float*>(pvParam));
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
    StepKit::setMonoBrightTo255(puchMono, nWidth, nHeight, puchMask);
}

bool Arithm::runOverRegions(DataInfo& cDI, int nFillValOutROI, bool bMonoResult, SubOperation pfnOperation,
                            const void* pvParam)
{
    if (cDI.m_nWidth < 1 || cDI.m_nHeight < 1 || cDI.m_puchData == nullptr)
        return true;
    if (regionsTooLarge(cDI.m_lstROIs))
        return false;
    StepKit::RegionRun stRun;
    stRun.bInPlace = true;
    stRun.bMonoTo255 = bMonoResult;
    stRun.nFillValOutROI = nFillValOutROI;
    return StepKit::runOverRegions(cDI.m_puchData, cDI.m_puchMask, cDI.m_nWidth, cDI.m_nHeight, cDI.m_lstROIs, stRun,
                                   pfnOperation, pvParam);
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
    // No mask and no fill value.
    cDI.m_puchMask = nullptr;
    return runOverRegions(cDI, -1, false, &opGamma, &fGamma);
}
