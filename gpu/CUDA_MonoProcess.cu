#include "CUDA_MonoProcess.h"

#include "frame/GpuLauncher.h"
#include "frame/MonoProcessKernels.h"

namespace Nivo
{
void CUDA_findWithProbe(const unsigned char* mono, unsigned char* out, int w, int h, int probeLen, float ratio,
                        bool drawLine, const short* xs, const short* ys, int n, int cell, const int* cellStart,
                        const int* cellCount)
{
    CUDA_Arithm& env = LumoGpu::twinEnv();
    GpuLauncher launcher(env);
    LumoMono::findWithProbe(env, launcher, mono, out, w, h, probeLen, ratio, drawLine, xs, ys, n, cell, cellStart,
                            cellCount);
}
}
