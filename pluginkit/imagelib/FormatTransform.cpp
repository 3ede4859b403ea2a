#include "FormatTransform.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "CUDA_FormatTransform.h"
#include "ImageFormat.h"
#include "ChannelSplit.h"
#include "VectorClones.h"

// The pixel loops are compiled twice on x86-64, for AVX2 and for the base
// instruction set, and the loader picks the one the processor runs. The two
// give the same bytes: no fused operations, the same double arithmetic.
#define FT_VECTOR_CLONES LUMO_VECTOR_CLONES

// Everything a cloned loop calls is inlined into it, so that it is compiled
// for the clone's instruction set.
#if defined(__GNUC__)
#define FT_INLINE inline __attribute__((always_inline))
#else
#define FT_INLINE inline
#endif

namespace {

using Nivo::ImageFormat::BAYER_GREEN;
using Nivo::ImageFormat::BAYER_RED;

typedef unsigned char uchar;

FT_INLINE uchar* rowAt(uchar* puchBase, int nStride, int y)
{
    return puchBase + static_cast<long long>(nStride) * y;
}

FT_INLINE const uchar* rowAt(const uchar* puchBase, int nStride, int y)
{
    return puchBase + static_cast<long long>(nStride) * y;
}

// ---------------------------------------------------------------- YUV 4:2:2

// Chroma terms shared by the two pixels of a group.
struct Chroma
{
    int nB; // 2018 u
    int nG; // -813 v - 380 u
    int nR; // 1159 v
};

FT_INLINE Chroma chromaOf(int nU, int nV)
{
    const int u = nU - 128;
    const int v = nV - 128;
    return {2018 * u, -813 * v - 380 * u, 1159 * v};
}

// (c + term) / 1000 truncated toward zero, limited to 0..255. A negative
// numerator truncates to 0 or below, so it gives 0; 256000 and above give 255.
// Within 0..255999, n / 1000 = (n / 8) / 125 and x / 125 = x * 33555 >> 22
// exactly for x below 32000, all in 32 bits, which vectorises.
FT_INLINE uchar limitedChannel(int nNumerator)
{
    const int n = nNumerator < 0 ? 0 : (nNumerator > 255999 ? 255999 : nNumerator);
    return static_cast<uchar>(((n >> 3) * 33555) >> 22);
}

// One pixel of a DIB row.
struct YUVToDIBPixel
{
    enum { BYTES = 3 };

    static FT_INLINE void put(uchar* puchRow, int x, int nY, const Chroma& stC)
    {
        const int c = 1164 * (nY - 16);
        uchar* puchPix = puchRow + 3 * x;
        puchPix[0] = limitedChannel(c + stC.nB);
        puchPix[1] = limitedChannel(c + stC.nG);
        puchPix[2] = limitedChannel(c + stC.nR);
    }

    // nGroups whole groups to the 2 nGroups pixels at puchOut: each chunk is
    // converted into three planes and then interleaved, two loops the
    // compiler can vectorise.
    template <int Y0, int U, int Y1, int V>
    static FT_INLINE void groups(const uchar* puchG, int nGroups, uchar* puchOut)
    {
        enum { CHUNK = 512 };
        uchar auchY0[CHUNK];
        uchar auchU[CHUNK];
        uchar auchY1[CHUNK];
        uchar auchV[CHUNK];
        uchar auchB[2 * CHUNK];
        uchar auchG[2 * CHUNK];
        uchar auchR[2 * CHUNK];
        for (int k0 = 0; k0 < nGroups; k0 += CHUNK)
        {
            const int n = nGroups - k0 < CHUNK ? nGroups - k0 : CHUNK;
            // The groups' bytes into planes first, a loop that only splits.
            const uchar* g4 = puchG + 4 * k0;
            for (int k = 0; k < n; ++k)
            {
                auchY0[k] = g4[4 * k + Y0];
                auchU[k] = g4[4 * k + U];
                auchY1[k] = g4[4 * k + Y1];
                auchV[k] = g4[4 * k + V];
            }
            for (int k = 0; k < n; ++k)
            {
                const Chroma stC = chromaOf(auchU[k], auchV[k]);
                const int c0 = 1164 * (auchY0[k] - 16);
                const int c1 = 1164 * (auchY1[k] - 16);
                auchB[2 * k] = limitedChannel(c0 + stC.nB);
                auchG[2 * k] = limitedChannel(c0 + stC.nG);
                auchR[2 * k] = limitedChannel(c0 + stC.nR);
                auchB[2 * k + 1] = limitedChannel(c1 + stC.nB);
                auchG[2 * k + 1] = limitedChannel(c1 + stC.nG);
                auchR[2 * k + 1] = limitedChannel(c1 + stC.nR);
            }
            uchar* puchPix = puchOut + 6 * k0;
            for (int i = 0; i < 2 * n; ++i)
            {
                puchPix[3 * i] = auchB[i];
                puchPix[3 * i + 1] = auchG[i];
                puchPix[3 * i + 2] = auchR[i];
            }
        }
    }
};

// One pixel of a gray row: gray from the unlimited R, G, B.
struct YUVToGrayPixel
{
    enum { BYTES = 1 };

    static FT_INLINE uchar gray(int nY, const Chroma& stC)
    {
        const int c = 1164 * (nY - 16);
        const int b = (c + stC.nB) / 1000;
        const int g = (c + stC.nG) / 1000;
        const int r = (c + stC.nR) / 1000;
        const int nGray = static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
        return static_cast<uchar>(nGray < 0 ? 0 : (nGray > 255 ? 255 : nGray));
    }

    static FT_INLINE void put(uchar* puchRow, int x, int nY, const Chroma& stC)
    {
        puchRow[x] = gray(nY, stC);
    }

