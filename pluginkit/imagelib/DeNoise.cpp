#include "DeNoise.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CUDA_DeNouse.h"
#include "FormatTransform.h"
#include "ImageFormat.h"
#include "ImageView.h"

namespace {

typedef unsigned char uchar;

inline int clampInt(int v, int nLow, int nHigh)
{
    return v < nLow ? nLow : (v > nHigh ? nHigh : v);
}

using Nivo::ImageView;

using Nivo::pictureView;

// The truncated grays of a DIB as a packed Gray8 plane.
std::vector<uchar> grayPlaneOf(const uchar* puchDIB, int w, int h)
{
    std::vector<uchar> vGray(static_cast<size_t>(w) * h);
    FormatTransform::DIB_To_Gray8(false, puchDIB, vGray.data(), w, h, false);
    return vGray;
}

// How often position p is counted by a window of radius r over 0..len-1
// whose positions are clamped into it.
int windowCount(int p, int r, int nLen)
{
    int nCount = 0;
    for (int d = -r; d <= r; ++d)
    {
        nCount += clampInt(p + d, 0, nLen - 1) == p ? 1 : 0;
    }
    return nCount;
}

// Clamped positions p - r .. p + r + 1 for every p of 0..len-1: the table
// for the window entering at i + r (index i + 2r + 1 ... ) kept simple: pos[i]
// is clamp(i - r) for i in 0 .. len + 2r.
std::vector<int> clampedPositions(int nLen, int r)
{
    std::vector<int> v(static_cast<size_t>(nLen) + 2 * static_cast<size_t>(r) + 1);
    for (size_t i = 0; i < v.size(); ++i)
    {
        v[i] = clampInt(static_cast<int>(i) - r, 0, nLen - 1);
    }
    return v;
}

// ------------------------------------------------------------ flat-area cleaning

// Running sums along each row, taken from the pixels as they stand when a
// column enters or leaves the window (so replacements earlier in the call
// count), and, for the spread, the exact window sums of the current grays
// and their squares: sum (m - g)^2 = n m^2 - 2 m sum g + sum g^2. Column sums
// over the window's rows are kept current, so both cost O(1) a pixel.
template <int C>
void cleanPlane(uchar* puchImg, int w, int h, int r, int nLevel)
{
    const ImageView<uchar> img = pictureView(puchImg, w, h, C);
    const int n = (2 * r + 1) * (2 * r + 1);
    // Sums kept per column: the channels (colour only), the gray, the squared gray.
    enum { CH = C == 3 ? 3 : 0, K = CH + 2, GRAY = CH, SQ = CH + 1 };
    std::vector<uchar> vGray;
    if (C == 3)
    {
        vGray = grayPlaneOf(puchImg, w, h);
    }
    const ImageView<uchar> gray = C == 3 ? ImageView<uchar>(vGray.data(), w, h) : img;
    auto grayAt = [&](int x, int y) -> int { return gray.at(x, y); };
    std::vector<int> vCol(static_cast<size_t>(K) * w, 0);
    int* pnCol[K];
    for (int k = 0; k < K; ++k)
    {
        pnCol[k] = vCol.data() + static_cast<size_t>(k) * w;
    }
    auto addRow = [&](int yy, int nSign) {
        const uchar* puchRow = img.row(yy);
        for (int x = 0; x < w; ++x)
        {
            for (int c = 0; c < CH; ++c)
            {
                pnCol[c][x] += nSign * puchRow[3 * x + c];
            }
            const int g = grayAt(x, yy);
            pnCol[GRAY][x] += nSign * g;
            pnCol[SQ][x] += nSign * g * g;
        }
    };
    std::vector<int> vColCount(w);
    for (int x = 0; x < w; ++x)
    {
        vColCount[x] = windowCount(x, r, w);
    }
    const std::vector<int> vPos = clampedPositions(w, r);
    for (int dy = -r; dy <= r; ++dy)
    {
        addRow(clampInt(dy, 0, h - 1), 1);
    }
    const float fLevel = static_cast<float>(nLevel);
    for (int y = 0; y < h; ++y)
    {
        if (y > 0)
        {
            addRow(clampInt(y - 1 - r, 0, h - 1), -1);
            addRow(clampInt(y + r, 0, h - 1), 1);
        }
        const int nRowCount = windowCount(y, r, h);
        int anRun[K];
        for (int k = 0; k < K; ++k)
        {
            anRun[k] = 0;
            for (int dx = -r; dx <= r; ++dx)
            {
                anRun[k] += pnCol[k][clampInt(dx, 0, w - 1)];
            }
        }
        long long nTrueGray = anRun[GRAY];
        long long nTrueSq = anRun[SQ];
        uchar* puchRow = img.row(y);
        for (int x = 0; x < w; ++x)
        {
            if (x > 0)
            {
                const int nOut = vPos[x - 1];
                const int nIn = vPos[x + 2 * r];
                for (int k = 0; k <= GRAY; ++k)
                {
                    anRun[k] += pnCol[k][nIn] - pnCol[k][nOut];
                }
                nTrueGray += pnCol[GRAY][nIn] - pnCol[GRAY][nOut];
                nTrueSq += pnCol[SQ][nIn] - pnCol[SQ][nOut];
            }
            const long long m = anRun[GRAY] / n;
            const long long nSpread = n * m * m - 2 * m * nTrueGray + nTrueSq;
            // Below 2^24 the float sum of the integer squares is exact; above
            // it the spread is far beyond any level.
            if (nSpread >= (1LL << 24) || !(static_cast<float>(nSpread) / static_cast<float>(n) < fLevel))
            {
                continue;
            }
            const int nOldGray = grayAt(x, y);
            int nNewGray;
            if (C == 3)
            {
                uchar* puchPix = puchRow + 3 * x;
                for (int c = 0; c < CH; ++c)
                {
                    const uchar uchNew = Nivo::clampToByte(anRun[c] / n);
                    pnCol[c][x] += nRowCount * (uchNew - puchPix[c]);
                    puchPix[c] = uchNew;
                }
                nNewGray = Nivo::grayOfDIB(puchPix);
                gray.at(x, y) = static_cast<uchar>(nNewGray);
            }
            else
            {
                nNewGray = Nivo::clampToByte(static_cast<int>(m));
                puchRow[x] = static_cast<uchar>(nNewGray);
            }
            const int nDGray = nNewGray - nOldGray;
            const int nDSq = nNewGray * nNewGray - nOldGray * nOldGray;
            pnCol[GRAY][x] += nRowCount * nDGray;
            pnCol[SQ][x] += nRowCount * nDSq;
            nTrueGray += static_cast<long long>(vColCount[x]) * nRowCount * nDGray;
            nTrueSq += static_cast<long long>(vColCount[x]) * nRowCount * nDSq;
        }
    }
}

// Radius limited to 1..10 and level to 1..20, then the twin or the rows.
template <int C>
void cleanPicture(uchar* puchImg, int w, int h, int nRadius, int nLevel, bool bUseGpu)
{
    const int r = clampInt(nRadius, 1, 10);
    const int nLvl = clampInt(nLevel, 1, 20);
    if (puchImg == nullptr)
    {
        return;
    }
    if (bUseGpu)
    {
        if (C == 3)
        {
            Nivo::CUDA_CleanPhoto(puchImg, w, h, r, nLvl);
        }
        else
        {
            Nivo::CUDA_CleanPhotoGray(puchImg, w, h, r, nLvl);
        }
        return;
    }
    if (w >= 1 && h >= 1)
    {
        cleanPlane<C>(puchImg, w, h, r, nLvl);
    }
}

// ------------------------------------------------------------ median

// Running histogram of 256 bins that also follows its median: m is the last
// median and nBelow the count of values below it, so that finding the next
// one walks from there, over a whole coarse bin of 16 values at a time where
// it lies on one side (at most 16 coarse plus 16 fine steps, usually a few;
// a coarse count is summed when a walk reaches a coarse bin's edge). The
// counts are spread over four banks by the caller's lane (the row in the
// window), so that a column of equal values does not make one long chain of
// increments of one counter. m and nBelow are the caller's locals.
struct MedianHistogram
{
    enum { BANKS = 4 };
    int anFine[BANKS][256];

