// Edge scans along rotated rectangles and circular arcs of ToneTools, with
// the line and circle fits through the edge points.
#include "ToneTools.h"

#include "GeometryArith.h"
#include "ImageView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace Nivo
{

namespace
{
// The pair of a scan line without an edge.
constexpr float kMissing = -3.4028235e38f;
// Degrees to radians of the scans: / 180 x 3.14159, single precision.
constexpr float kPiScan = 3.14159f;

// A pair counts as missing only when both coordinates lie below -2^31, which the kMissing marker
// meets.
inline bool isMissing(const float* pfPair)
{
    return pfPair[0] < -2147483648.0f && pfPair[1] < -2147483648.0f;
}

// Clamping to 0..nLast makes a sample position outside the image read the nearest border pixel, so
// scan lines may run past the image edge.
inline int clampIndex(int v, int nLast)
{
    return v < 0 ? 0 : (v > nLast ? nLast : v);
}

// Window scan of one line of L samples with windows of lw samples: true and
// the edge position (in samples, p + lw - 0.5 the boundary between the windows
// at position p) when an edge is fixed. The window sums run along the line.
bool scanLine(const unsigned char* b, int L, int lw, int nThreshold, int nPolarity, int nScanType, float& fPos)
{
    // nLast is the last window position p at which both windows b[p..p+lw-1] and b[p+lw..p+2lw-1]
    // fit in the L samples: L = 11 and lw = 3 give positions 0..5, and a line shorter than 2 lw
    // has no edge.
    const int nLast = L - 2 * lw;
    if (nLast < 0)
        return false;
    // The window sums differ by at most lw x 255: a threshold beyond the int
    // range compares with them as the nearest int does.
    const int T = static_cast<int>(
        std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, static_cast<long long>(lw) * nThreshold)));
    // A and B start as the sums of the first and second window at position 0. The loop end slides
    // both by one sample, so each step costs two additions instead of 2 lw.
    int A = 0;
    int B = 0;
    for (int k = 0; k < lw; ++k)
    {
        A += b[k];
        B += b[lw + k];
    }
    bool bStarted = false;
    int nPeak = 0;
    // Worked: with lw = 2, T = 100 and samples 10,10,10,10,200,200,200,200, the sums at p = 1 are
    // 20 and 210. The change of 190 starts the edge there, and scanType < 0 reports 2.5. At p = 2
    // the peak rises to 380. At p = 3 the difference 190 falls below it, so scanType 0 reports
    // 3.5. At p = 4 the difference 0 falls below T, so scanType > 0 reports 4.5.
    for (int p = 0;; ++p)
    {
        const int nDiff = std::abs(A - B);
        // Positive polarity counts B - A, a brighter second window (dark to bright along the
        // line); negative counts A - B; zero takes the absolute difference. The end tests below
        // use that absolute difference for every polarity.
        const int nChange = nPolarity > 0 ? B - A : (nPolarity < 0 ? A - B : nDiff);
        if (!bStarted)
        {
            if (nChange > T)
            {
                bStarted = true;
                nPeak = nChange;
                if (nScanType < 0)
                {
                    // p + lw - 0.5 is the boundary between the last sample of window A and the
                    // first sample of window B.
                    fPos = static_cast<float>(p + lw) - 0.5f;
                    return true;
                }
            }
        }
        else
        {
            if (nChange > T && nChange > nPeak)
                nPeak = nChange;
            // scanType 0 ends at the first position whose difference drops below the peak so far,
            // and > 0 at the first one below the threshold. Either way the previous position's
            // boundary is reported, hence the 1.5. A run still open when the line ends gives no
            // edge.
            if (nDiff < (nScanType == 0 ? nPeak : T))
            {
                fPos = static_cast<float>(p + lw) - 1.5f;
                return true;
            }
        }
        // Tested before sliding, because the slide at p = nLast would read b[L], one sample past
        // the line.
        if (p == nLast)
            return false;
        A += b[p + lw] - b[p];
        B += b[p + 2 * lw] - b[p + lw];
    }
}

