#include "FormatTransform.h"

#include <cmath>
#include <cstring>

#include "CUDA_FormatTransform.h"
#include "ImageFormat.h"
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
        uchar auchB[2 * CHUNK];
        uchar auchG[2 * CHUNK];
        uchar auchR[2 * CHUNK];
        for (int k0 = 0; k0 < nGroups; k0 += CHUNK)
        {
            const int n = nGroups - k0 < CHUNK ? nGroups - k0 : CHUNK;
            const uchar* g4 = puchG + 4 * k0;
            for (int k = 0; k < n; ++k, g4 += 4)
            {
                const Chroma stC = chromaOf(g4[U], g4[V]);
                const int c0 = 1164 * (g4[Y0] - 16);
                const int c1 = 1164 * (g4[Y1] - 16);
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

FT_VECTOR_CLONES
void dibToGray(const uchar* puchDIB, uchar* puchGray, int nGrayStride, int nWidth, int nHeight)
{
    const int nDIBStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        const uchar* puchSrc = rowAt(puchDIB, nDIBStride, y);
        uchar* puchDst = rowAt(puchGray, nGrayStride, y);
        for (int x = 0; x < nWidth; ++x)
        {
            const uchar* puchPix = puchSrc + 3 * x;
            // Never above 255: the three weights add up to 1 at most.
            puchDst[x] = static_cast<uchar>(static_cast<int>(0.587 * puchPix[1] + 0.299 * puchPix[2] +
                                                             0.114 * puchPix[0]));
        }
    }
}

FT_VECTOR_CLONES
void grayToDIB(const uchar* puchGray, int nGrayStride, uchar* puchDIB, int nWidth, int nHeight)
{
    const int nDIBStride = Nivo::ImageFormat::DIBStride(nWidth);
    for (int y = 0; y < nHeight; ++y)
    {
        const uchar* puchSrc = rowAt(puchGray, nGrayStride, y);
        uchar* puchDst = rowAt(puchDIB, nDIBStride, y);
        for (int x = 0; x < nWidth; ++x)
        {
            const uchar uch = puchSrc[x];
            puchDst[3 * x] = uch;
            puchDst[3 * x + 1] = uch;
            puchDst[3 * x + 2] = uch;
        }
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

// Interior pixels are done in chunks of a row: first the red, green and blue
// estimates of every pixel of the chunk (one loop over contiguous bytes,
// both site kinds computed and the pixel's own picked by its column parity,
// which vectorises), then the table look-ups.
enum
{
    BAYER_CHUNK = 1024
};

// Estimates for pixels x0 .. x0+n-1 of row c (a above, b below). Green sites
// are the columns of parity nGreenParity; the row's other sites are red when
// bRedRow, else blue.
//   red or blue site: own = centre, green = 4 edge neighbours / 4, other = 4 diagonals / 4
//   green site: green = (centre + 4 diagonals) / 5, the row's colour = (left + right) / 2,
//               the other = (above + below) / 2
template <bool bRedRow>
FT_INLINE void bayerEstimates(const uchar* a, const uchar* c, const uchar* b, int x0, int n, int nGreenParity,
                              uchar* puchR, uchar* puchG, uchar* puchB)
{
    for (int i = 0; i < n; ++i)
    {
        const int x = x0 + i;
        const unsigned int nCentre = c[x];
        const unsigned int nSide = static_cast<unsigned int>(c[x - 1]) + c[x + 1];
        const unsigned int nUpDown = static_cast<unsigned int>(a[x]) + b[x];
        const unsigned int nDiagonal = static_cast<unsigned int>(a[x - 1]) + a[x + 1] + b[x - 1] + b[x + 1];
        const bool bGreen = (x & 1) == nGreenParity;
        const unsigned int nGreen = bGreen ? (nCentre + nDiagonal) / 5u : (nSide + nUpDown) >> 2;
        const unsigned int nRowColour = bGreen ? nSide >> 1 : nCentre;
        const unsigned int nOtherColour = bGreen ? nUpDown >> 1 : nDiagonal >> 2;
        puchR[i] = static_cast<uchar>(bRedRow ? nRowColour : nOtherColour);
        puchG[i] = static_cast<uchar>(nGreen);
        puchB[i] = static_cast<uchar>(bRedRow ? nOtherColour : nRowColour);
    }
}

// bIdentity: the table maps every value to itself (gamma 1, gains 1), so the
// look-ups are left out.
template <bool bIdentity>
struct GrayOut
{
    const uchar* puchTable; // 256 entries
    enum { BYTES = 1 };

    FT_INLINE void put(uchar* puchOut, int n, const uchar* puchR, const uchar* puchG, const uchar* puchB) const
    {
        uchar auchIndex[BAYER_CHUNK];
        uchar* puchIndex = bIdentity ? puchOut : auchIndex;
        for (int i = 0; i < n; ++i)
            puchIndex[i] = static_cast<uchar>((299u * puchR[i] + 587u * puchG[i] + 114u * puchB[i]) / 1000u);
        if (!bIdentity)
        {
            for (int i = 0; i < n; ++i)
                puchOut[i] = puchTable[auchIndex[i]];
        }
    }
};

template <bool bRGBOrder, bool bIdentity>
struct ColorOut
{
    const uchar* puchTable; // red, green, blue tables of 256 entries each
    enum { BYTES = 3 };

    FT_INLINE void put(uchar* puchOut, int n, const uchar* puchR, const uchar* puchG, const uchar* puchB) const
    {
        const uchar* puchTabR = puchTable;
        const uchar* puchTabG = puchTable + 256;
        const uchar* puchTabB = puchTable + 512;
        for (int i = 0; i < n; ++i)
        {
            const uchar uchR = bIdentity ? puchR[i] : puchTabR[puchR[i]];
            const uchar uchG = bIdentity ? puchG[i] : puchTabG[puchG[i]];
            const uchar uchB = bIdentity ? puchB[i] : puchTabB[puchB[i]];
            puchOut[3 * i] = bRGBOrder ? uchR : uchB;
            puchOut[3 * i + 1] = uchG;
            puchOut[3 * i + 2] = bRGBOrder ? uchB : uchR;
        }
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
                             int nWidth, int nHeight, const Out& cOut)
{
    uchar auchR[BAYER_CHUNK];
    uchar auchG[BAYER_CHUNK];
    uchar auchB[BAYER_CHUNK];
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
            if (bRedRow)
                bayerEstimates<true>(a, c, b, x0, n, nGreenParity, auchR, auchG, auchB);
            else
                bayerEstimates<false>(a, c, b, x0, n, nGreenParity, auchR, auchG, auchB);
            cOut.put(puchRow + Out::BYTES * x0, n, auchR, auchG, auchB);
        }
    }
}

FT_VECTOR_CLONES
void bayerToGrayInterior(int nPattern, const uchar* puchSrc, int nSrcStride, uchar* puchDst, int nDstStride,
                         int nWidth, int nHeight, const uchar* puchTable)
{
    if (isIdentity(puchTable, 1))
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, GrayOut<true>{puchTable});
    else
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight, GrayOut<false>{puchTable});
}

FT_VECTOR_CLONES
void bayerToColorInterior(int nPattern, bool bRGBOrder, const uchar* puchSrc, int nSrcStride, uchar* puchDst,
                          int nDstStride, int nWidth, int nHeight, const uchar* puchTables)
{
    const bool bIdentity = isIdentity(puchTables, 3);
    if (bRGBOrder && bIdentity)
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight,
                      ColorOut<true, true>{puchTables});
    else if (bRGBOrder)
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight,
                      ColorOut<true, false>{puchTables});
    else if (bIdentity)
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight,
                      ColorOut<false, true>{puchTables});
    else
        bayerInterior(nPattern, puchSrc, nSrcStride, puchDst, nDstStride, nWidth, nHeight,
                      ColorOut<false, false>{puchTables});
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