    void clear()
    {
        std::memset(anFine, 0, sizeof(anFine));
    }

    // +1 to add, -1 to remove; returns the change of the count below m.
    int change(int v, size_t nLane, int nSign, int m)
    {
        anFine[nLane & (BANKS - 1)][v] += nSign;
        return v < m ? nSign : 0;
    }

    int fine(int v) const
    {
        return (anFine[0][v] + anFine[1][v]) + (anFine[2][v] + anFine[3][v]);
    }

    int coarse(int c) const
    {
        int nSum = 0;
        for (int v = c << 4; v < (c + 1) << 4; ++v)
        {
            nSum += fine(v);
        }
        return nSum;
    }

    // Smallest value whose cumulative count exceeds nHalf, from m with nBelow
    // values below it; both are moved to the result.
    int find(int nHalf, int& m, int& nBelow) const
    {
        while (nBelow > nHalf)
        {
            if ((m & 15) == 0 && nBelow - coarse((m >> 4) - 1) > nHalf)
            {
                m -= 16;
                nBelow -= coarse(m >> 4);
            }
            else
            {
                --m;
                nBelow -= fine(m);
            }
        }
        while (nBelow + fine(m) <= nHalf)
        {
            if ((m & 15) == 0 && nBelow + coarse(m >> 4) <= nHalf)
            {
                nBelow += coarse(m >> 4);
                m += 16;
            }
            else
            {
                nBelow += fine(m);
                ++m;
            }
        }
        return m;
    }
};

// Median of 3 x 3 (radius 1): sorted column triples, then the median of the
// row of lows' maximum, middles' median and highs' minimum.
inline uchar min8(uchar a, uchar b)
{
    return a < b ? a : b;
}

inline uchar max8(uchar a, uchar b)
{
    return a < b ? b : a;
}

inline uchar med3(uchar a, uchar b, uchar c)
{
    return max8(min8(a, b), min8(max8(a, b), c));
}

LUMO_VECTOR_CLONES
void median3x3(const uchar* puchSrc, uchar* puchDst, int w, int h)
{
    // Columns padded by one on each side with the edge values.
    std::vector<uchar> vLo(static_cast<size_t>(w) + 2);
    std::vector<uchar> vMid(vLo.size());
    std::vector<uchar> vHi(vLo.size());
    for (int y = 0; y < h; ++y)
    {
        const uchar* a = puchSrc + static_cast<size_t>(clampInt(y - 1, 0, h - 1)) * w;
        const uchar* b = puchSrc + static_cast<size_t>(y) * w;
        const uchar* c = puchSrc + static_cast<size_t>(clampInt(y + 1, 0, h - 1)) * w;
        uchar* lo = vLo.data() + 1;
        uchar* mid = vMid.data() + 1;
        uchar* hi = vHi.data() + 1;
        for (int x = 0; x < w; ++x)
        {
            const uchar l1 = min8(a[x], b[x]);
            const uchar h1 = max8(a[x], b[x]);
            lo[x] = min8(l1, c[x]);
            hi[x] = max8(h1, c[x]);
            mid[x] = max8(l1, min8(h1, c[x]));
        }
        lo[-1] = lo[0];
        mid[-1] = mid[0];
        hi[-1] = hi[0];
        lo[w] = lo[w - 1];
        mid[w] = mid[w - 1];
        hi[w] = hi[w - 1];
        uchar* d = puchDst + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x)
        {
            const uchar nLo = max8(max8(lo[x - 1], lo[x]), lo[x + 1]);
            const uchar nMid = med3(mid[x - 1], mid[x], mid[x + 1]);
            const uchar nHi = min8(min8(hi[x - 1], hi[x]), hi[x + 1]);
            d[x] = med3(nLo, nMid, nHi);
        }
    }
}

// Median of 5 x 5 (radius 2) by a selection network of 99 compare-exchanges
// whose middle output is the median (checked on every 0-1 input), on 32
// pixels at once: each window position is a vector of 32 bytes.
typedef uchar Bytes32 __attribute__((vector_size(32)));

#define MEDIAN25_CX(a, b)                                                                                          \
    {                                                                                                              \
        const Bytes32 lo = p[a] < p[b] ? p[a] : p[b];                                                              \
        p[b] = p[a] < p[b] ? p[b] : p[a];                                                                          \
        p[a] = lo;                                                                                                 \
    }

LUMO_VECTOR_CLONES
void median25Block(const uchar* const* ppuchRows, int x, uchar* puchOut)
{
    Bytes32 p[25];
    for (int dy = 0; dy < 5; ++dy)
    {
        for (int dx = 0; dx < 5; ++dx)
        {
            std::memcpy(&p[dy * 5 + dx], ppuchRows[dy] + x + dx, sizeof(Bytes32));
        }
    }
    MEDIAN25_CX(0, 1) MEDIAN25_CX(3, 4) MEDIAN25_CX(2, 4) MEDIAN25_CX(2, 3) MEDIAN25_CX(6, 7) MEDIAN25_CX(5, 7)
    MEDIAN25_CX(5, 6) MEDIAN25_CX(9, 10) MEDIAN25_CX(8, 10) MEDIAN25_CX(8, 9) MEDIAN25_CX(12, 13) MEDIAN25_CX(11, 13)
    MEDIAN25_CX(11, 12) MEDIAN25_CX(15, 16) MEDIAN25_CX(14, 16) MEDIAN25_CX(14, 15) MEDIAN25_CX(18, 19) MEDIAN25_CX(17, 19)
    MEDIAN25_CX(17, 18) MEDIAN25_CX(21, 22) MEDIAN25_CX(20, 22) MEDIAN25_CX(20, 21) MEDIAN25_CX(23, 24) MEDIAN25_CX(2, 5)
    MEDIAN25_CX(3, 6) MEDIAN25_CX(0, 6) MEDIAN25_CX(0, 3) MEDIAN25_CX(4, 7) MEDIAN25_CX(1, 7) MEDIAN25_CX(1, 4)
    MEDIAN25_CX(11, 14) MEDIAN25_CX(8, 14) MEDIAN25_CX(8, 11) MEDIAN25_CX(12, 15) MEDIAN25_CX(9, 15) MEDIAN25_CX(9, 12)
    MEDIAN25_CX(13, 16) MEDIAN25_CX(10, 16) MEDIAN25_CX(10, 13) MEDIAN25_CX(20, 23) MEDIAN25_CX(17, 23) MEDIAN25_CX(17, 20)
    MEDIAN25_CX(21, 24) MEDIAN25_CX(18, 24) MEDIAN25_CX(18, 21) MEDIAN25_CX(19, 22) MEDIAN25_CX(8, 17) MEDIAN25_CX(9, 18)
    MEDIAN25_CX(0, 18) MEDIAN25_CX(0, 9) MEDIAN25_CX(10, 19) MEDIAN25_CX(1, 19) MEDIAN25_CX(1, 10) MEDIAN25_CX(11, 20)
    MEDIAN25_CX(2, 20) MEDIAN25_CX(2, 11) MEDIAN25_CX(12, 21) MEDIAN25_CX(3, 21) MEDIAN25_CX(3, 12) MEDIAN25_CX(13, 22)
    MEDIAN25_CX(4, 22) MEDIAN25_CX(4, 13) MEDIAN25_CX(14, 23) MEDIAN25_CX(5, 23) MEDIAN25_CX(5, 14) MEDIAN25_CX(15, 24)
    MEDIAN25_CX(6, 24) MEDIAN25_CX(6, 15) MEDIAN25_CX(7, 16) MEDIAN25_CX(7, 19) MEDIAN25_CX(13, 21) MEDIAN25_CX(15, 23)
    MEDIAN25_CX(7, 13) MEDIAN25_CX(7, 15) MEDIAN25_CX(1, 9) MEDIAN25_CX(3, 11) MEDIAN25_CX(5, 17) MEDIAN25_CX(11, 17)
    MEDIAN25_CX(9, 17) MEDIAN25_CX(4, 10) MEDIAN25_CX(6, 12) MEDIAN25_CX(7, 14) MEDIAN25_CX(4, 6) MEDIAN25_CX(4, 7)
    MEDIAN25_CX(12, 14) MEDIAN25_CX(10, 14) MEDIAN25_CX(6, 7) MEDIAN25_CX(10, 12) MEDIAN25_CX(6, 10) MEDIAN25_CX(6, 17)
    MEDIAN25_CX(12, 17) MEDIAN25_CX(7, 17) MEDIAN25_CX(7, 10) MEDIAN25_CX(12, 18) MEDIAN25_CX(7, 12) MEDIAN25_CX(10, 18)
    MEDIAN25_CX(12, 20) MEDIAN25_CX(10, 20) MEDIAN25_CX(10, 12)
    std::memcpy(puchOut, &p[12], sizeof(Bytes32));
}