    template <int Y0, int U, int Y1, int V>
    static FT_INLINE void groups(const uchar* puchG, int nGroups, uchar* puchOut)
    {
        for (int k = 0; k < nGroups; ++k)
        {
            const uchar* g4 = puchG + 4 * k;
            const Chroma stC = chromaOf(g4[U], g4[V]);
            puchOut[2 * k] = gray(g4[Y0], stC);
            puchOut[2 * k + 1] = gray(g4[Y1], stC);
        }
    }
};

// Pixels p0 .. p1-1 of the stream into one destination row, pixel p0 at
// column 0. A row may start with the second pixel of a group and end with
// the first of one.
template <class Pixel, int Y0, int U, int Y1, int V>
FT_INLINE void yuvRow(const uchar* puchYUV, long long p0, long long p1, uchar* puchRow)
{
    long long p = p0;
    int x = 0;
    if (p & 1)
    {
        const uchar* puchG = puchYUV + 2 * (p - 1);
        Pixel::put(puchRow, x++, puchG[Y1], chromaOf(puchG[U], puchG[V]));
        ++p;
    }
    const int nGroups = static_cast<int>((p1 - p) / 2);
    const uchar* puchG = puchYUV + 2 * p;
    Pixel::template groups<Y0, U, Y1, V>(puchG, nGroups, puchRow + Pixel::BYTES * x);
    if (p + 2LL * nGroups < p1)
    {
        puchG += 4 * nGroups;
        Pixel::put(puchRow, x + 2 * nGroups, puchG[Y0], chromaOf(puchG[U], puchG[V]));
    }
}

template <class Pixel, int Y0, int U, int Y1, int V>
FT_INLINE void yuvPicture(const uchar* puchYUV, uchar* puchDst, int nDstStride, int nWidth, int nHeight)
{
    // Whole groups only: the lone last pixel of an odd count has no V behind it.
    const long long nPixels = static_cast<long long>(nWidth) * nHeight & ~1LL;
    for (int y = 0; y < nHeight; ++y)
    {
        const long long p0 = static_cast<long long>(y) * nWidth;
        const long long p1 = p0 + nWidth < nPixels ? p0 + nWidth : nPixels;
        if (p0 >= p1)
            break;
        yuvRow<Pixel, Y0, U, Y1, V>(puchYUV, p0, p1, rowAt(puchDst, nDstStride, y));
    }
}

// The byte positions of the layout table are template arguments, so that each
// layout gets its own loop with fixed offsets.
template <class Pixel, int nType>
FT_INLINE void yuvLayout(const uchar* puchYUV, uchar* puchDst, int nDstStride, int nWidth, int nHeight)
{
    constexpr Nivo::ImageFormat::YUV422Layout stL = Nivo::ImageFormat::g_astYUV422Layout[nType];
    yuvPicture<Pixel, stL.nY0, stL.nU, stL.nY1, stL.nV>(puchYUV, puchDst, nDstStride, nWidth, nHeight);
}

template <class Pixel>
FT_INLINE void yuvConvert(int nType, const uchar* puchYUV, uchar* puchDst, int nDstStride, int nWidth, int nHeight)
{
    switch (nType)
    {
    case FormatTransform::YUYV:
        yuvLayout<Pixel, FormatTransform::YUYV>(puchYUV, puchDst, nDstStride, nWidth, nHeight);
        break;
    case FormatTransform::YVYU:
        yuvLayout<Pixel, FormatTransform::YVYU>(puchYUV, puchDst, nDstStride, nWidth, nHeight);
        break;
    case FormatTransform::VYUY:
        yuvLayout<Pixel, FormatTransform::VYUY>(puchYUV, puchDst, nDstStride, nWidth, nHeight);
        break;
    case FormatTransform::UYVY:
        yuvLayout<Pixel, FormatTransform::UYVY>(puchYUV, puchDst, nDstStride, nWidth, nHeight);
        break;
    default:
        break;
    }
}

FT_VECTOR_CLONES
void yuvToDIB(int nType, const uchar* puchYUV, uchar* puchDIB, int nWidth, int nHeight)
{
    yuvConvert<YUVToDIBPixel>(nType, puchYUV, puchDIB, Nivo::ImageFormat::DIBStride(nWidth), nWidth, nHeight);
}

FT_VECTOR_CLONES
void yuvToGray(int nType, const uchar* puchYUV, uchar* puchGray, int nGrayStride, int nWidth, int nHeight)
{
    yuvConvert<YUVToGrayPixel>(nType, puchYUV, puchGray, nGrayStride, nWidth, nHeight);
}

// ---------------------------------------------------------------- DIB, gray

// Gray from colour is trunc(0.587 G + 0.299 R + 0.114 B) in double
// precision. With N = 587 G + 299 R + 114 B the exact value is N / 1000, and
// the double sum differs from it by far less than 1 / 1000, so the result is
// the integer quotient N / 1000, except where N is a multiple of 1000: there
// the double sum may fall just below the integer and give one less. Those
// pixels take the double sum itself, or, when neutral, its value from a
// table; a test compares all 2^24 colours.
FT_INLINE constexpr uchar grayByDouble(unsigned g, unsigned r, unsigned b)
{
    return static_cast<uchar>(static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b));
}

// A neutral pixel (blue = green = red = x) has N = 1000 x, so it always takes
// the double sum, whose answer depends on x alone: x, or x - 1 for 65 values.
// Bit x of the table is set for those; it is made by the double sum itself
// when the library is compiled (a test compares every neutral value too).
struct NeutralBelow
{
    uchar auchBits[32];

    constexpr NeutralBelow() : auchBits{}
    {
        for (unsigned x = 0; x < 256; ++x)
            if (grayByDouble(x, x, x) != x)
                auchBits[x >> 3] = static_cast<uchar>(auchBits[x >> 3] | (1u << (x & 7)));
    }
};

