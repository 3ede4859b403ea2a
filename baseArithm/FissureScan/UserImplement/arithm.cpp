/*
 * Finds thin marks in each region of a Gray8 picture and writes 255 on them in the result.
 * detectCrackWithProbe cuts the regions to the picture, sizes one set of work buffers for the
 * largest region and hands one shared parameter block to the region runner. The runner calls
 * opChain once per region. opChain stretches the gray values, thresholds them, keeps only what is
 * narrower than the widest mark, optionally dilates that, and runs the probe search.
 */
#include "arithm.h"

#include <cstring>
#include <memory>

#include "FlagProcess.h"
#include "MonoProcess.h"
#include "ToneTools.h"
#include "stepkit.h"

namespace {

// Parameters and work memory of one run, shared by its regions.
struct ChainParam
{
    // Mutable because opChain only gets a const pointer. The first region to run stores Otsu's
    // level here, so the later regions reuse it instead of computing their own.
    mutable int nThreshold; // set by the first region when automatic
    bool bWhiteCrack;
    int nProbeLength;
    int nMaxWidth;
    float fCoverRatio;
    bool bDrawProbe;
    int nDilate;
    int nAcceleration;
    bool bUseCuda;
    unsigned char* puchWork; // 3 planes of the largest (sub-)picture
    short* psStack;          // 3 x the largest (sub-)picture
};

void opChain(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
             const unsigned char* puchMask, const void* pvParam)
{
    const ChainParam* pst = static_cast<const ChainParam*>(pvParam);
    // The count is computed in size_t so that large sides do not overflow int when multiplied.
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    unsigned char* puchGray = pst->puchWork;
    unsigned char* puchMono = puchGray + nCount;
    unsigned char* puchOpen = puchMono + nCount;

    std::memcpy(puchGray, puchSrc, nCount);
    Nivo::ToneTools::fitHistogram(puchGray, nWidth, nHeight, 0.005f, 0.005f, puchMask);
    // The automatic level comes from the stretched gray values, not from the raw input.
    if (pst->nThreshold < 0)
        pst->nThreshold = Nivo::ToneTools::getOTSU(puchGray, nWidth, nHeight, puchMask);
    std::memset(puchMono, 0, nCount);
    Nivo::MonoProcess::Gray2Mono(puchGray, puchMono, nWidth, nHeight, 0, pst->nThreshold, pst->bWhiteCrack, puchMask);

    // Opening by the diamond of half the widest mark: what remains is wide.
    // More passes than the picture has rows and columns change nothing.
    std::memcpy(puchOpen, puchMono, nCount);
    // For example, a widest mark of 10 gives 5 erosion passes and 5 expansion passes; a widest
    // mark of 1000 on a 100 x 50 region is cut to 150 passes.
    const int nPasses = qMin(pst->nMaxWidth / 2, nWidth + nHeight);
    Nivo::FlagProcess::erode<unsigned char>(pst->psStack, puchOpen, nWidth, nHeight, nPasses, 0, nullptr);
    Nivo::FlagProcess::expand<unsigned char>(pst->psStack, puchOpen, nWidth, nHeight, nPasses, 0, -1, nullptr);
    // Pixels that survive the opening belong to wide areas. Removing them from the mono picture
    // leaves only the narrow marks.
    for (size_t i = 0; i < nCount; ++i)
    {
        if (puchOpen[i] != 0)
            puchMono[i] = 0;
    }
    if (pst->nDilate > 0)
        Nivo::FlagProcess::expand<unsigned char>(pst->psStack, puchMono, nWidth, nHeight, pst->nDilate, 0, -1, nullptr);

    // Every (a + 1)-th skeleton point: a stride past the pixel count probes
    // only the first point, as any larger one does.
    const int nAcceleration = static_cast<int>(qMin<qint64>(pst->nAcceleration, static_cast<qint64>(nCount)));
    Nivo::MonoProcess::findWithProbe(puchMono, puchDst, nWidth, nHeight, pst->nProbeLength, pst->fCoverRatio,
                                     pst->bDrawProbe, nAcceleration, pst->bUseCuda);
    // Marks and drawn probes alike become 255, inside the mask or not.
    StepKit::setMonoBrightTo255(puchDst, nWidth, nHeight, nullptr);
}

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

qint64 Arithm::getMaxPixNum(DataInfo& cDI)
{
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

void Arithm::getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    StepKit::getSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
}

void Arithm::setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    StepKit::setSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
}

bool Arithm::detectCrackWithProbe(DataInfo cDI, int nThreshold, bool bWhiteCrack, int nProbeLength, int nMaxWidth,
                                  float fCoverRatio, bool bDrawProbe, int nDilate, int nAcceleration, bool bUseCuda)
{
    // A picture with no size or a missing buffer counts as done: the result is left untouched.
    if (cDI.m_nWidth < 1 || cDI.m_nHeight < 1 || cDI.m_puchData == nullptr || cDI.m_puchDst == nullptr)
        return true;
    bool bHadRegions = false;
    const QList<QRect> lstROIs = StepKit::clipROIs(cDI.m_lstROIs, cDI.m_nWidth, cDI.m_nHeight, &bHadRegions);
    // With regions, the work memory only needs to fit the largest clipped region. A plane of 0
    // allocates nothing.
    const qint64 nPlane =
        bHadRegions ? StepKit::getMaxPixNum(lstROIs) : static_cast<qint64>(cDI.m_nWidth) * cDI.m_nHeight;
    std::unique_ptr<unsigned char[]> pWork;
    std::unique_ptr<short[]> pStack;
    if (nPlane > 0)
    {
        pWork = StepKit::newArray<unsigned char>(3 * nPlane);
        pStack = StepKit::newArray<short>(3 * nPlane);
        if (!pWork || !pStack)
            return false;
    }
    // The threshold is copied into this block, so an automatic level found here lasts for this run
    // only and never reaches the caller.
    const ChainParam stParam = {nThreshold, bWhiteCrack,   nProbeLength, nMaxWidth,   fCoverRatio, bDrawProbe,
                                nDilate,    nAcceleration, bUseCuda,     pWork.get(), pStack.get()};
    StepKit::RegionRun stRun;
    // opChain writes its 255 values itself, so the runner does not convert to 255 again. Outside
    // the regions the result is filled with 0.
    stRun.bInPlace = false;
    stRun.bMonoTo255 = false;
    stRun.bClipToPicture = true;
    stRun.nFillValOutROI = 0;
    stRun.puchResult = cDI.m_puchDst;
    return StepKit::runOverRegions(const_cast<unsigned char*>(cDI.m_puchData), cDI.m_puchMask, cDI.m_nWidth,
                                   cDI.m_nHeight, cDI.m_lstROIs, stRun, &opChain, &stParam);
}