#undef MEDIAN25_CX

void median5x5(const uchar* puchSrc, uchar* puchDst, int w, int h)
{
    enum { B = 32 };
    // Five rows padded by two on each side with the edge values, and room
    // for a last block reaching beyond the row.
    const int nPadded = w + 4 + B;
    std::vector<uchar> vRows(static_cast<size_t>(5) * nPadded);
    const uchar* apuchRows[5];
    uchar auchOut[B];
    for (int y = 0; y < h; ++y)
    {
        for (int dy = 0; dy < 5; ++dy)
        {
            const uchar* s = puchSrc + static_cast<size_t>(clampInt(y + dy - 2, 0, h - 1)) * w;
            uchar* d = vRows.data() + static_cast<size_t>(dy) * nPadded;
            d[0] = d[1] = s[0];
            std::memcpy(d + 2, s, w);
            std::memset(d + w + 2, s[w - 1], nPadded - w - 2);
            apuchRows[dy] = d;
        }
        uchar* out = puchDst + static_cast<size_t>(y) * w;
        int x = 0;
        for (; x + B <= w; x += B)
        {
            median25Block(apuchRows, x, out + x);
        }
        if (x < w)
        {
            median25Block(apuchRows, x, auchOut);
            std::memcpy(out + x, auchOut, static_cast<size_t>(w - x));
        }
    }
}

// Median of the gray plane into dst with the running histogram along each
// row; with a colour table (DIB source) dst gets the colour last added for the
// median gray.
template <bool COLOUR>
void medianRows(const uchar* puchGray, const uchar* puchDIB, size_t nDIBStride, uchar* puchDst, int w, int h,
                int r)
{
    const int n = (2 * r + 1) * (2 * r + 1);
    const int nHalf = n >> 1;
    const std::vector<int> vPos = clampedPositions(w, r);
    std::vector<const uchar*> vRows(2 * static_cast<size_t>(r) + 1);
    std::vector<const uchar*> vDibRows(vRows.size());
    MedianHistogram sHist;
    int m = 0;
    int nBelow = 0;
    uchar auchTable[256][3] = {};
    auto add = [&](size_t k, int x) {
        const int v = vRows[k][x];
        nBelow += sHist.change(v, k, 1, m);
        if (COLOUR)
        {
            const uchar* p = vDibRows[k] + 3 * x;
            auchTable[v][0] = p[0];
            auchTable[v][1] = p[1];
            auchTable[v][2] = p[2];
        }
    };
    for (int y = 0; y < h; ++y)
    {
        for (int dy = -r; dy <= r; ++dy)
        {
            const int yy = clampInt(y + dy, 0, h - 1);
            vRows[dy + r] = puchGray + static_cast<size_t>(yy) * w;
            vDibRows[dy + r] = puchDIB != nullptr ? puchDIB + yy * nDIBStride : nullptr;
        }
        sHist.clear();
        m = 0;
        nBelow = 0;
        for (size_t k = 0; k < vRows.size(); ++k)
        {
            for (int dx = -r; dx <= r; ++dx)
            {
                add(k, vPos[dx + r]);
            }
        }
        for (int x = 0; x < w; ++x)
        {
            if (x > 0)
            {
                const int nOut = vPos[x - 1];
                const int nIn = vPos[x + 2 * r];
                for (size_t k = 0; k < vRows.size(); ++k)
                {
                    nBelow += sHist.change(vRows[k][nOut], k, -1, m);
                }
                for (size_t k = 0; k < vRows.size(); ++k)
                {
                    add(k, nIn);
                }
            }
            const int v = sHist.find(nHalf, m, nBelow);
            if (COLOUR)
            {
                uchar* d = puchDst + y * nDIBStride + 3 * x;
                d[0] = auchTable[v][0];
                d[1] = auchTable[v][1];
                d[2] = auchTable[v][2];
            }
            else
            {
                puchDst[static_cast<size_t>(y) * w + x] = static_cast<uchar>(v);
            }
        }
    }
}

// ------------------------------------------------------------ Gaussian

// Normalised taps of sigma in double; 0 when there is nothing to do.
int gaussianTaps(float fSigma, std::vector<double>& vTaps)
{
    if (!(fSigma > 0.0f))
    {
        return 0;
    }
    int n;
    double a;
    double c;
    if (fSigma > 40.0f)
    {
        n = 241;
        a = -0.0003125;
        c = 100.26508864006455;
    }
    else
    {
        n = static_cast<int>(2.0 * static_cast<double>(std::ceil(3.0f * fSigma)) + 1.0);
        if (n == 1)
        {
            return 0;
        }
        const float fSquare = fSigma * fSigma;
        a = -0.5 / static_cast<double>(fSquare);
        c = 1.0 / std::sqrt(-a / 3.14159);
    }
    const int nHalf = n / 2;
    vTaps.resize(n);
    double dSum = 0.0;
    for (int k = -nHalf; k <= nHalf; ++k)
    {
        vTaps[k + nHalf] = c * std::exp(static_cast<double>(k * k) * a);
        dSum += vTaps[k + nHalf];
    }
    // A sigma so small that its square vanishes gives no usable taps; the
    // smoothing would leave the picture as it is.
    if (!(dSum > 0.0) || !std::isfinite(dSum))
    {
        return 0;
    }
    for (double& t : vTaps)
    {
        t /= dSum;
    }
    return n;
}

inline uchar quotientByte(double dSum, double dWeight)
{
    return static_cast<uchar>(static_cast<int>(dSum / dWeight));
}

// Each pass first sums in single precision with taps already divided by the
// weight, which is fast, and knows how far that can be from the double
// quotient: float taps, products and sums each err by at most 2^-24 of
// at most 255 x (the taps' sum), so the error is below 255 (n + 3) 2^-24.
// Where the truncation of the value plus or minus twice that bound is one
// integer, it is the truncation of the double quotient; elsewhere (flat
// areas, ramps: quotients at or next to an integer) the double sums are
// formed as the rule gives them.
inline float gaussMargin(int n)
{
    return static_cast<float>(255.0 * (n + 3) * 2.0 * std::ldexp(1.0, -24));
}