// Samples the L pixels position(k, x, y) of a line (clamped into the image)
// into b, sets its pair missing and scans it: true with the edge position
// when an edge is fixed.
template <typename PosFn>
bool sampleAndScan(const ConstGrayView& img, unsigned char* b, int L, int lw, int nThreshold, int nPolarity,
                   int nScanType, PosFn position, float* pfPair, float& fPos)
{
    for (int k = 0; k < L; ++k)
    {
        int x;
        int y;
        position(k, x, y);
        b[k] = img.at(clampIndex(x, img.width - 1), clampIndex(y, img.height - 1));
    }
    // The pair is marked missing before the scan, so a line without an edge leaves it that way;
    // the callers overwrite it only when the scan succeeds.
    pfPair[0] = pfPair[1] = kMissing;
    return scanLine(b, L, lw, nThreshold, nPolarity, nScanType, fPos);
}

// Segments of nSeg consecutive lines in which a line has no edge lose all
// their points; then the points for which keep(pair) holds are moved to the
// front of out in their order and the rest is set to the missing pair.
// Returns the number of points kept.
template <typename KeepFn>
int compactPoints(float* pfOut, int nLines, int nSeg, KeepFn keep)
{
    for (int s0 = 0; s0 < nLines; s0 += nSeg)
    {
        const int s1 = std::min(s0 + nSeg, nLines);
        bool bComplete = true;
        for (int i = s0; i < s1 && bComplete; ++i)
            bComplete = !isMissing(pfOut + 2 * i);
        if (!bComplete)
            for (int i = s0; i < s1; ++i)
                pfOut[2 * i] = pfOut[2 * i + 1] = kMissing;
    }
    int n = 0;
    // The write index n never passes the read index i, so the forward copy never reads an entry it
    // has already overwritten.
    for (int i = 0; i < nLines; ++i)
    {
        if (!keep(pfOut + 2 * i))
            continue;
        const float x = pfOut[2 * i];
        const float y = pfOut[2 * i + 1];
        pfOut[2 * n] = x;
        pfOut[2 * n + 1] = y;
        ++n;
    }
    for (int i = n; i < nLines; ++i)
        pfOut[2 * i] = pfOut[2 * i + 1] = kMissing;
    return n;
}

// The algebraic circle fit: centre (-a / 2, -b / 2), radius
// sqrt(a^2 + b^2 - 4 c) / 2; dDen = C G - D^2.
void circleFit(const float* pfPts, int n, float& fCx, float& fCy, float& fR, double& dDen)
{
    // The per-point products are formed in single precision; only their sums are kept in double.
    double dX = 0, dY = 0, dXX = 0, dYY = 0, dXXX = 0, dYYY = 0, dXY = 0, dXYY = 0, dXXY = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = pfPts[2 * i];
        const float y = pfPts[2 * i + 1];
        const float xx = x * x;
        const float yy = y * y;
        const float xy = x * y;
        dX += x;
        dY += y;
        dXX += xx;
        dYY += yy;
        dXXX += xx * x;
        dYYY += yy * y;
        dXY += xy;
        dXYY += xy * y;
        dXXY += xx * y;
    }
    const double N = n;
    // C, D, E, G and H are the centred normal-equation terms for x^2 + y^2 + a x + b y + c = 0. In
    // exact arithmetic dDen is zero for points on one line, and a and b then divide by zero.
    const double C = N * dXX - dX * dX;
    const double D = N * dXY - dX * dY;
    const double E = N * dXXX + N * dXYY - (dXX + dYY) * dX;
    const double G = N * dYY - dY * dY;
    const double H = N * dXXY + N * dYYY - (dXX + dYY) * dY;
    dDen = C * G - D * D;
    const double a = (H * D - E * G) / dDen;
    // This denominator is -dDen, the same determinant with its sign turned.
    const double b = (H * C - E * D) / (D * D - C * G);
    const double c = -(dXX + dYY + a * dX + b * dY) / N;
    fCx = static_cast<float>(-a / 2.0);
    fCy = static_cast<float>(-b / 2.0);
    fR = static_cast<float>(std::sqrt(a * a + b * b - 4.0 * c) / 2.0);
}
} // namespace

