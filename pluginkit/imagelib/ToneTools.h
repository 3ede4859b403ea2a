#ifndef NIVO_TONETOOLS_H
#define NIVO_TONETOOLS_H

// Static operations on 8-bit gray images (Gray8: w x h bytes, rows packed,
// pixel (x, y) at y * w + x). A mask has the image's layout; a pixel takes
// part where the mask is null or its mask byte is non-zero. The caller owns
// and sizes every buffer; nothing is allocated beyond the call.

namespace Nivo
{

class ToneTools
{
public:
    // One quadrilateral: corners p0..p3 as x0, y0, x1, y1, x2, y2, x3, y3. The
    // corners go round: p0p1 is the first edge, p1p2 the second, p3p2 is
    // opposite the first and p0p3 opposite the second.
    struct Rect
    {
        float x0, y0, x1, y1, x2, y2, x3, y3;
    };

    // Working record of fitHistogramFromArea, one per label value that occurs.
    struct FitBrightnessInfo
    {
        int nCount = 0;
        int anHistogram[256] = {};
        int anTable[256] = {};
    };

    // v becomes 255 - v on every pixel that takes part; nothing for a size below 1.
    static void inverse(unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask);

    // Every pixel whose mask byte is 0 becomes 0, the others stay. The mask
    // is required: nothing without one.
    static void multiply(unsigned char* puchImg, const unsigned char* puchMask, int nWidth, int nHeight);

    // v becomes t[v], t[i] = truncated (pow(i / 255, g) x 255), rows of nPitch
    // bytes of which the first nWidth are pixels. g is not limited; table
    // entries beyond 0..255 (g <= 0 gives 1 and infinities) are clamped, a
    // value that is not a number becomes 0.
    static void gamma(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, float fGamma);

    // Histogram stretch of the pixels that take part: the darkest fCutDark
    // fraction goes to 0, the brightest fCutBright fraction to 255, the levels
    // between are spread linearly (truncated). Nothing for a null image.
    static void fitHistogram(unsigned char* puchImg, int nWidth, int nHeight, float fCutDark, float fCutBright,
                             const unsigned char* puchMask);

    // ---------------------------------------------------------------- conversions

    // Packed Gray8 from a DIB (gray = truncated 0.587 G + 0.299 R + 0.114 B),
    // the format conversion with packed rows; the GPU flag is passed on.
    static void DIB2Gray(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth, int nHeight, bool bUseGpu);
    // Packed Gray8 from the channel weights (multiples of 0.1 summing to 1)
    // that give the greatest summed difference between neighbours; all 0 when
    // no weighting gives any detail (one colour, or w or h below 2).
    static void DIB2GrayMaxDetail(const unsigned char* puchDIB, unsigned char* puchGray, int nWidth, int nHeight);
    // Gray8Aligned (rows of (w + 3) & ~3 bytes) to packed Gray8 in place.
    static void TrimGray(unsigned char* puchImg, int nWidth, int nHeight);

    // ---------------------------------------------------------------- point operations

    // In place: upside down, or mirrored left to right with bHorizontal.
    static void flip(unsigned char* puchImg, int nWidth, int nHeight, bool bHorizontal);
    // v + nOffset clamped to 0..255 on the pixels that take part (rows of nPitch bytes, mask likewise).
    static void HistogramOffset(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, int nOffset,
                                const unsigned char* puchMask);
    // dst = |a - b| on the pixels that take part; dst elsewhere unchanged.
    static void subtract(unsigned char* puchDst, const unsigned char* puchA, const unsigned char* puchB, int nWidth,
                         int nPitch, int nHeight, const unsigned char* puchMask);
    // Truncated mean of the pixels that take part (summed in double precision); 0 when none does.
    static int getAverageBrightness(const unsigned char* puchImg, int nWidth, int nPitch, int nHeight,
                                    const unsigned char* puchMask);

    // ---------------------------------------------------------------- histograms

    // fitHistogram separately for each non-zero label value (every pixel has
    // label 1 when puchLabels is null); pixels of label 0 keep their values.
    static void fitHistogramFromArea(unsigned char* puchImg, int nWidth, int nHeight, const unsigned short* pushLabels,
                                     float fCutDark, float fCutBright);
    // Otsu threshold of the pixels that take part: the last level of the dark
    // class (the first of equal best splits); 0 when no pixel takes part.
    static int getOTSU(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchMask);
    // Flattens a brightness slope over the whole image by a least-squares
    // plane through 10 x 10 window means of the pixels with a non-zero mask
    // byte (the mask is required).
    static void correctBrightnessLinear(unsigned char* puchImg, int nWidth, int nHeight, const char* pchMask);

