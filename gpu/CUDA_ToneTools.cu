#include "CUDA_ToneTools.h"

#include "frame/GpuLauncher.h"
#include "frame/ToneToolsKernels.h"

namespace Nivo
{
void CUDA_scaleTwoLinearGray8(unsigned char* dst, unsigned char* src, int* dstSize, int* srcSize)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::scaleTwoLinear(env, launcher, dst, src, dstSize, srcSize);
}

void CUDA_getSubGray8(const unsigned char* src, int sw, int sh, unsigned char* dst, int dw, int dh, int cx, int cy,
                      float angleDeg)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::getSub(env, launcher, src, sw, sh, dst, dw, dh, cx, cy, angleDeg);
}

void CUDA_transformGray8(unsigned char* dst, const unsigned char* src, int w, int h, float* m)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::transform(env, launcher, dst, w, h, src, w, h, nullptr, 0, 0, 0, m);
}

void CUDA_transformGray8(unsigned char* dst, int dw, int dh, const unsigned char* src, int sw, int sh,
                         const char* mask, int maskW, int maskH, int scale, float* m)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    // The two-size form always works through its tile mask.
    if (mask != nullptr)
    {
        LumoTone::transform(env, launcher, dst, dw, dh, src, sw, sh, mask, maskW, maskH, scale, m);
    }
}

void CUDA_correctGray8(const unsigned char* src, unsigned char* dst, int w, int h, float* srcQuads, float* dstQuads,
                       int n)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::correct(env, launcher, src, dst, w, h, srcQuads, dstQuads, n);
}
} // namespace Nivo
