#ifndef NIVO_FLAGPROCESS_H
#define NIVO_FLAGPROCESS_H

// Region operations on label images (w x h values of the pixel type, rows
// packed): a region is a 4-connected set of pixels of one value, one value is
// the background. The 4-neighbours of (x, y) are visited in the order
// (x, y + 1), (x - 1, y), (x + 1, y), (x, y - 1).
//
// The fill stack (psStack) is the caller's buffer of 16-bit values: 2 x w x h
// for flagArea and erode, 3 x w x h for expand, removeArea, removeBlankArea and
// getAreaInfo (whose last w x h values are their 16-bit label map). Its
// coordinates are 16-bit: operations on it do nothing (return 0) for images
// of 32768 or more pixels in either direction. Region bounds are int[4] =
// {largest y, smallest y, smallest x, largest x}; as an input (null: the whole
// image) the smallest values are raised to 0 and the largest limited to the
// last column and row. Everything returns 0 (an empty list, no change) for a
// size below 1.
//
// The bodies are here; FlagProcess.cpp instantiates them once for the types
// each operation is used with.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "ImageView.h"
#include "Thinning.h"

namespace Nivo
{

namespace FillDetail
{

// Fills the 4-connected region of oldValue pixels around (x, y) (a pixel of
// oldValue) with newValue (!= oldValue) through the fill stack of 2 x w x h
// values, calling onRun(xl, xr, y) once for each filled run of a row. Runs are
// filled when found, so every pixel is filled once; the runs of one row are
// apart from each other, so at most (w + 1) / 2 a row wait on the stack as
// (xl, xr, y) triples, which fit for w >= 2. A one-column image fills pixel by
// pixel, the Part's (x, y) pairs.
template <typename T, typename RunFn>
inline void fill(short* psStack, const ImageView<T>& img, int x, int y, T oldValue, T newValue, RunFn onRun)
{
    const int w = img.width;
    const int h = img.height;
    if (w < 2)
    {
        FillStack stack(psStack, fillStackValues(w, h) / 2);
        img.at(x, y) = newValue;
        onRun(x, x, y);
        stack.push(x, y);
        int px;
        int py;
        while (stack.pop(px, py))
        {
            forNeighbours4(px, py, w, h, [&](int nx, int ny) {
                T& v = img.at(nx, ny);
                if (v != oldValue)
                    return;
                v = newValue;
                onRun(nx, nx, ny);
                stack.push(nx, ny);
            });
        }
        return;
    }

    // (xl, xr, y) triples: the entry's x, y and value.
    FillStack3 stack(psStack, fillStackValues(w, h) / 3);
    const auto fillRun = [&](int sx, int sy) {
        T* row = img.row(sy);
        int xl = sx;
        int xr = sx;
        while (xl > 0 && row[xl - 1] == oldValue)
            --xl;
        while (xr < w - 1 && row[xr + 1] == oldValue)
            ++xr;
        for (int i = xl; i <= xr; ++i)
            row[i] = newValue;
        onRun(xl, xr, sy);
        stack.push(xl, xr, sy);
        return xr;
    };
    fillRun(x, y);
    int xl;
    int xr;
    int ry;
    while (stack.pop(xl, xr, ry))
    {
        for (int ny = ry - 1; ny <= ry + 1; ny += 2)
        {
            if (ny < 0 || ny >= h)
                continue;
            const T* row = img.row(ny);
            for (int i = xl; i <= xr; ++i)
            {
                if (row[i] == oldValue)
                    i = fillRun(i, ny) + 1;
            }
        }
    }
}

// Calls fn(x, y) in row order for every pixel of rect (not empty) for which
// the test holds: inner(p, up, down, x) for a pixel whose four neighbours all
// lie inside rect (p, up and down its row and the rows above and below),
// edge(x, y) for the others. inner must be a plain expression without side
// effects: rows are scanned in blocks that are tested as a whole first.
template <typename T, typename InnerFn, typename EdgeFn, typename Fn>
inline void scanRect(const ImageView<T>& img, const PixelRect& r, InnerFn inner, EdgeFn edge, Fn fn)
{
    constexpr int BLOCK = 32;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        if (y == r.y0 || y == r.y1 || r.x1 - r.x0 < 2)
        {
            for (int x = r.x0; x <= r.x1; ++x)
                if (edge(x, y))
                    fn(x, y);
            continue;
        }
        const T* p = img.row(y);
        const T* up = img.row(y - 1);
        const T* down = img.row(y + 1);
        if (edge(r.x0, y))
            fn(r.x0, y);
        int x = r.x0 + 1;
        const int xEnd = r.x1; // exclusive: the last column is an edge
        for (; x + BLOCK <= xEnd; x += BLOCK)
        {
            // The block's tests in one vectorised loop, then the hits in order
            // (8 at a time: a word of 8 flag bytes is 0 when none is set).
            unsigned char auchHit[BLOCK];
            for (int k = 0; k < BLOCK; ++k)
                auchHit[k] = static_cast<unsigned char>(inner(p, up, down, x + k));
            for (int j = 0; j < BLOCK; j += 8)
            {
                std::uint64_t nWord;
                std::memcpy(&nWord, auchHit + j, sizeof nWord);
                if (nWord == 0)
                    continue;
                for (int k = j; k < j + 8; ++k)
                    if (auchHit[k] != 0)
                        fn(x + k, y);
            }
        }
        for (; x < xEnd; ++x)
            if (inner(p, up, down, x))
                fn(x, y);
        if (edge(r.x1, y))
            fn(r.x1, y);
    }
}

// Calls fn(nx, ny, pixel) for the 4-neighbours of (x, y) inside rect in the
// fixed order; a pixel away from rect's edges needs no tests.
template <typename T, typename Fn>
inline void forNeighbours4In(const ImageView<T>& img, int x, int y, const PixelRect& r, Fn fn)
{
    if (x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1)
    {
        T* p = img.ptr(x, y);
        const std::ptrdiff_t s = img.stride;
        fn(x, y + 1, p[s]);
        fn(x - 1, y, p[-1]);
        fn(x + 1, y, p[1]);
        fn(x, y - 1, p[-s]);
        return;
    }
    forNeighbours4(x, y, r, [&](int nx, int ny) { fn(nx, ny, img.at(nx, ny)); });
}

// A pixel that is not background and has fewer than 4 4-neighbours of its own
// value inside rect.
template <typename T, typename Fn>
inline void forEachBoundary(const ImageView<T>& img, const PixelRect& r, T background, Fn fn)
{
    scanRect(
        img, r,
        [background](const T* p, const T* up, const T* down, int x) {
            const T v = p[x];
            // A neighbour differs when its bits differ: one test for the four.
            return (v != background) & (((p[x - 1] ^ v) | (p[x + 1] ^ v) | (up[x] ^ v) | (down[x] ^ v)) != 0);
        },
        [&](int x, int y) {
            const T v = img.at(x, y);
            return v != background && countNeighbours4(x, y, r, [&](int nx, int ny) { return img.at(nx, ny) == v; }) < 4;
        },
        fn);
}

// A single round of a layer operation over rect, without lists: row by row,
// every pixel's new value from the rows as they were (the row above and the
// row itself kept in two rows of scratch, the row below not yet written).
// inner(above, cur, below, x) for a pixel whose four neighbours lie inside
// rect, a plain expression so that the loop vectorises; edge(above, cur,
// below, x, hasLeft, hasRight) for the others, a missing row being null.
// Returns the number of pixels whose value changed.
template <typename T, typename InnerFn, typename EdgeFn>
inline int singleRound(const ImageView<T>& img, const PixelRect& r, T* pRowA, T* pRowB, InnerFn inner, EdgeFn edge)
{
    T* pAbove = pRowA - r.x0;
    T* pCur = pRowB - r.x0;
    int nChanged = 0;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        T* row = img.row(y);
        std::copy(row + r.x0, row + r.x1 + 1, pCur + r.x0);
        const T* above = y > r.y0 ? pAbove : nullptr;
        const T* below = y < r.y1 ? img.row(y + 1) : nullptr;
        const auto edgeAt = [&](int x) {
            const T v = edge(above, pCur, below, x, x > r.x0, x < r.x1);
            nChanged += v != pCur[x];
            row[x] = v;
        };
        if (above == nullptr || below == nullptr || r.x1 - r.x0 < 2)
        {
            for (int x = r.x0; x <= r.x1; ++x)
                edgeAt(x);
        }
        else
        {
            edgeAt(r.x0);
            // Row y is written while the scratch rows and row y + 1 are read.
            const T* __restrict a = above;
            const T* __restrict c = pCur;
            const T* __restrict b = below;
            T* __restrict out = row;
            // Changes counted in bytes over runs of 192 pixels (whole vectors of
            // 16, 32 or 64 bytes, no scalar tail but the last run's).
            const int xEnd = r.x1;
            for (int xRun = r.x0 + 1; xRun < xEnd; xRun += 192)
            {
                const int xRunEnd = xEnd - xRun > 192 ? xRun + 192 : xEnd;
                unsigned char uchRun = 0;
                for (int x = xRun; x < xRunEnd; ++x)
                {
                    const T v = inner(a, c, b, x);
                    uchRun += static_cast<unsigned char>(v != c[x]);
                    out[x] = v;
                }
                nChanged += uchRun;
            }
            edgeAt(r.x1);
        }
        std::swap(pAbove, pCur);
    }
    return nChanged;
}