    // ---------------------------------------------------------------- resampling and warps
    // Sizes are {width, height}. A 3 x 3 matrix is 9 floats, column-major
    // (row r, column c at 3c + r), and carries source positions to their
    // destination positions. With the GPU flag an operation hands its work to
    // its twin in libGpuKernels and computes nothing itself.

    // Bilinear resize. A source of one column or row repeats it; empty sizes do nothing.
    static void scaleTwoLinear(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                               const int* pnSrcSize, bool bUseGpu);
    // Box-mean reduction, the means scaled so the largest is 255 with bNormalise.
    static void makeThumb(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                          const int* pnSrcSize, bool bNormalise);
    // dw x dh patch centred at (cx, cy), turned by fAngle degrees; dst is
    // cleared first and pixels mapping outside the source stay 0. Below
    // 0.001 degrees a plain copy on the processor.
    static void getSubGray(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst, int nDstWidth,
                           int nDstHeight, int nCx, int nCy, float fAngle, bool bUseGpu);
    // Plain crop with its top-left corner at (x, y); patch pixels outside the image are left as they were.
    static void getSubGray(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst, int nDstWidth,
                           int nDstHeight, int x, int y);
    // Pastes sub with its top-left corner at (x, y), clipped to the image.
    static void setSubGray(unsigned char* puchDst, int nWidth, int nHeight, const unsigned char* puchSub,
                           int nSubWidth, int nSubHeight, int x, int y);
    // Rotation about (cx, cy) by fAngle degrees; pixels from outside get the low byte of nFill.
    static void rotate(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle,
                       float fCx, float fCy, int nFill);
    // The same with the nearest pixel.
    static void rotateFast(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle,
                           float fCx, float fCy, int nFill);
    // Projective warp of a same-size image. Pixels that map outside the source
    // keep their values; a matrix that cannot be inverted leaves dst as it was.
    static void transform(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                          const float* pfMatrix, bool bUseGpu);
    // Projective warp between two sizes, computed on 50 x 50 tiles whose
    // border reaches the source (tested on the processor).
    static void transform(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                          int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu);
    // Projective warp into the top-left dw x dh part of the one-size warp of
    // a w x h source: every destination pixel is mapped (no tile pre-test), so
    // each one equals the one-size warp's pixel (dw <= w, dh <= h expected;
    // larger sizes warp the same way). The GPU twin is the two-size twin with
    // every tile marked.
    static void transformCut(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                             int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu);
    // Quadrilateral-to-quadrilateral warp of w x h images, pair by pair; ends
    // at the first pair with an edge shorter than 0.01. Destination pixels
    // no grid point reaches keep their values; nothing for a source below 2 x 2.
    static void correct(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                        const Rect* pSrcQuads, const Rect* pDstQuads, int nCount, bool bUseGpu);

    // ---------------------------------------------------------------- edge scans and fits
    // Scan lines are sampled into the caller's work buffer (groups x (2
    // halfLen + 1) bytes for the rectangle, rays x (rOuter - rInner + 1) for the
    // arc) and searched with two neighbouring windows of lineWidth samples:
    // polarity > 0 finds dark to bright along the scan, < 0 bright to dark, 0
    // either; a change counts when the window sums differ by more than
    // lineWidth x threshold. scanType < 0 reports the first such position, 0
    // the peak of the change, > 0 the end of the run over the threshold. out
    // receives one (x, y) pair per line in image coordinates; a line without an
    // edge keeps the missing pair (-3.4028235e38, -3.4028235e38).

