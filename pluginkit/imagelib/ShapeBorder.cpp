// Gradients and border maps of Shape: the two gradient operators, the plain
// threshold border and the Canny border in its box-blur and Gaussian forms.
#include "Shape.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

void gradientOf(Shape::OperatorType eOp, short* psGx, short* psGy, const uchar* puchSrc, int w, int h)
{
    if (eOp == Shape::Simple)
        Shape::countGradient(psGx, psGy, puchSrc, w, h);
    else
        Shape::countGradientSobel(psGx, psGy, puchSrc, w, h);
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
        std::int32_t c = ay20 <= ax * TAN_22_5_Q20 ? 0 : (ay20 > ax * TAN_67_5_Q20 ? 2 : nSameSign);
        std::int32_t mag = m > 255 ? 255 : m;
        if (puchMask != nullptr && puchMask[x] == 0)
        {
            mag = 0;
            c = 0;
        }
        puchMag[x] = static_cast<uchar>(mag);
        puchClass[x] = static_cast<uchar>(c);
    }
}

// Thinning of one inner row (x 1..w-2): the magnitude, or 0 when a neighbour
// along the gradient is larger (bEqualRemoves: larger or equal).
template <bool bEqualRemoves>
NIVO_VECTOR_CLONES void thinRow(const uchar* mp, const uchar* mr, const uchar* mn, const uchar* puchClass,
                                uchar* puchOut, int w)
{
    for (int x = 1; x < w - 1; ++x)
    {
        const uchar c = puchClass[x];
        const uchar n1 = c == 0 ? mr[x + 1] : (c == 1 ? mn[x + 1] : (c == 2 ? mn[x] : mn[x - 1]));
        const uchar n2 = c == 0 ? mr[x - 1] : (c == 1 ? mp[x - 1] : (c == 2 ? mp[x] : mp[x + 1]));
        const uchar m = mr[x];
        const bool bRemove = bEqualRemoves ? (n1 >= m || n2 >= m) : (n1 > m || n2 > m);
        puchOut[x] = bRemove ? 0 : m;
    }
}

// 2 strong (above nHigh), 1 weak (above nLow), else 0, in place.
NIVO_VECTOR_CLONES
void classifyStrength(uchar* p, std::size_t n, int nHigh, int nLow)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const int v = p[i];
        p[i] = static_cast<uchar>(v > nHigh ? 2 : (v > nLow ? 1 : 0));
    }
}

// Hysteresis: from each strong pixel in raster order one path through strong,
// then weak pixels; every pixel passed gets 1 in dst and leaves both sets.
int traceBorders(uchar* puchState, uchar* puchDst, int w, int h)
{
    static const int s_anDx[8] = {0, -1, 1, 0, 1, 1, -1, -1};
    static const int s_anDy[8] = {1, 0, 0, -1, 1, -1, -1, 1};
    int nCount = 0;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    for (std::size_t nStart = 0; nStart < n; ++nStart)
    {
        if (puchState[nStart] != 2)
            continue;
        int x = static_cast<int>(nStart % w);
        int y = static_cast<int>(nStart / w);
        for (;;)
        {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            puchDst[i] = 1;
            puchState[i] = 0;
            ++nCount;
            int nWeak = -1;
            int nStrong = -1;
            for (int k = 0; k < 8 && nStrong < 0; ++k)
            {
                const int nx = x + s_anDx[k];
                const int ny = y + s_anDy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const uchar s = puchState[static_cast<std::size_t>(ny) * w + nx];
                if (s == 2)
                    nStrong = k;
                else if (s == 1 && nWeak < 0)
                    nWeak = k;
            }
            const int k = nStrong >= 0 ? nStrong : nWeak;
            if (k < 0)
                break;
            x += s_anDx[k];
            y += s_anDy[k];
        }
    }
    return nCount;
}

