#ifndef NIVO_GRAYLOOPS_H
#define NIVO_GRAYLOOPS_H

// Row loops of the gray point and threshold operations, written without
// branches or calls in the inner loop so that the compiler vectorises them
// (SSE/AVX on x86, NEON on the board). A masked pixel is chosen by a select,
// not a jump: the unmasked ones are written back with their own value.

#include <cstddef>
#include <cstdint>

#include "ImageView.h"

namespace Nivo
{
namespace GrayLoops
{

// v = fn(v) on every pixel that takes part. fn is applied to every pixel; its
// result is kept only where the mask allows. (The in-place loops are kept
// apart from mapMaskedTo's: with one pointer the compiler needs no overlap
// test in front of the vector loop, which it cannot always prove for two.)
template <typename Fn>
inline void mapMasked(const GrayView& img, const Mask& mask, Fn fn)
{
    // The sizes are read once: a store through a byte pointer could alias them.
    const int w = img.width;
    const int h = img.height;
    for (int y = 0; y < h; ++y)
    {
        unsigned char* p = img.row(y);
        const unsigned char* m = mask.row(y);
        if (m == nullptr)
        {
            for (int x = 0; x < w; ++x)
                p[x] = fn(p[x]);
        }
        else
        {
            for (int x = 0; x < w; ++x)
            {
                const unsigned char v = p[x];
                const unsigned char r = fn(v);
                p[x] = m[x] != 0 ? r : v;
            }
        }
    }
}

// dst = fn(src) on every pixel that takes part; dst keeps its byte elsewhere.
template <typename Fn>
inline void mapMaskedTo(const ConstGrayView& src, const GrayView& dst, const Mask& mask, Fn fn)
{
    const int w = src.width;
    const int h = src.height;
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* s = src.row(y);
        unsigned char* d = dst.row(y);
        const unsigned char* m = mask.row(y);
        if (m == nullptr)
        {
            for (int x = 0; x < w; ++x)
                d[x] = fn(s[x]);
        }
        else
        {
            for (int x = 0; x < w; ++x)
            {
                const unsigned char r = fn(s[x]);
                d[x] = m[x] != 0 ? r : d[x];
            }
        }
    }
}

// p[x] = table[p[x]] for x = 0..w - 1, four look-ups before their four
// stores (one word). Out of line: inlined into a caller, the compiler packs
// the four bytes through vector registers and the stack, a third slower.
void applyTableRow(unsigned char* p, int w, const unsigned char* puchTable);

// v = table[v] on every pixel that takes part (a look-up per byte does not
// vectorise; the loop is kept free of anything else). The table must not lie
// inside the image.
inline void applyTable(const GrayView& img, const Mask& mask, const unsigned char* puchTable)
{
    const int w = img.width;
    const int h = img.height;
    for (int y = 0; y < h; ++y)
    {
        unsigned char* p = img.row(y);
        const unsigned char* m = mask.row(y);
        if (m == nullptr)
            applyTableRow(p, w, puchTable);
        else
        {
            for (int x = 0; x < w; ++x)
            {
                const unsigned char v = p[x];
                p[x] = m[x] != 0 ? puchTable[v] : v;
            }
        }
    }
}

// A table that is 0 up to level lo, 255 from level hi on and rises between
// them, written as arithmetic where it can be: v <= lo: 0, v >= hi: 255, else
// ((v - lo) x m) >> k, with a 16-bit multiplier m (the product of two 16-bit
// lanes fits 32 bits) that reproduces every entry of the table. Found by
// find(); without one, the table is looked up.
struct RampTable
{
    int nLo = 0;
    int nHi = 0;
    uint16_t nMultiplier = 0;
    int nShift = 0;

    uint32_t value(int v) const
    {
        // (d x m) >> k as the high half of (d << (16 - k)) x m, d << (16 - k)
        // staying within 16 bits (k >= 8).
        const uint16_t nStep = static_cast<uint16_t>(static_cast<uint16_t>(v - nLo) << (16 - nShift));
        const uint32_t nRise = (static_cast<uint32_t>(nStep) * nMultiplier) >> 16;
        return v <= nLo ? 0u : (v >= nHi ? 255u : nRise);
    }

