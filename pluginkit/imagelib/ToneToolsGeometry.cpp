// Resampling, crops, rotations and warps of ToneTools.
#include "ToneTools.h"

#include "CUDA_ToneTools.h"
#include "GeometryArith.h"
#include "Global.h"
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
constexpr float kDenominatorLimit = 1.1920929e-7f;

// Columns handled per block where a row loop keeps per-column values on the stack.
constexpr int kColumnBlock = 1024;

bool validSize(const int* pnSize)
{
    return pnSize != nullptr && pnSize[0] >= 1 && pnSize[1] >= 1;
}

// Samples the destination rectangle x0..x1, y0..y1 at the source positions
// map(x, y, sx, sy) gives, by the bilinear rule: tiles of 32 rows by 256
// columns, so that the source lines a turned tile reads stay in the cache;
// each row piece computes its positions in a plain loop (vectorised) and
// samples them as a block.
template <typename MapFn>
inline void warpTiles(const GrayView& dst, const ConstGrayView& src, int x0, int x1, int y0, int y1,
                      const BilinearRange& range, bool bFill, unsigned char uchFill, MapFn map)
{
    enum { BLOCK = 256, ROWS = 32 };
    float afX[BLOCK];
    float afY[BLOCK];
    for (int ty = y0; ty <= y1; ty += ROWS)
    {
        const int tyEnd = std::min(ty + ROWS - 1, y1);
        for (int xs = x0; xs <= x1; xs += BLOCK)
        {
            const int m = std::min(static_cast<int>(BLOCK), x1 - xs + 1);
            for (int y = ty; y <= tyEnd; ++y)
            {
                for (int k = 0; k < m; ++k)
                    map(xs + k, y, afX[k], afY[k]);
                sampleBilinearRow(src, afX, afY, m, range, dst.row(y) + xs, bFill, uchFill);
            }
        }
    }
}
} // namespace

// ---------------------------------------------------------------- resize

namespace
{
// Reads the pairs r[x], r[x + step] of one source row at the columns of a
// block (through 16-bit values, low byte r[x]: one read and one write a pair)
// and widens them to floats in a vectorised pass.
inline void gatherPairs(const unsigned char* r, const int* pnX, int nStep, int n, std::uint16_t* pPairs, float* pfA,
                        float* pfB)
{
    if (nStep == 1)
        for (int k = 0; k < n; ++k)
        {
            const unsigned char* p = r + pnX[k];
            pPairs[k] = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        }
    else
        for (int k = 0; k < n; ++k)
            pPairs[k] = static_cast<std::uint16_t>(r[pnX[k]] * 0x101);
    for (int k = 0; k < n; ++k)
    {
        pfA[k] = static_cast<float>(pPairs[k] & 0xFF);
        pfB[k] = static_cast<float>(pPairs[k] >> 8);
    }
}
} // namespace

