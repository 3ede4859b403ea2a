#include "BilinearRows.h"

#include "VectorClones.h"

namespace Nivo
{
namespace geometry
{

namespace
{
// v where nOk is 1, +0 where it is 0, selected on the float's bits: a
// conditional expression on floats keeps such a loop from vectorising.
__attribute__((always_inline)) inline float keepIf(int nOk, float v)
{
    std::uint32_t n;
    std::memcpy(&n, &v, sizeof(n));
    n &= 0u - static_cast<std::uint32_t>(nOk);
    float f;
    std::memcpy(&f, &n, sizeof(f));
    return f;
}

// A blend of bytes, truncated. With bHold it is held to 0..255 first: a
// position in (-1, 0) has a negative fraction and the blend may leave
// 0..255. Without negative fractions every weight lies in 0..1 and their sum
// within a few units in the last place of 1, so the blend lies in
// 0 .. 255.0001 and truncates to 0..255 as held.
template <bool bHold>
__attribute__((always_inline)) inline std::uint32_t blendBytes(float w0, float w1, float w2, float w3, std::uint32_t s00, std::uint32_t s10,
                                std::uint32_t s01, std::uint32_t s11)
{
    float f = w0 * static_cast<float>(s00) + w1 * static_cast<float>(s10) + w2 * static_cast<float>(s01) +
              w3 * static_cast<float>(s11);
    if (bHold)
        f = f < 0.0f ? 0.0f : (f > 255.0f ? 255.0f : f);
    return static_cast<std::uint32_t>(static_cast<int>(f));
}

template <bool bHold>
__attribute__((always_inline)) inline void blendGray(const RowCells& cells, const std::uint16_t* __restrict pushUpper,
                      const std::uint16_t* __restrict pushLower, int a, int b, unsigned char* __restrict pv)
{
    for (int k = a; k <= b; ++k)
        pv[k] = static_cast<unsigned char>(blendBytes<bHold>(cells.afW0[k], cells.afW1[k], cells.afW2[k],
                                                             cells.afW3[k], pushUpper[k] & 0xFFu, pushUpper[k] >> 8,
                                                             pushLower[k] & 0xFFu, pushLower[k] >> 8));
}

template <bool bHold>
__attribute__((always_inline)) inline void blendColour(const RowCells& cells, const std::uint64_t* __restrict pulUpper,
                        const std::uint64_t* __restrict pulLower, int a, int b, std::uint32_t* __restrict pv)
{
    for (int k = a; k <= b; ++k)
    {
        // Bytes 0..3 and 4..7 of the pair, in each row; channel c is byte c
        // of the first pixel and byte c + 3 of the second.
        const std::uint32_t nUpper0 = static_cast<std::uint32_t>(pulUpper[k]);
        const std::uint32_t nUpper1 = static_cast<std::uint32_t>(pulUpper[k] >> 32);
        const std::uint32_t nLower0 = static_cast<std::uint32_t>(pulLower[k]);
        const std::uint32_t nLower1 = static_cast<std::uint32_t>(pulLower[k] >> 32);
        const float w0 = cells.afW0[k];
        const float w1 = cells.afW1[k];
        const float w2 = cells.afW2[k];
        const float w3 = cells.afW3[k];
        const std::uint32_t n0 =
            blendBytes<bHold>(w0, w1, w2, w3, nUpper0 & 0xFFu, nUpper0 >> 24, nLower0 & 0xFFu, nLower0 >> 24);
        const std::uint32_t n1 = blendBytes<bHold>(w0, w1, w2, w3, (nUpper0 >> 8) & 0xFFu, nUpper1 & 0xFFu,
                                                   (nLower0 >> 8) & 0xFFu, nLower1 & 0xFFu);
        const std::uint32_t n2 = blendBytes<bHold>(w0, w1, w2, w3, (nUpper0 >> 16) & 0xFFu, (nUpper1 >> 8) & 0xFFu,
                                                   (nLower0 >> 16) & 0xFFu, (nLower1 >> 8) & 0xFFu);
        pv[k] = n0 | (n1 << 8) | (n2 << 16);
    }
}
} // namespace

LUMO_VECTOR_CLONES
int prepareCells(const float* __restrict psx, const float* __restrict psy, int n, float fHiX, float fHiY,
                 RowCells& cells)
{
    int nCount = 0;
    int nFraction = 0;
    int nNegative = 0;
    for (int k = 0; k < n; ++k)
    {
        const float sx = psx[k];
        const float sy = psy[k];
        const int nOk = (sx > -1.0f) & (sx < fHiX) & (sy > -1.0f) & (sy < fHiY);
        const float fx = keepIf(nOk, sx);
        const float fy = keepIf(nOk, sy);
        const int ix = static_cast<int>(fx);
        const int iy = static_cast<int>(fy);
        const float ax = fx - static_cast<float>(ix);
        const float ay = fy - static_cast<float>(iy);
        cells.afW0[k] = (1.0f - ax) * (1.0f - ay);
        cells.afW1[k] = ax * (1.0f - ay);
        cells.afW2[k] = (1.0f - ax) * ay;
        cells.afW3[k] = ax * ay;
        cells.anX[k] = ix;
        cells.anY[k] = iy;
        cells.anOk[k] = nOk;
        nCount += nOk;
        nFraction |= static_cast<int>(ax != 0.0f) | static_cast<int>(ay != 0.0f);
        nNegative |= static_cast<int>(ax < 0.0f) | static_cast<int>(ay < 0.0f);
    }
    cells.bWhole = nFraction == 0;
    cells.bNegative = nNegative != 0;
    return nCount;
}

LUMO_VECTOR_CLONES
void blendPairs(const RowCells& cells, const std::uint16_t* __restrict pushUpper,
                const std::uint16_t* __restrict pushLower, int a, int b, unsigned char* __restrict puchValue)
{
    if (cells.bNegative)
        blendGray<true>(cells, pushUpper, pushLower, a, b, puchValue);
    else
        blendGray<false>(cells, pushUpper, pushLower, a, b, puchValue);
}

LUMO_VECTOR_CLONES
void blendPairs(const RowCells& cells, const std::uint64_t* __restrict pulUpper,
                const std::uint64_t* __restrict pulLower, int a, int b, std::uint32_t* __restrict punValue)
{
    if (cells.bNegative)
        blendColour<true>(cells, pulUpper, pulLower, a, b, punValue);
    else
        blendColour<false>(cells, pulUpper, pulLower, a, b, punValue);
}

} // namespace geometry
} // namespace Nivo
