// Geometric operations of DIBOperator: resizing, mirroring, crops, pastes,
// warps and rotations of colour images. The bodies shared with the gray
// operations are in ImageGeometry.h.
#include "DIBOperator.h"

#include "CUDA_DIBOperator.h"
#include "ImageGeometry.h"
#include "ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Nivo
{

namespace
{
using geometry::validSize;

// Views with 3 bytes per pixel over the buffers the public methods receive; the const form serves
// sources.
geometry::View dibView(unsigned char* p, int w, int h)
{
    return pictureView(p, w, h, 3);
}

geometry::ConstView dibView(const unsigned char* p, int w, int h)
{
    return pictureView(p, w, h, 3);
}

// Turns degrees into radians for the rotated crop: 90 degrees gives about 1.5708.
constexpr float kPiSubDIB = 3.1415925f;
} // namespace

// ---------------------------------------------------------------- bicubic

float DIBOperator::MySin(float x)
{
    // The cubic convolution kernel with a = -0.5. It is 1 at 0 and 0 at 1, at 2 and beyond, so a
    // fraction of 0.5 gives the weights -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1.
    const double d = std::fabs(static_cast<double>(x));
    if (d < 1.0)
        return static_cast<float>(1.0 - 2.5 * d * d + 1.5 * d * d * d);
    if (d < 2.0)
        return static_cast<float>(2.0 - 4.0 * d + 2.5 * d * d - 0.5 * d * d * d);
    return 0.0f;
}

float DIBOperator::MatrixMutiple(const float* a, const float m[4][4], const float* b)
{
    // Computes a^T m b: each column j of m is summed with the weights a, and then the column sums
    // are weighted by b[j].
    float fSum = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        float fCol = 0.0f;
        for (int i = 0; i < 4; ++i)
            fCol += a[i] * m[i][j];
        fSum += b[j] * fCol;
    }
    return fSum;
}

void DIBOperator::Cubic(unsigned char* puchOut, const unsigned char* puchSrc, const int* pnSize, float x, float y)
{
    // Writes the three bytes interpolated at (x, y) of the source into puchOut. Nothing is written
    // for null buffers or a size that validSize rejects.
    if (puchOut == nullptr || puchSrc == nullptr || !validSize(pnSize))
        return;
    const geometry::ConstView src = dibView(puchSrc, pnSize[0], pnSize[1]);
    const int ix = truncToInt(x);
    const int iy = truncToInt(y);
    // Near the left or top edge (an integer part below 2), the nearest pixel is copied instead of
    // interpolated. Its position is held inside the image on both sides.
    if (ix < 2 || iy < 2)
    {
        const unsigned char* p = src.ptr(std::min(std::max(ix, 0), src.width - 1), std::min(std::max(iy, 0), src.height - 1));
        puchOut[0] = p[0];
        puchOut[1] = p[1];
        puchOut[2] = p[2];
        return;
    }
    float afWx[4];
    float afWy[4];
    // Weight i belongs to window column ix - 1 + i, so its distance from x is the fraction minus i
    // plus 1. A fraction of 0.5 gives 1.5, 0.5, -0.5 and -1.5, and the kernel takes the magnitude.
    const float fFx = x - static_cast<float>(ix);
    const float fFy = y - static_cast<float>(iy);
    for (int i = 0; i < 4; ++i)
    {
        afWx[i] = MySin(fFx - static_cast<float>(i) + 1.0f);
        afWy[i] = MySin(fFy - static_cast<float>(i) + 1.0f);
    }
    // The window's columns and rows beyond the image repeat its last ones.
    const unsigned char* apWindow[4][4];
    // ix - 1 and iy - 1 are at least 1 here, so only the far side needs clamping.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            apWindow[i][j] = src.ptr(std::min(ix - 1 + i, src.width - 1), std::min(iy - 1 + j, src.height - 1));
    for (int c = 0; c < 3; ++c)
    {
        // m[i][j] holds channel c of the pixel at column i and row j, so afWx weights the first
        // index and afWy the second.
        float m[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = static_cast<float>(apWindow[i][j][c]);
        // The kernel's negative lobes can carry the sum outside 0..255, so it is clamped to a
        // byte.
        puchOut[c] = clampToByte(MatrixMutiple(afWx, m, afWy));
    }
}

void DIBOperator::scaleWithThreeMutiple(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                                        const int* pnSrcSize)
{
    if (puchDst == nullptr || puchSrc == nullptr || !validSize(pnDstSize) || !validSize(pnSrcSize))
        return;
    const geometry::View dst = dibView(puchDst, pnDstSize[0], pnDstSize[1]);
    const float fDw = static_cast<float>(pnDstSize[0]);
    const float fDh = static_cast<float>(pnDstSize[1]);
    const float fSw = static_cast<float>(pnSrcSize[0]);
    const float fSh = static_cast<float>(pnSrcSize[1]);
    // Destination pixel c maps to source position c / destination width * source width, with no
    // half-pixel shift. Shrinking 100 columns to 50 sends column 10 to 20 and column 0 to 0.
    for (int r = 0; r < dst.height; ++r)
    {
        const float y = static_cast<float>(r) / fDh * fSh;
        for (int c = 0; c < dst.width; ++c)
            Cubic(dst.ptr(c, r), puchSrc, pnSrcSize, static_cast<float>(c) / fDw * fSw, y);
    }
}

// ---------------------------------------------------------------- resize, mirror

void DIBOperator::scaleTwoLinear(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                                 const int* pnSrcSize, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || !validSize(pnDstSize) || !validSize(pnSrcSize))
        return;
    // The GPU call receives the pointers with const cast away, and the processor path is skipped.
    if (bUseGpu)
    {
        CUDA_scaleTwoLinearDIB(puchDst, const_cast<unsigned char*>(puchSrc), const_cast<int*>(pnDstSize),
                               const_cast<int*>(pnSrcSize));
        return;
    }
    geometry::scaleTwoLinear(dibView(puchDst, pnDstSize[0], pnDstSize[1]),
                             dibView(puchSrc, pnSrcSize[0], pnSrcSize[1]));
}

