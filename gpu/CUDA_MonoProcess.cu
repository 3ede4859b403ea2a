#include "CUDA_MonoProcess.h"

#include "CUDA_Arithm.h"

namespace Nivo
{
void CUDA_findWithProbe(const unsigned char* mono, unsigned char* out, int w, int h, int probeLen, float ratio,
                        bool drawLine, const short* xs, const short* ys, int n, int cell, const int* cellStart,
                        const int* cellCount)
{
    (void)probeLen;
    (void)ratio;
    (void)drawLine;
    (void)cellStart;
    (void)cellCount;
    const CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    if (!env.IsUseCUDA() || mono == nullptr || out == nullptr || xs == nullptr || ys == nullptr || w < 1 || h < 1 ||
        n < 1 || cell < 1)
        return;
    // The probe kernels come with the GPU build of this operation; until then
    // the twin computes nothing, as without a device.
}
}