// Layer rounds as passes of 0/1 flag rows over a ring of rows. Over the
// bounds rectangle, erosion by layers clears every pixel whose 4-distance to
// a boundary pixel is below the number of rounds, and dilation with one fill
// value gives it to every background pixel within that 4-distance of a
// non-background pixel (the lists' rounds grow one 4-neighbour layer each,
// through pixels that are not yet taken, and a shortest 4-path between two
// pixels of the rectangle stays inside it). So round k is the k-th erosion or
// dilation by the 4-cross of a flag image: flag rows of stage j are formed
// from three rows of stage j - 1 as soon as these exist, all stages in one
// pass from the top of the rectangle down.
//
// Each stage row is counted as it is formed: the counts give the size of
// each round's list, so that a round the lists could not hold (more than
// w x h / 2 pixels) sends the operation back to its lists.

// Flag rows are handled in fixed blocks: the block's 0/1 flags are summed in a
// byte, and the loop has no scalar tail inside a row but the row's last part.
constexpr int LAYER_BLOCK = 128;

// out[x] = a[x] & b[x - 1] & b[x] & b[x + 1] & c[x] (bAll) or the same with |,
// for x = 0..n - 1; the rows have a 0 flag at -1 and n. Returns the number of
// 1s written.
template <bool bAll>
inline std::size_t crossFlags(const unsigned char* __restrict a, const unsigned char* __restrict b,
                              const unsigned char* __restrict c, unsigned char* __restrict out, int n)
{
    std::size_t nCount = 0;
    int x = 0;
    for (; x + LAYER_BLOCK <= n; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const unsigned char f = bAll ? static_cast<unsigned char>(a[k] & b[k - 1] & b[k] & b[k + 1] & c[k])
                                         : static_cast<unsigned char>(a[k] | b[k - 1] | b[k] | b[k + 1] | c[k]);
            out[k] = f;
            uchSum = static_cast<unsigned char>(uchSum + f);
        }
        nCount += uchSum;
    }
    for (; x < n; ++x)
    {
        const unsigned char f = bAll ? static_cast<unsigned char>(a[x] & b[x - 1] & b[x] & b[x + 1] & c[x])
                                     : static_cast<unsigned char>(a[x] | b[x - 1] | b[x] | b[x + 1] | c[x]);
        out[x] = f;
        nCount += f;
    }
    return nCount;
}

// out[x] = 1 for a pixel p[x] (x = 1..n - 2) that is not background and whose
// four neighbours share its value; out[0] and out[n - 1] are 0 (a neighbour
// lies outside). up and down are the rows above and below. Returns the number
// of 1s.
template <typename T>
inline std::size_t interiorFlags(const T* __restrict up, const T* __restrict p, const T* __restrict down,
                                 unsigned char* __restrict out, int n, T background)
{
    out[0] = 0;
    out[n - 1] = 0;
    std::size_t nCount = 0;
    int x = 1;
    const int xEnd = n - 1;
    for (; x + LAYER_BLOCK <= xEnd; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const T v = p[k];
            const T d = static_cast<T>((up[k] ^ v) | (down[k] ^ v) | (p[k - 1] ^ v) | (p[k + 1] ^ v));
            const unsigned char f = static_cast<unsigned char>((d == 0) & (v != background));
            out[k] = f;
            uchSum = static_cast<unsigned char>(uchSum + f);
        }
        nCount += uchSum;
    }
    for (; x < xEnd; ++x)
    {
        const T v = p[x];
        const T d = static_cast<T>((up[x] ^ v) | (down[x] ^ v) | (p[x - 1] ^ v) | (p[x + 1] ^ v));
        const unsigned char f = static_cast<unsigned char>((d == 0) & (v != background));
        out[x] = f;
        nCount += f;
    }
    return nCount;
}

// out[x] = 1 where p[x] is not background, x = 0..n - 1. Returns the number of 1s.
template <typename T>
inline std::size_t sourceFlags(const T* __restrict p, unsigned char* __restrict out, int n, T background)
{
    std::size_t nCount = 0;
    int x = 0;
    for (; x + LAYER_BLOCK <= n; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const unsigned char f = static_cast<unsigned char>(p[k] != background);
            out[k] = f;
            uchSum = static_cast<unsigned char>(uchSum + f);
        }
        nCount += uchSum;
    }
    for (; x < n; ++x)
    {
        const unsigned char f = static_cast<unsigned char>(p[x] != background);
        out[x] = f;
        nCount += f;
    }
    return nCount;
}

// The final row of an erosion: p[x] stays where keep[x] is set and becomes
// background elsewhere, written to dst. Returns the number of pixels that
// became background.
template <typename T>
inline std::size_t erodedRow(const T* __restrict p, const unsigned char* __restrict keep, T* __restrict dst, int n,
                             T background)
{
    std::size_t nCount = 0;
    int x = 0;
    for (; x + LAYER_BLOCK <= n; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const T v = p[k];
            uchSum = static_cast<unsigned char>(uchSum + ((v != background) & (keep[k] == 0)));
            dst[k] = keep[k] != 0 ? v : background;
        }
        nCount += uchSum;
    }
    for (; x < n; ++x)
    {
        const T v = p[x];
        nCount += (v != background) & (keep[x] == 0);
        dst[x] = keep[x] != 0 ? v : background;
    }
    return nCount;
}

