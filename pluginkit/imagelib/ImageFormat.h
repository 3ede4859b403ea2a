#ifndef IMAGEFORMAT_H
#define IMAGEFORMAT_H

// Memory formats of the pictures passed between steps, the library and the
// GPU kernels. A buffer has no header: format, width and height travel as
// separate arguments and the caller owns and sizes the buffer.
//
//   DIB           3 bytes a pixel (blue, green, red), rows padded to 4 bytes
//                 (the row layout of a 24-bit QImage, red and blue swapped)
//   Gray8         1 byte a pixel, rows packed (stride w)
//   Gray8Aligned  1 byte a pixel, rows padded to 4 bytes (8-bit indexed QImage)
//   YUV 4:2:2     packed stream of 2 bytes a pixel over all rows, no padding,
//                 in 4-byte groups of two pixels sharing U and V
//   Bayer         1 byte a pixel, one colour sample each, 2 x 2 cell pattern
//
// Padding bytes behind the pixels of a row are never read or written by the
// conversions.

namespace Nivo
{
namespace ImageFormat
{

// Row length of a DIB: 3w rounded up to a multiple of 4.
constexpr int DIBStride(int nWidth)
{
    return (3 * nWidth + 3) & ~3;
}

// Row length of a Gray8Aligned picture: w rounded up to a multiple of 4.
constexpr int Gray8AlignedStride(int nWidth)
{
    return (nWidth + 3) & ~3;
}

constexpr long long DIBSize(int nWidth, int nHeight)
{
    return static_cast<long long>(DIBStride(nWidth)) * nHeight;
}

constexpr long long Gray8Size(int nWidth, int nHeight)
{
    return static_cast<long long>(nWidth) * nHeight;
}

constexpr long long Gray8AlignedSize(int nWidth, int nHeight)
{
    return static_cast<long long>(Gray8AlignedStride(nWidth)) * nHeight;
}

constexpr long long YUV422PackedSize(int nWidth, int nHeight)
{
    return 2LL * nWidth * nHeight;
}

// Byte positions inside a 4-byte YUV 4:2:2 group: luma of the first pixel,
// U, luma of the second pixel, V.
struct YUV422Layout
{
    int nY0;
    int nU;
    int nY1;
    int nV;
};

// Indexed by the YUV422_Type value: 0 YUYV, 1 YVYU, 2 VYUY, 3 UYVY. Layouts 2
// and 3 are 0 and 1 reversed: the first pixel's luma is byte 3.
constexpr YUV422Layout g_astYUV422Layout[4] = {
    {0, 1, 2, 3}, // YUYV
    {0, 3, 2, 1}, // YVYU
    {3, 2, 1, 0}, // VYUY
    {3, 0, 1, 2}, // UYVY
};

constexpr bool IsYUV422Layout(int nType)
{
    return nType >= 0 && nType <= 3;
}

// Colour of a Bayer sample; the value is the byte of that colour in a DIB pixel.
enum BayerColor
{
    BAYER_BLUE = 0,
    BAYER_GREEN = 1,
    BAYER_RED = 2
};

// Top-left 2 x 2 cell of each Bayer pattern, [pattern][y & 1][x & 1].
constexpr unsigned char g_aauchBayerCell[4][2][2] = {
    {{BAYER_BLUE, BAYER_GREEN}, {BAYER_GREEN, BAYER_RED}}, // 0: green where x + y is odd
    {{BAYER_RED, BAYER_GREEN}, {BAYER_GREEN, BAYER_BLUE}}, // 1: green where x + y is odd
    {{BAYER_GREEN, BAYER_RED}, {BAYER_BLUE, BAYER_GREEN}}, // 2: green where x + y is even
    {{BAYER_GREEN, BAYER_BLUE}, {BAYER_RED, BAYER_GREEN}}, // 3: green where x + y is even
};

constexpr bool IsBayerPattern(int nPattern)
{
    return nPattern >= 0 && nPattern <= 3;
}

constexpr int BayerColorAt(int nPattern, int x, int y)
{
    return g_aauchBayerCell[nPattern][y & 1][x & 1];
}

} // namespace ImageFormat
} // namespace Nivo

#endif
