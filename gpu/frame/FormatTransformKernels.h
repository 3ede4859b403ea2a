/*
 * Converts images on the GPU: packed YUV 4:2:2 to 24-bit BGR or 8-bit gray, BGR to gray and back,
 * and Bayer mosaics to gray or 24-bit colour through a gamma and gain table. Each conversion has a
 * per-pixel or per-pair body (a struct with a static run) and a host frame. The frame checks its
 * input, builds a grid, borrows device slots, copies the source in (and the destination too when
 * it holds bytes the body does not write), launches through the launcher policy and copies the
 * whole destination back. For Bayer input the body fills only interior pixels, and bayerFillBorder
 * completes the border on the host after the copy back.
 */
#ifndef FORMATTRANSFORMKERNELS_H
#define FORMATTRANSFORMKERNELS_H

// Bodies and frames of the format conversions.

#include <string.h>

#include "GpuFrame.h"

namespace LumoFormat
{
// ---- packed YUV 4:2:2 ----

struct YuvParams
{
    const unsigned char* src;       // 4 bytes a pixel pair
    unsigned char* dst;
    // Set to pixels / 2 by yuv422Packed; the source holds exactly pairs * 4 bytes.
    long long pairs;                // whole pixel pairs
    long long pixels;
    // Destination row length in bytes; the source has no row padding, because pixel n is found
    // only from its running index.
    size_t dstStride;
    int w;
    // Always 0..3, checked by yuv422Packed; unpackPair maps 3 through its default branch.
    int layout;
};

// Lumas and chroma of one pair by layout (0 YUYV, 1 YVYU, 2 VYUY, 3 UYVY).
LUMO_HD void unpackPair(const unsigned char* b, int layout, int& y0, int& y1, int& u, int& v)
{
    switch (layout)
    {
    case 0:
        y0 = b[0]; u = b[1]; y1 = b[2]; v = b[3];
        break;
    case 1:
        y0 = b[0]; v = b[1]; y1 = b[2]; u = b[3];
        break;
    case 2:
        v = b[0]; y1 = b[1]; u = b[2]; y0 = b[3];
        break;
    default:
        u = b[0]; y1 = b[1]; v = b[2]; y0 = b[3];
        break;
    }
}

// Unlimited red, green and blue of one luma, per-mille coefficients.
LUMO_HD void yuvToRgb(int y, int u, int v, int& r, int& g, int& b)
{
    // Works in thousandths and divides once at the end; the results may fall outside 0..255 and
    // are limited by the callers. Example: y = 235, u = v = 128 gives c = 254916, d = e = 0, so r
    // = g = b = 254.
    const int c = 1164 * (y - 16);
    const int d = v - 128;
    const int e = u - 128;
    r = (c + 1159 * d) / 1000;
    g = (c - 813 * d - 380 * e) / 1000;
    b = (c + 2018 * e) / 1000;
}

// Linear pair index in a one-dimensional grid of square e x e blocks, where by is always 0: a
// block covers e * e pairs. Example with e = 16: bx = 2, ty = 3, tx = 5 gives (32 + 3) * 16 + 5 =
// 565.
LUMO_HD long long pairOfThread(const LumoIdx& idx)
{
    return ((long long)idx.bx * idx.bdx + idx.ty) * idx.bdx + idx.tx;
}

LUMO_HD void yuvPixelToDIB(const YuvParams& p, long long n, int y, int u, int v)
{
    int r, g, b;
    yuvToRgb(y, u, v, r, g, b);
    // Row and column come from the running pixel index, so a pair may span the end of one row and
    // the start of the next. Example: w = 5, n = 7 gives row 1, column 2. Bytes are stored blue,
    // green, red.
    unsigned char* pix = p.dst + size_t(n / p.w) * p.dstStride + size_t(n % p.w) * 3;
    pix[0] = (unsigned char)LumoGpu::clampInt(b, 0, 255);
    pix[1] = (unsigned char)LumoGpu::clampInt(g, 0, 255);
    pix[2] = (unsigned char)LumoGpu::clampInt(r, 0, 255);
}

LUMO_HD void yuvPixelToGray(const YuvParams& p, long long n, int y, int u, int v)
{
    int r, g, b;
    yuvToRgb(y, u, v, r, g, b);
    // The unlimited r, g, b go into grayOf, and byteOf(double) truncates and limits the result to
    // 0..255.
    p.dst[size_t(n / p.w) * p.dstStride + size_t(n % p.w)] = LumoGpu::byteOf(LumoGpu::grayOf(b, g, r));
}

struct YUV422ToDIBBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const YuvParams& p)
    {
        const long long k = pairOfThread(idx);
        // Threads past the last whole pair, from rounding the grid up, do nothing.
        if (k >= p.pairs)
        {
            return;
        }
        int y0, y1, u, v;
        unpackPair(p.src + size_t(k) * 4, p.layout, y0, y1, u, v);
        // Both pixels of a pair share its u and v; pair k holds pixels 2k and 2k + 1.
        yuvPixelToDIB(p, 2 * k, y0, u, v);
        yuvPixelToDIB(p, 2 * k + 1, y1, u, v);
    }
};

