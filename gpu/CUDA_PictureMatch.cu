#include "CUDA_PictureMatch.h"

#include "CUDA_Arithm.h"

namespace Nivo
{
int CUDA_findShap(const unsigned char* candidates, const unsigned char* fineMap, const unsigned char* coarseMap, int w,
                  int h, const short* contour, int nPts, float angleRange, float centreAngle, int refX, int refY,
                  float minScore, int mergeDistance, float* results, int maxResults)
{
    (void)angleRange;
    (void)centreAngle;
    (void)refX;
    (void)refY;
    (void)minScore;
    (void)mergeDistance;
    const CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    if (!env.IsUseCUDA() || candidates == nullptr || fineMap == nullptr || coarseMap == nullptr ||
        contour == nullptr || results == nullptr || w < 1 || h < 1 || nPts < 1 || maxResults < 1)
        return 0;
    // The contour kernels come with the GPU build of this operation; until
    // then the twin finds nothing, as without a device.
    return 0;
}
}
