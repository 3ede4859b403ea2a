#include "CUDA_DIBOperator.h"

#include "CUDA_Arithm.h"

// Entry points of the colour twins. Each tests the GPU environment first and,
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

void CUDA_DeviationValue(unsigned char*, int, int, int)
{
    if (!gpuReady())
        return;
}

void CUDA_transformDIB(unsigned char*, const unsigned char*, int, int, float*)
{
    if (!gpuReady())
        return;
}

void CUDA_transformDIB(unsigned char*, int, int, const unsigned char*, int, int, const char*, int, int, int, float*)
{
    if (!gpuReady())
        return;
}

void CUDA_scaleTwoLinearDIB(unsigned char*, unsigned char*, int*, int*)
{
    if (!gpuReady())
        return;
}

void CUDA_getSubDIB(const unsigned char*, int, int, unsigned char*, int, int, int, int, float)
{
    if (!gpuReady())
        return;
}

void CUDA_RGB2OtherColorSpace(int, const unsigned char*, unsigned char*, unsigned char*, unsigned char*, int, int)
{
    if (!gpuReady())
        return;
}

void CUDA_ColorDistance(int, int, int, int, const unsigned char*, unsigned char*, int, int)
{
    if (!gpuReady())
        return;
}

void CUDA_correctDIB(const unsigned char*, unsigned char*, int, int, float*, float*, int)
{
    if (!gpuReady())
        return;
}

void CUDA_adjustRGB(unsigned char*, int, int, float, float, float, float, float, float)
{
    if (!gpuReady())
        return;
}
} // namespace Nivo
