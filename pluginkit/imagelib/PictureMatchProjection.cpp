// Back-projections, histogram measures, binary overlap, perceptual hash and
// the turned binary template search of PictureMatch.

#include "PictureMatch.h"

#include "CorrelationSums.h"
#include "FftCorrelation.h"
#include "VectorClones.h"
#include "WindowSums.h"

#include "Global.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace Nivo
{

namespace
{

constexpr float BIN_EPSILON = 1.1920929e-7f;

size_t areaOf(int nWidth, int nHeight)
{
    return static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
}

// Bin of level offset k when the spread range of fSpan levels is split into
// nBins bins; an infinite or too large quotient lands in the last bin.
inline int spreadBin(int k, float fSpan, int nBins)
{
    const float q = (static_cast<float>(k) + BIN_EPSILON) / (fSpan / static_cast<float>(nBins));
    if (!(q < static_cast<float>(nBins - 1)))
        return nBins - 1;
    return q < 0.0f ? 0 : static_cast<int>(q);
}

// First level whose running total from 0 exceeds nLimit, and last level whose
// running total from 255 downward exceeds it (each 0 when none does).
void clipLevels(const int* pnHist256, int nLimit, int& nLow, int& nHigh)
{
    nLow = 0;
    nHigh = 0;
    long long nSum = 0;
    for (int v = 0; v < 256; ++v)
    {
        nSum += pnHist256[v];
        if (nSum > nLimit)
        {
            nLow = v;
            break;
        }
    }
    nSum = 0;
    for (int v = 255; v >= 0; --v)
    {
        nSum += pnHist256[v];
        if (nSum > nLimit)
        {
            nHigh = v;
            break;
        }
    }
}

// The histogram map's reduction of a 256-level histogram to nBins bins: the
// end bins take the running totals up to L and down to H, and the levels
// L..H are spread once more over (H - L) / nBins wide bins.
void clipBinsProjection(const int* pnHist256, int nLimit, int nBins, int* pnOut)
{
    int nLow = 0;
    int nHigh = 0;
    clipLevels(pnHist256, nLimit, nLow, nHigh);
    std::fill(pnOut, pnOut + nBins, 0);
    int nSum = 0;
    for (int v = 0; v <= nLow; ++v)
        nSum += pnHist256[v];
    pnOut[0] += nSum;
    nSum = 0;
    for (int v = 255; v >= nHigh; --v)
        nSum += pnHist256[v];
    pnOut[nBins - 1] += nSum;
    const float fSpan = static_cast<float>(nHigh - nLow);
    for (int k = 0; k <= nHigh - nLow; ++k)
        pnOut[spreadBin(k, fSpan, nBins)] += pnHist256[nLow + k];
}

// Grid step of the back-projection frame.
int gridStep(int nAcceleration, int nHalfW, int nHalfH)
{
    int g = nAcceleration < 0 ? 1 : (nAcceleration <= 5 ? nAcceleration + 1 : 6);
    if (g >= nHalfW)
        g = nHalfW - 1;
    if (g >= nHalfH)
        g = nHalfH - 1;
    return g < 1 ? 1 : g;
}

// Centres of a back-projection frame: columns x0, x0 + g, ... below x1 and
// rows y0, y0 + g, ... below y1.
struct FrameGrid
{
    int x0, x1, y0, y1, g;
};

FrameGrid frameGrid(int nWidth, int nHeight, int nX, int nY, int nRw, int nRh, int nTw, int nTh, int nAcceleration)
{
    const int nHalfW = nTw / 2;
    const int nHalfH = nTh / 2;
    return FrameGrid{std::max(nX, 0) + nHalfW, std::min(nX + nRw, nWidth - 1) - nHalfW, std::max(nY, 0) + nHalfH,
                     std::min(nY + nRh, nHeight - 1) - nHalfH, gridStep(nAcceleration, nHalfW, nHalfH)};
}

// The frame shared by the back-projections: clears out, then at every grid
// centre (mask permitting) writes value(cx, cy) (0..255) and, with a step
// above 1, fills the centre's cell. Centres are visited row by row, left to
// right (for incremental window state).
template <typename Value>
void projectFrame(unsigned char* puchOut, int nWidth, int nHeight, int nX, int nY, int nRw, int nRh, int nTw, int nTh,
                  const unsigned char* puchMask, int nAcceleration, Value value)
{
    std::memset(puchOut, 0, areaOf(nWidth, nHeight));
    const FrameGrid grid = frameGrid(nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, nAcceleration);
    const int g = grid.g;
    const int nX0 = grid.x0;
    const int nX1 = grid.x1;
    for (int cy = grid.y0; cy < grid.y1; cy += g)
    {
        unsigned char* pOut = puchOut + static_cast<size_t>(cy) * nWidth;
        const unsigned char* pMask = puchMask ? puchMask + static_cast<size_t>(cy) * nWidth : nullptr;
        for (int cx = nX0; cx < nX1; cx += g)
        {
            if (pMask && !pMask[cx])
                continue;
            pOut[cx] = static_cast<unsigned char>(value(cx, cy));
        }
        if (g == 1)
            continue;
        // Cells: the centre row's values spread to the cell's columns, then
        // the cell's rows copy the centre row's span.
        const int nRowEnd = std::min(cy + g, nHeight);
        for (int cx = nX0; cx < nX1; cx += g)
        {
            const unsigned char v = pOut[cx];
            const int nEnd = std::min(cx + g, nWidth);
            for (int c = cx + 1; c < nEnd; ++c)
                pOut[c] = v;
        }
        const int nSpanEnd = std::min(nX0 + ((nX1 - nX0 + g - 1) / g) * g, nWidth);
        for (int r = cy + 1; r < nRowEnd; ++r)
            std::memcpy(puchOut + static_cast<size_t>(r) * nWidth + nX0, pOut + nX0,
                        static_cast<size_t>(nSpanEnd - nX0));
    }
}

inline int scoreByte(float s)
{
    return static_cast<int>(s * 255);
}

} // namespace

// ===========================================================================
// Histograms

float PictureMatch::matchHistogram(int nBins, const int* pnHist1, const int* pnHist2)
{
    if (nBins < 1 || !pnHist1 || !pnHist2)
        return 0.0f;
    if (nBins > 254)
        nBins = 255;
    long long nSum1 = 0;
    long long nSum2 = 0;
    for (int i = 0; i < nBins; ++i)
    {
        nSum1 += pnHist1[i];
        nSum2 += pnHist2[i];
    }
    // An empty histogram has no shape to compare.
    if (nSum1 == 0 || nSum2 == 0)
        return 0.0f;
    const float fM = 1.0f / static_cast<float>(nBins);
    const float fS1 = static_cast<float>(nSum1);
    const float fS2 = static_cast<float>(nSum2);
    float fPQ = 0.0f;
    float fPP = 0.0f;
    float fQQ = 0.0f;
    for (int i = 0; i < nBins; ++i)
    {
        const float p = static_cast<float>(pnHist1[i]) / fS1 - fM;
        const float q = static_cast<float>(pnHist2[i]) / fS2 - fM;
        fPQ += p * q;
        fPP += p * p;
        fQQ += q * q;
    }
    const float fDen = std::sqrt(fPP * fQQ);
    // A flat histogram (every bin at the mean) correlates with nothing.
    if (!(fDen > 0.0f))
        return 0.0f;
    return std::fabs(fPQ) / fDen;
}

void PictureMatch::countHistogram(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                                  int nRw, int nRh, int nCx, int nCy, float fCut, int* pnHist, int nBins)
{
    if (!pnHist)
        return;
    if (nBins < 3)
        nBins = 3;
    int hist[256] = {};
    int nCount = 0;
    if (puchImg && nWidth > 0 && nHeight > 0 && nRw > 0 && nRh > 0)
    {
        const int nX0 = nCx - nRw / 2;
        const int nY0 = nCy - nRh / 2;
        const int c0 = std::max(nX0, 0);
        const int c1 = std::min(nX0 + nRw, nWidth);
        const int r0 = std::max(nY0, 0);
        const int r1 = std::min(nY0 + nRh, nHeight);
        for (int r = r0; r < r1; ++r)
        {
            const unsigned char* p = puchImg + static_cast<size_t>(r) * nWidth;
            const unsigned char* m = puchMask ? puchMask + static_cast<size_t>(r - nY0) * nRw - nX0 : nullptr;
            for (int c = c0; c < c1; ++c)
            {
                if (m && !m[c])
                    continue;
                ++hist[p[c]];
                ++nCount;
            }
        }
    }
    const int nLimit = static_cast<int>(fCut * static_cast<float>(nCount));
    int nLow = 0;
    int nHigh = 0;
    clipLevels(hist, nLimit, nLow, nHigh);
    std::fill(pnHist, pnHist + nBins, 0);
    for (int v = 0; v < nLow; ++v)
        pnHist[0] += hist[v];
    for (int v = nHigh + 1; v < 256; ++v)
        pnHist[nBins - 1] += hist[v];
    const float fSpan = static_cast<float>(nHigh - nLow + 1);
    for (int k = 0; k <= nHigh - nLow; ++k)
        pnHist[spreadBin(k, fSpan, nBins)] += hist[nLow + k];
}

// ===========================================================================
// Back-projections

namespace
{

using windowsums::ColumnTotals;
using windowsums::SampledValues;

// Sum of p[k step] t[k] for k < n (16-bit factors: with step 1 the loop
// becomes a vector dot product; n x 255 x 255 stays within an int for
// n <= 32768).
inline int dotRow(const unsigned char* p, const std::int16_t* t, int n, int nStep)
{
    int nSum = 0;
    if (nStep == 1)
        for (int k = 0; k < n; ++k)
            nSum += static_cast<std::int16_t>(p[k]) * t[k];
    else
        for (int k = 0; k < n; ++k)
            nSum += static_cast<std::int16_t>(p[static_cast<std::ptrdiff_t>(k) * nStep]) * t[k];
    return nSum;
}

// Window sizes the running sums take: a row's dot product and a column's
// sum of squares within 32 bits, byte offsets within an int.
bool windowSumsFit(int nWidth, int nHeight, int nTw, int nTh)
{
    return nWidth >= 1 && nHeight >= 1 && nTw >= 1 && nTh >= 1 && nTw <= 32768 && nTh <= 32768 &&
           static_cast<long long>(nWidth) * nHeight <= INT_MAX;
}

// Upright placements whose sampled template pixels (every step-th row and
// column, no template mask) all lie inside the picture on columns and rows
// step apart: sampled column ii of a centre cx lies on image column
// (int)(cx + (ii step - tw / 2)) and sampled row jj of a centre row cy on
// (int)(cy + (jj step - th / 2)), halves as floats. Keeps the first column
// of every qualifying centre, the first row of the current centre row and
// the column totals of the image values (and their squares) under that row.
class UprightRuns
{
public:
    // Centres of columns from .. to - 1 are considered.
    UprightRuns(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl, int nTw,
                int nTh, int nStep, bool bSquares, int nFrom, int nTo)
        : m_puchImg(puchImg), m_nWidth(nWidth), m_nHeight(nHeight), m_nTh(nTh), m_nStep(nStep),
          m_cTmpl(puchTmpl, nTw, nTh, nStep, false), m_vLeft(static_cast<size_t>(nWidth), -1), m_cI(nWidth),
          m_cII(bSquares ? nWidth : 0), m_bSquares(bSquares)
    {
        const float fHalfW = static_cast<float>(nTw) * 0.5f;
        const float fW = static_cast<float>(nWidth);
        for (int cx = std::max(nFrom, 0); cx < std::min(nTo, nWidth); ++cx)
        {
            int nLeft = -1;
            bool bRun = true;
            for (int ii = 0; ii < m_cTmpl.nCols && bRun; ++ii)
            {
                const float f = static_cast<float>(cx) + (static_cast<float>(ii * nStep) - fHalfW);
                const int nCol = f > -1.0f && f < fW ? static_cast<int>(f) : -1;
                if (ii == 0)
                    nLeft = nCol;
                bRun = nCol >= 0 && nCol == nLeft + ii * nStep;
            }
            m_vLeft[static_cast<size_t>(cx)] = bRun ? nLeft : -1;
            // The columns the qualifying windows cover (first columns grow with cx).
            if (bRun)
            {
                if (m_nColTo == 0)
                    m_nColFrom = nLeft;
                m_nColTo = nLeft + (m_cTmpl.nCols - 1) * nStep + 1;
            }
        }
    }

protected:
    // First image column of a centre's sampled columns, -1 when they do not qualify.
    int left(int cx) const { return cx >= 0 && cx < m_nWidth ? m_vLeft[static_cast<size_t>(cx)] : -1; }

    // Makes cy the current centre row; true when its sampled rows qualify
    // (their first row is then m_nTop and the column totals are loaded).
    bool loadRow(int cy)
    {
        if (cy == m_nRowCy)
            return m_nTop >= 0;
        m_nRowCy = cy;
        m_nTop = -1;
        const float fHalfH = static_cast<float>(m_nTh) * 0.5f;
        const float fH = static_cast<float>(m_nHeight);
        int nTop = -1;
        for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
        {
            const float f = static_cast<float>(cy) + (static_cast<float>(jj * m_nStep) - fHalfH);
            const int nRow = f > -1.0f && f < fH ? static_cast<int>(f) : -1;
            if (jj == 0)
                nTop = nRow;
            if (nRow < 0 || nRow != nTop + jj * m_nStep)
                return false;
        }
        m_nTop = nTop;
        const auto fnValue = [](std::uint32_t v) { return v; };
        const auto fnSquare = [](std::uint32_t v) { return v * v; };
        if (m_bLoaded && static_cast<long long>(nTop) == static_cast<long long>(m_cI.top()) + m_nStep)
        {
            // One row step below the last band: slide the totals.
            m_cI.next(fnValue);
            if (m_bSquares)
                m_cII.next(fnSquare);
            return true;
        }
        const int nColStep = m_cTmpl.columnStep(m_nStep);
        m_cI.load(m_puchImg, m_nWidth, nTop, m_cTmpl.nRows, m_nStep, nColStep, fnValue, m_nColFrom, m_nColTo);
        if (m_bSquares)
            m_cII.load(m_puchImg, m_nWidth, nTop, m_cTmpl.nRows, m_nStep, nColStep, fnSquare, m_nColFrom, m_nColTo);
        m_bLoaded = true;
        return true;
    }

    long long sampledCount() const { return static_cast<long long>(m_cTmpl.nCols) * m_cTmpl.nRows; }

    const unsigned char* m_puchImg;
    int m_nWidth;
    int m_nHeight;
    int m_nTh;
    int m_nStep;
    SampledValues m_cTmpl;
    std::vector<int> m_vLeft;
    ColumnTotals m_cI;
    ColumnTotals m_cII;
    bool m_bSquares;
    int m_nColFrom = 0; // the columns qualifying windows cover: from .. to - 1
    int m_nColTo = 0;
    int m_nRowCy = INT_MIN;
    int m_nTop = -1;
    bool m_bLoaded = false; // the column totals hold a band
};

// Sampled windows of at most this many pixels keep every sum of the integer
// form below 2^31 (n x 255 x 255 < 2^31).
constexpr long long ROW_SCORE_PIXELS = 33025;

// The integer form's score bytes of m placements of n <= ROW_SCORE_PIXELS
// pixels from their exact sums (image values I, their squares II and the
// cross sums IT, each below 2^31), -1 where pnOk is 0; the template's
// truncated mean mt and sum nSumT, and sqrt(Stt) of its deviations (fGate:
// the epsilon, or infinity when Stt does not pass it so every score is 0).
// The arithmetic of wholeRunCoefficient and scoreByte in lanes: the
// truncated mean I / n as the truncated float quotient (exact: I and n are
// exact floats, and (I / n + 1) n <= I + n <= 256 n < 2^24 keeps the
// rounded quotient below the next integer), the deviation sums in 32-bit
// wrapping arithmetic (their values lie within an int), then the same
// double sqrt, product, division and float conversion, the epsilon test as
// a select.
LUMO_VECTOR_CLONES
void wholeRunScores(int m, const std::int32_t* pnI, const std::int32_t* pnII, const std::int32_t* pnIT,
                    const std::int32_t* pnOk, std::uint32_t n, std::uint32_t nMt, std::uint32_t nSumT,
                    double fSqrtStt, double fGate, std::int32_t* pnScore)
{
    const float fN = static_cast<float>(n);
    for (int k = 0; k < m; ++k)
    {
        const std::uint32_t nI = static_cast<std::uint32_t>(pnI[k]);
        const std::uint32_t nMi =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<float>(pnI[k]) / fN));
        const std::int32_t nSii =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(pnII[k]) - 2u * nMi * nI + n * nMi * nMi);
        const std::int32_t nSit = static_cast<std::int32_t>(static_cast<std::uint32_t>(pnIT[k]) - nMt * nI -
                                                            nMi * nSumT + n * nMi * nMt);
        const double fSii = static_cast<double>(nSii);
        const double r = std::fabs(static_cast<double>(nSit)) / (std::sqrt(fSii) * fSqrtStt);
        const double s = fSii > fGate ? r : 0.0;
        const std::int32_t v = static_cast<std::int32_t>(static_cast<float>(s) * 255);
        pnScore[k] = pnOk[k] ? v : -1;
    }
}

