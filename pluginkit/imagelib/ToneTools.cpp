#include "ToneTools.h"

#include "FormatTransform.h"
#include "GeometryArith.h"
#include "GrayLoops.h"
#include "ImageFormat.h"
#include "ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Truncation toward zero that stays defined for any value: not-a-number gives
// 0, values beyond the 64-bit range saturate.
long long truncToLong(double dValue)
{
    if (std::isnan(dValue))
        return 0;
    if (dValue >= 9.0e18)
        return 9000000000000000000LL;
    if (dValue <= -9.0e18)
        return -9000000000000000000LL;
    return static_cast<long long>(dValue);
}

inline size_t pixelCount(int nWidth, int nHeight)
{
    return static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
}

} // namespace

namespace Nivo
{

void ToneTools::inverse(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask)
{
    const GrayView img(puchImg, nWidth, nHeight);
    if (img.empty())
        return;
    GrayLoops::mapMasked(img, Mask::like(puchMask, img),
                         [](unsigned char v) { return static_cast<unsigned char>(255 - v); });
}

void ToneTools::multiply(unsigned char* puchImg, const unsigned char* puchMask, int nWidth, int nHeight)
{
    const GrayView img(puchImg, nWidth, nHeight);
    if (img.empty() || puchMask == nullptr)
        return;
    const Mask mask = Mask::like(puchMask, img);
    for (int y = 0; y < img.height; ++y)
    {
        unsigned char* p = img.row(y);
        const unsigned char* m = mask.row(y);
        for (int x = 0; x < img.width; ++x)
            p[x] = m[x] != 0 ? p[x] : 0;
    }
}

void ToneTools::gamma(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, float fGamma)
{
    const GrayView img(puchImg, nWidth, nHeight, nPitch, 1);
    if (img.empty() || nPitch < nWidth)
        return;
    unsigned char auchTable[256];
    for (int i = 0; i < 256; ++i)
    {
        const float fLevel = static_cast<float>(i) / 255.0f;
        const double dValue = std::pow(static_cast<double>(fLevel), static_cast<double>(fGamma)) * 255.0;
        long long nValue = truncToLong(dValue);
        if (nValue < 0)
            nValue = 0;
        else if (nValue > 255)
            nValue = 255;
        auchTable[i] = static_cast<unsigned char>(nValue);
    }
    GrayLoops::applyTable(img, Mask(), auchTable);
}

void ToneTools::fitHistogram(unsigned char* puchImg, int nWidth, int nHeight, float fCutDark, float fCutBright,
                             const unsigned char* puchMask)
{
    const GrayView img(puchImg, nWidth, nHeight);
    if (img.empty())
        return;
    const Mask mask = Mask::like(puchMask, img);

    // The number of pixels that take part and their level range come first,
    // in one pass that vectorises; the histogram is only needed when a cut
    // makes the ends something other than the darkest and brightest level.
    int nMin = 0;
    int nMax = 0;
    const long long n = GrayLoops::levelRange(img, mask, nMin, nMax);
    if (n == 0)
        return; // no pixel takes part, so none changes

    long long nLoCount = truncToLong(static_cast<double>(static_cast<float>(n) * fCutDark));
    if (nLoCount < 1)
        nLoCount = 1;
    long long nHiCount = truncToLong((1.0 - static_cast<double>(fCutBright)) * static_cast<double>(n));
    if (nHiCount > n)
        nHiCount = n;

    int nLo;
    int nHi;
    if (nLoCount == 1 && nHiCount == n)
    {
        // The running count reaches 1 at the darkest level and n at the brightest.
        nLo = nMin;
        nHi = nLo + 1 > nMax ? 0 : nMax;
    }
    else
    {
        long long anHist[256] = {};
        GrayLoops::histogram(img, mask, anHist);

        // Dark end: the level where the running count reaches loCount.
        nLo = nMin;
        long long c = anHist[nMin];
        while (c < nLoCount)
        {
            ++nLo;
            if (nLo > nMax)
            {
                nLo = 0;
                break;
            }
            c += anHist[nLo];
        }

        // Bright end: carries the running count on from the dark end.
        nHi = nLo + 1;
        if (nHi > nMax)
        {
            nHi = 0;
        }
        else
        {
            c += anHist[nHi];
            while (c < nHiCount)
            {
                ++nHi;
                if (nHi > nMax)
                {
                    nHi = 0;
                    break;
                }
                c += anHist[nHi];
            }
        }
    }

    unsigned char auchTable[256];
    for (int v = 0; v < 256; ++v)
    {
        if (v <= nLo)
            auchTable[v] = 0;
        else if (v < nHi)
            auchTable[v] = static_cast<unsigned char>(static_cast<int>(static_cast<float>(v - nLo) /
                                                                       static_cast<float>(nHi - nLo) * 255.0f));
        else
            auchTable[v] = 255;
    }
    // The table is a ramp; as arithmetic it vectorises, which a look-up does not.
    GrayLoops::RampTable cRamp;
    if (cRamp.find(auchTable, nLo, nHi == 0 ? nLo + 1 : nHi))
        GrayLoops::applyRamp(img, mask, cRamp);
    else
        GrayLoops::applyTable(img, mask, auchTable);
}

} // namespace Nivo