void DIBOperator::flip(unsigned char* puchDIB, int nWidth, int nHeight, bool bHorizontal)
{
    if (puchDIB == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const geometry::View img = dibView(puchDIB, nWidth, nHeight);
    // Horizontal mirroring swaps pixel x with nWidth - 1 - x, byte by byte, in each row. With an
    // odd width the middle column stays.
    if (bHorizontal)
    {
        if (nWidth < 2)
            return;
        for (int y = 0; y < nHeight; ++y)
        {
            unsigned char* r = img.row(y);
            for (int x = 0, x2 = nWidth - 1; x < nWidth / 2; ++x, --x2)
                for (int c = 0; c < 3; ++c)
                    std::swap(r[3 * x + c], r[3 * x2 + c]);
        }
        return;
    }
    if (nHeight < 2)
        return;
    // Vertical mirroring swaps whole rows through a one-row buffer. The loop stops at the middle,
    // so an odd height leaves the middle row in place.
    const size_t nBytes = static_cast<size_t>(nWidth) * 3;
    std::vector<unsigned char> auchRow(nBytes);
    for (int y = 0; y < nHeight / 2; ++y)
    {
        unsigned char* a = img.row(y);
        unsigned char* b = img.row(nHeight - 1 - y);
        std::memcpy(auchRow.data(), a, nBytes);
        std::memcpy(a, b, nBytes);
        std::memcpy(b, auchRow.data(), nBytes);
    }
}

// ---------------------------------------------------------------- crops

void DIBOperator::getSubDIB(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst,
                            int nDstWidth, int nDstHeight, int nCx, int nCy, float fAngle, bool bUseGpu)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || nDstWidth < 1 || nDstHeight < 1)
        return;
    const geometry::ConstView src = dibView(puchSrc, nWidth, nHeight);
    const geometry::View dst = dibView(puchDst, nDstWidth, nDstHeight);
    // An angle under 0.001 degrees in magnitude counts as none.
    if (std::fabs(static_cast<double>(fAngle)) < 0.001)
    {
        // A plain crop, on the processor whatever the GPU flag.
        geometry::clearRows(dst);
        geometry::cutCentred(src, dst, nCx, nCy);
        return;
    }
    // On the GPU the destination is not cleared here. The processor path clears it and then writes
    // the rotated cut, with the angle turned into radians.
    if (bUseGpu)
    {
        CUDA_getSubDIB(puchSrc, nWidth, nHeight, puchDst, nDstWidth, nDstHeight, nCx, nCy, fAngle);
        return;
    }
    geometry::clearRows(dst);
    geometry::cutRotated(src, dst, nCx, nCy, fAngle / 180.0f * kPiSubDIB);
}