// The integer form's coefficient at qualifying upright centres from exact
// sums: the template's sums once, the window's sums from column totals of
// the centre row, the cross sum per centre. On a grid of step 1 the cross
// sums of a whole row of centres are taken at once: every non-zero sampled
// template pixel times the picture's row under it is added to 32-bit sums
// of the row's centres, four pixels per pass (plain 16-bit products and
// 32-bit additions across the centres), and (windows of at most
// ROW_SCORE_PIXELS) the row's scores are formed together by
// wholeRunScores. Equal to getRelativeCoefficientInteger there; other
// centres are left to it.
class IntegerRunSums : public UprightRuns
{
public:
    IntegerRunSums(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl, int nTw,
                   int nTh, int nStep, const FrameGrid& grid)
        : UprightRuns(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nStep, true, grid.x0, grid.x1), m_cGrid(grid)
    {
        if (m_cGrid.g != 1)
            return;
        for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
            for (int ii = 0; ii < m_cTmpl.nCols; ++ii)
                if (m_cTmpl.row(jj)[ii])
                {
                    m_vTaps.push_back(static_cast<std::ptrdiff_t>(jj) * nStep * nWidth +
                                      static_cast<std::ptrdiff_t>(ii) * nStep);
                    m_vTapValues.push_back(static_cast<std::uint16_t>(m_cTmpl.row(jj)[ii]));
                }
        const size_t nCentres = static_cast<size_t>(std::max(grid.x1 - grid.x0, 0));
        m_vCross.resize(nCentres);
        m_vAcc.resize(nCentres);
        m_vZeros.assign(nCentres, 0);
        if (nStep == 1)
            transformSums(nWidth, nHeight, puchTmpl, nTw, nTh, grid);
        if (sampledCount() <= ROW_SCORE_PIXELS)
        {
            m_vRowI.resize(nCentres);
            m_vRowII.resize(nCentres);
            m_vRowIT.resize(nCentres);
            m_vRowOk.resize(nCentres);
            m_vRowScore.resize(nCentres);
            const long long n = sampledCount();
            const long long nMt = correlation::truncatedMean(m_cTmpl.nSum, n);
            const double fStt = static_cast<double>(m_cTmpl.nSumSquares - 2 * nMt * m_cTmpl.nSum + n * nMt * nMt);
            m_nRowMt = static_cast<std::uint32_t>(nMt);
            m_fSqrtStt = std::sqrt(fStt);
            m_fGate = fStt > correlation::SCORE_EPSILON ? correlation::SCORE_EPSILON : HUGE_VAL;
            m_bRows = true;
        }
    }