// ============================================================================
// Conversions, point and histogram operations on the view helpers.

namespace Nivo
{

void ToneTools::DIB2Gray(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth, int nHeight, bool bUseGpu)
{
    FormatTransform::DIB_To_Gray8(false, puchDIB, puchGray, nWidth, nHeight, bUseGpu);
}

namespace
{
// Writes truncated (G wg + R wr + B wb) of every pixel.
void weightedGray(const ConstImageView<unsigned char>& dib, const GrayView& gray, float fWr, float fWg, float fWb)
{
    for (int y = 0; y < dib.height; ++y)
    {
        const unsigned char* s = dib.row(y);
        unsigned char* d = gray.row(y);
        for (int x = 0; x < dib.width; ++x, s += 3)
            d[x] = clampToByte(static_cast<float>(s[1]) * fWg + static_cast<float>(s[2]) * fWr +
                               static_cast<float>(s[0]) * fWb);
    }
}

// Sum over y < h - 1, x < w - 1 of |g(x, y) - g(x + 1, y)| + |g(x, y) - g(x, y + 1)|, in single precision.
float grayDetail(const ConstGrayView& g)
{
    float fSum = 0.0f;
    for (int y = 0; y + 1 < g.height; ++y)
    {
        const unsigned char* r = g.row(y);
        const unsigned char* n = g.row(y + 1);
        for (int x = 0; x + 1 < g.width; ++x)
            fSum += static_cast<float>(std::abs(r[x] - r[x + 1]) + std::abs(r[x] - n[x]));
    }
    return fSum;
}
} // namespace

void ToneTools::DIB2GrayMaxDetail(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth, int nHeight)
{
    if (puchDIB == nullptr || puchGray == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const ConstImageView<unsigned char> dib(puchDIB, nWidth, nHeight, ImageFormat::DIBStride(nWidth), 3);
    const GrayView gray(puchGray, nWidth, nHeight);
    float fBest = 0.0f;
    float afBest[3] = {0.0f, 0.0f, 0.0f}; // wr, wg, wb
    for (int i = 0; i <= 10; ++i)
    {
        const float fWr = static_cast<float>(i) * 0.1f;
        for (int j = 0; j <= 10; ++j)
        {
            const float fWg = static_cast<float>(j) * 0.1f;
            if (1.0f - fWr < fWg)
                continue;
            const float fWb = (1.0f - fWr) - fWg;
            weightedGray(dib, gray, fWr, fWg, fWb);
            const float fDetail = grayDetail(gray);
            if (fDetail > fBest)
            {
                fBest = fDetail;
                afBest[0] = fWr;
                afBest[1] = fWg;
                afBest[2] = fWb;
            }
        }
    }
    weightedGray(dib, gray, afBest[0], afBest[1], afBest[2]);
}

void ToneTools::TrimGray(unsigned char* puchImg, int nWidth, int nHeight)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1 || nWidth % 4 == 0)
        return;
    const GrayView aligned(puchImg, nWidth, nHeight, ImageFormat::Gray8AlignedStride(nWidth), 1);
    const GrayView packed(puchImg, nWidth, nHeight);
    for (int y = 1; y < nHeight; ++y)
        std::memmove(packed.row(y), aligned.row(y), static_cast<size_t>(nWidth));
}

