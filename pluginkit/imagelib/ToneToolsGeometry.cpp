// Resampling, crops, rotations and warps of ToneTools.
#include "ToneTools.h"

#include "CUDA_ToneTools.h"
#include "GeometryArith.h"
#include "Global.h"
#include "ImageGeometry.h"
#include "ImageView.h"
#include "MatrixMath.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace Nivo
{

namespace
{
using geometry::validSize;
} // namespace

// ---------------------------------------------------------------- resize

void ToneTools::scaleTwoLinear(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                               const int* pnSrcSize, bool bUseGpu)
{
    // Nothing is written when either buffer is null or either size fails validSize; each size
    // array holds the width at index 0 and the height at index 1.
    if (puchDst == nullptr || puchSrc == nullptr || !validSize(pnDstSize) || !validSize(pnSrcSize))
        return;
    if (bUseGpu)
    {
        // The GPU routine takes non-const pointers, so constness is cast away here; it returns at
        // once and the processor path below is skipped.
        CUDA_scaleTwoLinearGray8(puchDst, const_cast<unsigned char*>(puchSrc), const_cast<int*>(pnDstSize),
                                 const_cast<int*>(pnSrcSize));
        return;
    }
    geometry::scaleTwoLinear(GrayView(puchDst, pnDstSize[0], pnDstSize[1]),
                             ConstGrayView(puchSrc, pnSrcSize[0], pnSrcSize[1]));
}

// Each destination pixel becomes the mean of a box of source pixels that starts at its truncated
// scaled position; with bNormalise all means are rescaled so the largest one maps to 255.
void ToneTools::makeThumb(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                          const int* pnSrcSize, bool bNormalise)
{
    if (puchDst == nullptr || puchSrc == nullptr || !validSize(pnDstSize) || !validSize(pnSrcSize))
        return;
    const int dw = pnDstSize[0];
    const int dh = pnDstSize[1];
    const ConstGrayView src(puchSrc, pnSrcSize[0], pnSrcSize[1]);
    const GrayView dst(puchDst, dw, dh);
    // Box sizes are the scale factor rounded up, never below 1. A source 1000 wide into 300 gives
    // bx = (1000 + 299) / 300 = 4, while fSx is about 3.33, so neighbouring boxes overlap.
    const int bx = std::max((src.width + dw - 1) / dw, 1);
    const int by = std::max((src.height + dh - 1) / dh, 1);
    const float fSx = static_cast<float>(src.width) / static_cast<float>(dw);
    const float fSy = static_cast<float>(src.height) / static_cast<float>(dh);

    // One float per destination pixel, zeroed because wide boxes accumulate into it row by row
    // before it is turned into a mean.
    std::vector<float> afMean(static_cast<size_t>(dw) * static_cast<size_t>(dh), 0.0f);
    const ImageView<float> mean(afMean.data(), dw, dh);
    float fLargest = 0.0f;
    // Destination columns are handled in blocks of up to 1024, so each column's start, width and
    // running sum fit the fixed arrays below.
    enum { BLOCK = 1024 };
    int anX0[BLOCK];
    int anCols[BLOCK];
    unsigned int anSum[BLOCK];
    // Boxes whose sum could pass 32 bits add their row sums into the float scratch instead.
    const bool bWide = static_cast<unsigned long long>(bx) * static_cast<unsigned long long>(by) * 255ULL > 0xFFFFFFFFULL;
    for (int x0 = 0; x0 < dw; x0 += BLOCK)
    {
        const int n = std::min(static_cast<int>(BLOCK), dw - x0);
        bool bTiled = true; // boxes side by side: box k starts at k x bx
        // Start and width of each box in this block of columns; bTiled is cleared as soon as one
        // box is shifted or cut short.
        for (int k = 0; k < n; ++k)
        {
            anX0[k] = truncToInt(static_cast<float>(x0 + k) * fSx);
            // Boxes at the right edge are cut to the source width: a start of 998 with bx = 4 in a
            // width of 1000 gives 2 columns.
            anCols[k] = std::min(anX0[k] + bx, src.width) - anX0[k];
            bTiled = bTiled && anX0[k] == anX0[0] + k * bx && anCols[k] == bx;
        }
        for (int y = 0; y < dh; ++y)
        {
            // Rows follow the same rule: the box starts at the truncated y * fSy and stops at the
            // source height.
            const int sy0 = truncToInt(static_cast<float>(y) * fSy);
            const int sy1 = std::min(sy0 + by, src.height);
            std::fill(anSum, anSum + n, 0u);
            float* m = mean.row(y) + x0;
            // Integer box sums: exact, as the single-precision sums of whole levels are.
            for (int sy = sy0; sy < sy1; ++sy)
            {
                const unsigned char* r = src.row(sy);
                // The 2- and 4-wide loops read consecutive pixels from the first box's start,
                // which is only valid when bTiled holds.
                if (bTiled && bx == 2)
                {
                    const unsigned char* p = r + anX0[0];
                    for (int k = 0; k < n; ++k)
                        anSum[k] += static_cast<unsigned>(p[2 * k]) + p[2 * k + 1];
                }
                else if (bTiled && bx == 4)
                {
                    const unsigned char* p = r + anX0[0];
                    for (int k = 0; k < n; ++k)
                        anSum[k] += static_cast<unsigned>(p[4 * k]) + p[4 * k + 1] + p[4 * k + 2] + p[4 * k + 3];
                }
                else
                {
                    for (int k = 0; k < n; ++k)
                    {
                        const unsigned char* p = r + anX0[k];
                        unsigned nBox = 0;
                        for (int i = 0; i < anCols[k]; ++i)
                            nBox += p[i];
                        anSum[k] += nBox;
                    }
                }
                // In wide mode each source row's box sums move into the float scratch and reset,
                // so the unsigned counter never holds more than one row of a box.
                if (bWide)
                    for (int k = 0; k < n; ++k)
                    {
                        m[k] += static_cast<float>(anSum[k]);
                        anSum[k] = 0;
                    }
            }
            // The divisor is the actual box area, which is smaller for boxes clipped at the right
            // or bottom edge.
            const int nRows = sy1 - sy0;
            for (int k = 0; k < n; ++k)
            {
                // What is left in anSum is added here: the whole box sum in narrow mode, zero in
                // wide mode.
                m[k] = (m[k] + static_cast<float>(anSum[k])) / static_cast<float>(anCols[k] * nRows);
                // The largest mean over the whole thumbnail is kept for the normalising pass that
                // follows.
                fLargest = m[k] > fLargest ? m[k] : fLargest;
            }
        }
    }
    for (int y = 0; y < dh; ++y)
    {
        const float* m = mean.row(y);
        unsigned char* d = dst.row(y);
        if (bNormalise)
            for (int x = 0; x < dw; ++x)
                d[x] = clampToByte(m[x] / fLargest * 255.0f);
        else
            for (int x = 0; x < dw; ++x)
                d[x] = static_cast<unsigned char>(static_cast<int>(m[x]));
    }
}

// ---------------------------------------------------------------- crops

void ToneTools::getSubGray(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst,
                           int nDstWidth, int nDstHeight, int nCx, int nCy, float fAngle, bool bUseGpu)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || nDstWidth < 1 || nDstHeight < 1)
        return;
    const ConstGrayView src(puchSrc, nWidth, nHeight);
    const GrayView dst(puchDst, nDstWidth, nDstHeight);
    // The destination is cleared first, so any pixel that neither the copy nor the rotation writes
    // stays 0.
    std::memset(puchDst, 0, dst.pixelCount());
    // Angles below 0.001 in magnitude count as none, and the crop is a straight centred copy.
    if (std::fabs(static_cast<double>(fAngle)) < 0.001)
    {
        // A plain copy, on the processor whatever the GPU flag.
        geometry::cutCentred(src, dst, nCx, nCy);
        return;
    }
    if (bUseGpu)
    {
        // The GPU routine gets fAngle unchanged, while the processor path divides it by 180 and
        // scales it by GlobalValue::PiSubGray.
        CUDA_getSubGray8(puchSrc, nWidth, nHeight, puchDst, nDstWidth, nDstHeight, nCx, nCy, fAngle);
        return;
    }
    geometry::cutRotated(src, dst, nCx, nCy, fAngle / 180.0f * GlobalValue::PiSubGray);
}