// The final row of a dilation: fillValue where p[x] is background and
// reach[x] is set, p[x] elsewhere, written to dst. Returns the number of
// pixels given the value.
template <typename T>
inline std::size_t dilatedRow(const T* __restrict p, const unsigned char* __restrict reach, T* __restrict dst, int n,
                              T background, T fillValue)
{
    std::size_t nCount = 0;
    int x = 0;
    for (; x + LAYER_BLOCK <= n; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const T v = p[k];
            const bool bNew = (v == background) & (reach[k] != 0);
            uchSum = static_cast<unsigned char>(uchSum + bNew);
            dst[k] = bNew ? fillValue : v;
        }
        nCount += uchSum;
    }
    for (; x < n; ++x)
    {
        const T v = p[x];
        const bool bNew = (v == background) & (reach[x] != 0);
        nCount += bNew;
        dst[x] = bNew ? fillValue : v;
    }
    return nCount;
}

// One round of erosion on a row whose four neighbours all lie inside the
// rectangle: out[x] = c[x] where its four neighbours share its value, else
// background, x = 0..n - 1, from the rows as they were (a above, c the row,
// readable at -1 and n, b below). Returns the number of changed pixels.
template <typename T>
inline std::size_t erodeOnceRow(const T* __restrict a, const T* __restrict c, const T* __restrict b,
                                T* __restrict out, int n, T background)
{
    std::size_t nCount = 0;
    int x = 0;
    for (; x + LAYER_BLOCK <= n; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const T v = c[k];
            const T d = static_cast<T>((a[k] ^ v) | (b[k] ^ v) | (c[k - 1] ^ v) | (c[k + 1] ^ v));
            const T o = d == 0 ? v : background;
            uchSum = static_cast<unsigned char>(uchSum + (o != v));
            out[k] = o;
        }
        nCount += uchSum;
    }
    for (; x < n; ++x)
    {
        const T v = c[x];
        const T d = static_cast<T>((a[x] ^ v) | (b[x] ^ v) | (c[x - 1] ^ v) | (c[x + 1] ^ v));
        const T o = d == 0 ? v : background;
        nCount += o != v;
        out[x] = o;
    }
    return nCount;
}

// One round of dilation with one fill value, as erodeOnceRow: a background
// pixel with a neighbour that is not background takes fillValue.
template <typename T>
inline std::size_t dilateOnceRow(const T* __restrict a, const T* __restrict c, const T* __restrict b,
                                 T* __restrict out, int n, T background, T fillValue)
{
    std::size_t nCount = 0;
    int x = 0;
    for (; x + LAYER_BLOCK <= n; x += LAYER_BLOCK)
    {
        unsigned char uchSum = 0;
        for (int k = x; k < x + LAYER_BLOCK; ++k)
        {
            const T v = c[k];
            const T d = static_cast<T>((a[k] ^ background) | (b[k] ^ background) | (c[k - 1] ^ background) |
                                       (c[k + 1] ^ background));
            const bool bNew = (v == background) & (d != 0);
            uchSum = static_cast<unsigned char>(uchSum + bNew);
            out[k] = bNew ? fillValue : v;
        }
        nCount += uchSum;
    }
    for (; x < n; ++x)
    {
        const T v = c[x];
        const T d = static_cast<T>((a[x] ^ background) | (b[x] ^ background) | (c[x - 1] ^ background) |
                                   (c[x + 1] ^ background));
        const bool bNew = (v == background) & (d != 0);
        nCount += bNew;
        out[x] = bNew ? fillValue : v;
    }
    return nCount;
}

// low and high lowered and raised to the least and greatest value of
// p[0..n - 1] other than background. (For unsigned values a background pixel
// counts as all ones for the least and as 0 for the greatest: plain minimum
// and maximum, which vectorise.)
template <typename T>
inline void valueRange(const T* __restrict p, int n, T background, T& low, T& high)
{
    T lo = low;
    T hi = high;
    for (int x = 0; x < n; ++x)
    {
        const T v = p[x];
        T vLo;
        T vHi;
        if (std::is_unsigned<T>::value)
        {
            const T nAll = static_cast<T>(v == background ? std::numeric_limits<T>::max() : 0);
            vLo = static_cast<T>(v | nAll);
            vHi = static_cast<T>(v & static_cast<T>(~nAll));
        }
        else
        {
            vLo = v != background ? v : std::numeric_limits<T>::max();
            vHi = v != background ? v : std::numeric_limits<T>::min();
        }
        lo = vLo < lo ? vLo : lo;
        hi = vHi > hi ? vHi : hi;
    }
    low = lo;
    high = hi;
}

// The byte forms of the row kernels above, out of line in FlagProcess.cpp
// (with wider x86 clones there); the templates take them for bytes.
std::size_t erodeFlagRow(const unsigned char* a, const unsigned char* b, const unsigned char* c, unsigned char* out,
                         int n);
std::size_t dilateFlagRow(const unsigned char* a, const unsigned char* b, const unsigned char* c, unsigned char* out,
                          int n);
std::size_t interiorFlags(const unsigned char* up, const unsigned char* p, const unsigned char* down,
                          unsigned char* out, int n, unsigned char background);
std::size_t sourceFlags(const unsigned char* p, unsigned char* out, int n, unsigned char background);
std::size_t erodedRow(const unsigned char* p, const unsigned char* keep, unsigned char* dst, int n,
                      unsigned char background);
std::size_t dilatedRow(const unsigned char* p, const unsigned char* reach, unsigned char* dst, int n,
                       unsigned char background, unsigned char fillValue);
std::size_t erodeOnceRow(const unsigned char* a, const unsigned char* c, const unsigned char* b, unsigned char* out,
                         int n, unsigned char background);
std::size_t dilateOnceRow(const unsigned char* a, const unsigned char* c, const unsigned char* b, unsigned char* out,
                          int n, unsigned char background, unsigned char fillValue);
void valueRange(const unsigned char* p, int n, unsigned char background, unsigned char& low, unsigned char& high);

// Most rounds done by flag passes: each round is one more stage over every
// row of the rectangle, while a list round costs only what it takes off or
// adds; from 6 rounds on the lists were as fast on the benchmark's two-valued
// scene.
constexpr int LAYER_MAX_ROUNDS = 5;

