#ifndef CUDARUNTIME_H
#define CUDARUNTIME_H

#include <stddef.h>

#include "GpuKernelsExport.h"

// The CUDA runtime calls the GPU environment and the launch frames make, as
// a table of functions. Results are runtime error codes, 0 for success.
struct CudaDeviceInfo
{
    int m_nMajor;
    int m_nMinor;
    int m_nMaxThreadsPerBlock;
    int m_nMultiProcessorCount;
    int m_nComputeMode;             // 2: prohibited
};

enum CudaCopyKind
{
    CudaCopyHostToDevice = 1,
    CudaCopyDeviceToHost = 2,
    CudaCopyDeviceToDevice = 3
};

struct CudaRuntime
{
    int (*setDevice)(int device);
    int (*getDevice)(int* device);
    int (*getDeviceInfo)(CudaDeviceInfo* info, int device);
    const char* (*getErrorString)(int error);
    int (*deviceReset)();
    int (*malloc)(void** ptr, size_t size);
    int (*free)(void* ptr);
    int (*memcpy)(void* dst, const void* src, size_t size, CudaCopyKind kind);
    int (*memset)(void* ptr, int value, size_t size);
    int (*deviceSynchronize)();
};

// The runtime this library was built with; without a CUDA toolkit every call
// fails with a text that says so.
GPUKERNELS_EXPORT const CudaRuntime* cudaSystemRuntime();

#endif
