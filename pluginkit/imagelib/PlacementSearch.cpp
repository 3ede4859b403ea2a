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

// Overlaps of a two-valued template with a two-valued picture (any non-zero
// byte is set), both taken at every s-th row and column (from 0): the
// number of set sampled template pixels landing on set pixels of the
// reduced picture, for every placement of a row at once. Per row of
// placements the template's runs of set pixels are summed from 16-bit
// running totals along the reduced rows (exact modulo 2^16, and no count
// reaches it).
class OverlapRows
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

    struct Run
    {
        int nRow, a, b;
    };

public:
    // Whether the counts fit: the sampled template has fewer than 2^16 pixels.
    static bool fits(int nTw, int nTh, int nStep)
    {
        const long long nCols = (nTw + nStep - 1) / nStep;
        const long long nRows = (nTh + nStep - 1) / nStep;
        return nCols * nRows < 65536;
    }

    // Placements with their corner on reduced columns 0 .. kx and rows
    // 0 .. ly, whose sampled pixels all lie inside the picture.
    OverlapRows(const unsigned char* puchPic, int nWidth, const unsigned char* puchTmpl, int nTw, int nTh, int nStep,
                int kx, int ly)
        : m_cTmpl(puchTmpl, nTw, nTh, nStep, true), m_nDw(kx + m_cTmpl.nCols),
          m_vSet(static_cast<size_t>(m_nDw) * static_cast<size_t>(ly + m_cTmpl.nRows)),
          m_vPre(static_cast<size_t>(m_nDw + 1) * static_cast<size_t>(ly + m_cTmpl.nRows)),
          m_vBoth(static_cast<size_t>(kx) + 1)
    {
        const int nDh = ly + m_cTmpl.nRows;
        for (int r = 0; r < nDh; ++r)
        {
            const unsigned char* p = puchPic + static_cast<std::ptrdiff_t>(r) * nStep * nWidth;
            unsigned char* d = &m_vSet[static_cast<size_t>(r) * m_nDw];
            for (int c = 0; c < m_nDw; ++c)
                d[c] = p[static_cast<std::ptrdiff_t>(c) * nStep] != 0;
            std::uint16_t* q = &m_vPre[static_cast<size_t>(r) * (m_nDw + 1)];
            q[0] = 0;
            for (int c = 0; c < m_nDw; ++c)
                q[c + 1] = static_cast<std::uint16_t>(q[c] + d[c]);
        }
        for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
        {
            const std::int16_t* t = m_cTmpl.row(jj);
            for (int ii = 0; ii < m_cTmpl.nCols;)
            {
                if (!t[ii])
                {
                    ++ii;
                    continue;
                }
                const int a = ii;
                while (ii < m_cTmpl.nCols && t[ii])
                    ++ii;
                m_vRuns.push_back(Run{jj, a, ii});
            }
        }
    }

    // Overlaps of the placements k = 0 .. kx of reduced row l.
    const std::uint16_t* row(int l)
    {
        std::fill(m_vBoth.begin(), m_vBoth.end(), static_cast<std::uint16_t>(0));
        const int n = static_cast<int>(m_vBoth.size());
        // Runs in pairs; an odd last run pairs with an empty one.
        for (size_t r = 0; r < m_vRuns.size(); r += 2)
        {
            const Run& r0 = m_vRuns[r];
            const bool bPair = r + 1 < m_vRuns.size();
            const Run& r1 = bPair ? m_vRuns[r + 1] : r0;
            const std::uint16_t* q0 = &m_vPre[static_cast<size_t>(l + r0.nRow) * (m_nDw + 1)];
            const std::uint16_t* q1 = &m_vPre[static_cast<size_t>(l + r1.nRow) * (m_nDw + 1)];
            addRuns(m_vBoth.data(), q0 + r0.a, q0 + r0.b, q1 + r1.a, q1 + (bPair ? r1.b : r1.a), n);
        }
        return m_vBoth.data();
    }

    const windowsums::SampledValues& sampledTemplate() const { return m_cTmpl; }
    // The reduced picture, 0/1, rows of reducedWidth() bytes.
    const unsigned char* reducedPicture() const { return m_vSet.data(); }
    int reducedWidth() const { return m_nDw; }