constexpr NeutralBelow g_cNeutralBelow;

// 0 exactly for a neutral pixel.
FT_INLINE uchar colourBits(uchar g, uchar r, uchar b)
{
    return static_cast<uchar>((g ^ r) | (g ^ b));
}

FT_INLINE uchar neutralGray(uchar x)
{
    return static_cast<uchar>(x - ((g_cNeutralBelow.auchBits[x >> 3] >> (x & 7)) & 1));
}

// neutralGray of the 32 bytes at puchValue into puchOut. With GCC in 16-byte
// vectors: the table's byte x / 8 by a byte shuffle over its two halves, bit
// x % 8 of it by a second shuffle (pshufb, tbl); clang has no shuffle by a
// variable vector and takes the bytes one at a time.
#if defined(__GNUC__) && !defined(__clang__)
typedef uchar NeutralBytes __attribute__((vector_size(16)));

FT_INLINE void neutralGrays(const uchar* puchValue, uchar* puchOut)
{
    const NeutralBytes kBit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    NeutralBytes cLow, cHigh;
    std::memcpy(&cLow, g_cNeutralBelow.auchBits, 16);
    std::memcpy(&cHigh, g_cNeutralBelow.auchBits + 16, 16);
    for (int k = 0; k < 32; k += 16)
    {
        NeutralBytes x;
        std::memcpy(&x, puchValue + k, 16);
        const NeutralBytes cByte = __builtin_shuffle(cLow, cHigh, x >> 3);
        const NeutralBytes cMask = __builtin_shuffle(kBit, x & 7);
        const NeutralBytes cGray = (cByte & cMask) != 0 ? x - 1 : x;
        std::memcpy(puchOut + k, &cGray, 16);
    }
}
#else
FT_INLINE void neutralGrays(const uchar* puchValue, uchar* puchOut)
{
    for (int k = 0; k < 32; ++k)
        puchOut[k] = neutralGray(puchValue[k]);
}
#endif

// N / 1000 for N = 587 G + 299 R + 114 B and bytes G, R, B, in 16-bit lanes
// (N itself reaches 255000). N = 8 (73 G + 37 R + 14 B) + s with
// s = 3 G + 3 R + 2 B (at most 2040), so m = 73 G + 37 R + 14 B + s / 8 is
// N / 8 (at most 31875), and N / 1000 = m / 125 = m x 33555 / 2^22, exact for
// m below 32000: the high half of the 32-bit product, shifted by 6 (a test
// compares all 2^24 colours). nMark receives a value that is 0 exactly where
// N is a multiple of 1000 (m a multiple of 125 and s of 8).
//
// The weights 73, 37 and 14 come in a structure. GCC for x86-64 expands a
// vector product by a known constant into shifts and adds (11 instructions a
// vector for the three products instead of 3 multiplies, with the loops
// bound by the instruction count); grayWeights() hides the values from it
// once per call so that it multiplies. Other compilers and targets see the
// constants (GCC for aarch64 multiplies them anyway).
struct GrayWeights
{
    uint16_t nG; // 73
    uint16_t nR; // 37
    uint16_t nB; // 14
};

FT_INLINE GrayWeights grayWeights()
{
    GrayWeights cWeights{73, 37, 14};
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("" : "+r"(cWeights.nG), "+r"(cWeights.nR), "+r"(cWeights.nB));
#endif
    return cWeights;
}

FT_INLINE uint16_t grayQuotient(uint16_t g, uint16_t r, uint16_t b, uint16_t& nMark,
                                const GrayWeights& cWeights = GrayWeights{73, 37, 14})
{
    const uint16_t s = static_cast<uint16_t>(3 * (g + r) + 2 * b);
    const uint16_t m = static_cast<uint16_t>(cWeights.nG * g + cWeights.nR * r + cWeights.nB * b + (s >> 3));
    const uint16_t nHigh = static_cast<uint16_t>((static_cast<uint32_t>(m) * 33555u) >> 16);
    const uint16_t q = static_cast<uint16_t>(nHigh >> 6);
    nMark = static_cast<uint16_t>(static_cast<uint16_t>(m - 125 * q) | (s & 7));
    return q;
}

