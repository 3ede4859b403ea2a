#ifndef NIVO_PICTUREMATCH_H
#define NIVO_PICTUREMATCH_H

// Template matching on 8-bit gray images (w x h bytes, rows packed, pixel
// (x, y) at y * w + x): the correlation coefficient of a turned template, the
// stacked image pyramids and the coarse-to-fine pose search.
//
// Angles are degrees; a template turned by angle a carries its offset
// (dx, dy) from its centre to (dx cos a - dy sin a, dx sin a + dy cos a) with
// y pointing down, cos and sin taken in single precision of a / 180 x 3.14159.
// A template mask has the template's layout: template pixels whose mask byte
// is 0 take no part. Scores run from 0 (no likeness) to 1. All operations are
// static and reentrant; the caller owns and sizes every buffer.

#include <cstddef>
#include <vector>

namespace Nivo
{

class PictureMatch
{
public:
    // A template pose: angle in degrees, (x, y) the place of the template
    // centre ((tw - 1) / 2, (th - 1) / 2) in the full image, and the score.
    struct Pose
    {
        float fAngle = 0.0f;
        float fX = 0.0f;
        float fY = 0.0f;
        float fScore = 0.0f;
    };

    // One level of a stacked pyramid: first column (always 0), first row,
    // width and height.
    struct PyramidLevel
    {
        int nX = 0;
        int nY = 0;
        int nWidth = 0;
        int nHeight = 0;
    };

    // Template record: size, 360 image and mask pointers (null until filled)
    // and a scale. The record owns the buffers its pointers hold (allocated
    // with new[]) and frees every non-null one; it moves but does not copy.
    struct TemplateInfo
    {
        static constexpr int ANGLES = 360;

        int size = 0;
        unsigned char* images[ANGLES] = {};
        unsigned char* masks[ANGLES] = {};
        float scale = 1.0f;

        TemplateInfo() = default;
        ~TemplateInfo();
        TemplateInfo(const TemplateInfo&) = delete;
        TemplateInfo& operator=(const TemplateInfo&) = delete;
        TemplateInfo(TemplateInfo&& o) noexcept;
        TemplateInfo& operator=(TemplateInfo&& o) noexcept;
    };

    // ------------------------------------------------------------ correlation

    // Absolute normalised correlation of the template (tw x th), centred at
    // (cx, cy) and turned by fAngle, against the image under it. Template
    // pixels take part on every nStep-th row and column (nStep below 1 is 1)
    // where the mask is null or non-zero; template pixel (i, j) lies on image
    // row (int)(cy + cos (j - th/2) + sin (i - tw/2)) and column
    // (int)(cx + cos (i - tw/2) - sin (j - th/2)), halves as floats. The means
    // are truncated (the image mean over the pixels inside the image); a
    // deviation between -5 and 5 (exclusive) counts as +5, and a template
    // pixel outside the image has the image deviation 5. 0 for an empty
    // template or a flat side, and for an image size below 1.
    static float getRelativeCoefficient(const unsigned char* puchImg, int nWidth, int nHeight,
                                        const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, int nCx,
                                        int nCy, int nStep, const unsigned char* puchMask, float fAngle);

    // The form kept by the back-projection step: the same placement and
    // truncated means, with the deviations taken as they are (no floor of 5)
    // and the image deviation 255 for a template pixel outside the image.
    static float getRelativeCoefficientInteger(const unsigned char* puchImg, int nWidth, int nHeight,
                                               const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight,
                                               int nCx, int nCy, int nStep, const unsigned char* puchMask,
                                               float fAngle);

    // ------------------------------------------------------------ pyramids

    // Stacked pyramid in puchBuf (nWidth x 2 nHeight bytes): level 0 on rows
    // 0..h-1 holds v + 1 (255 stays 255) and 0 where the mask is 0; each further
    // level (half width and height, integer halving) starts on the row after
    // the one before, its pixels the floored mean of the 2 x 2 block below when
    // all four are non-zero, else 0. The rest of the buffer is 0. nLevels of 1
    // or less builds level 0 only. Returns one record per level; nothing (an
    // empty list) for a size below 1 or a null buffer.
    static std::vector<PyramidLevel> buildPicturePyramid(const unsigned char* puchImg, int nWidth, int nHeight,
                                                         unsigned char* puchBuf, int nLevels,
                                                         const unsigned char* puchMask);

    // ------------------------------------------------------------ pose search

