#ifndef GPUFRAME_H
#define GPUFRAME_H

// The frame every GPU operation follows: square blocks, a grid rounded up,
// device-memory slots borrowed for one call and given back in request order.
// Per-pixel bodies are plain functions usable from host and device code; a
// launcher policy runs them (the device launcher on the GPU, a host launcher
// on the processor over the same grid and block indices).

#include <limits.h>
#include <math.h>
#include <stddef.h>

#include "CUDA_Arithm.h"

#if defined(__CUDACC__)
#define LUMO_HD __host__ __device__ __forceinline__
#else
#define LUMO_HD inline
#endif

// Indices of one thread: block x, y; thread x, y in its block; block edges.
struct LumoIdx
{
    unsigned int bx;
    unsigned int by;
    unsigned int tx;
    unsigned int ty;
    unsigned int bdx;
    unsigned int bdy;
};

// Grid gx x gy of blocks e x e.
struct LumoGrid
{
    unsigned int gx;
    unsigned int gy;
    int e;
};

namespace LumoGpu
{
// Row lengths of the memory formats.
LUMO_HD size_t dibStride(int w)
{
    return (size_t(w) * 3 + 3) & ~size_t(3);
}

LUMO_HD size_t gray8Stride(int w, bool aligned)
{
    return aligned ? ((size_t(w) + 3) & ~size_t(3)) : size_t(w);
}

// Gray of a colour pixel: (0.587 G + 0.299 R) + 0.114 B in double, unfused,
// so the device gives what the processor form gives.
LUMO_HD double grayOf(double b, double g, double r)
{
#if defined(__CUDA_ARCH__)
    return __dadd_rn(__dadd_rn(__dmul_rn(0.587, g), __dmul_rn(0.299, r)), __dmul_rn(0.114, b));
#else
    return (0.587 * g + 0.299 * r) + 0.114 * b;
#endif
}

LUMO_HD int truncGray(const unsigned char* pix)
{
    return int(grayOf(pix[0], pix[1], pix[2]));
}

LUMO_HD float floatGray(const unsigned char* pix)
{
    return float(grayOf(pix[0], pix[1], pix[2]));
}

// The device's fast division; an exact one on the processor.
LUMO_HD float fastDiv(float a, float b)
{
#if defined(__CUDA_ARCH__)
    return __fdividef(a, b);
#else
    return a / b;
#endif
}

LUMO_HD float fastLog2(float a)
{
#if defined(__CUDA_ARCH__)
    return __log2f(a);
#else
    return log2f(a);
#endif
}

LUMO_HD float fastSin(float a)
{
#if defined(__CUDA_ARCH__)
    return __sinf(a);
#else
    return sinf(a);
#endif
}

LUMO_HD float fastCos(float a)
{
#if defined(__CUDA_ARCH__)
    return __cosf(a);
#else
    return cosf(a);
#endif
}

LUMO_HD float fastExp2(float a)
{
    return exp2f(a);
}

// a^p as 2^(p log2 a) for a >= 0, with 0^p as a power gives it (0^0 = 1).
LUMO_HD float fastPow(float a, float p)
{
    if (a == 0.0f)
    {
        return p == 0.0f ? 1.0f : (p > 0.0f ? 0.0f : INFINITY);
    }
    return fastExp2(p * fastLog2(a));
}

LUMO_HD float fusedMulAdd(float a, float b, float c)
{
    return fmaf(a, b, c);
}

LUMO_HD int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Byte of a float result: truncated toward zero, limited to 0..255 (NaN: 0).
LUMO_HD unsigned char byteOf(float v)
{
    if (v >= 255.0f)
    {
        return 255;
    }
    if (!(v > 0.0f))
    {
        return 0;
    }
    return (unsigned char)(int)v;
}

LUMO_HD unsigned char byteOf(double v)
{
    if (v >= 255.0)
    {
        return 255;
    }
    if (!(v > 0.0))
    {
        return 0;
    }
    return (unsigned char)(int)v;
}

// Pixel of a thread in a two-dimensional grid.
LUMO_HD int pixelX(const LumoIdx& idx)
{
    return int(idx.bx * idx.bdx + idx.tx);
}

LUMO_HD int pixelY(const LumoIdx& idx)
{
    return int(idx.by * idx.bdy + idx.ty);
}

// Block edge and grid of an operation over w x h pixels; false when the
// environment is not usable or the grid would be larger than a device takes.
inline bool gridFor(CUDA_Arithm& env, long long w, long long h, LumoGrid& grid)
{
    if (!env.IsUseCUDA())
    {
        return false;
    }
    const int nThreads = env.getThreadNumPerBlock();
    if (nThreads < 1 || w < 1 || h < 1)
    {
        return false;
    }
    int e = int(sqrtf(float(nThreads)));
    if (e < 1)
    {
        e = 1;
    }
    long long gx = w / e;
    long long gy = h / e;
    if (gx * e < w)
    {
        ++gx;
    }
    if (gy * e < h)
    {
        ++gy;
    }
    if (gx > INT_MAX || gy > 65535)
    {
        return false;
    }
    grid.gx = (unsigned int)gx;
    grid.gy = (unsigned int)gy;
    grid.e = e;
    return true;
}

// One-dimensional grid of blocks e x e over count work items.
inline bool gridForCount(CUDA_Arithm& env, long long count, LumoGrid& grid)
{
    if (!gridFor(env, 1, 1, grid) || count < 1)
    {
        return false;
    }
    const long long nPerBlock = (long long)grid.e * grid.e;
    const long long gx = (count + nPerBlock - 1) / nPerBlock;
    if (gx > INT_MAX)
    {
        return false;
    }
    grid.gx = (unsigned int)gx;
    grid.gy = 1;
    return true;
}

// Slots of one call, given back in request order when the call leaves.
class Slots
{
public:
    explicit Slots(CUDA_Arithm& env)
        : m_rcEnv(env)
        , m_nCount(0)
        , m_bOk(true)
    {
    }

    ~Slots()
    {
        for (int i = 0; i < m_nCount; ++i)
        {
            m_rcEnv.releaseCudaMem(m_anSlot[i]);
        }
    }

    // Device address of size fresh bytes, or null (and the set is not ok).
    template <class T>
    T* request(size_t size)
    {
        if (!m_bOk || size < 1 || size > size_t(INT_MAX) || m_nCount >= MAX_SLOTS)
        {
            m_bOk = false;
            return nullptr;
        }
        const int nSlot = m_rcEnv.requestCudaMem(int(size));
        if (nSlot < 0)
        {
            m_bOk = false;
            return nullptr;
        }
        m_anSlot[m_nCount++] = nSlot;
        unsigned char* puchMem = m_rcEnv.getCudaMem(nSlot);
        if (puchMem == nullptr)
        {
            m_bOk = false;
        }
        return reinterpret_cast<T*>(puchMem);
    }

    bool ok() const
    {
        return m_bOk;
    }

    bool toDevice(void* dst, const void* src, size_t size)
    {
        return m_rcEnv.runtime()->memcpy(dst, src, size, CudaCopyHostToDevice) == 0;
    }

    bool toHost(void* dst, const void* src, size_t size)
    {
        return m_rcEnv.runtime()->memcpy(dst, src, size, CudaCopyDeviceToHost) == 0;
    }

    bool fill(void* dst, int value, size_t size)
    {
        return m_rcEnv.runtime()->memset(dst, value, size) == 0;
    }

private:
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;

    enum { MAX_SLOTS = 8 };

    CUDA_Arithm& m_rcEnv;
    int m_anSlot[MAX_SLOTS];
    int m_nCount;
    bool m_bOk;
};
}

#endif
