// Exact cross sums of a template over a picture by Fourier transforms.
//
// Radix-2 transforms run on strips of STRIP transforms side by side (the
// strip's values interleaved, so that every butterfly is a plain loop over
// the strip that vectorises); a 2-D transform is the row transforms, then
// the column transforms. The picture's tiles go two at a time into one
// complex transform (real and imaginary part), are multiplied by the
// conjugated spectrum of the template and transformed back: the real part
// is the first tile's correlation with the template, the imaginary part the
// second's. A tile of N1 x N2 points gives the sums of (N1 - tw + 1) x
// (N2 - th + 1) corners without wrapping around.
//
// Rounding: for a transform of N = 2^n points, products formed as
// (a c - b d, a d + b c) and twiddles within 8 units in the last place, the
// computed correlation of Z with T differs from the exact one by at most
// ||Z||_2 ||T||_2 ((1 + u)^3n (1 + sqrt5 u)^(3n + 1) (1 + 8u)^3n - 1),
// u = 2^-53, which is below ||Z|| ||T|| 64 (n + 2) u for every size used
// here. Where that stays below 1/4 the nearest integer is the exact sum.

#include "FftCorrelation.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Nivo
{
namespace fftcorrelation
{

namespace
{

constexpr int STRIP = 16;
// Elements per block when strips are gathered from or spread to sequences
// lying side by side.
constexpr int BLOCK = 8;
// Array rows of at least PITCH_FROM points are padded by PITCH_PAD.
constexpr int PITCH_FROM = 64;
constexpr int PITCH_PAD = 8;
// The largest tile (points): two spectra of this many complex doubles.
constexpr int MAX_TILE_LOG2 = 20;
constexpr double UNIT = 1.1102230246251565e-16; // 2^-53
// Tiles of more than 2^CACHED_TILE_LOG2 points take LARGE_TILE_WEIGHT times
// as long per point and stage (measured on 640 x 480 and 1280 x 960 pictures
// with 32 x 32 templates: their arrays leave the second-level cache).
constexpr int CACHED_TILE_LOG2 = 14;
constexpr double LARGE_TILE_WEIGHT = 1.5;

int log2Of(int n)
{
    int k = 0;
    while ((1 << k) < n)
        ++k;
    return k;
}

// Butterflies of a strip of n-point sequences in bit-reversed order:
// x_j exp(-sign 2 pi i jk / n). The first two stages turn by 1 and by 1 or
// -i only, which are taken as the plain sums and swaps they are.
LUMO_VECTOR_CLONES
void butterflies(double* sr, double* si, int n, const double* pCos, const double* pSin, double fSign)
{
    for (int nHalf = 1; nHalf <= 2 && nHalf < n; nHalf *= 2)
        for (int nStart = 0; nStart < n; nStart += 2 * nHalf)
        {
            // k = 0: the twiddle is 1.
            double* ar = sr + static_cast<std::ptrdiff_t>(nStart) * STRIP;
            double* ai = si + static_cast<std::ptrdiff_t>(nStart) * STRIP;
            double* br = ar + static_cast<std::ptrdiff_t>(nHalf) * STRIP;
            double* bi = ai + static_cast<std::ptrdiff_t>(nHalf) * STRIP;
            for (int b = 0; b < STRIP; ++b)
            {
                const double tr = br[b];
                const double ti = bi[b];
                br[b] = ar[b] - tr;
                bi[b] = ai[b] - ti;
                ar[b] = ar[b] + tr;
                ai[b] = ai[b] + ti;
            }
            if (nHalf == 1)
                continue;
            // k = 1 of the second stage: the twiddle is -sign i, so
            // t = (sign bi, -sign br).
            ar += STRIP;
            ai += STRIP;
            br += STRIP;
            bi += STRIP;
            for (int b = 0; b < STRIP; ++b)
            {
                const double tr = fSign * bi[b];
                const double ti = -(fSign * br[b]);
                br[b] = ar[b] - tr;
                bi[b] = ai[b] - ti;
                ar[b] = ar[b] + tr;
                ai[b] = ai[b] + ti;
            }
        }
    for (int nHalf = 4; nHalf < n; nHalf *= 2)
    {
        const int nTwStep = n / (2 * nHalf);
        for (int nStart = 0; nStart < n; nStart += 2 * nHalf)
            for (int k = 0; k < nHalf; ++k)
            {
                const double c = pCos[static_cast<std::ptrdiff_t>(k) * nTwStep];
                const double s = fSign * pSin[static_cast<std::ptrdiff_t>(k) * nTwStep];
                double* ar = sr + static_cast<std::ptrdiff_t>(nStart + k) * STRIP;
                double* ai = si + static_cast<std::ptrdiff_t>(nStart + k) * STRIP;
                double* br = ar + static_cast<std::ptrdiff_t>(nHalf) * STRIP;
                double* bi = ai + static_cast<std::ptrdiff_t>(nHalf) * STRIP;
                for (int b = 0; b < STRIP; ++b)
                {
                    const double tr = br[b] * c + bi[b] * s;
                    const double ti = bi[b] * c - br[b] * s;
                    br[b] = ar[b] - tr;
                    bi[b] = ai[b] - ti;
                    ar[b] = ar[b] + tr;
                    ai[b] = ai[b] + ti;
                }
            }
    }
}

// Transforms of length 2^k along one axis of a row-major complex array
// (split real and imaginary parts).
class Radix2
{
public:
    explicit Radix2(int nLog2) : m_nLen(1 << nLog2), m_vRev(static_cast<size_t>(m_nLen))
    {
        const int n = m_nLen;
        m_vCos.resize(static_cast<size_t>(std::max(n / 2, 1)));
        m_vSin.resize(m_vCos.size());
        const double fTwoPi = 6.283185307179586476925286766559;
        for (int k = 0; k < n / 2; ++k)
        {
            const double a = fTwoPi * static_cast<double>(k) / static_cast<double>(n);
            m_vCos[static_cast<size_t>(k)] = std::cos(a);
            m_vSin[static_cast<size_t>(k)] = std::sin(a);
        }
        for (int j = 0; j < n; ++j)
        {
            int r = 0;
            for (int b = 1, v = j; b < n; b <<= 1, v >>= 1)
                r = (r << 1) | (v & 1);
            m_vRev[static_cast<size_t>(j)] = r;
        }
        m_vRe.resize(static_cast<size_t>(n) * STRIP);
        m_vIm.resize(static_cast<size_t>(n) * STRIP);
    }

    // Transforms nCount sequences: sequence b has element j at
    // j * nElemStride + b * nBatchStride. bInverse: the exponent's sign
    // flipped, no scaling.
    void run(double* pRe, double* pIm, std::ptrdiff_t nElemStride, int nCount, std::ptrdiff_t nBatchStride,
             bool bInverse)
    {
        const int n = m_nLen;
        double* sr = m_vRe.data();
        double* si = m_vIm.data();
        for (int b0 = 0; b0 < nCount; b0 += STRIP)
        {
            const int nIn = std::min(STRIP, nCount - b0);
            // Gather in bit-reversed order, strips padded with zeros: along
            // the batch when it is contiguous, else along the sequences.
            if (nIn < STRIP)
            {
                std::fill(sr, sr + static_cast<std::ptrdiff_t>(n) * STRIP, 0.0);
                std::fill(si, si + static_cast<std::ptrdiff_t>(n) * STRIP, 0.0);
            }
            if (nBatchStride == 1)
                for (int j = 0; j < n; ++j)
                {
                    const double* pr = pRe + j * nElemStride + b0;
                    const double* pi = pIm + j * nElemStride + b0;
                    double* dr = sr + static_cast<std::ptrdiff_t>(m_vRev[static_cast<size_t>(j)]) * STRIP;
                    double* di = si + static_cast<std::ptrdiff_t>(m_vRev[static_cast<size_t>(j)]) * STRIP;
                    for (int b = 0; b < nIn; ++b)
                    {
                        dr[b] = pr[b];
                        di[b] = pi[b];
                    }
                }
            else
                // Blocks of BLOCK elements of every sequence, so that the
                // strip rows written stay in the first-level cache.
                for (int j0 = 0; j0 < n; j0 += BLOCK)
                {
                    const int j1 = std::min(j0 + BLOCK, n);
                    for (int b = 0; b < nIn; ++b)
                    {
                        const double* pr = pRe + (b0 + b) * nBatchStride;
                        const double* pi = pIm + (b0 + b) * nBatchStride;
                        for (int j = j0; j < j1; ++j)
                        {
                            const std::ptrdiff_t r =
                                static_cast<std::ptrdiff_t>(m_vRev[static_cast<size_t>(j)]) * STRIP;
                            sr[r + b] = pr[j * nElemStride];
                            si[r + b] = pi[j * nElemStride];
                        }
                    }
                }
            stages(sr, si, bInverse ? -1.0 : 1.0);
            if (nBatchStride == 1)
                for (int j = 0; j < n; ++j)
                {
                    double* pr = pRe + j * nElemStride + b0;
                    double* pi = pIm + j * nElemStride + b0;
                    const double* dr = sr + static_cast<std::ptrdiff_t>(j) * STRIP;
                    const double* di = si + static_cast<std::ptrdiff_t>(j) * STRIP;
                    for (int b = 0; b < nIn; ++b)
                    {
                        pr[b] = dr[b];
                        pi[b] = di[b];
                    }
                }
            else
                for (int j0 = 0; j0 < n; j0 += BLOCK)
                {
                    const int j1 = std::min(j0 + BLOCK, n);
                    for (int b = 0; b < nIn; ++b)
                    {
                        double* pr = pRe + (b0 + b) * nBatchStride;
                        double* pi = pIm + (b0 + b) * nBatchStride;
                        for (int j = j0; j < j1; ++j)
                        {
                            pr[j * nElemStride] = sr[static_cast<std::ptrdiff_t>(j) * STRIP + b];
                            pi[j * nElemStride] = si[static_cast<std::ptrdiff_t>(j) * STRIP + b];
                        }
                    }
                }
        }
    }

    void stages(double* sr, double* si, double fSign) const
    {
        butterflies(sr, si, m_nLen, m_vCos.data(), m_vSin.data(), fSign);
    }

    int m_nLen;
    std::vector<int> m_vRev;
    std::vector<double> m_vCos;
    std::vector<double> m_vSin;
    std::vector<double> m_vRe; // one strip, n x STRIP
    std::vector<double> m_vIm;
};

struct TilePlan
{
    int nLog1 = 0; // tile width 2^nLog1
    int nLog2 = 0; // tile height 2^nLog2
    int nTilesX = 0;
    int nTilesY = 0;
    double fCost = 0.0;
};

// The tile size of least cost: transform pairs (forward and back) per two
// tiles and one for the template, each N log2 N.
TilePlan planTiles(int nWidth, int nHeight, int nTw, int nTh)
{
    TilePlan best;
    if (nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1 || nTw > nWidth || nTh > nHeight)
        return best;
    const int nOutW = nWidth - nTw + 1;
    const int nOutH = nHeight - nTh + 1;
    for (int a = log2Of(nTw); a <= log2Of(nWidth); ++a)
        for (int b = log2Of(nTh); b <= log2Of(nHeight); ++b)
        {
            if (a + b > MAX_TILE_LOG2)
                continue;
            const int nValidW = (1 << a) - nTw + 1;
            const int nValidH = (1 << b) - nTh + 1;
            const long long nTiles = static_cast<long long>((nOutW + nValidW - 1) / nValidW) *
                                     ((nOutH + nValidH - 1) / nValidH);
            const double fPoints = static_cast<double>(1LL << (a + b));
            const double fCost = static_cast<double>(2 * ((nTiles + 1) / 2) + 1) * fPoints * (a + b + 1) *
                                 (a + b > CACHED_TILE_LOG2 ? LARGE_TILE_WEIGHT : 1.0);
            if (best.fCost == 0.0 || fCost < best.fCost)
            {
                best.nLog1 = a;
                best.nLog2 = b;
                best.nTilesX = (nOutW + nValidW - 1) / nValidW;
                best.nTilesY = (nOutH + nValidH - 1) / nValidH;
                best.fCost = fCost;
            }
        }
    return best;
}

} // namespace

double crossSumsCost(int nWidth, int nHeight, int nTw, int nTh)
{
    return planTiles(nWidth, nHeight, nTw, nTh).fCost;
}

bool crossSums(const unsigned char* puchImg, int nWidth, int nHeight, int nStride, const unsigned char* puchTmpl,
               int nTw, int nTh, std::vector<long long>& vOut)
{
    const TilePlan plan = planTiles(nWidth, nHeight, nTw, nTh);
    if (!puchImg || !puchTmpl || plan.fCost == 0.0 || nStride < nWidth)
        return false;
    const int n1 = 1 << plan.nLog1;
    const int n2 = 1 << plan.nLog2;
    const size_t nPoints = static_cast<size_t>(n1) * static_cast<size_t>(n2);
    // Rows of the arrays lie nPitch apart: wide rows a little more than a
    // power of two of bytes, so that the STRIP rows a row transform gathers
    // do not fall on the same few sets of the first-level cache.
    const int nPitch = n1 >= PITCH_FROM ? n1 + PITCH_PAD : n1;
    const size_t nArea = static_cast<size_t>(nPitch) * static_cast<size_t>(n2);
    const int nOutW = nWidth - nTw + 1;
    const int nOutH = nHeight - nTh + 1;
    const int nValidW = n1 - nTw + 1;
    const int nValidH = n2 - nTh + 1;
    const double fBound = 64.0 * (plan.nLog1 + plan.nLog2 + 2) * UNIT;

    Radix2 cRows(plan.nLog1);
    Radix2 cCols(plan.nLog2);
    auto forward = [&](double* pRe, double* pIm, int nRows) {
        cRows.run(pRe, pIm, 1, nRows, nPitch, false);
        cCols.run(pRe, pIm, nPitch, n1, 1, false);
    };

    // The template's spectrum, conjugated.
    std::vector<double> vTRe(nArea, 0.0);
    std::vector<double> vTIm(nArea, 0.0);
    // Squared norms as exact integers (the same values the double sums
    // would reach: below 2^53), summed in lanes.
    std::uint64_t nTNorm2 = 0;
    for (int v = 0; v < nTh; ++v)
        for (int u = 0; u < nTw; ++u)
        {
            const std::uint32_t t = puchTmpl[static_cast<size_t>(v) * nTw + u];
            vTRe[static_cast<size_t>(v) * nPitch + u] = t;
            nTNorm2 += t * t;
        }
    const double fTNorm2 = static_cast<double>(nTNorm2);
    forward(vTRe.data(), vTIm.data(), nTh);

    std::vector<double> vRe(nArea);
    std::vector<double> vIm(nArea);
    std::vector<long long> vSums(static_cast<size_t>(nOutW) * static_cast<size_t>(nOutH));
    const double fScale = 1.0 / static_cast<double>(nPoints); // a power of two: exact
    const int nTiles = plan.nTilesX * plan.nTilesY;
    for (int k = 0; k < nTiles; k += 2)
    {
        // Tile k in the real part, tile k + 1 (if any) in the imaginary part.
        std::fill(vRe.begin(), vRe.end(), 0.0);
        std::fill(vIm.begin(), vIm.end(), 0.0);
        std::uint64_t nZNorm2 = 0;
        int nRowsUsed = 0;
        for (int p = 0; p < 2 && k + p < nTiles; ++p)
        {
            double* pDst = p == 0 ? vRe.data() : vIm.data();
            const int x0 = ((k + p) % plan.nTilesX) * nValidW;
            const int y0 = ((k + p) / plan.nTilesX) * nValidH;
            const int nCols = std::min(n1, nWidth - x0);
            const int nRows = std::min(n2, nHeight - y0);
            nRowsUsed = std::max(nRowsUsed, nRows);
            for (int y = 0; y < nRows; ++y)
            {
                const unsigned char* s = puchImg + static_cast<size_t>(y0 + y) * static_cast<size_t>(nStride) + x0;
                double* d = pDst + static_cast<size_t>(y) * nPitch;
                for (int x = 0; x < nCols; ++x)
                {
                    d[x] = s[x];
                    nZNorm2 += static_cast<std::uint32_t>(s[x]) * s[x];
                }
            }
        }
        if (std::sqrt(static_cast<double>(nZNorm2)) * std::sqrt(fTNorm2) * fBound >= 0.25)
            return false;
        forward(vRe.data(), vIm.data(), nRowsUsed);
        for (size_t i = 0; i < nArea; ++i)
        {
            // (a + ib)(c - id)
            const double a = vRe[i];
            const double b = vIm[i];
            const double c = vTRe[i];
            const double d = vTIm[i];
            vRe[i] = a * c + b * d;
            vIm[i] = b * c - a * d;
        }
        // Back: columns, then only the rows that hold sums.
        cCols.run(vRe.data(), vIm.data(), nPitch, n1, 1, true);
        cRows.run(vRe.data(), vIm.data(), 1, std::min(nValidH, nOutH), nPitch, true);
        for (int p = 0; p < 2 && k + p < nTiles; ++p)
        {
            const double* pSrc = p == 0 ? vRe.data() : vIm.data();
            const int x0 = ((k + p) % plan.nTilesX) * nValidW;
            const int y0 = ((k + p) / plan.nTilesX) * nValidH;
            const int nCols = std::min(nValidW, nOutW - x0);
            const int nRows = std::min(nValidH, nOutH - y0);
            for (int y = 0; y < nRows; ++y)
            {
                const double* s = pSrc + static_cast<size_t>(y) * nPitch;
                long long* d = vSums.data() + static_cast<size_t>(y0 + y) * nOutW + x0;
                for (int x = 0; x < nCols; ++x)
                    d[x] = static_cast<long long>(s[x] * fScale + 0.5); // sums are never negative
            }
        }
    }
    vOut.swap(vSums);
    return true;
}

} // namespace fftcorrelation
} // namespace Nivo
