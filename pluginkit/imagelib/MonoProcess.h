#ifndef NIVO_MONOPROCESS_H
#define NIVO_MONOPROCESS_H

// Static operations on two-valued (Mono) images: 1 byte a pixel, rows packed,
// 1 foreground and 0 background. Gray images and masks as in ToneTools: a
// pixel takes part where the mask is null or its mask byte is non-zero. The
// thresholds write 0 and 1 on the pixels that take part and leave the others'
// destination bytes as they were; source and destination may be one buffer.

namespace Nivo
{

class MonoProcess
{
public:
    // 1 where nLow <= v <= nHigh, else 0 (the other way round with bInvert);
    // nothing for a size below 1.
    static void Gray2Mono(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight, int nLow,
                          int nHigh, bool bInvert, const unsigned char* puchMask);

    // t = the first level at which the share of the pixels taking part at or
    // below it reaches fRatio (0 when no level does); 1 where v > t, else 0.
    // Returns t.
    static int Gray2MonoRatio(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                              float fRatio, bool bInvert, const unsigned char* puchMask);

    // t = the level whose pixels have the greatest summed difference to their
    // 8 neighbours (first maximum wins); 1 where v > t, else 0.
    static void Gray2MonoMaxDetail(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                                   bool bInvert, const unsigned char* puchMask);

    // In place: non-zero becomes 0, 0 becomes 1; nothing for a size below 1.
    static void inverse(unsigned char* puchMono, int nWidth, int nHeight);

    // b = a op b per pixel: 1 AND (1 where both are non-zero, else 0), 2 OR (1
    // where either is non-zero, else b stays), 3 exclusive or of the raw bytes
    // (0 where a and b are equal, else 1); any other op does nothing.
    static void logicalOp(int nOp, const unsigned char* puchA, unsigned char* puchB, int nWidth, int nHeight);

    // dst = src byte for byte.
    static void copy(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight);

    // Nearest-pixel resize: dst(x, y) = src(truncated (x / (dw - 1) x (sw - 1)),
    // truncated (y / (dh - 1) x (sh - 1))) in single precision; a destination of
    // one column (row) samples column (row) 0. Nothing for a size below 1.
    static void Scale(const unsigned char* puchSrc, int nSrcWidth, int nSrcHeight, unsigned char* puchDst,
                      int nDstWidth, int nDstHeight);

    // Number of pixels (c, r) of a where a(c, r) and b(c - x, r - y) are both
    // non-zero: b's pixel (0, 0) lies on a's pixel (x, y), only b's pixels
    // inside b count. 0 for a size below 1.
    static int ContainedPix(const unsigned char* puchA, int nWidthA, int nHeightA, const unsigned char* puchB,
                            int nWidthB, int nHeightB, int x, int y);

    // Thins the foreground to a one-pixel skeleton (GlobalValue::ErodeBrokenTable)
    // inside pnBounds ({largest y, smallest y, smallest x, largest x}, null: the
    // whole image), then sets every non-zero pixel of the image to 1 and returns
    // their number. bKeepEnds false also takes off a line end that touches a
    // foreground pixel off the outermost rows and columns. 0 for a size below 1.
    static int findBone(unsigned char* puchMono, int nWidth, int nHeight, bool bKeepEnds, int* pnBounds);

    // Straight-probe crack search: dst (cleared first) gets 1 at every skeleton
    // point of mono where a straight probe of nProbeLength pixels (limited to
    // 5..100) along the local skeleton direction has more than fCoverRatio of
    // its pixels in the foreground, and, with bDrawProbe, on the probe's pixels
    // too. With nAcceleration a >= 1 only every (a + 1)-th point is probed.
    // With bGPU and more than 1000 skeleton points the GPU twin
    // CUDA_findWithProbe does the work (nothing without a usable GPU).
    static void findWithProbe(const unsigned char* puchMono, unsigned char* puchDst, int nWidth, int nHeight,
                              int nProbeLength, float fCoverRatio, bool bDrawProbe, int nAcceleration, bool bGPU);

    // Minimum-area rotated rectangle around the foreground's boundary pixels
    // (stored in psStack, 2 x w x h values, as x, y pairs in row order):
    // pfCentre and pfSize get 2 floats each, fAngle the angle in degrees (the
    // width runs along (cos angle, sin angle)). All 0 without a qualifying
    // rectangle, for a size below 1 or of 32768 or more.
    static void findBoundBox(short* psStack, unsigned char* puchMono, int nWidth, int nHeight, float* pfCentre,
                             float* pfSize, float& fAngle);

    // Clears mono, draws the quadrilateral's outline with 1 and fills its
    // inside from the corners' mean (the 4-connected 0-pixels around it) through
    // psStack (2 x w x h values). A zero-length edge draws its one pixel; with
    // the mean outside the image only the outline is drawn. Nothing for a size
    // below 1 or of 32768 or more.
    static void fillRect(short* psStack, unsigned char* puchMono, int nWidth, int nHeight, int anCorners[4][2]);
};

} // namespace Nivo

#endif
