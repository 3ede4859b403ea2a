#ifndef CUDA_ARITHM_H
#define CUDA_ARITHM_H

#include <atomic>

#include "CudaRuntime.h"
#include "GpuKernelsExport.h"
#include "Mutex.h"

// The process-wide GPU environment: selects device 0, refuses devices the
// kernels cannot run on and lends device memory through 1024 slots.
class GPUKERNELS_EXPORT CUDA_Arithm
{
public:
    enum { SLOT_NUM = 1024 };

    static CUDA_Arithm* getInstance();

    // An environment over another runtime (the process-wide one uses the
    // system runtime). Never freed while slots are lent.
    explicit CUDA_Arithm(const CudaRuntime* pcRuntime);
    // Frees the slot table; the process-wide instance is never destroyed.
    ~CUDA_Arithm();

    void createEnv();
    void destroyEnv();

    bool IsUseCUDA() const { return m_bUseCUDA.load(std::memory_order_acquire); }
    char* getLastError() { return m_szLastError; }
    int getThreadNumPerBlock() const { return m_nThreadNumPerBlock.load(std::memory_order_acquire); }
    int getCUDAKernelNum() const { return m_nKernelNum.load(std::memory_order_acquire); }
    static int ConvertSMVer2Cores(int major, int minor);

    int requestCudaMem(int size);
    unsigned char* getCudaMem(int index);
    void releaseCudaMem(int index);
    bool copy2CudaMem(int index, unsigned char* data, int size);
    bool copyFromCudaMem(int index, unsigned char* data, int size);
    bool initCudaMem(int index, int value, int size);

    const CudaRuntime* runtime() const { return m_pcRuntime; }

private:
    CUDA_Arithm(const CUDA_Arithm&) = delete;
    CUDA_Arithm& operator=(const CUDA_Arithm&) = delete;

    void setLastError(const char* szText);
    void setRuntimeError(int nError);
    size_t slotSize(int index);
    // Copies between a slot and host memory, in either direction.
    bool copySlot(int index, unsigned char* data, int size, bool bToDevice);

    std::atomic<bool> m_bUseCUDA;
    char m_szLastError[255];
    std::atomic<int> m_nThreadNumPerBlock;
    std::atomic<int> m_nKernelNum;
    Mutex m_cMemMutex;
    unsigned char** m_ppCudaMem;
    size_t* m_pnCudaMemSize;        // bytes held by each slot
    const CudaRuntime* m_pcRuntime;
    Mutex m_cEnvMutex;              // serialises createEnv and destroyEnv
    Mutex m_cTextMutex;             // serialises writes of m_szLastError

    static CUDA_Arithm* s_pcCUDA_Arithm;
    static Mutex s_cMutexForInstance;
};

#endif