    // The score byte at (cx, cy), or -1 when the placement does not qualify.
    int value(int cx, int cy)
    {
        if (m_bRows)
        {
            if (cy != m_nScoredCy)
                scoreRow(cy);
            return m_vRowScore[static_cast<size_t>(cx - m_cGrid.x0)];
        }
        const int nLeft = left(cx);
        if (!loadRow(cy) || nLeft < 0)
            return -1;
        long long nSumIT = 0;
        const int nFx = nLeft - m_nFftLeft;
        const int nFy = m_nTop - m_nFftTop;
        if (!m_vFft.empty() && nFx >= 0 && nFx < m_nFftW && nFy >= 0 &&
            static_cast<size_t>(nFy) * m_nFftW < m_vFft.size())
            nSumIT = m_vFft[static_cast<size_t>(nFy) * m_nFftW + nFx];
        else if (m_cGrid.g == 1)
        {
            if (cy != m_nCrossCy)
                crossRow(cy);
            nSumIT = m_vCross[static_cast<size_t>(cx - m_cGrid.x0)];
        }
        else
            for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
                nSumIT += dotRow(m_puchImg + static_cast<std::ptrdiff_t>(m_nTop + jj * m_nStep) * m_nWidth + nLeft,
                                 m_cTmpl.row(jj), m_cTmpl.nCols, m_nStep);
        return scoreByte(static_cast<float>(correlation::wholeRunCoefficient(
            sampledCount(), m_cI.window(nLeft, m_cTmpl.nCols), m_cII.window(nLeft, m_cTmpl.nCols), nSumIT,
            m_cTmpl.nSum, m_cTmpl.nSumSquares)));
    }

private:
    // Summing directly costs about this many times as much per template pixel
    // and centre as the transforms per unit of their cost (measured: the two
    // take equally long for 15 x 15 templates on 640 x 480 pictures).
    static constexpr double DIRECT_WEIGHT = 0.1;

    // With whole templates on a frame of step 1: the cross sums of every
    // window the frame's centres can take, from transforms, when they cost
    // less than summing directly (and their rounding stays exact).
    void transformSums(int nWidth, int nHeight, const unsigned char* puchTmpl, int nTw, int nTh,
                       const FrameGrid& grid)
    {
        if (m_nColTo - m_nColFrom < nTw || grid.y1 <= grid.y0)
            return;
        const int nTop = std::max(grid.y0 - (nTh + 1) / 2 - 1, 0);
        const int nBottom = std::min(grid.y1 + nTh, nHeight);
        const int nW = m_nColTo - m_nColFrom;
        const int nH = nBottom - nTop;
        const double fDirect = DIRECT_WEIGHT * static_cast<double>(m_vTaps.size()) *
                               static_cast<double>(grid.x1 - grid.x0) * static_cast<double>(grid.y1 - grid.y0);
        const double fTransform = fftcorrelation::crossSumsCost(nW, nH, nTw, nTh);
        if (!(fTransform > 0.0 && fTransform < fDirect))
            return;
        if (fftcorrelation::crossSums(m_puchImg + static_cast<std::ptrdiff_t>(nTop) * nWidth + m_nColFrom, nW, nH,
                                      nWidth, puchTmpl, nTw, nTh, m_vFft))
        {
            m_nFftLeft = m_nColFrom;
            m_nFftTop = nTop;
            m_nFftW = nW - nTw + 1;
        }
    }

    // The scores of every centre of row cy (grid step 1).
    void scoreRow(int cy)
    {
        m_nScoredCy = cy;
        const int nCentres = static_cast<int>(m_vRowScore.size());
        if (!loadRow(cy))
        {
            std::fill(m_vRowScore.begin(), m_vRowScore.end(), -1);
            return;
        }
        const int nCols = m_cTmpl.nCols;
        const int nFy = m_nTop - m_nFftTop;
        const bool bFftRow = !m_vFft.empty() && nFy >= 0 && static_cast<size_t>(nFy) * m_nFftW < m_vFft.size();
        const long long* pFft = bFftRow ? m_vFft.data() + static_cast<size_t>(nFy) * m_nFftW : nullptr;
        for (int k = 0; k < nCentres; ++k)
        {
            const size_t i = static_cast<size_t>(k);
            const int nLeft = left(m_cGrid.x0 + k);
            m_vRowOk[i] = nLeft >= 0;
            if (nLeft < 0)
            {
                m_vRowI[i] = m_vRowII[i] = m_vRowIT[i] = 0;
                continue;
            }
            m_vRowI[i] = static_cast<std::int32_t>(m_cI.window(nLeft, nCols));
            m_vRowII[i] = static_cast<std::int32_t>(m_cII.window(nLeft, nCols));
            const int nFx = nLeft - m_nFftLeft;
            if (pFft && nFx >= 0 && nFx < m_nFftW)
                m_vRowIT[i] = static_cast<std::int32_t>(pFft[nFx]);
            else
            {
                if (cy != m_nCrossCy)
                    crossRow(cy);
                m_vRowIT[i] = static_cast<std::int32_t>(m_vCross[i]);
            }
        }
        wholeRunScores(nCentres, m_vRowI.data(), m_vRowII.data(), m_vRowIT.data(), m_vRowOk.data(),
                       static_cast<std::uint32_t>(sampledCount()), m_nRowMt,
                       static_cast<std::uint32_t>(m_cTmpl.nSum), m_fSqrtStt, m_fGate, m_vRowScore.data());
    }

    // Cross sums of the row's qualifying centres (the row is loaded), run by
    // run of centres whose first columns follow each other.
    void crossRow(int cy)
    {
        m_nCrossCy = cy;
        const int nCentres = static_cast<int>(m_vCross.size());
        for (int k = 0; k < nCentres;)
        {
            const int nLeft = left(m_cGrid.x0 + k);
            if (nLeft < 0)
            {
                ++k;
                continue;
            }
            int e = k + 1;
            while (e < nCentres && left(m_cGrid.x0 + e) == nLeft + (e - k))
                ++e;
            crossRun(m_vCross.data() + k, e - k, nLeft);
            k = e;
        }
    }