void ToneTools::scaleTwoLinear(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                               const int* pnSrcSize, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || !validSize(pnDstSize) || !validSize(pnSrcSize))
        return;
    if (bUseGpu)
    {
        CUDA_scaleTwoLinearGray8(puchDst, const_cast<unsigned char*>(puchSrc), const_cast<int*>(pnDstSize),
                                 const_cast<int*>(pnSrcSize));
        return;
    }
    const int dw = pnDstSize[0];
    const int dh = pnDstSize[1];
    const ConstGrayView src(puchSrc, pnSrcSize[0], pnSrcSize[1]);
    const GrayView dst(puchDst, dw, dh);
    const float fSw = static_cast<float>(src.width);
    const float fSh = static_cast<float>(src.height);
    // The fraction is taken before the integer part is limited to sw - 2 (sh - 2);
    // a source of one column (row) pairs it with itself.
    const int nLastX = src.width > 1 ? src.width - 2 : 0;
    const int nLastY = src.height > 1 ? src.height - 2 : 0;
    const int nStepX = src.width > 1 ? 1 : 0;
    const std::ptrdiff_t nStepY = src.height > 1 ? src.stride : 0;

    enum { BLOCK = 1024 };
    int anX[BLOCK];
    float afFx[BLOCK];
    float afGx[BLOCK]; // 1 - fx
    // Gathered pairs of the two source rows of the current row, kept while the rows stay.
    std::uint16_t aushPairs[BLOCK];
    float afA[BLOCK], afB[BLOCK], afC[BLOCK], afD[BLOCK];
    for (int x0 = 0; x0 < dw; x0 += BLOCK)
    {
        const int n = std::min(static_cast<int>(BLOCK), dw - x0);
        bool bWhole = true; // every fraction 0
        for (int k = 0; k < n; ++k)
        {
            const float fx = static_cast<float>(x0 + k) / static_cast<float>(dw) * fSw;
            const int ix = truncToInt(fx);
            afFx[k] = fx - static_cast<float>(ix);
            afGx[k] = 1.0f - afFx[k];
            anX[k] = std::min(ix, nLastX);
            bWhole = bWhole && afFx[k] == 0.0f;
        }
        // A constant column step (a whole reduction factor) reads as a strided copy.
        int nStride = n > 1 ? anX[1] - anX[0] : 1;
        for (int k = 1; k < n && nStride >= 0; ++k)
            if (anX[k] - anX[k - 1] != nStride)
                nStride = -1;
        const unsigned char* prRow0 = nullptr; // rows gathered into A, B (upper) and C, D (lower)
        const unsigned char* prRow1 = nullptr;
        for (int y = 0; y < dh; ++y)
        {
            const float fy = static_cast<float>(y) / static_cast<float>(dh) * fSh;
            const int iy = truncToInt(fy);
            const float fFy = fy - static_cast<float>(iy);
            const float fGy = 1.0f - fFy;
            const unsigned char* r0 = src.row(std::min(iy, nLastY));
            const unsigned char* r1 = r0 + nStepY;
            unsigned char* d = dst.row(y) + x0;
            if (bWhole && fFy == 0.0f)
            {
                // Every weight but the first is 0: the value is s(ix, iy) exactly.
                const unsigned char* p = r0 + anX[0];
                if (nStride == 1)
                    std::memcpy(d, p, static_cast<size_t>(n));
                else if (nStride == 2)
                    for (int k = 0; k < n; ++k)
                        d[k] = p[2 * k];
                else if (nStride >= 0)
                    for (int k = 0; k < n; ++k)
                        d[k] = p[static_cast<std::ptrdiff_t>(k) * nStride];
                else
                    for (int k = 0; k < n; ++k)
                        d[k] = r0[anX[k]];
                continue;
            }
            if (r0 != prRow0)
            {
                if (r0 == prRow1)
                {
                    std::memcpy(afA, afC, sizeof(float) * static_cast<size_t>(n));
                    std::memcpy(afB, afD, sizeof(float) * static_cast<size_t>(n));
                }
                else
                    gatherPairs(r0, anX, nStepX, n, aushPairs, afA, afB);
                prRow0 = r0;
                prRow1 = nullptr;
            }
            if (r1 != prRow1)
            {
                gatherPairs(r1, anX, nStepX, n, aushPairs, afC, afD);
                prRow1 = r1;
            }
            for (int k = 0; k < n; ++k)
            {
                const float v =
                    afGx[k] * fGy * afA[k] + afFx[k] * fGy * afB[k] + afGx[k] * fFy * afC[k] + afFx[k] * fFy * afD[k];
                d[k] = static_cast<unsigned char>(static_cast<int>(v));
            }
        }
    }
}

