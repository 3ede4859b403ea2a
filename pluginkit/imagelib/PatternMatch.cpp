/*
 * Computes the pattern scores declared in PatternMatch.h. Each public form checks its arguments,
 * allocates scratch, converts a DIB to gray where needed, and hands off to a Common form. The
 * correlation Common form runs a pyramid from the top level down to level 0. At each level it
 * rescales picture and template into the scratch, fills a match map through PictureMatch and keeps
 * the best map value with its full-resolution position; once a position is known, finer levels
 * search only a small window around it. The containment and binary-match Common forms make the
 * picture two-valued in place and pass it to PlacementSearch.
 */
#include "PatternMatch.h"

#include "CUDA_Arithm.h"
#include "PictureMatch.h"
#include "PlacementSearch.h"
#include "ToneTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Nivo
{

namespace
{

size_t areaOf(int nWidth, int nHeight)
{
    // Each factor is widened before multiplying, so a large picture does not overflow int; for
    // example, 50000 x 50000 is 2.5e9.
    return static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
}

// Checks only for non-null pointers and positive sizes; whether the template fits inside the
// picture is left to the caller.
bool validSizes(const void* pImg, int nWidth, int nHeight, const void* pTmpl, int nTw, int nTh)
{
    return pImg && pTmpl && nWidth > 0 && nHeight > 0 && nTw > 0 && nTh > 0;
}

// A GPU-flagged step computes nothing without a usable environment: the
// search then stops before reading what it did not write.
bool gpuMissing(bool bGpu)
{
    // Short-circuits, so calls without the GPU flag never query the CUDA singleton.
    return bGpu && !CUDA_Arithm::getInstance()->IsUseCUDA();
}

// Gray conversion of a DIB into puchGray; false when the flagged conversion
// cannot run.
bool toGray(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth, int nHeight, bool bGpu)
{
    if (gpuMissing(bGpu))
        return false;
    ToneTools::DIB2Gray(puchDIB, puchGray, nWidth, nHeight, bGpu);
    return true;
}

} // namespace

float PatternMatch::patternMatchGray8WithMatchCommon(unsigned char* puchWork, unsigned char* puchImg, int nWidth,
                                                     int nHeight, unsigned char* puchTmpl, int nTw, int nTh,
                                                     int nTopLevel, int nStepExponent, bool bGpu)
{
    // Only the Common form can receive a null puchWork; the public forms pass a vector of at least
    // 2 w h bytes.
    if (!puchWork || !validSizes(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // A template taller or wider than the picture scores 0, as does a negative top level.
    if (nTh > nHeight || nTw > nWidth || nTopLevel < 0)
        return 0.0f;
    // Only levels above 0 rescale with bGpu, so a search at level 0 alone runs even without a
    // usable GPU.
    if (nTopLevel > 0 && gpuMissing(bGpu))
        return 0.0f;
    // The scratch holds the map in [0, wh), the level picture from wh and the level template from
    // wh + wh/2. At level 1 or higher each rescaled buffer has at most wh/4 bytes, because tw <= w
    // and th <= h, so all three fit in 2 w h.
    const size_t nArea = areaOf(nWidth, nHeight);
    unsigned char* puchMap = puchWork;
    unsigned char* puchLevelImg = puchWork + nArea;
    unsigned char* puchLevelTmpl = puchWork + nArea + nArea / 2;
    const int nSrcSize[2] = {nWidth, nHeight};
    const int nTmplSize[2] = {nTw, nTh};

    // nBest is reset only on levels that are processed. Template sizes shrink with each level, so
    // if level 0 is skipped every level is, and the score returned is level 0's best or 0.
    bool bLocated = false;
    int nFx = 0;
    int nFy = 0;
    int nBest = 0;
    // Levels beyond 30 have no pixel left.
    for (int p = std::min(nTopLevel, 30); p >= 0; --p)
    {
        // u = 2^-p; for example, p = 2 and w = 640 give sw = 160.
        const float u = 1.0f / static_cast<float>(1 << p);
        const int sw = static_cast<int>(static_cast<float>(nWidth) * u);
        const int sh = static_cast<int>(static_cast<float>(nHeight) * u);
        const int stw = static_cast<int>(static_cast<float>(nTw) * u);
        const int sth = static_cast<int>(static_cast<float>(nTh) * u);
        // For example, a 20 x 12 template gives 10 x 6 = 60 pixels at level 1, which is skipped,
        // and 240 pixels at level 0, which is kept.
        if (stw * sth <= 63 || stw / 2 == 0 || sth / 2 == 0)
            continue;
        const unsigned char* pImg = puchImg;
        const unsigned char* pTmpl = puchTmpl;
        // Level 0 reads the caller's buffers directly, with no rescale.
        if (p > 0)
        {
            const int nDst[2] = {sw, sh};
            const int nDstT[2] = {stw, sth};
            ToneTools::scaleTwoLinear(puchLevelImg, puchImg, nDst, nSrcSize, bGpu);
            ToneTools::scaleTwoLinear(puchLevelTmpl, puchTmpl, nDstT, nTmplSize, bGpu);
            pImg = puchLevelImg;
            pTmpl = puchLevelTmpl;
        }
        // Steps from 2^30 on sample only the template's first pixel.
        const int nStep = 1 << std::min(std::max(nStepExponent, p) - p, 30);
        nBest = 0;
        int i0;
        int i1;
        int j0;
        int j1;
        if (!bLocated)
        {
            // Until a location exists, the whole picture is mapped, and candidate centres run from
            // half the template size to the far edge minus half the template size, inclusive.
            PictureMatch::ReProjectFromMatch(puchMap, pImg, sw, sh, 0, 0, sw, sh, pTmpl, stw, sth, nullptr, nullptr,
                                             nStep, 0);
            i0 = stw / 2;
            i1 = sw - stw / 2;
            j0 = sth / 2;
            j1 = sh - sth / 2;
        }
        else
        {
            // The full-resolution position is scaled down to this level. The mapped area is the
            // template plus 7 pixels, starting 3 pixels before the template's top-left corner, so
            // centres I-3..I+3 and J-3..J+3 are covered; the scan below is clamped to the picture.
            const int I = static_cast<int>(static_cast<float>(nFx) * u);
            const int J = static_cast<int>(static_cast<float>(nFy) * u);
            PictureMatch::ReProjectFromMatch(puchMap, pImg, sw, sh, I - stw / 2 - 3, J - sth / 2 - 3, stw + 7,
                                             sth + 7, pTmpl, stw, sth, nullptr, nullptr, nStep, 0);
            i0 = std::max(I - 3, 0);
            i1 = std::min(I + 3, sw - 1);
            j0 = std::max(J - 3, 0);
            j1 = std::min(J + 3, sh - 1);
        }
        // Receives the same i0..i1, j0..j1 range that the loop below scans.
        PictureMatch::scoreEdgePlacements(puchMap, pImg, sw, sh, pTmpl, stw, sth, nStep, i0, i1, j0, j1);
        for (int i = i0; i <= i1; ++i)
        {
            for (int j = j0; j <= j1; ++j)
            {
                // The map row length is sw. Because of the strict > and the loop order (i outer),
                // ties go to the smallest i, then the smallest j.
                const int v = puchMap[static_cast<size_t>(j) * sw + i];
                if (v > nBest)
                {
                    nBest = v;
                    bLocated = true;
                    // The position is kept at full resolution. For example, i = 40 at p = 2
                    // becomes 160, and level 1 then uses I = 80.
                    nFx = static_cast<int>(static_cast<float>(i) / u);
                    nFy = static_cast<int>(static_cast<float>(j) / u);
                }
            }
        }
    }
    // The map byte, 0..255, is scaled to 0..1.
    return static_cast<float>(nBest) / 255.0f;
}

float PatternMatch::patternMatchGray8WithMatch(const unsigned char* puchImg, int nWidth, int nHeight,
                                               const unsigned char* puchTmpl, int nTw, int nTh, int nTopLevel,
                                               int nStepExponent, bool bGpu)
{
    if (!validSizes(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // The const_casts only satisfy the Common form's signature; it reads picture and template
    // without writing them.
    std::vector<unsigned char> work(2 * areaOf(nWidth, nHeight));
    return patternMatchGray8WithMatchCommon(work.data(), const_cast<unsigned char*>(puchImg), nWidth, nHeight,
                                            const_cast<unsigned char*>(puchTmpl), nTw, nTh, nTopLevel, nStepExponent,
                                            bGpu);
}

float PatternMatch::patternMatchDIBWithMatch(const unsigned char* puchDIB, int nWidth, int nHeight,
                                             const unsigned char* puchTmpl, int nTw, int nTh, int nTopLevel,
                                             int nStepExponent, bool bGpu)
{
    if (!validSizes(puchDIB, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    const size_t nArea = areaOf(nWidth, nHeight);
    // The gray conversion goes in [2wh, 3wh), above the 2 w h that the Common form uses for the
    // map and levels, so those writes never touch it.
    std::vector<unsigned char> work(3 * nArea);
    unsigned char* puchGray = work.data() + 2 * nArea;
    if (!toGray(puchDIB, puchGray, nWidth, nHeight, bGpu))
        return 0.0f;
    return patternMatchGray8WithMatchCommon(work.data(), puchGray, nWidth, nHeight,
                                            const_cast<unsigned char*>(puchTmpl), nTw, nTh, nTopLevel, nStepExponent,
                                            bGpu);
}

float PatternMatch::patternMatchGray8WithMaxContainCommon(bool bTemplateContainsSource, unsigned char* puchImg,
                                                          int nWidth, int nHeight, int nThreshold, bool bInverse,
                                                          bool bFitHistogram, const unsigned char* puchTmpl, int nTw,
                                                          int nTh, int nAcceleration, bool)
{
    if (!validSizes(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // Overwrites puchImg with its two-valued form; the unnamed GPU flag is ignored.
    PlacementSearch::makeTwoValued(puchImg, nWidth, nHeight, nThreshold, bInverse, bFitHistogram);
    return PlacementSearch::maxContain(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, bTemplateContainsSource, true,
                                       nAcceleration)
        .fScore;
}

float PatternMatch::patternMatchGray8WithMaxContain(bool bTemplateContainsSource, const unsigned char* puchImg,
                                                    int nWidth, int nHeight, int nThreshold, bool bInverse,
                                                    bool bFitHistogram, const unsigned char* puchTmpl, int nTw,
                                                    int nTh, int nAcceleration, bool bGpu)
{
    if (!validSizes(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // The copy is what gets thresholded, so the caller's picture stays unchanged.
    std::vector<unsigned char> work(puchImg, puchImg + areaOf(nWidth, nHeight));
    return patternMatchGray8WithMaxContainCommon(bTemplateContainsSource, work.data(), nWidth, nHeight, nThreshold,
                                                 bInverse, bFitHistogram, puchTmpl, nTw, nTh, nAcceleration, bGpu);
}

float PatternMatch::patternMatchDIBWithMaxContain(bool bTemplateContainsSource, const unsigned char* puchDIB,
                                                  int nWidth, int nHeight, int nThreshold, bool bInverse,
                                                  bool bFitHistogram, const unsigned char* puchTmpl, int nTw, int nTh,
                                                  int nAcceleration, bool bGpu)
{
    if (!validSizes(puchDIB, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // The gray conversion itself is the buffer that the Common form makes two-valued.
    std::vector<unsigned char> work(areaOf(nWidth, nHeight));
    if (!toGray(puchDIB, work.data(), nWidth, nHeight, bGpu))
        return 0.0f;
    return patternMatchGray8WithMaxContainCommon(bTemplateContainsSource, work.data(), nWidth, nHeight, nThreshold,
                                                 bInverse, bFitHistogram, puchTmpl, nTw, nTh, nAcceleration, bGpu);
}

float PatternMatch::patternMatchGray8WithMonoMatchCommon(unsigned char* puchImg, int nWidth, int nHeight,
                                                         int nThreshold, bool bInverse, bool bFitHistogram,
                                                         const unsigned char* puchTmpl, int nTw, int nTh,
                                                         int nAcceleration, bool)
{
    if (!validSizes(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // As in the containment form, puchImg is overwritten and the GPU flag is unused.
    PlacementSearch::makeTwoValued(puchImg, nWidth, nHeight, nThreshold, bInverse, bFitHistogram);
    return PlacementSearch::monoMatch(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh, nAcceleration).fScore;
}

float PatternMatch::patternMatchGray8WithMonoMatch(const unsigned char* puchImg, int nWidth, int nHeight,
                                                   int nThreshold, bool bInverse, bool bFitHistogram,
                                                   const unsigned char* puchTmpl, int nTw, int nTh, int nAcceleration,
                                                   bool bGpu)
{
    if (!validSizes(puchImg, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // The copy is what gets thresholded, so the caller's picture stays unchanged.
    std::vector<unsigned char> work(puchImg, puchImg + areaOf(nWidth, nHeight));
    return patternMatchGray8WithMonoMatchCommon(work.data(), nWidth, nHeight, nThreshold, bInverse, bFitHistogram,
                                                puchTmpl, nTw, nTh, nAcceleration, bGpu);
}

float PatternMatch::patternMatchDIBWithMonoMatch(const unsigned char* puchDIB, int nWidth, int nHeight,
                                                 int nThreshold, bool bInverse, bool bFitHistogram,
                                                 const unsigned char* puchTmpl, int nTw, int nTh, int nAcceleration,
                                                 bool bGpu)
{
    if (!validSizes(puchDIB, nWidth, nHeight, puchTmpl, nTw, nTh))
        return 0.0f;
    // A single w h buffer serves first as the gray conversion and then as the two-valued picture.
    std::vector<unsigned char> work(areaOf(nWidth, nHeight));
    if (!toGray(puchDIB, work.data(), nWidth, nHeight, bGpu))
        return 0.0f;
    return patternMatchGray8WithMonoMatchCommon(work.data(), nWidth, nHeight, nThreshold, bInverse, bFitHistogram,
                                                puchTmpl, nTw, nTh, nAcceleration, bGpu);
}

} // namespace Nivo