// One pass over nRows rows of nWidth pixels: stage 0 of row y is
// source(y, flags) (its count returned), stage j (1..nStages) of row y the
// 4-cross (all or any, bAll) of stage j - 1 over rows y - 1..y + 1, rows
// outside counting as 0; finish(y, flags) gets the last stage of row y once it
// exists. anCounts[j] receives the number of 1s of stage j. pScratch holds
// layerPassBytes(nWidth, nStages). stop() after each stage-0 row ends the
// pass early: the result is then false.
inline std::ptrdiff_t layerPitch(int nWidth)
{
    return (static_cast<std::ptrdiff_t>(nWidth) + 2 + 63) & ~static_cast<std::ptrdiff_t>(63);
}
inline std::size_t layerPassBytes(int nWidth, int nStages)
{
    return static_cast<std::size_t>(1 + 3 * (nStages + 1)) * static_cast<std::size_t>(layerPitch(nWidth));
}
template <bool bAll, typename SourceFn, typename FinishFn, typename StopFn>
inline bool layerPass(int nRows, int nWidth, int nStages, unsigned char* pScratch, std::size_t* anCounts,
                      SourceFn source, FinishFn finish, StopFn stop)
{
    const std::ptrdiff_t nPitch = layerPitch(nWidth);
    // Row 0 of the scratch is the row of 0 flags; then three rows a stage.
    // Every row has a 0 flag before its first and after its last pixel.
    std::memset(pScratch, 0, layerPassBytes(nWidth, nStages));
    const unsigned char* pZero = pScratch + 1;
    const auto slot = [&](int j, int y) { return pScratch + (1 + 3 * j + y % 3) * nPitch + 1; };
    const auto rowOf = [&](int j, int y) -> const unsigned char* {
        return y < 0 || y >= nRows ? pZero : slot(j, y);
    };
    for (int j = 0; j <= nStages; ++j)
        anCounts[j] = 0;
    for (int i = 0; i < nRows + nStages; ++i)
    {
        if (i < nRows)
        {
            anCounts[0] += source(i, slot(0, i));
            if (stop())
                return false;
        }
        for (int j = 1; j <= nStages; ++j)
        {
            const int y = i - j;
            if (y >= 0 && y < nRows)
                anCounts[j] += bAll ? erodeFlagRow(rowOf(j - 1, y - 1), rowOf(j - 1, y), rowOf(j - 1, y + 1),
                                                   slot(j, y), nWidth)
                                    : dilateFlagRow(rowOf(j - 1, y - 1), rowOf(j - 1, y), rowOf(j - 1, y + 1),
                                                    slot(j, y), nWidth);
        }
        const int yOut = i - nStages;
        if (yOut >= 0 && yOut < nRows)
            finish(yOut, slot(nStages, yOut));
    }
    return true;
}

// A single round of erosion (bErode) or of dilation with one fill value over
// r, written into the image row by row without lists: the row above is kept
// as it was in the stack and each row is copied there before it is written;
// the row below is not yet written. Returns the number of changed pixels.
template <bool bErode, typename T>
inline int layerOnce(short* psStack, const ImageView<T>& img, const PixelRect& r, T background, T fillValue)
{
    const int nW = r.width();
    T* pAbove = reinterpret_cast<T*>(psStack);
    T* pCur = pAbove + nW;
    std::size_t nChanged = 0;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        T* row = img.row(y) + r.x0;
        std::memcpy(pCur, row, static_cast<std::size_t>(nW) * sizeof(T));
        const T* above = y > r.y0 ? pAbove : nullptr;
        const T* below = y < r.y1 ? img.row(y + 1) + r.x0 : nullptr;
        // A pixel at an edge of the rectangle misses a neighbour: erosion
        // takes it off; dilation looks at the neighbours it has.
        const auto edgeAt = [&](int x) {
            const T v = pCur[x];
            T o = v;
            if (bErode)
                o = background;
            else if (v == background &&
                     ((below != nullptr && below[x] != background) || (x > 0 && pCur[x - 1] != background) ||
                      (x < nW - 1 && pCur[x + 1] != background) || (above != nullptr && above[x] != background)))
                o = fillValue;
            nChanged += o != v;
            row[x] = o;
        };
        if (above == nullptr || below == nullptr || nW < 3)
        {
            for (int x = 0; x < nW; ++x)
                edgeAt(x);
        }
        else
        {
            edgeAt(0);
            if (bErode)
                nChanged += erodeOnceRow(above + 1, pCur + 1, below + 1, row + 1, nW - 2, background);
            else
                nChanged += dilateOnceRow(above + 1, pCur + 1, below + 1, row + 1, nW - 2, background, fillValue);
            edgeAt(nW - 1);
        }
        std::swap(pAbove, pCur);
    }
    return static_cast<int>(nChanged);
}

// The rows of r, packed in pRows, copied into the image.
template <typename T>
inline void copyRowsInto(const ImageView<T>& img, const PixelRect& r, const T* pRows)
{
    const std::size_t nW = static_cast<std::size_t>(r.width());
    for (int y = r.y0; y <= r.y1; ++y)
        std::memcpy(img.row(y) + r.x0, pRows + static_cast<std::size_t>(y - r.y0) * nW, nW * sizeof(T));
}

// The stack of nStackValues as the result rows of r (T values) followed by
// the flag rows of a layer pass of nStages stages; false when nRounds lies
// outside 2..LAYER_MAX_ROUNDS or the stack cannot hold them.
template <typename T>
inline bool layerWork(short* psStack, std::size_t nStackValues, const PixelRect& r, int nRounds, int nStages,
                      T*& pOut, unsigned char*& pScratch)
{
    const std::size_t nOutBytes = static_cast<std::size_t>(r.width()) * r.height() * sizeof(T);
    if (nRounds < 2 || nRounds > LAYER_MAX_ROUNDS ||
        nOutBytes + layerPassBytes(r.width(), nStages) > nStackValues * sizeof(short))
        return false;
    unsigned char* pBytes = reinterpret_cast<unsigned char*>(psStack);
    pOut = reinterpret_cast<T*>(pBytes);
    pScratch = pBytes + nOutBytes;
    return true;
}

// The end of a layer operation: round k (2..nRounds) lists the pixels of
// stage k + nShift that stage k + nShift - 1 lacks, or the other way round;
// when no round after the first lists more than w x h / 2, the result rows go
// into the image and nResult is nChanged; otherwise false (the lists must do
// the work, the image is unchanged).
template <typename T>
inline bool finishLayers(const ImageView<T>& img, const PixelRect& r, const T* pOut, const std::size_t* anCounts,
                         int nRounds, int nShift, std::size_t nChanged, int& nResult)
{
    const std::size_t nHalf = img.pixelCount() / 2;
    for (int k = 2; k <= nRounds; ++k)
    {
        const std::size_t a = anCounts[k + nShift];
        const std::size_t b = anCounts[k + nShift - 1];
        if ((a > b ? a - b : b - a) > nHalf)
            return false;
    }
    copyRowsInto(img, r, pOut);
    nResult = static_cast<int>(nChanged);
    return true;
}

// Layer erosion of nRounds (2..LAYER_MAX_ROUNDS) rounds over r by flag passes,
// written into the stack first and copied into the image only when no round's
// list would have run full (a round after the first lists at most
// w x h / 2 pixels). False when the lists must do the work: the image is then
// unchanged.
template <typename T>
inline bool erodeByLayers(short* psStack, const ImageView<T>& img, const PixelRect& r, int nRounds, T background,
                          int& nResult)
{
    const int nW = r.width();
    const int nH = r.height();
    const int nStages = nRounds - 1;
    T* pOut = nullptr;
    unsigned char* pScratch = nullptr;
    if (!layerWork(psStack, fillStackValues(img.width, img.height), r, nRounds, nStages, pOut, pScratch))
        return false;
    std::size_t anCounts[LAYER_MAX_ROUNDS + 1];
    std::size_t nChanged = 0;
    layerPass<true>(
        nH, nW, nStages, pScratch, anCounts,
        [&](int y, unsigned char* pFlags) -> std::size_t {
            // Pixels on the rectangle's edges miss a neighbour: none is inside.
            if (y == 0 || y == nH - 1 || nW < 3)
            {
                std::memset(pFlags, 0, static_cast<std::size_t>(nW));
                return 0;
            }
            const int iy = r.y0 + y;
            return interiorFlags(img.row(iy - 1) + r.x0, img.row(iy) + r.x0, img.row(iy + 1) + r.x0, pFlags, nW,
                                 background);
        },
        [&](int y, const unsigned char* pKeep) {
            nChanged += erodedRow(img.row(r.y0 + y) + r.x0, pKeep, pOut + static_cast<std::size_t>(y) * nW, nW,
                                  background);
        },
        [] { return false; });
    // Round k takes off the pixels kept by stage k - 2 but not by stage k - 1.
    return finishLayers(img, r, pOut, anCounts, nRounds, -1, nChanged, nResult);
}

