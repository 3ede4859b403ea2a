#include "MonoProcess.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CUDA_MonoProcess.h"
#include "FlagProcess.h"
#include "Global.h"
#include "GrayLoops.h"
#include "ImageView.h"
#include "Thinning.h"
#include "VectorClones.h"

namespace {

// (lo <= v <= lo + span) ^ flip in byte arithmetic: v - lo wraps below lo.
inline unsigned char inBand(unsigned char v, unsigned char uchLo, unsigned char uchSpan, unsigned char uchFlip)
{
    return static_cast<unsigned char>((static_cast<unsigned char>(v - uchLo) <= uchSpan) ^ uchFlip);
}

// d[x] = inBand(s[x]) over one row. Out of line and compiled for AVX2 too: a
// streaming test whose only cost is the width of the vectors. s may be d.
LUMO_VECTOR_CLONES
void bandRow(const unsigned char* s, unsigned char* d, int w, unsigned char uchLo, unsigned char uchSpan,
             unsigned char uchFlip)
{
    for (int x = 0; x < w; ++x)
        d[x] = inBand(s[x], uchLo, uchSpan, uchFlip);
}

// The band test on the pixels that take part: without a mask row by row
// through bandRow, with one through the masked loop (other bytes kept).
void bandTo(const Nivo::ConstGrayView& src, const Nivo::GrayView& dst, const Nivo::Mask& mask, unsigned char uchLo,
            unsigned char uchSpan, unsigned char uchFlip)
{
    if (!mask.all())
    {
        Nivo::GrayLoops::mapMaskedTo(src, dst, mask,
                                     [=](unsigned char v) { return inBand(v, uchLo, uchSpan, uchFlip); });
        return;
    }
    for (int y = 0; y < src.height; ++y)
        bandRow(src.row(y), dst.row(y), src.width, uchLo, uchSpan, uchFlip);
}

// Writes 1 where v > t (0 where v > t with bInvert) on the pixels that take part.
void thresholdAbove(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight, int t,
                    bool bInvert, const unsigned char* puchMask)
{
    const Nivo::ConstGrayView src(puchGray, nWidth, nHeight);
    const Nivo::GrayView dst(puchMono, nWidth, nHeight);
    const Nivo::Mask mask = Nivo::Mask::like(puchMask, src);
    const unsigned char uchFlip = bInvert ? 1 : 0;
    // t runs from 0 to 255; v > t is the band t + 1..255, empty for 255.
    if (t >= 255)
    {
        Nivo::GrayLoops::mapMaskedTo(src, dst, mask, [=](unsigned char) { return uchFlip; });
        return;
    }
    bandTo(src, dst, mask, static_cast<unsigned char>(t + 1), static_cast<unsigned char>(254 - t), uchFlip);
}

// Sum of (neighbour - v) over the 8-neighbours of (x, y) inside the image.
inline int edgeDetail(const unsigned char* puchGray, int nWidth, int nHeight, int x, int y)
{
    const int v = puchGray[static_cast<size_t>(y) * nWidth + x];
    int nSum = 0;
    int nNeighbours = 0;
    for (int dy = -1; dy <= 1; ++dy)
    {
        const int yy = y + dy;
        if (yy < 0 || yy >= nHeight)
            continue;
        const unsigned char* puchRow = puchGray + static_cast<size_t>(yy) * nWidth;
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int xx = x + dx;
            if ((dx == 0 && dy == 0) || xx < 0 || xx >= nWidth)
                continue;
            nSum += puchRow[xx];
            ++nNeighbours;
        }
    }
    return nSum - nNeighbours * v;
}

} // namespace