private:
    windowsums::SampledValues m_cTmpl;
    int m_nDw;
    std::vector<unsigned char> m_vSet;
    std::vector<std::uint16_t> m_vPre;
    std::vector<Run> m_vRuns;
    std::vector<std::uint16_t> m_vBoth;
};

// The winner of a scan over placements (k, l) with k in the outer loop where
// a strictly better candidate wins over the start value, found while the
// placements come row by row (l outer): the best value that beats the
// start, of equal ones the smallest k (then l, as rows come in order). A
// NaN never wins.
template <typename Score, typename Better>
class KMajorWinner
{
public:
    KMajorWinner(Score start, Better better) : m_best(start), m_better(better) {}

    void offer(Score v, int k, int l)
    {
        if (m_better(v, m_best) || (m_nK >= 0 && v == m_best && k < m_nK))
        {
            m_best = v;
            m_nK = k;
            m_nL = l;
        }
    }

    bool found() const { return m_nK >= 0; }
    Score best() const { return m_best; }
    int k() const { return m_nK; }
    int l() const { return m_nL; }

private:
    Score m_best;
    Better m_better;
    int m_nK = -1;
    int m_nL = -1;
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
    if (nTw <= nWidth && nTh <= nHeight && OverlapRows::fits(nTw, nTh, 1))
    {
        // The template lies inside the picture at every placement of the
        // grid (both measures count the pixels set in both): the overlaps of
        // every placement of each grid row, of which every s-th counts.
        OverlapRows cOverlaps(puchPic, nWidth, puchTmpl, nTw, nTh, 1, nSpanX, nSpanY);
        auto fewer = [](int v, int best) { return v < best; };
        KMajorWinner<int, decltype(fewer)> cWinner(nBest, fewer);
        for (int ky = 0; ky <= nSpanY; ky += steps.nStep)
        {
            const std::uint16_t* pBoth = cOverlaps.row(ky);
            for (int kx = 0; kx <= nSpanX; kx += steps.nStep)
                cWinner.offer(nCount - pBoth[kx], kx, ky);
        }
        nBest = cWinner.best();
        nBestX = nDirX * cWinner.k();
        nBestY = nDirY * cWinner.l();
    }
    else
    {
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
    if (nTw <= nWidth && nTh <= nHeight && OverlapRows::fits(nTw, nTh, steps.nStep))
    {
        // Every placement of the grid lies inside the picture: the picture's
        // every s-th pixel holds every sampled pixel of every placement.
        const int kx = nSpanX / steps.nStep;
        const int ly = nSpanY / steps.nStep;
        OverlapRows cOverlaps(puchPic, nWidth, puchTmpl, nTw, nTh, steps.nStep, kx, ly);
        const windowsums::SampledValues& cTmpl = cOverlaps.sampledTemplate();
        windowsums::ColumnTotals cWindow(cOverlaps.reducedWidth());
        auto greater = [](float v, float best) { return v > best; };
        KMajorWinner<float, decltype(greater)> cWinner(0.0f, greater);
        for (int l = 0; l <= ly; ++l)
        {
            const std::uint16_t* pBoth = cOverlaps.row(l);
            cWindow.load(cOverlaps.reducedPicture(), cOverlaps.reducedWidth(), l, cTmpl.nRows, 1, 1,
                         [](std::uint32_t v) { return v; });
            for (int k = 0; k <= kx; ++k)
            {
                // Union: template + window - both.
                const int nEither = static_cast<int>(cWindow.window(k, cTmpl.nCols) + cTmpl.nSum) - pBoth[k];
                cWinner.offer(static_cast<float>(pBoth[k]) / static_cast<float>(nEither), k, l);
            }
        }
        if (cWinner.found())
        {
            fBest = cWinner.best();
            nBestX = nTw / 2 + cWinner.k() * steps.nStep;
            nBestY = nTh / 2 + cWinner.l() * steps.nStep;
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
