#include "PictureMatch.h"

#include "CorrelationSums.h"

#include "Global.h"
#include "ImageView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace Nivo
{

namespace
{

// Spreads and score steps are compared against single-precision epsilon.
using correlation::SCORE_EPSILON;
using correlation::correlationOf;
// Pixels handled together by the vectorised loops.
constexpr int BLOCK = 256;

struct Turn
{
    float c;
    float s;
};

Turn turnOf(float fAngle)
{
    const float fRad = fAngle / 180.0f * GlobalValue::PiMatch;
    return Turn{std::cos(fRad), std::sin(fRad)};
}

// Byte offsets y * w + x of a buffer of w x h bytes stay within int.
bool indexFits(int nWidth, int nHeight)
{
    return static_cast<long long>(nWidth) * nHeight <= INT_MAX;
}

// ===========================================================================
// Correlation coefficient

// Scratch of n elements on the stack up to N, on the heap beyond.
template <typename T, size_t N>
class SmallBuffer
{
public:
    explicit SmallBuffer(size_t n)
    {
        if (n > N)
        {
            m_v.resize(n);
            m_p = m_v.data();
        }
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;
    T* data() { return m_p; }
    T& operator[](size_t i) { return m_p[i]; }
    const T& operator[](size_t i) const { return m_p[i]; }

private:
    T m_a[N];
    std::vector<T> m_v;
    T* m_p = m_a;
};

// The template pixels on every step-th row and column, row by row: template
// values and take-part flags (non-zero: the pixel takes part; the mask bytes
// themselves, or 1 without a mask) of one sampled row, compacted when the
// step is above 1.
class SampledTemplate
{
public:
    SampledTemplate(const unsigned char* puchTmpl, const unsigned char* puchMask, int nTw, int nTh, int nStep)
        : m_puchTmpl(puchTmpl), m_puchMask(puchMask), m_nTw(nTw), m_nStep(nStep),
          m_nCols((nTw + nStep - 1) / nStep), m_nRows((nTh + nStep - 1) / nStep), m_vValues(static_cast<size_t>(m_nCols)),
          m_vFlags(static_cast<size_t>(m_nCols))
    {
        if (nStep > 1 || puchMask == nullptr)
            std::fill(m_vFlags.data(), m_vFlags.data() + m_nCols, static_cast<unsigned char>(1));
    }

    int cols() const { return m_nCols; }
    int rows() const { return m_nRows; }

    // Sampled row jj (template row jj x step): values and flags of cols() pixels.
    void row(int jj, const unsigned char*& puchValues, const unsigned char*& puchFlags)
    {
        const std::ptrdiff_t nOffset = static_cast<std::ptrdiff_t>(jj) * m_nStep * m_nTw;
        const unsigned char* t = m_puchTmpl + nOffset;
        const unsigned char* m = m_puchMask != nullptr ? m_puchMask + nOffset : nullptr;
        if (m_nStep == 1)
        {
            puchValues = t;
            puchFlags = m != nullptr ? m : m_vFlags.data();
            return;
        }
        for (int ii = 0; ii < m_nCols; ++ii)
            m_vValues[ii] = t[static_cast<std::ptrdiff_t>(ii) * m_nStep];
        if (m != nullptr)
            for (int ii = 0; ii < m_nCols; ++ii)
                m_vFlags[ii] = m[static_cast<std::ptrdiff_t>(ii) * m_nStep];
        puchValues = m_vValues.data();
        puchFlags = m_vFlags.data();
    }

private:
    const unsigned char* m_puchTmpl;
    const unsigned char* m_puchMask;
    int m_nTw;
    int m_nStep;
    int m_nCols;
    int m_nRows;
    SmallBuffer<unsigned char, 512> m_vValues;
    SmallBuffer<unsigned char, 512> m_vFlags;
};

// The image values under the sampled template pixels of a placement (template
// centred at (cx, cy), turned by an angle): pixel (i, j) lies on row
// (int)((cy + cos dy) + sin dx) and column (int)((cx + cos dx) - sin dy), with
// dx = i - tw x 0.5 and dy = j - th x 0.5; a pixel outside the image gets -1.
class Placement
{
public:
    Placement(const unsigned char* puchImg, int nWidth, int nHeight, int nTw, int nTh, int nCx, int nCy, int nStep,
              float fAngle)
        : m_puchImg(puchImg), m_nWidth(nWidth), m_nHeight(nHeight), m_nTh(nTh), m_nCy(nCy), m_nStep(nStep),
          m_nCols((nTw + nStep - 1) / nStep), m_cTurn(turnOf(fAngle)), m_vColC(static_cast<size_t>(m_nCols)),
          m_vColS(static_cast<size_t>(m_nCols)), m_vColIdx(static_cast<size_t>(m_nCols))
    {
        const float fHalfW = static_cast<float>(nTw) * 0.5f;
        for (int ii = 0; ii < m_nCols; ++ii)
        {
            const float dx = static_cast<float>(ii * nStep) - fHalfW;
            m_vColC[ii] = static_cast<float>(nCx) + m_cTurn.c * dx;
            m_vColS[ii] = m_cTurn.s * dx;
        }
        // Unturned: sin is exactly 0, so the row depends on j alone and the
        // column on i alone (adding or subtracting a zero changes no sum).
        m_bUpright = m_cTurn.s == 0.0f;
        if (m_bUpright)
        {
            const float fW = static_cast<float>(nWidth);
            bool bRun = nStep == 1;
            for (int ii = 0; ii < m_nCols; ++ii)
            {
                const float f = m_vColC[ii];
                m_vColIdx[ii] = f > -1.0f && f < fW ? static_cast<int>(f) : -1;
                if (m_vColIdx[ii] < 0 || m_vColIdx[ii] != m_vColIdx[0] + ii)
                    bRun = false;
            }
            m_bRun = bRun;
            // Rows grow by 1 with j (cos is 1): the first and last decide.
            if (m_bRun && m_nStep == 1)
            {
                const float fFirst = rowOf(0), fLast = rowOf(nTh - 1);
                m_bWholeRun = fFirst >= 0.0f && fLast < static_cast<float>(nHeight) &&
                              static_cast<int>(fLast) - static_cast<int>(fFirst) == nTh - 1;
            }
        }
    }

    // Unturned, step 1, every template pixel inside the image on consecutive
    // columns and rows: row j of the template lies on runRow(j) .. + tw.
    bool wholeRun() const { return m_bWholeRun; }
    const unsigned char* runRow(int j) const
    {
        return m_puchImg + static_cast<std::ptrdiff_t>(static_cast<int>(rowOf(j))) * m_nWidth + m_vColIdx[0];
    }

    // Values (or -1) of sampled row jj into pshValues[0 .. cols).
    void row(int jj, std::int16_t* pshValues) const
    {
        const int nCols = m_nCols;
        const float dy = static_cast<float>(jj * m_nStep) - static_cast<float>(m_nTh) * 0.5f;
        const float fRowC = rowOf(jj * m_nStep);
        if (m_bUpright)
        {
            if (!(fRowC > -1.0f && fRowC < static_cast<float>(m_nHeight)))
            {
                std::fill(pshValues, pshValues + nCols, static_cast<std::int16_t>(-1));
                return;
            }
            const unsigned char* p = m_puchImg + static_cast<std::ptrdiff_t>(static_cast<int>(fRowC)) * m_nWidth;
            if (m_bRun)
            {
                p += m_vColIdx[0];
                for (int ii = 0; ii < nCols; ++ii)
                    pshValues[ii] = p[ii];
            }
            else
            {
                for (int ii = 0; ii < nCols; ++ii)
                    pshValues[ii] = m_vColIdx[ii] >= 0 ? p[m_vColIdx[ii]] : static_cast<std::int16_t>(-1);
            }
            return;
        }
        const float fRowS = m_cTurn.s * dy;
        const float fW = static_cast<float>(m_nWidth);
        const float fH = static_cast<float>(m_nHeight);
        int anIdx[BLOCK];
        int anOk[BLOCK];
        for (int k0 = 0; k0 < nCols; k0 += BLOCK)
        {
            const int m = std::min(BLOCK, nCols - k0);
            const float* pfC = &m_vColC[static_cast<size_t>(k0)];
            const float* pfS = &m_vColS[static_cast<size_t>(k0)];
            for (int k = 0; k < m; ++k)
            {
                const float fc = pfC[k] - fRowS;
                const float fr = fRowC + pfS[k];
                const int nOk = (fc > -1.0f) & (fc < fW) & (fr > -1.0f) & (fr < fH);
                const int x = static_cast<int>(nOk != 0 ? fc : 0.0f);
                const int y = static_cast<int>(nOk != 0 ? fr : 0.0f);
                anOk[k] = nOk;
                anIdx[k] = y * m_nWidth + x;
            }
            std::int16_t* v = pshValues + k0;
            for (int k = 0; k < m; ++k)
                v[k] = anOk[k] != 0 ? static_cast<std::int16_t>(m_puchImg[anIdx[k]]) : static_cast<std::int16_t>(-1);
        }
    }

private:
    // cy + cos dy of template row j.
    float rowOf(int j) const
    {
        return static_cast<float>(m_nCy) + m_cTurn.c * (static_cast<float>(j) - static_cast<float>(m_nTh) * 0.5f);
    }

    const unsigned char* m_puchImg;
    int m_nWidth;
    int m_nHeight;
    int m_nTh;
    int m_nCy;
    int m_nStep;
    int m_nCols;
    Turn m_cTurn;
    SmallBuffer<float, 512> m_vColC;
    SmallBuffer<float, 512> m_vColS;
    SmallBuffer<int, 512> m_vColIdx;
    bool m_bUpright = false;
    bool m_bRun = false;
    bool m_bWholeRun = false;
};

// Sums of a x a, b x b and a x b over n 16-bit values (|value| <= 255, so a
// block of BLOCK products stays within 32 bits); a plain loop of 16-bit
// products that vectorises as multiply-and-add pairs.
inline void addProducts(const std::int16_t* a, const std::int16_t* b, int n, long long& nAA, long long& nBB,
                        long long& nAB)
{
    for (int k0 = 0; k0 < n; k0 += BLOCK)
    {
        const int m = std::min(BLOCK, n - k0);
        int x = 0, y = 0, z = 0;
        for (int k = k0; k < k0 + m; ++k)
        {
            x += a[k] * a[k];
            y += b[k] * b[k];
            z += a[k] * b[k];
        }
        nAA += x;
        nBB += y;
        nAB += z;
    }
}

inline long long sum16(const std::int16_t* a, int n)
{
    long long s = 0;
    for (int k0 = 0; k0 < n; k0 += BLOCK)
    {
        const int m = std::min(BLOCK, n - k0);
        int x = 0;
        for (int k = k0; k < k0 + m; ++k)
            x += a[k];
        s += x;
    }
    return s;
}

// The terms of a block of m sampled pixels as 16-bit values: take-part flag
// (0/1), take-part-and-inside flag, template value where the pixel takes
// part, image value where it takes part and lies inside, template value
// there (0 elsewhere). Plain element-wise loops that vectorise.
struct BlockTerms
{
    std::int16_t w[BLOCK];
    std::int16_t wi[BLOCK];
    std::int16_t t[BLOCK];
    std::int16_t i[BLOCK];
    std::int16_t tIn[BLOCK];

    void fill(const std::int16_t* v, const unsigned char* puchT, const unsigned char* puchF, int m)
    {
        // Flags as 0/1 and masks as 0/-1, so that the loop has no branches.
        for (int k = 0; k < m; ++k)
        {
            const std::int16_t nW = static_cast<std::int16_t>(puchF[k] != 0);
            const std::int16_t nWi = static_cast<std::int16_t>(nW & (v[k] >= 0));
            const std::int16_t nT = puchT[k];
            w[k] = nW;
            wi[k] = nWi;
            t[k] = static_cast<std::int16_t>(nT & -nW);
            i[k] = static_cast<std::int16_t>(v[k] & -nWi);
            tIn[k] = static_cast<std::int16_t>(nT & -nWi);
        }
    }
};

// Counts and sums behind the two means: pixels taking part, those inside,
// template values, image values.
struct MeanSums
{
    long long nAll = 0, nIn = 0, nSumT = 0, nSumI = 0;

    void add(const BlockTerms& b, int m)
    {
        nAll += sum16(b.w, m);
        nIn += sum16(b.wi, m);
        nSumT += sum16(b.t, m);
        nSumI += sum16(b.i, m);
    }
};

// Walks the sampled rows of a placement in blocks: the image values of
// sampled row jj go to fnStore(jj) (room for a row), each block's terms to
// fnBlock(terms, m).
template <class StoreFn, class BlockFn>
void walkBlocks(SampledTemplate& cTmpl, const Placement& cPlace, StoreFn fnStore, BlockFn fnBlock)
{
    BlockTerms cTerms;
    const int nCols = cTmpl.cols();
    for (int jj = 0; jj < cTmpl.rows(); ++jj)
    {
        std::int16_t* v = fnStore(jj);
        cPlace.row(jj, v);
        const unsigned char* t;
        const unsigned char* f;
        cTmpl.row(jj, t, f);
        for (int k0 = 0; k0 < nCols; k0 += BLOCK)
        {
            const int m = std::min(BLOCK, nCols - k0);
            cTerms.fill(v + k0, t + k0, f + k0, m);
            fnBlock(cTerms, m);
        }
    }
}

// Sums over a whole-run placement (every template pixel inside, no mask):
// image values I and template values T row by row, straight from the rows.
struct RunSums
{
    long long nSumI = 0, nSumII = 0, nSumIT = 0, nSumT = 0, nSumTT = 0;

    void add(const unsigned char* puchI, const unsigned char* puchT, int n)
    {
        for (int k0 = 0; k0 < n; k0 += BLOCK)
        {
            const int m = std::min(BLOCK, n - k0);
            int a = 0, b = 0, c = 0, d = 0, e = 0;
            for (int k = k0; k < k0 + m; ++k)
            {
                const int nI = puchI[k], nT = puchT[k];
                a += nI;
                b += nI * nI;
                c += nI * nT;
                d += nT;
                e += nT * nT;
            }
            nSumI += a;
            nSumII += b;
            nSumIT += c;
            nSumT += d;
            nSumTT += e;
        }
    }
};


bool coefficientArgumentsUsable(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl,
                                int nTw, int nTh)
{
    return puchImg != nullptr && puchTmpl != nullptr && nWidth >= 1 && nHeight >= 1 && nTw >= 1 && nTh >= 1 &&
           indexFits(nWidth, nHeight);
}

// The floored form: two passes (the means, then the deviations with the floor of 5).
float flooredCoefficient(SampledTemplate& cTmpl, const Placement& cPlace, const unsigned char* puchTmpl, int nTw,
                         int nTh, const unsigned char* puchMask)
{
    const int nCols = cTmpl.cols();
    const int nRows = cTmpl.rows();

    if (cPlace.wholeRun() && puchMask == nullptr)
    {
        // The template lies on a rectangle of the image: both passes read
        // the rows themselves.
        long long nSumI = 0, nSumT = 0;
        for (int j = 0; j < nTh; ++j)
        {
            const unsigned char* p = cPlace.runRow(j);
            const unsigned char* t = puchTmpl + static_cast<std::ptrdiff_t>(j) * nTw;
            int a = 0, b = 0;
            for (int k = 0; k < nTw; ++k)
            {
                a += p[k];
                b += t[k];
            }
            nSumI += a;
            nSumT += b;
        }
        const long long n = static_cast<long long>(nTw) * nTh;
        const std::int16_t shMt = static_cast<std::int16_t>(nSumT / n);
        const std::int16_t shMi = static_cast<std::int16_t>(nSumI / n);
        long long nSii = 0, nStt = 0, nSit = 0;
        for (int j = 0; j < nTh; ++j)
        {
            const unsigned char* p = cPlace.runRow(j);
            const unsigned char* t = puchTmpl + static_cast<std::ptrdiff_t>(j) * nTw;
            for (int k0 = 0; k0 < nTw; k0 += BLOCK)
            {
                const int m = std::min(BLOCK, nTw - k0);
                int x = 0, y = 0, z = 0;
                for (int k = k0; k < k0 + m; ++k)
                {
                    std::int16_t dt = static_cast<std::int16_t>(t[k] - shMt);
                    std::int16_t di = static_cast<std::int16_t>(p[k] - shMi);
                    dt = dt > -5 && dt < 5 ? static_cast<std::int16_t>(5) : dt;
                    di = di > -5 && di < 5 ? static_cast<std::int16_t>(5) : di;
                    x += di * di;
                    y += dt * dt;
                    z += di * dt;
                }
                nSii += x;
                nStt += y;
                nSit += z;
            }
        }
        return static_cast<float>(correlationOf(nSii, nStt, nSit));
    }

    // First pass: the image values under every sampled pixel, and the sums of
    // the means.
    SmallBuffer<std::int16_t, 4096> vValues(static_cast<size_t>(nCols) * nRows);
    MeanSums cMeans;
    walkBlocks(cTmpl, cPlace, [&](int jj) { return vValues.data() + static_cast<size_t>(jj) * nCols; },
               [&](const BlockTerms& b, int m) { cMeans.add(b, m); });
    const long long nAll = cMeans.nAll, nIn = cMeans.nIn, nSumT = cMeans.nSumT, nSumI = cMeans.nSumI;
    if (nAll == 0)
        return 0.0f;
    const int mt = static_cast<int>(nSumT / nAll);
    const int mi = nIn > 0 ? static_cast<int>(nSumI / nIn) : 0;

    // Second pass: deviations with the floor of 5 (0 for pixels that take no
    // part), then their products.
    const std::int16_t shMt = static_cast<std::int16_t>(mt);
    const std::int16_t shMi = static_cast<std::int16_t>(mi);
    long long nSii = 0, nStt = 0, nSit = 0;
    std::int16_t ashDi[BLOCK], ashDt[BLOCK];
    for (int jj = 0; jj < nRows; ++jj)
    {
        const std::int16_t* v = vValues.data() + static_cast<size_t>(jj) * nCols;
        const unsigned char* t;
        const unsigned char* f;
        cTmpl.row(jj, t, f);
        for (int k0 = 0; k0 < nCols; k0 += BLOCK)
        {
            const int m = std::min(BLOCK, nCols - k0);
            const unsigned char* pt = t + k0;
            const unsigned char* pf = f + k0;
            const std::int16_t* pv = v + k0;
            for (int k = 0; k < m; ++k)
            {
                std::int16_t dt = static_cast<std::int16_t>(pt[k] - shMt);
                std::int16_t di = pv[k] >= 0 ? static_cast<std::int16_t>(pv[k] - shMi) : static_cast<std::int16_t>(5);
                dt = dt > -5 && dt < 5 ? static_cast<std::int16_t>(5) : dt;
                di = di > -5 && di < 5 ? static_cast<std::int16_t>(5) : di;
                ashDt[k] = pf[k] != 0 ? dt : static_cast<std::int16_t>(0);
                ashDi[k] = pf[k] != 0 ? di : static_cast<std::int16_t>(0);
            }
            addProducts(ashDi, ashDt, m, nSii, nStt, nSit);
        }
    }
    return static_cast<float>(correlationOf(nSii, nStt, nSit));
}

// The integer form: one pass of exact sums, 255 as the deviation outside.
float integerCoefficient(SampledTemplate& cTmpl, const Placement& cPlace, const unsigned char* puchTmpl, int nTw,
                         int nTh, const unsigned char* puchMask)
{
    const int nCols = cTmpl.cols();

    if (cPlace.wholeRun() && puchMask == nullptr)
    {
        RunSums cSums;
        for (int j = 0; j < nTh; ++j)
            cSums.add(cPlace.runRow(j), puchTmpl + static_cast<std::ptrdiff_t>(j) * nTw, nTw);
        return static_cast<float>(correlation::wholeRunCoefficient(static_cast<long long>(nTw) * nTh, cSums.nSumI,
                                                                   cSums.nSumII, cSums.nSumIT, cSums.nSumT,
                                                                   cSums.nSumTT));
    }

    // One pass of exact integer sums; the deviation sums follow from them.
    // Per block: I (image value where the pixel takes part and lies inside,
    // else 0), T (template value where it takes part, else 0) and the
    // template value of the pixels inside.
    SmallBuffer<std::int16_t, 512> vRow(static_cast<size_t>(nCols));
    MeanSums cMeans;
    long long nSumTT = 0, nSumTIn = 0, nSumII = 0, nSumIT = 0;
    walkBlocks(cTmpl, cPlace, [&](int) { return vRow.data(); },
               [&](const BlockTerms& b, int m) {
                   cMeans.add(b, m);
                   addProducts(b.i, b.t, m, nSumII, nSumTT, nSumIT);
                   nSumTIn += sum16(b.tIn, m);
               });
    const long long nAll = cMeans.nAll, nIn = cMeans.nIn, nSumT = cMeans.nSumT, nSumI = cMeans.nSumI;
    if (nAll == 0)
        return 0.0f;
    const long long mt = nSumT / nAll;
    const long long mi = nIn > 0 ? nSumI / nIn : 0;
    const long long nOut = nAll - nIn;
    // Inside: sums of (I - mi)^2 and (I - mi)(T - mt); outside the image
    // deviation is 255.
    const long long nSii = nSumII - 2 * mi * nSumI + nIn * mi * mi + nOut * 255 * 255;
    const long long nStt = nSumTT - 2 * mt * nSumT + nAll * mt * mt;
    const long long nSit =
        nSumIT - mt * nSumI - mi * nSumTIn + nIn * mi * mt + 255 * ((nSumT - nSumTIn) - nOut * mt);
    return static_cast<float>(correlationOf(nSii, nStt, nSit));
}

float relativeCoefficient(bool bFloored, const unsigned char* puchImg, int nWidth, int nHeight,
                          const unsigned char* puchTmpl, int nTw, int nTh, int nCx, int nCy, int nStep,
                          const unsigned char* puchMask, float fAngle)
{
    if (nStep < 1)
        nStep = 1;
    if (!coefficientArgumentsUsable(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    SampledTemplate cTmpl(puchTmpl, puchMask, nTw, nTh, nStep);
    const Placement cPlace(puchImg, nWidth, nHeight, nTw, nTh, nCx, nCy, nStep, fAngle);
    return bFloored ? flooredCoefficient(cTmpl, cPlace, puchTmpl, nTw, nTh, puchMask)
                    : integerCoefficient(cTmpl, cPlace, puchTmpl, nTw, nTh, puchMask);
}

} // namespace

float PictureMatch::getRelativeCoefficient(const unsigned char* puchImg, int nWidth, int nHeight,
                                           const unsigned char* puchTmpl, int nTw, int nTh, int nCx, int nCy,
                                           int nStep, const unsigned char* puchMask, float fAngle)
{
    return relativeCoefficient(true, puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nCx, nCy, nStep, puchMask, fAngle);
}

float PictureMatch::getRelativeCoefficientInteger(const unsigned char* puchImg, int nWidth, int nHeight,
                                                  const unsigned char* puchTmpl, int nTw, int nTh, int nCx, int nCy,
                                                  int nStep, const unsigned char* puchMask, float fAngle)
{
    return relativeCoefficient(false, puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nCx, nCy, nStep, puchMask,
                               fAngle);
}

// ===========================================================================
// Pyramids

std::vector<PictureMatch::PyramidLevel> PictureMatch::buildPicturePyramid(const unsigned char* puchImg, int nWidth,
                                                                          int nHeight, unsigned char* puchBuf,
                                                                          int nLevels, const unsigned char* puchMask)
{
    std::vector<PyramidLevel> vLevels;
    if (puchImg == nullptr || puchBuf == nullptr || nWidth < 1 || nHeight < 1)
        return vLevels;
    // Beyond 32 halvings every size is 0; the records stop there.
    nLevels = std::min(std::max(nLevels, 1), 64);
    vLevels.reserve(static_cast<size_t>(nLevels));
    const std::ptrdiff_t w = nWidth;

    // Level 0: v + 1, 255 kept, 0 where the mask is 0.
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* s = puchImg + y * w;
        unsigned char* d = puchBuf + y * w;
        const unsigned char* m = puchMask != nullptr ? puchMask + y * w : nullptr;
        if (m == nullptr)
            for (int x = 0; x < nWidth; ++x)
                d[x] = static_cast<unsigned char>(s[x] + (s[x] != 255));
        else
            for (int x = 0; x < nWidth; ++x)
                d[x] = m[x] != 0 ? static_cast<unsigned char>(s[x] + (s[x] != 255)) : 0;
    }
    vLevels.push_back(PyramidLevel{0, 0, nWidth, nHeight});

    // Each further level: the floored mean of the 2 x 2 block below when all
    // four are non-zero, else 0; the columns right of it are 0.
    int nRow = nHeight, nPrevRow = 0, nPrevW = nWidth, nPrevH = nHeight;
    for (int k = 1; k < nLevels; ++k)
    {
        const int nW = nPrevW / 2;
        const int nH = nPrevH / 2;
        vLevels.push_back(PyramidLevel{0, nRow, nW, nH});
        for (int y = 0; y < nH; ++y)
        {
            const unsigned char* a = puchBuf + (nPrevRow + 2 * y) * w;
            const unsigned char* b = a + w;
            unsigned char* d = puchBuf + (nRow + y) * w;
            for (int x = 0; x < nW; ++x)
            {
                const unsigned p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], t = b[2 * x + 1];
                const bool bAll = (p != 0) & (q != 0) & (r != 0) & (t != 0);
                d[x] = bAll ? static_cast<unsigned char>((p + q + r + t) >> 2) : 0;
            }
            std::memset(d + nW, 0, static_cast<size_t>(nWidth - nW));
        }
        nPrevRow = nRow;
        nRow += nH;
        nPrevW = nW;
        nPrevH = nH;
    }
    std::memset(puchBuf + nRow * w, 0, static_cast<size_t>(2 * nHeight - nRow) * static_cast<size_t>(nWidth));
    return vLevels;
}

// ===========================================================================
// Pose search

namespace
{

// A pose's score as the search sees it: without samples, or with a side too
// flat for a correlation, each step of the search has its own fallback.
struct Evaluation
{
    bool bSamples = false;
    bool bFlat = false;
    double dScore = 0.0;
};

// Scores poses of one template pyramid level against the whole image pyramid.
// The level's template is thinned to every s-th row and column and kept as
// offsets from its centre ((twl - 1) / 2, (thl - 1) / 2) and values; per angle
// the products with cos and sin are formed once, so a pose costs two sums per
// pixel: u = (int)(((X + dx) + cos di) - sin dj), v = (int)((((row + Y) + dy) +
// cos dj) + sin di), which is the pose's formula term by term.
class PoseScorer
{
public:
    PoseScorer(const unsigned char* puchPyramid, int nWidth, int nHeight, const unsigned char* puchTmplPyramid,
               int nTw, bool bMono)
        : m_puchBuf(puchPyramid), m_nWidth(nWidth), m_nBufRows(2 * nHeight), m_puchTmpl(puchTmplPyramid), m_nTw(nTw),
          m_bMono(bMono)
    {
    }

    void prepareLevel(const PictureMatch::PyramidLevel& cTmplLevel, int s)
    {
        const int twl = cTmplLevel.nWidth;
        const int thl = cTmplLevel.nHeight;
        m_nCols = twl > 0 ? (twl + s - 1) / s : 0;
        m_nRows = thl > 0 && twl > 0 ? (thl + s - 1) / s : 0;
        const float fCx = static_cast<float>(twl - 1) * 0.5f;
        const float fCy = static_cast<float>(thl - 1) * 0.5f;
        m_vDi.resize(static_cast<size_t>(m_nCols));
        m_vDj.resize(static_cast<size_t>(m_nRows));
        for (int ii = 0; ii < m_nCols; ++ii)
            m_vDi[ii] = static_cast<float>(ii * s) - fCx;
        for (int jj = 0; jj < m_nRows; ++jj)
            m_vDj[jj] = static_cast<float>(jj * s) - fCy;
        m_vValues.resize(static_cast<size_t>(m_nCols) * m_nRows);
        m_vRowUsed.assign(static_cast<size_t>(m_nRows), 0);
        m_nSamples = 0;
        for (int jj = 0; jj < m_nRows; ++jj)
        {
            const unsigned char* t =
                m_puchTmpl + static_cast<std::ptrdiff_t>(cTmplLevel.nY + jj * s) * m_nTw;
            unsigned char* d = m_vValues.data() + static_cast<size_t>(jj) * m_nCols;
            int n = 0;
            for (int ii = 0; ii < m_nCols; ++ii)
            {
                d[ii] = t[static_cast<std::ptrdiff_t>(ii) * s];
                n += d[ii] != 0;
            }
            m_vRowUsed[jj] = n > 0;
            m_nSamples += n;
        }
        m_vCdi.resize(static_cast<size_t>(m_nCols));
        m_vSdi.resize(static_cast<size_t>(m_nCols));
        m_vP.resize(static_cast<size_t>(m_nCols));
        m_vCdj.resize(static_cast<size_t>(m_nRows));
        m_vSdj.resize(static_cast<size_t>(m_nRows));
        m_bAngleSet = false;
    }

    void setAngle(float fAngle)
    {
        if (m_bAngleSet && fAngle == m_fAngle)
            return;
        const Turn t = turnOf(fAngle);
        for (int ii = 0; ii < m_nCols; ++ii)
        {
            m_vCdi[ii] = t.c * m_vDi[ii];
            m_vSdi[ii] = t.s * m_vDi[ii];
        }
        for (int jj = 0; jj < m_nRows; ++jj)
        {
            m_vCdj[jj] = t.c * m_vDj[jj];
            m_vSdj[jj] = t.s * m_vDj[jj];
        }
        m_fAngle = fAngle;
        m_bAngleSet = true;
    }

    // The pose with fA = X + dx and fB = (levelRow + Y) + dy at the angle set last.
    Evaluation evaluate(float fA, float fB)
    {
        for (int ii = 0; ii < m_nCols; ++ii)
            m_vP[ii] = fA + m_vCdi[ii];
        const float fW = static_cast<float>(m_nWidth);
        const float fRows = static_cast<float>(m_nBufRows);
        long long n = 0, nSumI = 0, nSumT = 0, nSumII = 0, nSumTT = 0, nSumIT = 0, nMatches = 0;
        int anIdx[BLOCK];
        int anOk[BLOCK];
        unsigned char auchV[BLOCK];
        for (int jj = 0; jj < m_nRows; ++jj)
        {
            if (m_vRowUsed[jj] == 0)
                continue;
            const float fQ = m_vSdj[jj];
            const float fR = fB + m_vCdj[jj];
            const unsigned char* pt = m_vValues.data() + static_cast<size_t>(jj) * m_nCols;
            for (int k0 = 0; k0 < m_nCols; k0 += BLOCK)
            {
                const int m = std::min(BLOCK, m_nCols - k0);
                const float* pP = m_vP.data() + k0;
                const float* pS = m_vSdi.data() + k0;
                const unsigned char* t = pt + k0;
                for (int k = 0; k < m; ++k)
                {
                    const float fu = pP[k] - fQ;
                    const float fv = fR + pS[k];
                    const int nOk = (fu > -1.0f) & (fu < fW) & (fv > -1.0f) & (fv < fRows) & (t[k] != 0);
                    const int x = static_cast<int>(nOk != 0 ? fu : 0.0f);
                    const int y = static_cast<int>(nOk != 0 ? fv : 0.0f);
                    anOk[k] = nOk;
                    anIdx[k] = y * m_nWidth + x;
                }
                for (int k = 0; k < m; ++k)
                    auchV[k] = m_puchBuf[anIdx[k]];
                if (m_bMono)
                {
                    int c = 0;
                    for (int k = 0; k < m; ++k)
                    {
                        const int v = auchV[k], tv = t[k];
                        c += anOk[k] & (((v > 1) & (tv > 1)) | ((v == 1) & (tv == 1)));
                    }
                    nMatches += c;
                }
                else
                {
                    int a = 0, b = 0, c = 0, d = 0, e = 0, g = 0;
                    for (int k = 0; k < m; ++k)
                    {
                        const int iv = anOk[k] != 0 ? auchV[k] : 0;
                        const int tv = anOk[k] != 0 ? t[k] : 0;
                        a += anOk[k];
                        b += iv;
                        c += tv;
                        d += iv * iv;
                        e += tv * tv;
                        g += iv * tv;
                    }
                    n += a;
                    nSumI += b;
                    nSumT += c;
                    nSumII += d;
                    nSumTT += e;
                    nSumIT += g;
                }
            }
        }
        Evaluation r;
        if (m_bMono)
        {
            // Every template pixel of the level is a sample, inside or not.
            r.bSamples = true;
            r.dScore = static_cast<double>(nMatches) / (static_cast<double>(m_nSamples) + 0.1);
            return r;
        }
        if (n == 0)
            return r;
        r.bSamples = true;
        const long long mi = nSumI / n;
        const long long mt = nSumT / n;
        const long long nSii = nSumII - 2 * mi * nSumI + n * mi * mi;
        const long long nStt = nSumTT - 2 * mt * nSumT + n * mt * mt;
        const long long nSit = nSumIT - mt * nSumI - mi * nSumT + n * mi * mt;
        if (!(static_cast<double>(nSii) > SCORE_EPSILON && static_cast<double>(nStt) > SCORE_EPSILON))
        {
            r.bFlat = true;
            return r;
        }
        r.dScore = correlationOf(nSii, nStt, nSit);
        return r;
    }

private:
    const unsigned char* m_puchBuf;
    int m_nWidth;
    int m_nBufRows;
    const unsigned char* m_puchTmpl;
    int m_nTw;
    bool m_bMono;
    int m_nCols = 0;
    int m_nRows = 0;
    long long m_nSamples = 0;
    std::vector<float> m_vDi, m_vDj, m_vCdi, m_vSdi, m_vCdj, m_vSdj, m_vP;
    std::vector<unsigned char> m_vValues;
    std::vector<unsigned char> m_vRowUsed;
    bool m_bAngleSet = false;
    float m_fAngle = 0.0f;
};

struct SearchSettings
{
    float fAngleRange;
    float fAngleStep;
    float fPrecision;
    int nSampleLevels;
    int nSampleStep;
    bool bShiftSearch;
    // The angle step is not above the precision but there is a range: each
    // level scans once at its first step and does not narrow.
    bool bScanOnce;
};

// A pass over the top level with its shift search repeats while the best
// score still moves by 0.001 or more; this bounds the repetitions should two
// poses keep taking turns.
constexpr int MAX_TOP_REPEATS = 100;

// The coarse-to-fine level loop shared by the gray and the two-valued search.
// vImg and vTmpl are the levels of the two pyramids; the position is kept
// normalised (nx = x / (w - 1)), on a level of Wl x Hl at X = (Wl - 1) nx.
PictureMatch::Pose searchLevels(PoseScorer& cScorer, const SearchSettings& st,
                                const std::vector<PictureMatch::PyramidLevel>& vImg,
                                const std::vector<PictureMatch::PyramidLevel>& vTmpl, int nWidth, int nHeight,
                                float fStartX, float fStartY, float fStartAngle)
{
    const int nLevels = static_cast<int>(vImg.size());
    std::vector<int> vPasses;
    for (int l = nLevels - 1; l >= 0; --l)
        vPasses.push_back(l);
    if (nLevels == 1)
        vPasses.push_back(0);

    float fAngle = fStartAngle;
    float nx = fStartX / static_cast<float>(nWidth - 1);
    float ny = fStartY / static_cast<float>(nHeight - 1);
    double dLast = 0.0;
    int s = 1;
    struct Visit
    {
        int x;
        int y;
        double d;
    };
    std::vector<Visit> vVisited;

    for (size_t p = 0; p < vPasses.size(); ++p)
    {
        const int l = vPasses[p];
        const bool bTop = p == 0;
        if (l < st.nSampleLevels)
            s = std::max(1, st.nSampleStep >> l);
        const PictureMatch::PyramidLevel& li = vImg[static_cast<size_t>(l)];
        const PictureMatch::PyramidLevel& lt = vTmpl[static_cast<size_t>(l)];
        cScorer.prepareLevel(lt, s);
        const int Wl = li.nWidth;
        const int Hl = li.nHeight;
        const float fRow = static_cast<float>(li.nY);

        auto evaluateAt = [&](int dx, int dy, float fA) {
            const float X = static_cast<float>(Wl - 1) * nx;
            const float Y = static_cast<float>(Hl - 1) * ny;
            cScorer.setAngle(fA);
            return cScorer.evaluate(X + static_cast<float>(dx), (fRow + Y) + static_cast<float>(dy));
        };
        auto moveBy = [&](int ox, int oy) {
            if (ox != 0 && Wl > 1)
                nx = (static_cast<float>(Wl - 1) * nx + static_cast<float>(ox)) / static_cast<float>(Wl - 1);
            if (oy != 0 && Hl > 1)
                ny = (static_cast<float>(Hl - 1) * ny + static_cast<float>(oy)) / static_cast<float>(Hl - 1);
        };
        // Scans c - r .. c + r in steps, then narrows to two thirds of the
        // step in steps of a third while the step is above the precision. A
        // search whose step is not above the precision scans once per level.
        auto scanAngles = [&](float r, float fStep, double& dBest) {
            bool bOnce = st.bScanOnce;
            while (fStep > st.fPrecision || bOnce)
            {
                bOnce = false;
                const float c = fAngle;
                const float fHi = c + r;
                for (float a = c - r; a <= fHi;)
                {
                    const Evaluation e = evaluateAt(0, 0, a);
                    if (e.bSamples)
                    {
                        const double d = e.bFlat ? 1.0 : e.dScore;
                        if (d > dBest)
                        {
                            dBest = d;
                            fAngle = a;
                        }
                    }
                    const float fNext = a + fStep;
                    if (!(fNext > a))
                        break;
                    a = fNext;
                }
                r = fStep * 2.0f / 3.0f;
                fStep = fStep / 3.0f;
            }
        };

        double dBest = 0.0;
        if (bTop && st.bShiftSearch)
        {
            const int R = std::min(lt.nHeight / 10, lt.nWidth / 10);
            double dPrevious = 0.0;
            for (int nRepeat = 0; nRepeat < MAX_TOP_REPEATS; ++nRepeat)
            {
                dBest = 0.0;
                int nBestDx = 0, nBestDy = 0;
                for (int dx = -R; dx <= R; ++dx)
                {
                    const Evaluation e = evaluateAt(dx, 0, fAngle);
                    const double d = e.bSamples && !e.bFlat ? e.dScore : 0.0;
                    if (d > dBest + SCORE_EPSILON)
                    {
                        dBest = d;
                        nBestDx = dx;
                    }
                }
                for (int dy = -R; dy <= R; ++dy)
                {
                    const Evaluation e = evaluateAt(nBestDx, dy, fAngle);
                    const double d = e.bSamples && !e.bFlat ? e.dScore : 0.0;
                    if (d > dBest + SCORE_EPSILON)
                    {
                        dBest = d;
                        nBestDy = dy;
                    }
                }
                moveBy(nBestDx, nBestDy);
                scanAngles(st.fAngleRange, st.fAngleStep, dBest);
                if (!(std::fabs(dBest - dPrevious) >= 0.001))
                    break;
                dPrevious = dBest;
            }
        }
        else
        {
            // Climb by single pixels, neighbours (0, +1), (0, -1), (-1, 0),
            // (+1, 0); the start is not scored, a revisited position keeps its score.
            static const int anDx[4] = {0, 0, -1, 1};
            static const int anDy[4] = {1, -1, 0, 0};
            const int K = std::min(lt.nHeight, lt.nWidth) / (bTop ? 20 : 10);
            int ox = 0, oy = 0;
            vVisited.clear();
            for (int nMove = 0; nMove < K; ++nMove)
            {
                int bx = ox, by = oy;
                bool bImproved = false;
                for (int k = 0; k < 4; ++k)
                {
                    const int px = ox + anDx[k];
                    const int py = oy + anDy[k];
                    double d = 0.0;
                    bool bKnown = false;
                    for (auto it = vVisited.rbegin(); it != vVisited.rend(); ++it)
                        if (it->x == px && it->y == py)
                        {
                            d = it->d;
                            bKnown = true;
                            break;
                        }
                    if (!bKnown)
                    {
                        const Evaluation e = evaluateAt(px, py, fAngle);
                        d = e.bSamples && !e.bFlat ? e.dScore : 1.0;
                        vVisited.push_back(Visit{px, py, d});
                    }
                    if (d > dBest + SCORE_EPSILON)
                    {
                        dBest = d;
                        bx = px;
                        by = py;
                        bImproved = true;
                    }
                }
                if (!bImproved)
                    break;
                ox = bx;
                oy = by;
            }
            moveBy(ox, oy);
            if (bTop)
                scanAngles(st.fAngleRange, st.fAngleStep, dBest);
            else
                scanAngles(st.fAngleStep, st.fAngleStep / 3.0f, dBest);
        }
        dLast = dBest;
    }

    PictureMatch::Pose cPose;
    cPose.fAngle = fAngle;
    cPose.fX = nx * static_cast<float>(nWidth - 1);
    cPose.fY = ny * static_cast<float>(nHeight - 1);
    cPose.fScore = static_cast<float>(dLast);
    return cPose;
}

PictureMatch::Pose rotationSearch(bool bMono, unsigned char* puchWork, const unsigned char* puchImg, int nWidth,
                                  int nHeight, const unsigned char* puchTmpl, int nTw, int nTh, float fAngleRange,
                                  float fAngleStep, float fPrecision, int nMaxLevel, float fStartX, float fStartY,
                                  int nSampleLevels, int nSampleStep, const unsigned char* puchMask,
                                  float fStartAngle, bool bSkipShiftSearch)
{
    PictureMatch::Pose cStart;
    cStart.fAngle = fStartAngle;
    cStart.fX = fStartX;
    cStart.fY = fStartY;
    if (puchWork == nullptr || puchImg == nullptr || puchTmpl == nullptr || nWidth < 2 || nHeight < 2 || nTw < 1 ||
        nTh < 1 || static_cast<long long>(nWidth) * nHeight > INT_MAX / 2 || !indexFits(nTw, 2 * nTh))
        return cStart;

    SearchSettings st;
    fAngleRange = fAngleRange < 0.0f ? 0.0f : (fAngleRange > 180.0f ? 180.0f : fAngleRange);
    if (bMono)
        fAngleStep = fAngleStep < 1.0f ? 1.0f : (fAngleStep > 10.0f ? 10.0f : fAngleStep);
    else
        fAngleStep = static_cast<double>(fAngleStep) < 0.1 ? 0.1f : (fAngleStep > 10.0f ? 10.0f : fAngleStep);
    if (fPrecision < 0.01f)
        fPrecision = 0.01f;
    if (nSampleStep < 1)
        nSampleStep = 1;
    fAngleStep = std::min(fAngleStep, fAngleRange);
    st.fAngleRange = fAngleRange;
    st.fAngleStep = fAngleStep;
    st.fPrecision = fPrecision;
    st.nSampleLevels = nSampleLevels;
    st.nSampleStep = nSampleStep;
    st.bShiftSearch = !bMono && !bSkipShiftSearch;
    st.bScanOnce = !(fAngleStep > fPrecision) && fAngleRange > 0.0f;

    // Depth: the deepest level (up to nMaxLevel) that keeps 1600 template pixels.
    int nLevels = 1;
    for (int k = std::min(std::max(nMaxLevel, 0), 30); k >= 1; --k)
        if (static_cast<long long>(nTw >> k) * (nTh >> k) >= 1600)
        {
            nLevels = k + 1;
            break;
        }
    unsigned char* puchTmplPyramid = puchWork + 2 * static_cast<size_t>(nWidth) * nHeight;
    const std::vector<PictureMatch::PyramidLevel> vImg =
        PictureMatch::buildPicturePyramid(puchImg, nWidth, nHeight, puchWork, nLevels, nullptr);
    const std::vector<PictureMatch::PyramidLevel> vTmpl =
        PictureMatch::buildPicturePyramid(puchTmpl, nTw, nTh, puchTmplPyramid, nLevels, puchMask);

    PoseScorer cScorer(puchWork, nWidth, nHeight, puchTmplPyramid, nTw, bMono);
    return searchLevels(cScorer, st, vImg, vTmpl, nWidth, nHeight, fStartX, fStartY, fStartAngle);
}

} // namespace

size_t PictureMatch::rotationWorkSize(int nWidth, int nHeight, int nTmplWidth, int nTmplHeight)
{
    if (nWidth < 1 || nHeight < 1 || nTmplWidth < 1 || nTmplHeight < 1)
        return 0;
    return 2 * static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) +
           4 * static_cast<size_t>(nTmplWidth) * static_cast<size_t>(nTmplHeight);
}

PictureMatch::Pose PictureMatch::getRotationGray(unsigned char* puchWork, const unsigned char* puchImg, int nWidth,
                                                 int nHeight, const unsigned char* puchTmpl, int nTmplWidth,
                                                 int nTmplHeight, float fAngleRange, float fAngleStep,
                                                 float fPrecision, int nMaxLevel, float fStartX, float fStartY,
                                                 int nSampleLevels, int nSampleStep, const unsigned char* puchMask,
                                                 float fStartAngle, bool bSkipShiftSearch)
{
    return rotationSearch(false, puchWork, puchImg, nWidth, nHeight, puchTmpl, nTmplWidth, nTmplHeight, fAngleRange,
                          fAngleStep, fPrecision, nMaxLevel, fStartX, fStartY, nSampleLevels, nSampleStep, puchMask,
                          fStartAngle, bSkipShiftSearch);
}

PictureMatch::Pose PictureMatch::getRotationMono(unsigned char* puchWork, const unsigned char* puchImg, int nWidth,
                                                 int nHeight, const unsigned char* puchTmpl, int nTmplWidth,
                                                 int nTmplHeight, float fAngleRange, float fAngleStep,
                                                 float fPrecision, int nMaxLevel, float fStartX, float fStartY,
                                                 int nSampleLevels, int nSampleStep, const unsigned char* puchMask,
                                                 float fStartAngle)
{
    return rotationSearch(true, puchWork, puchImg, nWidth, nHeight, puchTmpl, nTmplWidth, nTmplHeight, fAngleRange,
                          fAngleStep, fPrecision, nMaxLevel, fStartX, fStartY, nSampleLevels, nSampleStep, puchMask,
                          fStartAngle, true);
}

// ===========================================================================
// Template record

PictureMatch::TemplateInfo::~TemplateInfo()
{
    for (int i = 0; i < ANGLES; ++i)
    {
        delete[] images[i];
        delete[] masks[i];
    }
}

PictureMatch::TemplateInfo::TemplateInfo(TemplateInfo&& o) noexcept : size(o.size), scale(o.scale)
{
    for (int i = 0; i < ANGLES; ++i)
    {
        images[i] = std::exchange(o.images[i], nullptr);
        masks[i] = std::exchange(o.masks[i], nullptr);
    }
}

PictureMatch::TemplateInfo& PictureMatch::TemplateInfo::operator=(TemplateInfo&& o) noexcept
{
    if (this != &o)
    {
        for (int i = 0; i < ANGLES; ++i)
        {
            delete[] images[i];
            delete[] masks[i];
            images[i] = std::exchange(o.images[i], nullptr);
            masks[i] = std::exchange(o.masks[i], nullptr);
        }
        size = o.size;
        scale = o.scale;
    }
    return *this;
}

void PictureMatch::createTemplate(TemplateInfo* pInfo, const unsigned char* /*puchImg*/,
                                  const unsigned char* puchMask, int nWidth, int nHeight, int, int, int nSize)
{
    if (pInfo == nullptr)
        return;
    pInfo->size = nSize;
    if (nWidth < 1 || nHeight < 1)
        return;
    PixelRect cBox;
    if (puchMask == nullptr)
        cBox = PixelRect::whole(nWidth, nHeight);
    else
    {
        cBox = PixelRect{nWidth, nHeight, -1, -1};
        for (int y = 0; y < nHeight; ++y)
        {
            const unsigned char* m = puchMask + static_cast<std::ptrdiff_t>(y) * nWidth;
            for (int x = 0; x < nWidth; ++x)
                if (m[x] != 0)
                    cBox.add(x, y);
        }
    }
    if (cBox.empty())
        return;
    const int nSide = std::max(cBox.width(), cBox.height());
    pInfo->scale = (static_cast<float>(nSize) / 1.414f) / static_cast<float>(nSide);
}

std::vector<PictureMatch::Pose> PictureMatch::findTemplate(TemplateInfo*, const unsigned char*, const unsigned char*,
                                                           int, int)
{
    return {};
}

} // namespace Nivo
