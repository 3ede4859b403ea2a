#ifndef IMAGEGEOMETRY_H
#define IMAGEGEOMETRY_H

// Resampling, crops, rotations and warps over images of 1 or 3 interleaved
// channels: the bodies shared by the gray operations of ToneTools and the
// colour operations of DIBOperator. Each works on views (ImageView.h); the
// callers keep their own argument checks, GPU hand-over and clearing rules.

#include "BilinearRows.h"
#include "GeometryArith.h"
#include "ImageView.h"
#include "MatrixMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Nivo
{
namespace geometry
{
constexpr float kDenominatorLimit = 1.1920929e-7f;
// Side of the destination blocks of the two-size warp's block map.
constexpr int kTile = 50;

using View = ImageView<unsigned char>;
using ConstView = ImageView<const unsigned char>;

// A { width, height } pair of the public calls: present and both sides at least 1.
inline bool validSize(const int* pnSize)
{
    return pnSize != nullptr && pnSize[0] >= 1 && pnSize[1] >= 1;
}

// Fills the pixels x0..x1 of the rows y0..y1 with one byte a channel.
inline void fillRect(const View& dst, int x0, int x1, int y0, int y1, const unsigned char* puchFill)
{
    for (int y = y0; y <= y1; ++y)
    {
        unsigned char* d = dst.ptr(x0, y);
        for (int x = x0; x <= x1; ++x)
            for (int c = 0; c < dst.channels; ++c)
                *d++ = puchFill[c];
    }
}

// Samples the destination rectangle x0..x1, y0..y1 by the bilinear rule at
// the source positions the map gives (BilinearRows: the accepted positions,
// the fill), in tiles of 32 rows by a row piece of columns, so that the
// source lines a turned tile reads stay in the cache. The map forms the
// positions of a row piece: map.columns(xs, n) once for the piece's columns
// xs .. xs + n - 1, then map.positions(y, n, sx, sy) for each of its rows.
// A source below 2 x 2 accepts no position.
template <int N, typename Map>
void warpRowsN(const View& dst, const ConstView& src, int x0, int x1, int y0, int y1, bool bFill,
               const unsigned char* puchFill, Map& map)
{
    if (x1 < x0 || y1 < y0)
        return;
    if (src.width < 2 || src.height < 2)
    {
        if (bFill)
            fillRect(dst, x0, x1, y0, y1, puchFill);
        return;
    }
    enum { BLOCK = BilinearRows<N>::BLOCK, ROWS = 32 };
    BilinearRows<N> rows(src, bFill, puchFill);
    float afX[BLOCK];
    float afY[BLOCK];
    for (int ty = y0; ty <= y1; ty += ROWS)
    {
        const int tyEnd = std::min(ty + ROWS - 1, y1);
        for (int xs = x0; xs <= x1; xs += BLOCK)
        {
            const int m = std::min(static_cast<int>(BLOCK), x1 - xs + 1);
            map.columns(xs, m);
            for (int y = ty; y <= tyEnd; ++y)
            {
                map.positions(y, m, afX, afY);
                rows.sample(afX, afY, m, dst.ptr(xs, y));
            }
        }
    }
}

template <typename Map>
void warpRows(const View& dst, const ConstView& src, int x0, int x1, int y0, int y1, bool bFill,
              const unsigned char* puchFill, Map& map)
{
    if (dst.channels == 3)
        warpRowsN<3>(dst, src, x0, x1, y0, y1, bFill, puchFill, map);
    else
        warpRowsN<1>(dst, src, x0, x1, y0, y1, bFill, puchFill, map);
}

// A map for warpRows from fn(x, y, sx, sy), the position of one pixel (fn
// holds its values, not references).
template <typename Fn>
class PixelMap
{
public:
    explicit PixelMap(Fn fn) : m_fn(fn) {}
    void columns(int xs, int) { m_xs = xs; }
    void positions(int y, int n, float* __restrict psx, float* __restrict psy) const
    {
        // A copy of its own, so that no write of a position can change what fn reads.
        const Fn fn = m_fn;
        const int xs = m_xs;
        for (int k = 0; k < n; ++k)
            fn(xs + k, y, psx[k], psy[k]);
    }

private:
    Fn m_fn;
    int m_xs = 0;
};

template <typename Fn>
PixelMap<Fn> pixelMap(Fn fn)
{
    return PixelMap<Fn>(fn);
}

// ---------------------------------------------------------------- resize

// Reads the pairs r[x], r[x + step] of one source row at the element offsets
// of a block (through 16-bit values, low byte r[x]: one read and one write a
// pair) and widens them to floats in a vectorised pass.
inline void gatherPairs(const unsigned char* r, const int* pnX, std::ptrdiff_t nStep, int n, std::uint16_t* pPairs,
                        float* pfA, float* pfB)
{
    if (nStep == 1)
        for (int k = 0; k < n; ++k)
        {
            const unsigned char* p = r + pnX[k];
            pPairs[k] = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        }
    else if (nStep == 0)
        for (int k = 0; k < n; ++k)
            pPairs[k] = static_cast<std::uint16_t>(r[pnX[k]] * 0x101);
    else
        for (int k = 0; k < n; ++k)
        {
            const unsigned char* p = r + pnX[k];
            pPairs[k] = static_cast<std::uint16_t>(p[0] | (p[nStep] << 8));
        }
    for (int k = 0; k < n; ++k)
    {
        pfA[k] = static_cast<float>(pPairs[k] & 0xFF);
        pfB[k] = static_cast<float>(pPairs[k] >> 8);
    }
}

// Bilinear resize of src into dst: sx = (c / dw) sw, sy = (r / dh) sh, the
// fractions taken before the cell is limited to sw - 2 (sh - 2); a source of
// one column (row) pairs it with itself.
void scaleTwoLinear(const View& dst, const ConstView& src);

// ---------------------------------------------------------------- crops

// Copies the part of the to.width x to.height rectangle at (x, y) of `from`
// that lies inside `from` and inside `to` placed at (tx, ty).
inline void copyClipped(const ConstView& from, int x, int y, const View& to, int tx, int ty)
{
    const PixelRect a = PixelRect::clipped(x, y, to.width, to.height, from.width, from.height);
    const PixelRect b = PixelRect::clipped(x - tx, y - ty, to.width, to.height, from.width, from.height);
    const int x0 = std::max(a.x0, b.x0);
    const int x1 = std::min(a.x1, b.x1);
    const int y0 = std::max(a.y0, b.y0);
    const int y1 = std::min(a.y1, b.y1);
    if (x1 < x0 || y1 < y0)
        return;
    const size_t nBytes = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(from.channels);
    for (int sy = y0; sy <= y1; ++sy)
        std::memcpy(to.ptr(x0 - x + tx, sy - y + ty), from.ptr(x0, sy), nBytes);
}

// Clears every row of dst (not its padding).
inline void clearRows(const View& dst)
{
    const size_t nBytes = static_cast<size_t>(dst.width) * static_cast<size_t>(dst.channels);
    for (int y = 0; y < dst.height; ++y)
        std::memset(dst.row(y), 0, nBytes);
}

// The top-left corner (x, y) of the dw x dh patch centred at (cx, cy) that
// the plain centred crop copies: truncated from (cx - (dw - 1) x 0.5,
// cy - (dh - 1) x 0.5).
inline void centredCorner(int nCx, int nCy, int nDw, int nDh, int& x, int& y)
{
    x = truncToInt(nCx - (nDw - 1) * 0.5);
    y = truncToInt(nCy - (nDh - 1) * 0.5);
}

// The plain crop of a patch centred at (cx, cy) (corner by centredCorner).
inline void cutCentred(const ConstView& src, const View& dst, int nCx, int nCy)
{
    int x = 0;
    int y = 0;
    centredCorner(nCx, nCy, dst.width, dst.height, x, y);
    copyClipped(src, x, y, dst, 0, 0);
}

// The turned patch: destination pixel (i, j) samples the source at the point
// turned by the angle (radians a) about (cx, cy); pixels mapping outside keep
// their bytes.
inline void cutRotated(const ConstView& src, const View& dst, int nCx, int nCy, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float fCx = static_cast<float>(nCx);
    const float fCy = static_cast<float>(nCy);
    const float fHalfW = static_cast<float>(dst.width - 1) * 0.5f;
    const float fHalfH = static_cast<float>(dst.height - 1) * 0.5f;
    const unsigned char auchZero[3] = {0, 0, 0};
    auto map = pixelMap([=](int i, int j, float& sx, float& sy) {
        const float u = static_cast<float>(i) - fHalfW;
        const float v = static_cast<float>(j) - fHalfH;
        sx = fCx + c * u - s * v;
        sy = fCy + s * u + c * v;
    });
    warpRows(dst, src, 0, dst.width - 1, 0, dst.height - 1, false, auchZero, map);
}

// ---------------------------------------------------------------- rotations

// The sine and cosine of -angle (radians formed in double precision with
// pi = 3.1415926, kept in single).
struct Turn
{
    float c;
    float s;
    explicit Turn(float fAngle)
    {
        const double a = static_cast<double>(-fAngle) / 180.0 * 3.1415926;
        c = static_cast<float>(std::cos(a));
        s = static_cast<float>(std::sin(a));
    }
};

// Bilinear rotation of the whole picture about (cx, cy); pixels mapping outside get the fill bytes.
inline void rotate(const View& dst, const ConstView& src, float fAngle, float fCx, float fCy,
                   const unsigned char* puchFill)
{
    const Turn t(fAngle);
    auto map = pixelMap([=](int x, int y, float& sx, float& sy) {
        const float dx = static_cast<float>(x) - fCx;
        const float dy = static_cast<float>(y) - fCy;
        sx = t.c * dx - t.s * dy + fCx;
        sy = t.c * dy + t.s * dx + fCy;
    });
    warpRows(dst, src, 0, dst.width - 1, 0, dst.height - 1, true, puchFill, map);
}

// Nearest-pixel rotation; pixels mapping outside get the fill bytes.
template <int N>
inline void rotateFast(const View& dst, const ConstView& src, float fAngle, float fCx, float fCy,
                       const unsigned char* puchFill)
{
    const Turn t(fAngle);
    enum { BLOCK = 256 };
    float afX[BLOCK];
    float afY[BLOCK];
    const float fW = static_cast<float>(src.width);
    const float fH = static_cast<float>(src.height);
    for (int y = 0; y < dst.height; ++y)
    {
        const float dy = static_cast<float>(y) - fCy;
        unsigned char* d = dst.row(y);
        for (int x0 = 0; x0 < dst.width; x0 += BLOCK)
        {
            const int m = std::min(static_cast<int>(BLOCK), dst.width - x0);
            for (int k = 0; k < m; ++k)
            {
                const float dx = static_cast<float>(x0 + k) - fCx;
                afX[k] = t.c * dx - t.s * dy + fCx;
                afY[k] = t.c * dy + t.s * dx + fCy;
            }
            // Truncation lands inside 0..w-1 exactly when -1 < s < w.
            for (int k = 0; k < m; ++k)
            {
                const bool bIn = afX[k] > -1.0f && afX[k] < fW && afY[k] > -1.0f && afY[k] < fH;
                const unsigned char* p =
                    bIn ? src.ptr(static_cast<int>(afX[k]), static_cast<int>(afY[k])) : puchFill;
                unsigned char* q = d + static_cast<std::ptrdiff_t>(x0 + k) * N;
                for (int c = 0; c < N; ++c)
                    q[c] = p[c];
            }
        }
    }
}

// ---------------------------------------------------------------- projective warps

// Inverse of a column-major float matrix; false when it cannot be inverted.
inline bool inverseOf(const float* pfMatrix, double q[9])
{
    for (int i = 0; i < 9; ++i)
        q[i] = static_cast<double>(pfMatrix[i]);
    return MatrixMath::InverseMatrix3(q);
}

inline void toFloats(const double q[9], float afQ[9])
{
    for (int i = 0; i < 9; ++i)
        afQ[i] = static_cast<float>(q[i]);
}

// The first steps of every projective warp: the inverse of the matrix into q,
// and with the GPU flag the hand-over of its 9 floats to twin(afQ). True when
// the processor is to warp; false when the matrix cannot be inverted (the
// destination stays as it was) or the twin took the work.
template <typename TwinFn>
bool warpOnProcessor(const float* pfMatrix, bool bUseGpu, double q[9], TwinFn twin)
{
    if (!inverseOf(pfMatrix, q))
        return false;
    if (!bUseGpu)
        return true;
    float afQ[9];
    toFloats(q, afQ);
    twin(afQ);
    return false;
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

// Positions of warpRect under the inverse q, per pixel as mapBack forms
// them: the column products q0 x, q1 x, q2 x are formed once for a row
// piece, the row products once a row, and summed in the per-pixel order. A
// denominator at the limit gives no position (not a number). For an affine q
// (q2 = q5 = 0, q8 = 1) the denominator is exactly 1 and the division is
// left out.
class ProjectiveMap
{
public:
    enum { BLOCK = 128 };
    explicit ProjectiveMap(const double q[9]) : m_q(q), m_bAffine(q[2] == 0.0 && q[5] == 0.0 && q[8] == 1.0) {}

    void columns(int xs, int n)
    {
        for (int k = 0; k < n; ++k)
        {
            const double dx = static_cast<double>(xs + k);
            m_adX[k] = m_q[0] * dx;
            m_adY[k] = m_q[1] * dx;
            m_adDen[k] = m_q[2] * dx;
        }
    }

    void positions(int y, int n, float* __restrict psx, float* __restrict psy) const
    {
        const double dy = static_cast<double>(y);
        const double dRowX = m_q[3] * dy;
        const double dRowY = m_q[4] * dy;
        const double dRowDen = m_q[5] * dy;
        const double dX = m_q[6];
        const double dY = m_q[7];
        const double dDen = m_q[8];
        const double* __restrict pdX = m_adX;
        const double* __restrict pdY = m_adY;
        const double* __restrict pdDen = m_adDen;
        if (m_bAffine)
        {
            for (int k = 0; k < n; ++k)
            {
                psx[k] = static_cast<float>(pdX[k] + dRowX + dX);
                psy[k] = static_cast<float>(pdY[k] + dRowY + dY);
            }
            return;
        }
        const float fNaN = std::numeric_limits<float>::quiet_NaN();
        for (int k = 0; k < n; ++k)
        {
            const float den = static_cast<float>(pdDen[k] + dRowDen + dDen);
            const float fx = static_cast<float>(pdX[k] + dRowX + dX) / den;
            const float fy = static_cast<float>(pdY[k] + dRowY + dY) / den;
            const int nOk = std::fabs(den) > kDenominatorLimit;
            psx[k] = chooseIf(nOk, fx, fNaN);
            psy[k] = chooseIf(nOk, fy, fNaN);
        }
    }

private:
    const double* m_q;
    bool m_bAffine;
    double m_adX[BLOCK];
    double m_adY[BLOCK];
    double m_adDen[BLOCK];
};

// ---------------------------------------------------------------- whole-pixel shifts

// Limit of the sizes and offsets a whole-pixel shift handles: every source
// position x + tx of an accepted pixel is then exact in single precision,
// and every position beyond 2^24 stays beyond the accepted range when
// rounded, as the affine warp forms it.
constexpr int kShiftLimit = 1 << 24;

// True when the inverse q moves every pixel by whole pixels, sx = x + tx and
// sy = y + ty (q0 = q4 = q8 = 1, q1 = q2 = q3 = q5 = 0, integer q6 and q7),
// for a source and destination of at most kShiftLimit pixels a side and
// offsets of at most kShiftLimit. For such a q the affine warp forms sx
// exactly, truncates it to itself, takes the fractions 0 and the weights 1,
// 0, 0, 0: the sample is the source pixel (x + tx, y + ty) unchanged, and it
// is accepted for 0 <= x + tx <= sw - 2 and 0 <= y + ty <= sh - 2.
inline bool wholePixelShift(const double q[9], int nSrcWidth, int nSrcHeight, int nDstWidth, int nDstHeight,
                            int& tx, int& ty)
{
    if (!(q[0] == 1.0 && q[1] == 0.0 && q[2] == 0.0 && q[3] == 0.0 && q[4] == 1.0 && q[5] == 0.0 && q[8] == 1.0))
        return false;
    const double dLimit = static_cast<double>(kShiftLimit);
    if (!(std::fabs(q[6]) <= dLimit && std::fabs(q[7]) <= dLimit) || q[6] != std::floor(q[6]) ||
        q[7] != std::floor(q[7]))
        return false;
    if (nSrcWidth > kShiftLimit || nSrcHeight > kShiftLimit || nDstWidth > kShiftLimit || nDstHeight > kShiftLimit)
        return false;
    tx = static_cast<int>(q[6]);
    ty = static_cast<int>(q[7]);
    return true;
}

// The columns x0..x1 of a destination row whose pixels x + tx fall on an
// accepted source column 0..nAccepted - 1 (empty when first > last). The
// warps accept sw - 1 columns (a bilinear cell needs its right neighbour).
struct ShiftSpan
{
    int first;
    int last;
    ShiftSpan(int x0, int x1, int tx, int nAccepted)
        : first(std::max(x0, -tx)), last(std::min(x1, nAccepted - 1 - tx))
    {
    }
    bool empty() const { return last < first; }
};

// The whole-pixel shift (wholePixelShift) of the rectangle x0..x1, y0..y1:
// whole row pieces copied, pixels whose source is not accepted keep their
// values, as the warp leaves them.
inline void shiftRect(const View& dst, const ConstView& src, int tx, int ty, int x0, int x1, int y0, int y1)
{
    const ShiftSpan span(x0, x1, tx, src.width - 1);
    if (span.empty())
        return;
    const int yFirst = std::max(y0, -ty);
    const int yLast = std::min(y1, src.height - 2 - ty);
    const size_t nBytes = static_cast<size_t>(span.last - span.first + 1) * static_cast<size_t>(dst.channels);
    for (int y = yFirst; y <= yLast; ++y)
        std::memmove(dst.ptr(span.first, y), src.ptr(span.first + tx, y + ty), nBytes);
}

// The picture img replaced in place by the whole-pixel shift of itself into a
// cleared destination of its own layout: pixel (x, y) becomes the old pixel
// (x + tx, y + ty) where that lies in the accepted source columns 0 ..
// nAcceptedX - 1 and rows 0 .. nAcceptedY - 1, every other byte of a row
// (padding included) 0. The warp's shift accepts w - 1 columns and h - 1
// rows (wholePixelShift, |tx| and |ty| within kShiftLimit), a plain move of
// rows all of them (|tx| < w and |ty| < h). Rows are taken in the order that
// reads every source row before it is overwritten.
inline void shiftInPlace(const View& img, int tx, int ty, int nAcceptedX, int nAcceptedY)
{
    const ShiftSpan span(0, img.width - 1, tx, nAcceptedX);
    const size_t nRowBytes = static_cast<size_t>(img.stride);
    const size_t nChannels = static_cast<size_t>(img.channels);
    const int yFirst = std::max(0, -ty);
    const int yLast = std::min(img.height - 1, nAcceptedY - 1 - ty);
    auto moveRow = [&](int y) {
        unsigned char* d = img.row(y);
        if (span.empty() || y < yFirst || y > yLast)
        {
            std::memset(d, 0, nRowBytes);
            return;
        }
        const size_t nHead = static_cast<size_t>(span.first) * nChannels;
        const size_t nBody = static_cast<size_t>(span.last - span.first + 1) * nChannels;
        std::memmove(d + nHead, img.ptr(span.first + tx, y + ty), nBody);
        std::memset(d, 0, nHead);
        std::memset(d + nHead + nBody, 0, nRowBytes - nHead - nBody);
    };
    if (ty > 0)
        for (int y = 0; y < img.height; ++y)
            moveRow(y);
    else
        for (int y = img.height - 1; y >= 0; --y)
            moveRow(y);
}

// warpRect without the whole-pixel shift: every pixel sampled.
inline void warpSampled(const View& dst, const ConstView& src, const double q[9], int x0, int x1, int y0, int y1)
{
    static_assert(static_cast<int>(ProjectiveMap::BLOCK) == static_cast<int>(BilinearRows<1>::BLOCK) &&
                      static_cast<int>(ProjectiveMap::BLOCK) == static_cast<int>(BilinearRows<3>::BLOCK),
                  "one row piece");
    ProjectiveMap map(q);
    const unsigned char auchZero[3] = {0, 0, 0};
    warpRows(dst, src, x0, x1, y0, y1, false, auchZero, map);
}

// Warps the destination rows y0..y1, columns x0..x1; pixels that map outside keep their values.
inline void warpRect(const View& dst, const ConstView& src, const double q[9], int x0, int x1, int y0, int y1)
{
    int tx = 0;
    int ty = 0;
    if (wholePixelShift(q, src.width, src.height, dst.width, dst.height, tx, ty))
        shiftRect(dst, src, tx, ty, x0, x1, y0, y1);
    else
        warpSampled(dst, src, q, x0, x1, y0, y1);
}

// Block map of a dw x dh destination in blocks of kTile x kTile: a block is 1
// when a point of its border maps onto an accepted position of a sw x sh source.
struct TileMap
{
    int nTilesX = 1;
    int nTilesY = 1;
    std::vector<char> achTiles;
    bool marked(int tx, int ty) const { return achTiles[static_cast<size_t>(ty) * nTilesX + tx] != 0; }
};

TileMap buildTileMap(const double q[9], int nDstWidth, int nDstHeight, int nSrcWidth, int nSrcHeight);
// The block map of a dw x dh destination with every block marked.
TileMap fullTileMap(int nDstWidth, int nDstHeight);

// The cut warps (ToneTools and DIBOperator transformCut): every destination
// pixel mapped on the processor; with the GPU flag the two-size twin gets
// the block map with every block marked, twin(tiles, afQ).
template <typename TwinFn>
void transformCut(const View& dst, const ConstView& src, const float* pfMatrix, bool bUseGpu, TwinFn twin)
{
    double q[9];
    if (warpOnProcessor(pfMatrix, bUseGpu, q, [&](float* afQ) {
            TileMap tiles = fullTileMap(dst.width, dst.height);
            twin(tiles, afQ);
        }))
        warpRect(dst, src, q, 0, dst.width - 1, 0, dst.height - 1);
}

// ---------------------------------------------------------------- quadrilateral warp

struct Pt
{
    float x;
    float y;
};

// How one form of the quadrilateral warp treats its limits: the shortest edge
// it accepts (shorter ends the whole call) and the sample it writes at a
// source point (false: the pixel is left unwritten).
struct QuadRule
{
    double dMinEdge;
    bool bSkipOutside; // a pair whose destination corners all lie outside the image is passed over
};

// Quadrilateral-to-quadrilateral warp of n pairs (8 floats each: p0..p3),
// each destination pixel written once; sample(px, py, sp) writes one pixel.
// Hands n pairs of quadrilaterals (structs of 8 floats) to a GPU twin as two
// arrays of 8 n floats: twin(srcFloats, dstFloats).
template <typename Quad, typename TwinFn>
void quadsToTwin(const Quad* pSrc, const Quad* pDst, int nCount, TwinFn twin)
{
    static_assert(sizeof(Quad) == 8 * sizeof(float), "8 floats a quadrilateral");
    std::vector<float> afSrc(8 * static_cast<size_t>(nCount));
    std::vector<float> afDst(8 * static_cast<size_t>(nCount));
    std::memcpy(afSrc.data(), pSrc, afSrc.size() * sizeof(float));
    std::memcpy(afDst.data(), pDst, afDst.size() * sizeof(float));
    twin(afSrc.data(), afDst.data());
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

template <typename SampleFn>
void correctQuads(const View& dst, const float* pfSrcQuads, const float* pfDstQuads, int nCount, const QuadRule& rule,
                  SampleFn sample)
{
    const int nWidth = dst.width;
    const int nHeight = dst.height;
    std::vector<unsigned char> auchWritten(dst.pixelCount(), 0);
    const GrayView written(auchWritten.data(), nWidth, nHeight);

    for (int k = 0; k < nCount; ++k)
    {
        const float* s = pfSrcQuads + 8 * static_cast<std::ptrdiff_t>(k);
        const float* t = pfDstQuads + 8 * static_cast<std::ptrdiff_t>(k);
        const Pt a0{s[0], s[1]}, a1{s[2], s[3]}, a2{s[4], s[5]}, a3{s[6], s[7]};
        const Pt b0{t[0], t[1]}, b1{t[2], t[3]}, b2{t[4], t[5]}, b3{t[6], t[7]};
        if (rule.bSkipOutside)
        {
            bool bAnyInside = false;
            for (Pt b : {b0, b1, b2, b3})
                bAnyInside = bAnyInside || (b.x >= 0.0f && b.x < static_cast<float>(nWidth) && b.y >= 0.0f &&
                                            b.y < static_cast<float>(nHeight));
            if (!bAnyInside)
                continue;
        }
        const float fB01 = lengthOf(b0, b1), fB12 = lengthOf(b1, b2), fB32 = lengthOf(b3, b2), fB03 = lengthOf(b0, b3);
        const float afEdges[8] = {lengthOf(a0, a1), lengthOf(a1, a2), lengthOf(a3, a2), lengthOf(a0, a3),
                                  fB01,             fB12,             fB32,             fB03};
        for (float fLen : afEdges)
            if (!(static_cast<double>(fLen) >= rule.dMinEdge))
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
                sample(px, py, sp);
            }
        }
    }
}

} // namespace geometry
} // namespace Nivo

#endif