struct YUV422ToGrayBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const YuvParams& p)
    {
        const long long k = pairOfThread(idx);
        if (k >= p.pairs)
        {
            return;
        }
        int y0, y1, u, v;
        unpackPair(p.src + size_t(k) * 4, p.layout, y0, y1, u, v);
        yuvPixelToGray(p, 2 * k, y0, u, v);
        yuvPixelToGray(p, 2 * k + 1, y1, u, v);
    }
};

// ---- colour to gray and back ----

struct DibGrayParams
{
    const unsigned char* src;
    unsigned char* dst;
    size_t srcStride;
    size_t dstStride;
    int w;
    int h;
};

struct DIBToGrayBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const DibGrayParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        // The two-dimensional grid is rounded up to whole blocks, so edge threads can fall outside
        // the image.
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        const unsigned char* pix = p.src + size_t(y) * p.srcStride + size_t(x) * 3;
        // pix[0] is blue in the BGR layout, which matches the b, g, r parameter order of grayOf.
        p.dst[size_t(y) * p.dstStride + x] = (unsigned char)(unsigned int)LumoGpu::grayOf(pix[0], pix[1], pix[2]);
    }
};

struct GrayToDIBBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const DibGrayParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        // The gray source is read with its own stride, which may be padded to four bytes when
        // aligned.
        const unsigned char g = p.src[size_t(y) * p.srcStride + x];
        unsigned char* pix = p.dst + size_t(y) * p.dstStride + size_t(x) * 3;
        pix[0] = g;
        pix[1] = g;
        pix[2] = g;
    }
};

// ---- Bayer mosaics ----

struct BayerParams
{
    const unsigned char* src;
    unsigned char* dst;
    const unsigned char* table;     // 256 gray entries, or 768: red, green, blue
    size_t srcStride;
    size_t dstStride;
    int w;
    int h;
    // Writes red first when true, blue first when false; only the colour body reads it.
    bool rgbOrder;
};

// Which estimate a site takes, by pattern and by the parity of its row and
// column (even/even, even/odd, odd/even, odd/odd): 0 blue site, 1 green site
// in a blue row, 2 green site in a red row, 3 red site.
LUMO_HD int bayerSiteKind(int pattern, int x, int y)
{
    int nCode;
    switch (pattern)
    {
    case 0:
        nCode = 0xE4;
        break;
    case 1:
        nCode = 0x1B;
        break;
    case 2:
        nCode = 0x4E;
        break;
    default:
        nCode = 0xB1;
        break;
    }
    // Row parity times two plus column parity picks one of four two-bit fields. Example: odd x,
    // even y gives shift 2, so bits 2 and 3 of nCode give the kind.
    return (nCode >> (2 * (((y & 1) << 1) | (x & 1)))) & 3;
}

