/*
 * Turns the transform values into one 3 x 3 matrix and applies it to a Gray8 or padded colour
 * picture. readTransform fills a WarpParam, and resultSize, through shrinkFactor, fixes the kept
 * size. warp either copies, when needsWarp finds nothing to do, or zeroes the result and hands the
 * matrix from buildMatrix to the library. mirror then runs in both cases. Nothing is shared
 * between calls.
 */
#include "arithm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QStringList>

#include "DIBOperator.h"
#include "MatrixMath.h"
#include "ToneTools.h"
#include "stepkit.h"

namespace {

// Angles and factors closer than this to none count as none.
const float s_fNone = 0.001f;

// Folds one factor into the running product, which is both the library call's input and its
// output; buildMatrix calls it once per step, in step order.
void multiplyLeft(const double adFactor[9], double adProduct[9])
{
    MatrixMath::multiplyMatrix3(adFactor, adProduct, adProduct);
}

void mirrorRowsGray(unsigned char* puchImg, int nWidth, int nHeight)
{
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* r = puchImg + static_cast<qint64>(y) * nWidth;
        std::reverse(r, r + nWidth);
    }
}

// Swaps whole 3-byte pixels from the two row ends inward and leaves the padding bytes in place; at
// width 1 both pointers start equal and nothing moves.
void mirrorRowsDIB(unsigned char* puchImg, int nWidth, int nHeight)
{
    const qint64 nStride = StepKit::dibStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* l = puchImg + y * nStride;
        unsigned char* r = l + 3 * static_cast<qint64>(nWidth - 1);
        for (; l < r; l += 3, r -= 3)
        {
            std::swap(l[0], r[0]);
            std::swap(l[1], r[1]);
            std::swap(l[2], r[2]);
        }
    }
}

// Swaps row j with row h - 1 - j over the upper half, so an odd height keeps its middle row.
void mirrorColumns(unsigned char* puchImg, qint64 nRowBytes, int nHeight)
{
    for (int j = 0; j < nHeight / 2; ++j)
    {
        unsigned char* a = puchImg + j * nRowBytes;
        unsigned char* b = puchImg + (nHeight - 1 - j) * nRowBytes;
        std::swap_ranges(a, a + nRowBytes, b);
    }
}

} // namespace

bool WarpArithm::readTransform(const QString& strText, WarpParam& stParam)
{
    const QStringList lstFields = StepKit::splitKeep(strText, QLatin1Char(','));
    if (lstFields.size() < 7)
        return false;
    stParam.m_nOffsetX = StepKit::toIntOr(lstFields.at(0), 0);
    stParam.m_nOffsetY = StepKit::toIntOr(lstFields.at(1), 0);
    stParam.m_fAngle = StepKit::toFloatOr(lstFields.at(2), 0.0f);
    stParam.m_nShrinkX = StepKit::toIntOr(lstFields.at(3), 0);
    stParam.m_nShrinkY = StepKit::toIntOr(lstFields.at(4), 0);
    stParam.m_bMirrorH = StepKit::toIntOr(lstFields.at(5), 0) != 0;
    stParam.m_bMirrorV = StepKit::toIntOr(lstFields.at(6), 0) != 0;
    return true;
}

float WarpArithm::shrinkFactor(int nPercent)
{
    // Example: 50 gives 0.5, 0 gives 0.01 and 150 gives 1, so a shrink never enlarges.
    const float f = static_cast<float>(nPercent) / 100.0f;
    return std::min(std::max(f, 0.01f), 1.0f);
}

void WarpArithm::resultSize(int nWidth, int nHeight, const WarpParam& stParam, int& nResultWidth, int& nResultHeight)
{
    // Truncated: 641 at 50% gives 320, while a 1-pixel side at 50% gives 0, which warp refuses.
    nResultWidth = std::min(static_cast<int>(static_cast<float>(nWidth) * shrinkFactor(stParam.m_nShrinkX)), nWidth);
    nResultHeight =
        std::min(static_cast<int>(static_cast<float>(nHeight) * shrinkFactor(stParam.m_nShrinkY)), nHeight);
}

namespace {

bool rotates(const WarpArithm::WarpParam& stParam)
{
    return std::fabs(stParam.m_fAngle) > s_fNone;
}

bool shrinks(const WarpArithm::WarpParam& stParam)
{
    // Compared on factors, so a shrink of 100 percent or more counts as no shrink.
    return std::fabs(WarpArithm::shrinkFactor(stParam.m_nShrinkX) - 1.0f) > s_fNone ||
           std::fabs(WarpArithm::shrinkFactor(stParam.m_nShrinkY) - 1.0f) > s_fNone;
}

} // namespace

