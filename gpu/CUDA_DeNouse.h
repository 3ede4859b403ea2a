#ifndef CUDA_DENOUSE_H
#define CUDA_DENOUSE_H

#include "GpuKernelsExport.h"

// GPU twins of the denoising operations of Nivo::DeNoise. Images change in
// place; without a usable GPU environment nothing changes.
namespace Nivo
{
// Flat-area cleaning (radius 1..10, level 1..20); false when nothing was computed.
GPUKERNELS_EXPORT bool CUDA_CleanPhoto(unsigned char* img, int w, int h, int radius, int level);
GPUKERNELS_EXPORT bool CUDA_CleanPhotoGray(unsigned char* img, int w, int h, int radius, int level);

GPUKERNELS_EXPORT void CUDA_GaussianSmoothGray(unsigned char* img, int w, int h, float sigma);
GPUKERNELS_EXPORT void CUDA_GaussianSmoothDIB(unsigned char* img, int w, int h, float sigma);
}

#endif
