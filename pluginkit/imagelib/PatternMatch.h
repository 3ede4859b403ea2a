#ifndef NIVO_PATTERNMATCH_H
#define NIVO_PATTERNMATCH_H

// Pattern scores: how well a template occurs anywhere in a picture, from 0 (no
// likeness) to 1, without the position. Three measures: gray correlation
// searched coarse to fine (WithMatch), maximum containment of two-valued
// shapes (WithMaxContain) and binary overlap (WithMonoMatch). Pictures are
// Gray8 (w x h bytes, rows packed) or, for the DIB forms, rows of
// (3w + 3) & ~3 bytes; templates are Gray8 tw x th (two-valued for the
// containment and binary match: non-zero = object).
//
// The Common forms work on a picture they may overwrite; the others allocate
// one scratch array per call:
//   gray correlation            2 w h   (map, level picture, level template)
//   colour correlation          3 w h   (the gray conversion in [2 w h, 3 w h))
//   gray containment / match    w h     (copy of the picture)
//   colour containment / match  w h     (the gray conversion)
// With the GPU flag the colour conversion and the level rescaling run on the
// GPU; without a usable GPU environment the search computes nothing and the
// score is 0. All operations are static and keep no state.

namespace Nivo
{

class PatternMatch
{
public:
    // Best correlation of the template over levels topLevel..0 (each level
    // halves both sizes; a level whose template has 63 pixels or fewer, or a
    // half size of 0, is skipped), full maps until the template is located,
    // then 7 x 7 windows around it; sample step 2^max(stepExponent - level, 0).
    // 0 for a template larger than the picture or topLevel below 0. puchWork
    // holds 2 w h bytes; puchImg is read only.
    static float patternMatchGray8WithMatchCommon(unsigned char* puchWork, unsigned char* puchImg, int nWidth,
                                                  int nHeight, unsigned char* puchTmpl, int nTmplWidth,
                                                  int nTmplHeight, int nTopLevel, int nStepExponent, bool bGpu);
    static float patternMatchGray8WithMatch(const unsigned char* puchImg, int nWidth, int nHeight,
                                            const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight,
                                            int nTopLevel, int nStepExponent, bool bGpu);
    static float patternMatchDIBWithMatch(const unsigned char* puchDIB, int nWidth, int nHeight,
                                          const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight,
                                          int nTopLevel, int nStepExponent, bool bGpu);

    // Share of the template's object pixels the picture contains at the best
    // placement (bTemplateContainsSource false), or of the picture's object
    // pixels the template contains (true). The picture is made two-valued
    // (optional histogram stretch, then v > threshold, or 255 - v > threshold
    // when inverse); placements step by 2^acceleration (0..10; 1 below 0,
    // 1024 above 10) and are refined by halving. 0 with nothing to count.
    // The Common form leaves puchImg two-valued.
    static float patternMatchGray8WithMaxContainCommon(bool bTemplateContainsSource, unsigned char* puchImg,
                                                       int nWidth, int nHeight, int nThreshold, bool bInverse,
                                                       bool bFitHistogram, const unsigned char* puchTmpl,
                                                       int nTmplWidth, int nTmplHeight, int nAcceleration, bool bGpu);
    static float patternMatchGray8WithMaxContain(bool bTemplateContainsSource, const unsigned char* puchImg,
                                                 int nWidth, int nHeight, int nThreshold, bool bInverse,
                                                 bool bFitHistogram, const unsigned char* puchTmpl, int nTmplWidth,
                                                 int nTmplHeight, int nAcceleration, bool bGpu);
    static float patternMatchDIBWithMaxContain(bool bTemplateContainsSource, const unsigned char* puchDIB, int nWidth,
                                               int nHeight, int nThreshold, bool bInverse, bool bFitHistogram,
                                               const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight,
                                               int nAcceleration, bool bGpu);

    // Best binary overlap (PictureMatch::getMonoMatchCoefficient) of the
    // template over the two-valued picture, on the same step grid and
    // halving; 0 when nothing overlaps. The Common form leaves puchImg
    // two-valued.
    static float patternMatchGray8WithMonoMatchCommon(unsigned char* puchImg, int nWidth, int nHeight, int nThreshold,
                                                      bool bInverse, bool bFitHistogram, const unsigned char* puchTmpl,
                                                      int nTmplWidth, int nTmplHeight, int nAcceleration, bool bGpu);
    static float patternMatchGray8WithMonoMatch(const unsigned char* puchImg, int nWidth, int nHeight, int nThreshold,
                                                bool bInverse, bool bFitHistogram, const unsigned char* puchTmpl,
                                                int nTmplWidth, int nTmplHeight, int nAcceleration, bool bGpu);
    static float patternMatchDIBWithMonoMatch(const unsigned char* puchDIB, int nWidth, int nHeight, int nThreshold,
                                              bool bInverse, bool bFitHistogram, const unsigned char* puchTmpl,
                                              int nTmplWidth, int nTmplHeight, int nAcceleration, bool bGpu);
};

} // namespace Nivo

#endif
