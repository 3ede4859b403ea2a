#ifndef CUDA_DIBOPERATOR_H
#define CUDA_DIBOPERATOR_H

#include "GpuKernelsExport.h"

// GPU twins of the colour image operations of Nivo::DIBOperator. Colour
// images are DIBs (rows of (3w + 3) & ~3 bytes, blue, green, red); planes are
// packed Gray8. Matrices are the inverse (destination to source), 9 floats,
// column-major. Without a usable GPU environment they change nothing.
namespace Nivo
{
GPUKERNELS_EXPORT void CUDA_DeviationValue(unsigned char* img, int w, int h, int radius);
GPUKERNELS_EXPORT void CUDA_transformDIB(unsigned char* dst, const unsigned char* src, int w, int h, float* m);
// mask: one flag byte per block of scale x scale destination pixels, maskW across and maskH down.
GPUKERNELS_EXPORT void CUDA_transformDIB(unsigned char* dst, int dw, int dh, const unsigned char* src, int sw, int sh,
                                         const char* mask, int maskW, int maskH, int scale, float* m);
GPUKERNELS_EXPORT void CUDA_scaleTwoLinearDIB(unsigned char* dst, unsigned char* src, int* dstSize, int* srcSize);
GPUKERNELS_EXPORT void CUDA_getSubDIB(const unsigned char* src, int sw, int sh, unsigned char* dst, int dw, int dh,
                                      int cx, int cy, float angleDeg);
GPUKERNELS_EXPORT void CUDA_RGB2OtherColorSpace(int type, const unsigned char* src, unsigned char* plane1,
                                                unsigned char* plane2, unsigned char* plane3, int w, int h);
GPUKERNELS_EXPORT void CUDA_ColorDistance(int type, int r, int g, int b, const unsigned char* src, unsigned char* dst,
                                          int w, int h);
// srcQuads, dstQuads: n quadrilaterals of 8 floats (x0, y0, .. x3, y3).
GPUKERNELS_EXPORT void CUDA_correctDIB(const unsigned char* src, unsigned char* dst, int w, int h, float* srcQuads,
                                       float* dstQuads, int n);
GPUKERNELS_EXPORT void CUDA_adjustRGB(unsigned char* img, int w, int h, float gammaR, float gammaG, float gammaB,
                                      float gainR, float gainG, float gainB);
}

#endif
