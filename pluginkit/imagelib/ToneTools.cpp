#include "ToneTools.h"

#include <cmath>
#include <cstddef>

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
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const size_t nCount = pixelCount(nWidth, nHeight);
    if (puchMask == nullptr)
    {
        for (size_t i = 0; i < nCount; ++i)
            puchImg[i] = static_cast<unsigned char>(255 - puchImg[i]);
    }
    else
    {
        for (size_t i = 0; i < nCount; ++i)
        {
            if (puchMask[i] != 0)
                puchImg[i] = static_cast<unsigned char>(255 - puchImg[i]);
        }
    }
}

void ToneTools::multiply(unsigned char* puchImg, const unsigned char* puchMask, int nWidth, int nHeight)
{
    if (puchImg == nullptr || puchMask == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const size_t nCount = pixelCount(nWidth, nHeight);
    for (size_t i = 0; i < nCount; ++i)
    {
        if (puchMask[i] == 0)
            puchImg[i] = 0;
    }
}

void ToneTools::gamma(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, float fGamma)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1 || nPitch < nWidth)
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
    for (int y = 0; y < nHeight; ++y)
    {
        unsigned char* puchRow = puchImg + static_cast<size_t>(y) * static_cast<size_t>(nPitch);
        for (int x = 0; x < nWidth; ++x)
            puchRow[x] = auchTable[puchRow[x]];
    }
}

void ToneTools::fitHistogram(unsigned char* puchImg, int nWidth, int nHeight, float fCutDark, float fCutBright,
                             const unsigned char* puchMask)
{
    if (puchImg == nullptr || nWidth < 1 || nHeight < 1)
        return;
    const size_t nCount = pixelCount(nWidth, nHeight);

    long long anHist[256] = {};
    long long n = 0;
    if (puchMask == nullptr)
    {
        for (size_t i = 0; i < nCount; ++i)
            ++anHist[puchImg[i]];
        n = static_cast<long long>(nCount);
    }
    else
    {
        for (size_t i = 0; i < nCount; ++i)
        {
            if (puchMask[i] != 0)
            {
                ++anHist[puchImg[i]];
                ++n;
            }
        }
    }

    long long nLoCount = truncToLong(static_cast<double>(static_cast<float>(n) * fCutDark));
    if (nLoCount < 1)
        nLoCount = 1;
    long long nHiCount = truncToLong((1.0 - static_cast<double>(fCutBright)) * static_cast<double>(n));
    if (nHiCount > n)
        nHiCount = n;

    int nMin = 0;
    int nMax = 0;
    for (int i = 0; i < 256; ++i)
    {
        if (anHist[i] != 0)
        {
            nMin = i;
            break;
        }
    }
    for (int i = 255; i >= 0; --i)
    {
        if (anHist[i] != 0)
        {
            nMax = i;
            break;
        }
    }

    // Dark end: the level where the running count reaches loCount.
    int nLo = nMin;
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
    int nHi = nLo + 1;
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

    if (puchMask == nullptr)
    {
        for (size_t i = 0; i < nCount; ++i)
            puchImg[i] = auchTable[puchImg[i]];
    }
    else
    {
        for (size_t i = 0; i < nCount; ++i)
        {
            if (puchMask[i] != 0)
                puchImg[i] = auchTable[puchImg[i]];
        }
    }
}

} // namespace Nivo