int ToneTools::detectEdgeInRectROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nHalfLen,
                                   int nHalfWidth, int nCx, int nCy, float fAngle, int nGroups, int nLineWidth,
                                   int nThreshold, int nPolarity, float* pfOut, int nScanType)
{
    // The sizes are computed in 64 bits so that 2 half + 1 cannot overflow. A negative half size
    // gives a count below 1 and is refused, as is a count beyond the int range.
    const long long nAcross = 2LL * nHalfWidth + 1;
    const long long nAlong = 2LL * nHalfLen + 1;
    if (pchWork == nullptr || puchImg == nullptr || pfOut == nullptr || nAcross < 1 || nAlong < 1 ||
        nAcross > 0x7FFFFFFF || nAlong > 0x7FFFFFFF || nWidth < 1 || nHeight < 1 || nGroups < 1)
        return 0;
    const ConstGrayView img(puchImg, nWidth, nHeight);
    const int L = static_cast<int>(nAlong);
    // lw is kept within 1..nHalfLen so that two windows fit in the 2 nHalfLen + 1 samples. With
    // nHalfLen 0 a single sample remains, and no group finds an edge.
    const int lw = std::max(1, std::min(nLineWidth, nHalfLen));
    // The 2 halfWidth + 1 pixel width is split into nGroups equal strips, and each strip is
    // scanned along its middle.
    const float fStep = static_cast<float>(nAcross) / static_cast<float>(nGroups);
    const float a = fAngle / 180.0f * kPiScan;
    const float fSin = std::sin(a);
    const float fCos = std::cos(a);
    const float fCx = static_cast<float>(nCx);
    const float fCy = static_cast<float>(nCy);

    // Along-the-line parts of the sample positions, the same for every group.
    std::vector<float> vAlongX(static_cast<std::size_t>(L));
    std::vector<float> vAlongY(static_cast<std::size_t>(L));
    for (int k = 0; k < L; ++k)
    {
        const float s = static_cast<float>(k - nHalfLen);
        vAlongX[static_cast<std::size_t>(k)] = fCos * s;
        vAlongY[static_cast<std::size_t>(k)] = fSin * s;
    }
    for (int g = 0; g < nGroups; ++g)
    {
        // Worked: nHalfWidth 5 gives 11 pixels, and 4 groups give fStep 2.75. Group 0 has q =
        // 1.375 and samples at offset truncToInt(1.375) - 5 across the centre line, while its edge
        // point below uses the unrounded 1.375 - 5.
        const float q = (static_cast<float>(g) + 0.5f) * fStep;
        const float t = static_cast<float>(truncToInt(q) - nHalfWidth);
        // The across direction (-sin, cos) is the along direction (cos, sin) turned by 90 degrees,
        // so for fAngle 0 the lines run along x and the groups are stacked in y.
        const float fAcrossX = -fSin * t;
        const float fAcrossY = fCos * t;
        // Each group owns L bytes of the work buffer starting at g x L, so the sampled lines
        // remain there after the call.
        unsigned char* b = reinterpret_cast<unsigned char*>(pchWork) + static_cast<std::size_t>(g) * L;
        float* pfPair = pfOut + 2 * static_cast<std::size_t>(g);
        float fPos;
        if (!sampleAndScan(
                img, b, L, lw, nThreshold, nPolarity, nScanType,
                [&](int k, int& x, int& y) {
                    x = truncToInt(fAcrossX + vAlongX[static_cast<std::size_t>(k)] + fCx);
                    y = truncToInt(fAcrossY + vAlongY[static_cast<std::size_t>(k)] + fCy);
                },
                pfPair, fPos))
            continue;
        // fPos counts samples from the start of the line, so subtracting nHalfLen gives the offset
        // from the centre along the line. That offset is mapped back to image coordinates with the
        // same rotation.
        const float s = fPos - static_cast<float>(nHalfLen);
        const float tq = q - static_cast<float>(nHalfWidth);
        pfPair[0] = -fSin * tq + fCos * s + fCx;
        pfPair[1] = fCos * tq + fSin * s + fCy;
    }
    return 1;
}