// The settled value of one sum: the truncation of sum - margin into out (a
// byte, or its float for the next pass, stored twice: see the ring below),
// and whether sum + margin truncates to another integer (then the double
// sums decide).
template <bool FLOATS>
inline __attribute__((always_inline)) int settleOne(float fSum, float fMargin, uchar* __restrict puchOut,
                                                    float* __restrict pfOut, float* __restrict pfOut2,
                                                    uchar* __restrict puchUnsure, int j)
{
    const float fLow = fSum - fMargin;
    const int nLow = static_cast<int>(fLow);
    int nUnsure;
    if (FLOATS)
    {
        // With the float of the integer at hand: fLow - fInt is exact (both
        // below 256, fInt between fLow / 2 and fLow, or 0), and sum + margin
        // reaches the next integer only where it is at least 1 - 2 margin
        // (the roundings of these steps are far below the half of the margin
        // that the bound leaves).
        const float fInt = static_cast<float>(nLow);
        pfOut[j] = fInt;
        pfOut2[j] = fInt;
        nUnsure = fLow - fInt >= 1.0f - 2.0f * fMargin ? 1 : 0;
    }
    else
    {
        puchOut[j] = static_cast<uchar>(nLow);
        nUnsure = nLow != static_cast<int>(fSum + fMargin) ? 1 : 0;
    }
    puchUnsure[j] = static_cast<uchar>(nUnsure);
    return nUnsure;
}

// Symmetric taps of NP pairs: element j from centre[j] x taps[0] plus, for
// each distance k = 1 .. NP, (centre[j - k step] + centre[j + k step]) x
// taps[k] (a sum of two integers below 2^24: exact), all in registers;
// settled as above. Returns whether any element is unsure.
template <int NP, bool FLOATS>
inline __attribute__((always_inline)) int symmetricRowFixed(const float* __restrict pfCentre, std::ptrdiff_t nStep,
                                                            const float* __restrict pfTaps, float fMargin,
                                                            uchar* __restrict puchOut, float* __restrict pfOut,
                                                            float* __restrict pfOut2, uchar* __restrict puchUnsure,
                                                            int nCount)
{
    int nAny = 0;
    for (int j = 0; j < nCount; ++j)
    {
        const float* c = pfCentre + j;
        float a = c[0] * pfTaps[0];
        for (int k = 1; k <= NP; ++k)
        {
            a += (c[-k * nStep] + c[k * nStep]) * pfTaps[k];
        }
        nAny |= settleOne<FLOATS>(a, fMargin, puchOut, pfOut, pfOut2, puchUnsure, j);
    }
    return nAny;
}

// The same for any number of taps: symmetric (pfCentre given, nTaps pairs)
// or not (ppfRows holds the nTaps rows, taps in their order); sums over
// blocks of elements kept in a small buffer, one tap at a time.
template <bool FLOATS>
inline __attribute__((always_inline)) int anyRow(const float* pfCentre, std::ptrdiff_t nStep,
                                                 const float* const* ppfRows, const float* pfTaps, int nTaps,
                                                 float fMargin, uchar* __restrict puchBytes,
                                                 float* __restrict pfFloats, float* __restrict pfFloats2,
                                                 uchar* __restrict puchUnsureRow, int nCount)
{
    enum { BLOCK = 512 };
    float afAcc[BLOCK];
    int nAny = 0;
    for (int j0 = 0; j0 < nCount; j0 += BLOCK)
    {
        const int nLen = nCount - j0 < BLOCK ? nCount - j0 : BLOCK;
        if (pfCentre != nullptr)
        {
            const float* c = pfCentre + j0;
            const float t0 = pfTaps[0];
            for (int j = 0; j < nLen; ++j)
            {
                afAcc[j] = c[j] * t0;
            }
            for (int k = 1; k <= nTaps; ++k)
            {
                const float* lo = c - k * nStep;
                const float* hi = c + k * nStep;
                const float t = pfTaps[k];
                for (int j = 0; j < nLen; ++j)
                {
                    afAcc[j] += (lo[j] + hi[j]) * t;
                }
            }
        }
        else
        {
            for (int j = 0; j < nLen; ++j)
            {
                afAcc[j] = 0.0f;
            }
            for (int k = 0; k < nTaps; ++k)
            {
                const float* r = ppfRows[k] + j0;
                const float t = pfTaps[k];
                for (int j = 0; j < nLen; ++j)
                {
                    afAcc[j] += r[j] * t;
                }
            }
        }
        uchar* puchOut = FLOATS ? nullptr : puchBytes + j0;
        float* pfOut = FLOATS ? pfFloats + j0 : nullptr;
        float* pfOut2 = FLOATS ? pfFloats2 + j0 : nullptr;
        uchar* puchUnsure = puchUnsureRow + j0;
        for (int j = 0; j < nLen; ++j)
        {
            nAny |= settleOne<FLOATS>(afAcc[j], fMargin, puchOut, pfOut, pfOut2, puchUnsure, j);
        }
    }
    return nAny;
}

// Settled sums of a row (see above), into floats (pfOut and pfOut2, for the
// next pass) or bytes (puchOut, pfOut null), unsure flags beside.
// Symmetric: the centre elements and nPairs elements each side, nStep apart,
// taps centre first. Otherwise (pfCentre null) nPairs rows in ppfRows.
LUMO_VECTOR_CLONES
int settledRow(const float* __restrict pfCentre, std::ptrdiff_t nStep, const float* const* ppfRows,
               const float* __restrict pfTaps, int nPairs, float fMargin, uchar* __restrict puchOut,
               float* __restrict pfOut, float* __restrict pfOut2, uchar* __restrict puchUnsure, int nCount)
{
    const bool bFloats = pfOut != nullptr;
#define GAUSS_FIXED_CASE(P)                                                                                        \
    case P:                                                                                                        \
        return bFloats ? symmetricRowFixed<P, true>(pfCentre, nStep, pfTaps, fMargin, puchOut, pfOut, pfOut2,      \
                                                    puchUnsure, nCount)                                            \
                       : symmetricRowFixed<P, false>(pfCentre, nStep, pfTaps, fMargin, puchOut, pfOut, pfOut2,     \
                                                     puchUnsure, nCount);
    if (pfCentre != nullptr)
    {
        switch (nPairs)
        {
            GAUSS_FIXED_CASE(1)
            GAUSS_FIXED_CASE(2)
            GAUSS_FIXED_CASE(3)
            GAUSS_FIXED_CASE(4)
            GAUSS_FIXED_CASE(5)
            GAUSS_FIXED_CASE(6)
            GAUSS_FIXED_CASE(7)
            GAUSS_FIXED_CASE(8)
            GAUSS_FIXED_CASE(9)
            GAUSS_FIXED_CASE(10)
            GAUSS_FIXED_CASE(11)
            GAUSS_FIXED_CASE(12)
        default:
            break;
        }
    }
#undef GAUSS_FIXED_CASE
    return bFloats ? anyRow<true>(pfCentre, nStep, ppfRows, pfTaps, nPairs, fMargin, puchOut, pfOut, pfOut2,
                                  puchUnsure, nCount)
                   : anyRow<false>(pfCentre, nStep, ppfRows, pfTaps, nPairs, fMargin, puchOut, pfOut, pfOut2,
                                   puchUnsure, nCount);
}

// The positions j with unsure[j] set into pnIndex (room for nCount), their
// count returned. Without a jump that depends on the flags, which mostly
// could not be foreseen: first the starts of the blocks of sixteen flags
// with any set (into pnBlocks, room for nCount / 16), then the positions in
// those blocks; so the double sums that follow also run one after another.
int unsurePositions(const uchar* puchUnsure, int nCount, int* pnBlocks, int* pnIndex)
{
    int nBlocks = 0;
    int j = 0;
    for (; j + 16 <= nCount; j += 16)
    {
        uint64_t anFlags[2];
        std::memcpy(anFlags, puchUnsure + j, 16);
        pnBlocks[nBlocks] = j;
        nBlocks += (anFlags[0] | anFlags[1]) != 0 ? 1 : 0;
    }
    int m = 0;
    for (int i = 0; i < nBlocks; ++i)
    {
        const int j0 = pnBlocks[i];
        for (int q = j0; q < j0 + 16; ++q)
        {
            pnIndex[m] = q;
            m += puchUnsure[q];
        }
    }
    for (; j < nCount; ++j)
    {
        pnIndex[m] = j;
        m += puchUnsure[j];
    }
    return m;
}