void ToneTools::getSubGray(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst,
                           int nDstWidth, int nDstHeight, int x, int y)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || nDstWidth < 1 || nDstHeight < 1)
        return;
    // Copies the rectangle whose top-left corner is (x, y) in the source into the destination's
    // origin; unlike the rotating overload, the destination is not cleared first.
    geometry::copyClipped(ConstGrayView(puchSrc, nWidth, nHeight), x, y, GrayView(puchDst, nDstWidth, nDstHeight), 0, 0);
}

void ToneTools::setSubGray(unsigned char* puchDst, int nWidth, int nHeight, const unsigned char* puchSub,
                           int nSubWidth, int nSubHeight, int x, int y)
{
    // Both images must be non-empty. The patch may lie partly outside the image, since the negated
    // offset is handed to the same clipped copy as the crop.
    if (puchDst == nullptr || puchSub == nullptr || nWidth < 1 || nHeight < 1 || nSubWidth < 1 || nSubHeight < 1)
        return;
    // The patch pixel (i, j) goes to (x + i, y + j): copy sub's rectangle at (-x, -y) into the image.
    geometry::copyClipped(ConstGrayView(puchSub, nSubWidth, nSubHeight), -x, -y, GrayView(puchDst, nWidth, nHeight), 0, 0);
}