namespace Nivo
{

void MonoProcess::Gray2Mono(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight, int nLow,
                            int nHigh, bool bInvert, const unsigned char* puchMask)
{
    const ConstGrayView src(puchGray, nWidth, nHeight);
    if (src.empty() || puchMono == nullptr)
        return;
    const GrayView dst(puchMono, nWidth, nHeight);
    const Mask mask = Mask::like(puchMask, src);
    const unsigned char uchFlip = bInvert ? 1 : 0;
    // The levels low..high that a byte can have; v lies in them when v - lo,
    // in byte arithmetic, is at most hi - lo.
    const int nLo = nLow < 0 ? 0 : nLow;
    const int nHi = nHigh > 255 ? 255 : nHigh;
    if (nLo > nHi)
    {
        GrayLoops::mapMaskedTo(src, dst, mask, [=](unsigned char) { return uchFlip; });
        return;
    }
    bandTo(src, dst, mask, static_cast<unsigned char>(nLo), static_cast<unsigned char>(nHi - nLo), uchFlip);
}

int MonoProcess::Gray2MonoRatio(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                                float fRatio, bool bInvert, const unsigned char* puchMask)
{
    const ConstGrayView src(puchGray, nWidth, nHeight);
    if (src.empty() || puchMono == nullptr)
        return 0;
    long long anHist[256] = {};
    const long long n = GrayLoops::histogram(src, Mask::like(puchMask, src), anHist);

    int t = 0;
    if (n > 0)
    {
        long long c = 0;
        for (int v = 0; v < 256; ++v)
        {
            c += anHist[v];
            if (static_cast<float>(c) / static_cast<float>(n) >= fRatio)
            {
                t = v;
                break;
            }
        }
    }
    thresholdAbove(puchGray, puchMono, nWidth, nHeight, t, bInvert, puchMask);
    return t;
}

void MonoProcess::Gray2MonoMaxDetail(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                                     bool bInvert, const unsigned char* puchMask)
{
    const ConstGrayView src(puchGray, nWidth, nHeight);
    if (src.empty() || puchMono == nullptr)
        return;
    const Mask mask = Mask::like(puchMask, src);
    // Scores are complete before any pixel is written, so the source may be
    // the destination. The neighbour sums of a row's inner pixels are formed
    // first in a loop that vectorises; they are then added to the scores in
    // pixel order, as single-precision sums depend on the order.
    std::vector<int> vnDetail(static_cast<size_t>(src.width));
    int* pnDetail = vnDetail.data();
    float afScore[256] = {};
    for (int y = 0; y < src.height; ++y)
    {
        const unsigned char* p = src.row(y);
        const unsigned char* m = mask.row(y);
        const bool bInnerRow = y > 0 && y < src.height - 1;
        for (int x = 0; x < src.width; ++x)
        {
            if (!bInnerRow || x == 0 || x == src.width - 1)
                pnDetail[x] = edgeDetail(puchGray, nWidth, nHeight, x, y);
        }
        if (bInnerRow)
        {
            const unsigned char* pUp = src.row(y - 1);
            const unsigned char* pDown = src.row(y + 1);
            for (int x = 1; x < src.width - 1; ++x)
                pnDetail[x] = pUp[x - 1] + pUp[x] + pUp[x + 1] + p[x - 1] + p[x + 1] + pDown[x - 1] + pDown[x] +
                              pDown[x + 1] - 8 * p[x];
        }
        for (int x = 0; x < src.width; ++x)
        {
            if (Mask::takesPart(m, x))
                afScore[p[x]] += static_cast<float>(pnDetail[x]);
        }
    }

    int t = 0;
    float fBest = -3.4028235e38f;
    for (int v = 0; v < 256; ++v)
    {
        if (afScore[v] > fBest)
        {
            fBest = afScore[v];
            t = v;
        }
    }
    thresholdAbove(puchGray, puchMono, nWidth, nHeight, t, bInvert, puchMask);
}

} // namespace Nivo

// ---------------------------------------------------------------------------
// Logic, copies, scaling, overlap counts, thinning, probes, boxes and fills.