LUMO_VECTOR_CLONES
void bytesToFloats(const uchar* puchSrc, float* pfDst, int nCount)
{
    for (int j = 0; j < nCount; ++j)
    {
        pfDst[j] = static_cast<float>(puchSrc[j]);
    }
}

// The two passes row by row: the horizontal pass of a row is formed when the
// vertical pass first needs it, into a ring of n rows of its exact values
// (small integers, held as floats for the single-precision sums and exact
// for the double ones), so that the intermediate picture stays in cache; the
// work buffer, whose content is left undefined, is not needed. Each ring row
// is stored twice, n rows apart, so that the n rows of an output row lie one
// after the other at a fixed step. Interior rows and bytes fold the
// symmetric taps; rows whose taps reach beyond the picture take the taps
// inside, divided by their own weight.
class GaussSmoother
{
public:
    GaussSmoother(const ImageView<uchar>& img, const std::vector<double>& vTaps)
        : m_img(img)
        , m_vTaps(vTaps)
        , m_n(static_cast<int>(vTaps.size()))
        , m_nHalf(m_n / 2)
        , m_nRowBytes(img.width * img.channels)
    {
        m_dFull = 0.0;
        for (int k = 0; k < m_n; ++k)
        {
            m_dFull += m_vTaps[k];
        }
        m_fMargin = gaussMargin(m_n);
        m_vPairTaps.resize(m_nHalf + 1);
        for (int k = 0; k <= m_nHalf; ++k)
        {
            m_vPairTaps[k] = static_cast<float>(m_vTaps[m_nHalf + k] / m_dFull);
        }
        m_vRow.resize(m_nRowBytes);
        m_vUnsure.resize(m_nRowBytes);
        m_vIndex.resize(m_nRowBytes);
        m_vBlocks.resize(m_nRowBytes / 16 + 1);
        m_vRows.resize(m_n);
        const int w = img.width;
        for (int x = 0; x < w; ++x)
        {
            if (m_nRowBytes - 2 * m_nHalf * img.channels > 0 && x == m_nHalf)
            {
                x = w - m_nHalf - 1;
                continue;
            }
            EdgePixel e{x, x - m_nHalf < 0 ? m_nHalf - x : 0, x + m_nHalf >= w ? m_nHalf + (w - 1 - x) : m_n - 1, 0.0};
            for (int k = e.k0; k <= e.k1; ++k)
            {
                e.dWeight += m_vTaps[k];
            }
            m_vEdge.push_back(e);
        }
        m_vFloats.resize(2 * static_cast<size_t>(m_n) * m_nRowBytes);
    }

    void run()
    {
        const int h = m_img.height;
        int nDone = 0; // rows 0 .. nDone - 1 have their horizontal pass in the ring
        std::vector<float> vEdgeTaps(m_n);
        for (int y = 0; y < h; ++y)
        {
            const int k0 = y - m_nHalf < 0 ? m_nHalf - y : 0;                // first tap inside
            const int k1 = y + m_nHalf >= h ? m_nHalf + (h - 1 - y) : m_n - 1; // last tap inside
            for (; nDone <= y + k1 - m_nHalf; ++nDone)
            {
                horizontal(m_img.row(nDone), ring(nDone), ring(nDone) + static_cast<size_t>(m_n) * m_nRowBytes);
            }
            double dWeight = 0.0;
            for (int k = k0; k <= k1; ++k)
            {
                dWeight += m_vTaps[k];
                m_vRows[k - k0] = ring(y + k - m_nHalf);
            }
            uchar* puchDst = m_img.row(y);
            int nAny;
            if (k0 == 0 && k1 == m_n - 1)
            {
                // Rows y - n / 2 .. y + n / 2 from the first one's slot on.
                const float* pfCentre =
                    m_vFloats.data() + static_cast<size_t>((y - m_nHalf) % m_n + m_nHalf) * m_nRowBytes;
                nAny = settledRow(pfCentre, m_nRowBytes, nullptr, m_vPairTaps.data(), m_nHalf, m_fMargin, puchDst,
                                  nullptr, nullptr, m_vUnsure.data(), m_nRowBytes);
            }
            else
            {
                const int nUsed = k1 - k0 + 1;
                for (int k = k0; k <= k1; ++k)
                {
                    vEdgeTaps[k - k0] = static_cast<float>(m_vTaps[k] / dWeight);
                }
                nAny = settledRow(nullptr, 0, m_vRows.data(), vEdgeTaps.data(), nUsed, gaussMargin(nUsed), puchDst,
                                  nullptr, nullptr, m_vUnsure.data(), m_nRowBytes);
            }
            if (nAny != 0)
            {
                const float* const* ppfRows = m_vRows.data() - k0;
                const int* pnIndex = m_vIndex.data();
                const int m = unsurePositions(m_vUnsure.data(), m_nRowBytes, m_vBlocks.data(), m_vIndex.data());
                for (int i = 0; i < m; ++i)
                {
                    const int j = pnIndex[i];
                    double dSum = 0.0;
                    for (int k = k0; k <= k1; ++k)
                    {
                        dSum += static_cast<double>(ppfRows[k][j]) * m_vTaps[k];
                    }
                    puchDst[j] = quotientByte(dSum, dWeight);
                }
            }
        }
    }

private:
    float* ring(int y)
    {
        return m_vFloats.data() + static_cast<size_t>(y % m_n) * m_nRowBytes;
    }

    // The horizontal pass of one row of C-byte pixels into a ring row and
    // its copy.
    void horizontal(const uchar* puchSrc, float* pfDst, float* pfDst2)
    {
        const int C = m_img.channels;
        const int j0 = m_nHalf * C;                       // first interior byte
        const int nCount = m_nRowBytes - 2 * m_nHalf * C; // interior bytes
        if (nCount > 0)
        {
            bytesToFloats(puchSrc, m_vRow.data(), m_nRowBytes);
            const int nAny = settledRow(m_vRow.data() + j0, C, nullptr, m_vPairTaps.data(), m_nHalf, m_fMargin,
                                        nullptr, pfDst + j0, pfDst2 + j0, m_vUnsure.data(), nCount);
            if (nAny != 0)
            {
                const int* pnIndex = m_vIndex.data();
                const int m = unsurePositions(m_vUnsure.data(), nCount, m_vBlocks.data(), m_vIndex.data());
                for (int i = 0; i < m; ++i)
                {
                    // Byte j0 + j: its taps start at byte j.
                    const int j = pnIndex[i];
                    double dSum = 0.0;
                    for (int k = 0; k < m_n; ++k)
                    {
                        dSum += static_cast<double>(puchSrc[j + k * C]) * m_vTaps[k];
                    }
                    pfDst[j0 + j] = pfDst2[j0 + j] = static_cast<float>(quotientByte(dSum, m_dFull));
                }
            }
        }
        // Pixels whose taps reach beyond the row: the taps inside.
        for (const EdgePixel& e : m_vEdge)
        {
            const uchar* puchFirst = puchSrc + (e.x + e.k0 - m_nHalf) * C;
            for (int c = 0; c < C; ++c)
            {
                double dSum = 0.0;
                for (int k = e.k0; k <= e.k1; ++k)
                {
                    dSum += static_cast<double>(puchFirst[(k - e.k0) * C + c]) * m_vTaps[k];
                }
                pfDst[e.x * C + c] = pfDst2[e.x * C + c] = static_cast<float>(quotientByte(dSum, e.dWeight));
            }
        }
    }