int ToneTools::detectLineInRectROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nHalfLen,
                                   int nHalfWidth, int nCx, int nCy, float fAngle, int nGroups, int nLineWidth,
                                   int nSegGroups, int nThreshold, int nPolarity, float& fX1, float& fY1, float& fX2,
                                   float& fY2, float* pfOut, int nScanType)
{
    // A segment size below 1 is raised to 1, so only the lines without an edge lose their own
    // points.
    if (nSegGroups < 1)
        nSegGroups = 1;
    if (!detectEdgeInRectROI(pchWork, puchImg, nWidth, nHeight, nHalfLen, nHalfWidth, nCx, nCy, fAngle, nGroups,
                             nLineWidth, nThreshold, nPolarity, pfOut, nScanType))
        return 0;
    const int n = compactPoints(pfOut, nGroups, nSegGroups, [](const float* p) { return !isMissing(p); });
    if (n < 2)
        return 0;
    // The end points start as the first and last kept edge points in scan order. After the fit,
    // each keeps its coordinate along the fitted axis and takes the other from the line.
    fX1 = pfOut[0];
    fY1 = pfOut[1];
    fX2 = pfOut[2 * n - 2];
    fY2 = pfOut[2 * n - 1];

    // The fit works on a copy, so out keeps every compacted point, including those later dropped
    // as outliers.
    std::vector<float> vPts(pfOut, pfOut + 2 * static_cast<std::size_t>(n));
    int m = n;
    bool bExchanged = false;
    double k = 0.0;
    double b = 0.0;
    // Fits y = k x + b, or x = k y + b (coordinates exchanged) when steep.
    const auto fit = [&]() {
        GeometryArith::getLine(m, vPts.data(), k, b);
        // Beyond slope 1 every point's coordinates are swapped and the line is refitted as x = k y
        // + b. Each later fit call may swap again, so bExchanged records whether vPts currently
        // holds (y, x) pairs.
        if (std::fabs(k) > 1.0)
        {
            for (int i = 0; i < m; ++i)
                std::swap(vPts[2 * static_cast<std::size_t>(i)], vPts[2 * static_cast<std::size_t>(i) + 1]);
            GeometryArith::getLine(m, vPts.data(), k, b);
            bExchanged = !bExchanged;
        }
    };
    fit();
    if (n > 3)
    {
        // Once there are more than 3 points, at least one is dropped: n = 4 drops 1 (0.8 truncates
        // to 0 and is raised to 1), and n = 10 drops 2. With 3 points or fewer the first fit
        // stands.
        const int nRemove = std::max(static_cast<int>(0.2 * n), 1);
        for (int r = 0; r < nRemove; ++r)
        {
            // Two points on the current line, taken at the first and last point's abscissa in the
            // current (possibly swapped) frame, define it for the distance measure. The largest
            // distance is removed, the first one on ties.
            const float X0 = vPts[0];
            const float Xl = vPts[2 * static_cast<std::size_t>(m) - 2];
            const float afP1[2] = {X0, static_cast<float>(b + k * X0)};
            const float afP2[2] = {Xl, static_cast<float>(b + k * Xl)};
            int nWorst = 0;
            float fWorst = GeometryArith::getDistancePoint2Line2D(afP1, afP2, vPts.data());
            for (int i = 1; i < m; ++i)
            {
                const float d = GeometryArith::getDistancePoint2Line2D(afP1, afP2, vPts.data() + 2 * i);
                if (d > fWorst)
                {
                    fWorst = d;
                    nWorst = i;
                }
            }
            // The line is refitted after every removal, so the next worst point is judged against
            // the new line.
            vPts.erase(vPts.begin() + 2 * nWorst, vPts.begin() + 2 * nWorst + 2);
            --m;
            fit();
        }
    }
    // The end points are in image coordinates, so in the swapped frame the line gives x from y,
    // and otherwise y from x.
    if (bExchanged)
    {
        fX1 = static_cast<float>(b + k * fY1);
        fX2 = static_cast<float>(b + k * fY2);
    }
    else
    {
        fY1 = static_cast<float>(b + k * fX1);
        fY2 = static_cast<float>(b + k * fX2);
    }
    return 1;
}

