#ifndef DIBOPERATOR_H
#define DIBOPERATOR_H

namespace Nivo
{

// Operations on colour images in DIB layout: w x h pixels of three bytes
// (blue, green, red), rows of (3w + 3) & ~3 bytes. Planes are packed Gray8
// (w x h bytes). Sizes passed as a pair are two ints {width, height}. All
// members are static; every buffer is the caller's. Padding bytes are never
// written. Operations ending in a GPU flag hand their work to the GPU twin
// (Nivo::CUDA_*) when it is true and compute nothing on the processor.
class DIBOperator
{
public:
    // A quadrilateral: corners p0..p3 as x, y pairs. For correct: top-left,
    // top-right, bottom-right, bottom-left.
    struct Rect
    {
        float x0, y0, x1, y1, x2, y2, x3, y3;
    };

    // ------------------------------------------------------------ geometry

    // Cubic convolution weight (a = -0.5) of distance x.
    static float MySin(float x);
    // Sum over j of b[j] x sum over i of a[i] m[i][j].
    static float MatrixMutiple(const float* a, const float m[4][4], const float* b);
    // Bicubic sample of (x, y) into out[0..2]; from integer parts 2 up, else a
    // copy of the pixel at the integer parts. The window is limited to the image.
    static void Cubic(unsigned char* puchOut, const unsigned char* puchSrc, const int* pnSize, float x, float y);
    // Bicubic resize.
    static void scaleWithThreeMutiple(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                                      const int* pnSrcSize);
    // Bilinear resize; a source of one row (column) repeats it.
    static void scaleTwoLinear(unsigned char* puchDst, const unsigned char* puchSrc, const int* pnDstSize,
                               const int* pnSrcSize, bool bUseGpu);
    // Mirrors left to right (horizontal) or turns upside down, in place.
    static void flip(unsigned char* puchDIB, int nWidth, int nHeight, bool bHorizontal);
    // The dw x dh patch centred at (cx, cy) turned by the angle (degrees);
    // outside the source 0. Below 0.001 degrees a plain crop on the processor.
    static void getSubDIB(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst, int nDstWidth,
                          int nDstHeight, int nCx, int nCy, float fAngle, bool bUseGpu);
    // The dw x dh rectangle at (x, y); outside the source 0.
    static void getSubDIB(const unsigned char* puchSrc, int nWidth, int nHeight, unsigned char* puchDst, int nDstWidth,
                          int nDstHeight, int x, int y);
    // Pastes the sw x sh source with its top-left at (x, y), clipped.
    static void setSubDIB(unsigned char* puchDst, int nWidth, int nHeight, const unsigned char* puchSub, int nSubWidth,
                          int nSubHeight, int x, int y);
    // Warp by the 3 x 3 matrix (column-major, source to destination). Pixels
    // that map outside, and the whole destination when the matrix cannot be
    // inverted, keep their bytes.
    static void transform(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                          const float* pfMatrix, bool bUseGpu);
    static void transform(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                          int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu);
    // The top-left dw x dh part of the one-size warp of a w x h source, every
    // destination pixel mapped; the GPU twin gets every tile marked.
    static void transformCut(unsigned char* puchDst, int nDstWidth, int nDstHeight, const unsigned char* puchSrc,
                             int nSrcWidth, int nSrcHeight, const float* pfMatrix, bool bUseGpu);
    // Quadrilateral-to-quadrilateral warp of n pairs; ends at the first pair
    // with an edge below 0.1. Destination pixels outside the image are skipped.
    static void correct(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                        const Rect* pSrcQuads, const Rect* pDstQuads, int nCount, bool bUseGpu);
    // Rotation about (cx, cy), nearest pixel or bilinear; outside the fill colour.
    static void rotateFast(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight,
                           float fAngle, float fCx, float fCy, int nFillRed, int nFillGreen, int nFillBlue);
    static void rotate(unsigned char* puchDst, const unsigned char* puchSrc, int nWidth, int nHeight, float fAngle,
                       float fCx, float fCy, int nFillRed, int nFillGreen, int nFillBlue);

    // ------------------------------------------------------------ tone and colour spaces

    // Colour-space types: 0 RGB, 1 HSV cylinder, 2 Luv, 3 xyz; another type writes nothing.
    // Planes may be null (not written).
    static void RGB2OtherColorSpace(int nType, const unsigned char* puchDIB, unsigned char* puchPlane1,
                                    unsigned char* puchPlane2, unsigned char* puchPlane3, int nWidth, int nHeight,
                                    bool bUseGpu);
    // Work: 3 w h bytes. The destination is left as it was when the planes
    // could not be formed (another type, or the GPU flag without a usable GPU).
    static void ChannelMultiply(unsigned char* puchWork, int nType, const unsigned char* puchDIB, unsigned char* puchDst,
                                int nWidth, int nHeight, bool bUseGpu);
    static void ChannelMaxMin(unsigned char* puchWork, bool bMax, int nType, const unsigned char* puchDIB,
                              unsigned char* puchDst, int nWidth, int nHeight, bool bUseGpu);
    // Closeness of every pixel to the colour (red, green, blue): 255 equal.
    static void ColorDistance(int nType, int nRed, int nGreen, int nBlue, const unsigned char* puchDIB,
                              unsigned char* puchDst, int nWidth, int nHeight, bool bUseGpu);
    // Per-channel gamma (0.01..10) and gain (0.1..10); nothing below 3 x 3.
    static void adjustRGB(unsigned char* puchDIB, int nWidth, int nHeight, float fGammaR, float fGammaG, float fGammaB,
                          float fGainR, float fGainG, float fGainB, bool bUseGpu);
    static void AutoBrightness(unsigned char* puchDIB, int nWidth, int nHeight, float fRatio, bool bStretchDark,
                               bool bStretchBright);
    // Work: h x stride + 4 (2 radius + 1)^2 bytes.
    static void DeviationValue(unsigned char* puchWork, unsigned char* puchDIB, int nWidth, int nHeight, int nRadius,
                               bool bUseGpu);
    // Scratch: 2 w h + 2 h stride bytes.
    static void ContrastReduction(unsigned char* puchScratch, unsigned char* puchDIB, int nWidth, int nHeight,
                                  float fPower, float fSigma, float fStrength);
    // Queue: 3 w h shorts; mask (w x h, may be null); labels w x h, in and out.
    // Pictures beyond 32767 pixels in either direction are left alone.
    static void doSmoothFloodFill(short* psQueue, const bool* pbMask, unsigned short* pushLabels,
                                  const unsigned char* puchDIB, int nWidth, int nHeight, int nRadius, int nThreshold,
                                  int nRounds, int nMode);
};

} // namespace Nivo

#endif