namespace Nivo
{

namespace {

// Probes look at the 3 x 3 cells of 15 x 15 pixels around a skeleton point;
// more points than this go to the GPU when it is allowed.
constexpr int PROBE_CELL = 15;
constexpr int PROBE_GPU_MIN_POINTS = 1000;
// Offsets between two points of neighbouring cells lie in -44..44.
constexpr int PROBE_REACH = 3 * PROBE_CELL - 1;
constexpr int PROBE_SPAN = 2 * PROBE_REACH + 1;

// Direction bin (whole degrees, 0..179) of every offset (dx, dy) = point -
// other point within reach, row dy + PROBE_REACH.
void makeDirectionBins(unsigned char* puchBins)
{
    for (int dy = -PROBE_REACH; dy <= PROBE_REACH; ++dy)
    {
        for (int dx = -PROBE_REACH; dx <= PROBE_REACH; ++dx)
        {
            const float fAngle = std::atan2(static_cast<float>(dy), static_cast<float>(dx));
            int nBin = static_cast<int>(fAngle / GlobalValue::PiProbe * 180.0f);
            if (nBin < 0)
                nBin += 180;
            if (nBin > 178)
                nBin = 179;
            puchBins[(dy + PROBE_REACH) * PROBE_SPAN + dx + PROBE_REACH] = static_cast<unsigned char>(nBin);
        }
    }
}

// Probe step of a direction d in whole degrees.
struct ProbeStep
{
    float x;
    float y;
};

ProbeStep probeStep(int nDegrees)
{
    const float fSlope = nDegrees - 90 == 0
                             ? 99999.0f
                             : std::tan(static_cast<float>(nDegrees) / 180.0f * GlobalValue::PiProbe);
    if (nDegrees < 45 || nDegrees > 135)
        return ProbeStep{1.0f, fSlope};
    return ProbeStep{1.0f / fSlope, 1.0f};
}

// Direction of the heaviest 30-bin window of a 180-bin histogram: the
// count-weighted mean bin, truncated; the first window wins a tie.
int windowDirection(const int* pnHist)
{
    constexpr int WINDOW = 30;
    int nSum = 0;
    int nMoment = 0;
    for (int b = 0; b < WINDOW; ++b)
    {
        nSum += pnHist[b];
        nMoment += b * pnHist[b];
    }
    int nBestSum = nSum;
    int nBestMoment = nMoment;
    for (int s = 1; s <= 180 - WINDOW; ++s)
    {
        nSum += pnHist[s + WINDOW - 1] - pnHist[s - 1];
        nMoment += (s + WINDOW - 1) * pnHist[s + WINDOW - 1] - (s - 1) * pnHist[s - 1];
        if (nSum > nBestSum)
        {
            nBestSum = nSum;
            nBestMoment = nMoment;
        }
    }
    return nBestSum > 0 ? nBestMoment / nBestSum : 0;
}

// Extremes of u = c x - s y and v = s x + c y over a point set.
struct Extents
{
    float uMin = 999999.0f;
    float uMax = -999999.0f;
    float vMin = 999999.0f;
    float vMax = -999999.0f;