void ToneTools::makeThumb(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                          const int* pnSrcSize, bool bNormalise)
{
    if (puchDst == nullptr || puchSrc == nullptr || !validSize(pnDstSize) || !validSize(pnSrcSize))
        return;
    const int dw = pnDstSize[0];
    const int dh = pnDstSize[1];
    const ConstGrayView src(puchSrc, pnSrcSize[0], pnSrcSize[1]);
    const GrayView dst(puchDst, dw, dh);
    const int bx = std::max((src.width + dw - 1) / dw, 1);
    const int by = std::max((src.height + dh - 1) / dh, 1);
    const float fSx = static_cast<float>(src.width) / static_cast<float>(dw);
    const float fSy = static_cast<float>(src.height) / static_cast<float>(dh);

    std::vector<float> afMean(static_cast<size_t>(dw) * static_cast<size_t>(dh), 0.0f);
    const ImageView<float> mean(afMean.data(), dw, dh);
    float fLargest = 0.0f;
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
        for (int k = 0; k < n; ++k)
        {
            anX0[k] = truncToInt(static_cast<float>(x0 + k) * fSx);
            anCols[k] = std::min(anX0[k] + bx, src.width) - anX0[k];
            bTiled = bTiled && anX0[k] == anX0[0] + k * bx && anCols[k] == bx;
        }
        for (int y = 0; y < dh; ++y)
        {
            const int sy0 = truncToInt(static_cast<float>(y) * fSy);
            const int sy1 = std::min(sy0 + by, src.height);
            std::fill(anSum, anSum + n, 0u);
            float* m = mean.row(y) + x0;
            // Integer box sums: exact, as the single-precision sums of whole levels are.
            for (int sy = sy0; sy < sy1; ++sy)
            {
                const unsigned char* r = src.row(sy);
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
                if (bWide)
                    for (int k = 0; k < n; ++k)
                    {
                        m[k] += static_cast<float>(anSum[k]);
                        anSum[k] = 0;
                    }
            }
            const int nRows = sy1 - sy0;
            for (int k = 0; k < n; ++k)
            {
                m[k] = (m[k] + static_cast<float>(anSum[k])) / static_cast<float>(anCols[k] * nRows);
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

namespace
{
// Copies the part of the w x h rectangle at (x, y) of `from` that lies inside
// `from` and inside `to` placed at (tx, ty).
void copyClipped(const ConstGrayView& from, int x, int y, const GrayView& to, int tx, int ty)
{
    // Rectangle in `from` coordinates: inside from, and its image in `to` inside to.
    const PixelRect a = PixelRect::clipped(x, y, to.width, to.height, from.width, from.height);
    const PixelRect b = PixelRect::clipped(x - tx, y - ty, to.width, to.height, from.width, from.height);
    const int x0 = std::max(a.x0, b.x0);
    const int x1 = std::min(a.x1, b.x1);
    const int y0 = std::max(a.y0, b.y0);
    const int y1 = std::min(a.y1, b.y1);
    if (x1 < x0 || y1 < y0)
        return;
    for (int sy = y0; sy <= y1; ++sy)
        std::memcpy(to.ptr(x0 - x + tx, sy - y + ty), from.ptr(x0, sy), static_cast<size_t>(x1 - x0 + 1));
}
} // namespace

void ToneTools::getSubGray(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst,
                           int nDstWidth, int nDstHeight, int nCx, int nCy, float fAngle, bool bUseGpu)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || nDstWidth < 1 || nDstHeight < 1)
        return;
    const ConstGrayView src(puchSrc, nWidth, nHeight);
    const GrayView dst(puchDst, nDstWidth, nDstHeight);
    std::memset(puchDst, 0, dst.pixelCount());
    if (std::fabs(static_cast<double>(fAngle)) < 0.001)
    {
        // A plain copy, on the processor whatever the GPU flag.
        const int x = truncToInt(nCx - (nDstWidth - 1) * 0.5);
        const int y = truncToInt(nCy - (nDstHeight - 1) * 0.5);
        copyClipped(src, x, y, dst, 0, 0);
        return;
    }
    if (bUseGpu)
    {
        CUDA_getSubGray8(puchSrc, nWidth, nHeight, puchDst, nDstWidth, nDstHeight, nCx, nCy, fAngle);
        return;
    }
    const float a = fAngle / 180.0f * GlobalValue::PiSubGray;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float fCx = static_cast<float>(nCx);
    const float fCy = static_cast<float>(nCy);
    const float fHalfW = static_cast<float>(nDstWidth - 1) * 0.5f;
    const float fHalfH = static_cast<float>(nDstHeight - 1) * 0.5f;
    const BilinearRange range = BilinearRange::inner(nWidth, nHeight);
    warpTiles(dst, src, 0, nDstWidth - 1, 0, nDstHeight - 1, range, false, 0,
              [&](int i, int j, float& sx, float& sy) {
                  const float u = static_cast<float>(i) - fHalfW;
                  const float v = static_cast<float>(j) - fHalfH;
                  sx = fCx + c * u - s * v;
                  sy = fCy + s * u + c * v;
              });
}

void ToneTools::getSubGray(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst,
                           int nDstWidth, int nDstHeight, int x, int y)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || nDstWidth < 1 || nDstHeight < 1)
        return;
    copyClipped(ConstGrayView(puchSrc, nWidth, nHeight), x, y, GrayView(puchDst, nDstWidth, nDstHeight), 0, 0);
}