    // Lines along the direction fAngle (degrees) through a rectangle of
    // 2 halfLen + 1 by 2 halfWidth + 1 pixels centred at (cx, cy). 1 after the
    // scan, 0 (out unwritten) for bad arguments.
    static int detectEdgeInRectROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nHalfLen,
                                   int nHalfWidth, int nCx, int nCy, float fAngle, int nGroups, int nLineWidth,
                                   int nThreshold, int nPolarity, float* pfOut, int nScanType);
    // The rectangle scan, then a line through the edge points: segments of
    // nSegGroups groups with a missing edge lose all their points, the points
    // left are moved to the front of out, a least-squares line is fitted and
    // refitted without its worst 20 %; (x1, y1) and (x2, y2) are the first and
    // last point projected onto it. 1 when a line was fitted, 0 with fewer than
    // 2 points or bad arguments.
    static int detectLineInRectROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nHalfLen,
                                   int nHalfWidth, int nCx, int nCy, float fAngle, int nGroups, int nLineWidth,
                                   int nSegGroups, int nThreshold, int nPolarity, float& fX1, float& fY1, float& fX2,
                                   float& fY2, float* pfOut, int nScanType);
    // Rays between the radii rInner and rOuter around (cx, cy) over the arc
    // fStartAngle..fEndAngle (degrees), scanned outwards or inwards. 1 after the
    // scan, 0 (out unwritten) for bad arguments.
    static int detectEdgeInCircleROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nCx,
                                     int nCy, int nROuter, int nRInner, float fStartAngle, float fEndAngle,
                                     bool bOutward, int nPolarity, int nThreshold, int nRays, int nLineWidth,
                                     float* pfOut, int nScanType);
    // The arc scan, then a circle through the edge points (segments of
    // nSegRays rays with a missing edge lose their points; the rest is moved to
    // the front of out): circle = centre x, centre y, radius. 1 when a circle
    // was fitted; 0 with circle unwritten for fewer than 3 rays or points, or
    // points that fix no circle (all on one line).
    static int getCircleInCircleROI(char* pchWork, const unsigned char* puchImg, int nWidth, int nHeight, int nCx,
                                    int nCy, int nROuter, int nRInner, float fStartAngle, float fEndAngle,
                                    bool bOutward, int nPolarity, int nThreshold, int nRays, int nLineWidth,
                                    int nSegRays, float* pfCircle, float* pfOut, int nScanType);
    // Algebraic least-squares circle through n points (x, y pairs). Needs at
    // least 3 points not on one line; otherwise the results are not finite.
    static void LeastSquaresFittingForCircle(const float* pfPts, int n, float& fCx, float& fCy, float& fR);
    // The same fit, checked: 1 with circle = centre x, centre y, radius, or 0
    // with circle unwritten when the points fix no circle (fewer than 3, all on
    // one line, or a result that is not finite).
    static int fitCircle(const float* pfPts, int n, float* pfCircle);

    // ---------------------------------------------------------------- fills and regions
    // The fills work on the caller's stack of 2 x w x h 16-bit values (images
    // up to 32767 pixels wide and high; larger ones do nothing) and a flag map
    // of w x h bytes: 0 free, 1 filled, any other value a barrier. A pixel is
    // taken over a 4-neighbour when their gray values differ by less than the
    // tolerance.

    // Fills from (x, y): every taken pixel is compared with the mean of the
    // seed's 3 x 3 neighbourhood, or with bFollow with the pixel it is reached
    // from (the seed's neighbours with the mean). Returns the pixels filled,
    // seed included; 0 for a bad size or a seed outside the image.
    static int floodFillByPoint(bool bFollow, short* psStack, const unsigned char* puchImg, char* pchFlags, int nWidth,
                                int nHeight, int x, int y, int nTolerance);
    // Fills from every pixel flagged 1, comparing with the pixel reached from;
    // returns the seeds plus the pixels filled.
    static int floodFillBySeeds(short* psStack, const unsigned char* puchImg, char* pchFlags, int nWidth,
                                int nHeight, int nTolerance);
    // Flags the image border and fills from it: the region joined to the border.
    static int floodFillByBound(short* psStack, const unsigned char* puchImg, char* pchFlags, int nWidth,
                                int nHeight, int nTolerance);
    // Smooth areas: dst = 1 on regions grown within nLevel (as the following
    // fill) of at least nMinPixels pixels, 0 elsewhere.
    static void findFlatZone(short* psStack, unsigned char* puchDst, const unsigned char* puchSrc, int nWidth,
                             int nHeight, int nLevel, int nMinPixels);
    // Watershed labelling from the bright end in levels of nStep gray values:
    // basins of at least nMinArea pixels seeded at gray values of nSeedGray or
    // more, numbered 1, 2, ... in the row order of their first pixel (basins
    // from the 65279th on share one number); pixels below the lowest level
    // (nFloorGray) keep their level numbers, the rest 0.
    static void doWatershed(short* psStack, const unsigned char* puchImg, unsigned short* pushLabels, int nWidth,
                            int nHeight, int nSeedGray, int nStep, int nMinArea, int nFloorGray);

    // ---------------------------------------------------------------- measures

    // Sharpness: the mean squared neighbour difference on a reduced image
    // (at least 8 x 8 cells, the image shrunk by 2^shift) whose smooth cells
    // were flattened first (window radius, flat below nMaxVariance).
    static float getClarity(unsigned char* puchImg, int nWidth, int nHeight, int nShift, int nRadius, int nMaxVariance,
                            bool bUseGpu);
    // Thin dark lines: keeps the marks of pixels darker by more than nContrast
    // than both side lines in one of nDirections directions (at most 36, line
    // half length at most 8); marks within the template margin of the border
    // are cleared.
    static void findCrackPoint(const unsigned char* puchImg, unsigned char* puchMark, int nWidth, int nHeight,
                               int nHalfWidth, int nHalfLength, int nDirections, int nContrast, bool bUseGpu);
};

} // namespace Nivo

#endif
