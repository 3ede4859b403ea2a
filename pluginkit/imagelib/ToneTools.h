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
    // Quadrilateral-to-quadrilateral warp of w x h images, pair by pair; ends
    // at the first pair with an edge shorter than 0.01. Destination pixels
    // no grid point reaches keep their values; nothing for a source below 2 x 2.
    static void correct(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                        const Rect* pSrcQuads, const Rect* pDstQuads, int nCount, bool bUseGpu);
};

} // namespace Nivo

#endif