void ToneTools::setSubGray(unsigned char* puchDst, int nWidth, int nHeight, const unsigned char* puchSub,
                           int nSubWidth, int nSubHeight, int x, int y)
{
    if (puchDst == nullptr || puchSub == nullptr || nWidth < 1 || nHeight < 1 || nSubWidth < 1 || nSubHeight < 1)
        return;
    // The patch pixel (i, j) goes to (x + i, y + j): copy sub's rectangle at (-x, -y) into the image.
    copyClipped(ConstGrayView(puchSub, nSubWidth, nSubHeight), -x, -y, GrayView(puchDst, nWidth, nHeight), 0, 0);
}

// ---------------------------------------------------------------- rotations

namespace
{
// What both rotations need: the sine and cosine of -angle (radians formed in
// double precision, kept in single), the views and the fill byte.
struct Rotation
{
    float c;
    float s;
    ConstGrayView src;
    GrayView dst;
    unsigned char uchFill;

    Rotation(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle, int nFill)
        : src(puchSrc, nWidth, nHeight), dst(puchDst, nWidth, nHeight), uchFill(static_cast<unsigned char>(nFill))
    {
        const double a = static_cast<double>(-fAngle) / 180.0 * GlobalValue::PiRotate;
        c = static_cast<float>(std::cos(a));
        s = static_cast<float>(std::sin(a));
    }
    bool empty() const { return src.empty() || dst.empty(); }
};
} // namespace

void ToneTools::rotate(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle,
                       float fCx, float fCy, int nFill)
{
    const Rotation r(puchDst, puchSrc, nWidth, nHeight, fAngle, nFill);
    if (r.empty())
        return;
    warpTiles(r.dst, r.src, 0, nWidth - 1, 0, nHeight - 1, BilinearRange::inner(nWidth, nHeight), true, r.uchFill,
              [&](int x, int y, float& sx, float& sy) {
                  const float dx = static_cast<float>(x) - fCx;
                  const float dy = static_cast<float>(y) - fCy;
                  sx = r.c * dx - r.s * dy + fCx;
                  sy = r.c * dy + r.s * dx + fCy;
              });
}

void ToneTools::rotateFast(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                           float fAngle, float fCx, float fCy, int nFill)
{
    const Rotation r(puchDst, puchSrc, nWidth, nHeight, fAngle, nFill);
    if (r.empty())
        return;
    enum { BLOCK = 256 };
    float afX[BLOCK];
    float afY[BLOCK];
    const float fW = static_cast<float>(nWidth);
    const float fH = static_cast<float>(nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        const float dy = static_cast<float>(y) - fCy;
        unsigned char* d = r.dst.row(y);
        for (int x0 = 0; x0 < nWidth; x0 += BLOCK)
        {
            const int m = std::min(static_cast<int>(BLOCK), nWidth - x0);
            for (int k = 0; k < m; ++k)
            {
                const float dx = static_cast<float>(x0 + k) - fCx;
                afX[k] = r.c * dx - r.s * dy + fCx;
                afY[k] = r.c * dy + r.s * dx + fCy;
            }
            // Truncation lands inside 0..w-1 exactly when -1 < s < w.
            for (int k = 0; k < m; ++k)
                d[x0 + k] = (afX[k] > -1.0f && afX[k] < fW && afY[k] > -1.0f && afY[k] < fH)
                                ? r.src.at(static_cast<int>(afX[k]), static_cast<int>(afY[k]))
                                : r.uchFill;
        }
    }
}