// The Canny steps after the smoothing, on the smoothed copy puchWork.
template <bool bEqualRemoves>
int cannyOf(Shape::OperatorType eOp, const uchar* puchWork, uchar* puchDst, int w, int h, int nContrast,
            const uchar* puchMask)
{
    const std::size_t n = static_cast<std::size_t>(w) * h;
    // One allocation: gx, gy, then magnitude, class and thinned bytes.
    std::vector<short> vPlanes(2 * n + (3 * n + 1) / 2);
    short* psGx = vPlanes.data();
    short* psGy = psGx + n;
    uchar* puchMag = reinterpret_cast<uchar*>(psGy + n);
    uchar* puchClass = puchMag + n;
    uchar* puchThin = puchClass + n;
    gradientOf(eOp, psGx, psGy, puchWork, w, h);
    for (int y = 0; y < h; ++y)
    {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        magnitudeRow(psGx + o, psGy + o, puchMask != nullptr ? puchMask + o : nullptr, puchMag + o, puchClass + o,
                     w);
    }
    // The outer rows and columns keep their magnitudes.
    std::memcpy(puchThin, puchMag, n);
    for (int y = 1; y < h - 1; ++y)
    {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        thinRow<bEqualRemoves>(puchMag + o - w, puchMag + o, puchMag + o + w, puchClass + o, puchThin + o, w);
    }
    const int nHigh = nContrast < 1 ? ToneTools::getOTSU(puchThin, w, h, puchMask) : nContrast;
    const int nLow = static_cast<int>(nHigh * 0.4);
    // Pixels off the mask have magnitude 0, which is neither weak nor strong.
    classifyStrength(puchThin, n, nHigh, nLow);
    return traceBorders(puchThin, puchDst, w, h);
}

} // namespace

// ---------------------------------------------------------------- gradients

