#include "CUDA_ToneTools.h"

#include "frame/GpuLauncher.h"
#include "frame/ToneToolsMeasureKernels.h"

// Entry points of the gray measures (crack points, sharpness).
namespace Nivo
{
void CUDA_findCrackPoint(const unsigned char* src, unsigned char* mark, char* templates, int w, int h, int, int r,
                         int nTemplates, int threshold)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::findCrackPoint(env, launcher, src, mark, templates, w, h, r, nTemplates, threshold);
}

float CUDA_getClarity(unsigned char* img, int w, int h, int shift, int radius, int level)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    return LumoTone::getClarity(env, launcher, img, w, h, shift, radius, level);
}
} // namespace Nivo
