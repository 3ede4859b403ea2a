/*
 * Declares the GPU versions of the packed YUV422, DIB, Gray8 and Bayer conversions, exported from
 * the GPU kernel library.
 */
#ifndef CUDA_FORMATTRANSFORM_H
#define CUDA_FORMATTRANSFORM_H

#include "GpuKernelsExport.h"

// GPU twins of the memory-format conversions of FormatTransform. Without a
// usable GPU environment they change nothing.
namespace Nivo
{
// layout: 0 YUYV, 1 YVYU, 2 VYUY, 3 UYVY (FormatTransform::YUV422_Type).
GPUKERNELS_EXPORT void CUDA_YUV422PackedToDIB(int layout, const unsigned char* src, unsigned char* dst,
                                              int w, int h);
// Unlike CUDA_YUV422PackedToDIB, the conversions that read or write Gray8 take an aligned flag.
GPUKERNELS_EXPORT void CUDA_YUV422PackedToGray8(bool aligned, int layout, const unsigned char* src,
                                                unsigned char* dst, int w, int h);
GPUKERNELS_EXPORT void CUDA_DIBToGray8(bool aligned, const unsigned char* src, unsigned char* dst, int w, int h);
GPUKERNELS_EXPORT void CUDA_Gray8ToDIB(bool aligned, const unsigned char* src, unsigned char* dst, int w, int h);
// The Bayer conversions take explicit source and destination row strides, a pattern selector and a
// gamma; the colour one adds per-channel gains and an rgbOrder flag.
GPUKERNELS_EXPORT void CUDA_BayerToGray(int pattern, const unsigned char* src, int srcStride, unsigned char* dst,
                                        int dstStride, int w, int h, float gamma);
GPUKERNELS_EXPORT void CUDA_BayerToColor24(int pattern, bool rgbOrder, const unsigned char* src, int srcStride,
                                           unsigned char* dst, int dstStride, int w, int h, float gamma,
                                           float gainR, float gainG, float gainB);
}

#endif
