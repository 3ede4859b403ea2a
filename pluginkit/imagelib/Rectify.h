#ifndef NIVO_RECTIFY_H
#define NIVO_RECTIFY_H

// Image alignment: each operation finds where a reference feature lies in a
// picture (a thresholded object, two thresholded objects, a straight border
// or a template), builds the plane transform that carries it onto a target
// placement (the region centre plus the offset (offX, offY)) and warps the
// whole picture in place with it.
//
// Pictures are Gray8 (w x h bytes, rows packed) or DIB (rows of
// (3w + 3) & ~3 bytes, blue, green, red). A search region (x, y, rw, rh) may
// reach outside the picture; the part outside reads as 0. Pose matrices are
// 3 x 3 doubles, column-major (row r, column c at 3c + r), acting on
// (x, y, 1) and carrying a point of the unaligned picture to its aligned
// place. Angles are degrees.
//
// Warps clear their result first and use ToneTools::transform
// (DIBOperator::transform for colour): pixels whose source lies outside the
// picture, and the last row and column, come back 0. A pose that moves by
// whole pixels is applied on the processor as a move of rows in place, with
// the same bytes.
//
// A search that finds nothing (no object pixel, both object points equal,
// no border line, template not located, a score of 0) leaves the picture as
// it was and returns 0 / false. So does a GPU-flagged call while no usable
// GPU environment exists: nothing is converted or warped then.
//
// The wrappers allocate one scratch array per call and free it before they
// return; the Common forms use the caller's work array, whose size is given
// at each of them. All operations are static and reentrant.

namespace Nivo
{

class Rectify
{
public:
    // ---------------------------------------------------------------- one point (shift only)
    // Object: threshold <= v <= 255 in the histogram-stretched region, or
    // 0 <= v <= threshold with blackObject. Position type 0 (and any value
    // outside 1..4) the object's mean centre, 1 its lowest row (largest y), 2
    // its top row, 3 its leftmost column, 4 its rightmost column, moved onto
    // the region centre plus the offset (types 1, 2 move in y only, 3, 4 in x
    // only). Rows are moved on the processor; the colour form's GPU flag
    // serves its gray conversion only. Scratch: w x h + 2 rw x rh bytes
    // (colour: h x stride + 2 rw x rh).
    static void rectifyGray8With1PointThreshold(unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                                int threshold, bool blackObject, int offX, int offY,
                                                int positionType);
    static void rectifyDIBWith1PointThreshold(unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                              int threshold, bool blackObject, int offX, int offY, int positionType,
                                              bool gpu);

    // ---------------------------------------------------------------- two points (shift, turn, scale)
    // The object point of region 1 lands on the centre of region 1 plus
    // (offX, offY); the line between the two object points turns parallel to
    // the line between the region centres, further turned by angle; with
    // allowScale it is scaled to the centres' distance. False, m untouched,
    // when a region holds no object pixel or both object points are equal.
    // work: 2 x max(rw1 x rh1, rw2 x rh2) bytes.
    static bool rectifyGray8With2PointCommon(unsigned char* work, const unsigned char* img, int w, int h, int x1,
                                             int y1, int rw1, int rh1, int x2, int y2, int rw2, int rh2,
                                             int threshold, bool blackObject, int offX, int offY, float angle,
                                             bool allowScale, double* m);
    // Scratch: w x h + 2 max(rw1 x rh1, rw2 x rh2) bytes (colour:
    // h x stride + 2 max(...)). True when the picture was aligned.
    static bool rectifyGray8With2PointThreshold(unsigned char* img, int w, int h, int x1, int y1, int rw1, int rh1,
                                                int x2, int y2, int rw2, int rh2, int threshold, bool blackObject,
                                                int offX, int offY, float angle, bool allowScale, bool gpu);
    static bool rectifyDIBWith2PointThreshold(unsigned char* img, int w, int h, int x1, int y1, int rw1, int rh1,
                                              int x2, int y2, int rw2, int rh2, int threshold, bool blackObject,
                                              int offX, int offY, float angle, bool allowScale, bool gpu);

