#ifndef CUDA_MONOPROCESS_H
#define CUDA_MONOPROCESS_H

#include "GpuKernelsExport.h"

// GPU twins of the two-valued image operations of Nivo::MonoProcess. Without
// a usable GPU environment nothing changes.
namespace Nivo
{
// Straight-probe search over n skeleton points (xs, ys) bucketed by cells of
// cell x cell pixels (cells row by row, cellStart and cellCount per cell): out
// (w x h) gets 1 at every point whose probe of probeLen pixels (limited to
// 5..100) along its direction has more than ratio of its pixels set in mono,
// and with drawLine on the probe's pixels inside the image.
GPUKERNELS_EXPORT void CUDA_findWithProbe(const unsigned char* mono, unsigned char* out, int w, int h, int probeLen,
                                          float ratio, bool drawLine, const short* xs, const short* ys, int n,
                                          int cell, const int* cellStart, const int* cellCount);
}

#endif
