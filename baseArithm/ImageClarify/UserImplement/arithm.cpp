/*
 * Runs the library's denoise and enhance filters over a picture or its regions. Each do method
 * fills a Param, sizes a work buffer for its filter and passes an op function to
 * StepKit::runOverPatches through run. Each op casts the void pointer back to Param and picks the
 * gray or colour call by bGray. The clean and fast blur methods pass a work size of 0, and their
 * ops ignore the buffer.
 */
#include "arithm.h"

#include <algorithm>
#include <memory>

#include "DeNoise.h"
#include "PhotoEnhance.h"
#include "stepkit.h"

namespace {

qint64 imageBytes(bool bGray, qint64 nWidth, qint64 nHeight)
{
    // Gray rows are nWidth bytes and colour rows use StepKit::dibStride; the product is taken in
    // 64 bits.
    return (bGray ? nWidth : StepKit::dibStride(static_cast<int>(nWidth))) * nHeight;
}

// Taps of the Lucy-Richardson disc: (2r + 1)^2 with the radius the library uses.
qint64 kernelTaps(int nRadius)
{
    // The radius is clamped to 0..10 before squaring: radius 3 gives 7 x 7 = 49 taps, and radius
    // 25 is taken as 10, giving 441.
    const qint64 r = std::min(std::max(nRadius, 0), 10);
    return (2 * r + 1) * (2 * r + 1);
}

// Holds every setting any op reads; each do method fills only the fields its op uses, and the rest
// stay 0 from baseParam.
struct Param
{
    bool bGray;
    int nRadius;
    int nLevel;
    int nIterations;
    float fSigma;
    float fAlpha;
    float fLambda;
    float fRate;
    bool bUseCuda;
};

void opMedian(unsigned char* puchImg, int nWidth, int nHeight, unsigned char* puchWork, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    // The median calls take the same work bytes as char.
    char* pchWork = reinterpret_cast<char*>(puchWork);
    if (p.bGray)
        Nivo::DeNoise::MiddleValueGray(pchWork, puchImg, nWidth, nHeight, p.nRadius);
    else
        Nivo::DeNoise::MiddleValue(pchWork, puchImg, nWidth, nHeight, p.nRadius);
}

void opGaussian(unsigned char* puchImg, int nWidth, int nHeight, unsigned char* puchWork, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    if (p.bGray)
        Nivo::DeNoise::GaussianSmoothGray(puchWork, puchImg, nWidth, nHeight, p.fSigma, p.bUseCuda);
    else
        Nivo::DeNoise::GaussianSmooth(puchWork, puchImg, nWidth, nHeight, p.fSigma, p.bUseCuda);
}

// The clean filter takes no work buffer, which is why doCleanPic passes 0 bytes.
void opClean(unsigned char* puchImg, int nWidth, int nHeight, unsigned char*, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    if (p.bGray)
        Nivo::DeNoise::cleanPhotoGray(puchImg, nWidth, nHeight, p.nRadius, p.nLevel, p.bUseCuda);
    else
        Nivo::DeNoise::cleanPhoto(puchImg, nWidth, nHeight, p.nRadius, p.nLevel, p.bUseCuda);
}

void opLucyRichardson(unsigned char* puchImg, int nWidth, int nHeight, unsigned char* puchWork, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    char* pchWork = reinterpret_cast<char*>(puchWork);
    if (p.bGray)
        Nivo::PhotoEnhance::LRWithGaussianGray(pchWork, puchImg, nWidth, nHeight, p.fSigma, p.nRadius, p.nIterations,
                                               p.bUseCuda);
    else
        Nivo::PhotoEnhance::LRWithGaussian(pchWork, puchImg, nWidth, nHeight, p.fSigma, p.nRadius, p.nIterations,
                                           p.bUseCuda);
}

void opWls(unsigned char* puchImg, int nWidth, int nHeight, unsigned char* puchWork, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    // The gray WLS call takes the buffer as floats and the colour one as chars; doWLSEnhance sizes
    // it for each.
    if (p.bGray)
        Nivo::PhotoEnhance::EnhanceWlsFilterGray(reinterpret_cast<float*>(puchWork), puchImg, nWidth, nHeight,
                                                 p.fAlpha, p.fLambda, p.fRate, p.nIterations, p.bUseCuda);
    else
        Nivo::PhotoEnhance::EnhanceWlsFilter(reinterpret_cast<char*>(puchWork), puchImg, nWidth, nHeight, p.fAlpha,
                                             p.fLambda, p.fRate, p.nIterations, p.bUseCuda);
}

void opFastBlur(unsigned char* puchImg, int nWidth, int nHeight, unsigned char*, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    if (p.bGray)
        Nivo::DeNoise::FastBlurGray(puchImg, nWidth, nWidth, nHeight, p.nRadius);
    else
        Nivo::DeNoise::FastBlur(puchImg, nWidth, nHeight, p.nRadius);
}

Param baseParam(const Arithm::DataInfo& cDI, bool bUseCuda)
{
    // Value-initialised, so the fields a do method does not set are 0.
    Param p = {};
    p.bGray = cDI.m_bGray;
    p.bUseCuda = bUseCuda;
    return p;
}

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

void Arithm::getSubPic(const unsigned char* puchImg, int nWidth, int nHeight, QRect cArea, unsigned char* puchPatch,
                       bool bGray)
{
    if (bGray)
        StepKit::getSubPic(puchImg, nWidth, nHeight, cArea, puchPatch);
    else
        StepKit::getSubPicDIB(puchImg, nWidth, nHeight, cArea, puchPatch);
}

void Arithm::setSubPic(unsigned char* puchImg, int nWidth, int nHeight, QRect cArea, const unsigned char* puchPatch,
                       bool bGray)
{
    if (bGray)
        StepKit::setSubPic(puchImg, nWidth, nHeight, cArea, puchPatch);
    else
        StepKit::setSubPicDIB(puchImg, nWidth, nHeight, cArea, puchPatch);
}

qint64 Arithm::getMaxPixNum(DataInfo& cDI)
{
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

qint64 Arithm::getMaxBuffLen(DataInfo& cDI)
{
    return StepKit::getMaxPatchBytes(cDI.m_lstROIs, cDI.m_bGray);
}

// Every do method ends here with the work size it computed.
bool Arithm::run(DataInfo& cDI, qint64 nWorkBytes, StepKit::PatchOperation pfnOperation, const void* pvParam)
{
    return StepKit::runOverPatches(cDI.m_puchData, cDI.m_nWidth, cDI.m_nHeight, cDI.m_bGray, cDI.m_lstROIs,
                                   nWorkBytes, pfnOperation, pvParam);
}

bool Arithm::doMidValue(DataInfo cDI, int nRadius, bool bUseCuda)
{
    Param p = baseParam(cDI, bUseCuda);
    p.nRadius = nRadius;
    // The work is one picture (or patch) of bytes.
    const qint64 nPatch = getMaxBuffLen(cDI);
    // A positive patch size wins; otherwise the whole picture is used, so a 640 x 480 gray picture
    // needs 307200 bytes.
    const qint64 nWork = nPatch > 0 ? nPatch : imageBytes(cDI.m_bGray, cDI.m_nWidth, cDI.m_nHeight);
    return run(cDI, nWork, &opMedian, &p);
}

bool Arithm::doGaussianBlur(DataInfo cDI, float fSigma, bool bUseCuda)
{
    Param p = baseParam(cDI, bUseCuda);
    p.fSigma = fSigma;
    const qint64 nPatch = getMaxBuffLen(cDI);
    // Sized like the median: the largest patch, otherwise the whole picture.
    const qint64 nWork = nPatch > 0 ? nPatch : imageBytes(cDI.m_bGray, cDI.m_nWidth, cDI.m_nHeight);
    return run(cDI, nWork, &opGaussian, &p);
}

bool Arithm::doCleanPic(DataInfo cDI, int nRadius, int nLevel, bool bUseCuda)
{
    Param p = baseParam(cDI, bUseCuda);
    p.nRadius = nRadius;
    p.nLevel = nLevel;
    // The work size is 0 because the clean filter takes no work buffer.
    return run(cDI, 0, &opClean, &p);
}

bool Arithm::doLREnhance(DataInfo cDI, float fSigma, int nRadius, int nIterations, bool bUseCuda)
{
    Param p = baseParam(cDI, bUseCuda);
    p.fSigma = fSigma;
    p.nRadius = nRadius;
    p.nIterations = nIterations;
    // The work is three patch-sized buffers plus 4 bytes per kernel tap, so a 10000-byte patch at
    // radius 3 needs 3 * 10000 + 4 * 49 = 30196 bytes.
    const qint64 nK = kernelTaps(nRadius);
    const qint64 nPatch = getMaxBuffLen(cDI);
    qint64 nWork = 0;
    if (nPatch > 0)
        nWork = 3 * nPatch + 4 * nK;
    else if (cDI.m_bGray)
        nWork = 3 * qint64(cDI.m_nWidth) * cDI.m_nHeight + 4 * nK;
    else
        nWork = qint64(cDI.m_nWidth) * cDI.m_nHeight + 2 * imageBytes(false, cDI.m_nWidth, cDI.m_nHeight) + 4 * nK;
    return run(cDI, nWork, &opLucyRichardson, &p);
}

bool Arithm::doWLSEnhance(DataInfo cDI, float fAlpha, float fLambda, float fRate, int nIterations, bool bUseCuda)
{
    Param p = baseParam(cDI, bUseCuda);
    p.fAlpha = fAlpha;
    p.fLambda = fLambda;
    p.fRate = fRate;
    p.nIterations = nIterations;
    // A positive largest-region pixel count wins, otherwise the whole picture's. A 640 x 480 gray
    // picture then needs 307200 * 20 = 6144000 bytes, and a colour one 307200 * 3 = 921600.
    const qint64 nPix = getMaxPixNum(cDI) > 0 ? getMaxPixNum(cDI) : qint64(cDI.m_nWidth) * cDI.m_nHeight;
    // Five floats a pixel for a gray picture; the three planes of a colour one.
    return run(cDI, nPix * (cDI.m_bGray ? 20 : 3), &opWls, &p);
}

bool Arithm::doFastBlur(DataInfo cDI, int nRadius, bool bUseCuda)
{
    Param p = baseParam(cDI, bUseCuda);
    p.nRadius = nRadius;
    // Like the clean filter, the fast blur gets no work buffer.
    return run(cDI, 0, &opFastBlur, &p);
}