    // ---------------------------------------------------------------- border
    // The border found by ToneTools::detectLineInRectROI in the turned
    // rectangle (2 halfLen + 1 by 2 halfWidth + 1 pixels centred at (cx, cy),
    // scan type 0): its midpoint lands on (cx + offX, cy + offY) and its
    // direction becomes targetAngle. points receives 2 x groups floats (one
    // edge point per scan line). m is set to the identity first; false when
    // no line was found. work: (2 halfLen + 1) x (groups + 1) + 8 groups bytes.
    static bool rectifyGray8WithBorderCommon(char* work, const unsigned char* img, int w, int h, int halfLen,
                                             int halfWidth, int cx, int cy, float roiAngle, int groups,
                                             int lineWidth, int segGroups, int threshold, int polarity,
                                             float* points, int offX, int offY, float targetAngle, double* m);
    // Scratch: max(w x h, scan work) bytes (colour: max(w x h + scan work,
    // h x stride)). True when the picture was aligned.
    static bool rectifyGray8WithBorder(unsigned char* img, int w, int h, int halfLen, int halfWidth, int cx, int cy,
                                       float roiAngle, int groups, int lineWidth, int segGroups, int threshold,
                                       int polarity, int offX, int offY, float targetAngle, float* points, bool gpu);
    static bool rectifyDIBWithBorder(unsigned char* img, int w, int h, int halfLen, int halfWidth, int cx, int cy,
                                     float roiAngle, int groups, int lineWidth, int segGroups, int threshold,
                                     int polarity, int offX, int offY, float targetAngle, float* points, bool gpu);
    // ---------------------------------------------------------------- template
    // Coarse-to-fine search of the template in the region (x, y, rw, rh):
    // levels p = topLevel .. 0 are the region and template reduced by
    // truncated 2^p x 2^p block means; a level whose template is 255 pixels
    // or fewer (or below 2 in a side) is skipped. mode 1 compares by
    // correlation (PictureMatch::ReProjectFromMatch, sample step
    // 2^max(max(stepExponent, 0) - p, 0)), any other mode by 32-bin histograms
    // (PictureMatch::ReProjectFromHistogram, cut 0.005). Full maps until the
    // template is first located, then windows of +-1 (correlation) or +-3
    // (histograms) around the point found. The found point F lands on the
    // region centre (x + rw/2, y + rh/2) plus the offset, turned by angle about
    // it. Returns the last searched level's best / 255; 0 when the template
    // was never located (also topLevel below 0). gpu plays no part here.
    // work: 3 x (max(w x h, rw x rh) + tw x th) bytes (map, crop, level region,
    // level template).
    static float rectifyGray8WithMatchCommon(int mode, unsigned char* work, const unsigned char* img, int w, int h,
                                             int x, int y, int rw, int rh, const unsigned char* tmpl, int tw, int th,
                                             int offX, int offY, float angle, double* m, int topLevel,
                                             int stepExponent, bool gpu);
    // 0, picture untouched, unless tw < rw, th < rh, tw <= w and th <= h, or
    // when the search scores 0. Scratch: 3 x (max(w x h, rw x rh) + tw x th)
    // bytes (colour, with a DIB template of tw x th: h x stride bytes or, when
    // more, 4 x (max(w x h, rw x rh) + tw x th)).
    static float rectifyGray8WithMatch(int mode, unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                       const unsigned char* tmpl, int tw, int th, int offX, int offY, float angle,
                                       int topLevel, int stepExponent, bool gpu);
    static float rectifyDIBWithMatch(int mode, unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                     const unsigned char* tmpl, int tw, int th, int offX, int offY, float angle,
                                     int topLevel, int stepExponent, bool gpu);

    // ---------------------------------------------------------------- two-valued template
    // On the rw x rh crop roi of the region at (x, y), made two-valued in
    // place (stretched first with fitHistogram, cuts 0.005; object where
    // v > threshold, or 255 - v > threshold with inverse), the template (tw x th,
    // non-zero = object) is placed on a grid of step 2^acceleration (1 below 0,
    // 1024 above 10) and refined by halving (PlacementSearch). Maximum
    // containment: the share of the template's object pixels on object
    // pixels of the crop (0 for an empty template); binary match: their
    // intersection over union. The placed template's centre lands on the
    // region centre plus the offset, turned by angle. work is not used (may be
    // null).
    static float rectifyGray8WithMaxContainCommon(unsigned char* work, unsigned char* roi, int rw, int rh, int x,
                                                  int y, int threshold, bool inverse, bool fitHistogram,
                                                  const unsigned char* tmpl, int tw, int th, int offX, int offY,
                                                  float angle, int acceleration, double* m);
    static float rectifyGray8WithMonoMatchCommon(unsigned char* work, unsigned char* roi, int rw, int rh, int x,
                                                 int y, int threshold, bool inverse, bool fitHistogram,
                                                 const unsigned char* tmpl, int tw, int th, int offX, int offY,
                                                 float angle, int acceleration, double* m);
    // A score of 0 leaves the picture untouched. Scratch: max(3 rw x rh,
    // w x h) bytes (colour: max(rw x rh + rh x ((3rw + 3) & ~3),
    // h x stride)); the template stays two-valued Gray8 for the colour forms.
    static float rectifyGray8WithMaxContain(unsigned char* img, int w, int h, int threshold, bool inverse,
                                            bool fitHistogram, int x, int y, int rw, int rh,
                                            const unsigned char* tmpl, int tw, int th, int offX, int offY,
                                            float angle, int acceleration, bool gpu);
    static float rectifyDIBWithMaxContain(unsigned char* img, int w, int h, int threshold, bool inverse,
                                          bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl,
                                          int tw, int th, int offX, int offY, float angle, int acceleration,
                                          bool gpu);
    static float rectifyGray8WithMonoMatch(unsigned char* img, int w, int h, int threshold, bool inverse,
                                           bool fitHistogram, int x, int y, int rw, int rh,
                                           const unsigned char* tmpl, int tw, int th, int offX, int offY,
                                           float angle, int acceleration, bool gpu);
    static float rectifyDIBWithMonoMatch(unsigned char* img, int w, int h, int threshold, bool inverse,
                                         bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl,
                                         int tw, int th, int offX, int offY, float angle, int acceleration,
                                         bool gpu);
};

} // namespace Nivo

#endif