// Layer dilation with one fill value, as erodeByLayers (stage 0: the pixels
// that are not background; round k reaches stage k). The stack holds
// 3 x w x h values. With bOwnValue the pixels take their neighbour's value:
// the same as one fill value while all pixels of r that are not background
// share one value, which is then the fill value; a second value ends the pass
// (false: the lists must do it).
template <typename T>
inline bool expandByLayers(short* psStack, const ImageView<T>& img, const PixelRect& r, int nRounds, T background,
                           T fillValue, bool bOwnValue, int& nResult)
{
    const int nW = r.width();
    const int nH = r.height();
    const int nStages = nRounds;
    T* pOut = nullptr;
    unsigned char* pScratch = nullptr;
    if (!layerWork(psStack, fillStackValuesWithMap(img.width, img.height), r, nRounds, nStages, pOut, pScratch))
        return false;
    std::size_t anCounts[LAYER_MAX_ROUNDS + 1];
    std::size_t nChanged = 0;
    // The least and the greatest value other than background so far (none
    // while the least is above the greatest). A pixel that a round reaches by
    // the row it is finished in has a source pixel among the rows seen.
    T low = std::numeric_limits<T>::max();
    T high = std::numeric_limits<T>::min();
    if (!layerPass<false>(
            nH, nW, nStages, pScratch, anCounts,
            [&](int y, unsigned char* pFlags) -> std::size_t {
                const T* p = img.row(r.y0 + y) + r.x0;
                if (bOwnValue)
                    valueRange(p, nW, background, low, high);
                return sourceFlags(p, pFlags, nW, background);
            },
            [&](int y, const unsigned char* pReach) {
                nChanged += dilatedRow(img.row(r.y0 + y) + r.x0, pReach, pOut + static_cast<std::size_t>(y) * nW,
                                       nW, background, bOwnValue ? low : fillValue);
            },
            [&] { return bOwnValue && low < high; }))
        return false;
    // Round k gives the value to the pixels of stage k that stage k - 1 lacks.
    return finishLayers(img, r, pOut, anCounts, nRounds, 0, nChanged, nResult);
}

} // namespace FillDetail

class FlagProcess
{
public:
    // One region: pixel count, bounds {largest y, smallest y, smallest x,
    // largest x} and centre (the means of its pixels' x and y, truncated).
    struct AreaInfo
    {
        int nArea;
        int nMaxY;
        int nMinY;
        int nMinX;
        int nMaxX;
        int nCenterX;
        int nCenterY;
    };

    // Fills the region of the pixel at (x, y) with newValue (cut to T) and
    // returns its pixel count; with pnBounds given the region's box is written
    // there. 0 and no change when the seed already has that value or lies
    // outside the image.
    template <typename T>
    static int flagArea(short* psStack, T* pImg, int nWidth, int nHeight, int x, int y, int nNewValue, int* pnBounds);

    // Layer erosion: round 1 sets to background, at once after its scan, every
    // non-background pixel with fewer than 4 4-neighbours of its own value
    // inside the bounds; each further round up to nTimes sets to background
    // every non-background 4-neighbour (inside the bounds) of the pixels of the
    // round before. Rounds after the first list at most w x h / 2 pixels; a
    // pixel beyond that stays. Returns the number of pixels set to background.
    template <typename T>
    static int erode(short* psStack, T* pImg, int nWidth, int nHeight, int nTimes, int nBackground, int* pnBounds);

    // Layer dilation: round 1 gives, at once after its scan, every background
    // pixel with a non-background 4-neighbour inside the bounds the value
    // nFillValue (cut to T), or with nFillValue negative the first such
    // neighbour's value; each further round gives every background 4-neighbour
    // (inside the bounds) of a pixel of the round before that pixel's value, the
    // first to reach it winning. Rounds after the first list at most w x h / 2
    // pixels; a pixel beyond that stays. Returns the number of pixels given a
    // value; 0 and no change when the fill value is the background.
    template <typename T>
    static int expand(short* psStack, T* pImg, int nWidth, int nHeight, int nTimes, int nBackground, int nFillValue,
                      int* pnBounds);

    // Erosion by a disc of radius R = max(nTimes - 1, 0) around the boundary
    // pixels; fAcceleration (0..1) skips boundary pixels within
    // truncated (R x fAcceleration) of a processed centre. The disc takes pixels
    // of any value. Returns the number of pixels set to background.
    template <typename T>
    static int erodeKeepShape(T* pImg, int nWidth, int nHeight, int nTimes, float fAcceleration, int nBackground,
                              int* pnBounds);

    // Dilation by a disc: every background pixel within (truncated) distance R
    // of a boundary centre takes the value of the nearest centre (the earlier
    // one on a tie). Returns the number of pixels given a value.
    template <typename T>
    static int expandKeepShape(T* pImg, int nWidth, int nHeight, int nTimes, float fAcceleration, int nBackground,
                               int* pnBounds);

    // Thins every region (4-connected, one value, not background) to a
    // skeleton of its own, inside the bounds; taken-off pixels become
    // background, the others keep their values. Returns the number of
    // non-background pixels.
    template <typename T>
    static int findBone(T* pImg, int nWidth, int nHeight, bool bKeepEnds, int nBackground, int* pnBounds);

    // Regions of non-zero value whose size lies in nMinSize..nMaxSize become 0.
    template <typename T>
    static void removeArea(short* psStack, T* pImg, int nWidth, int nHeight, int nMinSize, int nMaxSize);

    // 0-valued regions whose size lies in nMinSize..nMaxSize become nValue.
    template <typename T>
    static void removeBlankArea(short* psStack, T* pImg, int nWidth, int nHeight, int nMinSize, int nMaxSize,
                                int nValue);

    // The 4-connected regions of pixels with nLow <= v <= nHigh whose size lies
    // in nMinArea..nMaxArea, by size (smallest first when bAscending), regions of
    // one size in the row order of their first pixels.
    template <typename T>
    static std::vector<AreaInfo> getAreaInfo(short* psStack, const T* pImg, int nWidth, int nHeight, int nMinArea,
                                             int nMaxArea, int nLow, int nHigh, bool bAscending);

private:
    template <typename T>
    static void removeBySize(short* psStack, T* pImg, int nWidth, int nHeight, int nMinSize, int nMaxSize,
                             bool bBlank, int nValue);
};

// ---------------------------------------------------------------------------

template <typename T>
int FlagProcess::flagArea(short* psStack, T* pImg, int nWidth, int nHeight, int x, int y, int nNewValue, int* pnBounds)
{
    if (psStack == nullptr || pImg == nullptr || !fillStackFits(nWidth, nHeight))
        return 0;
    const ImageView<T> img(pImg, nWidth, nHeight);
    if (!img.inside(x, y))
        return 0;
    const T newValue = static_cast<T>(nNewValue);
    const T oldValue = img.at(x, y);
    if (oldValue == newValue)
        return 0;
    int nCount = 0;
    PixelRect box = PixelRect::point(x, y);
    FillDetail::fill(psStack, img, x, y, oldValue, newValue, [&](int xl, int xr, int ry) {
        nCount += xr - xl + 1;
        box.add(xl, ry);
        box.add(xr, ry);
    });
    if (pnBounds != nullptr)
        box.toBounds(pnBounds);
    return nCount;
}

