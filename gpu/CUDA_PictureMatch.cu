#include "CUDA_PictureMatch.h"

#include "frame/GpuLauncher.h"
#include "frame/PictureMatchKernels.h"

namespace Nivo
{
int CUDA_findShap(const unsigned char* candidates, const unsigned char* fineMap, const unsigned char* coarseMap, int w,
                  int h, const short* contour, int nPts, float angleRange, float centreAngle, int refX, int refY,
                  float minScore, int mergeDistance, float* results, int maxResults)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    return LumoShape::findShap(env, launcher, candidates, fineMap, coarseMap, w, h, contour, nPts, angleRange,
                               centreAngle, refX, refY, minScore, mergeDistance, results, maxResults);
}
} // namespace Nivo