// Red, green and blue of an interior pixel from its 3 x 3 neighbourhood.
LUMO_HD void bayerEstimate(const BayerParams& p, int pattern, int x, int y, int& r, int& gr, int& b)
{
    // Precondition from bayerInterior: 1 <= x <= w-2 and 1 <= y <= h-2, so all nine reads stay
    // inside the image.
    const unsigned char* up = p.src + size_t(y - 1) * p.srcStride;
    const unsigned char* mid = up + p.srcStride;
    const unsigned char* dn = mid + p.srcStride;
    const unsigned int c = mid[x];
    const unsigned int sumD = (unsigned int)up[x - 1] + up[x + 1] + dn[x - 1] + dn[x + 1];
    const unsigned int sumV = (unsigned int)up[x] + dn[x];
    const unsigned int sumH = (unsigned int)mid[x - 1] + mid[x + 1];
    // d is the mean of the four diagonals, cross the mean of the four orthogonal neighbours, v and
    // hh the vertical and horizontal pairs; all are truncated.
    const int d = int(sumD >> 2);
    const int cross = int((sumV + sumH) >> 2);
    const int v = int(sumV >> 1);
    const int hh = int(sumH >> 1);
    // Green at a green site is the mean of the centre and its four diagonals, which are also
    // green. Example: c = 100 and diagonals summing to 420 gives 520 / 5 = 104.
    const int f = int((c + sumD) / 5u);
    switch (bayerSiteKind(pattern, x, y))
    {
    case 0:
        r = d; gr = cross; b = int(c);
        break;
    case 1:
        r = v; gr = f; b = hh;
        break;
    case 2:
        r = hh; gr = f; b = v;
        break;
    default:
        r = int(c); gr = cross; b = d;
        break;
    }
}

LUMO_HD bool bayerInterior(const LumoIdx& idx, const BayerParams& p, int& x, int& y)
{
    x = LumoGpu::pixelX(idx);
    y = LumoGpu::pixelY(idx);
    // Border pixels lack a full 3 x 3 neighbourhood; they are left to bayerFillBorder.
    return x >= 1 && x <= p.w - 2 && y >= 1 && y <= p.h - 2;
}

template <int PATTERN>
struct BayerToGrayBlockT
{
    static LUMO_HD void run(const LumoIdx& idx, const BayerParams& p)
    {
        int x, y;
        if (!bayerInterior(idx, p, x, y))
        {
            return;
        }
        int r, gr, b;
        bayerEstimate(p, PATTERN, x, y, r, gr, b);
        // The weights sum to 1000 and each estimate is at most 255, so the index stays in 0..255
        // of the 256-entry table.
        p.dst[size_t(y) * p.dstStride + x] = p.table[(299 * r + 587 * gr + 114 * b) / 1000];
    }
};

template <int PATTERN>
struct BayerToColor24BlockT
{
    static LUMO_HD void run(const LumoIdx& idx, const BayerParams& p)
    {
        int x, y;
        if (!bayerInterior(idx, p, x, y))
        {
            return;
        }
        int r, gr, b;
        bayerEstimate(p, PATTERN, x, y, r, gr, b);
        unsigned char* pix = p.dst + size_t(y) * p.dstStride + size_t(x) * 3;
        // The colour table holds red at 0..255, green at 256..511 and blue at 512..767.
        const unsigned char ucR = p.table[r];
        const unsigned char ucG = p.table[256 + gr];
        const unsigned char ucB = p.table[512 + b];
        pix[0] = p.rgbOrder ? ucR : ucB;
        pix[1] = ucG;
        pix[2] = p.rgbOrder ? ucB : ucR;
    }
};

typedef BayerToGrayBlockT<0> BayerToGrayBlockT0;
typedef BayerToGrayBlockT<1> BayerToGrayBlockT1;
typedef BayerToGrayBlockT<2> BayerToGrayBlockT2;
typedef BayerToGrayBlockT<3> BayerToGrayBlockT3;
typedef BayerToColor24BlockT<0> BayerToColor24BlockT0;
typedef BayerToColor24BlockT<1> BayerToColor24BlockT1;
typedef BayerToColor24BlockT<2> BayerToColor24BlockT2;
typedef BayerToColor24BlockT<3> BayerToColor24BlockT3;

inline float limitValue(float v, float lo, float hi)
{
    // Written as a negated comparison so that NaN also yields lo.
    if (!(v >= lo))
    {
        return lo;
    }
    return v > hi ? hi : v;
}

