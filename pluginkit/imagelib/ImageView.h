#ifndef NIVO_IMAGEVIEW_H
#define NIVO_IMAGEVIEW_H

// View helpers shared by every image-library operation body, so that no body
// carries its own index arithmetic. Everything here is inline and free of
// virtual calls; the helpers compile down to the plain loops they replace.
//
// Usage:
//
//   ConstGrayView src(puchSrc, w, h);           // packed Gray8 (stride w)
//   GrayView dst(puchDst, dw, dh);
//   ConstImageView<unsigned char> dib(p, w, h, ImageFormat::DIBStride(w), 3);
//   unsigned char* row = dst.row(y);            // pixel x of a row: row[x]
//   if (src.inside(x, y)) ... src.at(x, y) ...  src.clampedAt(x, y)
//
//   Mask mask(puchMask, w);                     // null mask: every pixel takes part
//   forEachMasked(dst, mask, [](unsigned char& v) { v = 255 - v; });
//
//   BilinearRange r = BilinearRange::inner(w, h);   // accepts 0 <= ix < w - 1, 0 <= iy < h - 1
//   unsigned char v;
//   if (sampleBilinear(src, sx, sy, r, v)) row[x] = v;
//   (rows of positions: geometry::BilinearRows, BilinearRows.h)
//
//   if (!fillStackFits(w, h)) return 0;        // 16-bit coordinates
//   FillStack stack(psStack, fillStackValues(w, h) / 2);
//   stack.push(x, y); while (stack.pop(x, y)) forNeighbours4(x, y, w, h, [&](int nx, int ny) { ... });
//
//   int code = neighbourCode8(w, h, x, y, [&](int nx, int ny) { return img.at(nx, ny) != 0; });
//   GlobalValue::ErodeBrokenTable[code]        (Global.h)

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "VectorClones.h"

namespace Nivo
{

// ---------------------------------------------------------------------------
// Views

// Non-owning view of an image of 1 or 3 interleaved channels: data, size and
// row stride in elements (bytes for 8-bit images). T may be const.
template <typename T>
struct ImageView
{
    T* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int channels = 1;

    ImageView() = default;
    // Packed rows: stride = width x channels.
    ImageView(T* p, int w, int h, int nChannels = 1)
        : data(p), width(w), height(h), stride(static_cast<std::ptrdiff_t>(w) * nChannels), channels(nChannels)
    {
    }
    ImageView(T* p, int w, int h, std::ptrdiff_t nStride, int nChannels)
        : data(p), width(w), height(h), stride(nStride), channels(nChannels)
    {
    }
    // A mutable view converts to a const one.
    template <typename U, typename = std::enable_if_t<std::is_same<const U, T>::value && !std::is_same<U, T>::value>>
    ImageView(const ImageView<U>& o) : data(o.data), width(o.width), height(o.height), stride(o.stride), channels(o.channels)
    {
    }

    // True when there is nothing to work on (null data or a size below 1).
    bool empty() const { return data == nullptr || width < 1 || height < 1; }
    bool packed() const { return stride == static_cast<std::ptrdiff_t>(width) * channels; }
    std::size_t pixelCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

    T* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    // The nearest row inside the image.
    T* clampedRow(int y) const { return row(y < 0 ? 0 : (y >= height ? height - 1 : y)); }
    // First element (channel 0) of pixel (x, y); no bounds test.
    T* ptr(int x, int y) const { return row(y) + static_cast<std::ptrdiff_t>(x) * channels; }
    T& at(int x, int y, int c = 0) const { return ptr(x, y)[c]; }

    bool inside(int x, int y) const
    {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height);
    }
    // Reads the nearest pixel inside the image.
    T& clampedAt(int x, int y, int c = 0) const
    {
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return at(x, y, c);
    }
};

template <typename T>
using ConstImageView = ImageView<const T>;