bool WarpArithm::needsWarp(const WarpParam& stParam)
{
    return rotates(stParam) || stParam.m_nOffsetX != 0 || stParam.m_nOffsetY != 0 || shrinks(stParam);
}

void WarpArithm::buildMatrix(int nWidth, int nHeight, const WarpParam& stParam, float afMatrix[9])
{
    double adM[9];
    double adFactor[9];
    MatrixMath::loadIdentityMatrix3(adM);
    if (rotates(stParam))
    {
        // Integer halves: a 641 x 481 picture turns about (320, 240).
        const double dCx = nWidth / 2;
        const double dCy = nHeight / 2;
        MatrixMath::translationMatrix3(-dCx, -dCy, adFactor);
        multiplyLeft(adFactor, adM);
        const float fRadians = stParam.m_fAngle / 180.0f * 3.1415925f;
        MatrixMath::rotationMatrix3(fRadians, adFactor);
        multiplyLeft(adFactor, adM);
        MatrixMath::translationMatrix3(dCx, dCy, adFactor);
        multiplyLeft(adFactor, adM);
    }
    // Added even at offset 0, 0, where it is the identity.
    MatrixMath::translationMatrix3(stParam.m_nOffsetX, stParam.m_nOffsetY, adFactor);
    multiplyLeft(adFactor, adM);
    if (shrinks(stParam))
    {
        MatrixMath::scalingMatrix3(shrinkFactor(stParam.m_nShrinkX), shrinkFactor(stParam.m_nShrinkY), adFactor);
        multiplyLeft(adFactor, adM);
    }
    for (int i = 0; i < 9; ++i)
        afMatrix[i] = static_cast<float>(adM[i]);
}

qint64 WarpArithm::pictureBytes(int nWidth, int nHeight, bool bGray)
{
    return (bGray ? static_cast<qint64>(nWidth) : StepKit::dibStride(nWidth)) * nHeight;
}

bool WarpArithm::warp(const unsigned char* puchSrc, int nWidth, int nHeight, bool bGray, const WarpParam& stParam,
                  bool bUseGpu, unsigned char* puchDst)
{
    int nResultWidth = 0;
    int nResultHeight = 0;
    resultSize(nWidth, nHeight, stParam, nResultWidth, nResultHeight);
    // When this returns false, nothing in puchDst has been written.
    if (puchSrc == nullptr || puchDst == nullptr || nResultWidth < 1 || nResultHeight < 1)
        return false;
    if (!needsWarp(stParam))
    {
        // When needsWarp is false, both factors are 1, so the result size is the input size and
        // the whole-picture copy fits puchDst; when both pointers name one buffer, the copy is
        // skipped and the mirrors run in place.
        if (puchDst != puchSrc)
            std::memcpy(puchDst, puchSrc, static_cast<size_t>(pictureBytes(nWidth, nHeight, bGray)));
    }
    else
    {
        // Only the kept top-left part is warped; each of its pixels is the
        // one-size warp's pixel. What no source point reaches is 0.
        float afMatrix[9];
        buildMatrix(nWidth, nHeight, stParam, afMatrix);
        // Zeroed over the result size first, so pixels the library does not reach stay 0.
        std::memset(puchDst, 0, static_cast<size_t>(pictureBytes(nResultWidth, nResultHeight, bGray)));
        if (bGray)
            Nivo::ToneTools::transformCut(puchDst, nResultWidth, nResultHeight, puchSrc, nWidth, nHeight, afMatrix,
                                          bUseGpu);
        else
            Nivo::DIBOperator::transformCut(puchDst, nResultWidth, nResultHeight, puchSrc, nWidth, nHeight, afMatrix,
                                            bUseGpu);
    }
    mirror(puchDst, nResultWidth, nResultHeight, bGray, stParam.m_bMirrorH, stParam.m_bMirrorV);
    return true;
}

void WarpArithm::mirror(unsigned char* puchImg, int nWidth, int nHeight, bool bGray, bool bHorizontal, bool bVertical)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return;
    if (bHorizontal)
    {
        if (bGray)
            mirrorRowsGray(puchImg, nWidth, nHeight);
        else
            mirrorRowsDIB(puchImg, nWidth, nHeight);
    }
    // Whole rows are swapped, so only the row length is needed: the width for Gray8 and the padded
    // stride for colour.
    if (bVertical)
        mirrorColumns(puchImg, bGray ? nWidth : StepKit::dibStride(nWidth), nHeight);
}