    void crossRun(long long* pOut, int n, int nLeft)
    {
        std::uint32_t* pAcc = m_vAcc.data();
        std::fill(pOut, pOut + n, 0LL);
        std::fill(pAcc, pAcc + n, 0u);
        const unsigned char* pBase = m_puchImg + static_cast<std::ptrdiff_t>(m_nTop) * m_nWidth + nLeft;
        // A pass adds at most 8 x 255 x 255; 8192 passes stay below 2^32.
        constexpr int TAPS = 8;
        constexpr int PASSES = 8192;
        const unsigned char* q[TAPS];
        std::uint16_t t[TAPS];
        const size_t nTaps = m_vTaps.size();
        int nPending = 0;
        for (size_t k = 0; k < nTaps; k += TAPS)
        {
            for (int i = 0; i < TAPS; ++i)
            {
                const bool bTap = k + i < nTaps;
                q[i] = bTap ? pBase + m_vTaps[k + i] : m_vZeros.data();
                t[i] = bTap ? m_vTapValues[k + i] : 0;
            }
            for (int c = 0; c < n; ++c)
                pAcc[c] += static_cast<std::uint32_t>(static_cast<std::uint16_t>(q[0][c] * t[0])) +
                           static_cast<std::uint16_t>(q[1][c] * t[1]) + static_cast<std::uint16_t>(q[2][c] * t[2]) +
                           static_cast<std::uint16_t>(q[3][c] * t[3]) + static_cast<std::uint16_t>(q[4][c] * t[4]) +
                           static_cast<std::uint16_t>(q[5][c] * t[5]) + static_cast<std::uint16_t>(q[6][c] * t[6]) +
                           static_cast<std::uint16_t>(q[7][c] * t[7]);
            if (++nPending == PASSES || k + TAPS >= nTaps)
            {
                for (int c = 0; c < n; ++c)
                {
                    pOut[c] += pAcc[c];
                    pAcc[c] = 0;
                }
                nPending = 0;
            }
        }
    }

    FrameGrid m_cGrid;
    std::vector<std::ptrdiff_t> m_vTaps;      // offsets of the non-zero sampled template pixels from the corner
    std::vector<std::uint16_t> m_vTapValues; // their values
    std::vector<long long> m_vCross;         // cross sums of the row's centres from the frame's first column
    std::vector<std::uint32_t> m_vAcc;
    std::vector<unsigned char> m_vZeros; // a row of zeros for short passes
    int m_nCrossCy = INT_MIN;
    std::vector<long long> m_vFft; // cross sums from transforms by window corner, m_nFftW a row
    int m_nFftLeft = 0;
    int m_nFftTop = 0;
    int m_nFftW = 0;
    // Whole rows of scores (grid step 1, windows of at most ROW_SCORE_PIXELS):
    bool m_bRows = false;
    std::vector<std::int32_t> m_vRowI; // the current row's window sums by centre from the frame's first column
    std::vector<std::int32_t> m_vRowII;
    std::vector<std::int32_t> m_vRowIT;
    std::vector<std::int32_t> m_vRowOk; // 1 where the placement qualifies
    std::vector<std::int32_t> m_vRowScore;
    std::uint32_t m_nRowMt = 0;
    double m_fSqrtStt = 0.0;
    double m_fGate = 0.0;
    int m_nScoredCy = INT_MIN;
};

// Deviation with the floor of 5: values strictly between -5 and 5 become 5
// (|d| <= 255; the test stays in 16 bits, so that it vectorises as such).
inline std::int16_t floorFive(std::int16_t d)
{
    return static_cast<std::uint16_t>(d + 4) < 9 ? static_cast<std::int16_t>(5) : d;
}

// Sums of d^2 and d dt along n consecutive pixels (n < 33025), d the
// floored deviation of the image value from the mean: the deviations
// first, then plain 16-bit dot products (multiply-and-add pairs), both
// over whole vectors of nPad values. With bPadded the pixels up to nPad
// may be read and the lane mask (all ones up to n, zeros beyond) clears
// their deviations; otherwise only n are read. Either way the scratch
// holds zeros beyond n (from its start and through the mask).
inline void addFlooredRow(const unsigned char* p, const std::int16_t* pDev, const std::int16_t* pLanes, int n,
                          int nPad, bool bPadded, std::int16_t nMean, std::int16_t* pScratch, long long& nX,
                          long long& nZ)
{
    if (bPadded)
        for (int k = 0; k < nPad; ++k)
            pScratch[k] =
                static_cast<std::int16_t>(floorFive(static_cast<std::int16_t>(p[k] - nMean)) & pLanes[k]);
    else
        for (int k = 0; k < n; ++k)
            pScratch[k] = floorFive(static_cast<std::int16_t>(p[k] - nMean));
    int x = 0;
    int z = 0;
    for (int k = 0; k < nPad; ++k)
    {
        x += pScratch[k] * pScratch[k];
        z += pScratch[k] * pDev[k];
    }
    nX += x;
    nZ += z;
}

// The sums of addFlooredRow over a window of nRows rows of n pixels (rows
// nWidth apart, the first at pFirst) against the template's deviation rows
// (nPad apart); rows whose padded read would pass pEnd read only n.
LUMO_VECTOR_CLONES
void addFlooredWindow(const unsigned char* pFirst, const unsigned char* pEnd, std::ptrdiff_t nWidth, int nRows,
                      const std::int16_t* pDev, const std::int16_t* pLanes, int n, int nPad, std::int16_t nMean,
                      std::int16_t* pScratch, long long& nX, long long& nZ)
{
    for (int jj = 0; jj < nRows; ++jj)
    {
        const unsigned char* p = pFirst + jj * nWidth;
        addFlooredRow(p, pDev + static_cast<std::ptrdiff_t>(jj) * nPad, pLanes, n, nPad, pEnd - p >= nPad, nMean,
                      pScratch, nX, nZ);
    }
}

// The library (floored) coefficient at qualifying upright centres, a whole
// row of the frame's centres at a time: the template's floored deviations
// and their square sum once, every window's mean from column totals, then
// the sums of the image deviations from each centre's own mean, floored,
// squared and times the template's: for narrow templates and sample steps
// above 1 in one pass across the row's centres per sampled template pixel,
// for wider templates at step 1 centre by centre as 16-bit dot products
// along the rows. Equal to getRelativeCoefficient there; other centres are
// left to it.
class FlooredRowScores : public UprightRuns
{
public:
    FlooredRowScores(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl, int nTw,
                     int nTh, int nStep, const FrameGrid& grid)
        : UprightRuns(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nStep, false, grid.x0, grid.x1), m_cGrid(grid),
          m_nCentres(grid.x1 > grid.x0 ? (grid.x1 - grid.x0 + grid.g - 1) / grid.g : 0),
          m_nDevStride((m_cTmpl.nCols + 15) & ~15),
          m_vScore(static_cast<size_t>(m_nCentres), -1), m_vMean(static_cast<size_t>(m_nCentres)),
          m_vX(static_cast<size_t>(m_nCentres)), m_vZ(static_cast<size_t>(m_nCentres)),
          m_vSumX(static_cast<size_t>(m_nCentres)), m_vSumZ(static_cast<size_t>(m_nCentres))
    {
        const std::int16_t nMt = static_cast<std::int16_t>(m_cTmpl.nSum / sampledCount());
        m_vDev.assign(static_cast<size_t>(m_nDevStride) * static_cast<size_t>(m_cTmpl.nRows), 0);
        for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
            for (int ii = 0; ii < m_cTmpl.nCols; ++ii)
            {
                const std::int16_t dt = floorFive(static_cast<std::int16_t>(m_cTmpl.row(jj)[ii] - nMt));
                m_vDev[static_cast<size_t>(jj) * m_nDevStride + ii] = dt;
                m_nStt += static_cast<long long>(dt) * dt;
            }
        // Zeros beyond the row: the padded products add nothing.
        m_vValues.assign(static_cast<size_t>(m_nDevStride), 0);
        m_vLanes.assign(static_cast<size_t>(m_nDevStride), 0);
        std::fill(m_vLanes.begin(), m_vLanes.begin() + m_cTmpl.nCols, static_cast<std::int16_t>(-1));
    }