// A picture in one of the two library formats by its channel count: DIB (3
// channels, rows of (3w + 3) & ~3 bytes) or packed Gray8 (1 channel).
template <typename T>
inline ImageView<T> pictureView(T* p, int w, int h, int nChannels)
{
    const std::ptrdiff_t nStride = nChannels == 3 ? static_cast<std::ptrdiff_t>((3 * w + 3) & ~3) : w;
    return ImageView<T>(p, w, h, nStride, nChannels);
}
using GrayView = ImageView<unsigned char>;
using ConstGrayView = ImageView<const unsigned char>;

// Integer rectangle x0..x1, y0..y1 (inclusive); empty when x1 < x0 or y1 < y0.
struct PixelRect
{
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

    static PixelRect whole(int w, int h) { return PixelRect{0, 0, w - 1, h - 1}; }
    // The rectangle w x h at (x, y), clipped to an image of imgW x imgH.
    static PixelRect clipped(int x, int y, int w, int h, int imgW, int imgH)
    {
        PixelRect r;
        r.x0 = x < 0 ? 0 : x;
        r.y0 = y < 0 ? 0 : y;
        const long long xEnd = static_cast<long long>(x) + w - 1;
        const long long yEnd = static_cast<long long>(y) + h - 1;
        r.x1 = static_cast<int>(xEnd < imgW - 1 ? xEnd : imgW - 1);
        r.y1 = static_cast<int>(yEnd < imgH - 1 ? yEnd : imgH - 1);
        return r;
    }
    // Region bounds int[4] = {largest y, smallest y, smallest x, largest x} as an
    // input: null is the whole image; the smallest values are raised to 0 and the
    // largest limited to the last column and row.
    static PixelRect fromBounds(const int* pnBounds, int w, int h)
    {
        if (pnBounds == nullptr)
            return whole(w, h);
        PixelRect r;
        r.y1 = pnBounds[0] < h - 1 ? pnBounds[0] : h - 1;
        r.y0 = pnBounds[1] > 0 ? pnBounds[1] : 0;
        r.x0 = pnBounds[2] > 0 ? pnBounds[2] : 0;
        r.x1 = pnBounds[3] < w - 1 ? pnBounds[3] : w - 1;
        return r;
    }
    // Writes the rectangle as region bounds {largest y, smallest y, smallest x, largest x}.
    void toBounds(int* pnBounds) const
    {
        pnBounds[0] = y1;
        pnBounds[1] = y0;
        pnBounds[2] = x0;
        pnBounds[3] = x1;
    }
    // Grows the rectangle to hold (x, y).
    void add(int x, int y)
    {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
    }
    static PixelRect point(int x, int y) { return PixelRect{x, y, x, y}; }
};

// ---------------------------------------------------------------------------
// Mask rule: a pixel takes part where the mask is null or its byte is non-zero.
// The mask has the image's layout (its own row stride).

struct Mask
{
    const unsigned char* data = nullptr;
    std::ptrdiff_t stride = 0;

    Mask() = default;
    Mask(const unsigned char* p, std::ptrdiff_t nStride) : data(p), stride(nStride) {}
    template <typename T>
    static Mask like(const unsigned char* p, const ImageView<T>& img)
    {
        return Mask(p, img.stride / img.channels);
    }

    bool all() const { return data == nullptr; }
    // Null when every pixel takes part.
    const unsigned char* row(int y) const
    {
        return data == nullptr ? nullptr : data + static_cast<std::ptrdiff_t>(y) * stride;
    }
    bool takesPart(int x, int y) const { return data == nullptr || row(y)[x] != 0; }
    static bool takesPart(const unsigned char* maskRow, int x) { return maskRow == nullptr || maskRow[x] != 0; }
};

