#include "PlacementSearch.h"

#include "MonoProcess.h"
#include "PictureMatch.h"
#include "ToneTools.h"

#include <cstddef>
#include <cstdlib>

namespace Nivo
{

namespace
{

// Refinement passes shared by both searches: around the best placement of the
// pass start, the 24 offsets in {-2h, -h, 0, h, 2h}^2 without (0, 0), dx in
// the outer loop; bBetter(candidate, best) decides a win. nHalf is halved
// after every pass; measure(x, y, half) scores a placement.
template <typename Score, typename Measure, typename Better>
void refine(int& nBestX, int& nBestY, Score& best, int nHalf, Measure measure, Better better)
{
    while (nHalf >= 1)
    {
        const int nCx = nBestX;
        const int nCy = nBestY;
        for (int a = -2; a <= 2; ++a)
        {
            for (int b = -2; b <= 2; ++b)
            {
                if (a == 0 && b == 0)
                    continue;
                const int nX = nCx + a * nHalf;
                const int nY = nCy + b * nHalf;
                const Score v = measure(nX, nY, nHalf);
                if (better(v, best))
                {
                    best = v;
                    nBestX = nX;
                    nBestY = nY;
                }
            }
        }
        nHalf /= 2;
    }
}

int countSet(const unsigned char* p, size_t n)
{
    int nCount = 0;
    for (size_t i = 0; i < n; ++i)
        nCount += p[i] != 0;
    return nCount;
}

} // namespace

PlacementSearch::Steps PlacementSearch::stepsOf(int nAcceleration)
{
    Steps s;
    if (nAcceleration < 0)
    {
        s.nStep = 1;
        s.nHalf = 0;
    }
    else if (nAcceleration <= 10)
    {
        s.nStep = 1 << nAcceleration;
        s.nHalf = s.nStep / 2;
    }
    else
    {
        s.nStep = 1024;
        s.nHalf = 512;
    }
    return s;
}

void PlacementSearch::makeTwoValued(unsigned char* puchImg, int nWidth, int nHeight, int nThreshold, bool bInverse,
                                    bool bFitHistogram)
{
    if (!puchImg || nWidth < 1 || nHeight < 1)
        return;
    if (bFitHistogram)
        ToneTools::fitHistogram(puchImg, nWidth, nHeight, 0.005f, 0.005f, nullptr);
    const size_t n = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    if (bInverse)
    {
        for (size_t i = 0; i < n; ++i)
            puchImg[i] = (255 - static_cast<int>(puchImg[i])) > nThreshold;
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            puchImg[i] = static_cast<int>(puchImg[i]) > nThreshold;
    }
}

PlacementSearch::Placement PlacementSearch::maxContain(const unsigned char* puchPic, int nWidth, int nHeight,
                                                       const unsigned char* puchTmpl, int nTw, int nTh,
                                                       bool bTemplateContainsSource, bool bSignedGrid,
                                                       int nAcceleration)
{
    Placement result;
    if (!puchPic || !puchTmpl || nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1)
        return result;
    const int nCount = bTemplateContainsSource
                           ? countSet(puchPic, static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight))
                           : countSet(puchTmpl, static_cast<size_t>(nTw) * static_cast<size_t>(nTh));
    if (nCount == 0)
        return result;

    auto missing = [&](int x, int y, int) {
        const int nIn = bTemplateContainsSource
                            ? MonoProcess::ContainedPix(puchTmpl, nTw, nTh, puchPic, nWidth, nHeight, -x, -y)
                            : MonoProcess::ContainedPix(puchPic, nWidth, nHeight, puchTmpl, nTw, nTh, x, y);
        return nCount - nIn;
    };

    const Steps steps = stepsOf(nAcceleration);
    // Grid extent and direction on each axis.
    int nSpanX = nWidth - nTw;
    int nSpanY = nHeight - nTh;
    int nDirX = 1;
    int nDirY = 1;
    if (bSignedGrid)
    {
        nDirX = nWidth > nTw ? 1 : -1;
        nDirY = nHeight > nTh ? 1 : -1;
        nSpanX = std::abs(nSpanX);
        nSpanY = std::abs(nSpanY);
    }
    else
    {
        nSpanX = nSpanX > 0 ? nSpanX : 0;
        nSpanY = nSpanY > 0 ? nSpanY : 0;
    }

    int nBest = 99999999;
    int nBestX = 0;
    int nBestY = 0;
    for (int kx = 0; kx <= nSpanX; kx += steps.nStep)
    {
        for (int ky = 0; ky <= nSpanY; ky += steps.nStep)
        {
            const int v = missing(nDirX * kx, nDirY * ky, 0);
            if (v < nBest)
            {
                nBest = v;
                nBestX = nDirX * kx;
                nBestY = nDirY * ky;
            }
        }
    }
    refine(nBestX, nBestY, nBest, steps.nHalf, missing, [](int v, int best) { return v < best; });

    result.nX = nBestX;
    result.nY = nBestY;
    result.fScore = 1.0f - static_cast<float>(nBest) / static_cast<float>(nCount);
    return result;
}

PlacementSearch::Placement PlacementSearch::monoMatch(const unsigned char* puchPic, int nWidth, int nHeight,
                                                      const unsigned char* puchTmpl, int nTw, int nTh,
                                                      int nAcceleration)
{
    Placement result;
    if (!puchPic || !puchTmpl || nWidth < 1 || nHeight < 1 || nTw < 1 || nTh < 1)
        return result;
    auto score = [&](int cx, int cy, int nSampleStep) {
        return PictureMatch::getMonoMatchCoefficient(puchPic, nWidth, nHeight, puchTmpl, nTw, nTh, cx, cy,
                                                     nSampleStep, nullptr);
    };
    const Steps steps = stepsOf(nAcceleration);
    const int nSpanX = nWidth - nTw > 0 ? nWidth - nTw : 0;
    const int nSpanY = nHeight - nTh > 0 ? nHeight - nTh : 0;

    float fBest = 0.0f;
    int nBestX = 0;
    int nBestY = 0;
    for (int cx = nTw / 2; cx - nTw / 2 <= nSpanX; cx += steps.nStep)
    {
        for (int cy = nTh / 2; cy - nTh / 2 <= nSpanY; cy += steps.nStep)
        {
            const float v = score(cx, cy, steps.nStep);
            if (v > fBest)
            {
                fBest = v;
                nBestX = cx;
                nBestY = cy;
            }
        }
    }
    refine(nBestX, nBestY, fBest, steps.nHalf, score, [](float v, float best) { return v > best; });

    result.nX = nBestX;
    result.nY = nBestY;
    result.fScore = fBest;
    return result;
}

} // namespace Nivo