    // A pixel of a row whose taps reach beyond it: its taps inside, k0 ..
    // k1, and their sum in order.
    struct EdgePixel
    {
        int x;
        int k0;
        int k1;
        double dWeight;
    };

    ImageView<uchar> m_img;
    const std::vector<double>& m_vTaps;
    int m_n;
    int m_nHalf;
    int m_nRowBytes;
    double m_dFull;
    float m_fMargin;
    std::vector<float> m_vPairTaps; // centre first, then the taps at distances 1 .. n / 2, divided by the weight
    std::vector<float> m_vRow;
    std::vector<uchar> m_vUnsure;
    std::vector<int> m_vIndex;  // positions of the unsure elements
    std::vector<int> m_vBlocks; // starts of blocks of flags with any set
    std::vector<const float*> m_vRows;
    std::vector<float> m_vFloats; // 2n rows: the ring and its copy
    std::vector<EdgePixel> m_vEdge;
};

void gaussianSmooth(uchar* puchWork, uchar* puchImg, int w, int h, float fSigma, int C)
{
    if (puchWork == nullptr || puchImg == nullptr || w < 1 || h < 1)
    {
        return;
    }
    std::vector<double> vTaps;
    if (gaussianTaps(fSigma, vTaps) == 0)
    {
        return;
    }
    GaussSmoother(pictureView(puchImg, w, h, C), vTaps).run();
}

// ------------------------------------------------------------ box blur

// s / d for s below 256 d. For d below 4096 (s below 2^20, exact in float)
// from the float product with 1 / d, which is off by at most one, corrected
// in integers: all 32-bit lane operations. A division otherwise.
struct BoxDivider
{
    explicit BoxDivider(int d)
        : m_nD(d)
        , m_fInv(1.0f / static_cast<float>(d))
        , m_bFast(d < 4096)
    {
    }

    int m_nD;
    float m_fInv;
    bool m_bFast;
};

inline int quotientOf(int s, int d, float fInv)
{
    int q = static_cast<int>(static_cast<float>(s) * fInv);
    q += (q + 1) * d <= s ? 1 : 0;
    q -= q * d > s ? 1 : 0;
    return q;
}

// Window sums out[x] = P[x + 2r + 1] - P[x] over the prefix sums P of the
// row padded by r repeated edge values, divided by 2r + 1.
LUMO_VECTOR_CLONES
void boxDifferences(const uint32_t* pnPrefix, int nSpan, uchar* puchOut, int nStep, int w, int d, float fInv)
{
    for (int x = 0; x < w; ++x)
    {
        const int nSum = static_cast<int>(pnPrefix[x + nSpan] - pnPrefix[x]);
        puchOut[x * nStep] = static_cast<uchar>(quotientOf(nSum, d, fInv));
    }
}

// Horizontal pass of C-byte pixels: rows of nStride bytes into the plane
// (rows of C w bytes). The clamped window sums are the running sums of the
// rule, formed as differences of prefix sums; four lanes (row and channel)
// at a time, so that their additions do not wait on each other.
void boxRows(const uchar* puchSrc, size_t nStride, uchar* puchPlane, int w, int h, int C, int r,
             const BoxDivider& cDiv)
{
    enum { LANES = 4 };
    const int nSpan = 2 * r + 1;
    const size_t nLen = static_cast<size_t>(w) + nSpan + 1;
    std::vector<uint32_t> vPrefix(LANES * nLen);
    const int nLanes = h * C;
    for (int nFirstLane = 0; nFirstLane < nLanes; nFirstLane += LANES)
    {
        const uchar* apuchSrc[LANES];
        uchar* apuchDst[LANES];
        uint32_t* apnP[LANES];
        uint32_t anRun[LANES];
        for (int g = 0; g < LANES; ++g)
        {
            // Lanes beyond the last repeat it.
            const int nLane = nFirstLane + g < nLanes ? nFirstLane + g : nLanes - 1;
            const int y = nLane / C;
            const int c = nLane % C;
            apuchSrc[g] = puchSrc + y * nStride + c;
            apuchDst[g] = puchPlane + static_cast<size_t>(y) * w * C + c;
            apnP[g] = vPrefix.data() + g * nLen;
            apnP[g][0] = 0;
            anRun[g] = 0;
        }
        size_t i = 1;
        for (int k = 0; k < r; ++k, ++i)
        {
            for (int g = 0; g < LANES; ++g)
            {
                apnP[g][i] = anRun[g] += apuchSrc[g][0];
            }
        }
        for (int x = 0; x < w; ++x, ++i)
        {
            for (int g = 0; g < LANES; ++g)
            {
                apnP[g][i] = anRun[g] += apuchSrc[g][x * C];
            }
        }
        for (int k = 0; k < r; ++k, ++i)
        {
            for (int g = 0; g < LANES; ++g)
            {
                apnP[g][i] = anRun[g] += apuchSrc[g][(w - 1) * C];
            }
        }
        for (int g = 0; g < LANES && nFirstLane + g < nLanes; ++g)
        {
            const uint32_t* P = apnP[g];
            if (cDiv.m_bFast)
            {
                boxDifferences(P, nSpan, apuchDst[g], C, w, cDiv.m_nD, cDiv.m_fInv);
            }
            else
            {
                for (int x = 0; x < w; ++x)
                {
                    apuchDst[g][x * C] = static_cast<uchar>((P[x + nSpan] - P[x]) / static_cast<uint32_t>(cDiv.m_nD));
                }
            }
        }
    }
}

// Vertical pass from the plane (rows of nRowBytes) into rows of nStride bytes.
LUMO_VECTOR_CLONES
void boxColumns(const uchar* puchPlane, uchar* puchDst, size_t nStride, int nRowBytes, int h, int r,
                const BoxDivider& cDiv)
{
    std::vector<int> vSum(nRowBytes, 0);
    int* sum = vSum.data();
    for (int dy = -r; dy <= r; ++dy)
    {
        const uchar* s = puchPlane + static_cast<size_t>(clampInt(dy, 0, h - 1)) * nRowBytes;
        for (int j = 0; j < nRowBytes; ++j)
        {
            sum[j] += s[j];
        }
    }
    const int nD = cDiv.m_nD;
    const float fInv = cDiv.m_fInv;
    for (int y = 0; y < h; ++y)
    {
        uchar* d = puchDst + y * nStride;
        const uchar* a = puchPlane + static_cast<size_t>(y + r + 1 < h ? y + r + 1 : h - 1) * nRowBytes;
        const uchar* b = puchPlane + static_cast<size_t>(y - r > 0 ? y - r : 0) * nRowBytes;
        if (cDiv.m_bFast)
        {
            for (int j = 0; j < nRowBytes; ++j)
            {
                d[j] = static_cast<uchar>(quotientOf(sum[j], nD, fInv));
                sum[j] += static_cast<int>(a[j]) - static_cast<int>(b[j]);
            }
        }
        else
        {
            for (int j = 0; j < nRowBytes; ++j)
            {
                d[j] = static_cast<uchar>(static_cast<unsigned>(sum[j]) / static_cast<unsigned>(nD));
                sum[j] += static_cast<int>(a[j]) - static_cast<int>(b[j]);
            }
        }
    }
}

// Small windows (r up to 7, d = 2r + 1 up to 15) in 16-bit lanes: the sums
// stay below 2^12 and s / d = (s M) >> 16 with M = ceil(2^16 / d) exactly
// (s = q d + rho: the error term s (M d - 2^16) / 2^16 stays below 1 while
// 255 d (d - 1) < 2^16).
enum { BOX_SMALL_RADIUS = 7 };

inline uint16_t smallBoxMultiplier(int d)
{
    return static_cast<uint16_t>((65536 + d - 1) / d);
}

