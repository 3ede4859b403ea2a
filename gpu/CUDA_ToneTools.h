#ifndef CUDA_TONETOOLS_H
#define CUDA_TONETOOLS_H

#include "GpuKernelsExport.h"

// GPU twins of the gray resampling and warping operations of
// Nivo::ToneTools. Gray images are rows of exactly w bytes; matrices are the
// inverse (destination to source) as 9 floats, column-major. Without a
// usable GPU environment they change nothing.
namespace Nivo
{
GPUKERNELS_EXPORT void CUDA_scaleTwoLinearGray8(unsigned char* dst, unsigned char* src, int* dstSize, int* srcSize);
GPUKERNELS_EXPORT void CUDA_getSubGray8(const unsigned char* src, int sw, int sh, unsigned char* dst, int dw, int dh,
                                        int cx, int cy, float angleDeg);
GPUKERNELS_EXPORT void CUDA_transformGray8(unsigned char* dst, const unsigned char* src, int w, int h, float* m);
// mask: one flag byte per tile of scale x scale destination pixels, maskW across and maskH down.
GPUKERNELS_EXPORT void CUDA_transformGray8(unsigned char* dst, int dw, int dh, const unsigned char* src, int sw,
                                           int sh, const char* mask, int maskW, int maskH, int scale, float* m);
// srcQuads, dstQuads: n quadrilaterals of 8 floats (x0, y0, .. x3, y3).
GPUKERNELS_EXPORT void CUDA_correctGray8(const unsigned char* src, unsigned char* dst, int w, int h, float* srcQuads,
                                         float* dstQuads, int n);
// Crack points: templates are nTemplates blocks of (2r + 1) x (2r + 1) bytes
// (1 centre line, 2 and 3 side lines); a marked pixel at least r from the
// border stays marked (1) when one template finds both side means above the
// centre mean plus threshold, every other mark becomes 0.
GPUKERNELS_EXPORT void CUDA_findCrackPoint(const unsigned char* src, unsigned char* mark, char* templates, int w,
                                           int h, int ignored, int r, int nTemplates, int threshold);
// Sharpness of a reduced, cleaned copy of img; 0 without a usable GPU environment.
GPUKERNELS_EXPORT float CUDA_getClarity(unsigned char* img, int w, int h, int shift, int radius, int level);
}

#endif