NIVO_VECTOR_CLONES
void Shape::countGradient(short* psGx, short* psGy, const unsigned char* puchSrc, int nWidth, int nHeight)
{
    if (psGx == nullptr || psGy == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const int w = nWidth;
    const std::size_t n = static_cast<std::size_t>(w) * nHeight;
    std::memset(psGx + n - w, 0, static_cast<std::size_t>(w) * sizeof(short));
    std::memset(psGy + n - w, 0, static_cast<std::size_t>(w) * sizeof(short));
    for (int y = 0; y + 1 < nHeight; ++y)
    {
        const uchar* r0 = puchSrc + static_cast<std::size_t>(y) * w;
        const uchar* r1 = r0 + w;
        short* gx = psGx + static_cast<std::size_t>(y) * w;
        short* gy = psGy + static_cast<std::size_t>(y) * w;
        // ((b + d) - (a + c)) and ((c + d) - (a + b)) as column sums and
        // column differences of the block.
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
}

NIVO_VECTOR_CLONES
void Shape::countGradientSobel(short* psGx, short* psGy, const unsigned char* puchSrc, int nWidth, int nHeight)
{
    if (psGx == nullptr || psGy == nullptr || puchSrc == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const int w = nWidth;
    const int h = nHeight;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    if (h < 3 || w < 3)
    {
        std::memset(psGx, 0, n * sizeof(short));
        std::memset(psGy, 0, n * sizeof(short));
        return;
    }
    std::memset(psGx, 0, static_cast<std::size_t>(w) * sizeof(short));
    std::memset(psGy, 0, static_cast<std::size_t>(w) * sizeof(short));
    std::memset(psGx + n - w, 0, static_cast<std::size_t>(w) * sizeof(short));
    std::memset(psGy + n - w, 0, static_cast<std::size_t>(w) * sizeof(short));
    // Per row: the vertical smoothing (1 2 1) and difference (-1 0 1) of the
    // three source rows, then the horizontal difference and smoothing.
    std::vector<short> vTmp(2 * static_cast<std::size_t>(w));
    short* psSmooth = vTmp.data();
    short* psDiff = psSmooth + w;
    for (int y = 1; y < h - 1; ++y)
    {
        const uchar* r0 = puchSrc + static_cast<std::size_t>(y - 1) * w;
        const uchar* r1 = r0 + w;
        const uchar* r2 = r1 + w;
        for (int x = 0; x < w; ++x)
        {
            psSmooth[x] = static_cast<short>(r0[x] + 2 * r1[x] + r2[x]);
            psDiff[x] = static_cast<short>(r2[x] - r0[x]);
        }
        short* gx = psGx + static_cast<std::size_t>(y) * w;
        short* gy = psGy + static_cast<std::size_t>(y) * w;
        for (int x = 1; x < w - 1; ++x)
        {
            gx[x] = quarter(static_cast<short>(psSmooth[x + 1] - psSmooth[x - 1]));
            gy[x] = quarter(static_cast<short>(psDiff[x - 1] + 2 * psDiff[x] + psDiff[x + 1]));
        }
        gx[0] = gy[0] = 0;
        gx[w - 1] = gy[w - 1] = 0;
    }
}

// ---------------------------------------------------------------- border maps

int Shape::findBorder(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                      int nHeight, int nContrast, const unsigned char* puchMask)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1 || !validOperator(eOp))
        return 0;
    const int w = nWidth;
    const int h = nHeight;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::memset(puchDst, 0, n);
    if (h < 2)
        return 0;
    std::vector<short> vPlanes(2 * n);
    short* psGx = vPlanes.data();
    short* psGy = psGx + n;
    gradientOf(eOp, psGx, psGy, puchSrc, w, h);
    int nCount = 0;
    for (int y = 0; y < h - 1; ++y)
    {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        const short* gx = psGx + o;
        const short* gy = psGy + o;
        const uchar* m = puchMask != nullptr ? puchMask + o : nullptr;
        uchar* d = puchDst + o;
        for (int x = 1; x < w - 1; ++x)
        {
            const int v = (gx[x] < 0 ? -gx[x] : gx[x]) + (gy[x] < 0 ? -gy[x] : gy[x]);
            const int bOn = (v > nContrast && (m == nullptr || m[x] != 0)) ? 1 : 0;
            d[x] = static_cast<uchar>(bOn);
            nCount += bOn;
        }
    }
    return nCount;
}

int Shape::findBorderCanny(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                           int nHeight, int nBlurRadius, int nContrast, const unsigned char* puchMask)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1)
        return 0;
    const std::size_t n = static_cast<std::size_t>(nWidth) * nHeight;
    std::memset(puchDst, 0, n);
    if (!validOperator(eOp))
        return 0;
    std::vector<uchar> vWork(puchSrc, puchSrc + n);
    if (nBlurRadius > 0)
        DeNoise::FastBlurGray(vWork.data(), nWidth, nWidth, nHeight, nBlurRadius);
    return cannyOf<false>(eOp, vWork.data(), puchDst, nWidth, nHeight, nContrast, puchMask);
}

int Shape::findBorderCanny(OperatorType eOp, const unsigned char* puchSrc, unsigned char* puchDst, int nWidth,
                           int nHeight, float fSigma, int nContrast, const unsigned char* puchMask)
{
    if (puchSrc == nullptr || puchDst == nullptr || nWidth < 1 || nHeight < 1)
        return 0;
    const std::size_t n = static_cast<std::size_t>(nWidth) * nHeight;
    std::memset(puchDst, 0, n);
    if (!validOperator(eOp))
        return 0;
    std::vector<uchar> vWork(2 * n);
    std::memcpy(vWork.data(), puchSrc, n);
    if (fSigma > FLT_EPSILON)
        DeNoise::GaussianSmoothGray(vWork.data() + n, vWork.data(), nWidth, nHeight, fSigma, false);
    return cannyOf<true>(eOp, vWork.data(), puchDst, nWidth, nHeight, nContrast, puchMask);
}

} // namespace Nivo