template <typename T>
int FlagProcess::erode(short* psStack, T* pImg, int nWidth, int nHeight, int nTimes, int nBackground, int* pnBounds)
{
    if (psStack == nullptr || pImg == nullptr || !fillStackFits(nWidth, nHeight))
        return 0;
    const PixelRect r = PixelRect::fromBounds(pnBounds, nWidth, nHeight);
    if (r.empty())
        return 0;
    const ImageView<T> img(pImg, nWidth, nHeight);
    const T background = static_cast<T>(nBackground);
    // One round (also for nTimes below 1) needs no list; a few rounds go as
    // flag passes.
    if (nTimes <= 1)
        return FillDetail::layerOnce<true>(psStack, img, r, background, background);
    int nLayered = 0;
    if (FillDetail::erodeByLayers(psStack, img, r, nTimes, background, nLayered))
        return nLayered;

    // Every pixel is listed at most once, so the rounds' lists follow each
    // other in the stack and never overlap.
    const std::size_t nPixels = img.pixelCount();
    FillStack list(psStack, nPixels);
    FillDetail::forEachBoundary(img, r, background, [&](int x, int y) { list.push(x, y); });
    for (std::size_t i = 0; i < list.size(); ++i)
        img.at(list.x(i), list.y(i)) = background;

    const std::size_t nRoundCapacity = nPixels / 2;
    std::size_t nBegin = 0;
    for (int nRound = 2; nRound <= nTimes; ++nRound)
    {
        const std::size_t nEnd = list.size();
        if (nBegin == nEnd)
            break;
        for (std::size_t i = nBegin; i < nEnd; ++i)
        {
            FillDetail::forNeighbours4In(img, list.x(i), list.y(i), r, [&](int nx, int ny, T& v) {
                if (v == background || list.size() - nEnd >= nRoundCapacity)
                    return;
                v = background;
                list.push(nx, ny);
            });
        }
        nBegin = nEnd;
    }
    return static_cast<int>(list.size());
}

template <typename T>
int FlagProcess::expand(short* psStack, T* pImg, int nWidth, int nHeight, int nTimes, int nBackground, int nFillValue,
                        int* pnBounds)
{
    if (psStack == nullptr || pImg == nullptr || !fillStackFits(nWidth, nHeight))
        return 0;
    const PixelRect r = PixelRect::fromBounds(pnBounds, nWidth, nHeight);
    if (r.empty())
        return 0;
    const ImageView<T> img(pImg, nWidth, nHeight);
    const T background = static_cast<T>(nBackground);
    const bool bOwnValue = nFillValue < 0;
    if (!bOwnValue && static_cast<T>(nFillValue) == background)
        return 0;
    const T fillValue = static_cast<T>(nFillValue);
    if (!bOwnValue)
    {
        // With one fill value one round (also for nTimes below 1) needs no
        // list; a few rounds go as flag passes.
        if (nTimes <= 1)
            return FillDetail::layerOnce<false>(psStack, img, r, background, fillValue);
        int nLayered = 0;
        if (FillDetail::expandByLayers(psStack, img, r, nTimes, background, fillValue, false, nLayered))
            return nLayered;
    }
    else if (nTimes > 1)
    {
        // Regions of one value (a two-valued picture) grow as with that value
        // as the fill value.
        int nLayered = 0;
        if (FillDetail::expandByLayers(psStack, img, r, nTimes, background, fillValue, true, nLayered))
            return nLayered;
    }
    if (nTimes <= 1 && bOwnValue)
    {
        // One round needs no list: the stack holds two rows instead.
        T* pRows = reinterpret_cast<T*>(psStack);
        const auto edge = [=](const T* above, const T* cur, const T* below, int x, bool bLeft, bool bRight) {
            const T v = cur[x];
            if (v != background)
                return v;
            T first = background;
            if (below != nullptr && below[x] != background)
                first = below[x];
            else if (bLeft && cur[x - 1] != background)
                first = cur[x - 1];
            else if (bRight && cur[x + 1] != background)
                first = cur[x + 1];
            else if (above != nullptr && above[x] != background)
                first = above[x];
            return first;
        };
        return FillDetail::singleRound(
            img, r, pRows, pRows + r.width(),
            [=](const T* above, const T* cur, const T* below, int x) {
                const T v = cur[x];
                const T d = below[x];
                const T left = cur[x - 1];
                const T right = cur[x + 1];
                const T u = above[x];
                const T first = d != background ? d : (left != background ? left : (right != background ? right : u));
                return (v == background && first != background) ? first : v;
            },
            edge);
    }

    // Every pixel is listed at most once (it stops being background), so the
    // rounds' lists follow each other in the stack and never overlap.
    const std::size_t nPixels = img.pixelCount();
    FillStack3 list(psStack, nPixels);
    FillDetail::scanRect(
        img, r,
        [background](const T* p, const T* up, const T* down, int x) {
            return (p[x] == background) &
                   (((down[x] ^ background) | (p[x - 1] ^ background) | (p[x + 1] ^ background) |
                     (up[x] ^ background)) != 0);
        },
        [&](int x, int y) {
            return img.at(x, y) == background &&
                   countNeighbours4(x, y, r, [&](int nx, int ny) { return img.at(nx, ny) != background; }) > 0;
        },
        [&](int x, int y) {
            int nValue = nFillValue;
            if (bOwnValue)
            {
                bool bFound = false;
                forNeighbours4(x, y, r, [&](int nx, int ny) {
                    if (!bFound && img.at(nx, ny) != background)
                    {
                        nValue = img.at(nx, ny);
                        bFound = true;
                    }
                });
            }
            list.push(x, y, static_cast<T>(nValue));
        });
    for (std::size_t i = 0; i < list.size(); ++i)
        img.at(list.x(i), list.y(i)) = static_cast<T>(list.value(i));

    const std::size_t nRoundCapacity = nPixels / 2;
    std::size_t nBegin = 0;
    for (int nRound = 2; nRound <= nTimes; ++nRound)
    {
        const std::size_t nEnd = list.size();
        if (nBegin == nEnd)
            break;
        for (std::size_t i = nBegin; i < nEnd; ++i)
        {
            const T value = static_cast<T>(list.value(i));
            FillDetail::forNeighbours4In(img, list.x(i), list.y(i), r, [&](int nx, int ny, T& v) {
                if (v != background || list.size() - nEnd >= nRoundCapacity)
                    return;
                v = value;
                list.push(nx, ny, value);
            });
        }
        nBegin = nEnd;
    }
    return static_cast<int>(list.size());
}

