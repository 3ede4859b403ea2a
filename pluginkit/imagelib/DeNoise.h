#ifndef NIVO_DENOISE_H
#define NIVO_DENOISE_H

// Denoising of DIB pictures (blue, green, red; rows of (3w + 3) & ~3 bytes)
// and Gray8 pictures (rows of w bytes unless a pitch is given), in place.
// Window positions outside the picture take the nearest edge pixel, so a
// window always counts (2r + 1)^2 positions. The caller owns and sizes the
// work buffers (their content is left undefined). A trailing useGpu hands the
// picture and the clamped parameters to the operation's GPU twin and returns:
// no work buffer is used then and there is no processor fallback.

namespace Nivo
{

class DeNoise
{
public:
    // Flat-area cleaning: radius limited to 1..10, level to 1..20. A pixel
    // whose window varies little (spread of the truncated grays around the
    // window's mean gray below level) takes the window's channel means. Rows
    // top to bottom, pixels left to right, in place: pixels replaced earlier
    // in the call take part in the later windows. Nothing for a null picture
    // or a size below 1.
    static void cleanPhoto(unsigned char* puchDIB, int nWidth, int nHeight, int nRadius, int nLevel, bool bUseGpu);
    static void cleanPhotoGray(unsigned char* puchImg, int nWidth, int nHeight, int nRadius, int nLevel,
                               bool bUseGpu);

    // Median over the (2r + 1)^2 window, radius capped at 100, nothing below 1.
    // The colour form takes the median of the truncated grays and gives the
    // colour of the pixel of that gray added last to the running window.
    // Work: the picture's byte size (h x DIB row bytes, w x h for Gray8).
    static void MiddleValue(char* pchWork, unsigned char* puchDIB, int nWidth, int nHeight, int nRadius);
    static void MiddleValueGray(char* pchWork, unsigned char* puchImg, int nWidth, int nHeight, int nRadius);

    // Separable Gaussian, 2 ceil(3 sigma) + 1 taps (241, those of sigma 40,
    // above sigma 40) in double; at the border the taps inside the picture are
    // renormalised. A horizontal pass, then a vertical one, each truncated.
    // Nothing for sigma <= 0 (or one that leaves no usable taps). Work: the
    // picture's byte size, required; its content is left undefined.
    static void GaussianSmooth(unsigned char* puchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fSigma,
                               bool bUseGpu);
    static void GaussianSmoothGray(unsigned char* puchWork, unsigned char* puchImg, int nWidth, int nHeight,
                                   float fSigma, bool bUseGpu);
    // The earlier forms without a GPU flag: the same results.
    static void GaussianSmooth(unsigned char* puchWork, unsigned char* puchDIB, int nWidth, int nHeight,
                               float fSigma);
    static void GaussianSmoothGray(unsigned char* puchWork, unsigned char* puchImg, int nWidth, int nHeight,
                                   float fSigma);

    // Box blur of (2r + 1) positions, horizontal then vertical, each pass
    // truncating sum / (2r + 1). Nothing for a radius below 1. The Gray8 form
    // reads and writes rows of nPitch bytes. Work memory is the call's own.
    static void FastBlur(unsigned char* puchDIB, int nWidth, int nHeight, int nRadius);
    static void FastBlurGray(unsigned char* puchImg, int nWidth, int nPitch, int nHeight, int nRadius);
};

} // namespace Nivo

#endif
