#include "MonoProcess.h"

#include <cstddef>

namespace {

// Writes 1 where v > t (0 where v > t with bInvert) on the pixels that take part.
void thresholdAbove(const unsigned char* puchGray, unsigned char* puchMono, size_t nCount, int t, bool bInvert,
                    const unsigned char* puchMask)
{
    const unsigned char uchAbove = bInvert ? 0 : 1;
    const unsigned char uchBelow = bInvert ? 1 : 0;
    for (size_t i = 0; i < nCount; ++i)
    {
        if (puchMask == nullptr || puchMask[i] != 0)
            puchMono[i] = puchGray[i] > t ? uchAbove : uchBelow;
    }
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
    if (puchGray == nullptr || puchMono == nullptr || nWidth < 1 || nHeight < 1)
        return;
    unsigned char auchTable[256];
    for (int v = 0; v < 256; ++v)
    {
        const bool bIn = nLow <= v && v <= nHigh;
        auchTable[v] = (bIn != bInvert) ? 1 : 0;
    }
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    for (size_t i = 0; i < nCount; ++i)
    {
        if (puchMask == nullptr || puchMask[i] != 0)
            puchMono[i] = auchTable[puchGray[i]];
    }
}

int MonoProcess::Gray2MonoRatio(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                                float fRatio, bool bInvert, const unsigned char* puchMask)
{
    if (puchGray == nullptr || puchMono == nullptr || nWidth < 1 || nHeight < 1)
        return 0;
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    long long anHist[256] = {};
    long long n = 0;
    for (size_t i = 0; i < nCount; ++i)
    {
        if (puchMask == nullptr || puchMask[i] != 0)
        {
            ++anHist[puchGray[i]];
            ++n;
        }
    }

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
    thresholdAbove(puchGray, puchMono, nCount, t, bInvert, puchMask);
    return t;
}

void MonoProcess::Gray2MonoMaxDetail(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                                     bool bInvert, const unsigned char* puchMask)
{
    if (puchGray == nullptr || puchMono == nullptr || nWidth < 1 || nHeight < 1)
        return;
    // Scores are complete before any pixel is written, so the source may be
    // the destination.
    float afScore[256] = {};
    for (int y = 0; y < nHeight; ++y)
    {
        const size_t nRow = static_cast<size_t>(y) * nWidth;
        const bool bInnerRow = y > 0 && y < nHeight - 1;
        for (int x = 0; x < nWidth; ++x)
        {
            if (puchMask != nullptr && puchMask[nRow + x] == 0)
                continue;
            const unsigned char* p = puchGray + nRow + x;
            int s;
            if (bInnerRow && x > 0 && x < nWidth - 1)
            {
                const unsigned char* pUp = p - nWidth;
                const unsigned char* pDown = p + nWidth;
                s = pUp[-1] + pUp[0] + pUp[1] + p[-1] + p[1] + pDown[-1] + pDown[0] + pDown[1] - 8 * p[0];
            }
            else
            {
                s = edgeDetail(puchGray, nWidth, nHeight, x, y);
            }
            afScore[*p] += static_cast<float>(s);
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
    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    thresholdAbove(puchGray, puchMono, nCount, t, bInvert, puchMask);
}

} // namespace Nivo