// ---------------------------------------------------------------- projective warps

namespace
{
// Inverse of a column-major float matrix; false when it cannot be inverted.
bool inverseOf(const float* pfMatrix, double q[9])
{
    for (int i = 0; i < 9; ++i)
        q[i] = static_cast<double>(pfMatrix[i]);
    return MatrixMath::InverseMatrix3(q);
}

// Source position of destination pixel (x, y) under the inverse q; false when
// the denominator is too small.
inline bool mapBack(const double q[9], int x, int y, float& sx, float& sy)
{
    const double dx = static_cast<double>(x);
    const double dy = static_cast<double>(y);
    const float den = static_cast<float>(q[2] * dx + q[5] * dy + q[8]);
    if (!(std::fabs(den) > kDenominatorLimit))
        return false;
    sx = static_cast<float>(q[0] * dx + q[3] * dy + q[6]) / den;
    sy = static_cast<float>(q[1] * dx + q[4] * dy + q[7]) / den;
    return true;
}

// Warps the destination rows y0..y1, columns x0..x1; pixels that map outside keep their values.
void warpRect(const GrayView& dst, const ConstGrayView& src, const double q[9], int x0, int x1, int y0, int y1)
{
    const BilinearRange range = BilinearRange::inner(src.width, src.height);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // mapBack without branches: a denominator at the limit gives no position.
    warpTiles(dst, src, x0, x1, y0, y1, range, false, 0, [&](int x, int y, float& sx, float& sy) {
        const double dx = static_cast<double>(x);
        const double dy = static_cast<double>(y);
        const float den = static_cast<float>(q[2] * dx + q[5] * dy + q[8]);
        const float fx = static_cast<float>(q[0] * dx + q[3] * dy + q[6]) / den;
        const float fy = static_cast<float>(q[1] * dx + q[4] * dy + q[7]) / den;
        const bool bOk = std::fabs(den) > kDenominatorLimit;
        sx = bOk ? fx : fNaN;
        sy = bOk ? fy : fNaN;
    });
}

constexpr int kTile = 50;
} // namespace

void ToneTools::transform(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                          const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nWidth < 1 || nHeight < 1)
        return;
    double q[9];
    if (!inverseOf(pfMatrix, q))
        return;
    if (bUseGpu)
    {
        float afQ[9];
        for (int i = 0; i < 9; ++i)
            afQ[i] = static_cast<float>(q[i]);
        CUDA_transformGray8(puchDst, puchSrc, nWidth, nHeight, afQ);
        return;
    }
    warpRect(GrayView(puchDst, nWidth, nHeight), ConstGrayView(puchSrc, nWidth, nHeight), q, 0, nWidth - 1, 0,
             nHeight - 1);
}