    // The score byte at (cx, cy) (a centre of the frame), or -1 when the
    // placement does not qualify.
    int value(int cx, int cy)
    {
        if (cy != m_nScoredCy)
            scoreRow(cy);
        const int k = (cx - m_cGrid.x0) / m_cGrid.g;
        return k >= 0 && k < m_nCentres ? m_vScore[static_cast<size_t>(k)] : -1;
    }

private:
    void scoreRow(int cy)
    {
        m_nScoredCy = cy;
        std::fill(m_vScore.begin(), m_vScore.end(), -1);
        if (!loadRow(cy))
            return;
        const int g = m_cGrid.g;
        // Runs of qualifying centres whose first columns lie g apart.
        for (int k = 0; k < m_nCentres;)
        {
            const int nLeft = left(m_cGrid.x0 + k * g);
            if (nLeft < 0)
            {
                ++k;
                continue;
            }
            int e = k + 1;
            while (e < m_nCentres && left(m_cGrid.x0 + e * g) == nLeft + (e - k) * g)
                ++e;
            if (m_nStep == 1 && m_cTmpl.nCols >= WIDE_ROWS)
                scoreEach(k, e - k, nLeft);
            else
                scoreRun(k, e - k, nLeft);
            k = e;
        }
    }

    // Template rows at least this wide are summed along the row, centre by
    // centre; narrower ones across the centres.
    static constexpr int WIDE_ROWS = 16;

    // Centres k0 .. k0 + m - 1 of the row one at a time (step 1).
    void scoreEach(int k0, int m, int nLeft)
    {
        const int g = m_cGrid.g;
        const int nCols = m_cTmpl.nCols;
        const long long n = sampledCount();
        const std::ptrdiff_t nArea = static_cast<std::ptrdiff_t>(m_nWidth) * m_nHeight;
        for (int c = 0; c < m; ++c)
        {
            const int nL = nLeft + c * g;
            const std::int16_t nMean = static_cast<std::int16_t>(m_cI.window(nL, nCols) / n);
            long long nX = 0;
            long long nZ = 0;
            addFlooredWindow(m_puchImg + static_cast<std::ptrdiff_t>(m_nTop) * m_nWidth + nL, m_puchImg + nArea,
                             m_nWidth, m_cTmpl.nRows, m_vDev.data(), m_vLanes.data(), nCols, m_nDevStride, nMean,
                             m_vValues.data(), nX, nZ);
            m_vScore[static_cast<size_t>(k0 + c)] =
                scoreByte(static_cast<float>(correlation::correlationOf(nX, m_nStt, nZ)));
        }
    }

    // Centres k0 .. k0 + m - 1 of the row, the first with first column nLeft.
    void scoreRun(int k0, int m, int nLeft)
    {
        const int g = m_cGrid.g;
        const int nCols = m_cTmpl.nCols;
        const long long n = sampledCount();
        std::int16_t* pMean = m_vMean.data();
        std::int32_t* pX = m_vX.data();
        std::int32_t* pZ = m_vZ.data();
        long long* pSumX = m_vSumX.data();
        long long* pSumZ = m_vSumZ.data();
        for (int c = 0; c < m; ++c)
        {
            pMean[c] = static_cast<std::int16_t>(m_cI.window(nLeft + c * g, nCols) / n);
            pSumX[c] = 0;
            pSumZ[c] = 0;
            pX[c] = 0;
            pZ[c] = 0;
        }
        // A 32-bit sum takes up to 33025 products of 255 x 255: flush
        // after every nFlush rows.
        const int nFlush = std::max(1, 32768 / nCols);
        for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
        {
            const unsigned char* pRow =
                m_puchImg + static_cast<std::ptrdiff_t>(m_nTop + jj * m_nStep) * m_nWidth + nLeft;
            const std::int16_t* pDev = m_vDev.data() + static_cast<std::ptrdiff_t>(jj) * m_nDevStride;
            for (int ii = 0; ii < nCols; ++ii)
            {
                const unsigned char* q = pRow + static_cast<std::ptrdiff_t>(ii) * m_nStep;
                const std::int16_t dt = pDev[ii];
                // A square (at most 255 x 255) fits 16 unsigned bits.
                if (g == 1)
                    for (int c = 0; c < m; ++c)
                    {
                        const std::int16_t di = floorFive(static_cast<std::int16_t>(q[c] - pMean[c]));
                        pX[c] += static_cast<std::uint16_t>(di * di);
                        pZ[c] += di * dt;
                    }
                else
                    for (int c = 0; c < m; ++c)
                    {
                        const std::int16_t di =
                            floorFive(static_cast<std::int16_t>(q[static_cast<std::ptrdiff_t>(c) * g] - pMean[c]));
                        pX[c] += static_cast<std::uint16_t>(di * di);
                        pZ[c] += di * dt;
                    }
            }
            if ((jj + 1) % nFlush == 0 || jj + 1 == m_cTmpl.nRows)
                for (int c = 0; c < m; ++c)
                {
                    pSumX[c] += pX[c];
                    pSumZ[c] += pZ[c];
                    pX[c] = 0;
                    pZ[c] = 0;
                }
        }
        for (int c = 0; c < m; ++c)
            m_vScore[static_cast<size_t>(k0 + c)] =
                scoreByte(static_cast<float>(correlation::correlationOf(pSumX[c], m_nStt, pSumZ[c])));
    }

    FrameGrid m_cGrid;
    int m_nCentres;
    int m_nDevStride; // nCols rounded up to whole vectors
    std::vector<std::int16_t> m_vDev; // floored template deviations, nRows rows of m_nDevStride
    long long m_nStt = 0;
    std::vector<int> m_vScore;        // score bytes of the current row's centres, -1 when left to the coefficient
    std::vector<std::int16_t> m_vMean;
    std::vector<std::int16_t> m_vValues; // floored deviations of one image row, padded
    std::vector<std::int16_t> m_vLanes;  // -1 for the row's nCols values, 0 for the padding
    std::vector<std::int32_t> m_vX;
    std::vector<std::int32_t> m_vZ;
    std::vector<long long> m_vSumX;
    std::vector<long long> m_vSumZ;
    int m_nScoredCy = INT_MIN;
};

// The binary match at centres whose sampled template window (corner at
// cx - tw/2, cy - th/2, every step-th row and column, no template mask)
// lies inside the picture, from counts: set pixels of the template once, of
// the window from column totals, of both per centre. On a grid of step 1 the
// counts of both are taken for a whole row of centres at once: every set
// template pixel adds the picture's 0/1 row under it to byte counters of
// the row's centres (a plain byte addition across the centres), which are
// emptied into 32-bit totals before they can wrap. Equal to
// getMonoMatchCoefficient there.
class MonoRunCounts
{
public:
    MonoRunCounts(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl, int nTw,
                  int nTh, int nStep, const FrameGrid& grid)
        : m_nWidth(nWidth), m_nHeight(nHeight), m_nTw(nTw), m_nTh(nTh), m_nStep(nStep),
          m_vSet(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight)),
          m_cTmpl(puchTmpl, nTw, nTh, nStep, true), m_cSet(nWidth), m_cGrid(grid)
    {
        for (size_t k = 0; k < m_vSet.size(); ++k)
            m_vSet[k] = puchImg[k] != 0;
        if (m_cGrid.g == 1)
        {
            for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
                for (int ii = 0; ii < m_cTmpl.nCols; ++ii)
                    if (m_cTmpl.row(jj)[ii])
                        m_vTaps.push_back(static_cast<std::ptrdiff_t>(jj) * m_nStep * m_nWidth +
                                          static_cast<std::ptrdiff_t>(ii) * m_nStep);
            const size_t nCentres = static_cast<size_t>(std::max(m_cGrid.x1 - m_cGrid.x0, 0));
            m_vBoth.resize(nCentres);
            m_vTapCounts.resize(nCentres);
            m_vZeros.assign(nCentres, 0);
        }
    }

    // The score byte at (cx, cy), or -1 when the window leaves the picture.
    int value(int cx, int cy)
    {
        const int nLeft = cx - m_nTw / 2;
        const int nTop = cy - m_nTh / 2;
        const int nLastCol = nLeft + (m_cTmpl.nCols - 1) * m_nStep;
        const int nLastRow = nTop + (m_cTmpl.nRows - 1) * m_nStep;
        if (nLeft < 0 || nTop < 0 || nLastCol >= m_nWidth || nLastRow >= m_nHeight)
            return -1;
        if (cy != m_nRowCy)
        {
            m_nRowCy = cy;
            m_cSet.load(m_vSet.data(), m_nWidth, nTop, m_cTmpl.nRows, m_nStep, m_cTmpl.columnStep(m_nStep),
                        [](std::uint32_t v) { return v; });
            if (m_cGrid.g == 1)
                countRow(nTop);
        }
        long long nBoth = 0;
        if (m_cGrid.g == 1 && cx >= m_nFrom && cx < m_nTo)
            nBoth = m_vBoth[static_cast<size_t>(cx - m_nFrom)];
        else
            for (int jj = 0; jj < m_cTmpl.nRows; ++jj)
                nBoth +=
                    dotRow(m_vSet.data() + static_cast<std::ptrdiff_t>(nTop + jj * m_nStep) * m_nWidth + nLeft,
                           m_cTmpl.row(jj), m_cTmpl.nCols, m_nStep);
        const long long nEither = m_cSet.window(nLeft, m_cTmpl.nCols) + m_cTmpl.nSum - nBoth;
        const float s = static_cast<float>(static_cast<int>(nBoth)) / static_cast<float>(static_cast<int>(nEither));
        // An empty union (NaN) maps to 0.
        return s > 0.0f ? scoreByte(s) : 0;
    }