FT_VECTOR_CLONES
void dibToGray(const uchar* puchDIB, uchar* puchGray, int nGrayStride, int nWidth, int nHeight)
{
    enum
    {
        CHUNK = 512,
        BLOCK = 32
    };
    uchar auchBlue[CHUNK];
    uchar auchGreen[CHUNK];
    uchar auchRed[CHUNK];
    const int nDIBStride = Nivo::ImageFormat::DIBStride(nWidth);
    // The weights once, out of the compiler's sight: with the constants in
    // every product it rebuilt them in the block loop.
    const GrayWeights cWeights = grayWeights();
    for (int y = 0; y < nHeight; ++y)
    {
        const uchar* puchSrc = rowAt(puchDIB, nDIBStride, y);
        uchar* puchDst = rowAt(puchGray, nGrayStride, y);
        for (int x0 = 0; x0 < nWidth; x0 += CHUNK)
        {
            const int n = nWidth - x0 < CHUNK ? nWidth - x0 : CHUNK;
            const uchar* __restrict p = puchSrc + 3 * x0;
            uchar* __restrict q = puchDst + x0;
            // The chunk's channels into planes first (one loop that only
            // splits), then blocks of 32 pixels over contiguous planes: the
            // quotients, and the smallest mark of the block.
            Nivo::splitChannels(p, auchBlue, auchGreen, auchRed, n);
            int i = 0;
            for (; i + BLOCK <= n; i += BLOCK)
            {
                // A block of neutral pixels (a monochrome camera's colour
                // frame; its first pixel tells a colour picture's blocks
                // apart at once): the table for all, no quotients.
                if (auchGreen[i] == auchRed[i] && auchGreen[i] == auchBlue[i])
                {
                    uchar uchDiff = 0;
                    for (int j = i; j < i + BLOCK; ++j)
                        uchDiff = static_cast<uchar>(uchDiff | colourBits(auchGreen[j], auchRed[j], auchBlue[j]));
                    if (uchDiff == 0)
                    {
                        neutralGrays(auchGreen + i, q + i);
                        continue;
                    }
                }
                uint16_t nLeast = 0xFFFF;
                for (int j = i; j < i + BLOCK; ++j)
                {
                    uint16_t nMark;
                    q[j] = static_cast<uchar>(grayQuotient(auchGreen[j], auchRed[j], auchBlue[j], nMark, cWeights));
                    nLeast = nMark < nLeast ? nMark : nLeast;
                }
                if (nLeast != 0)
                    continue;
                // Exact multiples are rare in a colour picture, apart from
                // neutral pixels. When the block has neutral pixels, the
                // marked pixels take the table's value, and that is all
                // unless one of them is not neutral. Otherwise the block
                // takes the double sum for all its pixels (in vectors) and
                // keeps it where marked.
                uchar uchAnyNeutral = 0;
                for (int j = i; j < i + BLOCK; ++j)
                {
                    const uchar uchColour = colourBits(auchGreen[j], auchRed[j], auchBlue[j]);
                    uchAnyNeutral = static_cast<uchar>(uchAnyNeutral | (uchColour == 0));
                }
                if (uchAnyNeutral != 0)
                {
                    uchar auchNeutral[BLOCK];
                    neutralGrays(auchGreen + i, auchNeutral);
                    uchar uchOther = 0;
                    for (int j = i; j < i + BLOCK; ++j)
                    {
                        uint16_t nMark;
                        grayQuotient(auchGreen[j], auchRed[j], auchBlue[j], nMark, cWeights);
                        const uchar uchKeep = static_cast<uchar>(-static_cast<int>(nMark == 0));
                        q[j] = static_cast<uchar>(q[j] ^ ((q[j] ^ auchNeutral[j - i]) & uchKeep));
                        const uchar uchColour = colourBits(auchGreen[j], auchRed[j], auchBlue[j]);
                        uchOther = static_cast<uchar>(uchOther | (uchColour & uchKeep));
                    }
                    if (uchOther == 0)
                        continue;
                }
                for (int j = i; j < i + BLOCK; ++j)
                {
                    uint16_t nMark;
                    grayQuotient(auchGreen[j], auchRed[j], auchBlue[j], nMark, cWeights);
                    const uchar uchDouble = grayByDouble(auchGreen[j], auchRed[j], auchBlue[j]);
                    const uchar uchKeep = static_cast<uchar>(-static_cast<int>(nMark == 0));
                    q[j] = static_cast<uchar>(q[j] ^ ((q[j] ^ uchDouble) & uchKeep));
                }
            }
            for (; i < n; ++i)
            {
                const uchar g = auchGreen[i], r = auchRed[i], b = auchBlue[i];
                uint16_t nMark;
                const uchar uchQuotient = static_cast<uchar>(grayQuotient(g, r, b, nMark, cWeights));
                if (nMark != 0)
                    q[i] = uchQuotient;
                else
                    q[i] = g == r && g == b ? neutralGray(g) : grayByDouble(g, r, b);
            }
        }
    }
}

FT_VECTOR_CLONES
void grayToDIB(const uchar* puchGray, int nGrayStride, uchar* puchDIB, int nWidth, int nHeight)
{
    const int nDIBStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        Nivo::spreadGray(rowAt(puchGray, nGrayStride, y), rowAt(puchDIB, nDIBStride, y), nWidth);
    }
}

void copyGrayRows(const uchar* puchSrc, int nSrcStride, uchar* puchDst, int nDstStride, int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    if ((nWidth & 3) == 0)
    {
        // Both sides have rows of w bytes.
        std::memcpy(puchDst, puchSrc, static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
        return;
    }
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(rowAt(puchDst, nDstStride, y), rowAt(puchSrc, nSrcStride, y), static_cast<size_t>(nWidth));
}

// ---------------------------------------------------------------- Bayer

// Interior pixels are done in chunks of a row: the three rows' samples split
// by column parity, then the red, green and blue estimates of every pixel of
// the chunk (a loop over the pixel pairs of the row, a green site and a red or
// blue site each, in 16-bit lanes over contiguous data, which vectorises),
// then the gray sum or the interleaving and the table look-ups.
enum
{
    BAYER_CHUNK = 1024 // even: every chunk starts at an odd column
};

// Bytes p[0] and p[1] as the low and the high byte of a 16-bit word (one
// load of two bytes), and the word back into two bytes.
FT_INLINE uint16_t bytePair(const uchar* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t w;
    std::memcpy(&w, p, sizeof(w));
    return w;
#else
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
#endif
}

FT_INLINE void putBytePair(uchar* p, uint16_t w)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &w, sizeof(w));
#else
    p[0] = static_cast<uchar>(w);
    p[1] = static_cast<uchar>(w >> 8);
#endif
}

// The row's samples split by column parity, so that the pair loop below
// reads only contiguous data: for the chunk of pixels x0 .. x0+n-1 (x0 odd),
// entry m of the even planes is column x0-1+2m and of the odd planes column
// x0+2m; the up-down planes hold a + b (row above plus row below).
struct BayerPlanes
{
    uint16_t anUpDownEven[BAYER_CHUNK / 2 + 2];
    uint16_t anUpDownOdd[BAYER_CHUNK / 2 + 2];
    uint16_t anCentreEven[BAYER_CHUNK / 2 + 2];
    uint16_t anCentreOdd[BAYER_CHUNK / 2 + 2];

