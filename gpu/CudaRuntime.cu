#include "CudaRuntime.h"

#if defined(__CUDACC__)

#include <cuda_runtime.h>
#include <string.h>

namespace
{
int setDevice(int device)
{
    return int(cudaSetDevice(device));
}

int getDevice(int* device)
{
    return int(cudaGetDevice(device));
}

int getDeviceInfo(CudaDeviceInfo* info, int device)
{
    cudaDeviceProp sProp;
    memset(&sProp, 0, sizeof(sProp));
    cudaError_t eError = cudaGetDeviceProperties(&sProp, device);
    if (eError != cudaSuccess)
    {
        return int(eError);
    }
    int nMode = 0;
    eError = cudaDeviceGetAttribute(&nMode, cudaDevAttrComputeMode, device);
    if (eError != cudaSuccess)
    {
        return int(eError);
    }
    info->m_nMajor = sProp.major;
    info->m_nMinor = sProp.minor;
    info->m_nMaxThreadsPerBlock = sProp.maxThreadsPerBlock;
    info->m_nMultiProcessorCount = sProp.multiProcessorCount;
    info->m_nComputeMode = nMode;
    return 0;
}

const char* getErrorString(int error)
{
    return cudaGetErrorString(cudaError_t(error));
}

int deviceReset()
{
    return int(cudaDeviceReset());
}

int deviceMalloc(void** ptr, size_t size)
{
    return int(cudaMalloc(ptr, size));
}

int deviceFree(void* ptr)
{
    return int(cudaFree(ptr));
}

int deviceMemcpy(void* dst, const void* src, size_t size, CudaCopyKind kind)
{
    cudaMemcpyKind eKind = cudaMemcpyHostToDevice;
    if (kind == CudaCopyDeviceToHost)
    {
        eKind = cudaMemcpyDeviceToHost;
    }
    else if (kind == CudaCopyDeviceToDevice)
    {
        eKind = cudaMemcpyDeviceToDevice;
    }
    return int(cudaMemcpy(dst, src, size, eKind));
}

int deviceMemset(void* ptr, int value, size_t size)
{
    return int(cudaMemset(ptr, value, size));
}

int deviceSynchronize()
{
    return int(cudaDeviceSynchronize());
}

const CudaRuntime s_sRuntime = {setDevice,  getDevice,    getDeviceInfo, getErrorString, deviceReset,
                                deviceMalloc, deviceFree, deviceMemcpy,  deviceMemset,   deviceSynchronize};
}

#else

// Built without a CUDA toolkit: there is no device to be had.
namespace
{
const int s_nNoRuntime = 35;

int setDevice(int)
{
    return s_nNoRuntime;
}

int getDevice(int*)
{
    return s_nNoRuntime;
}

int getDeviceInfo(CudaDeviceInfo*, int)
{
    return s_nNoRuntime;
}

const char* getErrorString(int error)
{
    return error == 0 ? "no error" : "libGpuKernels was built without the CUDA runtime.";
}

int deviceReset()
{
    return 0;
}

int deviceMalloc(void** ptr, size_t)
{
    *ptr = nullptr;
    return s_nNoRuntime;
}

int deviceFree(void*)
{
    return 0;
}

int deviceMemcpy(void*, const void*, size_t, CudaCopyKind)
{
    return s_nNoRuntime;
}

int deviceMemset(void*, int, size_t)
{
    return s_nNoRuntime;
}

int deviceSynchronize()
{
    return s_nNoRuntime;
}

const CudaRuntime s_sRuntime = {setDevice,  getDevice,    getDeviceInfo, getErrorString, deviceReset,
                                deviceMalloc, deviceFree, deviceMemcpy,  deviceMemset,   deviceSynchronize};
}

#endif

const CudaRuntime* cudaSystemRuntime()
{
    return &s_sRuntime;
}