private:
    // Counts of both set for the frame's centres of the current row whose
    // windows (first row nTop) lie inside the picture: m_nFrom .. m_nTo - 1.
    void countRow(int nTop)
    {
        m_nFrom = std::max(m_cGrid.x0, m_nTw / 2);
        m_nTo = std::min(m_cGrid.x1, m_nWidth - (m_cTmpl.nCols - 1) * m_nStep + m_nTw / 2);
        if (m_nTo <= m_nFrom)
            return;
        const int n = m_nTo - m_nFrom;
        std::uint32_t* pBoth = m_vBoth.data();
        unsigned char* pTap = m_vTapCounts.data();
        std::fill(pBoth, pBoth + n, 0u);
        std::fill(pTap, pTap + n, static_cast<unsigned char>(0));
        const unsigned char* pBase = m_vSet.data() + static_cast<std::ptrdiff_t>(nTop) * m_nWidth + m_nFrom - m_nTw / 2;
        // Eight pixels per pass over the centres (a short last pass takes
        // rows of zeros); a byte counter takes 31 passes before it could wrap.
        constexpr int TAPS = 8;
        constexpr int PASSES = 255 / TAPS;
        const unsigned char* q[TAPS];
        int nPending = 0;
        for (size_t k = 0; k < m_vTaps.size(); k += TAPS)
        {
            for (int t = 0; t < TAPS; ++t)
                q[t] = k + t < m_vTaps.size() ? pBase + m_vTaps[k + t] : m_vZeros.data();
            for (int c = 0; c < n; ++c)
                pTap[c] = static_cast<unsigned char>(pTap[c] + q[0][c] + q[1][c] + q[2][c] + q[3][c] + q[4][c] +
                                                     q[5][c] + q[6][c] + q[7][c]);
            if (++nPending == PASSES || k + TAPS >= m_vTaps.size())
            {
                for (int c = 0; c < n; ++c)
                {
                    pBoth[c] += pTap[c];
                    pTap[c] = 0;
                }
                nPending = 0;
            }
        }
    }

    int m_nWidth;
    int m_nHeight;
    int m_nTw;
    int m_nTh;
    int m_nStep;
    std::vector<unsigned char> m_vSet; // 1 where the picture is set
    SampledValues m_cTmpl;             // 1 where the template is set
    ColumnTotals m_cSet;
    FrameGrid m_cGrid;
    std::vector<std::ptrdiff_t> m_vTaps;    // offsets of the set template pixels from the window's corner
    std::vector<std::uint32_t> m_vBoth;      // counts of both set for the row's centres from m_nFrom
    std::vector<unsigned char> m_vTapCounts; // byte counters not yet added to m_vBoth
    std::vector<unsigned char> m_vZeros;     // a row of zeros for short passes
    int m_nFrom = 0;
    int m_nTo = 0;
    int m_nRowCy = INT_MIN;
};

// The correlation map over either form of the coefficient.
void projectCorrelation(bool bFloored, unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                        int nX, int nY, int nRw, int nRh, const unsigned char* puchTmpl, int nTw, int nTh,
                        const unsigned char* puchMask, const unsigned char* puchTmplMask, int nSampleStep,
                        int nAcceleration)
{
    if (!puchOut || !puchImg || !puchTmpl || nWidth < 1 || nHeight < 1)
        return;
    const int nStep = nSampleStep < 1 ? 1 : nSampleStep;
    auto coefficient = bFloored ? &PictureMatch::getRelativeCoefficient : &PictureMatch::getRelativeCoefficientInteger;
    if (!puchTmplMask && windowSumsFit(nWidth, nHeight, nTw, nTh))
    {
        // Window sums where the placement qualifies, the coefficient elsewhere.
        auto project = [&](auto& cSums) {
            projectFrame(puchOut, nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, puchMask, nAcceleration,
                         [&](int cx, int cy) {
                             const int v = cSums.value(cx, cy);
                             return v >= 0 ? v
                                           : scoreByte(coefficient(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, cx,
                                                                   cy, nStep, nullptr, 0.0f));
                         });
        };
        const FrameGrid grid = frameGrid(nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, nAcceleration);
        if (bFloored)
        {
            FlooredRowScores cScores(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nStep, grid);
            project(cScores);
        }
        else
        {
            IntegerRunSums cSums(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nStep, grid);
            project(cSums);
        }
        return;
    }
    projectFrame(puchOut, nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, puchMask, nAcceleration, [&](int cx, int cy) {
        return scoreByte(coefficient(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, cx, cy, nStep, puchTmplMask, 0.0f));
    });
}

} // namespace

void PictureMatch::ReProjectFromMatch(unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                                      int nX, int nY, int nRw, int nRh, const unsigned char* puchTmpl, int nTw,
                                      int nTh, const unsigned char* puchMask, const unsigned char* puchTmplMask,
                                      int nSampleStep, int nAcceleration)
{
    projectCorrelation(true, puchOut, puchImg, nWidth, nHeight, nX, nY, nRw, nRh, puchTmpl, nTw, nTh, puchMask,
                       puchTmplMask, nSampleStep, nAcceleration);
}

void PictureMatch::scoreEdgePlacements(unsigned char* puchOut, const unsigned char* puchImg, int nWidth,
                                       int nHeight, const unsigned char* puchTmpl, int nTw, int nTh, int nSampleStep,
                                       int i0, int i1, int j0, int j1)
{
    if (!puchOut || !puchImg || !puchTmpl || nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1 || nTw > nWidth ||
        nTh > nHeight)
        return;
    const int nHalfW = nTw / 2;
    const int nHalfH = nTh / 2;
    // The placements, inside the output.
    i0 = std::max(i0, nHalfW);
    i1 = std::min(i1, std::min(nWidth - nHalfW, nWidth - 1));
    j0 = std::max(j0, nHalfH);
    j1 = std::min(j1, std::min(nHeight - nHalfH, nHeight - 1));
    // The first column and row that no frame reaches.
    const int nEdgeX = nWidth - 1 - nHalfW;
    const int nEdgeY = nHeight - 1 - nHalfH;
    const int nStep = nSampleStep < 1 ? 1 : nSampleStep;
    const bool bSums = windowSumsFit(nWidth, nHeight, nTw, nTh);
    // Centres [x0, x1] x [y0, y1], row by row: the map's own row scores
    // where the placement qualifies, the coefficient elsewhere.
    auto score = [&](int x0, int x1, int y0, int y1) {
        if (x0 > x1 || y0 > y1)
            return;
        std::optional<FlooredRowScores> cScores;
        if (bSums)
            cScores.emplace(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nStep, FrameGrid{x0, x1 + 1, y0, y1 + 1, 1});
        for (int cy = y0; cy <= y1; ++cy)
        {
            unsigned char* pOut = puchOut + static_cast<size_t>(cy) * nWidth;
            for (int cx = x0; cx <= x1; ++cx)
            {
                const int v = cScores ? cScores->value(cx, cy) : -1;
                pOut[cx] = static_cast<unsigned char>(
                    v >= 0 ? v
                           : scoreByte(getRelativeCoefficient(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, cx, cy,
                                                              nStep, nullptr, 0.0f)));
            }
        }
    };
    // The edge columns above the edge rows, then the edge rows.
    score(std::max(i0, nEdgeX), i1, j0, std::min(j1, nEdgeY - 1));
    score(i0, i1, std::max(j0, nEdgeY), j1);
}

void PictureMatch::ReProjectFromMatchInteger(unsigned char* puchOut, const unsigned char* puchImg, int nWidth,
                                             int nHeight, int nX, int nY, int nRw, int nRh,
                                             const unsigned char* puchTmpl, int nTw, int nTh,
                                             const unsigned char* puchMask, const unsigned char* puchTmplMask,
                                             int nSampleStep, int nAcceleration)
{
    projectCorrelation(false, puchOut, puchImg, nWidth, nHeight, nX, nY, nRw, nRh, puchTmpl, nTw, nTh, puchMask,
                       puchTmplMask, nSampleStep, nAcceleration);
}

