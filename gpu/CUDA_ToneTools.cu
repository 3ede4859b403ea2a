#include "CUDA_ToneTools.h"

#include "CUDA_Arithm.h"

// Entry points of the gray warps. Each tests the GPU environment first and,
// without a usable one, leaves every buffer as it was; their device code is
// not part of this library yet, so they compute nothing in either case.
namespace Nivo
{
namespace
{
bool gpuReady()
{
    return CUDA_Arithm::getInstance()->IsUseCUDA();
}
} // namespace

void CUDA_scaleTwoLinearGray8(unsigned char*, unsigned char*, int*, int*)
{
    if (!gpuReady())
        return;
}

void CUDA_getSubGray8(const unsigned char*, int, int, unsigned char*, int, int, int, int, float)
{
    if (!gpuReady())
        return;
}

void CUDA_transformGray8(unsigned char*, const unsigned char*, int, int, float*)
{
    if (!gpuReady())
        return;
}

void CUDA_transformGray8(unsigned char*, int, int, const unsigned char*, int, int, const char*, int, int, int, float*)
{
    if (!gpuReady())
        return;
}

void CUDA_correctGray8(const unsigned char*, unsigned char*, int, int, float*, float*, int)
{
    if (!gpuReady())
        return;
}
} // namespace Nivo