void DIBOperator::getSubDIB(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst,
                            int nDstWidth, int nDstHeight, int x, int y)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || nDstWidth < 1 || nDstHeight < 1)
        return;
    // The destination is cleared, and then copyClipped brings in the source rectangle that starts
    // at (x, y), clipped to both images.
    const geometry::View dst = dibView(puchDst, nDstWidth, nDstHeight);
    geometry::clearRows(dst);
    geometry::copyClipped(dibView(puchSrc, nWidth, nHeight), x, y, dst, 0, 0);
}

void DIBOperator::setSubDIB(unsigned char* puchDst, int nWidth, int nHeight, const unsigned char* puchSub,
                            int nSubWidth, int nSubHeight, int x, int y)
{
    if (puchDst == nullptr || puchSub == nullptr || nWidth < 1 || nHeight < 1 || nSubWidth < 1 || nSubHeight < 1)
        return;
    // The patch pixel (i, j) goes to (x + i, y + j): copy sub's rectangle at (-x, -y) into the image.
    geometry::copyClipped(dibView(puchSub, nSubWidth, nSubHeight), -x, -y, dibView(puchDst, nWidth, nHeight), 0, 0);
}

// ---------------------------------------------------------------- projective warps

void DIBOperator::transform(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                            const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // q is an output of warpOnProcessor and is read by warpRect only when that call returns true.
    // The lambda hands the float matrix afQ to the GPU warp.
    double q[9];
    if (geometry::warpOnProcessor(pfMatrix, bUseGpu, q, [&](float* afQ) {
            CUDA_transformDIB(puchDst, puchSrc, nWidth, nHeight, afQ);
        }))
        geometry::warpRect(dibView(puchDst, nWidth, nHeight), dibView(puchSrc, nWidth, nHeight), q, 0, nWidth - 1, 0,
                           nHeight - 1);
}

void DIBOperator::transform(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                            int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nDstWidth < 1 || nDstHeight < 1 ||
        nSrcWidth < 1 || nSrcHeight < 1)
        return;
    double q[9];
    // The block map is for the GPU twin only; the processor warps the whole destination.
    if (geometry::warpOnProcessor(pfMatrix, bUseGpu, q, [&](float* afQ) {
            // The lambda reads q through its by-reference capture to build the tile map, so it
            // depends on q being set before it runs.
            const geometry::TileMap tiles = geometry::buildTileMap(q, nDstWidth, nDstHeight, nSrcWidth, nSrcHeight);
            CUDA_transformDIB(puchDst, nDstWidth, nDstHeight, puchSrc, nSrcWidth, nSrcHeight, tiles.achTiles.data(),
                              tiles.nTilesX, tiles.nTilesY, geometry::kTile, afQ);
        }))
        geometry::warpRect(dibView(puchDst, nDstWidth, nDstHeight), dibView(puchSrc, nSrcWidth, nSrcHeight), q, 0,
                           nDstWidth - 1, 0, nDstHeight - 1);
}

void DIBOperator::transformCut(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                               int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nDstWidth < 1 || nDstHeight < 1 ||
        nSrcWidth < 1 || nSrcHeight < 1)
        return;
    // Delegates to geometry::transformCut. The lambda is its GPU route and receives a tile map and
    // the float matrix.
    geometry::transformCut(dibView(puchDst, nDstWidth, nDstHeight), dibView(puchSrc, nSrcWidth, nSrcHeight), pfMatrix,
                           bUseGpu, [&](geometry::TileMap& tiles, float* afQ) {
                               CUDA_transformDIB(puchDst, nDstWidth, nDstHeight, puchSrc, nSrcWidth, nSrcHeight,
                                                 tiles.achTiles.data(), tiles.nTilesX, tiles.nTilesY, geometry::kTile,
                                                 afQ);
                           });
}

