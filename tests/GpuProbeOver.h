#ifndef GPUPROBEOVER_H
#define GPUPROBEOVER_H

// Points the step dialogs' GPU probe at an environment (one over the fake
// runtime of tests/gpu) for the life of the object.

#include "GpuProbe.h"

class CUDA_Arithm;

class GpuProbeOver
{
public:
    explicit GpuProbeOver(CUDA_Arithm* pcEnv)
    {
        GpuProbe::setEnvironment(pcEnv);
    }
    ~GpuProbeOver()
    {
        GpuProbe::setEnvironment(nullptr);
    }
    GpuProbeOver(const GpuProbeOver&) = delete;
    GpuProbeOver& operator=(const GpuProbeOver&) = delete;
};

#endif
