#ifndef NIVO_BILINEARROWS_H
#define NIVO_BILINEARROWS_H

// The bilinear rule (ImageView.h) over row pieces of destination pixels of 1
// or 3 interleaved channels: the one sampling body of the gray and colour
// warps, rotations and turned crops (ImageGeometry.h). A piece works in
// plain loops the compiler vectorises, each over the whole piece: the
// acceptance, cells and weights of every pixel; the cell reads of all
// channels at once (a pixel pair of a row as one 2-byte value for one
// channel, one 8-byte value for three); the blend of all channels, whose
// bytes are packed into one value a pixel; the writes. Only the pixels
// between the first and the last accepted one are read and blended; when
// none between them is refused, the values are written without a test a
// pixel. The acceptance and the blend are compiled for wider vectors too
// (BilinearRows.cpp, LUMO_VECTOR_CLONES): the same operations in the same
// order, so the same bytes.

#include "ImageView.h"

#include <cstdint>
#include <cstring>

namespace Nivo
{
namespace geometry
{

// sizeof(T) bytes from p, the first in the low bits.
template <typename T>
inline T loadLittle(const unsigned char* p)
{
    T n = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&n, p, sizeof(n));
#else
    for (size_t i = 0; i < sizeof(T); ++i)
        n |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
#endif
    return n;
}

// Writes the four bytes of n to p, the low bits first.
inline void storeLittle32(unsigned char* p, std::uint32_t n)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &n, sizeof(n));
#else
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(n >> (8 * i));
#endif
}

// Six bytes from p, the first in the low bits; the two high bytes 0.
inline std::uint64_t loadLittle48(const unsigned char* p)
{
    return loadLittle<std::uint32_t>(p) | (static_cast<std::uint64_t>(loadLittle<std::uint16_t>(p + 4)) << 32);
}

// a where nOk is 1, b where it is 0, selected on the bits.
inline float chooseIf(int nOk, float a, float b)
{
    std::uint32_t na;
    std::uint32_t nb;
    std::memcpy(&na, &a, sizeof(na));
    std::memcpy(&nb, &b, sizeof(nb));
    const std::uint32_t nMask = 0u - static_cast<std::uint32_t>(nOk);
    const std::uint32_t n = (na & nMask) | (nb & ~nMask);
    float f;
    std::memcpy(&f, &n, sizeof(f));
    return f;
}

// The cells of a row piece of at most BLOCK positions (prepareCells).
struct RowCells
{
    enum { BLOCK = 128 };
    int anX[BLOCK]; // integer parts; a refused position has the cell at (0, 0)
    int anY[BLOCK];
    int anOk[BLOCK]; // 1 accepted, 0 refused
    // The weights of bilinearValue, formed as it forms them.
    float afW0[BLOCK];
    float afW1[BLOCK];
    float afW2[BLOCK];
    float afW3[BLOCK];
    bool bWhole;    // every fraction 0
    bool bNegative; // a fraction below 0
};

// The kernels of BilinearRows, each a plain loop over a row piece
// (BilinearRows.cpp; LUMO_VECTOR_CLONES). prepareCells: acceptance
// (positions in (-1, hiX) x (-1, hiY)), cells and weights of the n positions;
// returns the number accepted. blendPairs: the blend of pixels a..b from
// their cells' pixel pairs (upper and lower row; gray: 2 bytes, colour: 8
// bytes, of which the first 6 count), truncated, into one byte a pixel
// (gray) or the three bytes of a pixel packed, the first in the low bits.
int prepareCells(const float* __restrict psx, const float* __restrict psy, int n, float fHiX, float fHiY,
                 RowCells& cells);
void blendPairs(const RowCells& cells, const std::uint16_t* __restrict pushUpper,
                const std::uint16_t* __restrict pushLower, int a, int b, unsigned char* __restrict puchValue);
void blendPairs(const RowCells& cells, const std::uint64_t* __restrict pulUpper,
                const std::uint64_t* __restrict pulLower, int a, int b, std::uint32_t* __restrict punValue);

// Bilinear samples of row pieces of at most BLOCK pixels of N channels
// (1 or 3) from a source of at least 2 x 2 pixels. A position is accepted
// when its integer parts lie in 0..w-2 and 0..h-2, that is, exactly when it
// lies in (-1, w - 1) x (-1, h - 1) (not a number never); a refused pixel
// gets the fill bytes (bFill, puchFill one a channel) or keeps its own.
// Where every fraction of a piece is 0, each sample is its cell's first
// pixel unchanged (weights 1, 0, 0, 0) and is copied.
template <int N>
class BilinearRows
{
    static_assert(N == 1 || N == 3, "1 or 3 channels");

public:
    enum { BLOCK = RowCells::BLOCK };

    BilinearRows(const ImageView<const unsigned char>& src, bool bFill, const unsigned char* puchFill)
        : m_puchSrc(src.data), m_nStride(src.stride),
          m_puchLast8(N == 3 ? src.ptr(src.width, src.height - 1) - 8 : src.data),
          m_fHiX(static_cast<float>(src.width - 1)), m_fHiY(static_cast<float>(src.height - 1)), m_bFill(bFill)
    {
        for (int c = 0; c < N; ++c)
            m_nFill |= static_cast<std::uint32_t>(puchFill[c]) << (8 * c);
    }

