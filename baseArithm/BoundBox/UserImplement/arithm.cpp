/*
 * Reads the target value and finds the minimum-area rotated box of the matching pixels. boundBox
 * marks each pixel 1 or 0 in a mask and passes the mask and a work stack to findBoundBox. It then
 * copies the centre, size and angle into the box.
 */
#include "arithm.h"

#include <memory>

#include "MonoProcess.h"
#include "stepkit.h"

int Arithm::readDstVal(const QString& strConfig)
{
    // A missing or unreadable DstVal gives -1, so any nonzero pixel counts.
    return StepKit::intItemOr(strConfig, "DstVal", -1);
}

bool Arithm::boundBox(const unsigned char* puchSrc, int nWidth, int nHeight, int nDstVal, Box& stBox)
{
    // Reset first, so a failed allocation returns false with an empty box.
    stBox = Box();
    const qint64 nCount = static_cast<qint64>(nWidth) * static_cast<qint64>(nHeight);
    std::unique_ptr<unsigned char[]> pMask = StepKit::newArray<unsigned char>(nCount);
    // One x, y pair of 16-bit coordinates per pixel always suffices.
    std::unique_ptr<short[]> pStack = StepKit::newArray<short>(2 * nCount);
    if (!pMask || !pStack)
        return false;
    unsigned char* puchMask = pMask.get();
    // Example: with nDstVal 3 a pixel of 3 is marked and 255 is not; with -1 both are.
    if (nDstVal < 0)
    {
        for (qint64 i = 0; i < nCount; ++i)
            puchMask[i] = puchSrc[i] != 0 ? 1 : 0;
    }
    else
    {
        for (qint64 i = 0; i < nCount; ++i)
            puchMask[i] = puchSrc[i] == nDstVal ? 1 : 0;
    }
    float afCentre[2] = {0.0f, 0.0f};
    float afSize[2] = {0.0f, 0.0f};
    float fAngle = 0.0f;
    Nivo::MonoProcess::findBoundBox(pStack.get(), puchMask, nWidth, nHeight, afCentre, afSize, fAngle);
    stBox.fCX = afCentre[0];
    stBox.fCY = afCentre[1];
    stBox.fWidth = afSize[0];
    stBox.fHeight = afSize[1];
    stBox.fAngle = fAngle;
    return true;
}
