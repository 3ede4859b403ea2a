#include "ToneTools.h"

#include <cmath>
#include <cstddef>

#include "GrayLoops.h"
#include "ImageView.h"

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
