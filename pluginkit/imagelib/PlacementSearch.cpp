#include "PlacementSearch.h"

#include "MonoProcess.h"
#include "PictureMatch.h"
#include "ToneTools.h"
#include "WindowSums.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Nivo
{

namespace
{

// Refinement passes shared by both searches: around the best placement of the
// pass start, the 24 offsets in {-2h, -h, 0, h, 2h}^2 without (0, 0), dx in
// the outer loop; bBetter(candidate, best) decides a win. nHalf is halved
// after every pass; measure(x, y, half) scores a placement.
template <typename Score, typename Measure, typename Better>
void refine(int& nBestX, int& nBestY, Score& best, int nHalf, Measure measure, Better better)
{
    while (nHalf >= 1)
    {
        const int nCx = nBestX;
        const int nCy = nBestY;
        for (int a = -2; a <= 2; ++a)
        {
            for (int b = -2; b <= 2; ++b)
            {
                if (a == 0 && b == 0)
                    continue;
                const int nX = nCx + a * nHalf;
                const int nY = nCy + b * nHalf;
                const Score v = measure(nX, nY, nHalf);
                if (better(v, best))
                {
                    best = v;
                    nBestX = nX;
                    nBestY = nY;
                }
            }
        }
        nHalf /= 2;
    }
}

int countSet(const unsigned char* p, size_t n)
{
    int nCount = 0;
    for (size_t i = 0; i < n; ++i)
        nCount += p[i] != 0;
    return nCount;
}

// The binary match (PictureMatch::getMonoMatchCoefficient at sample step s,
// no mask) of the coarse grid of a template no larger than the picture:
// corners (k s, l s) for k <= kx, l <= ly. Every sampled pixel of every
// placement lies on a multiple of s in both directions, so the search works
// on the picture's every s-th pixel (set or not): per row of placements,
// the set sampled pixels of both from the template's runs of set pixels and
// 16-bit running totals along the reduced rows (exact modulo 2^16, and no
// count reaches it), those of the window from column totals; the union is
// template + window - both. The winner is the one a scan with k in the
// outer loop keeps when a strictly greater score wins over a start of 0:
// the largest positive score, of equal ones the smallest k, then l (a NaN
// score, from an empty union, never wins).
class MonoGrid
{
    // both[k] += sum over the runs r of b_r[k] - a_r[k] for k < n, modulo
    // 2^16, two runs at a time. Kept out of line: fused with the loop over
    // runs it no longer vectorises.
    __attribute__((noinline)) static void addRuns(std::uint16_t* __restrict both, const std::uint16_t* __restrict a0,
                                                  const std::uint16_t* __restrict b0,
                                                  const std::uint16_t* __restrict a1,
                                                  const std::uint16_t* __restrict b1, int n)
    {
        for (int k = 0; k < n; ++k)
            both[k] = static_cast<std::uint16_t>(both[k] + (b0[k] - a0[k]) + (b1[k] - a1[k]));
    }

public:
    // Whether the grid applies: the sampled template has fewer than 2^16 pixels.
    static bool fits(int nTw, int nTh, int nStep)
    {
        const long long nCols = (nTw + nStep - 1) / nStep;
        const long long nRows = (nTh + nStep - 1) / nStep;
        return nCols * nRows < 65536;
    }

    MonoGrid(const unsigned char* puchPic, int nWidth, const unsigned char* puchTmpl, int nTw, int nTh, int nStep,
             int kx, int ly)
    {
        const windowsums::SampledValues cTmpl(puchTmpl, nTw, nTh, nStep, true);
        const int nCols = cTmpl.nCols;
        const int nRows = cTmpl.nRows;
        const int nDw = kx + nCols; // reduced columns and rows used
        const int nDh = ly + nRows;
        // The reduced picture (0/1) and its running totals per row.
        std::vector<unsigned char> vSet(static_cast<size_t>(nDw) * nDh);
        std::vector<std::uint16_t> vPre(static_cast<size_t>(nDw + 1) * nDh);
        for (int r = 0; r < nDh; ++r)
        {
            const unsigned char* p = puchPic + static_cast<std::ptrdiff_t>(r) * nStep * nWidth;
            unsigned char* d = &vSet[static_cast<size_t>(r) * nDw];
            for (int c = 0; c < nDw; ++c)
                d[c] = p[static_cast<std::ptrdiff_t>(c) * nStep] != 0;
            std::uint16_t* q = &vPre[static_cast<size_t>(r) * (nDw + 1)];
            q[0] = 0;
            for (int c = 0; c < nDw; ++c)
                q[c + 1] = static_cast<std::uint16_t>(q[c] + d[c]);
        }
        // Runs [a, b) of set pixels per sampled template row.
        struct Run
        {
            int nRow, a, b;
        };
        std::vector<Run> vRuns;
        for (int jj = 0; jj < nRows; ++jj)
        {
            const std::int16_t* t = cTmpl.row(jj);
            for (int ii = 0; ii < nCols;)
            {
                if (!t[ii])
                {
                    ++ii;
                    continue;
                }
                const int a = ii;
                while (ii < nCols && t[ii])
                    ++ii;
                vRuns.push_back(Run{jj, a, ii});
            }
        }
        windowsums::ColumnTotals cWindow(nDw);
        std::vector<std::uint16_t> vBoth(static_cast<size_t>(kx) + 1);
        std::uint16_t* pBoth = vBoth.data();
        const int n = kx + 1;
        for (int l = 0; l <= ly; ++l)
        {
            std::fill(vBoth.begin(), vBoth.end(), static_cast<std::uint16_t>(0));
            // Runs in pairs; an odd last run pairs with an empty one.
            for (size_t r = 0; r < vRuns.size(); r += 2)
            {
                const Run& r0 = vRuns[r];
                const Run& r1 = r + 1 < vRuns.size() ? vRuns[r + 1] : r0;
                const std::uint16_t* q0 = &vPre[static_cast<size_t>(l + r0.nRow) * (nDw + 1)];
                const std::uint16_t* q1 = &vPre[static_cast<size_t>(l + r1.nRow) * (nDw + 1)];
                const int b1 = r + 1 < vRuns.size() ? r1.b : r1.a;
                addRuns(pBoth, q0 + r0.a, q0 + r0.b, q1 + r1.a, q1 + b1, n);
            }
            cWindow.load(vSet.data(), nDw, l, nRows, 1, 1, [](std::uint32_t v) { return v; });
            for (int k = 0; k <= kx; ++k)
            {
                const int nBoth = pBoth[k];
                const int nEither = static_cast<int>(cWindow.window(k, nCols) + cTmpl.nSum) - nBoth;
                const float v = static_cast<float>(nBoth) / static_cast<float>(nEither);
                if (v > m_fBest || (v == m_fBest && v > 0.0f && k < m_nBestK))
                {
                    m_fBest = v;
                    m_nBestK = k;
                    m_nBestL = l;
                }
            }
        }
    }

    // The winning score (0 when none is positive) and its corner indices.
    float best() const { return m_fBest; }
    int bestK() const { return m_nBestK; }
    int bestL() const { return m_nBestL; }

private:
    float m_fBest = 0.0f;
    int m_nBestK = 0;
    int m_nBestL = 0;
};

} // namespace

PlacementSearch::Steps PlacementSearch::stepsOf(int nAcceleration)
{
    Steps s;
    if (nAcceleration < 0)
    {
        s.nStep = 1;
        s.nHalf = 0;
    }
    else if (nAcceleration <= 10)
    {
        s.nStep = 1 << nAcceleration;
        s.nHalf = s.nStep / 2;
    }
    else
    {
        s.nStep = 1024;
        s.nHalf = 512;
    }
    return s;
}

void PlacementSearch::makeTwoValued(unsigned char* puchImg, int nWidth, int nHeight, int nThreshold, bool bInverse,
                                    bool bFitHistogram)
{
    if (!puchImg || nWidth < 1 || nHeight < 1)
        return;
    if (bFitHistogram)
        ToneTools::fitHistogram(puchImg, nWidth, nHeight, 0.005f, 0.005f, nullptr);
    const size_t n = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    if (bInverse)
    {
        for (size_t i = 0; i < n; ++i)
            puchImg[i] = (255 - static_cast<int>(puchImg[i])) > nThreshold;
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            puchImg[i] = static_cast<int>(puchImg[i]) > nThreshold;
    }
}

PlacementSearch::Placement PlacementSearch::maxContain(const unsigned char* puchPic, int nWidth, int nHeight,
                                                       const unsigned char* puchTmpl, int nTw, int nTh,
                                                       bool bTemplateContainsSource, bool bSignedGrid,
                                                       int nAcceleration)
{
    Placement result;
    if (!puchPic || !puchTmpl || nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1)
        return result;
    const int nCount = bTemplateContainsSource
                           ? countSet(puchPic, static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight))
                           : countSet(puchTmpl, static_cast<size_t>(nTw) * static_cast<size_t>(nTh));
    if (nCount == 0)
        return result;

    auto missing = [&](int x, int y, int) {
        const int nIn = bTemplateContainsSource
                            ? MonoProcess::ContainedPix(puchTmpl, nTw, nTh, puchPic, nWidth, nHeight, -x, -y)
                            : MonoProcess::ContainedPix(puchPic, nWidth, nHeight, puchTmpl, nTw, nTh, x, y);
        return nCount - nIn;
    };

    const Steps steps = stepsOf(nAcceleration);
    // Grid extent and direction on each axis.
    int nSpanX = nWidth - nTw;
    int nSpanY = nHeight - nTh;
    int nDirX = 1;
    int nDirY = 1;
    if (bSignedGrid)
    {
        nDirX = nWidth > nTw ? 1 : -1;
        nDirY = nHeight > nTh ? 1 : -1;
        nSpanX = std::abs(nSpanX);
        nSpanY = std::abs(nSpanY);
    }
    else
    {
        nSpanX = nSpanX > 0 ? nSpanX : 0;
        nSpanY = nSpanY > 0 ? nSpanY : 0;
    }

    int nBest = 99999999;
    int nBestX = 0;
    int nBestY = 0;
    for (int kx = 0; kx <= nSpanX; kx += steps.nStep)
    {
        for (int ky = 0; ky <= nSpanY; ky += steps.nStep)
        {
            const int v = missing(nDirX * kx, nDirY * ky, 0);
            if (v < nBest)
            {
                nBest = v;
                nBestX = nDirX * kx;
                nBestY = nDirY * ky;
            }
        }
    }
    refine(nBestX, nBestY, nBest, steps.nHalf, missing, [](int v, int best) { return v < best; });

    result.nX = nBestX;
    result.nY = nBestY;
    result.fScore = 1.0f - static_cast<float>(nBest) / static_cast<float>(nCount);
    return result;
}