    // Columns x0-1 .. x0+n are read, no further. Each pair of bytes of a row
    // is read as one 16-bit word, whose low byte is the even-plane sample and
    // whose high byte the odd-plane one: the planes are the words' halves,
    // with no byte shuffles.
    FT_INLINE void fill(const uchar* a, const uchar* c, const uchar* b, int x0, int n)
    {
        const int nEven = (n + 1) / 2 + 1; // up to column x0-1+2((n+1)/2) <= x0+n
        const int nOdd = n / 2 + 1;        // up to column x0+2(n/2) <= x0+n
        const uchar* pa = a + x0 - 1;
        const uchar* pb = b + x0 - 1;
        const uchar* pc = c + x0 - 1;
        for (int m = 0; m < nOdd; ++m)
        {
            const uint16_t wa = bytePair(pa + 2 * m);
            const uint16_t wb = bytePair(pb + 2 * m);
            const uint16_t wc = bytePair(pc + 2 * m);
            anUpDownEven[m] = static_cast<uint16_t>((wa & 0xFF) + (wb & 0xFF));
            anUpDownOdd[m] = static_cast<uint16_t>((wa >> 8) + (wb >> 8));
            anCentreEven[m] = static_cast<uint16_t>(wc & 0xFF);
            anCentreOdd[m] = static_cast<uint16_t>(wc >> 8);
        }
        if (nEven > nOdd)
        {
            // n odd: one more even-plane column, whose odd neighbour is not read.
            anUpDownEven[nOdd] = static_cast<uint16_t>(pa[2 * nOdd] + pb[2 * nOdd]);
            anCentreEven[nOdd] = pc[2 * nOdd];
        }
    }
};

// n / 5 for n = 0 .. 16383 (a green site's sum is at most 5 x 255) as the
// high half of one 16-bit product: 13108 / 65536 exceeds 1 / 5 by less than
// 1 / (5 n), so no quotient reaches the next integer. The plain division
// widens every lane to 32 bits.
FT_INLINE uint16_t fifthOf(uint16_t n)
{
    return static_cast<uint16_t>((static_cast<uint32_t>(n) * 13108u) >> 16);
}

// The estimates at one pixel from its centre, the sum of its left and right
// samples, the sum of its upper and lower samples and the sum of its four
// diagonal samples; the row's sites that are not green are red when bRedRow,
// else blue.
//   green site: green = (centre + 4 diagonals) / 5, the row's colour = (left + right) / 2,
//               the other = (above + below) / 2
//   red or blue site: own = centre, green = 4 edge neighbours / 4, other = 4 diagonals / 4
template <bool bRedRow>
FT_INLINE void bayerGreenSite(uint16_t nCentre, uint16_t nSide, uint16_t nUpDown, uint16_t nDiagonal, uint16_t& nR,
                              uint16_t& nG, uint16_t& nB)
{
    const uint16_t nRow = static_cast<uint16_t>(nSide >> 1);
    const uint16_t nColumn = static_cast<uint16_t>(nUpDown >> 1);
    nG = fifthOf(static_cast<uint16_t>(nCentre + nDiagonal));
    nR = bRedRow ? nRow : nColumn;
    nB = bRedRow ? nColumn : nRow;
}

template <bool bRedRow>
FT_INLINE void bayerColourSite(uint16_t nCentre, uint16_t nSide, uint16_t nUpDown, uint16_t nDiagonal, uint16_t& nR,
                               uint16_t& nG, uint16_t& nB)
{
    const uint16_t nOther = static_cast<uint16_t>(nDiagonal >> 2);
    // The sum (at most 4 x 255) taken as a 16-bit value before the shift, so
    // that the lanes stay 16 bits wide.
    nG = static_cast<uint16_t>(static_cast<uint16_t>(nSide + nUpDown) >> 2);
    nR = bRedRow ? nCentre : nOther;
    nB = bRedRow ? nOther : nCentre;
}

// Pixel x0+2k, or x0+2k+1 when bSecond, from the planes.
template <bool bRedRow, bool bGreen, bool bSecond>
FT_INLINE void bayerPlaneSite(const BayerPlanes& cP, int k, uint16_t& nR, uint16_t& nG, uint16_t& nB)
{
    uint16_t nCentre, nSide, nUpDown, nDiagonal;
    if (!bSecond)
    {
        // Column x0+2k: odd-plane entry k, its neighbours even-plane entries k and k+1.
        nCentre = cP.anCentreOdd[k];
        nSide = static_cast<uint16_t>(cP.anCentreEven[k] + cP.anCentreEven[k + 1]);
        nUpDown = cP.anUpDownOdd[k];
        nDiagonal = static_cast<uint16_t>(cP.anUpDownEven[k] + cP.anUpDownEven[k + 1]);
    }
    else
    {
        // Column x0+2k+1: even-plane entry k+1, its neighbours odd-plane entries k and k+1.
        nCentre = cP.anCentreEven[k + 1];
        nSide = static_cast<uint16_t>(cP.anCentreOdd[k] + cP.anCentreOdd[k + 1]);
        nUpDown = cP.anUpDownEven[k + 1];
        nDiagonal = static_cast<uint16_t>(cP.anUpDownOdd[k] + cP.anUpDownOdd[k + 1]);
    }
    if (bGreen)
        bayerGreenSite<bRedRow>(nCentre, nSide, nUpDown, nDiagonal, nR, nG, nB);
    else
        bayerColourSite<bRedRow>(nCentre, nSide, nUpDown, nDiagonal, nR, nG, nB);
}