void ToneTools::transform(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                          int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu)
{
    if (puchDst == nullptr || puchSrc == nullptr || pfMatrix == nullptr || nDstWidth < 1 || nDstHeight < 1 ||
        nSrcWidth < 1 || nSrcHeight < 1)
        return;
    double q[9];
    if (!inverseOf(pfMatrix, q))
        return;
    const ConstGrayView src(puchSrc, nSrcWidth, nSrcHeight);
    const GrayView dst(puchDst, nDstWidth, nDstHeight);
    const BilinearRange range = BilinearRange::inner(nSrcWidth, nSrcHeight);
    const int nTilesX = std::max((nDstWidth + kTile - 1) / kTile, 1);
    const int nTilesY = std::max((nDstHeight + kTile - 1) / kTile, 1);
    std::vector<char> achTiles(static_cast<size_t>(nTilesX) * static_cast<size_t>(nTilesY), 0);

    // A tile is marked when a point of its border maps onto an accepted source position.
    auto reaches = [&](int x, int y) {
        if (!dst.inside(x, y))
            return false;
        float sx;
        float sy;
        return mapBack(q, x, y, sx, sy) && range.accepts(truncToInt(sx), truncToInt(sy));
    };
    for (int ty = 0; ty < nTilesY; ++ty)
    {
        for (int tx = 0; tx < nTilesX; ++tx)
        {
            const int x0 = kTile * tx;
            const int y0 = kTile * ty;
            for (int k = 0; k < kTile; ++k)
            {
                if (reaches(x0 + k, y0) || reaches(x0, y0 + k) || reaches(x0 + k, y0 + kTile - 1) ||
                    reaches(x0 + kTile - 1, y0 + k))
                {
                    achTiles[static_cast<size_t>(ty) * nTilesX + tx] = 1;
                    break;
                }
            }
        }
    }
    if (bUseGpu)
    {
        float afQ[9];
        for (int i = 0; i < 9; ++i)
            afQ[i] = static_cast<float>(q[i]);
        CUDA_transformGray8(puchDst, nDstWidth, nDstHeight, puchSrc, nSrcWidth, nSrcHeight, achTiles.data(), nTilesX,
                            nTilesY, kTile, afQ);
        return;
    }
    for (int ty = 0; ty < nTilesY; ++ty)
        for (int tx = 0; tx < nTilesX; ++tx)
            if (achTiles[static_cast<size_t>(ty) * nTilesX + tx] != 0)
                warpRect(dst, src, q, kTile * tx, std::min(kTile * tx + kTile, nDstWidth) - 1, kTile * ty,
                         std::min(kTile * ty + kTile, nDstHeight) - 1);
}

// ---------------------------------------------------------------- quadrilateral warp