    void add(float c, float s, float x, float y)
    {
        const float u = c * x - s * y;
        const float v = s * x + c * y;
        if (u < uMin)
            uMin = u;
        if (u > uMax)
            uMax = u;
        if (v < vMin)
            vMin = v;
        if (v > vMax)
            vMax = v;
    }
};

} // namespace

void MonoProcess::inverse(unsigned char* puchMono, int nWidth, int nHeight)
{
    if (puchMono == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const GrayView mono(puchMono, nWidth, nHeight);
    const std::size_t n = mono.pixelCount();
    for (std::size_t i = 0; i < n; ++i)
        puchMono[i] = puchMono[i] == 0 ? 1 : 0;
}

void MonoProcess::logicalOp(int nOp, const unsigned char* puchA, unsigned char* puchB, int nWidth, int nHeight)
{
    if (puchA == nullptr || puchB == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const std::size_t n = ConstGrayView(puchA, nWidth, nHeight).pixelCount();
    switch (nOp)
    {
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            puchB[i] = (puchA[i] != 0) & (puchB[i] != 0);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            puchB[i] = puchA[i] != 0 ? 1 : (puchB[i] != 0 ? 1 : puchB[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < n; ++i)
            puchB[i] = puchA[i] != puchB[i];
        break;
    default:
        break;
    }
}

void MonoProcess::copy(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1)
        return;
    std::memmove(puchDst, puchSrc, ConstGrayView(puchSrc, nWidth, nHeight).pixelCount());
}

void MonoProcess::Scale(const unsigned char* puchSrc, int nSrcWidth, int nSrcHeight, unsigned char* puchDst,
                        int nDstWidth, int nDstHeight)
{
    const ConstGrayView src(puchSrc, nSrcWidth, nSrcHeight);
    const GrayView dst(puchDst, nDstWidth, nDstHeight);
    if (src.empty() || dst.empty())
        return;
    // dst (x, y) samples src (truncated (x / (dw - 1) x (sw - 1)), ...); a
    // destination of one column or row has no spacing and samples column or row 0.
    const auto sourceIndex = [](int i, int nDst, int nSrc) {
        if (nDst == 1)
            return 0;
        return truncToInt(static_cast<float>(i) / static_cast<float>(nDst - 1) * static_cast<float>(nSrc - 1));
    };
    for (int y = 0; y < nDstHeight; ++y)
    {
        const unsigned char* s = src.row(sourceIndex(y, nDstHeight, nSrcHeight));
        unsigned char* d = dst.row(y);
        for (int x = 0; x < nDstWidth; ++x)
            d[x] = s[sourceIndex(x, nDstWidth, nSrcWidth)];
    }
}

int MonoProcess::ContainedPix(const unsigned char* puchA, int nWidthA, int nHeightA, const unsigned char* puchB,
                              int nWidthB, int nHeightB, int x, int y)
{
    const ConstGrayView a(puchA, nWidthA, nHeightA);
    const ConstGrayView b(puchB, nWidthB, nHeightB);
    if (a.empty() || b.empty())
        return 0;
    // The part of a that b covers.
    const PixelRect r = PixelRect::clipped(x, y, nWidthB, nHeightB, nWidthA, nHeightA);
    if (r.empty())
        return 0;
    int nCount = 0;
    for (int row = r.y0; row <= r.y1; ++row)
    {
        const unsigned char* pa = a.row(row);
        const unsigned char* pb = b.row(row - y) + (r.x0 - x);
        const unsigned char* pa0 = pa + r.x0;
        const int n = r.width();
        int nRow = 0;
        for (int c = 0; c < n; ++c)
            nRow += (pa0[c] != 0) & (pb[c] != 0);
        nCount += nRow;
    }
    return nCount;
}

int MonoProcess::findBone(unsigned char* puchMono, int nWidth, int nHeight, bool bKeepEnds, int* pnBounds)
{
    const GrayView mono(puchMono, nWidth, nHeight);
    if (mono.empty())
        return 0;
    Thinning::thinMono(puchMono, nWidth, nHeight, bKeepEnds, PixelRect::fromBounds(pnBounds, nWidth, nHeight));
    int nCount = 0;
    const std::size_t n = mono.pixelCount();
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned char uchSet = puchMono[i] != 0;
        puchMono[i] = uchSet;
        nCount += uchSet;
    }
    return nCount;
}

void MonoProcess::findWithProbe(const unsigned char* puchMono, unsigned char* puchDst, int nWidth, int nHeight,
                                int nProbeLength, float fCoverRatio, bool bDrawProbe, int nAcceleration, bool bGPU)
{
    const ConstGrayView mono(puchMono, nWidth, nHeight);
    const GrayView dst(puchDst, nWidth, nHeight);
    if (mono.empty() || dst.empty())
        return;
    const std::size_t nPixels = mono.pixelCount();
    std::memset(puchDst, 0, nPixels);
    const int nLength = nProbeLength < 5 ? 5 : (nProbeLength > 99 ? 100 : nProbeLength);

    // Skeleton points, bucketed by cells in row order of the cells, each
    // cell's points in row order.
    std::vector<unsigned char> vSkeleton(puchMono, puchMono + nPixels);
    findBone(vSkeleton.data(), nWidth, nHeight, true, nullptr);
    const ConstGrayView skeleton(vSkeleton.data(), nWidth, nHeight);
    const int nCellsX = (nWidth + PROBE_CELL - 1) / PROBE_CELL;
    const int nCellsY = (nHeight + PROBE_CELL - 1) / PROBE_CELL;
    std::vector<int> vCellStart(static_cast<std::size_t>(nCellsX) * nCellsY, 0);
    std::vector<int> vCellCount(vCellStart.size(), 0);
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* m = mono.row(y);
        const unsigned char* s = skeleton.row(y);
        int* pnCount = vCellCount.data() + static_cast<std::size_t>(y / PROBE_CELL) * nCellsX;
        for (int x = 0; x < nWidth; ++x)
            if (m[x] != 0 && s[x] != 0)
                ++pnCount[x / PROBE_CELL];
    }
    int nPoints = 0;
    for (std::size_t c = 0; c < vCellCount.size(); ++c)
    {
        vCellStart[c] = nPoints;
        nPoints += vCellCount[c];
    }
    std::vector<int> vX(static_cast<std::size_t>(nPoints));
    std::vector<int> vY(static_cast<std::size_t>(nPoints));
    {
        std::vector<int> vNext(vCellStart);
        for (int y = 0; y < nHeight; ++y)
        {
            const unsigned char* m = mono.row(y);
            const unsigned char* s = skeleton.row(y);
            int* pnNext = vNext.data() + static_cast<std::size_t>(y / PROBE_CELL) * nCellsX;
            for (int x = 0; x < nWidth; ++x)
            {
                if (m[x] != 0 && s[x] != 0)
                {
                    const int i = pnNext[x / PROBE_CELL]++;
                    vX[static_cast<std::size_t>(i)] = x;
                    vY[static_cast<std::size_t>(i)] = y;
                }
            }
        }
    }

    if (bGPU && nPoints > PROBE_GPU_MIN_POINTS)
    {
        // The twin takes 16-bit coordinates.
        if (nWidth > 32767 || nHeight > 32767)
            return;
        const std::vector<short> vXs(vX.begin(), vX.end());
        const std::vector<short> vYs(vY.begin(), vY.end());
        CUDA_findWithProbe(puchMono, puchDst, nWidth, nHeight, nProbeLength, fCoverRatio, bDrawProbe, vXs.data(),
                           vYs.data(), nPoints, PROBE_CELL, vCellStart.data(), vCellCount.data());
        return;
    }

    unsigned char auchBins[PROBE_SPAN * PROBE_SPAN];
    makeDirectionBins(auchBins);
    ProbeStep astStep[180];
    for (int d = 0; d < 180; ++d)
        astStep[d] = probeStep(d);

    const int nEvery = nAcceleration >= 1 ? nAcceleration + 1 : 1;
    const int nHalf = nLength / 2;
    int anHist[180];
    for (int i = nEvery - 1; i < nPoints; i += nEvery)
    {
        const int x = vX[static_cast<std::size_t>(i)];
        const int y = vY[static_cast<std::size_t>(i)];
        const int cx = x / PROBE_CELL;
        const int cy = y / PROBE_CELL;

        // Direction: the skeleton points of the 3 x 3 cells around.
        std::fill(anHist, anHist + 180, 0);
        for (int gy = cy - 1; gy <= cy + 1; ++gy)
        {
            if (gy < 0 || gy >= nCellsY)
                continue;
            for (int gx = cx - 1; gx <= cx + 1; ++gx)
            {
                if (gx < 0 || gx >= nCellsX)
                    continue;
                const std::size_t c = static_cast<std::size_t>(gy) * nCellsX + gx;
                const int nBegin = vCellStart[c];
                const int nEnd = nBegin + vCellCount[c];
                const unsigned char* puchRow = auchBins + (y + PROBE_REACH) * PROBE_SPAN + x + PROBE_REACH;
                for (int j = nBegin; j < nEnd; ++j)
                    ++anHist[puchRow[-vY[static_cast<std::size_t>(j)] * PROBE_SPAN - vX[static_cast<std::size_t>(j)]]];
            }
        }
        const ProbeStep st = astStep[windowDirection(anHist)];

        // Probe along the direction, centred on the point.
        const int x0 = truncToInt(static_cast<float>(x) - static_cast<float>(nHalf) * st.x);
        const int y0 = truncToInt(static_cast<float>(y) - st.y * static_cast<float>(nHalf));
        int nHits = 0;
        for (int k = 0; k < nLength; ++k)
        {
            const int px = truncToInt(static_cast<float>(x0) + static_cast<float>(k) * st.x);
            const int py = truncToInt(static_cast<float>(y0) + static_cast<float>(k) * st.y);
            if (mono.inside(px, py) && mono.at(px, py) != 0)
                ++nHits;
        }
        if (static_cast<float>(nHits) / static_cast<float>(nLength) <= fCoverRatio)
            continue;
        dst.at(x, y) = 1;
        if (!bDrawProbe)
            continue;
        for (int k = 0; k < nLength; ++k)
        {
            const int px = truncToInt(static_cast<float>(x0) + static_cast<float>(k) * st.x);
            const int py = truncToInt(static_cast<float>(y0) + static_cast<float>(k) * st.y);
            if (dst.inside(px, py))
                dst.at(px, py) = 1;
        }
    }
}

void MonoProcess::findBoundBox(short* psStack, unsigned char* puchMono, int nWidth, int nHeight, float* pfCentre,
                               float* pfSize, float& fAngle)
{
    pfCentre[0] = pfCentre[1] = 0.0f;
    pfSize[0] = pfSize[1] = 0.0f;
    fAngle = 0.0f;
    if (psStack == nullptr || puchMono == nullptr || !fillStackFits(nWidth, nHeight))
        return;
    const ConstGrayView mono(puchMono, nWidth, nHeight);
    const std::size_t nValues = fillStackValues(nWidth, nHeight);

    // Boundary pixels in row order: foreground with fewer than 4 foreground
    // 4-neighbours inside the image.
    FillStack boundary(psStack, nValues / 2);
    FillDetail::scanRect(
        mono, PixelRect::whole(nWidth, nHeight),
        [](const unsigned char* p, const unsigned char* up, const unsigned char* down, int x) {
            // Some neighbour is 0 when the four are not all non-zero.
            return (p[x] != 0) & !((p[x - 1] != 0) & (p[x + 1] != 0) & (up[x] != 0) & (down[x] != 0));
        },
        [&](int x, int y) { return mono.at(x, y) != 0; }, [&](int x, int y) { boundary.push(x, y); });
    if (boundary.empty())
        return;

    // For a fixed y, u and v are monotone in x (rounding is monotone), so each
    // row's extremes lie at its first and last boundary pixel: where the rest
    // of the stack holds them, the angles look only at those.
    const std::size_t nUsed = boundary.size() * 2;
    FillStack3 rows(psStack + nUsed, (nValues - nUsed) / 3);
    bool bRows = true;
    for (std::size_t i = 0; i < boundary.size() && bRows;)
    {
        const int y = boundary.y(i);
        std::size_t j = i;
        while (j + 1 < boundary.size() && boundary.y(j + 1) == y)
            ++j;
        bRows = rows.push(boundary.x(i), boundary.x(j), y);
        i = j + 1;
    }
    const auto extentsAt = [&](float c, float s) {
        Extents e;
        if (bRows)
        {
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                const float y = static_cast<float>(rows.value(i));
                e.add(c, s, static_cast<float>(rows.x(i)), y);
                e.add(c, s, static_cast<float>(rows.y(i)), y);
            }
        }
        else
        {
            for (std::size_t i = 0; i < boundary.size(); ++i)
                e.add(c, s, static_cast<float>(boundary.x(i)), static_cast<float>(boundary.y(i)));
        }
        return e;
    };