int ToneTools::detectEdgeInCircleROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nCx,
                                     int nCy, int nROuter, int nRInner, float fStartAngle, float fEndAngle,
                                     bool bOutward, int nPolarity, int nThreshold, int nRays, int nLineWidth,
                                     float* pfOut, int nScanType)
{
    // The span is computed in 64 bits because nROuter - nRInner can overflow int. At least 3
    // samples are needed (a span of 2 or more), and span + 1 must fit in an int.
    const long long nSpan = static_cast<long long>(nROuter) - nRInner;
    if (pchWork == nullptr || puchImg == nullptr || pfOut == nullptr || nWidth < 1 || nHeight < 1 || nSpan + 1 <= 2 ||
        nSpan > 0x7FFFFFFE || nRays < 1)
        return 0;
    // Angles that are not finite, or so large that turning them by 360 no
    // longer moves them, describe no arc.
    if (!(std::fabs(fStartAngle) <= 1.0e7f) || !(std::fabs(fEndAngle) <= 1.0e7f))
        return 0;
    const int n = static_cast<int>(nSpan) + 1;
    // Keeping lw at most span / 2 keeps 2 lw within the span + 1 samples, so every ray has at
    // least one window position.
    const int lw = std::max(1, std::min(nLineWidth, static_cast<int>(nSpan / 2)));
    // The arc is brought within one full turn in either direction: a start of 0 and an end of 730
    // become 0 and 10.
    while (fEndAngle - fStartAngle > 360.0f)
        fEndAngle -= 360.0f;
    while (fEndAngle - fStartAngle < -360.0f)
        fEndAngle += 360.0f;
    const ConstGrayView img(puchImg, nWidth, nHeight);
    // The rays sit at the middles of nRays equal parts of the arc: 0..90 with 3 rays gives 15, 45
    // and 75 degrees. A negative span runs the rays the other way round.
    const float fStep = (fEndAngle - fStartAngle) / static_cast<float>(nRays);
    const float fCx = static_cast<float>(nCx);
    const float fCy = static_cast<float>(nCy);
    for (int i = 0; i < nRays; ++i)
    {
        const float c = (fStartAngle + (static_cast<float>(i) + 0.5f) * fStep) / 180.0f * kPiScan;
        const float fCos = std::cos(c);
        const float fSin = std::sin(c);
        unsigned char* b = reinterpret_cast<unsigned char*>(pchWork) + static_cast<std::size_t>(i) * n;
        float* pfPair = pfOut + 2 * static_cast<std::size_t>(i);
        float fPos;
        if (!sampleAndScan(
                img, b, n, lw, nThreshold, nPolarity, nScanType,
                [&](int k, int& x, int& y) {
                    // Sample k lies at radius nRInner + k outward or nROuter - k inward, with 0.5
                    // added to each coordinate before truncToInt.
                    const float r = static_cast<float>(bOutward ? nRInner + k : nROuter - k);
                    x = truncToInt(static_cast<double>(fCos * r + fCx) + 0.5);
                    y = truncToInt(static_cast<double>(fSin * r + fCy) + 0.5);
                },
                pfPair, fPos))
            continue;
        // Worked: outward from nRInner 10, fPos 2.5 gives r = 12, and each coordinate then gains
        // 0.5. Inward from nROuter 30, the same fPos gives r = 28.
        const double r = bOutward ? (nRInner - 0.5) + fPos : (nROuter + 0.5) - fPos;
        pfPair[0] = static_cast<float>(fCos * r + nCx + 0.5);
        pfPair[1] = static_cast<float>(fSin * r + nCy + 0.5);
    }
    return 1;
}

int ToneTools::getCircleInCircleROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nCx,
                                    int nCy, int nROuter, int nRInner, float fStartAngle, float fEndAngle,
                                    bool bOutward, int nPolarity, int nThreshold, int nRays, int nLineWidth,
                                    int nSegRays, float* pfCircle, float* pfOut, int nScanType)
{
    if (nSegRays < 1)
        nSegRays = 1;
    // Fewer than 3 rays can fix no circle, so the scan is not run at all.
    if (nRays < 3 || pfCircle == nullptr)
        return 0;
    if (!detectEdgeInCircleROI(pchWork, puchImg, nWidth, nHeight, nCx, nCy, nROuter, nRInner, fStartAngle, fEndAngle,
                               bOutward, nPolarity, nThreshold, nRays, nLineWidth, pfOut, nScanType))
        return 0;
    // Only pairs with both coordinates non-negative are kept. This drops the missing pairs and
    // also any edge point to the left of or above the image origin.
    const int n = compactPoints(pfOut, nRays, nSegRays, [](const float* p) { return p[0] >= 0.0f && p[1] >= 0.0f; });
    if (n < 3)
        return 0;
    return fitCircle(pfOut, n, pfCircle);
}

// circleFit's determinant is discarded here; fitCircle is the checked form of the same fit.
void ToneTools::LeastSquaresFittingForCircle(const float* pfPts, int n, float& fCx, float& fCy, float& fR)
{
    double dDen;
    circleFit(pfPts, n, fCx, fCy, fR, dDen);
}

int ToneTools::fitCircle(const float* pfPts, int n, float* pfCircle)
{
    if (pfPts == nullptr || pfCircle == nullptr || n < 3)
        return 0;
    float fCx, fCy, fR;
    double dDen;
    circleFit(pfPts, n, fCx, fCy, fR, dDen);
    // pfCircle is written only after both the determinant test and the finiteness test pass.
    if (dDen == 0.0 || !std::isfinite(fCx) || !std::isfinite(fCy) || !std::isfinite(fR))
        return 0;
    pfCircle[0] = fCx;
    pfCircle[1] = fCy;
    pfCircle[2] = fR;
    return 1;
}

} // namespace Nivo