namespace FillDetail
{

// Radius R and the skipping distance s of the shape-keeping operations, both
// held to nReach (no two pixels of the picture lie further apart): s is
// truncated (R x fAcceleration) taken in float and bounded before it is
// converted, so any times give a radius the picture can hold.
inline void keepShapeRadii(int nTimes, float fAcceleration, int nReach, int& nR, int& nSkip)
{
    nR = nTimes - 1 > 0 ? nTimes - 1 : 0;
    float f = fAcceleration;
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    const float fSkip = static_cast<float>(nR) * f;
    nSkip = fSkip < static_cast<float>(nReach) ? static_cast<int>(fSkip) : nReach;
    nR = std::min(nR, nReach);
}

// Half widths of a disc of radius nR: dx^2 + dy^2 <= nR^2 for |dx| <= half[|dy|].
inline std::vector<int> discHalfWidths(int nR)
{
    std::vector<int> v(static_cast<std::size_t>(nR) + 1);
    const long long nR2 = static_cast<long long>(nR) * nR;
    int dx = nR;
    for (int dy = 0; dy <= nR; ++dy)
    {
        while (static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy > nR2)
            --dx;
        v[static_cast<std::size_t>(dy)] = dx;
    }
    return v;
}

// Calls fn(row offset y, x0, x1) for the rows of the disc (half widths) around
// (cx, cy), clipped to rect.
template <typename Fn>
inline void forDiscRows(int cx, int cy, const std::vector<int>& vHalf, const PixelRect& r, Fn fn)
{
    const int nR = static_cast<int>(vHalf.size()) - 1;
    const int y0 = std::max(cy - nR, r.y0);
    const int y1 = std::min(cy + nR, r.y1);
    for (int y = y0; y <= y1; ++y)
    {
        const int dy = y < cy ? cy - y : y - cy;
        const int half = vHalf[static_cast<std::size_t>(dy)];
        const int x0 = std::max(cx - half, r.x0);
        const int x1 = std::min(cx + half, r.x1);
        if (x0 <= x1)
            fn(y, x0, x1);
    }
}

// Set-up of the shape-keeping operations: the rectangle, R, s and the disc of
// radius s.
struct KeepShape
{
    PixelRect r;
    int nR = 0;
    int nSkip = 0;
    std::vector<int> vSkip;

    // False when there is nothing to do.
    bool start(const void* pImg, int nWidth, int nHeight, int nTimes, float fAcceleration, const int* pnBounds)
    {
        if (pImg == nullptr || nWidth < 1 || nHeight < 1)
            return false;
        r = PixelRect::fromBounds(pnBounds, nWidth, nHeight);
        if (r.empty())
            return false;
        // No two pixels of the rectangle are w + h apart: a larger disc covers
        // nothing more, and distances stay below the distance map's marks.
        keepShapeRadii(nTimes, fAcceleration,
                       static_cast<int>(std::min(static_cast<long long>(nWidth) + nHeight, 65534LL)), nR, nSkip);
        vSkip = discHalfWidths(nSkip);
        return true;
    }
};

// Writes next(value, x, y) to every pixel of rect; returns the number of
// pixels that changed.
template <typename T, typename Fn>
inline int rewriteRect(const ImageView<T>& img, const PixelRect& r, Fn next)
{
    int nCount = 0;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        T* p = img.row(y);
        for (int x = r.x0; x <= r.x1; ++x)
        {
            const T v = next(p[x], x, y);
            nCount += v != p[x];
            p[x] = v;
        }
    }
    return nCount;
}

} // namespace FillDetail

template <typename T>
int FlagProcess::erodeKeepShape(T* pImg, int nWidth, int nHeight, int nTimes, float fAcceleration, int nBackground,
                                int* pnBounds)
{
    FillDetail::KeepShape ks;
    if (!ks.start(pImg, nWidth, nHeight, nTimes, fAcceleration, pnBounds))
        return 0;
    const PixelRect& r = ks.r;
    const int nR = ks.nR;
    const std::vector<int>& vSkip = ks.vSkip;
    const ImageView<T> img(pImg, nWidth, nHeight);
    const T background = static_cast<T>(nBackground);
    const std::vector<int> vDisc = FillDetail::discHalfWidths(nR);

    // Map: 0 untouched, 1 boundary pixel not yet a centre or covered, 2 covered.
    std::vector<unsigned char> vMap(img.pixelCount(), 0);
    const GrayView map(vMap.data(), nWidth, nHeight);
    FillDetail::forEachBoundary(img, r, background, [&](int x, int y) { map.at(x, y) = 1; });
    for (int y = r.y0; y <= r.y1; ++y)
    {
        for (int x = r.x0; x <= r.x1; ++x)
        {
            if (map.at(x, y) != 1)
                continue;
            FillDetail::forDiscRows(x, y, vSkip, r, [&](int ry, int x0, int x1) {
                unsigned char* m = map.row(ry);
                for (int i = x0; i <= x1; ++i)
                    m[i] = 2;
            });
            FillDetail::forDiscRows(x, y, vDisc, r, [&](int ry, int x0, int x1) {
                unsigned char* m = map.row(ry);
                for (int i = x0; i <= x1; ++i)
                    m[i] = m[i] == 0 ? 2 : m[i];
            });
        }
    }
    return FillDetail::rewriteRect(img, r, [&](T v, int x, int y) { return map.at(x, y) != 0 ? background : v; });
}

template <typename T>
int FlagProcess::expandKeepShape(T* pImg, int nWidth, int nHeight, int nTimes, float fAcceleration, int nBackground,
                                 int* pnBounds)
{
    FillDetail::KeepShape ks;
    if (!ks.start(pImg, nWidth, nHeight, nTimes, fAcceleration, pnBounds))
        return 0;
    const PixelRect& r = ks.r;
    const int nR = ks.nR;
    const std::vector<int>& vSkip = ks.vSkip;
    const ImageView<T> img(pImg, nWidth, nHeight);
    const T background = static_cast<T>(nBackground);

    // Truncated distance of each offset of the square -R..R (by |dx|, |dy|);
    // beyond R: none.
    const std::size_t nSide = static_cast<std::size_t>(nR) + 1;
    constexpr unsigned short UNPROCESSED = 65535;
    std::vector<unsigned short> vDistance(nSide * nSide);
    for (int dy = 0; dy <= nR; ++dy)
        for (int dx = 0; dx <= nR; ++dx)
            vDistance[static_cast<std::size_t>(dy) * nSide + static_cast<std::size_t>(dx)] =
                static_cast<unsigned short>(std::min(
                    static_cast<int>(std::sqrt(static_cast<float>(static_cast<long long>(dx) * dx +
                                                                  static_cast<long long>(dy) * dy))),
                    65534));

    std::vector<T> vValue(img.pixelCount(), background);
    std::vector<unsigned short> vDist(img.pixelCount(), 0);
    const ImageView<T> value(vValue.data(), nWidth, nHeight);
    const ImageView<unsigned short> dist(vDist.data(), nWidth, nHeight);
    FillDetail::forEachBoundary(img, r, background, [&](int x, int y) {
        value.at(x, y) = img.at(x, y);
        dist.at(x, y) = UNPROCESSED;
    });
    for (int y = r.y0; y <= r.y1; ++y)
    {
        for (int x = r.x0; x <= r.x1; ++x)
        {
            if (dist.at(x, y) != UNPROCESSED)
                continue;
            const T v = value.at(x, y);
            FillDetail::forDiscRows(x, y, vSkip, r, [&](int ry, int x0, int x1) {
                unsigned short* d = dist.row(ry);
                for (int i = x0; i <= x1; ++i)
                    d[i] = d[i] == UNPROCESSED ? 0 : d[i];
            });
            const int y0 = std::max(y - nR, r.y0);
            const int y1 = std::min(y + nR, r.y1);
            const int x0 = std::max(x - nR, r.x0);
            const int x1 = std::min(x + nR, r.x1);
            for (int ry = y0; ry <= y1; ++ry)
            {
                const unsigned short* pnDistance =
                    vDistance.data() + static_cast<std::size_t>(ry < y ? y - ry : ry - y) * nSide;
                T* pv = value.row(ry);
                unsigned short* pd = dist.row(ry);
                for (int rx = x0; rx <= x1; ++rx)
                {
                    const int d = pnDistance[rx < x ? x - rx : rx - x];
                    if (d <= nR && pd[rx] != UNPROCESSED && (pv[rx] == background || d < pd[rx]))
                    {
                        pv[rx] = v;
                        pd[rx] = static_cast<unsigned short>(d);
                    }
                }
            }
        }
    }
    return FillDetail::rewriteRect(img, r, [&](T v, int x, int y) { return v == background ? value.at(x, y) : v; });
}