void ToneTools::flip(unsigned char* puchImg, int nWidth, int nHeight, bool bHorizontal)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const GrayView img(puchImg, nWidth, nHeight);
    if (bHorizontal)
    {
        for (int y = 0; y < nHeight; ++y)
            std::reverse(img.row(y), img.row(y) + nWidth);
    }
    else
    {
        for (int y = 0, z = nHeight - 1; y < z; ++y, --z)
            std::swap_ranges(img.row(y), img.row(y) + nWidth, img.row(z));
    }
}

void ToneTools::HistogramOffset(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, int nOffset,
                                const unsigned char* puchMask)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1 || nPitch < nWidth)
        return;
    unsigned char auchTable[256];
    for (int v = 0; v < 256; ++v)
    {
        const long long n = static_cast<long long>(v) + nOffset;
        auchTable[v] = static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
    }
    GrayLoops::applyTable(GrayView(puchImg, nWidth, nHeight, nPitch, 1), Mask(puchMask, nPitch), auchTable);
}

void ToneTools::subtract(unsigned char* puchDst, const unsigned char* puchA, const unsigned char* puchB, int nWidth,
                         int nPitch, int nHeight, const unsigned char* puchMask)
{
    if (puchDst == nullptr || puchA == nullptr || puchB == nullptr || nWidth < 1 || nHeight < 1 || nPitch < nWidth)
        return;
    const GrayView dst(puchDst, nWidth, nHeight, nPitch, 1);
    const ConstGrayView a(puchA, nWidth, nHeight, nPitch, 1);
    const ConstGrayView b(puchB, nWidth, nHeight, nPitch, 1);
    const Mask mask(puchMask, nPitch);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* d = dst.row(y);
        const unsigned char* pa = a.row(y);
        const unsigned char* pb = b.row(y);
        const unsigned char* m = mask.row(y);
        if (m == nullptr)
        {
            for (int x = 0; x < nWidth; ++x)
            {
                const unsigned char u = pa[x];
                const unsigned char v = pb[x];
                d[x] = static_cast<unsigned char>(u > v ? u - v : v - u);
            }
        }
        else
        {
            for (int x = 0; x < nWidth; ++x)
            {
                const unsigned char u = pa[x];
                const unsigned char v = pb[x];
                const unsigned char diff = static_cast<unsigned char>(u > v ? u - v : v - u);
                d[x] = m[x] != 0 ? diff : d[x];
            }
        }
    }
}

int ToneTools::getAverageBrightness(const unsigned char* puchImg, int nWidth, int nPitch, int nHeight,
                                    const unsigned char* puchMask)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1 || nPitch < nWidth)
        return 0;
    // Integer sums are exact where a double sum is (below 2^53).
    unsigned long long nSum = 0;
    unsigned long long n = 0;
    forEachMasked(ConstGrayView(puchImg, nWidth, nHeight, nPitch, 1), Mask(puchMask, nPitch),
                  [&](const unsigned char& v) {
                      nSum += v;
                      ++n;
                  });
    if (n == 0)
        return 0;
    return static_cast<int>(static_cast<double>(nSum) / static_cast<double>(n));
}