// Gamma table of the gray conversion (gamma limited to 0.01..10).
inline void bayerGrayTable(float gamma, unsigned char* table)
{
    gamma = limitValue(gamma, 0.01f, 10.0f);
    for (int i = 0; i < 256; ++i)
    {
        // The gray table applies the gamma without gain; the product with 255 is truncated.
        // Example: gamma 1 maps each i to itself, give or take rounding of the float product.
        table[i] = (unsigned char)(unsigned int)(powf(float(i) / 255.0f, gamma) * 255.0f);
    }
}

// Red, green and blue tables of the colour conversion (768 bytes).
inline void bayerColorTable(float gamma, float gainR, float gainG, float gainB, unsigned char* table)
{
    gamma = limitValue(gamma, 0.01f, 10.0f);
    const float afGain[3] = {limitValue(gainR, 0.1f, 10.0f), limitValue(gainG, 0.1f, 10.0f),
                             limitValue(gainB, 0.1f, 10.0f)};
    for (int i = 0; i < 256; ++i)
    {
        const float p = powf(float(i) / 255.0f, gamma) * 255.0f;
        for (int c = 0; c < 3; ++c)
        {
            const int v = int(p * afGain[c]);
            // Any product from 255 up stores 255. Example: gamma 1, gain 2, i = 200 gives v = 400,
            // stored as 255.
            table[c * 256 + i] = (unsigned char)(v > 254 ? 255 : v);
        }
    }
}

// Border of a Bayer result: rows 0 and h-1 from their neighbours, then the
// first and last pixel of every row.
inline void bayerFillBorder(unsigned char* dst, size_t stride, int w, int h, int pixBytes)
{
    const size_t nRow = size_t(w) * pixBytes;
    // Rows 0 and h-1 copy rows 1 and h-2 whole. Requires h >= 3, so the source rows are interior
    // rows written by the kernel.
    memcpy(dst, dst + stride, nRow);
    memcpy(dst + size_t(h - 1) * stride, dst + size_t(h - 2) * stride, nRow);
    // Runs after the row copies and over every row, so the corners take interior values. Example:
    // pixel (0, 0) gets row 0's pixel 1, which came from row 1's pixel 1.
    for (int y = 0; y < h; ++y)
    {
        unsigned char* row = dst + size_t(y) * stride;
        memcpy(row, row + pixBytes, pixBytes);
        memcpy(row + size_t(w - 1) * pixBytes, row + size_t(w - 2) * pixBytes, pixBytes);
    }
}

// ---- frames ----

// Copies the destination in first when its rows carry padding the kernel
// does not write, so the padding comes back as it was.
inline bool keepPadding(LumoGpu::Slots& slots, unsigned char* dev, const unsigned char* host, size_t stride,
                        size_t rowBytes, int h)
{
    if (stride == rowBytes)
    {
        // Without padding, the body writes every byte the frame reads back, or the frame
        // overwrites those bytes later, so no upload is needed.
        return true;
    }
    return slots.toDevice(dev, host, stride * size_t(h));
}

template <class L>
bool yuv422Packed(CUDA_Arithm& env, L& launcher, bool gray, bool aligned, int layout, const unsigned char* src,
                  unsigned char* dst, int w, int h)
{
    // Layout must be one of the four orders unpackPair knows.
    if (src == nullptr || dst == nullptr || w < 1 || h < 1 || layout < 0 || layout > 3)
    {
        return false;
    }
    YuvParams p;
    p.pixels = (long long)w * h;
    // Whole groups only: a lone last pixel (odd pixel count) has no group
    // behind it and stays as it was.
    p.pairs = p.pixels / 2;
    p.w = w;
    p.layout = layout;
    p.dstStride = gray ? LumoGpu::gray8Stride(w, aligned) : LumoGpu::dibStride(w);
    const size_t nRowBytes = gray ? size_t(w) : size_t(w) * 3;
    LumoGrid grid;
    // Fails when pairs is 0, i.e. a one-pixel image, since gridForCount rejects a zero count.
    if (!LumoGpu::gridForCount(env, p.pairs, grid))
    {
        return false;
    }
    LumoGpu::Slots slots(env);
    // The source is taken as pairs * 4 bytes; with an odd pixel count the host buffer's last pixel
    // is not read.
    const size_t nSrcBytes = size_t(p.pairs) * 4;
    const size_t nDstBytes = p.dstStride * size_t(h);
    unsigned char* dSrc = slots.request<unsigned char>(nSrcBytes);
    unsigned char* dDst = slots.request<unsigned char>(nDstBytes);
    if (!slots.ok() || !slots.toDevice(dSrc, src, nSrcBytes))
    {
        return false;
    }
    // An odd pixel count uploads the whole destination so the unwritten last pixel keeps its host
    // value; otherwise only padded rows need the upload.
    if ((p.pixels & 1) != 0 ? !slots.toDevice(dDst, dst, nDstBytes)
                            : !keepPadding(slots, dDst, dst, p.dstStride, nRowBytes, h))
    {
        return false;
    }
    p.src = dSrc;
    p.dst = dDst;
    const bool bLaunched = gray ? launcher.template launch<YUV422ToGrayBlock>(grid, p)
                                : launcher.template launch<YUV422ToDIBBlock>(grid, p);
    // The whole destination, padding included, is copied back; on any earlier failure dst is left
    // untouched.
    return bLaunched && slots.toHost(dst, dDst, nDstBytes);
}