    // True when a multiplier near 255 x 2^k / (hi - lo), k as large as the
    // 16 bits allow, gives every entry of puchTable (0 <= lo < hi <= 256).
    bool find(const unsigned char* puchTable, int lo, int hi);
};

// v = ramp(v) on every pixel that takes part, in 16-bit lanes. (Out of line,
// so that the multiplier reaches the loop as a plain 16-bit value.)
void applyRamp(const GrayView& img, const Mask& mask, const RampTable& cRamp);

// Histogram of the pixels that take part, added to anHist; returns their
// number. Four partial histograms take turns, so that runs of equal levels do
// not wait on one counter.
inline long long histogram(const ConstGrayView& img, const Mask& mask, long long* anHist)
{
    enum { PARTS = 4 };
    // Partial counts are flushed before they could overflow 32 bits.
    const long long nFlushPixels = 1LL << 30;
    uint32_t anPart[PARTS][256] = {};
    long long nSinceFlush = 0;
    long long nTotal = 0;
    auto flush = [&] {
        for (int v = 0; v < 256; ++v)
        {
            for (int k = 0; k < PARTS; ++k)
            {
                anHist[v] += anPart[k][v];
                anPart[k][v] = 0;
            }
        }
        nSinceFlush = 0;
    };
    const int w = img.width;
    const int h = img.height;
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* p = img.row(y);
        const unsigned char* m = mask.row(y);
        int x = 0;
        if (m == nullptr)
        {
            for (; x + PARTS <= w; x += PARTS)
            {
                ++anPart[0][p[x]];
                ++anPart[1][p[x + 1]];
                ++anPart[2][p[x + 2]];
                ++anPart[3][p[x + 3]];
            }
            for (; x < w; ++x)
                ++anPart[0][p[x]];
            nTotal += w;
        }
        else
        {
            long long nRow = 0;
            for (; x + PARTS <= w; x += PARTS)
            {
                anPart[0][p[x]] += m[x] != 0;
                anPart[1][p[x + 1]] += m[x + 1] != 0;
                anPart[2][p[x + 2]] += m[x + 2] != 0;
                anPart[3][p[x + 3]] += m[x + 3] != 0;
            }
            for (; x < w; ++x)
                anPart[0][p[x]] += m[x] != 0;
            for (x = 0; x < w; ++x)
                nRow += m[x] != 0;
            nTotal += nRow;
        }
        nSinceFlush += w;
        if (nSinceFlush >= nFlushPixels)
            flush();
    }
    flush();
    return nTotal;
}

// Lowest and highest level of the pixels that take part and their number;
// with none, the levels are left as they are and 0 is returned.
inline long long levelRange(const ConstGrayView& img, const Mask& mask, int& nMin, int& nMax)
{
    unsigned char uchMin = 255;
    unsigned char uchMax = 0;
    long long nTotal = 0;
    const int w = img.width;
    const int h = img.height;
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* p = img.row(y);
        const unsigned char* m = mask.row(y);
        if (m == nullptr)
        {
            for (int x = 0; x < w; ++x)
            {
                uchMin = p[x] < uchMin ? p[x] : uchMin;
                uchMax = p[x] > uchMax ? p[x] : uchMax;
            }
            nTotal += w;
        }
        else
        {
            // Masked-out pixels count as 255 for the lowest and 0 for the highest.
            unsigned int nRow = 0;
            for (int x = 0; x < w; ++x)
            {
                const unsigned char uchIn = m[x] != 0 ? 0xFF : 0;
                const unsigned char uchLo = p[x] | static_cast<unsigned char>(~uchIn);
                const unsigned char uchHi = p[x] & uchIn;
                uchMin = uchLo < uchMin ? uchLo : uchMin;
                uchMax = uchHi > uchMax ? uchHi : uchMax;
                nRow += uchIn & 1u;
            }
            nTotal += nRow;
        }
    }
    if (nTotal > 0)
    {
        nMin = uchMin;
        nMax = uchMax;
    }
    return nTotal;
}

} // namespace GrayLoops
} // namespace Nivo

#endif
