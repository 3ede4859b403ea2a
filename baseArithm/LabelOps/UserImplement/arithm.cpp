/*
 * Implements each label operation as a patch callback that StepKit::runOverPatches calls with the
 * label image, or region by region, plus a work buffer and a Param. Each public method starts from
 * noParam(), sets only the fields its operation reads, and passes run the callback and how many
 * 16-bit stack values a pixel needs; run sizes the work buffer from that count. The callbacks cast
 * the void pointer back to Param, so whatever runOverPatches passes on must be the Param given to
 * run.
 */
#include "arithm.h"

#include "FlagProcess.h"
#include "stepkit.h"

namespace {

using Nivo::FlagProcess;

// Every operation's inputs in one block; each callback reads only its own fields.
struct Param
{
    int nTimes;
    int nMin;
    int nMax;
    int nSource;
    int nTarget;
    float fAcceleration;
    // Borrows the caller's list and is only valid during the call that set it.
    const QList<QPoint>* plstPositions;
};

// The work buffer seen as 16-bit values; run sized it in bytes as pixels times values per pixel
// times sizeof(short).
short* stack(unsigned char* puchWork)
{
    return reinterpret_cast<short*>(puchWork);
}

void opErode(unsigned char* puchImg, int w, int h, unsigned char* puchWork, const QRect*, const void* pv)
{
    FlagProcess::erode(stack(puchWork), puchImg, w, h, static_cast<const Param*>(pv)->nTimes, 0, nullptr);
}

void opExpand(unsigned char* puchImg, int w, int h, unsigned char* puchWork, const QRect*, const void* pv)
{
    FlagProcess::expand(stack(puchWork), puchImg, w, h, static_cast<const Param*>(pv)->nTimes, 0, -1, nullptr);
}

void opFlagArea(unsigned char* puchImg, int w, int h, unsigned char* puchWork, const QRect* pcArea, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    // Without a region the positions are image coordinates; with one, only the positions it
    // contains are used, shifted to its origin: region at (100,50) and position (130,60) fill from
    // (30,10), while a position at (90,60) is skipped for that region.
    for (const QPoint& pt : *p.plstPositions)
    {
        if (pcArea == nullptr)
        {
            FlagProcess::flagArea(stack(puchWork), puchImg, w, h, pt.x(), pt.y(), p.nTarget, nullptr);
        }
        else if (pcArea->contains(pt))
        {
            FlagProcess::flagArea(stack(puchWork), puchImg, w, h, pt.x() - pcArea->x(), pt.y() - pcArea->y(),
                                  p.nTarget, nullptr);
        }
    }
}

void opReplace(unsigned char* puchImg, int w, int h, unsigned char*, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    // readSettings and the dialog both clamp these to 0..255, so the casts keep the values as they
    // are.
    const unsigned char uchSource = static_cast<unsigned char>(p.nSource);
    const unsigned char uchTarget = static_cast<unsigned char>(p.nTarget);
    const qint64 n = qint64(w) * h;
    // Each byte equal to the source becomes the target: source 3, target 7 turns every 3 into 7
    // and leaves other labels alone.
    for (qint64 i = 0; i < n; ++i)
        puchImg[i] = puchImg[i] == uchSource ? uchTarget : puchImg[i];
}

void opMonolize(unsigned char* puchImg, int w, int h, unsigned char*, const QRect*, const void*)
{
    const qint64 n = qint64(w) * h;
    // Any non-zero label becomes 1; 0 stays 0.
    for (qint64 i = 0; i < n; ++i)
        puchImg[i] = puchImg[i] != 0 ? 1 : 0;
}

void opReverse(unsigned char* puchImg, int w, int h, unsigned char*, const QRect*, const void*)
{
    const qint64 n = qint64(w) * h;
    // Background becomes 1 and every label, whatever its value, becomes 0.
    for (qint64 i = 0; i < n; ++i)
        puchImg[i] = puchImg[i] == 0 ? 1 : 0;
}

void opRemoveBlank(unsigned char* puchImg, int w, int h, unsigned char* puchWork, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    FlagProcess::removeBlankArea(stack(puchWork), puchImg, w, h, p.nMin, p.nMax, p.nTarget);
}

void opRemove(unsigned char* puchImg, int w, int h, unsigned char* puchWork, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    FlagProcess::removeArea(stack(puchWork), puchImg, w, h, p.nMin, p.nMax);
}

void opBone(unsigned char* puchImg, int w, int h, unsigned char*, const QRect*, const void*)
{
    FlagProcess::findBone(puchImg, w, h, false, 0, nullptr);
}

void opErodeKeepShape(unsigned char* puchImg, int w, int h, unsigned char*, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    FlagProcess::erodeKeepShape(puchImg, w, h, p.nTimes, p.fAcceleration, 0, nullptr);
}

void opExpandKeepShape(unsigned char* puchImg, int w, int h, unsigned char*, const QRect*, const void* pv)
{
    const Param& p = *static_cast<const Param*>(pv);
    FlagProcess::expandKeepShape(puchImg, w, h, p.nTimes, p.fAcceleration, 0, nullptr);
}

// Runs the operation with a fill stack of nStackPerPixel 16-bit values a
// pixel of the image or of the largest region (0: no stack).
bool run(Arithm::DataInfo& cDI, int nStackPerPixel, StepKit::PatchOperation pfnOperation, const Param& stParam)
{
    // A positive largest region sizes the stack for one region at a time; with no regions, or none
    // of positive area, the whole image sets it.
    const qint64 nRegion = StepKit::getMaxPixNum(cDI.m_lstROIs);
    const qint64 nPix = nRegion > 0 ? nRegion : qint64(cDI.m_nWidth) * cDI.m_nHeight;
    // With 2-byte shorts: a 100 x 50 image, no regions and 2 values a pixel gives 5000 * 2 * 2 =
    // 20000 bytes; a largest region of 300 pixels with 3 values gives 1800; a count of 0 gives 0.
    const qint64 nWork = nPix * nStackPerPixel * static_cast<qint64>(sizeof(short));
    return StepKit::runOverPatches(cDI.m_puchData, cDI.m_nWidth, cDI.m_nHeight, true, cDI.m_lstROIs, nWork,
                                   pfnOperation, &stParam);
}

Param noParam()
{
    // Defaults in field order: one pass, 0 for sizes and labels, acceleration 0.5, no positions;
    // times and acceleration match the LabelRun::Settings defaults.
    Param p = {1, 0, 0, 0, 0, 0.5f, nullptr};
    return p;
}

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

// Returns the same as getMaxPixNum: the largest region's pixel count, not a byte count.
qint64 Arithm::getMaxBuffLen(DataInfo& cDI)
{
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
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

bool Arithm::erode(DataInfo cDI, int nTimes)
{
    Param p = noParam();
    p.nTimes = nTimes;
    // Erosion takes 2 stack values a pixel.
    return run(cDI, 2, &opErode, p);
}

bool Arithm::expand(DataInfo cDI, int nTimes)
{
    Param p = noParam();
    p.nTimes = nTimes;
    // Growth takes 3 values a pixel, one more than erosion.
    return run(cDI, 3, &opExpand, p);
}

bool Arithm::flagArea(DataInfo cDI, const QList<QPoint>& lstPositions, int nTarget)
{
    Param p = noParam();
    p.nTarget = nTarget;
    // lstPositions lives until this call returns, so keeping its address in the Param is enough
    // for run.
    p.plstPositions = &lstPositions;
    return run(cDI, 2, &opFlagArea, p);
}

bool Arithm::replaceFlag(DataInfo cDI, int nSource, int nTarget)
{
    Param p = noParam();
    p.nSource = nSource;
    p.nTarget = nTarget;
    // Replace, monolize, reverse, skeleton and both keep-shape operations use no stack, so run
    // asks for 0 bytes.
    return run(cDI, 0, &opReplace, p);
}

bool Arithm::monolizeFlag(DataInfo cDI)
{
    return run(cDI, 0, &opMonolize, noParam());
}

bool Arithm::reverseFlag(DataInfo cDI)
{
    return run(cDI, 0, &opReverse, noParam());
}

bool Arithm::removeBlankArea(DataInfo cDI, int nMin, int nMax, int nTarget)
{
    Param p = noParam();
    p.nMin = nMin;
    p.nMax = nMax;
    p.nTarget = nTarget;
    // Both removals take 3 stack values a pixel; only the blank removal also passes nTarget.
    return run(cDI, 3, &opRemoveBlank, p);
}

bool Arithm::removeArea(DataInfo cDI, int nMin, int nMax)
{
    Param p = noParam();
    p.nMin = nMin;
    p.nMax = nMax;
    return run(cDI, 3, &opRemove, p);
}

bool Arithm::findBone(DataInfo cDI)
{
    return run(cDI, 0, &opBone, noParam());
}

bool Arithm::erodeKeepShape(DataInfo cDI, int nTimes, float fAcceleration)
{
    Param p = noParam();
    p.nTimes = nTimes;
    // Through LabelRun the acceleration already lies in 0..1.
    p.fAcceleration = fAcceleration;
    return run(cDI, 0, &opErodeKeepShape, p);
}

bool Arithm::expandKeepShape(DataInfo cDI, int nTimes, float fAcceleration)
{
    Param p = noParam();
    p.nTimes = nTimes;
    p.fAcceleration = fAcceleration;
    return run(cDI, 0, &opExpandKeepShape, p);
}