PlacementSearch::Placement PlacementSearch::monoMatch(const unsigned char* puchPic, int nWidth, int nHeight,
                                                      const unsigned char* puchTmpl, int nTw, int nTh,
                                                      int nAcceleration)
{
    Placement result;
    if (!puchPic || !puchTmpl || nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1)
        return result;
    auto score = [&](int cx, int cy, int nSampleStep) {
        return PictureMatch::getMonoMatchCoefficient(puchPic, nWidth, nHeight, puchTmpl, nTw, nTh, cx, cy,
                                                     nSampleStep, nullptr);
    };
    const Steps steps = stepsOf(nAcceleration);
    const int nSpanX = nWidth - nTw > 0 ? nWidth - nTw : 0;
    const int nSpanY = nHeight - nTh > 0 ? nHeight - nTh : 0;

    float fBest = 0.0f;
    int nBestX = 0;
    int nBestY = 0;
    if (nTw <= nWidth && nTh <= nHeight && MonoGrid::fits(nTw, nTh, steps.nStep))
    {
        // Every placement of the grid lies inside the picture.
        const int kx = nSpanX / steps.nStep;
        const int ly = nSpanY / steps.nStep;
        const MonoGrid cGrid(puchPic, nWidth, puchTmpl, nTw, nTh, steps.nStep, kx, ly);
        if (cGrid.best() > 0.0f)
        {
            fBest = cGrid.best();
            nBestX = nTw / 2 + cGrid.bestK() * steps.nStep;
            nBestY = nTh / 2 + cGrid.bestL() * steps.nStep;
        }
    }
    else
    {
        for (int cx = nTw / 2; cx - nTw / 2 <= nSpanX; cx += steps.nStep)
        {
            for (int cy = nTh / 2; cy - nTh / 2 <= nSpanY; cy += steps.nStep)
            {
                const float v = score(cx, cy, steps.nStep);
                if (v > fBest)
                {
                    fBest = v;
                    nBestX = cx;
                    nBestY = cy;
                }
            }
        }
    }
    refine(nBestX, nBestY, fBest, steps.nHalf, score, [](float v, float best) { return v > best; });

    result.nX = nBestX;
    result.nY = nBestY;
    result.fScore = fBest;
    return result;
}

} // namespace Nivo
