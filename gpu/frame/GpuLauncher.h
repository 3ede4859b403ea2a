#ifndef GPULAUNCHER_H
#define GPULAUNCHER_H

// The launcher of the twins: the CUDA runtime where the library carries
// device code, otherwise one that refuses every launch. A build of the twins
// for tests (LUMO_TWINS_ON_HOST) takes both the launcher and the environment
// from the test's own header instead.

#include "GpuFrame.h"

#if defined(LUMO_TWINS_ON_HOST)

#include "TwinsOnHost.h"

#elif defined(__CUDACC__)

#include <cuda_runtime.h>

template <class K, class P>
__global__ void lumoKernel(P p)
{
    const LumoIdx idx = {blockIdx.x, blockIdx.y, threadIdx.x, threadIdx.y, blockDim.x, blockDim.y};
    K::run(idx, p);
}

class GpuLauncher
{
public:
    explicit GpuLauncher(CUDA_Arithm& env)
        : m_pcRuntime(env.runtime())
    {
    }

    template <class K, class P>
    bool launch(const LumoGrid& grid, const P& p)
    {
        lumoKernel<K, P><<<dim3(grid.gx, grid.gy, 1), dim3(grid.e, grid.e, 1)>>>(p);
        return cudaGetLastError() == cudaSuccess;
    }

    bool synchronize()
    {
        return m_pcRuntime->deviceSynchronize() == 0;
    }

private:
    const CudaRuntime* m_pcRuntime;
};

#else

class GpuLauncher
{
public:
    explicit GpuLauncher(CUDA_Arithm&)
    {
    }

    template <class K, class P>
    bool launch(const LumoGrid&, const P&)
    {
        return false;
    }

    bool synchronize()
    {
        return false;
    }
};

#endif

#if !defined(LUMO_TWINS_ON_HOST)
namespace LumoGpu
{
// The environment the exported twins run in.
inline CUDA_Arithm& twinEnv()
{
    return *CUDA_Arithm::getInstance();
}
}
#endif

#endif