float PictureMatch::getMonoMatchCoefficient(const unsigned char* puchImg, int nWidth, int nHeight,
                                            const unsigned char* puchTmpl, int nTw, int nTh, int nCx, int nCy,
                                            int nStep, const unsigned char* puchTmplMask)
{
    const int st = nStep >= 2 ? nStep : 1;
    const int nX0 = nCx - nTw / 2;
    const int nY0 = nCy - nTh / 2;
    // Template columns whose image column lies inside the image.
    const int nIn0 = std::max(0, -nX0);
    const int nIn1 = std::min(nTw, nWidth - nX0);
    int nUnion = 0;
    int nInter = 0;
    for (int j = 0; j < nTh; j += st)
    {
        const unsigned char* t = puchTmpl + static_cast<size_t>(j) * nTw;
        const unsigned char* m = puchTmplMask ? puchTmplMask + static_cast<size_t>(j) * nTw : nullptr;
        const int y = nY0 + j;
        const bool bRowInside = puchImg && y >= 0 && y < nHeight;
        const unsigned char* p = bRowInside ? puchImg + static_cast<size_t>(y) * nWidth + nX0 : nullptr;
        if (st == 1 && m == nullptr)
        {
            // Every column, no mask: three plain loops that vectorise.
            const int nA = bRowInside ? std::max(0, std::min(nIn0, nTw)) : nTw;
            const int nB = bRowInside ? std::max(nA, std::min(nIn1, nTw)) : nTw;
            int nRowUnion = 0;
            int nRowInter = 0;
            for (int i = 0; i < nA; ++i)
                nRowUnion += t[i] != 0;
            for (int i = nA; i < nB; ++i)
            {
                const int tSet = t[i] != 0;
                const int iSet = p[i] != 0;
                nRowUnion += tSet | iSet;
                nRowInter += tSet & iSet;
            }
            for (int i = nB; i < nTw; ++i)
                nRowUnion += t[i] != 0;
            nUnion += nRowUnion;
            nInter += nRowInter;
            continue;
        }
        for (int i = 0; i < nTw; i += st)
        {
            if (m && !m[i])
                continue;
            const int tSet = t[i] != 0;
            const int iSet = (bRowInside && i >= nIn0 && i < nIn1) ? p[i] != 0 : 0;
            nUnion += tSet | iSet;
            nInter += tSet & iSet;
        }
    }
    return static_cast<float>(nInter) / static_cast<float>(nUnion);
}

void PictureMatch::ReProjectFromMonoMatch(unsigned char* puchOut, const unsigned char* puchImg, int nWidth,
                                          int nHeight, int nX, int nY, int nRw, int nRh,
                                          const unsigned char* puchTmpl, int nTw, int nTh,
                                          const unsigned char* puchMask, const unsigned char* puchTmplMask,
                                          int nSampleStep, int nAcceleration)
{
    if (!puchOut || !puchImg || !puchTmpl || nWidth < 1 || nHeight < 1)
        return;
    const int nStep = nSampleStep < 1 ? 1 : nSampleStep;
    if (!puchTmplMask && windowSumsFit(nWidth, nHeight, nTw, nTh))
    {
        MonoRunCounts cCounts(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nStep,
                              frameGrid(nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, nAcceleration));
        projectFrame(puchOut, nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, puchMask, nAcceleration,
                     [&](int cx, int cy) {
                         const int v = cCounts.value(cx, cy);
                         if (v >= 0)
                             return v;
                         const float s = getMonoMatchCoefficient(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, cx,
                                                                 cy, nStep, nullptr);
                         return s > 0.0f ? scoreByte(s) : 0;
                     });
        return;
    }
    projectFrame(puchOut, nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, puchMask, nAcceleration, [&](int cx, int cy) {
        const float s =
            getMonoMatchCoefficient(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, cx, cy, nStep, puchTmplMask);
        // An empty union (NaN) maps to 0.
        return s > 0.0f ? scoreByte(s) : 0;
    });
}

void PictureMatch::ReProjectFromHistogram(unsigned char* puchOut, const unsigned char* puchImg, int nWidth,
                                          int nHeight, int nX, int nY, int nRw, int nRh,
                                          const unsigned char* puchTmpl, const unsigned char* puchTmplMask, int nTw,
                                          int nTh, int nBins, float fCut, int nAcceleration)
{
    if (!puchOut || nWidth < 1 || nHeight < 1)
        return;
    std::memset(puchOut, 0, areaOf(nWidth, nHeight));
    if (!puchImg || !puchTmpl)
        return;
    nBins = std::min(std::max(nBins, 2), 256);
    nAcceleration = std::min(std::max(nAcceleration, 0), 5);
    const int nHalfW = nTw / 2;
    const int nHalfH = nTh / 2;
    if (!(nHalfW > 3 && nHalfH > 3))
        return;
    const int nLimit = static_cast<int>(static_cast<float>(nTw * nTh) * fCut);

    int tmpl256[256] = {};
    for (size_t i = 0, n = areaOf(nTw, nTh); i < n; ++i)
    {
        if (!puchTmplMask || puchTmplMask[i])
            ++tmpl256[puchTmpl[i]];
    }
    int tmplBins[256];
    clipBinsProjection(tmpl256, nLimit, nBins, tmplBins);

    const int nWinW = 2 * nHalfW + 1;
    const int nWinH = 2 * nHalfH + 1;
    int win[256];
    int winBins[256];
    int nRowY = -1;
    int nLastX = 0;
    auto addColumn = [&](int c, int cy, int d) {
        const unsigned char* p = puchImg + static_cast<size_t>(cy - nHalfH) * nWidth + c;
        for (int r = 0; r < nWinH; ++r, p += nWidth)
            win[*p] += d;
    };
    auto recount = [&](int cx, int cy) {
        std::fill(win, win + 256, 0);
        for (int r = 0; r < nWinH; ++r)
        {
            const unsigned char* p = puchImg + static_cast<size_t>(cy - nHalfH + r) * nWidth + (cx - nHalfW);
            const unsigned char* m =
                (puchTmplMask && r < nTh) ? puchTmplMask + static_cast<size_t>(r) * nTw : nullptr;
            for (int c = 0; c < nWinW; ++c)
            {
                if (m && c < nTw && !m[c])
                    continue;
                ++win[p[c]];
            }
        }
    };
    auto value = [&](int cx, int cy) {
        if (puchTmplMask || cy != nRowY || cx - nLastX >= nWinW)
        {
            recount(cx, cy);
        }
        else
        {
            // Slide the window from nLastX to cx: columns leave on the left
            // and enter on the right.
            for (int c = nLastX - nHalfW; c < cx - nHalfW; ++c)
                addColumn(c, cy, -1);
            for (int c = nLastX + nHalfW + 1; c <= cx + nHalfW; ++c)
                addColumn(c, cy, +1);
        }
        nRowY = cy;
        nLastX = cx;
        clipBinsProjection(win, nLimit, nBins, winBins);
        const float s = matchHistogram(nBins, winBins, tmplBins);
        const int v = s > 0.0f ? scoreByte(s) : 0;
        return std::min(std::max(v, 0), 255);
    };
    projectFrame(puchOut, nWidth, nHeight, nX, nY, nRw, nRh, nTw, nTh, nullptr, nAcceleration, value);
}

// ===========================================================================
// Perceptual hash

namespace
{

// 64 reduced cell means (mean / 4) of a clamped region, and their bits.
unsigned long long hashRegion(const unsigned char* puchImg, int nWidth, int nHeight, int nLeft, int nTop, int nRight,
                              int nBottom)
{
    // A region wholly left of or above the image shrinks to its first column or row.
    nRight = std::max(std::min(nRight, nWidth - 1), 0);
    nBottom = std::max(std::min(nBottom, nHeight - 1), 0);
    nLeft = std::min(std::max(nLeft, 0), nRight);
    nTop = std::min(std::max(nTop, 0), nBottom);
    const int nW = nRight - nLeft + 1;
    const int nH = nBottom - nTop + 1;
    long long sums[64] = {};
    int counts[64] = {};
    std::vector<int> cellCol(static_cast<size_t>(nW));
    const double fCellW = nW * 0.125;
    const double fCellH = nH * 0.125;
    for (int c = 0; c < nW; ++c)
        cellCol[static_cast<size_t>(c)] = std::min(static_cast<int>(c / fCellW), 7);
    for (int r = 0; r < nH; ++r)
    {
        const int nCellRow = std::min(static_cast<int>(r / fCellH), 7);
        const unsigned char* p = puchImg + static_cast<size_t>(nTop + r) * nWidth + nLeft;
        long long* s = sums + nCellRow * 8;
        int* n = counts + nCellRow * 8;
        for (int c = 0; c < nW; ++c)
        {
            const int k = cellCol[static_cast<size_t>(c)];
            s[k] += p[c];
            ++n[k];
        }
    }
    int reduced[64];
    int nTotal = 0;
    for (int k = 0; k < 64; ++k)
    {
        const long long nMean = sums[k] / (counts[k] == 0 ? 1 : counts[k]);
        reduced[k] = static_cast<int>(static_cast<double>(nMean) * 0.00390625 * 64);
        nTotal += reduced[k];
    }
    const int nAverage = nTotal / 64;
    unsigned long long bits = 0;
    for (int k = 0; k < 64; ++k)
    {
        if (reduced[k] >= nAverage)
            bits |= 1ull << k;
    }
    return bits;
}

} // namespace