// ---------------------------------------------------------------- rotations

void ToneTools::rotate(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle,
                       float fCx, float fCy, int nFill)
{
    if (puchDst == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // The fill is cast to a byte, so nFill = -1 gives 255 and 256 gives 0; it is passed by address
    // to the rotation.
    const unsigned char uchFill = static_cast<unsigned char>(nFill);
    geometry::rotate(GrayView(puchDst, nWidth, nHeight), ConstGrayView(puchSrc, nWidth, nHeight), fAngle, fCx, fCy,
                     &uchFill);
}

void ToneTools::rotateFast(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                           float fAngle, float fCx, float fCy, int nFill)
{
    if (puchDst == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const unsigned char uchFill = static_cast<unsigned char>(nFill);
    // Same checks and fill handling as rotate, but through the rotateFast template with argument
    // 1.
    geometry::rotateFast<1>(GrayView(puchDst, nWidth, nHeight), ConstGrayView(puchSrc, nWidth, nHeight), fAngle, fCx,
                            fCy, &uchFill);
}

// ---------------------------------------------------------------- projective warps

void ToneTools::transform(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                          const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nWidth < 1 || nHeight < 1)
        return;
    double q[9];
    // warpOnProcessor fills q from pfMatrix; the lambda launches the GPU warp with the float
    // matrix afQ, and the processor warp runs only when the call returns true.
    if (geometry::warpOnProcessor(pfMatrix, bUseGpu, q, [&](float* afQ) {
            CUDA_transformGray8(puchDst, puchSrc, nWidth, nHeight, afQ);
        }))
        geometry::warpRect(GrayView(puchDst, nWidth, nHeight), ConstGrayView(puchSrc, nWidth, nHeight), q, 0,
                           nWidth - 1, 0, nHeight - 1);
}

void ToneTools::transform(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                          int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nDstWidth < 1 || nDstHeight < 1 ||
        nSrcWidth < 1 || nSrcHeight < 1)
        return;
    double q[9];
    geometry::TileMap tiles;
    const bool bProcessor = geometry::warpOnProcessor(pfMatrix, bUseGpu, q, [&](float* afQ) {
        // On the GPU path the tile map is built inside the lambda so its flags can be handed to
        // the kernel together with the tile size.
        tiles = geometry::buildTileMap(q, nDstWidth, nDstHeight, nSrcWidth, nSrcHeight);
        CUDA_transformGray8(puchDst, nDstWidth, nDstHeight, puchSrc, nSrcWidth, nSrcHeight, tiles.achTiles.data(),
                            tiles.nTilesX, tiles.nTilesY, geometry::kTile, afQ);
    });
    // A false return means the GPU already did the work.
    if (!bProcessor)
        return;
    // The processor warps only the blocks the map marks.
    tiles = geometry::buildTileMap(q, nDstWidth, nDstHeight, nSrcWidth, nSrcHeight);
    const ConstGrayView src(puchSrc, nSrcWidth, nSrcHeight);
    const GrayView dst(puchDst, nDstWidth, nDstHeight);
    using geometry::kTile;
    for (int ty = 0; ty < tiles.nTilesY; ++ty)
        for (int tx = 0; tx < tiles.nTilesX; ++tx)
            if (tiles.marked(tx, ty))
                geometry::warpRect(dst, src, q, kTile * tx, std::min(kTile * tx + kTile, nDstWidth) - 1, kTile * ty,
                                   std::min(kTile * ty + kTile, nDstHeight) - 1);
}

