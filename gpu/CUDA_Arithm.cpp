/*
 * Manages one GPU environment over a CudaRuntime and a table of device memory slots. createEnv
 * must succeed before any slot call; until then requestCudaMem, getCudaMem, the copies and
 * initCudaMem record the not-created error and fail. A caller gets a slot number from
 * requestCudaMem, fills or reads it with the copy and init calls and returns it with
 * releaseCudaMem; destroyEnv frees whatever is still lent.
 */
#include "CUDA_Arithm.h"

#include <string.h>

namespace
{
const char* const s_szCapacityTooLow = "Cuda capacity of video card is too lower.";
const char* const s_szProhibited =
    "Error: device is running in <Compute Mode Prohibited>, no threads can use ::cudaSetDevice().";
const char* const s_szNotCreated = "Cuda environment is not been created.";
const char* const s_szMemcpyError = "cudaMemcpy returned error.";
const char* const s_szMemsetError = "cudaMemset returned error.";
const int s_nComputeModeProhibited = 2;
}

CUDA_Arithm* CUDA_Arithm::s_pcCUDA_Arithm = nullptr;
Mutex CUDA_Arithm::s_cMutexForInstance;

CUDA_Arithm* CUDA_Arithm::getInstance()
{
    // Lazily builds the one instance over the system runtime; the mutex keeps concurrent first
    // calls from building two.
    s_cMutexForInstance.lock();
    if (s_pcCUDA_Arithm == nullptr)
    {
        s_pcCUDA_Arithm = new CUDA_Arithm(cudaSystemRuntime());
    }
    CUDA_Arithm* pcInstance = s_pcCUDA_Arithm;
    s_cMutexForInstance.unlock();
    return pcInstance;
}

// A null runtime falls back to the system runtime; every slot starts empty with size 0 and the
// last error as the empty text.
CUDA_Arithm::CUDA_Arithm(const CudaRuntime* pcRuntime)
    : m_bUseCUDA(false)
    , m_nThreadNumPerBlock(0)
    , m_nKernelNum(0)
    , m_ppCudaMem(new unsigned char*[SLOT_NUM])
    , m_pnCudaMemSize(new size_t[SLOT_NUM])
    , m_pcRuntime(pcRuntime != nullptr ? pcRuntime : cudaSystemRuntime())
{
    m_szLastError[0] = '\0';
    for (int i = 0; i < SLOT_NUM; ++i)
    {
        m_ppCudaMem[i] = nullptr;
        m_pnCudaMemSize[i] = 0;
    }
}

CUDA_Arithm::~CUDA_Arithm()
{
    destroyEnv();
    delete[] m_ppCudaMem;
    delete[] m_pnCudaMemSize;
}

void CUDA_Arithm::setLastError(const char* szText)
{
    m_cTextMutex.lock();
    if (szText == nullptr)
    {
        szText = "";
    }
    // Keeps at most 254 characters and always terminates, so a longer text is cut rather than
    // overflowing the 255-byte buffer.
    strncpy(m_szLastError, szText, sizeof(m_szLastError) - 1);
    m_szLastError[sizeof(m_szLastError) - 1] = '\0';
    m_cTextMutex.unlock();
}

void CUDA_Arithm::setRuntimeError(int nError)
{
    const char* szText = m_pcRuntime->getErrorString(nError);
    setLastError(szText != nullptr ? szText : "unknown error");
}