// Calls fn(pixel) for channel 0 of every pixel that takes part, row by row. The
// maskless case is a separate plain loop so that it vectorises.
template <typename T, typename Fn>
inline void forEachMasked(const ImageView<T>& img, const Mask& mask, Fn fn)
{
    const int c = img.channels;
    for (int y = 0; y < img.height; ++y)
    {
        T* p = img.row(y);
        const unsigned char* m = mask.row(y);
        if (m == nullptr)
        {
            if (c == 1)
                for (int x = 0; x < img.width; ++x)
                    fn(p[x]);
            else
                for (int x = 0; x < img.width; ++x)
                    fn(p[static_cast<std::ptrdiff_t>(x) * c]);
        }
        else
        {
            for (int x = 0; x < img.width; ++x)
                if (m[x] != 0)
                    fn(p[static_cast<std::ptrdiff_t>(x) * c]);
        }
    }
}

// ---------------------------------------------------------------------------
// Conversions

// Gray of a DIB pixel (blue, green, red): (0.587 G + 0.299 R) + 0.114 B in
// double precision; operations truncate it (grayOfDIB) or round it to float.
inline double grayValueOfDIB(const unsigned char* puchPix)
{
    return (0.587 * puchPix[1] + 0.299 * puchPix[2]) + 0.114 * puchPix[0];
}

inline int grayOfDIB(const unsigned char* puchPix)
{
    return static_cast<int>(grayValueOfDIB(puchPix));
}

// Truncation toward zero that stays defined for any float: values beyond
// +-2e9 saturate, not-a-number gives INT_MIN (outside every accepted range).
inline int truncToInt(float v)
{
    if (v >= -2.0e9f && v <= 2.0e9f)
        return static_cast<int>(v);
    return v > 0.0f ? INT_MAX : INT_MIN;
}

inline int truncToInt(double v)
{
    if (v >= -2.0e9 && v <= 2.0e9)
        return static_cast<int>(v);
    return v > 0.0 ? INT_MAX : INT_MIN;
}

