#include "CUDA_PhotoEnhance.h"

#include "frame/GpuLauncher.h"
#include "frame/PhotoEnhanceKernels.h"

namespace Nivo
{
void CUDA_LRWithGaussian(unsigned char* img, int w, int h, float sigma, int radius, int iterations)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoEnhance::LRWithGaussian(env, launcher, img, w, h, sigma, radius, iterations);
}

void CUDA_LRWithGaussianGray(unsigned char* img, int w, int h, float sigma, int radius, int iterations)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoEnhance::LRWithGaussianGray(env, launcher, img, w, h, sigma, radius, iterations);
}

void CUDA_doALucyRichardsonStep(unsigned char* blurred, unsigned char* out, unsigned char* estimate,
                                unsigned char* observed, int w, int h, const float* kernel, int n)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoEnhance::doALucyRichardsonStep(env, launcher, true, blurred, out, estimate, observed, w, h, kernel, n);
}

void CUDA_doALucyRichardsonStepGray(unsigned char* blurred, unsigned char* out, unsigned char* estimate,
                                    unsigned char* observed, int w, int h, const float* kernel, int n)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoEnhance::doALucyRichardsonStep(env, launcher, false, blurred, out, estimate, observed, w, h, kernel, n);
}

void CUDA_EnhanceWlsFilter(unsigned char* img, int w, int h, float alpha, float lambda, float gain, int iterations)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoEnhance::EnhanceWlsFilter(env, launcher, img, w, h, alpha, lambda, gain, iterations);
}
}