// ---------------------------------------------------------------- quadrilateral warp

void DIBOperator::correct(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                          const Rect* pSrcQuads, const Rect* pDstQuads, int nCount, bool bUseGpu)
{
    // At least 2 by 2 pixels are needed, because each sample reads a 2 by 2 cell whose index is
    // held at n - 2 at most.
    if (puchSrc == nullptr || puchDst == nullptr || pSrcQuads == nullptr || pDstQuads == nullptr || nCount < 1 ||
        nWidth < 2 || nHeight < 2)
        return;
    if (bUseGpu)
    {
        // On the GPU, quadsToTwin passes the quads as float arrays to CUDA_correctDIB, and the
        // processor path is skipped.
        geometry::quadsToTwin(pSrcQuads, pDstQuads, nCount, [&](float* pfSrc, float* pfDst) {
            CUDA_correctDIB(puchSrc, puchDst, nWidth, nHeight, pfSrc, pfDst, nCount);
        });
        return;
    }
    const geometry::ConstView src = dibView(puchSrc, nWidth, nHeight);
    const geometry::View dst = dibView(puchDst, nWidth, nHeight);
    // The cell is kept inside the image (a negative integer part counts as 0,
    // one at the last column or row moves back), the fractions stay: samples
    // beyond the image are extrapolated and saturate.
    auto cell = [](float s, int n, int& i, float& f) {
        // For s = 50.25, i = 50 and f = 0.25. The last-index check runs after f is taken, so it
        // moves only the cell, not the fraction.
        i = truncToInt(s);
        i = i < 0 ? 0 : i;
        f = s - static_cast<float>(i);
        i = i >= n - 1 ? n - 2 : i;
    };
    const geometry::QuadRule rule{0.1, false};
    // Each quad array is passed as the address of its first x0 field. For each destination pixel
    // (px, py), the callback receives the source point sp to sample.
    geometry::correctQuads(dst, &pSrcQuads[0].x0, &pDstQuads[0].x0, nCount, rule, [&](int px, int py, geometry::Pt sp) {
        int ix, iy;
        float fx, fy;
        cell(sp.x, nWidth, ix, fx);
        cell(sp.y, nHeight, iy, fy);
        // p is the cell's top-left pixel and q the pixel one stride below it; p[c + 3] and q[c +
        // 3] are their right neighbours.
        const unsigned char* p = src.ptr(ix, iy);
        const unsigned char* q = p + src.stride;
        unsigned char* d = dst.ptr(px, py);
        for (int c = 0; c < 3; ++c)
            d[c] = clampToByte(bilinearValue(fx, fy, p[c], p[c + 3], q[c], q[c + 3]));
    });
}

// ---------------------------------------------------------------- rotations

void DIBOperator::rotateFast(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                             float fAngle, float fCx, float fCy, int nFillRed, int nFillGreen, int nFillBlue)
{
    if (puchDst == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // The fill is laid out blue, green, red. Each value is converted to unsigned char, so 256
    // becomes 0 and -1 becomes 255.
    const unsigned char auchFill[3] = {static_cast<unsigned char>(nFillBlue), static_cast<unsigned char>(nFillGreen),
                                       static_cast<unsigned char>(nFillRed)};
    // Source and destination have the same width and height; the rotation work is done by
    // geometry::rotateFast.
    geometry::rotateFast<3>(dibView(puchDst, nWidth, nHeight), dibView(puchSrc, nWidth, nHeight), fAngle, fCx, fCy,
                            auchFill);
}

void DIBOperator::rotate(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle,
                         float fCx, float fCy, int nFillRed, int nFillGreen, int nFillBlue)
{
    if (puchDst == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // The same fill layout as rotateFast, blue first; geometry::rotate does the work over views of
    // equal size.
    const unsigned char auchFill[3] = {static_cast<unsigned char>(nFillBlue), static_cast<unsigned char>(nFillGreen),
                                       static_cast<unsigned char>(nFillRed)};
    geometry::rotate(dibView(puchDst, nWidth, nHeight), dibView(puchSrc, nWidth, nHeight), fAngle, fCx, fCy,
                     auchFill);
}

} // namespace Nivo
