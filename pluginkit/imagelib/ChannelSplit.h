#pragma once

// Splitting 3-byte pixels (a DIB row) into planes, and spreading gray bytes
// into 3-byte pixels. On x86-64 in 32-byte
// vectors the compiler lowers to byte shuffles within 16-byte halves
// (pshufb); elsewhere (NEON) the plain loop, which the compiler vectorises
// with three-way de-interleaving loads (ld3). Always inlined, so that a
// caller compiled for a wider vector unit (LUMO_VECTOR_CLONES) gets it
// compiled for that unit too.

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Nivo
{
#if defined(__x86_64__)
namespace ChannelSplit
{
// The three bytes of n pixels of 3 bytes each into three planes (d0 the
// first byte of each pixel, d2 the third), 32 pixels (96 bytes, three 32-byte
// vectors) at a time. The halves of the first and the third
// vector are exchanged, so that each 16-byte half holds the 48 bytes of 16
// pixels in three vectors; a pixel's byte k lies, within its half, at a place
// whose remainder by 3 tells which of the three holds it, so each plane is
// two selections and one byte shuffle within the halves (pshufb, tbl). The
// rest a pixel at a time.
typedef unsigned char Bytes32 __attribute__((vector_size(32)));
typedef signed char Select32 __attribute__((vector_size(32)));

// A shuffle of the bytes of two vectors a, b (index i < lanes from a, else
// b) by a constant index list, written once for both compilers: GCC takes the
// list as a mask vector, clang as constant indices (its builtin for a
// constant shuffle); the result is the same.
#if defined(__clang__)
#define LUMO_CS_SHUFFLE(type, a, b, list) __builtin_shufflevector(a, b, list)
#else
#define LUMO_CS_SHUFFLE(type, a, b, list) __builtin_shuffle(a, b, type{list})
#endif

// Halves: the low ones of the first and the third vector, the high ones.
#define LUMO_CS_LOW 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47
#define LUMO_CS_HIGH 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63
// Per byte of a pixel: where it comes from the low halves (X), the high
// halves (Y), else the middle vector; then the shuffle that puts the bytes in
// pixel order.
const Select32 kByte2X = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0};
const Select32 kByte2Y = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
#define LUMO_CS_BYTE2_ORDER 2, 5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 17, 20, 23, 26, 29, 16, 19, 22, 25, 28, 31
const Select32 kByte1X = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
const Select32 kByte1Y = {-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
#define LUMO_CS_BYTE1_ORDER 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 16, 19, 22, 25, 28, 31, 18, 21, 24, 27, 30
const Select32 kByte0X = {-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
const Select32 kByte0Y = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0};
#define LUMO_CS_BYTE0_ORDER 0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 18, 21, 24, 27, 30, 17, 20, 23, 26, 29

// Gray bytes 0..15 spread to 48 bytes (each three times), in three shuffles.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
#define LUMO_CS_SPREAD0 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5
#define LUMO_CS_SPREAD1 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10
#define LUMO_CS_SPREAD2 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15
} // namespace ChannelSplit
#endif

#if defined(__x86_64__)
namespace ChannelSplit
{
// Pixels x .. x+31 into the three planes' vectors.
__attribute__((always_inline)) inline void splitBlock(const unsigned char* s, int x, Bytes32& v0, Bytes32& v1,
                                                      Bytes32& v2)
{
    Bytes32 a, b, c;
    std::memcpy(&a, s + 3 * x, 32);
    std::memcpy(&b, s + 3 * x + 32, 32);
    std::memcpy(&c, s + 3 * x + 64, 32);
    const Bytes32 X = LUMO_CS_SHUFFLE(Bytes32, a, c, LUMO_CS_LOW);
    const Bytes32 Y = LUMO_CS_SHUFFLE(Bytes32, a, c, LUMO_CS_HIGH);
    const Bytes32 s2 = kByte2X < 0 ? X : (kByte2Y < 0 ? Y : b);
    v2 = LUMO_CS_SHUFFLE(Bytes32, s2, s2, LUMO_CS_BYTE2_ORDER);
    const Bytes32 s1 = kByte1X < 0 ? X : (kByte1Y < 0 ? Y : b);
    v1 = LUMO_CS_SHUFFLE(Bytes32, s1, s1, LUMO_CS_BYTE1_ORDER);
    const Bytes32 s0 = kByte0X < 0 ? X : (kByte0Y < 0 ? Y : b);
    v0 = LUMO_CS_SHUFFLE(Bytes32, s0, s0, LUMO_CS_BYTE0_ORDER);
}

// 32 bytes to a 16-byte aligned place, past the caches.
__attribute__((always_inline)) inline void streamStore(unsigned char* d, const Bytes32& v)
{
    __m128i lo, hi;
    std::memcpy(&lo, &v, 16);
    std::memcpy(&hi, reinterpret_cast<const unsigned char*>(&v) + 16, 16);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), lo);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), hi);
}
} // namespace ChannelSplit
#endif

