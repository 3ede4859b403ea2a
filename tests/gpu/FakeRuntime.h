#ifndef FAKERUNTIME_H
#define FAKERUNTIME_H

#include <atomic>

#include "CudaRuntime.h"

// A CUDA runtime on the processor: device memory is host memory, copies are
// memcpy; the device and the failures it reports are set by the test.
struct FakeDevice
{
    CudaDeviceInfo m_sInfo;
    int m_nGetDeviceError;
    int m_nInfoError;
    int m_nMemcpyError;
    int m_nMemsetError;
    int m_nMallocFailFrom;          // allocations from this call number on fail (-1: none)
    std::atomic<int> m_nResets;
    std::atomic<int> m_nMallocCalls;
    std::atomic<int> m_nMallocs;    // successful allocations
    std::atomic<int> m_nFrees;
};

extern FakeDevice g_sFake;

// Resets the fake device to a capability 3.0 device with 2 multiprocessors
// and the given threads per block.
void resetFakeDevice(int nThreadsPerBlock = 1024);

const CudaRuntime* fakeRuntime();

#endif
