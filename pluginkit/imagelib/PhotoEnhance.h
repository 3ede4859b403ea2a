#ifndef NIVO_PHOTOENHANCE_H
#define NIVO_PHOTOENHANCE_H

// Deblurring and detail enhancement of DIB and Gray8 pictures, in place (see
// DeNoise.h for the memory formats, work buffers and the GPU flag).

namespace Nivo
{

class PhotoEnhance
{
public:
    // Lucy-Richardson deconvolution with a normalised Gaussian disc of radius
    // min(radius, 10) (a negative radius counts as 0). Nothing when sigma is
    // below 1.1920929e-7; no iteration leaves the picture as it was.
    // Work: 2 x h x DIB row bytes + w x h (colour), 3 x w x h (Gray8).
    static void LRWithGaussian(char* pchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fSigma,
                               int nRadius, int nIterations, bool bUseGpu);
    static void LRWithGaussianGray(char* pchWork, unsigned char* puchImg, int nWidth, int nHeight, float fSigma,
                                   int nRadius, int nIterations, bool bUseGpu);

    // One deconvolution step: the estimate re-blurred by the n x n kernel into
    // blurred (Gray8, w x h), then out = estimate x the correction by
    // observed / blurred through the mirrored kernel. n odd, 1..21.
    static void doALucyRichardsonStep(unsigned char* puchBlurred, unsigned char* puchOut,
                                      unsigned char* puchEstimate, unsigned char* puchObserved, int nWidth,
                                      int nHeight, float* pfKernel, int n);
    static void doALucyRichardsonStepGray(unsigned char* puchBlurred, unsigned char* puchOut,
                                          unsigned char* puchEstimate, unsigned char* puchObserved, int nWidth,
                                          int nHeight, float* pfKernel, int n);

    // Weighted-least-squares detail enhancement: an edge-preserving smoothing U
    // of I = v / 255 with weights from the log picture, solved in place by the
    // given number of sweeps; the result is U + (I - U) x rate. Work: 5 x w x h
    // floats. The colour form splits the picture into its planes in work
    // (3 x w x h bytes) and runs the gray form on each.
    static void EnhanceWlsFilterGray(float* pfWork, unsigned char* puchImg, int nWidth, int nHeight, float fAlpha,
                                     float fLambda, float fRate, int nIterations, bool bUseGpu);
    static void EnhanceWlsFilter(char* pchWork, unsigned char* puchDIB, int nWidth, int nHeight, float fAlpha,
                                 float fLambda, float fRate, int nIterations, bool bUseGpu);
};

} // namespace Nivo

#endif