void CUDA_Arithm::createEnv()
{
    // Checked once without the lock for the common case and again under m_cEnvMutex, so only one
    // thread sets the environment up.
    if (IsUseCUDA())
    {
        return;
    }
    m_cEnvMutex.lock();
    if (IsUseCUDA())
    {
        m_cEnvMutex.unlock();
        return;
    }

    m_pcRuntime->setDevice(0);
    int nDevice = 0;
    int nError = m_pcRuntime->getDevice(&nDevice);
    if (nError != 0)
    {
        setRuntimeError(nError);
        m_cEnvMutex.unlock();
        return;
    }

    CudaDeviceInfo sInfo;
    memset(&sInfo, 0, sizeof(sInfo));
    nError = m_pcRuntime->getDeviceInfo(&sInfo, nDevice);
    if (nError != 0)
    {
        setRuntimeError(nError);
        // Each refusal resets the device and leaves m_bUseCUDA false, so a later createEnv tries
        // again from the start.
        m_pcRuntime->deviceReset();
        m_cEnvMutex.unlock();
        return;
    }
    if (sInfo.m_nMajor < 3)
    {
        setLastError(s_szCapacityTooLow);
        m_pcRuntime->deviceReset();
        m_cEnvMutex.unlock();
        return;
    }
    if (sInfo.m_nComputeMode == s_nComputeModeProhibited)
    {
        setLastError(s_szProhibited);
        m_pcRuntime->deviceReset();
        m_cEnvMutex.unlock();
        return;
    }

    m_nThreadNumPerBlock.store(sInfo.m_nMaxThreadsPerBlock, std::memory_order_release);
    // Cores in all are the multiprocessor count times the cores per multiprocessor, e.g. 8
    // multiprocessors at 192 cores give 1536.
    m_nKernelNum.store(sInfo.m_nMultiProcessorCount * ConvertSMVer2Cores(sInfo.m_nMajor, sInfo.m_nMinor),
                       std::memory_order_release);
    // Stored last with release ordering: a thread that sees IsUseCUDA true through its acquire
    // load also sees both counts above.
    m_bUseCUDA.store(true, std::memory_order_release);
    // Creates the device context now rather than in the first operation.
    m_pcRuntime->free(nullptr);
    m_cEnvMutex.unlock();
}

void CUDA_Arithm::destroyEnv()
{
    m_cEnvMutex.lock();
    if (IsUseCUDA())
    {
        // Every lent slot is freed before the flag drops and the device resets.
        m_cMemMutex.lock();
        for (int i = 0; i < SLOT_NUM; ++i)
        {
            if (m_ppCudaMem[i] != nullptr)
            {
                m_pcRuntime->free(m_ppCudaMem[i]);
                m_ppCudaMem[i] = nullptr;
                m_pnCudaMemSize[i] = 0;
            }
        }
        m_cMemMutex.unlock();
        m_bUseCUDA.store(false, std::memory_order_release);
        m_pcRuntime->deviceReset();
    }
    m_nThreadNumPerBlock.store(0, std::memory_order_release);
    m_cEnvMutex.unlock();
}

int CUDA_Arithm::ConvertSMVer2Cores(int major, int minor)
{
    static const struct
    {
        int m_nKey;
        int m_nCores;
    } s_asCores[] = {
        {0x10, 8}, {0x11, 8}, {0x12, 8}, {0x13, 8}, {0x20, 32}, {0x21, 48}, {0x30, 192}, {0x35, 192},
    };
    const int nCount = int(sizeof(s_asCores) / sizeof(s_asCores[0]));
    // Packs the version into one key to match the table; a pair the table does not list gets the
    // last entry's count.
    const int nKey = major * 16 + minor;
    for (int i = 0; i < nCount; ++i)
    {
        if (s_asCores[i].m_nKey == nKey)
        {
            return s_asCores[i].m_nCores;
        }
    }
    return s_asCores[nCount - 1].m_nCores;
}