template <class L>
bool dibGray(CUDA_Arithm& env, L& launcher, bool toGray, bool aligned, const unsigned char* src,
             unsigned char* dst, int w, int h)
{
    LumoGrid grid;
    // gridFor rejects w or h below 1 and an unusable environment.
    if (src == nullptr || dst == nullptr || !LumoGpu::gridFor(env, w, h, grid))
    {
        return false;
    }
    DibGrayParams p;
    p.w = w;
    p.h = h;
    const size_t nGrayStride = LumoGpu::gray8Stride(w, aligned);
    const size_t nDibStride = LumoGpu::dibStride(w);
    // BGR rows are always padded to four bytes; gray rows only when aligned.
    p.srcStride = toGray ? nDibStride : nGrayStride;
    p.dstStride = toGray ? nGrayStride : nDibStride;
    const size_t nRowBytes = toGray ? size_t(w) : size_t(w) * 3;
    LumoGpu::Slots slots(env);
    unsigned char* dSrc = slots.request<unsigned char>(p.srcStride * size_t(h));
    unsigned char* dDst = slots.request<unsigned char>(p.dstStride * size_t(h));
    if (!slots.ok() || !slots.toDevice(dSrc, src, p.srcStride * size_t(h))
        || !keepPadding(slots, dDst, dst, p.dstStride, nRowBytes, h))
    {
        return false;
    }
    p.src = dSrc;
    p.dst = dDst;
    const bool bLaunched = toGray ? launcher.template launch<DIBToGrayBlock>(grid, p)
                                  : launcher.template launch<GrayToDIBBlock>(grid, p);
    return bLaunched && slots.toHost(dst, dDst, p.dstStride * size_t(h));
}

template <class L, template <int> class K>
bool launchPattern(L& launcher, int pattern, const LumoGrid& grid, const BayerParams& p)
{
    // Turns the run-time pattern into one of the four compiled instances; any other value launches
    // nothing.
    switch (pattern)
    {
    case 0:
        return launcher.template launch<K<0>>(grid, p);
    case 1:
        return launcher.template launch<K<1>>(grid, p);
    case 2:
        return launcher.template launch<K<2>>(grid, p);
    case 3:
        return launcher.template launch<K<3>>(grid, p);
    default:
        return false;
    }
}