    float fBest = 3.4028235e38f;
    float fBestAngle = 0.0f;
    float fBestCos = 1.0f;
    float fBestSin = 0.0f;
    Extents best;
    const auto tryAngle = [&](float a) {
        const float fRad = a / 180.0f * GlobalValue::PiBoundBox;
        const float c = std::cos(fRad);
        const float s = std::sin(fRad);
        const Extents e = extentsAt(c, s);
        const float du = e.uMax - e.uMin;
        const float dv = e.vMax - e.vMin;
        if (du > 0.0f && dv > 0.0f && du * dv < fBest)
        {
            fBest = du * dv;
            fBestAngle = a;
            fBestCos = c;
            fBestSin = s;
            best = e;
        }
    };
    for (int k = 0; k < 180; ++k)
        tryAngle(static_cast<float>(k));
    const float fCoarse = fBestAngle;
    for (int k = 0; k < 180; ++k)
        tryAngle((fCoarse - 1.0f) + static_cast<float>(k * 2) / 180.0f);
    if (fBest == 3.4028235e38f)
        return;

    const float cu = (best.uMin + best.uMax) / 2.0f;
    const float cv = (best.vMin + best.vMax) / 2.0f;
    pfCentre[0] = fBestCos * cu + fBestSin * cv;
    pfCentre[1] = fBestCos * cv - fBestSin * cu;
    pfSize[0] = best.uMax - best.uMin;
    pfSize[1] = best.vMax - best.vMin;
    fAngle = -fBestAngle;
}

