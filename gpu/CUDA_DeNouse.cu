#include "CUDA_DeNouse.h"

#include "frame/DeNouseKernels.h"
#include "frame/GpuLauncher.h"

namespace Nivo
{
bool CUDA_CleanPhoto(unsigned char* img, int w, int h, int radius, int level)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    return LumoDeNouse::CleanPhoto(env, launcher, img, w, h, radius, level);
}

bool CUDA_CleanPhotoGray(unsigned char* img, int w, int h, int radius, int level)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    return LumoDeNouse::CleanPhotoGray(env, launcher, img, w, h, radius, level);
}

void CUDA_GaussianSmoothGray(unsigned char* img, int w, int h, float sigma)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoDeNouse::GaussianSmoothGray(env, launcher, img, w, h, sigma);
}

void CUDA_GaussianSmoothDIB(unsigned char* img, int w, int h, float sigma)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoDeNouse::GaussianSmoothDIB(env, launcher, img, w, h, sigma);
}
}