namespace
{
// The per-label table of fitHistogramFromArea; false leaves the table all zero.
void buildAreaTable(ToneTools::FitBrightnessInfo& info, float fCutDark, float fCutBright)
{
    const int* H = info.anHistogram;
    const long long nLoCount = truncToInt(static_cast<float>(info.nCount) * fCutDark);
    const double dHi = static_cast<double>(info.nCount) * (1.0 - static_cast<double>(fCutBright));
    const long long nHiCount = dHi >= 9.0e18 ? 9000000000000000000LL : static_cast<long long>(dHi);
    int nMin = 0;
    int nMax = 0;
    for (int i = 0; i < 256; ++i)
        if (H[i] != 0)
        {
            nMin = i;
            break;
        }
    for (int i = 255; i >= 0; --i)
        if (H[i] != 0)
        {
            nMax = i;
            break;
        }

    int nLo = nMin;
    long long c = H[nMin];
    while (c < nLoCount)
    {
        ++nLo;
        if (nLo > nMax)
        {
            nLo = 0;
            break;
        }
        c += H[nLo];
    }
    int nHi = nLo + 1;
    if (nHi > nMax)
        return;
    c += H[nHi];
    while (c <= nHiCount)
    {
        ++nHi;
        if (nHi > nMax)
            return;
        c += H[nHi];
    }
    for (int v = 0; v < 256; ++v)
    {
        if (v <= nLo)
            info.anTable[v] = 0;
        else if (v < nHi)
            info.anTable[v] =
                static_cast<int>(static_cast<float>(v - nLo) / static_cast<float>(nHi - nLo) * 255.0f);
        else
            info.anTable[v] = 255;
    }
}
} // namespace

void ToneTools::fitHistogramFromArea(unsigned char* puchImg, int nWidth, int nHeight,
                                     const unsigned short* pushLabels, float fCutDark, float fCutBright)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const size_t nPixels = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    if (pushLabels == nullptr)
    {
        std::unique_ptr<FitBrightnessInfo> pInfo(new FitBrightnessInfo);
        for (size_t i = 0; i < nPixels; ++i)
            ++pInfo->anHistogram[puchImg[i]];
        pInfo->nCount = static_cast<int>(nPixels);
        buildAreaTable(*pInfo, fCutDark, fCutBright);
        for (size_t i = 0; i < nPixels; ++i)
            puchImg[i] = static_cast<unsigned char>(pInfo->anTable[puchImg[i]]);
        return;
    }

    // Records only for the labels that occur, in ascending label order.
    std::vector<int> anIndex(65536, -1);
    for (size_t i = 0; i < nPixels; ++i)
        anIndex[pushLabels[i]] = 0;
    int nLabels = 0;
    for (int nLabel = 1; nLabel < 65536; ++nLabel)
        if (anIndex[nLabel] == 0)
            anIndex[nLabel] = nLabels++;
    anIndex[0] = -1;
    if (nLabels == 0)
        return;
    std::vector<FitBrightnessInfo> aInfo(static_cast<size_t>(nLabels));
    for (size_t i = 0; i < nPixels; ++i)
    {
        const int k = anIndex[pushLabels[i]];
        if (k >= 0)
        {
            ++aInfo[k].nCount;
            ++aInfo[k].anHistogram[puchImg[i]];
        }
    }
    for (FitBrightnessInfo& info : aInfo)
        buildAreaTable(info, fCutDark, fCutBright);
    for (size_t i = 0; i < nPixels; ++i)
    {
        const int k = anIndex[pushLabels[i]];
        if (k >= 0)
            puchImg[i] = static_cast<unsigned char>(aInfo[k].anTable[puchImg[i]]);
    }
}

