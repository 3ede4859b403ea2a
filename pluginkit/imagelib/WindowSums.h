#ifndef NIVO_WINDOWSUMS_H
#define NIVO_WINDOWSUMS_H

// Window sums shared by the correlation and binary-overlap maps and searches:
// per-column totals over a band of rows turned into window sums along a row
// of centres, and the sampled template values with their sums.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Nivo
{
namespace windowsums
{

// Sums over the windows of one row of centres: per column the sum of f(v)
// over the window's sampled rows, then running totals across every
// colStep-th column, so that a window's sum over its sampled columns is the
// difference of two totals.
class ColumnTotals
{
public:
    explicit ColumnTotals(int nWidth) : m_vCol(static_cast<size_t>(nWidth)) {}

    // f(v) of rows top, top + rowStep, ... (nRows of them), totals over
    // columns colStep apart; f(255) x nRows stays within 32 bits. Only
    // columns from .. to - 1 are summed: windows must lie among them.
    template <typename F>
    void load(const unsigned char* puchImg, int nWidth, int nTop, int nRows, int nRowStep, int nColStep, F f,
              int nFrom = 0, int nTo = -1)
    {
        if (nTo < 0)
            nTo = nWidth;
        std::uint32_t* pCol = m_vCol.data();
        std::fill(pCol + nFrom, pCol + nTo, 0u);
        for (int j = 0; j < nRows; ++j)
        {
            const unsigned char* p = puchImg + static_cast<std::ptrdiff_t>(nTop + j * nRowStep) * nWidth;
            for (int x = nFrom; x < nTo; ++x)
                pCol[x] += f(static_cast<std::uint32_t>(p[x]));
        }
        m_cBand = Band{puchImg, nWidth, nTop, nRows, nRowStep, nFrom, nTo};
        totals(nColStep);
    }

    // The band of the last load one row step lower (the caller keeps its
    // last row inside the picture), with the same f: its first row leaves,
    // the row below its last enters.
    template <typename F>
    void next(F f)
    {
        const Band b = m_cBand; // a copy: the stores below cannot change its bounds
        const unsigned char* pOut = b.puchImg + static_cast<std::ptrdiff_t>(b.nTop) * b.nWidth;
        const unsigned char* pIn =
            b.puchImg + (static_cast<std::ptrdiff_t>(b.nTop) + static_cast<std::ptrdiff_t>(b.nRows) * b.nRowStep) *
                            b.nWidth;
        std::uint32_t* pCol = m_vCol.data();
        // Wrapping 32-bit steps: the new totals are exact.
        for (int x = b.nFrom; x < b.nTo; ++x)
            pCol[x] = pCol[x] - f(static_cast<std::uint32_t>(pOut[x])) + f(static_cast<std::uint32_t>(pIn[x]));
        m_cBand.nTop += b.nRowStep;
        totals(m_nColStep);
    }

    // The first row of the last load's band (moved by next).
    int top() const { return m_cBand.nTop; }

    // The sum over columns left, left + colStep, ... (nCols of them).
    long long window(int nLeft, int nCols) const
    {
        return m_vPre[static_cast<size_t>(nLeft) + static_cast<size_t>(nCols) * static_cast<size_t>(m_nColStep)] -
               m_vPre[static_cast<size_t>(nLeft)];
    }

private:
    struct Band
    {
        const unsigned char* puchImg;
        int nWidth, nTop, nRows, nRowStep, nFrom, nTo;
    };

    // Running totals of the column sums from the band's first column.
    void totals(int nColStep)
    {
        const Band b = m_cBand;
        const std::uint32_t* pCol = m_vCol.data();
        m_nColStep = nColStep;
        m_vPre.resize(static_cast<size_t>(b.nWidth) + static_cast<size_t>(nColStep));
        std::fill(m_vPre.begin() + b.nFrom, m_vPre.begin() + std::min(b.nFrom + nColStep, b.nTo + nColStep), 0);
        long long* pPre = m_vPre.data();
        if (nColStep == 1)
        {
            // The running total in a register, not read back from the store.
            long long nTotal = 0;
            for (int x = b.nFrom; x < b.nTo; ++x)
            {
                nTotal += pCol[x];
                pPre[x + 1] = nTotal;
            }
        }
        else
            for (int x = b.nFrom; x < b.nTo; ++x)
                pPre[x + nColStep] = pPre[x] + pCol[x];
    }

    std::vector<std::uint32_t> m_vCol;
    std::vector<long long> m_vPre;
    int m_nColStep = 1;
    Band m_cBand{nullptr, 0, 0, 0, 1, 0, 0};
};

// The template's every step-th row and column (from 0), widened, and its
// sums.
struct SampledValues
{
    int nCols = 0;
    int nRows = 0;
    std::vector<std::int16_t> vValues; // nRows x nCols
    long long nSum = 0;
    long long nSumSquares = 0;

    SampledValues(const unsigned char* puchTmpl, int nTw, int nTh, int nStep, bool bSetOnly)
        : nCols((nTw + nStep - 1) / nStep), nRows((nTh + nStep - 1) / nStep)
    {
        vValues.reserve(static_cast<size_t>(nCols) * static_cast<size_t>(nRows));
        for (int jj = 0; jj < nRows; ++jj)
            for (int ii = 0; ii < nCols; ++ii)
            {
                const int v = puchTmpl[static_cast<std::ptrdiff_t>(jj) * nStep * nTw + ii * nStep];
                const std::int16_t t = static_cast<std::int16_t>(bSetOnly ? v != 0 : v);
                vValues.push_back(t);
                nSum += t;
                nSumSquares += static_cast<long long>(t) * t;
            }
    }
    const std::int16_t* row(int jj) const { return vValues.data() + static_cast<std::ptrdiff_t>(jj) * nCols; }
    // The column step of the running totals: the step, or 1 for a single
    // sampled column (whatever the step, which may be huge).
    int columnStep(int nStep) const { return nCols > 1 ? nStep : 1; }
};

} // namespace windowsums
} // namespace Nivo

#endif