// Estimates for pixels x0 .. x0+n-1, handed to cOut.pixel(i, r, g, b) for
// i = 0 .. n-1; pixel x0 is a green site when bFirstGreen. Pixels go in
// pairs, a green site and a red or blue site.
template <bool bRedRow, bool bFirstGreen, class Out>
FT_INLINE void bayerEstimates(const BayerPlanes& cP, int n, Out& cOut)
{
    const int nPairs = n / 2;
    for (int k = 0; k < nPairs; ++k)
    {
        uint16_t r0, g0, b0, r1, g1, b1;
        bayerPlaneSite<bRedRow, bFirstGreen, false>(cP, k, r0, g0, b0);
        bayerPlaneSite<bRedRow, !bFirstGreen, true>(cP, k, r1, g1, b1);
        cOut.pair(k, r0, g0, b0, r1, g1, b1);
    }
    if (n & 1)
    {
        // The last pixel has the first one's kind.
        uint16_t r0, g0, b0;
        bayerPlaneSite<bRedRow, bFirstGreen, false>(cP, n / 2, r0, g0, b0);
        cOut.pixel(n - 1, r0, g0, b0);
    }
}

// bIdentity: the table maps every value to itself (gamma 1, gains 1), so the
// look-ups are left out.
// The outputs of a chunk: begin(out) with the chunk's first output pixel,
// pair(k, r0, g0, b0, r1, g1, b1) for pixels 2k and 2k+1, pixel(i, r, g, b)
// for a last single one, end(n) after the last.

// Gray: the weighted sum / 1000 straight into the destination, or, with a
// table (bIdentity false: the table does not map every value to itself), into
// a chunk of indices looked up at the end.
template <bool bIdentity>
struct GrayOut
{
    enum { BYTES = 1 };
    const uchar* puchTable; // 256 entries
    uchar* puchOut;
    uchar auchIndex[BAYER_CHUNK];
    GrayWeights cWeights;

    FT_INLINE void begin(uchar* puchChunkOut) { puchOut = puchChunkOut; }
    FT_INLINE void pixel(int i, uint16_t r, uint16_t g, uint16_t b)
    {
        uint16_t nMark;
        (bIdentity ? puchOut : auchIndex)[i] = static_cast<uchar>(grayQuotient(g, r, b, nMark, cWeights));
    }
    // The two grays as the low and high byte of one word: stored without
    // byte interleaving.
    FT_INLINE void pair(int k, uint16_t r0, uint16_t g0, uint16_t b0, uint16_t r1, uint16_t g1, uint16_t b1)
    {
        uint16_t nMark;
        const uint16_t nGray0 = grayQuotient(g0, r0, b0, nMark, cWeights);
        const uint16_t nGray1 = grayQuotient(g1, r1, b1, nMark, cWeights);
        putBytePair((bIdentity ? puchOut : auchIndex) + 2 * k, static_cast<uint16_t>(nGray0 | (nGray1 << 8)));
    }
    FT_INLINE void end(int n)
    {
        if (!bIdentity)
        {
            // Blocks of 8 look-ups without a loop test between them.
            int i = 0;
            for (; i + 8 <= n; i += 8)
            {
                for (int j = 0; j < 8; ++j)
                    puchOut[i + j] = puchTable[auchIndex[i + j]];
            }
            for (; i < n; ++i)
                puchOut[i] = puchTable[auchIndex[i]];
        }
    }
};

// Colour: planes of the chunk, interleaved (and looked up) at the end.
template <bool bRGBOrder, bool bIdentity>
struct ColorOut
{
    enum { BYTES = 3 };
    const uchar* puchTable; // red, green, blue tables of 256 entries each
    uchar* puchOut;
    // On cache-line boundaries: the look-up loop below reads the three at
    // the same index while it writes the pixels, and placed anyhow on the
    // stack they made that loop half as fast again on some layouts.
    alignas(64) uchar auchR[BAYER_CHUNK];
    alignas(64) uchar auchG[BAYER_CHUNK];
    alignas(64) uchar auchB[BAYER_CHUNK];

    FT_INLINE void begin(uchar* puchChunkOut) { puchOut = puchChunkOut; }
    FT_INLINE void pixel(int i, uint16_t r, uint16_t g, uint16_t b)
    {
        auchR[i] = static_cast<uchar>(r);
        auchG[i] = static_cast<uchar>(g);
        auchB[i] = static_cast<uchar>(b);
    }
    FT_INLINE void pair(int k, uint16_t r0, uint16_t g0, uint16_t b0, uint16_t r1, uint16_t g1, uint16_t b1)
    {
        pixel(2 * k, r0, g0, b0);
        pixel(2 * k + 1, r1, g1, b1);
    }
    FT_INLINE void end(int n)
    {
        int i = 0;
        if (!bIdentity)
        {
            // Blocks of 8 pixels without a loop test between them.
            for (; i + 8 <= n; i += 8)
            {
                for (int j = i; j < i + 8; ++j)
                    put(j);
            }
        }
        for (; i < n; ++i)
            put(i);
    }
    FT_INLINE void put(int i)
    {
        const uchar uchR = bIdentity ? auchR[i] : puchTable[auchR[i]];
        const uchar uchG = bIdentity ? auchG[i] : puchTable[256 + auchG[i]];
        const uchar uchB = bIdentity ? auchB[i] : puchTable[512 + auchB[i]];
        puchOut[3 * i] = bRGBOrder ? uchR : uchB;
        puchOut[3 * i + 1] = uchG;
        puchOut[3 * i + 2] = bRGBOrder ? uchB : uchR;
    }
};

// True when each of the nTables tables of 256 entries maps i to i.
bool isIdentity(const uchar* puchTables, int nTables)
{
    for (int k = 0; k < nTables; ++k)
        for (int i = 0; i < 256; ++i)
            if (puchTables[256 * k + i] != i)
                return false;
    return true;
}

