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
};

} // namespace Nivo

#endif
