#include "CUDA_FormatTransform.h"

#include "frame/FormatTransformKernels.h"
#include "frame/GpuLauncher.h"

namespace Nivo
{
void CUDA_YUV422PackedToDIB(int layout, const unsigned char* src, unsigned char* dst, int w, int h)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoFormat::YUV422PackedToDIB(env, launcher, layout, src, dst, w, h);
}

void CUDA_YUV422PackedToGray8(bool aligned, int layout, const unsigned char* src, unsigned char* dst, int w, int h)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoFormat::YUV422PackedToGray8(env, launcher, aligned, layout, src, dst, w, h);
}

void CUDA_DIBToGray8(bool aligned, const unsigned char* src, unsigned char* dst, int w, int h)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoFormat::DIBToGray8(env, launcher, aligned, src, dst, w, h);
}

void CUDA_Gray8ToDIB(bool aligned, const unsigned char* src, unsigned char* dst, int w, int h)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoFormat::Gray8ToDIB(env, launcher, aligned, src, dst, w, h);
}

void CUDA_BayerToGray(int pattern, const unsigned char* src, int srcStride, unsigned char* dst, int dstStride, int w,
                      int h, float gamma)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoFormat::BayerToGray(env, launcher, pattern, src, srcStride, dst, dstStride, w, h, gamma);
}

void CUDA_BayerToColor24(int pattern, bool rgbOrder, const unsigned char* src, int srcStride, unsigned char* dst,
                         int dstStride, int w, int h, float gamma, float gainR, float gainG, float gainB)
{
    CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    GpuLauncher launcher(env);
    LumoFormat::BayerToColor24(env, launcher, pattern, rgbOrder, src, srcStride, dst, dstStride, w, h, gamma, gainR,
                               gainG, gainB);
}
}