// A row of C-byte pixels: direct sums over the row padded with its edge pixels.
LUMO_VECTOR_CLONES
void smallBoxRow(const uchar* puchPadded, uchar* puchOut, int nRowBytes, int C, int d, uint16_t nM, uint16_t* pnAcc)
{
    for (int j = 0; j < nRowBytes; ++j)
    {
        pnAcc[j] = 0;
    }
    for (int k = 0; k < d; ++k)
    {
        const uchar* p = puchPadded + k * C;
        for (int j = 0; j < nRowBytes; ++j)
        {
            pnAcc[j] = static_cast<uint16_t>(pnAcc[j] + p[j]);
        }
    }
    for (int j = 0; j < nRowBytes; ++j)
    {
        puchOut[j] = static_cast<uchar>((static_cast<uint32_t>(pnAcc[j]) * nM) >> 16);
    }
}

// A step of the vertical pass: the quotients of the running sums, then the
// sums moved down by a row (entering row a, leaving row b).
LUMO_VECTOR_CLONES
void smallBoxColumnsStep(uint16_t* pnSum, const uchar* a, const uchar* b, uchar* puchOut, int nRowBytes, uint16_t nM)
{
    for (int j = 0; j < nRowBytes; ++j)
    {
        puchOut[j] = static_cast<uchar>((static_cast<uint32_t>(pnSum[j]) * nM) >> 16);
        pnSum[j] = static_cast<uint16_t>(pnSum[j] + a[j] - b[j]);
    }
}

void smallBoxBlur(const Nivo::ImageView<uchar>& img, int r)
{
    const int C = img.channels;
    const int w = img.width;
    const int h = img.height;
    const int d = 2 * r + 1;
    const uint16_t nM = smallBoxMultiplier(d);
    const int nRowBytes = w * C;
    std::vector<uchar> vPlane(static_cast<size_t>(nRowBytes) * h);
    std::vector<uchar> vPadded(static_cast<size_t>(w + 2 * r) * C);
    std::vector<uint16_t> vAcc(nRowBytes);
    for (int y = 0; y < h; ++y)
    {
        const uchar* s = img.row(y);
        for (int k = 0; k < r; ++k)
        {
            std::memcpy(vPadded.data() + k * C, s, C);
            std::memcpy(vPadded.data() + (r + w + k) * C, s + (w - 1) * C, C);
        }
        std::memcpy(vPadded.data() + r * C, s, nRowBytes);
        smallBoxRow(vPadded.data(), vPlane.data() + static_cast<size_t>(y) * nRowBytes, nRowBytes, C, d, nM,
                    vAcc.data());
    }
    const Nivo::ImageView<const uchar> plane(vPlane.data(), nRowBytes, h);
    uint16_t* sum = vAcc.data();
    for (int j = 0; j < nRowBytes; ++j)
    {
        sum[j] = 0;
    }
    for (int dy = -r; dy <= r; ++dy)
    {
        const uchar* p = plane.clampedRow(dy);
        for (int j = 0; j < nRowBytes; ++j)
        {
            sum[j] = static_cast<uint16_t>(sum[j] + p[j]);
        }
    }
    for (int y = 0; y < h; ++y)
    {
        smallBoxColumnsStep(sum, plane.clampedRow(y + r + 1), plane.clampedRow(y - r), img.row(y), nRowBytes, nM);
    }
}

// Larger windows, of d = 2r + 1 positions up to 257, also in 16-bit lanes:
// the sums stay below 2^16, and with M = ceil(2^(16+e) / d) the quotient
// s / d is ((s M) >> 16) >> e for every s up to 255 d whenever
// 255 d (M d - 2^(16+e)) < 2^(16+e) (s M / 2^(16+e) then exceeds s / d by
// less than 1 / d); the largest e whose M fits in 16 bits and meets that is
// taken. Every d up to 201 has one.
struct BoxQuotient16
{
    uint16_t nM = 0;
    int nShift = 0;
    bool bExact = false;
};

BoxQuotient16 boxQuotient16(int d)
{
    BoxQuotient16 q;
    if (d > 257)
    {
        return q;
    }
    for (int e = 15; e >= 0 && !q.bExact; --e)
    {
        const uint64_t nTwo = uint64_t(1) << (16 + e);
        const uint64_t nM = (nTwo + static_cast<uint64_t>(d) - 1) / static_cast<uint64_t>(d);
        if (nM <= 65535 && 255 * static_cast<uint64_t>(d) * (nM * static_cast<uint64_t>(d) - nTwo) < nTwo)
        {
            q.nM = static_cast<uint16_t>(nM);
            q.nShift = e;
            q.bExact = true;
        }
    }
    return q;
}

inline uchar boxQuotientOf(uint16_t s, uint16_t nM, int nShift)
{
    return static_cast<uchar>(static_cast<uint16_t>((static_cast<uint32_t>(s) * nM) >> 16) >> nShift);
}

// The window quotients of a row of C-byte pixels: the row padded with r edge
// pixels on each side in 16-bit lanes, then sums of 1, 2, 4, ... positions
// formed by doubling, and the sums of the powers of two that make up d added
// at their offsets, so that the cost grows with log d. pnA and pnB hold the
// padded row, pnSum the row's sums.
LUMO_VECTOR_CLONES
void boxRowQuotients(const uchar* __restrict puchSrc, int w, int C, int r, uint16_t* __restrict pnA,
                     uint16_t* __restrict pnB, uint16_t* __restrict pnSum, uchar* __restrict puchOut, uint16_t nM,
                     int nShift)
{
    const int d = 2 * r + 1;
    const int nOut = w * C;
    int nLen = (w + 2 * r) * C;
    for (int k = 0; k < r; ++k)
    {
        for (int c = 0; c < C; ++c)
        {
            pnA[k * C + c] = puchSrc[c];
            pnA[(r + w + k) * C + c] = puchSrc[(w - 1) * C + c];
        }
    }
    uint16_t* pnRow = pnA + r * C;
    for (int j = 0; j < nOut; ++j)
    {
        pnRow[j] = puchSrc[j];
    }
    for (int j = 0; j < nOut; ++j)
    {
        pnSum[j] = 0;
    }
    uint16_t* pnW = pnA; // sums of 2^b positions from each element
    uint16_t* pnNext = pnB;
    int nOff = 0; // positions already summed
    for (int b = 0; (d >> b) != 0; ++b)
    {
        if (((d >> b) & 1) != 0)
        {
            const uint16_t* pnFrom = pnW + nOff * C;
            for (int j = 0; j < nOut; ++j)
            {
                pnSum[j] = static_cast<uint16_t>(pnSum[j] + pnFrom[j]);
            }
            nOff += 1 << b;
        }
        if ((d >> (b + 1)) == 0)
        {
            break;
        }
        const int nStep = (1 << b) * C;
        nLen -= nStep;
        const uint16_t* pnHi = pnW + nStep;
        for (int j = 0; j < nLen; ++j)
        {
            pnNext[j] = static_cast<uint16_t>(pnW[j] + pnHi[j]);
        }
        uint16_t* pnSwap = pnW;
        pnW = pnNext;
        pnNext = pnSwap;
    }
    for (int j = 0; j < nOut; ++j)
    {
        puchOut[j] = boxQuotientOf(pnSum[j], nM, nShift);
    }
}

// A step of the vertical pass: the quotients of the running sums, then the
// sums moved down by a row (entering row a, leaving row b).
LUMO_VECTOR_CLONES
void boxColumnsStep16(uint16_t* __restrict pnSum, const uchar* __restrict a, const uchar* __restrict b,
                      uchar* __restrict puchOut, int nRowBytes, uint16_t nM, int nShift)
{
    for (int j = 0; j < nRowBytes; ++j)
    {
        puchOut[j] = boxQuotientOf(pnSum[j], nM, nShift);
        pnSum[j] = static_cast<uint16_t>(pnSum[j] + a[j] - b[j]);
    }
}