    // Work buffer size of the pose searches: 2 w h + 4 tw th bytes (image
    // pyramid, template pyramid, and room the search keeps for samples).
    static size_t rotationWorkSize(int nWidth, int nHeight, int nTmplWidth, int nTmplHeight);

    // Refines a rough pose of the template in the image, coarse to fine on
    // pyramids of at most nMaxLevel + 1 levels (fewer while the template on
    // the top level has 1600 pixels or more), over fStartAngle +- fAngleRange
    // (0..180) in steps of fAngleStep (0.1..10, at most fAngleRange) refined
    // by thirds down to fPrecision (at least 0.01); a step (after its clamps)
    // not above the precision with a range above 0 scans each level once at
    // its first step (the top level over the range, the lower ones over +-
    // the step in thirds of it). (fStartX, fStartY) is where the template
    // centre is expected. On the levels below nSampleLevels the
    // template is thinned to every (nSampleStep >> level)-th row and column.
    // bSkipShiftSearch false scans shifts along x then y on the top level
    // before the angle; true only climbs from the start. puchWork holds
    // rotationWorkSize bytes. Returns the refined pose; the start pose with
    // score 0 for an image below 2 x 2, an empty template or a null buffer.
    static Pose getRotationGray(unsigned char* puchWork, const unsigned char* puchImg, int nWidth, int nHeight,
                                const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, float fAngleRange,
                                float fAngleStep, float fPrecision, int nMaxLevel, float fStartX, float fStartY,
                                int nSampleLevels, int nSampleStep, const unsigned char* puchMask, float fStartAngle,
                                bool bSkipShiftSearch);

    // The same search on two-valued images (0 clear, non-zero set), always
    // climbing (no shift search), fAngleStep clamped to 1..10: the score of a
    // pose is the share of template pixels whose image pixel agrees (both set
    // or both clear), matches / (samples + 0.1).
    static Pose getRotationMono(unsigned char* puchWork, const unsigned char* puchImg, int nWidth, int nHeight,
                                const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, float fAngleRange,
                                float fAngleStep, float fPrecision, int nMaxLevel, float fStartX, float fStartY,
                                int nSampleLevels, int nSampleStep, const unsigned char* puchMask, float fStartAngle);

    // ------------------------------------------------------------ back-projection
    //
    // The back-projections map a region (x, y, rw, rh) of the image into out
    // (w x h bytes, cleared first): template centres run on a grid of step g
    // (acceleration below 0: 1, 0..5: acceleration + 1, above 5: 6; then below
    // tw/2 and th/2, at least 1) over columns max(x, 0) + tw/2 while
    // cx < min(x + rw, w - 1) - tw/2, rows likewise, so the template window
    // lies inside the image; out at a centre = (int)(255 x similarity), and
    // with g > 1 each g x g cell whose top left pixel is a centre takes the
    // centre's value. mask (w x h, optional) limits the centres, tmplMask
    // (tw x th, optional) the template pixels.

    // Absolute correlation of two histograms of bins counts (above 254 taken
    // as 255), each normalised to sum 1; 0 for bins below 1.
    static float matchHistogram(int nBins, const int* pnHist1, const int* pnHist2);

    // Histogram of the rw x rh region centred at (cx, cy) (the image and the
    // optional rw-wide mask limit it) in nBins bins (at least 3): the darkest
    // and brightest fCut shares of the pixels go to the end bins, the levels
    // between are spread over all bins.
    static void countHistogram(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask,
                               int nRegionWidth, int nRegionHeight, int nCx, int nCy, float fCut, int* pnHist,
                               int nBins);

    // Correlation map: similarity getRelativeCoefficient (angle 0, sample
    // step nSampleStep, at least 1).
    static void ReProjectFromMatch(unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                                   int nX, int nY, int nRegionWidth, int nRegionHeight, const unsigned char* puchTmpl,
                                   int nTmplWidth, int nTmplHeight, const unsigned char* puchMask,
                                   const unsigned char* puchTmplMask, int nSampleStep, int nAcceleration);

    // The placements a correlation map leaves out. The frame's centres stop
    // before column w - 1 - tw/2 and row h - 1 - th/2, while the template
    // lies wholly inside the image up to the centre (w - tw/2, h - th/2); so
    // the last two columns and rows of placements hold 0 in every map, and a
    // region as large as the template, or one pixel larger, in none. The
    // searches that read a map made with acceleration 0 and no masks call
    // this on their search rectangle [i0, i1] x [j0, j1]: every centre in it
    // with tw/2 <= i <= w - tw/2, th/2 <= j <= h - th/2 and i >= w - 1 - tw/2
    // or j >= h - 1 - th/2 gets (int)(255 x getRelativeCoefficient) (sample
    // step nSampleStep, no mask, angle 0), the value the map would hold there;
    // every other byte of out stays.
    static void scoreEdgePlacements(unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                                    const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, int nSampleStep,
                                    int i0, int i1, int j0, int j1);

