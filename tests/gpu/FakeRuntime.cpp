/*
 * Supplies a table of CUDA runtime calls that run on the host: device memory comes from malloc,
 * copies and fills are plain memcpy and memset, and each call either returns the error code a test
 * put in the global g_sFake or bumps one of its counters. resetFakeDevice sets the reported device
 * and clears every injected error and counter, so a test calls it before handing fakeRuntime() to
 * the code under test and reads the counters afterwards.
 */
#include "FakeRuntime.h"

#include <stdlib.h>
#include <string.h>

FakeDevice g_sFake;

namespace
{
int fakeSetDevice(int)
{
    return 0;
}

int fakeGetDevice(int* device)
{
    *device = 0;
    return g_sFake.m_nGetDeviceError;
}

int fakeGetDeviceInfo(CudaDeviceInfo* info, int)
{
    if (g_sFake.m_nInfoError != 0)
    {
        return g_sFake.m_nInfoError;
    }
    *info = g_sFake.m_sInfo;
    return 0;
}

const char* fakeErrorString(int error)
{
    switch (error)
    {
    case 0:
        return "no error";
    case 100:
        return "no CUDA-capable device is detected";
    case 101:
        return "invalid device ordinal";
    default:
        return "unknown error";
    }
}

int fakeDeviceReset()
{
    ++g_sFake.m_nResets;
    return 0;
}

int fakeMalloc(void** ptr, size_t size)
{
    // The call number is read before the increment, and failing calls are counted too: with
    // m_nMallocFailFrom at 2, calls 0 and 1 succeed and every later call fails with a null
    // pointer.
    const int n = g_sFake.m_nMallocCalls++;
    if (g_sFake.m_nMallocFailFrom >= 0 && n >= g_sFake.m_nMallocFailFrom)
    {
        *ptr = nullptr;
        return 2;
    }
    *ptr = malloc(size);
    if (*ptr == nullptr)
    {
        return 2;
    }
    ++g_sFake.m_nMallocs;
    return 0;
}

int fakeFree(void* ptr)
{
    // A null pointer is neither freed nor counted, so m_nFrees counts only real blocks and can be
    // set against m_nMallocs.
    if (ptr != nullptr)
    {
        ++g_sFake.m_nFrees;
        free(ptr);
    }
    return 0;
}

int fakeMemcpy(void* dst, const void* src, size_t size, CudaCopyKind)
{
    if (g_sFake.m_nMemcpyError != 0)
    {
        return g_sFake.m_nMemcpyError;
    }
    memcpy(dst, src, size);
    return 0;
}

int fakeMemset(void* ptr, int value, size_t size)
{
    if (g_sFake.m_nMemsetError != 0)
    {
        return g_sFake.m_nMemsetError;
    }
    memset(ptr, value, size);
    return 0;
}

int fakeSynchronize()
{
    return 0;
}

// Brace initialisation is positional, so this order has to follow the member order of CudaRuntime.
const CudaRuntime s_sFake = {fakeSetDevice, fakeGetDevice, fakeGetDeviceInfo, fakeErrorString, fakeDeviceReset,
                             fakeMalloc,    fakeFree,      fakeMemcpy,        fakeMemset,      fakeSynchronize};
}

void resetFakeDevice(int nThreadsPerBlock)
{
    g_sFake.m_sInfo.m_nMajor = 3;
    g_sFake.m_sInfo.m_nMinor = 0;
    g_sFake.m_sInfo.m_nMaxThreadsPerBlock = nThreadsPerBlock;
    g_sFake.m_sInfo.m_nMultiProcessorCount = 2;
    g_sFake.m_sInfo.m_nComputeMode = 0;
    g_sFake.m_nGetDeviceError = 0;
    g_sFake.m_nInfoError = 0;
    g_sFake.m_nMemcpyError = 0;
    g_sFake.m_nMemsetError = 0;
    g_sFake.m_nMallocFailFrom = -1;
    g_sFake.m_nResets = 0;
    g_sFake.m_nMallocCalls = 0;
    g_sFake.m_nMallocs = 0;
    g_sFake.m_nFrees = 0;
}

const CudaRuntime* fakeRuntime()
{
    return &s_sFake;
}