void ToneTools::transformCut(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                             int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nDstWidth < 1 || nDstHeight < 1 ||
        nSrcWidth < 1 || nSrcHeight < 1)
        return;
    // The tile-map handling is left to geometry::transformCut; this lambda only forwards the map
    // and the float matrix to the GPU warp.
    geometry::transformCut(GrayView(puchDst, nDstWidth, nDstHeight), ConstGrayView(puchSrc, nSrcWidth, nSrcHeight),
                           pfMatrix, bUseGpu, [&](geometry::TileMap& tiles, float* afQ) {
                               CUDA_transformGray8(puchDst, nDstWidth, nDstHeight, puchSrc, nSrcWidth, nSrcHeight,
                                                   tiles.achTiles.data(), tiles.nTilesX, tiles.nTilesY,
                                                   geometry::kTile, afQ);
                           });
}

// ---------------------------------------------------------------- quadrilateral warp

void ToneTools::correct(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                        const Rect* pSrcQuads, const Rect* pDstQuads, int nCount, bool bUseGpu)
{
    // Both dimensions must be at least 2, and at least one quad pair is needed.
    if (puchSrc == nullptr || puchDst == nullptr || pSrcQuads == nullptr || pDstQuads == nullptr || nCount < 1 ||
        nWidth < 2 || nHeight < 2)
        return;
    if (bUseGpu)
    {
        // quadsToTwin turns the quads into float arrays for the GPU routine, which gets the same
        // count.
        geometry::quadsToTwin(pSrcQuads, pDstQuads, nCount, [&](float* pfSrc, float* pfDst) {
            CUDA_correctGray8(puchSrc, puchDst, nWidth, nHeight, pfSrc, pfDst, nCount);
        });
        return;
    }
    const ConstGrayView src(puchSrc, nWidth, nHeight);
    const GrayView dst(puchDst, nWidth, nHeight);
    // Bilinear sampling is bounded by -1 to width - 1 and -1 to height - 1.
    const BilinearRange range{-1, nWidth - 1, -1, nHeight - 1};
    const geometry::QuadRule rule{0.01, true};
    // The quads are passed as a pointer to the first Rect's x0, so each Rect's fields are read as
    // consecutive coordinates; for each destination pixel (px, py) the callback samples the source
    // at sp.
    geometry::correctQuads(dst, &pSrcQuads[0].x0, &pDstQuads[0].x0, nCount, rule,
                           [&](int px, int py, geometry::Pt sp) { sampleBilinear(src, sp.x, sp.y, range, dst.at(px, py)); });
}

} // namespace Nivo
