#include "CUDA_DIBOperator.h"

#include "frame/DIBOperatorKernels.h"
#include "frame/GpuLauncher.h"
#include "frame/ToneToolsKernels.h"

// Entry points of the colour twins. Without a usable GPU environment each
// leaves every buffer as it was. The warps, resize, rotated patch and
// correction run the gray twins' bodies over three channels.
namespace Nivo
{
void CUDA_DeviationValue(unsigned char* img, int w, int h, int radius)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoColour::deviation(env, launcher, img, w, h, radius);
}

void CUDA_transformDIB(unsigned char* dst, const unsigned char* src, int w, int h, float* m)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::transform(env, launcher, dst, w, h, src, w, h, nullptr, 0, 0, 0, m, 3);
}

void CUDA_transformDIB(unsigned char* dst, int dw, int dh, const unsigned char* src, int sw, int sh, const char* mask,
                       int maskW, int maskH, int scale, float* m)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    // The two-size form always works through its tile mask.
    if (mask != nullptr)
    {
        LumoTone::transform(env, launcher, dst, dw, dh, src, sw, sh, mask, maskW, maskH, scale, m, 3);
    }
}

void CUDA_scaleTwoLinearDIB(unsigned char* dst, unsigned char* src, int* dstSize, int* srcSize)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::scaleTwoLinear(env, launcher, dst, src, dstSize, srcSize, 3);
}

void CUDA_getSubDIB(const unsigned char* src, int sw, int sh, unsigned char* dst, int dw, int dh, int cx, int cy,
                    float angleDeg)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::getSub(env, launcher, src, sw, sh, dst, dw, dh, cx, cy, angleDeg, 3);
}

void CUDA_RGB2OtherColorSpace(int type, const unsigned char* src, unsigned char* plane1, unsigned char* plane2,
                              unsigned char* plane3, int w, int h)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoColour::RGB2OtherColorSpace(env, launcher, type, src, plane1, plane2, plane3, w, h);
}

void CUDA_ColorDistance(int type, int r, int g, int b, const unsigned char* src, unsigned char* dst, int w, int h)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoColour::ColorDistance(env, launcher, type, r, g, b, src, dst, w, h);
}

void CUDA_correctDIB(const unsigned char* src, unsigned char* dst, int w, int h, float* srcQuads, float* dstQuads,
                     int n)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoTone::correct(env, launcher, src, dst, w, h, srcQuads, dstQuads, n, 3);
}

void CUDA_adjustRGB(unsigned char* img, int w, int h, float gammaR, float gammaG, float gammaB, float gainR,
                    float gainG, float gainB)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoColour::adjust(env, launcher, img, w, h, gammaR, gammaG, gammaB, gainR, gainG, gainB);
}
} // namespace Nivo