// Both passes row by row: the horizontal pass of a row is formed when the
// vertical pass first needs it (before the row is overwritten), into a ring
// of 2r + 2 rows, so that the intermediate picture stays in cache.
void boxBlur16(const Nivo::ImageView<uchar>& img, int r, const BoxQuotient16& q)
{
    const int C = img.channels;
    const int w = img.width;
    const int h = img.height;
    const int nRowBytes = w * C;
    const int nRing = 2 * r + 2 < h ? 2 * r + 2 : h;
    std::vector<uchar> vRing(static_cast<size_t>(nRing) * nRowBytes);
    const size_t nPadded = static_cast<size_t>(w + 2 * r) * C;
    std::vector<uint16_t> vA(nPadded);
    std::vector<uint16_t> vB(nPadded);
    std::vector<uint16_t> vRowSum(nRowBytes);
    std::vector<uint16_t> vSum(nRowBytes);
    auto ring = [&](int y) { return vRing.data() + static_cast<size_t>(y % nRing) * nRowBytes; };
    int nDone = 0; // rows 0 .. nDone - 1 have their horizontal pass in the ring
    auto need = [&](int y) {
        for (; nDone <= y; ++nDone)
        {
            boxRowQuotients(img.row(nDone), w, C, r, vA.data(), vB.data(), vRowSum.data(), ring(nDone), q.nM,
                            q.nShift);
        }
    };
    need(r < h - 1 ? r : h - 1);
    uint16_t* sum = vSum.data();
    for (int j = 0; j < nRowBytes; ++j)
    {
        sum[j] = 0;
    }
    for (int dy = -r; dy <= r; ++dy)
    {
        const uchar* p = ring(clampInt(dy, 0, h - 1));
        for (int j = 0; j < nRowBytes; ++j)
        {
            sum[j] = static_cast<uint16_t>(sum[j] + p[j]);
        }
    }
    for (int y = 0; y < h; ++y)
    {
        const int nIn = y + r + 1 < h ? y + r + 1 : h - 1;
        need(nIn);
        boxColumnsStep16(sum, ring(nIn), ring(y - r > 0 ? y - r : 0), img.row(y), nRowBytes, q.nM, q.nShift);
    }
}

void boxBlur(uchar* puchImg, int w, size_t nStride, int h, int r, int C)
{
    if (puchImg == nullptr || w < 1 || h < 1 || r < 1)
    {
        return;
    }
    // A window far beyond any picture (its sums would outgrow the 32-bit
    // counters) is cut to 2^22.
    if (r > (1 << 22))
    {
        r = 1 << 22;
    }
    if (r <= BOX_SMALL_RADIUS)
    {
        smallBoxBlur(Nivo::ImageView<uchar>(puchImg, w, h, static_cast<std::ptrdiff_t>(nStride), C), r);
        return;
    }
    const BoxQuotient16 q = boxQuotient16(2 * r + 1);
    if (q.bExact)
    {
        boxBlur16(Nivo::ImageView<uchar>(puchImg, w, h, static_cast<std::ptrdiff_t>(nStride), C), r, q);
        return;
    }
    const BoxDivider cDiv(2 * r + 1);
    std::vector<uchar> vPlane(static_cast<size_t>(w) * h * C);
    boxRows(puchImg, nStride, vPlane.data(), w, h, C, r, cDiv);
    boxColumns(vPlane.data(), puchImg, nStride, w * C, h, r, cDiv);
}

} // namespace

namespace Nivo
{

void DeNoise::cleanPhoto(unsigned char* puchDIB, int nWidth, int nHeight, int nRadius, int nLevel, bool bUseGpu)
{
    cleanPicture<3>(puchDIB, nWidth, nHeight, nRadius, nLevel, bUseGpu);
}

void DeNoise::cleanPhotoGray(unsigned char* puchImg, int nWidth, int nHeight, int nRadius, int nLevel,
                             bool bUseGpu)
{
    cleanPicture<1>(puchImg, nWidth, nHeight, nRadius, nLevel, bUseGpu);
}

void DeNoise::MiddleValueGray(char* pchWork, unsigned char* puchImg, int nWidth, int nHeight, int nRadius)
{
    if (pchWork == nullptr || puchImg == nullptr || nWidth < 1 || nHeight < 1 || nRadius < 1)
    {
        return;
    }
    const int r = nRadius > 100 ? 100 : nRadius;
    uchar* puchWork = reinterpret_cast<uchar*>(pchWork);
    if (r == 1)
    {
        median3x3(puchImg, puchWork, nWidth, nHeight);
    }
    else if (r == 2)
    {
        median5x5(puchImg, puchWork, nWidth, nHeight);
    }
    else
    {
        medianRows<false>(puchImg, nullptr, 0, puchWork, nWidth, nHeight, r);
    }
    std::memcpy(puchImg, puchWork, static_cast<size_t>(nWidth) * nHeight);
}

void DeNoise::MiddleValue(char* pchWork, unsigned char* puchDIB, int nWidth, int nHeight, int nRadius)
{
    if (pchWork == nullptr || puchDIB == nullptr || nWidth < 1 || nHeight < 1 || nRadius < 1)
    {
        return;
    }
    const int r = nRadius > 100 ? 100 : nRadius;
    const size_t nStride = static_cast<size_t>(ImageFormat::DIBStride(nWidth));
    const std::vector<uchar> vGray = grayPlaneOf(puchDIB, nWidth, nHeight);
    uchar* puchWork = reinterpret_cast<uchar*>(pchWork);
    medianRows<true>(vGray.data(), puchDIB, nStride, puchWork, nWidth, nHeight, r);
    for (int y = 0; y < nHeight; ++y)
    {
        std::memcpy(puchDIB + y * nStride, puchWork + y * nStride, static_cast<size_t>(nWidth) * 3);
    }
}

void DeNoise::GaussianSmooth(unsigned char* puchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fSigma,
                             bool bUseGpu)
{
    if (bUseGpu)
    {
        CUDA_GaussianSmoothDIB(puchDIB, nWidth, nHeight, fSigma);
        return;
    }
    gaussianSmooth(puchWork, puchDIB, nWidth, nHeight, fSigma, 3);
}

void DeNoise::GaussianSmoothGray(unsigned char* puchWork, unsigned char* puchImg, int nWidth, int nHeight,
                                 float fSigma, bool bUseGpu)
{
    if (bUseGpu)
    {
        CUDA_GaussianSmoothGray(puchImg, nWidth, nHeight, fSigma);
        return;
    }
    gaussianSmooth(puchWork, puchImg, nWidth, nHeight, fSigma, 1);
}

void DeNoise::GaussianSmooth(unsigned char* puchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fSigma)
{
    gaussianSmooth(puchWork, puchDIB, nWidth, nHeight, fSigma, 3);
}

void DeNoise::GaussianSmoothGray(unsigned char* puchWork, unsigned char* puchImg, int nWidth, int nHeight,
                                 float fSigma)
{
    gaussianSmooth(puchWork, puchImg, nWidth, nHeight, fSigma, 1);
}

void DeNoise::FastBlur(unsigned char* puchDIB, int nWidth, int nHeight, int nRadius)
{
    if (nWidth < 1)
    {
        return;
    }
    boxBlur(puchDIB, nWidth, static_cast<size_t>(ImageFormat::DIBStride(nWidth)), nHeight, nRadius, 3);
}

void DeNoise::FastBlurGray(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, int nRadius)
{
    if (nPitch < nWidth)
    {
        return;
    }
    boxBlur(puchImg, nWidth, static_cast<size_t>(nPitch), nHeight, nRadius, 1);
}

} // namespace Nivo
