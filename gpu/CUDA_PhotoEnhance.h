#ifndef CUDA_PHOTOENHANCE_H
#define CUDA_PHOTOENHANCE_H

#include "GpuKernelsExport.h"

// GPU twins of the enhancement operations of Nivo::PhotoEnhance. Images
// change in place; without a usable GPU environment nothing changes.
namespace Nivo
{
GPUKERNELS_EXPORT void CUDA_LRWithGaussian(unsigned char* img, int w, int h, float sigma, int radius,
                                           int iterations);
GPUKERNELS_EXPORT void CUDA_LRWithGaussianGray(unsigned char* img, int w, int h, float sigma, int radius,
                                               int iterations);

// One Lucy-Richardson step on device buffers; kernel is the n x n disc in
// device memory (each call brings its own, so concurrent calls never share it).
GPUKERNELS_EXPORT void CUDA_doALucyRichardsonStep(unsigned char* blurred, unsigned char* out,
                                                  unsigned char* estimate, unsigned char* observed, int w, int h,
                                                  const float* kernel, int n);
GPUKERNELS_EXPORT void CUDA_doALucyRichardsonStepGray(unsigned char* blurred, unsigned char* out,
                                                      unsigned char* estimate, unsigned char* observed, int w,
                                                      int h, const float* kernel, int n);

GPUKERNELS_EXPORT void CUDA_EnhanceWlsFilter(unsigned char* img, int w, int h, float alpha, float lambda,
                                             float gain, int iterations);
}

#endif