namespace
{
struct Pt
{
    float x;
    float y;
};

inline Pt corner(const ToneTools::Rect& r, int i)
{
    const float* p = &r.x0;
    return Pt{p[2 * i], p[2 * i + 1]};
}

inline float lengthOf(Pt a, Pt b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// a + (b - a) t / n
inline Pt along(Pt a, Pt b, float t, float n)
{
    return Pt{a.x + (b.x - a.x) * t / n, a.y + (b.y - a.y) * t / n};
}

inline bool crossing(Pt p1, Pt p2, Pt q1, Pt q2, Pt& out)
{
    const float a1[2] = {p1.x, p1.y};
    const float a2[2] = {p2.x, p2.y};
    const float b1[2] = {q1.x, q1.y};
    const float b2[2] = {q2.x, q2.y};
    float o[2];
    if (!GeometryArith::getLine2DIntersection(a1, a2, b1, b2, o))
        return false;
    out = Pt{o[0], o[1]};
    return true;
}

struct Unit
{
    float x;
    float y;
    float dot(float fx, float fy) const { return x * fx + y * fy; }
};

inline Unit unitOf(Pt a, Pt b, float len)
{
    return Unit{(b.x - a.x) / len, (b.y - a.y) / len};
}
} // namespace

void ToneTools::correct(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                        const Rect* pSrcQuads, const Rect* pDstQuads, int nCount, bool bUseGpu)
{
    if (puchSrc == nullptr || puchDst == nullptr || pSrcQuads == nullptr || pDstQuads == nullptr || nCount < 1 ||
        nWidth < 2 || nHeight < 2)
        return;
    if (bUseGpu)
    {
        std::vector<float> afSrc(8 * static_cast<size_t>(nCount));
        std::vector<float> afDst(8 * static_cast<size_t>(nCount));
        for (int k = 0; k < nCount; ++k)
        {
            std::memcpy(&afSrc[8 * static_cast<size_t>(k)], &pSrcQuads[k].x0, 8 * sizeof(float));
            std::memcpy(&afDst[8 * static_cast<size_t>(k)], &pDstQuads[k].x0, 8 * sizeof(float));
        }
        CUDA_correctGray8(puchSrc, puchDst, nWidth, nHeight, afSrc.data(), afDst.data(), nCount);
        return;
    }
    const ConstGrayView src(puchSrc, nWidth, nHeight);
    const GrayView dst(puchDst, nWidth, nHeight);
    std::vector<unsigned char> auchWritten(dst.pixelCount(), 0);
    const GrayView written(auchWritten.data(), nWidth, nHeight);
    const BilinearRange range{-1, nWidth - 1, -1, nHeight - 1};

    for (int k = 0; k < nCount; ++k)
    {
        const Pt a0 = corner(pSrcQuads[k], 0), a1 = corner(pSrcQuads[k], 1), a2 = corner(pSrcQuads[k], 2),
                 a3 = corner(pSrcQuads[k], 3);
        const Pt b0 = corner(pDstQuads[k], 0), b1 = corner(pDstQuads[k], 1), b2 = corner(pDstQuads[k], 2),
                 b3 = corner(pDstQuads[k], 3);
        bool bAnyInside = false;
        for (Pt b : {b0, b1, b2, b3})
            bAnyInside = bAnyInside || (b.x >= 0.0f && b.x < static_cast<float>(nWidth) && b.y >= 0.0f &&
                                        b.y < static_cast<float>(nHeight));
        if (!bAnyInside)
            continue;
        const float fB01 = lengthOf(b0, b1), fB12 = lengthOf(b1, b2), fB32 = lengthOf(b3, b2), fB03 = lengthOf(b0, b3);
        const float afEdges[8] = {lengthOf(a0, a1), lengthOf(a1, a2), lengthOf(a3, a2), lengthOf(a0, a3),
                                  fB01,             fB12,             fB32,             fB03};
        for (float fLen : afEdges)
            if (!(static_cast<double>(fLen) >= 0.01))
                return;
        // Saturated one below INT_MAX so that the grid loops stay defined for absurd edges.
        const int nU = std::min(truncToInt(static_cast<double>(std::max(fB01, fB32)) / 0.99 + 1.0), INT_MAX - 1);
        const int nV = std::min(truncToInt(static_cast<double>(std::max(fB12, fB03)) / 0.99 + 1.0), INT_MAX - 1);
        const float fU = static_cast<float>(nU);
        const float fV = static_cast<float>(nV);
        const Unit d01 = unitOf(b0, b1, fB01), d12 = unitOf(b1, b2, fB12), d32 = unitOf(b3, b2, fB32),
                   d03 = unitOf(b0, b3, fB03);
        const float s01 = fB01 / fU, s12 = fB12 / fV, s32 = fB32 / fU, s03 = fB03 / fV;

        for (int u = 0; u <= nU; ++u)
        {
            const float fu = static_cast<float>(u);
            const Pt e1 = along(b0, b1, fu, fU);
            const Pt e2 = along(b3, b2, fu, fU);
            for (int v = 0; v <= nV; ++v)
            {
                const float fv = static_cast<float>(v);
                Pt qp;
                if (!crossing(e1, e2, along(b1, b2, fv, fV), along(b0, b3, fv, fV), qp))
                    continue;
                const int px = truncToInt(qp.x);
                const int py = truncToInt(qp.y);
                if (!dst.inside(px, py) || written.at(px, py) != 0)
                    continue;
                const float fx = qp.x - static_cast<float>(px);
                const float fy = qp.y - static_cast<float>(py);
                const float ua = fu - d01.dot(fx, fy) / s01;
                const float va = fv - d12.dot(fx, fy) / s12;
                const float ub = fu - d32.dot(fx, fy) / s32;
                const float vb = fv - d03.dot(fx, fy) / s03;
                Pt sp;
                if (!crossing(along(a0, a1, ua, fU), along(a3, a2, ub, fU), along(a1, a2, va, fV),
                              along(a0, a3, vb, fV), sp))
                    continue;
                written.at(px, py) = 1;
                sampleBilinear(src, sp.x, sp.y, range, dst.at(px, py));
            }
        }
    }
}

} // namespace Nivo