int CUDA_Arithm::requestCudaMem(int size)
{
    if (!IsUseCUDA())
    {
        setLastError(s_szNotCreated);
        return -1;
    }
    if (size < 1)
    {
        return -1;
    }
    // Only the first empty slot is tried: if allocating there fails the result is -1, as it is
    // when all SLOT_NUM slots are taken. A size below 1 also gives -1 but records no error.
    int nSlot = -1;
    m_cMemMutex.lock();
    for (int i = 0; i < SLOT_NUM; ++i)
    {
        if (m_ppCudaMem[i] == nullptr)
        {
            void* pMem = nullptr;
            if (m_pcRuntime->malloc(&pMem, size_t(size)) == 0 && pMem != nullptr)
            {
                m_ppCudaMem[i] = static_cast<unsigned char*>(pMem);
                m_pnCudaMemSize[i] = size_t(size);
                nSlot = i;
            }
            break;
        }
    }
    m_cMemMutex.unlock();
    return nSlot;
}

unsigned char* CUDA_Arithm::getCudaMem(int index)
{
    // A negative index records the not-created error, while one past the table gives null without
    // an error.
    if (!IsUseCUDA() || index < 0)
    {
        setLastError(s_szNotCreated);
        return nullptr;
    }
    if (index >= SLOT_NUM)
    {
        return nullptr;
    }
    m_cMemMutex.lock();
    unsigned char* puchMem = m_ppCudaMem[index];
    m_cMemMutex.unlock();
    return puchMem;
}

size_t CUDA_Arithm::slotSize(int index)
{
    // No range check: its callers reach it only after getCudaMem returned a slot for the same
    // index.
    m_cMemMutex.lock();
    size_t nSize = m_pnCudaMemSize[index];
    m_cMemMutex.unlock();
    return nSize;
}

void CUDA_Arithm::releaseCudaMem(int index)
{
    if (!IsUseCUDA() || index < 0 || index >= SLOT_NUM)
    {
        return;
    }
    m_cMemMutex.lock();
    unsigned char* puchMem = m_ppCudaMem[index];
    m_ppCudaMem[index] = nullptr;
    m_pnCudaMemSize[index] = 0;
    m_cMemMutex.unlock();
    // The free runs after the lock is released, so other slot calls are not held up by the device.
    if (puchMem != nullptr)
    {
        m_pcRuntime->free(puchMem);
    }
}

bool CUDA_Arithm::copy2CudaMem(int index, unsigned char* data, int size)
{
    return copySlot(index, data, size, true);
}

bool CUDA_Arithm::copyFromCudaMem(int index, unsigned char* data, int size)
{
    return copySlot(index, data, size, false);
}

bool CUDA_Arithm::copySlot(int index, unsigned char* data, int size, bool bToDevice)
{
    if (!IsUseCUDA())
    {
        setLastError(s_szNotCreated);
        return false;
    }
    unsigned char* puchMem = getCudaMem(index);
    // An empty slot or a size below 1 counts as success with nothing copied.
    if (puchMem == nullptr || size < 1)
    {
        return true;
    }
    // A copy larger than the slot fails, e.g. 120 bytes for a 100-byte slot records the memcpy
    // error and gives false.
    if (size_t(size) > slotSize(index))
    {
        setLastError(s_szMemcpyError);
        return false;
    }
    const int nResult = bToDevice ? m_pcRuntime->memcpy(puchMem, data, size_t(size), CudaCopyHostToDevice)
                                  : m_pcRuntime->memcpy(data, puchMem, size_t(size), CudaCopyDeviceToHost);
    if (nResult != 0)
    {
        setLastError(s_szMemcpyError);
        return false;
    }
    return true;
}

bool CUDA_Arithm::initCudaMem(int index, int value, int size)
{
    if (!IsUseCUDA())
    {
        setLastError(s_szNotCreated);
        return false;
    }
    unsigned char* puchMem = getCudaMem(index);
    // Same rules as copySlot: nothing to set succeeds, more than the slot holds fails.
    if (puchMem == nullptr || size < 1)
    {
        return true;
    }
    if (size_t(size) > slotSize(index))
    {
        setLastError(s_szMemsetError);
        return false;
    }
    if (m_pcRuntime->memset(puchMem, value, size_t(size)) != 0)
    {
        setLastError(s_szMemsetError);
        return false;
    }
    return true;
}