int ToneTools::getOTSU(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return 0;
    long long anHist[256] = {};
    const ConstGrayView img(puchImg, nWidth, nHeight);
    if (GrayLoops::histogram(img, Mask::like(puchMask, img), anHist) == 0)
        return 0;
    float afCount[256];
    float afSum[256];
    for (int i = 0; i < 256; ++i)
    {
        afCount[i] = static_cast<float>(anHist[i]);
        afSum[i] = static_cast<float>(i) * static_cast<float>(anHist[i]);
    }
    int nBest = 0;
    float fBest = 0.0f;
    for (int t = 1; t <= 254; ++t)
    {
        float k0 = 0.0f;
        float s0 = 0.0f;
        float k1 = 0.0f;
        float s1 = 0.0f;
        for (int i = 0; i <= t; ++i)
        {
            k0 += afCount[i];
            s0 += afSum[i];
        }
        for (int i = t + 1; i < 256; ++i)
        {
            k1 += afCount[i];
            s1 += afSum[i];
        }
        if (k0 == 0.0f || k1 == 0.0f)
            continue;
        const float d = s0 / k0 - s1 / k1;
        const float fScore = d * k0 * k1 * d;
        if (fScore > fBest)
        {
            fBest = fScore;
            nBest = t;
        }
    }
    return nBest;
}

void ToneTools::correctBrightnessLinear(unsigned char* puchImg, int nWidth, int nHeight, const char* pchMask)
{
    if (puchImg == nullptr || pchMask == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const GrayView img(puchImg, nWidth, nHeight);
    const ImageView<const char> mask(pchMask, nWidth, nHeight);

    long long n = 0;
    long long nSum = 0;
    PixelRect box;
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* r = img.row(y);
        const char* m = mask.row(y);
        for (int x = 0; x < nWidth; ++x)
        {
            if (m[x] == 0)
                continue;
            if (n == 0)
                box = PixelRect::point(x, y);
            else
                box.add(x, y);
            ++n;
            nSum += r[x];
        }
    }
    if (n == 0)
        return;
    const long long nMean = nSum / n;
    const float fMean = static_cast<float>(nMean);

    const float fCw = static_cast<float>(box.x1 - box.x0 + 1) / 10.0f;
    const float fCh = static_cast<float>(box.y1 - box.y0) / 10.0f;
    const int rx = std::min(std::max(truncToInt(fCw * 0.5f), 1), 5);
    const int ry = std::min(std::max(truncToInt(fCh * 0.5f), 1), 5);

    float afPoints[3 * 100];
    int nPoints = 0;
    for (int i = 0; i < 10; ++i)
    {
        for (int j = 0; j < 10; ++j)
        {
            const float fX = static_cast<float>(box.x0) + fCw * static_cast<float>(i);
            const float fY = static_cast<float>(box.y0) + fCh * static_cast<float>(j);
            const int cx = truncToInt(fX);
            const int cy = truncToInt(fY);
            const PixelRect win = PixelRect::clipped(cx - rx, cy - ry, 2 * rx + 1, 2 * ry + 1, nWidth, nHeight);
            long long c = 0;
            long long s = 0;
            for (int y = win.y0; y <= win.y1; ++y)
            {
                const unsigned char* r = img.row(y);
                const char* m = mask.row(y);
                for (int x = win.x0; x <= win.x1; ++x)
                    if (m[x] != 0)
                    {
                        ++c;
                        s += r[x];
                    }
            }
            if (c > 3)
            {
                afPoints[3 * nPoints] = fX;
                afPoints[3 * nPoints + 1] = fY;
                afPoints[3 * nPoints + 2] = static_cast<float>(s) / static_cast<float>(c) - fMean;
                ++nPoints;
            }
        }
    }
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    if (nPoints < 3 || !GeometryArith::getApproximatePlane(nPoints, afPoints, a, b, c, d) ||
        !(std::fabs(c) > 1.1920928955078125e-7))
        return;
    const double dMean = static_cast<double>(nMean);
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* r = img.row(y);
        for (int x = 0; x < nWidth; ++x)
        {
            const double e = -(a * x + b * y + d) / c + dMean;
            if (std::fabs(e) > 1.1920929e-7)
                r[x] = clampToByte(truncToInt(static_cast<double>(r[x]) * (dMean / e)));
        }
    }
}

} // namespace Nivo