template <class L>
bool bayer(CUDA_Arithm& env, L& launcher, bool colour, int pattern, bool rgbOrder, const unsigned char* src,
           int srcStride, unsigned char* dst, int dstStride, int w, int h, const unsigned char* table)
{
    const int nPixBytes = colour ? 3 : 1;
    // At least 3 x 3 so an interior exists and bayerFillBorder has rows 1 and h-2; the strides
    // must cover one row of each format.
    if (src == nullptr || dst == nullptr || w < 3 || h < 3 || pattern < 0 || pattern > 3 || srcStride < w
        || (long long)dstStride < (long long)w * nPixBytes)
    {
        return false;
    }
    LumoGrid grid;
    if (!LumoGpu::gridFor(env, w, h, grid))
    {
        return false;
    }
    BayerParams p;
    p.w = w;
    p.h = h;
    p.srcStride = size_t(srcStride);
    p.dstStride = size_t(dstStride);
    p.rgbOrder = rgbOrder;
    // Must match the table built by the public wrapper: 256 entries for gray, 768 for colour.
    const size_t nTable = colour ? 768 : 256;
    LumoGpu::Slots slots(env);
    unsigned char* dSrc = slots.request<unsigned char>(p.srcStride * size_t(h));
    unsigned char* dDst = slots.request<unsigned char>(p.dstStride * size_t(h));
    unsigned char* dTable = slots.request<unsigned char>(nTable);
    if (!slots.ok() || !slots.toDevice(dSrc, src, p.srcStride * size_t(h))
        || !slots.toDevice(dTable, table, nTable)
        || !keepPadding(slots, dDst, dst, p.dstStride, size_t(w) * nPixBytes, h))
    {
        return false;
    }
    p.src = dSrc;
    p.dst = dDst;
    p.table = dTable;
    const bool bLaunched = colour ? launchPattern<L, BayerToColor24BlockT>(launcher, pattern, grid, p)
                                  : launchPattern<L, BayerToGrayBlockT>(launcher, pattern, grid, p);
    // On a failed launch or copy the border is not filled and the partial result may already be in
    // dst.
    if (!bLaunched || !slots.toHost(dst, dDst, p.dstStride * size_t(h)))
    {
        return false;
    }
    // Done on the host after the copy back, so border pixels never depend on what the device left
    // unwritten.
    bayerFillBorder(dst, p.dstStride, w, h, nPixBytes);
    return true;
}

// The operations as the twins offer them.

template <class L>
void YUV422PackedToDIB(CUDA_Arithm& env, L& launcher, int layout, const unsigned char* src, unsigned char* dst,
                       int w, int h)
{
    // The aligned flag does not matter for BGR rows, which dibStride always pads.
    yuv422Packed(env, launcher, false, false, layout, src, dst, w, h);
}

template <class L>
void YUV422PackedToGray8(CUDA_Arithm& env, L& launcher, bool aligned, int layout, const unsigned char* src,
                         unsigned char* dst, int w, int h)
{
    yuv422Packed(env, launcher, true, aligned, layout, src, dst, w, h);
}

template <class L>
void DIBToGray8(CUDA_Arithm& env, L& launcher, bool aligned, const unsigned char* src, unsigned char* dst, int w,
                int h)
{
    dibGray(env, launcher, true, aligned, src, dst, w, h);
}

template <class L>
void Gray8ToDIB(CUDA_Arithm& env, L& launcher, bool aligned, const unsigned char* src, unsigned char* dst, int w,
                int h)
{
    dibGray(env, launcher, false, aligned, src, dst, w, h);
}

template <class L>
void BayerToGray(CUDA_Arithm& env, L& launcher, int pattern, const unsigned char* src, int srcStride,
                 unsigned char* dst, int dstStride, int w, int h, float gamma)
{
    // Rejects unusable input before building the table; bayer checks the same conditions again.
    if (w < 3 || h < 3 || pattern < 0 || pattern > 3 || !env.IsUseCUDA())
    {
        return;
    }
    unsigned char auchTable[256];
    bayerGrayTable(gamma, auchTable);
    bayer(env, launcher, false, pattern, false, src, srcStride, dst, dstStride, w, h, auchTable);
}

template <class L>
void BayerToColor24(CUDA_Arithm& env, L& launcher, int pattern, bool rgbOrder, const unsigned char* src,
                    int srcStride, unsigned char* dst, int dstStride, int w, int h, float gamma, float gainR,
                    float gainG, float gainB)
{
    if (w < 3 || h < 3 || pattern < 0 || pattern > 3 || !env.IsUseCUDA())
    {
        return;
    }
    unsigned char auchTable[768];
    bayerColorTable(gamma, gainR, gainG, gainB, auchTable);
    bayer(env, launcher, true, pattern, rgbOrder, src, srcStride, dst, dstStride, w, h, auchTable);
}
}

#endif
