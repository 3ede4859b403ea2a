#ifndef FORMATTRANSFORM_H
#define FORMATTRANSFORM_H

// Conversions between the memory formats of ImageFormat.h: packed YUV 4:2:2
// camera data to colour or gray, Bayer mosaics to gray or colour, colour to
// gray and back, packed and aligned gray rows, and the red-blue swap.
//
// Static, no state, no allocation: the caller supplies both buffers in their
// full sizes, and source and destination are different buffers (Exg_RB works
// in place). Padding bytes behind the pixels of a row are neither read nor
// written. Sizes that leave nothing to do write nothing.
//
// GPU flag: when bUseGpu is true the conversion hands its other arguments to
// its GPU twin (Nivo::CUDA_<name>) and does nothing itself; there is no
// processor fallback, so without a usable GPU environment nothing is written.
class FormatTransform
{
public:
    // Byte order of a 4-byte group of two pixels (same values as in GlobalFunction).
    enum YUV422_Type
    {
        YUYV = 0,
        YVYU = 1,
        VYUY = 2,
        UYVY = 3
    };

    // Packed YUV 4:2:2 (2wh bytes) to a DIB. A group whose two pixels lie in
    // different rows is split across them. A lone last pixel (wh odd) has no
    // whole group behind it and stays unwritten; an unknown layout writes nothing.
    static void YUV422Packed_To_DIB(YUV422_Type enumType, const unsigned char* puchYUV, unsigned char* puchDIB,
                                    int nWidth, int nHeight, bool bUseGpu);
    // Packed YUV 4:2:2 to gray, rows of w bytes or, when bAligned, (w + 3) & ~3.
    static void YUV422Packed_To_Gray8(bool bAligned, YUV422_Type enumType, const unsigned char* puchYUV,
                                      unsigned char* puchGray, int nWidth, int nHeight, bool bUseGpu);

    // gray = 0.587 G + 0.299 R + 0.114 B in double precision, truncated (a
    // neutral pixel of value x gives x - 1 for 65 values of x). Gray rows of w
    // bytes or, when bAligned, (w + 3) & ~3.
    static void DIB_To_Gray8(bool bAligned, const unsigned char* puchDIB, unsigned char* puchGray, int nWidth,
                             int nHeight, bool bUseGpu);
    // Gray value into blue, green and red; gray rows as for DIB_To_Gray8.
    static void Gray8_To_DIB(bool bAligned, const unsigned char* puchGray, unsigned char* puchDIB, int nWidth,
                             int nHeight, bool bUseGpu);

    static void Gray8_To_Gray8Aligned(const unsigned char* puchGray, unsigned char* puchGrayAligned, int nWidth,
                                      int nHeight);
    static void Gray8Aligned_To_Gray8(const unsigned char* puchGrayAligned, unsigned char* puchGray, int nWidth,
                                      int nHeight);

    // Swaps bytes 0 and 2 of every DIB pixel in place (BGR <-> RGB).
    static void Exg_RB(unsigned char* puchDIB, int nWidth, int nHeight);

    // Bayer mosaic (pattern 0..3, rows of nSrcStride >= w bytes) to gray
    // (rows of nDstStride >= w bytes) through a gamma curve; gamma is limited
    // to 0.01..10. Interior pixels are demosaiced from their 3 x 3
    // neighbourhood; the border repeats its inner neighbour.
    static void BayerToGray(int nPattern, const unsigned char* puchSrc, int nSrcStride, unsigned char* puchDst,
                            int nDstStride, int nWidth, int nHeight, float fGamma, bool bUseGpu);
    // The same to 3 bytes a pixel (blue, green, red, or red, green, blue when
    // bRGBOrder), rows of nDstStride >= 3w bytes, through per-channel gamma
    // and gain tables (gains limited to 0.1..10). Nothing at all unless w and
    // h are at least 3 and the pattern is 0..3.
    static void BayerToColor24(int nPattern, bool bRGBOrder, const unsigned char* puchSrc, int nSrcStride,
                               unsigned char* puchDst, int nDstStride, int nWidth, int nHeight, float fGamma,
                               float fGainR, float fGainG, float fGainB, bool bUseGpu);
};

#endif
