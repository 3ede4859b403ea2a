#include "MonoProcess.h"

#include <cstddef>
#include <vector>

#include "GrayLoops.h"
#include "ImageView.h"

namespace {

// Writes 1 where v > t (0 where v > t with bInvert) on the pixels that take part.
void thresholdAbove(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight, int t,
                    bool bInvert, const unsigned char* puchMask)
{
    const Nivo::ConstGrayView src(puchGray, nWidth, nHeight);
    const unsigned char uchFlip = bInvert ? 1 : 0;
    // t runs from 0 to 255.
    const unsigned char uchT = static_cast<unsigned char>(t);
    Nivo::GrayLoops::mapMaskedTo(src, Nivo::GrayView(puchMono, nWidth, nHeight), Nivo::Mask::like(puchMask, src),
                                 [=](unsigned char v) { return static_cast<unsigned char>((v > uchT) ^ uchFlip); });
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
    const unsigned char uchLo = static_cast<unsigned char>(nLo);
    const unsigned char uchSpan = static_cast<unsigned char>(nHi - nLo);
    GrayLoops::mapMaskedTo(src, dst, mask, [=](unsigned char v) {
        return static_cast<unsigned char>((static_cast<unsigned char>(v - uchLo) <= uchSpan) ^ uchFlip);
    });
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