float PictureMatch::comparePicturePHA(const unsigned char* puchA, int nWidthA, int nHeightA, int nLeft, int nTop,
                                      int nRight, int nBottom, const unsigned char* puchB, int nWidthB,
                                      int nHeightB, int nLeft2, int nTop2, int nRight2, int nBottom2)
{
    if (!puchA || !puchB || nWidthA < 1 || nHeightA < 1 || nWidthB < 1 || nHeightB < 1)
        return 0.0f;
    const unsigned long long a = hashRegion(puchA, nWidthA, nHeightA, nLeft, nTop, nRight, nBottom);
    const unsigned long long b = hashRegion(puchB, nWidthB, nHeightB, nLeft2, nTop2, nRight2, nBottom2);
    unsigned long long d = a ^ b;
    int nDiff = 0;
    for (; d; d &= d - 1)
        ++nDiff;
    return 1.0f - static_cast<float>(nDiff) / 64.0f;
}

} // namespace Nivo

// ===========================================================================
// Turned binary template search

namespace Nivo
{

namespace
{

// Share of template pixels agreeing (both set or both clear) with the image
// under the template centred at (px, py) and turned by fAngle degrees;
// template pixels landing outside the image do not agree.
float subMonoScore(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl, int nTw,
                   int nTh, int nPx, int nPy, float fAngle)
{
    const float fRad = fAngle / 180.0f * GlobalValue::PiMatch;
    const float fCos = std::cos(fRad);
    const float fSin = std::sin(fRad);
    const float fHalfW = static_cast<float>(nTw) / 2.0f;
    const float fHalfH = static_cast<float>(nTh) / 2.0f;
    int nEqual = 0;
    for (int j = 0; j < nTh; ++j)
    {
        const float dy = static_cast<float>(j) - fHalfH;
        const float fRowX = static_cast<float>(nPx) - dy * fSin;
        const float fRowY = static_cast<float>(nPy) + dy * fCos;
        const unsigned char* t = puchTmpl + static_cast<size_t>(j) * nTw;
        for (int i = 0; i < nTw; ++i)
        {
            const float dx = static_cast<float>(i) - fHalfW;
            const float fx = fRowX + dx * fCos;
            const float fy = fRowY + dx * fSin;
            if (!(fx > -1.0f && fy > -1.0f))
                continue;
            const int x = static_cast<int>(fx);
            const int y = static_cast<int>(fy);
            if (x < 0 || y < 0 || x >= nWidth || y >= nHeight)
                continue;
            nEqual += (t[i] != 0) == (puchImg[static_cast<size_t>(y) * nWidth + x] != 0);
        }
    }
    return static_cast<float>(nEqual) / static_cast<float>(nTw * nTh);
}

// Reduction by f: a pixel is 1 when fewer than half of its f x f pixels are 0.
void reduceMono(const unsigned char* puchSrc, int nWidth, unsigned char* puchDst, int nDstW, int nDstH, int f)
{
    for (int y = 0; y < nDstH; ++y)
    {
        for (int x = 0; x < nDstW; ++x)
        {
            int nZero = 0;
            for (int r = 0; r < f; ++r)
            {
                const unsigned char* p = puchSrc + static_cast<size_t>(y * f + r) * nWidth + static_cast<size_t>(x) * f;
                for (int c = 0; c < f; ++c)
                    nZero += p[c] == 0;
            }
            puchDst[static_cast<size_t>(y) * nDstW + x] = 2 * nZero < f * f;
        }
    }
}

} // namespace

size_t PictureMatch::subMonoWorkSize(int nWidth, int nHeight, int nTmplWidth, int nTmplHeight)
{
    if (nWidth < 1 || nHeight < 1 || nTmplWidth < 1 || nTmplHeight < 1)
        return 0;
    return areaOf(nWidth, nHeight) + areaOf(nTmplWidth, nTmplHeight);
}

float PictureMatch::findSubMono(unsigned char* puchWork, const unsigned char* puchImg, int nWidth, int nHeight,
                                const unsigned char* puchTmpl, int nTw, int nTh, float* pfResult)
{
    if (pfResult)
        pfResult[0] = pfResult[1] = pfResult[2] = 0.0f;
    if (!puchWork || !puchImg || !puchTmpl || !pfResult || nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1 ||
        areaOf(nTw, nTh) > areaOf(nWidth, nHeight))
        return 0.0f;

    // Reduced copies in work: image first, template after it.
    const long long nArea = static_cast<long long>(nTw) * nTh;
    int f = 1;
    if (nArea / 4 > 1600)
    {
        int s = 1;
        while ((nArea >> (2 * s + 2)) > 1600)
            ++s;
        f = 1 << s;
    }
    const int nRw = nWidth / f;
    const int nRh = nHeight / f;
    const int nRtw = nTw / f;
    const int nRth = nTh / f;
    unsigned char* puchRImg = puchWork;
    unsigned char* puchRTmpl = puchWork + areaOf(nRw, nRh);
    if (f == 1)
    {
        std::memcpy(puchRImg, puchImg, areaOf(nWidth, nHeight));
        std::memcpy(puchRTmpl, puchTmpl, areaOf(nTw, nTh));
    }
    else
    {
        reduceMono(puchImg, nWidth, puchRImg, nRw, nRh, f);
        reduceMono(puchTmpl, nTw, puchRTmpl, nRtw, nRth, f);
    }
    const int R = std::max(1, static_cast<int>(static_cast<float>(f) * 0.66f));

    // Coarse scan with score-dependent steps.
    float fBest = -1.0f;
    int nStartX = 0;
    int nStartY = 0;
    const float fArea = static_cast<float>(nRtw * nRth);
    for (int cy = nRth / 2; cy < nRh - nRth / 2;)
    {
        float fRowBest = 0.0f;
        for (int cx = nRtw / 2; cx < nRw - nRtw / 2;)
        {
            int nEqual = 0;
            for (int j = 0; j < nRth; ++j)
            {
                const unsigned char* t = puchRTmpl + static_cast<size_t>(j) * nRtw;
                const unsigned char* p = puchRImg + static_cast<size_t>(cy - nRth / 2 + j) * nRw + (cx - nRtw / 2);
                for (int i = 0; i < nRtw; ++i)
                    nEqual += (t[i] != 0) == (p[i] != 0);
            }
            const float fScore = static_cast<float>(nEqual) / fArea;
            if (fScore > fBest)
            {
                fBest = fScore;
                nStartX = cx * f;
                nStartY = cy * f;
            }
            fRowBest = std::max(fRowBest, fScore);
            cx += std::max(1, static_cast<int>((1.0f - fScore) * 5.0f));
        }
        cy += std::max(1, static_cast<int>((1.0f - fRowBest) * 5.0f)) + 1;
    }

    // Fine search at full size: shifts, then angle passes of shrinking steps.
    int nPx = nStartX;
    int nPy = nStartY;
    float fAngle = 0.0f;
    auto shiftSearch = [&]() {
        float fShiftBest = 0.0f;
        const int nCx = nPx;
        const int nCy = nPy;
        for (int dx = -R; dx <= R; ++dx)
        {
            for (int dy = -R; dy <= R; ++dy)
            {
                const float v =
                    subMonoScore(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nCx + dx, nCy + dy, fAngle);
                if (v > fShiftBest)
                {
                    fShiftBest = v;
                    nPx = nCx + dx;
                    nPy = nCy + dy;
                }
            }
        }
    };
    auto anglePass = [&](float fStep, int nHalfCount) {
        float fPassBest = 0.0f;
        const float fCentre = fAngle;
        for (int k = -nHalfCount; k <= nHalfCount; ++k)
        {
            const float a = fCentre + static_cast<float>(k) * fStep;
            const float v = subMonoScore(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nPx, nPy, a);
            if (v > fPassBest)
            {
                fPassBest = v;
                fAngle = a;
            }
        }
        return fPassBest;
    };
    shiftSearch();
    anglePass(1.0f, 2);
    shiftSearch();
    anglePass(0.3f, 2);
    shiftSearch();
    const float fScore = anglePass(0.1f, 2);

    pfResult[0] = static_cast<float>(nPx);
    pfResult[1] = static_cast<float>(nPy);
    pfResult[2] = fAngle;
    return fScore;
}

} // namespace Nivo