    // The back-projection step's correlation map: ReProjectFromMatch's frame
    // over getRelativeCoefficientInteger (deviations as they are, 255 for a
    // template pixel outside the image).
    static void ReProjectFromMatchInteger(unsigned char* puchOut, const unsigned char* puchImg, int nWidth,
                                          int nHeight, int nX, int nY, int nRegionWidth, int nRegionHeight,
                                          const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight,
                                          const unsigned char* puchMask, const unsigned char* puchTmplMask,
                                          int nSampleStep, int nAcceleration);

    // Histogram map (bins 2..256, acceleration 0..5, no image mask): the
    // clipped histograms of the template and of each (2 tw/2 + 1) x
    // (2 th/2 + 1) window compared with matchHistogram; only the clearing for
    // a template below 8 x 8. Cells fill only their pixels still 0.
    static void ReProjectFromHistogram(unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                                       int nX, int nY, int nRegionWidth, int nRegionHeight,
                                       const unsigned char* puchTmpl, const unsigned char* puchTmplMask,
                                       int nTmplWidth, int nTmplHeight, int nBins, float fCut, int nAcceleration);

    // Jaccard overlap (intersection / union of set pixels) of the template
    // with the image window centred at (cx, cy) (template rows and columns
    // divisible by nStep when nStep >= 2; image pixels outside count clear).
    // NaN (0 / 0) for an empty union or th below 1: callers test it with a
    // comparison, which a NaN fails.
    static float getMonoMatchCoefficient(const unsigned char* puchImg, int nWidth, int nHeight,
                                         const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, int nCx,
                                         int nCy, int nStep, const unsigned char* puchTmplMask);

    // Overlap map: similarity getMonoMatchCoefficient (0 for an empty union).
    static void ReProjectFromMonoMatch(unsigned char* puchOut, const unsigned char* puchImg, int nWidth, int nHeight,
                                       int nX, int nY, int nRegionWidth, int nRegionHeight,
                                       const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight,
                                       const unsigned char* puchMask, const unsigned char* puchTmplMask,
                                       int nSampleStep, int nAcceleration);

    // Perceptual hash likeness of two regions (left, top, right, bottom
    // inclusive, clamped to their images): 8 x 8 cell means / 4 against their
    // average; 1 - differing bits / 64.
    static float comparePicturePHA(const unsigned char* puchA, int nWidthA, int nHeightA, int nLeft, int nTop,
                                   int nRight, int nBottom, const unsigned char* puchB, int nWidthB, int nHeightB,
                                   int nLeft2, int nTop2, int nRight2, int nBottom2);

    // Work buffer size of findSubMono: w x h + tw x th bytes.
    static size_t subMonoWorkSize(int nWidth, int nHeight, int nTmplWidth, int nTmplHeight);

    // Turned binary template search: a coarse scan on copies reduced to a
    // template of at most about 6400 pixels, then shifts and angles (steps 1,
    // 0.3 and 0.1 degrees) at full size. pfResult gets {x, y, angle} of the
    // template centre; returns the share of agreeing template pixels of the
    // last angle pass; {0, 0, 0} and 0 when the template has more pixels than
    // the image. puchWork holds subMonoWorkSize bytes.
    static float findSubMono(unsigned char* puchWork, const unsigned char* puchImg, int nWidth, int nHeight,
                             const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, float* pfResult);

    // ------------------------------------------------------------ template record

    // Nothing for a null record. Otherwise size = nSize and scale =
    // (nSize / 1.414) / max(box width, box height) in single precision, the
    // box bounding the non-zero mask pixels (the whole image without a mask);
    // scale stays as it was when the box is empty or a size is below 1. The
    // image and mask arrays are not filled; the two middle integers are unused.
    static void createTemplate(TemplateInfo* pInfo, const unsigned char* puchImg, const unsigned char* puchMask,
                               int nWidth, int nHeight, int, int, int nSize);
    // Always an empty list.
    static std::vector<Pose> findTemplate(TemplateInfo* pInfo, const unsigned char* puchImg,
                                          const unsigned char* puchMask, int nWidth, int nHeight);
};

} // namespace Nivo

#endif
