// Gradients and border maps of Shape: the two gradient operators, the plain
// threshold border and the Canny border in its box-blur and Gaussian forms.
#include "Shape.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "DeNoise.h"
#include "ImageView.h"
#include "ToneTools.h"

namespace Nivo
{

namespace {

typedef unsigned char uchar;

// Division by 2 and by 4 truncated toward zero, written so that the loops
// vectorise in 16-bit lanes (the same values as v / 2 and v / 4).
inline short half(short v)
{
    return static_cast<short>((v + ((v >> 15) & 1)) >> 1);
}
inline short quarter(short v)
{
    return static_cast<short>((v + ((v >> 15) & 3)) >> 2);
}

bool validOperator(Shape::OperatorType eOp)
{
    return eOp == Shape::Simple || eOp == Shape::Sobel;
}

// One row of the two-by-two gradient from source rows y and y + 1; the last
// column 0.
NIVO_VECTOR_CLONES
void simpleGradientRow(const uchar* r0, const uchar* r1, short* gx, short* gy, int w)
{
    // ((b + d) - (a + c)) and ((c + d) - (a + b)) as column sums and column
    // differences of the block.
    for (int x = 0; x + 1 < w; ++x)
    {
        const short sL = static_cast<short>(r0[x] + r1[x]);
        const short sR = static_cast<short>(r0[x + 1] + r1[x + 1]);
        const short dL = static_cast<short>(r1[x] - r0[x]);
        const short dR = static_cast<short>(r1[x + 1] - r0[x + 1]);
        gx[x] = half(static_cast<short>(sR - sL));
        gy[x] = half(static_cast<short>(dL + dR));
    }
    gx[w - 1] = 0;
    gy[w - 1] = 0;
}

// One row of the Sobel gradient / 4 from source rows y - 1, y, y + 1 (w >= 3):
// the vertical smoothing (1 2 1) and difference (-1 0 1) of the three rows
// into psTmp (2 w values), then the horizontal difference and smoothing; the
// first and last column 0.
NIVO_VECTOR_CLONES
void sobelGradientRow(const uchar* r0, const uchar* r1, const uchar* r2, short* gx, short* gy, short* psTmp, int w)
{
    short* psSmooth = psTmp;
    short* psDiff = psTmp + w;
    for (int x = 0; x < w; ++x)
    {
        psSmooth[x] = static_cast<short>(r0[x] + 2 * r1[x] + r2[x]);
        psDiff[x] = static_cast<short>(r2[x] - r0[x]);
    }
    for (int x = 1; x < w - 1; ++x)
    {
        gx[x] = quarter(static_cast<short>(psSmooth[x + 1] - psSmooth[x - 1]));
        gy[x] = quarter(static_cast<short>(psDiff[x - 1] + 2 * psDiff[x] + psDiff[x + 1]));
    }
    gx[0] = gy[0] = 0;
    gx[w - 1] = gy[w - 1] = 0;
}

// Gradient row y of either operator (rows the operator does not reach are 0).
// psTmp holds 2 w values.
void gradientRow(Shape::OperatorType eOp, const uchar* puchSrc, int w, int h, int y, short* gx, short* gy,
                 short* psTmp)
{
    const uchar* r = puchSrc + static_cast<std::size_t>(y) * w;
    if (eOp == Shape::Simple && y + 1 < h)
        simpleGradientRow(r, r + w, gx, gy, w);
    else if (eOp == Shape::Sobel && y >= 1 && y + 1 < h && w >= 3)
        sobelGradientRow(r - w, r, r + w, gx, gy, psTmp, w);
    else
    {
        std::memset(gx, 0, static_cast<std::size_t>(w) * sizeof(short));
        std::memset(gy, 0, static_cast<std::size_t>(w) * sizeof(short));
    }
}

// dst = 1 where |gx| + |gy| > nContrast (and the mask byte is non-zero) for
// x 1..w-2; returns the number of 1s.
NIVO_VECTOR_CLONES
int thresholdRow(const short* gx, const short* gy, const uchar* m, uchar* d, int w, int nContrast)
{
    int nCount = 0;
    for (int x = 1; x < w - 1; ++x)
    {
        const int v = (gx[x] < 0 ? -gx[x] : gx[x]) + (gy[x] < 0 ? -gy[x] : gy[x]);
        const int bOn = (v > nContrast && (m == nullptr || m[x] != 0)) ? 1 : 0;
        d[x] = static_cast<uchar>(bOn);
        nCount += bOn;
    }
    return nCount;
}

// ---------------------------------------------------------------- Canny parts

// Direction classes across the gradient: the gradient sector (of eight, from
// atan2(gy, gx) in degrees with the single-precision pi) modulo 4, since a
// sector and its opposite name the same two neighbours. Class 0: (x +- 1, y);
// 1: (x + 1, y + 1) and (x - 1, y - 1); 2: (x, y +- 1); 3: (x - 1, y + 1)
// and (x + 1, y - 1). The sector borders lie at 22.5 + k 45 degrees, which no
// integer gradient of at most 255 a component comes near (closest
// |gy| / |gx| - tan 22.5 degrees is about 1e-5), so two products in 20-bit
// fixed point decide them; a zero gradient is class 0 (atan2(0, 0) = 0).
constexpr std::int32_t TAN_22_5_Q20 = 434334;  // tan(22.5 deg) x 2^20
constexpr std::int32_t TAN_67_5_Q20 = 2531486; // tan(67.5 deg) x 2^20

// Magnitude (|gx| + |gy|, at most 255) and direction class of one row; 0 and
// class 0 where the mask byte is 0.
NIVO_VECTOR_CLONES
void magnitudeRow(const short* psGx, const short* psGy, const uchar* puchMask, uchar* puchMag, uchar* puchClass,
                  int w)
{
    for (int x = 0; x < w; ++x)
    {
        const std::int32_t gx = psGx[x];
        const std::int32_t gy = psGy[x];
        const std::int32_t ax = gx < 0 ? -gx : gx;
        const std::int32_t ay = gy < 0 ? -gy : gy;
        const std::int32_t m = ax + ay;
        const std::int32_t ay20 = ay << 20;
        const std::int32_t nSameSign = (gx ^ gy) >= 0 ? 1 : 3;
        const std::int32_t c = ay20 <= ax * TAN_22_5_Q20 ? 0 : (ay20 > ax * TAN_67_5_Q20 ? 2 : nSameSign);
        puchMag[x] = static_cast<uchar>(m > 255 ? 255 : m);
        puchClass[x] = static_cast<uchar>(c);
    }
    if (puchMask != nullptr)
        for (int x = 0; x < w; ++x)
        {
            const uchar k = puchMask[x] != 0 ? 0xFF : 0;
            puchMag[x] &= k;
            puchClass[x] &= k;
        }
}

// Thinning of one inner row (x 1..w-2): the magnitude, or 0 when a neighbour
// along the gradient is larger (bEqualRemoves: larger or equal). The first
// and last column keep their magnitudes.
template <bool bEqualRemoves>
NIVO_VECTOR_CLONES void thinRow(const uchar* mp, const uchar* mr, const uchar* mn, const uchar* puchClass,
                                uchar* puchOut, int w)
{
    puchOut[0] = mr[0];
    puchOut[w - 1] = mr[w - 1];
    for (int x = 1; x < w - 1; ++x)
    {
        const uchar c = puchClass[x];
        const uchar m = mr[x];
        // Every candidate is loaded, then the class picks, so the loop has no
        // branches.
        const uchar h1 = mr[x + 1], h2 = mr[x - 1];
        const uchar d1 = mn[x + 1], d2 = mp[x - 1];
        const uchar v1 = mn[x], v2 = mp[x];
        const uchar a1 = mn[x - 1], a2 = mp[x + 1];
        const uchar n1 = c == 0 ? h1 : (c == 1 ? d1 : (c == 2 ? v1 : a1));
        const uchar n2 = c == 0 ? h2 : (c == 1 ? d2 : (c == 2 ? v2 : a2));
        const uchar nMax = n1 > n2 ? n1 : n2;
        const bool bRemove = bEqualRemoves ? nMax >= m : nMax > m;
        puchOut[x] = bRemove ? 0 : m;
    }
}

// True when some byte of p[0..n) is above t.
NIVO_VECTOR_CLONES
bool anyAbove(const uchar* p, int n, uchar t)
{
    uchar r = 0;
    for (int i = 0; i < n; ++i)
        r |= p[i] > t ? 1 : 0;
    return r != 0;
}

// Hysteresis on the thinned map (strong above nHigh, weak above nLow, both
// at least 0; a pixel passed becomes 0 there): from each strong pixel in
// raster order one path through strong, then weak pixels; every pixel passed
// gets 1 in dst.
int traceBorders(uchar* puchThin, uchar* puchDst, int w, int h, int nHigh, int nLow)
{
    static const int s_anDx[8] = {0, -1, 1, 0, 1, 1, -1, -1};
    static const int s_anDy[8] = {1, 0, 0, -1, 1, -1, -1, 1};
    if (nHigh >= 255)
        return 0;
    const uchar uchHigh = static_cast<uchar>(nHigh);
    const uchar uchLow = static_cast<uchar>(nLow);
    int nCount = 0;
    const int nBlock = 64;
    for (int y = 0; y < h; ++y)
    {
        const uchar* row = puchThin + static_cast<std::size_t>(y) * w;
        for (int x0 = 0; x0 < w; x0 += nBlock)
        {
            const int nLen = w - x0 < nBlock ? w - x0 : nBlock;
            if (!anyAbove(row + x0, nLen, uchHigh))
                continue;
            for (int xs = x0; xs < x0 + nLen; ++xs)
            {
                if (row[xs] <= uchHigh)
                    continue;
                int x = xs;
                int yy = y;
                for (;;)
                {
                    const std::size_t i = static_cast<std::size_t>(yy) * w + x;
                    puchDst[i] = 1;
                    puchThin[i] = 0;
                    ++nCount;
                    int nWeak = -1;
                    int nStrong = -1;
                    for (int k = 0; k < 8 && nStrong < 0; ++k)
                    {
                        const int nx = x + s_anDx[k];
                        const int ny = yy + s_anDy[k];
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const uchar v = puchThin[static_cast<std::size_t>(ny) * w + nx];
                        if (v > uchHigh)
                            nStrong = k;
                        else if (v > uchLow && nWeak < 0)
                            nWeak = k;
                    }
                    const int k = nStrong >= 0 ? nStrong : nWeak;
                    if (k < 0)
                        break;
                    x += s_anDx[k];
                    yy += s_anDy[k];
                }
            }
        }
    }
    return nCount;
}

// The Canny steps after the smoothing, on the smoothed picture puchWork, row
// by row: gradient, magnitude and class of row y, thinning of row y - 1 into
// the thinned map; then the threshold and the traces on that map.
template <bool bEqualRemoves>
int cannyOf(Shape::OperatorType eOp, const uchar* puchWork, uchar* puchDst, int w, int h, int nContrast,
            const uchar* puchMask)
{
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const std::size_t nw = static_cast<std::size_t>(w);
    std::unique_ptr<uchar[]> pThin(new uchar[n]);
    // Row buffers: gx, gy, the Sobel temporaries, then three rows of
    // magnitudes and of classes (row y in slot y % 3).
    std::vector<short> vRows(4 * nw + 3 * nw);
    short* psGx = vRows.data();
    short* psGy = psGx + nw;
    short* psTmp = psGy + nw;
    uchar* puchMag = reinterpret_cast<uchar*>(psTmp + 2 * nw);
    uchar* puchClass = puchMag + 3 * nw;
    uchar* puchThin = pThin.get();
    for (int y = 0; y < h; ++y)
    {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        gradientRow(eOp, puchWork, w, h, y, psGx, psGy, psTmp);
        uchar* mag = puchMag + (y % 3) * nw;
        magnitudeRow(psGx, psGy, puchMask != nullptr ? puchMask + o : nullptr, mag, puchClass + (y % 3) * nw, w);
        if (y == 0 || y == h - 1)
            std::memcpy(puchThin + o, mag, nw); // the outer rows are not thinned
        if (y >= 2)
        {
            const int yc = y - 1;
            thinRow<bEqualRemoves>(puchMag + ((yc - 1) % 3) * nw, puchMag + (yc % 3) * nw, mag,
                                   puchClass + (yc % 3) * nw, puchThin + static_cast<std::size_t>(yc) * w, w);
        }
    }
    const int nHigh = nContrast < 1 ? ToneTools::getOTSU(puchThin, w, h, puchMask) : nContrast;
    const int nLow = static_cast<int>(nHigh * 0.4);
    // Pixels off the mask have magnitude 0, below every threshold the
    // Otsu level or a contrast of 1 or more gives.
    return traceBorders(puchThin, puchDst, w, h, nHigh, nLow);
}

// Both Canny forms: dst cleared, the operator checked, the source smoothed
// in a copy (followed by nWorkPlanes - 1 planes of work memory for fnSmooth)
// when bSmooth, then the rest of the steps.
template <bool bEqualRemoves, typename Smooth>
int cannyEntry(Shape::OperatorType eOp, const uchar* puchSrc, uchar* puchDst, int w, int h, int nContrast,
               const uchar* puchMask, bool bSmooth, int nWorkPlanes, Smooth fnSmooth)
{
    if (puchSrc == nullptr || puchDst == nullptr || w < 1 || h < 1)
        return 0;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::memset(puchDst, 0, n);
    if (!validOperator(eOp))
        return 0;
    std::unique_ptr<uchar[]> pWork;
    const uchar* puchWork = puchSrc;
    if (bSmooth)
    {
        pWork.reset(new uchar[nWorkPlanes * n]);
        std::memcpy(pWork.get(), puchSrc, n);
        fnSmooth(pWork.get());
        puchWork = pWork.get();
    }
    return cannyOf<bEqualRemoves>(eOp, puchWork, puchDst, w, h, nContrast, puchMask);
}

} // namespace

// ---------------------------------------------------------------- gradients

void Shape::countGradient(short* psGx, short* psGy, const unsigned char* puchSrc, int nWidth, int nHeight)
{
    if (psGx == nullptr || psGy == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const std::size_t w = static_cast<std::size_t>(nWidth);
    for (int y = 0; y < nHeight; ++y)
        gradientRow(Simple, puchSrc, nWidth, nHeight, y, psGx + y * w, psGy + y * w, nullptr);
}

void Shape::countGradientSobel(short* psGx, short* psGy, const unsigned char* puchSrc, int nWidth, int nHeight)
{
    if (psGx == nullptr || psGy == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const std::size_t w = static_cast<std::size_t>(nWidth);
    std::vector<short> vTmp(2 * w);
    for (int y = 0; y < nHeight; ++y)
        gradientRow(Sobel, puchSrc, nWidth, nHeight, y, psGx + y * w, psGy + y * w, vTmp.data());
}

// ---------------------------------------------------------------- border maps

int Shape::findBorder(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                      int nHeight, int nContrast, const unsigned char* puchMask)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || !validOperator(eOp))
        return 0;
    const int w = nWidth;
    const int h = nHeight;
    if (h < 2)
    {
        std::memset(puchDst, 0, static_cast<std::size_t>(w));
        return 0;
    }
    // The rows below write x 1..w-2; the rest of dst is cleared here.
    std::memset(puchDst + static_cast<std::size_t>(h - 1) * w, 0, static_cast<std::size_t>(w));
    std::vector<short> vRows(4 * static_cast<std::size_t>(w));
    short* psGx = vRows.data();
    short* psGy = psGx + w;
    short* psTmp = psGy + w;
    int nCount = 0;
    for (int y = 0; y < h - 1; ++y)
    {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        gradientRow(eOp, puchSrc, w, h, y, psGx, psGy, psTmp);
        puchDst[o] = 0;
        puchDst[o + w - 1] = 0;
        nCount += thresholdRow(psGx, psGy, puchMask != nullptr ? puchMask + o : nullptr, puchDst + o, w, nContrast);
    }
    return nCount;
}

int Shape::findBorderCanny(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                           int nHeight, int nBlurRadius, int nContrast, const unsigned char* puchMask)
{
    return cannyEntry<false>(eOp, puchSrc, puchDst, nWidth, nHeight, nContrast, puchMask, nBlurRadius > 0, 1,
                             [&](uchar* puchWork) {
                                 DeNoise::FastBlurGray(puchWork, nWidth, nWidth, nHeight, nBlurRadius);
                             });
}

int Shape::findBorderCanny(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                           int nHeight, float fSigma, int nContrast, const unsigned char* puchMask)
{
    const std::size_t n = static_cast<std::size_t>(nWidth) * nHeight;
    return cannyEntry<true>(eOp, puchSrc, puchDst, nWidth, nHeight, nContrast, puchMask, fSigma > FLT_EPSILON, 2,
                            [&](uchar* puchWork) {
                                DeNoise::GaussianSmoothGray(puchWork + n, puchWork, nWidth, nHeight, fSigma, false);
                            });
}

} // namespace Nivo