void MonoProcess::fillRect(short* psStack, unsigned char* puchMono, int nWidth, int nHeight, int anCorners[4][2])
{
    if (psStack == nullptr || puchMono == nullptr || anCorners == nullptr || !fillStackFits(nWidth, nHeight))
        return;
    const GrayView mono(puchMono, nWidth, nHeight);
    std::memset(puchMono, 0, mono.pixelCount());

    // Outline: along the longer axis of each edge (y when |dx| <= |dy|), the
    // other coordinate interpolated and truncated; only the rows or columns
    // inside the image can draw anything. A zero-length edge draws its pixel.
    const auto plot = [&](int x, int y) {
        if (mono.inside(x, y))
            mono.at(x, y) = 1;
    };
    // Corners far outside the image must not overflow: differences in 64 bits.
    const auto drawAlong = [&](long long nMain0, long long nOther0, long long nDMain, long long nDOther, int nMainSize,
                               bool bMainIsY) {
        const int nFrom = static_cast<int>(std::max(std::min(nMain0, nMain0 + nDMain), 0LL));
        const int nTo = static_cast<int>(std::min(std::max(nMain0, nMain0 + nDMain), nMainSize - 1LL));
        for (int m = nFrom; m <= nTo; ++m)
        {
            const int o = truncToInt(static_cast<float>(nOther0) + static_cast<float>(m - nMain0) *
                                                                       static_cast<float>(nDOther) /
                                                                       static_cast<float>(nDMain));
            plot(bMainIsY ? o : m, bMainIsY ? m : o);
        }
    };
    for (int i = 0; i < 4; ++i)
    {
        const int x0 = anCorners[i][0];
        const int y0 = anCorners[i][1];
        const long long dx = static_cast<long long>(anCorners[(i + 1) % 4][0]) - x0;
        const long long dy = static_cast<long long>(anCorners[(i + 1) % 4][1]) - y0;
        if (dx == 0 && dy == 0)
            plot(x0, y0);
        else if (std::llabs(dx) <= std::llabs(dy))
            drawAlong(y0, x0, dy, dx, nHeight, true);
        else
            drawAlong(x0, y0, dx, dy, nWidth, false);
    }

    // Inside: the 0-pixels 4-connected to the corners' mean.
    const long long cx =
        (static_cast<long long>(anCorners[0][0]) + anCorners[1][0] + anCorners[2][0] + anCorners[3][0]) / 4;
    const long long cy =
        (static_cast<long long>(anCorners[0][1]) + anCorners[1][1] + anCorners[2][1] + anCorners[3][1]) / 4;
    if (cx < 0 || cy < 0 || cx >= nWidth || cy >= nHeight || mono.at(static_cast<int>(cx), static_cast<int>(cy)) == 1)
        return;
    FlagProcess::flagArea<unsigned char>(psStack, puchMono, nWidth, nHeight, static_cast<int>(cx),
                                         static_cast<int>(cy), 1, nullptr);
}

} // namespace Nivo