template <class Out>
FT_INLINE void bayerInterior(int nPattern, const uchar* puchSrc, int nSrcStride, uchar* puchDst, int nDstStride,
                             int nWidth, int nHeight, Out& cOut)
{
    BayerPlanes cPlanes;
    for (int y = 1; y <= nHeight - 2; ++y)
    {
        const uchar* a = rowAt(puchSrc, nSrcStride, y - 1);
        const uchar* c = rowAt(puchSrc, nSrcStride, y);
        const uchar* b = rowAt(puchSrc, nSrcStride, y + 1);
        uchar* puchRow = rowAt(puchDst, nDstStride, y);
        const int nGreenParity = Nivo::ImageFormat::BayerColorAt(nPattern, 0, y) == BAYER_GREEN ? 0 : 1;
        const bool bRedRow = Nivo::ImageFormat::BayerColorAt(nPattern, 1 - nGreenParity, y) == BAYER_RED;
        for (int x0 = 1; x0 <= nWidth - 2; x0 += BAYER_CHUNK)
        {
            const int n = nWidth - 1 - x0 < BAYER_CHUNK ? nWidth - 1 - x0 : BAYER_CHUNK;
            const bool bFirstGreen = (x0 & 1) == nGreenParity;
            cPlanes.fill(a, c, b, x0, n);
            cOut.begin(puchRow + Out::BYTES * x0);
            if (bRedRow && bFirstGreen)
                bayerEstimates<true, true>(cPlanes, n, cOut);
            else if (bRedRow)
                bayerEstimates<true, false>(cPlanes, n, cOut);
            else if (bFirstGreen)
                bayerEstimates<false, true>(cPlanes, n, cOut);
            else
                bayerEstimates<false, false>(cPlanes, n, cOut);
            cOut.end(n);
        }
    }
}

FT_VECTOR_CLONES
void bayerToGrayInterior(int nPattern, const uchar* puchSrc, int nSrcStride, uchar* puchDst, int nDstStride,
                         int nWidth, int nHeight, const uchar* puchTable)
{
    if (isIdentity(puchTable, 1))
    {
        GrayOut<true> cOut{puchTable, nullptr, {}, grayWeights()};
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, cOut);
    }
    else
    {
        GrayOut<false> cOut{puchTable, nullptr, {}, grayWeights()};
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, cOut);
    }
}

template <bool bRGBOrder, bool bIdentity>
FT_INLINE void bayerToColor(int nPattern, const uchar* puchSrc, int nSrcStride, uchar* puchDst, int nDstStride,
                            int nWidth, int nHeight, const uchar* puchTables)
{
    ColorOut<bRGBOrder, bIdentity> cOut{puchTables, nullptr, {}, {}, {}};
    bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, cOut);
}

FT_VECTOR_CLONES
void bayerToColorInterior(int nPattern, bool bRGBOrder, const uchar* puchSrc, int nSrcStride, uchar* puchDst,
                          int nDstStride, int nWidth, int nHeight, const uchar* puchTables)
{
    const bool bIdentity = isIdentity(puchTables, 3);
    if (bRGBOrder && bIdentity)
        bayerToColor<true, true>(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, puchTables);
    else if (bRGBOrder)
        bayerToColor<true, false>(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, puchTables);
    else if (bIdentity)
        bayerToColor<false, true>(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, puchTables);
    else
        bayerToColor<false, false>(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, puchTables);
}

// Border of a demosaiced picture of nPixelBytes a pixel: the outer rows
// repeat their inner neighbours (when there are at least 3 rows), then the
// outer pixels of every row repeat theirs (when there are at least 3).
void fillBayerBorder(uchar* puchDst, int nDstStride, int nWidth, int nHeight, int nPixelBytes)
{
    const size_t nRowBytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nPixelBytes);
    if (nHeight >= 3)
    {
        std::memcpy(puchDst, rowAt(puchDst, nDstStride, 1), nRowBytes);
        std::memcpy(rowAt(puchDst, nDstStride, nHeight - 1), rowAt(puchDst, nDstStride, nHeight - 2), nRowBytes);
    }
    if (nWidth >= 3)
    {
        const int nLast = (nWidth - 1) * nPixelBytes;
        for (int y = 0; y < nHeight; ++y)
        {
            uchar* puchRow = rowAt(puchDst, nDstStride, y);
            for (int i = 0; i < nPixelBytes; ++i)
            {
                puchRow[i] = puchRow[nPixelBytes + i];
                puchRow[nLast + i] = puchRow[nLast - nPixelBytes + i];
            }
        }
    }
}

// pow(i / 255, gamma) x 255 with i / 255 in single precision, the power and
// the product in double precision.
inline double gammaCurve(int i, float fGamma)
{
    const float fLevel = static_cast<float>(i) / 255.0f;
    return std::pow(static_cast<double>(fLevel), static_cast<double>(fGamma)) * 255.0;
}

// Limits as the camera settings allow them; a value that is not a number
// takes the lower limit.
inline float limitGamma(float fGamma)
{
    if (!(static_cast<double>(fGamma) >= 0.01))
        return 0.01f;
    return fGamma > 10.0f ? 10.0f : fGamma;
}

inline float limitGain(float fGain)
{
    if (!(static_cast<double>(fGain) >= 0.1))
        return 0.1f;
    return fGain > 10.0f ? 10.0f : fGain;
}

} // namespace

void FormatTransform::YUV422Packed_To_DIB(YUV422_Type enumType, const unsigned char* puchYUV, unsigned char* puchDIB,
                                          int nWidth, int nHeight, bool bUseGpu)
{
    if (bUseGpu)
    {
        Nivo::CUDA_YUV422PackedToDIB(enumType, puchYUV, puchDIB, nWidth, nHeight);
        return;
    }
    if (nWidth < 1 || nHeight < 1 || !Nivo::ImageFormat::IsYUV422Layout(enumType))
        return;
    yuvToDIB(enumType, puchYUV, puchDIB, nWidth, nHeight);
}

