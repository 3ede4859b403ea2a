#ifndef CUDA_PICTUREMATCH_H
#define CUDA_PICTUREMATCH_H

#include "GpuKernelsExport.h"

// GPU twins of the template-matching operations (correlation, pose and
// contour searches). Without a usable GPU environment nothing is computed.
namespace Nivo
{
// Contour-template search of Shape::findShapes: candidates (w x h, the
// skeleton of the border map), fineMap and coarseMap (the border grown by one
// and two steps more than the tolerance), nPts contour points (x, y) turned
// about (refX, refY) over centreAngle +- angleRange. Writes up to maxResults
// records of four floats (score, angle in degrees, x, y of the reference
// point) into results and returns their number; 0 without a usable GPU.
GPUKERNELS_EXPORT int CUDA_findShap(const unsigned char* candidates, const unsigned char* fineMap,
                                    const unsigned char* coarseMap, int w, int h, const short* contour, int nPts,
                                    float angleRange, float centreAngle, int refX, int refY, float minScore,
                                    int mergeDistance, float* results, int maxResults);
}

#endif