// Truncated then clamped to 0..255.
inline unsigned char clampToByte(float v)
{
    const int n = truncToInt(v);
    return static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

inline unsigned char clampToByte(int n)
{
    return static_cast<unsigned char>(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// ---------------------------------------------------------------------------
// Bilinear rule: for a source position (sx, sy), ix = truncated sx, iy =
// truncated sy, fx = sx - ix, fy = sy - iy; the value is
// (1-fx)(1-fy) s(ix,iy) + fx(1-fy) s(ix+1,iy) + (1-fx)fy s(ix,iy+1) + fx fy s(ix+1,iy+1)
// in single precision, summed left to right, truncated and clamped to 0..255
// (positions between -1 and 0 are extrapolated). Each operation states the
// integer parts it accepts; accepted parts are then limited to 0..w-2 and
// 0..h-2 with the fractions kept, and for a source of one column or row the
// neighbour is the pixel itself.

// Accepted integer parts, inclusive.
struct BilinearRange
{
    int ixMin;
    int ixMax;
    int iyMin;
    int iyMax;

    // 0 <= ix < w - 1 and 0 <= iy < h - 1.
    static BilinearRange inner(int w, int h) { return BilinearRange{0, w - 2, 0, h - 2}; }
    bool accepts(int ix, int iy) const { return ix >= ixMin && ix <= ixMax && iy >= iyMin && iy <= iyMax; }
};

// The formula alone on four samples.
inline float bilinearValue(float fx, float fy, float s00, float s10, float s01, float s11)
{
    return (1.0f - fx) * (1.0f - fy) * s00 + fx * (1.0f - fy) * s10 + (1.0f - fx) * fy * s01 + fx * fy * s11;
}

// Sample of channel c at integer parts (ix, iy) with fractions (fx, fy); ix and
// iy are limited to 0..w-2 and 0..h-2 first (to 0 for a single column or row,
// whose neighbour is then the pixel itself).
template <typename T>
inline unsigned char bilinearAt(const ImageView<T>& src, int ix, int iy, float fx, float fy, int c = 0)
{
    const int xMax = src.width > 1 ? src.width - 2 : 0;
    const int yMax = src.height > 1 ? src.height - 2 : 0;
    ix = ix < 0 ? 0 : (ix > xMax ? xMax : ix);
    iy = iy < 0 ? 0 : (iy > yMax ? yMax : iy);
    const std::ptrdiff_t dx = src.width > 1 ? src.channels : 0;
    const std::ptrdiff_t dy = src.height > 1 ? src.stride : 0;
    const T* p = src.ptr(ix, iy) + c;
    return clampToByte(bilinearValue(fx, fy, static_cast<float>(p[0]), static_cast<float>(p[dx]),
                                     static_cast<float>(p[dy]), static_cast<float>(p[dy + dx])));
}

// Samples (sx, sy) when its integer parts lie in the accepted range; false (out
// untouched) otherwise.
template <typename T>
inline bool sampleBilinear(const ImageView<T>& src, float sx, float sy, const BilinearRange& range,
                           unsigned char& out, int c = 0)
{
    const int ix = truncToInt(sx);
    const int iy = truncToInt(sy);
    if (!range.accepts(ix, iy))
        return false;
    out = bilinearAt(src, ix, iy, sx - static_cast<float>(ix), sy - static_cast<float>(iy), c);
    return true;
}

// ---------------------------------------------------------------------------
// Fill stack: the caller's short* work buffer holding (x, y) pairs, or
// (x, y, value) triples where an operation keeps a label map behind it.
// Capacity in values: 2 x w x h for a plain fill, 3 x w x h with a label map
// (the last w x h values are then the 16-bit map). Coordinates are 16-bit, so
// operations on the stack do nothing (return 0) for images of 32768 or more
// pixels in either direction.

inline bool fillStackFits(int w, int h)
{
    return w >= 1 && h >= 1 && w <= 32767 && h <= 32767;
}
inline std::size_t fillStackValues(int w, int h)
{
    return 2 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}
inline std::size_t fillStackValuesWithMap(int w, int h)
{
    return 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}
// The 16-bit label map behind a 3 x w x h stack.
inline short* fillStackLabelMap(short* psStack, int w, int h)
{
    return psStack + fillStackValues(w, h);
}

// A list of N-value entries (N = 2: x, y; N = 3: x, y, value) over a part of
// the caller's buffer that knows its capacity. push returns false, storing
// nothing, when the list is full. Used as a LIFO stack (pop) or as a list
// walked by index.
template <int N>
class PointList
{
    static_assert(N == 2 || N == 3, "entries are (x, y) or (x, y, value)");

public:
    PointList() = default;
    PointList(short* psBase, std::size_t nCapacityEntries) : m_ps(psBase), m_nCapacity(nCapacityEntries) {}

    std::size_t size() const { return m_nCount; }
    std::size_t capacity() const { return m_nCapacity; }
    bool empty() const { return m_nCount == 0; }
    bool full() const { return m_nCount >= m_nCapacity; }
    void clear() { m_nCount = 0; }
    short* base() const { return m_ps; }

    bool push(int x, int y)
    {
        if (m_nCount >= m_nCapacity)
            return false;
        short* e = m_ps + m_nCount * N;
        e[0] = static_cast<short>(x);
        e[1] = static_cast<short>(y);
        if (N == 3)
            e[N - 1] = 0;
        ++m_nCount;
        return true;
    }
    bool push(int x, int y, int value)
    {
        static_assert(N == 3, "a value needs (x, y, value) entries");
        if (m_nCount >= m_nCapacity)
            return false;
        short* e = m_ps + m_nCount * N;
        e[0] = static_cast<short>(x);
        e[1] = static_cast<short>(y);
        e[2] = static_cast<short>(value);
        ++m_nCount;
        return true;
    }
    // Takes the last entry; false when empty.
    bool pop(int& x, int& y)
    {
        if (m_nCount == 0)
            return false;
        --m_nCount;
        const short* e = m_ps + m_nCount * N;
        x = e[0];
        y = e[1];
        return true;
    }
    bool pop(int& x, int& y, int& value)
    {
        static_assert(N == 3, "a value needs (x, y, value) entries");
        if (!pop(x, y))
            return false;
        value = m_ps[m_nCount * N + 2];
        return true;
    }

    int x(std::size_t i) const { return m_ps[i * N]; }
    int y(std::size_t i) const { return m_ps[i * N + 1]; }
    // The value as stored (16 bits); read it as unsigned short where labels run to 65535.
    short value(std::size_t i) const { return m_ps[i * N + N - 1]; }
    void setValue(std::size_t i, int v) { m_ps[i * N + N - 1] = static_cast<short>(v); }
    short* entry(std::size_t i) const { return m_ps + i * N; }

private:
    short* m_ps = nullptr;
    std::size_t m_nCapacity = 0;
    std::size_t m_nCount = 0;
};

using FillStack = PointList<2>;
using FillStack3 = PointList<3>;

// ---------------------------------------------------------------------------
// Neighbours

// The fixed 4-neighbour order: (x, y + 1), (x - 1, y), (x + 1, y), (x, y - 1).
constexpr int g_anNeighbour4Dx[4] = {0, -1, 1, 0};
constexpr int g_anNeighbour4Dy[4] = {1, 0, 0, -1};

// Calls fn(nx, ny) for each 4-neighbour inside w x h, in the fixed order.
template <typename Fn>
inline void forNeighbours4(int x, int y, int w, int h, Fn fn)
{
    if (y + 1 < h) fn(x, y + 1);
    if (x > 0) fn(x - 1, y);
    if (x + 1 < w) fn(x + 1, y);
    if (y > 0) fn(x, y - 1);
}

// The same inside a rectangle.
template <typename Fn>
inline void forNeighbours4(int x, int y, const PixelRect& r, Fn fn)
{
    if (y + 1 <= r.y1) fn(x, y + 1);
    if (x - 1 >= r.x0) fn(x - 1, y);
    if (x + 1 <= r.x1) fn(x + 1, y);
    if (y - 1 >= r.y0) fn(x, y - 1);
}

// Number of 4-neighbours inside w x h for which isSet(nx, ny) holds.
template <typename Pred>
inline int countNeighbours4(int x, int y, const PixelRect& r, Pred isSet)
{
    int n = 0;
    forNeighbours4(x, y, r, [&](int nx, int ny) { n += isSet(nx, ny) ? 1 : 0; });
    return n;
}

// 8-neighbour code: one bit per neighbour inside the rectangle for which
// isSet(nx, ny) holds: bit 0 (x-1, y-1), 1 (x, y-1), 2 (x+1, y-1), 3 (x-1, y),
// 4 (x+1, y), 5 (x-1, y+1), 6 (x, y+1), 7 (x+1, y+1).
constexpr int g_anNeighbour8Dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int g_anNeighbour8Dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

template <typename Pred>
inline int neighbourCode8(int x, int y, const PixelRect& r, Pred isSet)
{
    int nCode = 0;
    for (int k = 0; k < 8; ++k)
    {
        const int nx = x + g_anNeighbour8Dx[k];
        const int ny = y + g_anNeighbour8Dy[k];
        if (r.contains(nx, ny) && isSet(nx, ny))
            nCode |= 1 << k;
    }
    return nCode;
}

template <typename Pred>
inline int neighbourCode8(int x, int y, int w, int h, Pred isSet)
{
    return neighbourCode8(x, y, PixelRect::whole(w, h), isSet);
}

// Fast form for a pixel at least one pixel away from every image edge: p
// points at the pixel, isSet(value) tests a neighbour's value.
template <typename T, typename Pred>
inline int neighbourCode8Inner(const T* p, std::ptrdiff_t stride, Pred isSet)
{
    const T* u = p - stride;
    const T* d = p + stride;
    return (isSet(u[-1]) ? 1 : 0) | (isSet(u[0]) ? 2 : 0) | (isSet(u[1]) ? 4 : 0) | (isSet(p[-1]) ? 8 : 0) |
           (isSet(p[1]) ? 16 : 0) | (isSet(d[-1]) ? 32 : 0) | (isSet(d[0]) ? 64 : 0) | (isSet(d[1]) ? 128 : 0);
}

} // namespace Nivo

#endif