template <typename T>
int FlagProcess::findBone(T* pImg, int nWidth, int nHeight, bool bKeepEnds, int nBackground, int* pnBounds)
{
    if (pImg == nullptr || nWidth < 1 || nHeight < 1)
        return 0;
    const T background = static_cast<T>(nBackground);
    const ImageView<T> img(pImg, nWidth, nHeight);
    std::vector<std::uint32_t> vMap(img.pixelCount());
    const std::uint32_t nLabelEnd = Thinning::labelRegions(pImg, nWidth, nHeight, background, vMap.data());
    Thinning::thinLabels(vMap.data(), nWidth, nHeight, bKeepEnds, background, nLabelEnd, pImg, background,
                         PixelRect::fromBounds(pnBounds, nWidth, nHeight));
    int nCount = 0;
    const std::size_t n = img.pixelCount();
    for (std::size_t i = 0; i < n; ++i)
    {
        if (vMap[i] == background)
            pImg[i] = background;
        nCount += pImg[i] != background ? 1 : 0;
    }
    return nCount;
}

template <typename T>
void FlagProcess::removeBySize(short* psStack, T* pImg, int nWidth, int nHeight, int nMinSize, int nMaxSize,
                               bool bBlank, int nValue)
{
    if (psStack == nullptr || pImg == nullptr || !fillStackFits(nWidth, nHeight))
        return;
    const ImageView<T> img(pImg, nWidth, nHeight);
    const ImageView<short> map(fillStackLabelMap(psStack, nWidth, nHeight), nWidth, nHeight);
    const std::size_t n = img.pixelCount();
    for (std::size_t i = 0; i < n; ++i)
        map.data[i] = bBlank ? static_cast<short>(pImg[i] == 0 ? 1 : 0) : static_cast<short>(pImg[i]);
    for (int y = 0; y < nHeight; ++y)
    {
        const short* m = map.row(y);
        for (int x = 0; x < nWidth; ++x)
        {
            if (m[x] == 0)
                continue;
            const int nSize = flagArea<short>(psStack, map.data, nWidth, nHeight, x, y, 0, nullptr);
            if (nSize >= nMinSize && nSize <= nMaxSize)
                flagArea<T>(psStack, pImg, nWidth, nHeight, x, y, bBlank ? nValue : 0, nullptr);
        }
    }
}

template <typename T>
void FlagProcess::removeArea(short* psStack, T* pImg, int nWidth, int nHeight, int nMinSize, int nMaxSize)
{
    removeBySize(psStack, pImg, nWidth, nHeight, nMinSize, nMaxSize, false, 0);
}

template <typename T>
void FlagProcess::removeBlankArea(short* psStack, T* pImg, int nWidth, int nHeight, int nMinSize, int nMaxSize,
                                  int nValue)
{
    removeBySize(psStack, pImg, nWidth, nHeight, nMinSize, nMaxSize, true, nValue);
}

template <typename T>
std::vector<FlagProcess::AreaInfo> FlagProcess::getAreaInfo(short* psStack, const T* pImg, int nWidth, int nHeight,
                                                            int nMinArea, int nMaxArea, int nLow, int nHigh,
                                                            bool bAscending)
{
    std::vector<AreaInfo> vAreas;
    if (psStack == nullptr || pImg == nullptr || !fillStackFits(nWidth, nHeight))
        return vAreas;
    const ImageView<unsigned short> map(reinterpret_cast<unsigned short*>(fillStackLabelMap(psStack, nWidth, nHeight)),
                                        nWidth, nHeight);
    const std::size_t n = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight);
    for (std::size_t i = 0; i < n; ++i)
        map.data[i] = static_cast<unsigned short>((nLow <= pImg[i]) & (pImg[i] <= nHigh));

    // Each region is filled from 1 to 0 once; its size, box and coordinate
    // sums come from its runs (the sums are exact integers, so the order in
    // which the pixels are met does not matter).
    struct Keyed
    {
        long long nKey;
        AreaInfo st;
    };
    std::vector<Keyed> vKeyed;
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned short* m = map.row(y);
        for (int x = 0; x < nWidth; ++x)
        {
            if (m[x] == 0)
                continue;
            long long nCount = 0;
            long long nSumX = 0;
            long long nSumY = 0;
            PixelRect box = PixelRect::point(x, y);
            FillDetail::fill(psStack, map, x, y, static_cast<unsigned short>(1), static_cast<unsigned short>(0),
                             [&](int xl, int xr, int ry) {
                                 const long long nRun = xr - xl + 1;
                                 nCount += nRun;
                                 nSumX += (static_cast<long long>(xl) + xr) * nRun / 2;
                                 nSumY += static_cast<long long>(ry) * nRun;
                                 box.add(xl, ry);
                                 box.add(xr, ry);
                             });
            if (nCount < nMinArea || nCount > nMaxArea)
                continue;
            AreaInfo st;
            st.nArea = static_cast<int>(nCount);
            st.nMaxY = box.y1;
            st.nMinY = box.y0;
            st.nMinX = box.x0;
            st.nMaxX = box.x1;
            st.nCenterX = static_cast<int>(static_cast<double>(nSumX) / static_cast<double>(nCount));
            st.nCenterY = static_cast<int>(static_cast<double>(nSumY) / static_cast<double>(nCount));
            vKeyed.push_back(Keyed{bAscending ? nCount : static_cast<long long>(nMaxArea) - nCount, st});
        }
    }
    std::stable_sort(vKeyed.begin(), vKeyed.end(), [](const Keyed& a, const Keyed& b) { return a.nKey < b.nKey; });
    vAreas.reserve(vKeyed.size());
    for (const Keyed& k : vKeyed)
        vAreas.push_back(k.st);
    return vAreas;
}

// Instantiated once, in FlagProcess.cpp.
extern template int FlagProcess::flagArea<unsigned char>(short*, unsigned char*, int, int, int, int, int, int*);
extern template int FlagProcess::flagArea<unsigned short>(short*, unsigned short*, int, int, int, int, int, int*);
extern template int FlagProcess::flagArea<short>(short*, short*, int, int, int, int, int, int*);
extern template int FlagProcess::erode<unsigned char>(short*, unsigned char*, int, int, int, int, int*);
extern template int FlagProcess::expand<unsigned char>(short*, unsigned char*, int, int, int, int, int, int*);
extern template int FlagProcess::erodeKeepShape<unsigned char>(unsigned char*, int, int, int, float, int, int*);
extern template int FlagProcess::expandKeepShape<unsigned char>(unsigned char*, int, int, int, float, int, int*);
extern template int FlagProcess::findBone<unsigned char>(unsigned char*, int, int, bool, int, int*);
extern template void FlagProcess::removeArea<unsigned char>(short*, unsigned char*, int, int, int, int);
extern template void FlagProcess::removeBlankArea<unsigned char>(short*, unsigned char*, int, int, int, int, int);
extern template std::vector<FlagProcess::AreaInfo>
FlagProcess::getAreaInfo<unsigned char>(short*, const unsigned char*, int, int, int, int, int, int, bool);

} // namespace Nivo

#endif