void FormatTransform::YUV422Packed_To_Gray8(bool bAligned, YUV422_Type enumType, const unsigned char* puchYUV,
                                            unsigned char* puchGray, int nWidth, int nHeight, bool bUseGpu)
{
    if (bUseGpu)
    {
        Nivo::CUDA_YUV422PackedToGray8(bAligned, enumType, puchYUV, puchGray, nWidth, nHeight);
        return;
    }
    if (nWidth < 1 || nHeight < 1 || !Nivo::ImageFormat::IsYUV422Layout(enumType))
        return;
    const int nStride = bAligned ? Nivo::ImageFormat::Gray8AlignedStride(nWidth) : nWidth;
    yuvToGray(enumType, puchYUV, puchGray, nStride, nWidth, nHeight);
}

void FormatTransform::DIB_To_Gray8(bool bAligned, const unsigned char* puchDIB, unsigned char* puchGray, int nWidth,
                                   int nHeight, bool bUseGpu)
{
    if (bUseGpu)
    {
        Nivo::CUDA_DIBToGray8(bAligned, puchDIB, puchGray, nWidth, nHeight);
        return;
    }
    if (nWidth < 1 || nHeight < 1)
        return;
    const int nStride = bAligned ? Nivo::ImageFormat::Gray8AlignedStride(nWidth) : nWidth;
    dibToGray(puchDIB, puchGray, nStride, nWidth, nHeight);
}

void FormatTransform::Gray8_To_DIB(bool bAligned, const unsigned char* puchGray, unsigned char* puchDIB, int nWidth,
                                   int nHeight, bool bUseGpu)
{
    if (bUseGpu)
    {
        Nivo::CUDA_Gray8ToDIB(bAligned, puchGray, puchDIB, nWidth, nHeight);
        return;
    }
    if (nWidth < 1 || nHeight < 1)
        return;
    const int nStride = bAligned ? Nivo::ImageFormat::Gray8AlignedStride(nWidth) : nWidth;
    grayToDIB(puchGray, nStride, puchDIB, nWidth, nHeight);
}

void FormatTransform::Gray8_To_Gray8Aligned(const unsigned char* puchGray, unsigned char* puchGrayAligned, int nWidth,
                                            int nHeight)
{
    copyGrayRows(puchGray, nWidth, puchGrayAligned, Nivo::ImageFormat::Gray8AlignedStride(nWidth), nWidth, nHeight);
}

void FormatTransform::Gray8Aligned_To_Gray8(const unsigned char* puchGrayAligned, unsigned char* puchGray, int nWidth,
                                            int nHeight)
{
    copyGrayRows(puchGrayAligned, Nivo::ImageFormat::Gray8AlignedStride(nWidth), puchGray, nWidth, nWidth, nHeight);
}

void FormatTransform::Exg_RB(unsigned char* puchDIB, int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return;
    const int nStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        uchar* puchRow = rowAt(puchDIB, nStride, y);
        for (int x = 0; x < nWidth; ++x)
        {
            uchar* puchPix = puchRow + 3 * x;
            const uchar uch = puchPix[0];
            puchPix[0] = puchPix[2];
            puchPix[2] = uch;
        }
    }
}

void FormatTransform::BayerToGray(int nPattern, const unsigned char* puchSrc, int nSrcStride, unsigned char* puchDst,
                                  int nDstStride, int nWidth, int nHeight, float fGamma, bool bUseGpu)
{
    fGamma = limitGamma(fGamma);
    if (bUseGpu)
    {
        Nivo::CUDA_BayerToGray(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, fGamma);
        return;
    }
    if (static_cast<unsigned int>(nPattern) > 3u || nWidth < 1 || nHeight < 1)
        return;
    // Rows shorter than the picture would make the rows overlap and run past the buffers.
    if (nSrcStride < nWidth || nDstStride < nWidth)
        return;

    uchar auchTable[256];
    for (int i = 0; i < 256; ++i)
        auchTable[i] = static_cast<uchar>(static_cast<int>(gammaCurve(i, fGamma)));

    bayerToGrayInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, auchTable);
    fillBayerBorder(puchDst, nDstStride, nWidth, nHeight, 1);
}

void FormatTransform::BayerToColor24(int nPattern, bool bRGBOrder, const unsigned char* puchSrc, int nSrcStride,
                                     unsigned char* puchDst, int nDstStride, int nWidth, int nHeight, float fGamma,
                                     float fGainR, float fGainG, float fGainB, bool bUseGpu)
{
    if (nWidth < 3 || nHeight < 3 || static_cast<unsigned int>(nPattern) > 3u)
        return;
    fGamma = limitGamma(fGamma);
    fGainR = limitGain(fGainR);
    fGainG = limitGain(fGainG);
    fGainB = limitGain(fGainB);
    if (bUseGpu)
    {
        Nivo::CUDA_BayerToColor24(nPattern, bRGBOrder, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight,
                                  fGamma, fGainR, fGainG, fGainB);
        return;
    }
    if (nSrcStride < nWidth || static_cast<long long>(nDstStride) < 3LL * nWidth)
        return;

    // Red, green and blue tables one after the other.
    uchar auchTables[768];
    const float afGain[3] = {fGainR, fGainG, fGainB};
    for (int i = 0; i < 256; ++i)
    {
        const float fBase = static_cast<float>(gammaCurve(i, fGamma));
        for (int k = 0; k < 3; ++k)
        {
            const float fValue = fBase * afGain[k];
            auchTables[256 * k + i] = fValue >= 255.0f ? 255 : static_cast<uchar>(static_cast<int>(fValue));
        }
    }

    bayerToColorInterior(nPattern, bRGBOrder, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, auchTables);
    fillBayerBorder(puchDst, nDstStride, nWidth, nHeight, 3);
}