    // Samples the n positions (sx[k], sy[k]) into the n pixels from d on.
    void sample(const float* __restrict psx, const float* __restrict psy, int n, unsigned char* d)
    {
        const int nCount = prepareCells(psx, psy, n, m_fHiX, m_fHiY, m_cells);
        if (nCount == 0)
        {
            if (m_bFill)
            {
                setFill(0, n - 1);
                store(d, 0, n - 1);
            }
            return;
        }
        int a = 0;
        while (m_cells.anOk[a] == 0)
            ++a;
        int b = n - 1;
        while (m_cells.anOk[b] == 0)
            --b;
        if (m_cells.bWhole)
            copyCells(a, b);
        else
        {
            gather(a, b);
            if (N == 1)
                blendPairs(m_cells, m_aushUpper, m_aushLower, a, b, m_auchValue);
            else
                blendPairs(m_cells, m_aulUpper, m_aulLower, a, b, m_aunValue);
        }
        if (nCount != b - a + 1)
            selectRefused(d, a, b);
        if (m_bFill)
        {
            setFill(0, a - 1);
            setFill(b + 1, n - 1);
            store(d, 0, n - 1);
        }
        else
            store(d, a, b);
    }

private:
    const unsigned char* cell(int k) const
    {
        return m_puchSrc + static_cast<std::ptrdiff_t>(m_cells.anY[k]) * m_nStride +
               static_cast<std::ptrdiff_t>(m_cells.anX[k]) * N;
    }

    // The cells' pixel pairs of pixels a..b, upper and lower row: N = 1 two
    // bytes, N = 3 eight (the pair and two bytes after it; where these would
    // pass the source's last byte, the pair alone).
    void gather(int a, int b)
    {
        const std::ptrdiff_t nStride = m_nStride;
        for (int k = a; k <= b; ++k)
        {
            const unsigned char* p = cell(k);
            const unsigned char* r = p + nStride;
            if (N == 1)
            {
                m_aushUpper[k] = loadLittle<std::uint16_t>(p);
                m_aushLower[k] = loadLittle<std::uint16_t>(r);
            }
            else
            {
                // The upper row is never the last one.
                m_aulUpper[k] = loadLittle<std::uint64_t>(p);
                m_aulLower[k] = r <= m_puchLast8 ? loadLittle<std::uint64_t>(r) : loadLittle48(r);
            }
        }
    }

    // Every fraction 0: the cells' first pixels.
    void copyCells(int a, int b)
    {
        for (int k = a; k <= b; ++k)
        {
            const unsigned char* p = cell(k);
            if (N == 1)
                m_auchValue[k] = p[0];
            else
                m_aunValue[k] = loadLittle<std::uint32_t>(p) & 0xFFFFFFu;
        }
    }

    // The refused pixels between a and b (b is accepted): the fill bytes, or
    // the bytes the pixel holds.
    void selectRefused(const unsigned char* d, int a, int b)
    {
        const int* __restrict pnOk = m_cells.anOk;
        if (N == 1)
        {
            unsigned char* __restrict pv = m_auchValue;
            const unsigned char uchOther = static_cast<unsigned char>(m_nFill);
            if (m_bFill)
                for (int k = a; k <= b; ++k)
                    pv[k] = pnOk[k] != 0 ? pv[k] : uchOther;
            else
                for (int k = a; k <= b; ++k)
                    pv[k] = pnOk[k] != 0 ? pv[k] : d[k];
            return;
        }
        std::uint32_t* __restrict pv = m_aunValue;
        if (m_bFill)
            for (int k = a; k <= b; ++k)
                pv[k] = pnOk[k] != 0 ? pv[k] : m_nFill;
        else
            // Four bytes from a pixel before b stay inside the row.
            for (int k = a; k < b; ++k)
                pv[k] = pnOk[k] != 0 ? pv[k] : loadLittle<std::uint32_t>(d + 3 * k);
    }

    void setFill(int a, int b)
    {
        for (int k = a; k <= b; ++k)
        {
            if (N == 1)
                m_auchValue[k] = static_cast<unsigned char>(m_nFill);
            else
                m_aunValue[k] = m_nFill;
        }
    }

    // Writes the values of pixels a..b.
    void store(unsigned char* d, int a, int b)
    {
        if (N == 1)
        {
            std::memcpy(d + a, m_auchValue + a, static_cast<size_t>(b - a + 1));
            return;
        }
        // Four bytes a pixel, the fourth overwritten by the next pixel; three for the last.
        for (int k = a; k < b; ++k)
            storeLittle32(d + 3 * k, m_aunValue[k]);
        for (int c = 0; c < 3; ++c)
            d[3 * b + c] = static_cast<unsigned char>(m_aunValue[b] >> (8 * c));
    }

    const unsigned char* m_puchSrc;
    std::ptrdiff_t m_nStride;
    const unsigned char* m_puchLast8; // N = 3: the last place eight bytes can be read from
    float m_fHiX;
    float m_fHiY;
    bool m_bFill;
    std::uint32_t m_nFill = 0; // the fill bytes, the first in the low bits

    RowCells m_cells;
    // The cells' pixel pairs as little-endian values (N = 1: 2 bytes; N = 3:
    // 8 bytes), upper and lower row.
    std::uint64_t m_aulUpper[N == 3 ? BLOCK : 1];
    std::uint64_t m_aulLower[N == 3 ? BLOCK : 1];
    std::uint16_t m_aushUpper[N == 1 ? BLOCK : 1];
    std::uint16_t m_aushLower[N == 1 ? BLOCK : 1];
    unsigned char m_auchValue[BLOCK]; // N = 1: the result bytes
    std::uint32_t m_aunValue[BLOCK];  // N = 3: a pixel's result bytes, the first in the low bits
};

} // namespace geometry
} // namespace Nivo

#endif