__attribute__((always_inline)) inline void splitChannels(const unsigned char* __restrict s, unsigned char* __restrict d0,
                                                         unsigned char* __restrict d1, unsigned char* __restrict d2,
                                                         int n)
{
    int x = 0;
#if defined(__x86_64__)
    using namespace ChannelSplit;
    for (; x + 32 <= n; x += 32)
    {
        Bytes32 v0, v1, v2;
        splitBlock(s, x, v0, v1, v2);
        std::memcpy(d0 + x, &v0, 32);
        std::memcpy(d1 + x, &v1, 32);
        std::memcpy(d2 + x, &v2, 32);
    }
#endif
    for (; x < n; ++x)
    {
        d0[x] = s[3 * x];
        d1[x] = s[3 * x + 1];
        d2[x] = s[3 * x + 2];
    }
}

// The same bytes as splitChannels, for planes that are not read again soon
// (larger than the caches): on x86-64, where the three planes lie equally
// against 16-byte boundaries, the whole vectors are stored past the caches,
// which spares reading each destination line in before it is written. The
// caller ends the stores with streamFence() before the planes are handed on.
// Elsewhere (and for planes that lie differently) splitChannels.
__attribute__((always_inline)) inline void splitChannelsStreamed(const unsigned char* __restrict s,
                                                                 unsigned char* __restrict d0,
                                                                 unsigned char* __restrict d1,
                                                                 unsigned char* __restrict d2, int n)
{
#if defined(__x86_64__)
    using namespace ChannelSplit;
    const std::uintptr_t nPlace = reinterpret_cast<std::uintptr_t>(d0) & 15;
    if ((reinterpret_cast<std::uintptr_t>(d1) & 15) == nPlace && (reinterpret_cast<std::uintptr_t>(d2) & 15) == nPlace)
    {
        const int nHead = static_cast<int>((16 - nPlace) & 15) < n ? static_cast<int>((16 - nPlace) & 15) : n;
        splitChannels(s, d0, d1, d2, nHead);
        int x = nHead;
        for (; x + 32 <= n; x += 32)
        {
            Bytes32 v0, v1, v2;
            splitBlock(s, x, v0, v1, v2);
            streamStore(d0 + x, v0);
            streamStore(d1 + x, v1);
            streamStore(d2 + x, v2);
        }
        splitChannels(s + 3 * x, d0 + x, d1 + x, d2 + x, n - x);
        return;
    }
#endif
    splitChannels(s, d0, d1, d2, n);
}

// Orders the streamed stores before whatever the caller does next.
__attribute__((always_inline)) inline void streamFence()
{
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

// n gray bytes into n 3-byte pixels, each byte three times (16 pixels at a
// time on x86-64; elsewhere the plain loop, which NEON stores with st3).
__attribute__((always_inline)) inline void spreadGray(const unsigned char* __restrict s, unsigned char* __restrict d,
                                                      int n)
{
    int x = 0;
#if defined(__x86_64__)
    using namespace ChannelSplit;
    for (; x + 16 <= n; x += 16)
    {
        Bytes16 v;
        std::memcpy(&v, s + x, 16);
        const Bytes16 a = LUMO_CS_SHUFFLE(Bytes16, v, v, LUMO_CS_SPREAD0);
        const Bytes16 b = LUMO_CS_SHUFFLE(Bytes16, v, v, LUMO_CS_SPREAD1);
        const Bytes16 c = LUMO_CS_SHUFFLE(Bytes16, v, v, LUMO_CS_SPREAD2);
        std::memcpy(d + 3 * x, &a, 16);
        std::memcpy(d + 3 * x + 16, &b, 16);
        std::memcpy(d + 3 * x + 32, &c, 16);
    }
#endif
    for (; x < n; ++x)
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
}
} // namespace Nivo

#if defined(__x86_64__)
#undef LUMO_CS_SHUFFLE
#undef LUMO_CS_LOW
#undef LUMO_CS_HIGH
#undef LUMO_CS_BYTE2_ORDER
#undef LUMO_CS_BYTE1_ORDER
#undef LUMO_CS_BYTE0_ORDER
#undef LUMO_CS_SPREAD0
#undef LUMO_CS_SPREAD1
#undef LUMO_CS_SPREAD2
#endif
