#ifndef TONETOOLSKERNELS_H
#define TONETOOLSKERNELS_H

// Bodies and frames of the gray warps, resize, rotated patch and
// quadrilateral correction. Gray planes are rows of exactly w bytes.

#include <string.h>

#include "GpuFrame.h"

namespace LumoTone
{
// ---- common arithmetic ----

// Bilinear sample of a plane at integer parts (iu, iv) with fractions
// (fu, fv): the lower-left product first, then the other three added fused;
// dx and dy are the steps to the right and lower neighbours.
LUMO_HD unsigned char bilinear(const unsigned char* src, size_t stride, int iu, int iv, float fu, float fv, int dx,
                               size_t dy)
{
    const unsigned char* p = src + size_t(iv) * stride + size_t(iu);
    const float gu = 1.0f - fu;
    const float gv = 1.0f - fv;
    const float w00 = gu * gv;
    const float w01 = gu * fv;
    const float w10 = fu * gv;
    const float w11 = fu * fv;
    float s = w01 * float(p[dy]);
    s = LumoGpu::fusedMulAdd(w00, float(p[0]), s);
    s = LumoGpu::fusedMulAdd(w10, float(p[dx]), s);
    s = LumoGpu::fusedMulAdd(w11, float(p[dy + size_t(dx)]), s);
    return LumoGpu::byteOf(s);
}

// True when (u, v) truncates into 0 <= iu < w-1, 0 <= iv < h-1 (NaN: false).
LUMO_HD bool innerPoint(float u, float v, int w, int h)
{
    return u > -1.0f && v > -1.0f && u < float(w - 1) && v < float(h - 1);
}

// Sample of every channel at a point innerPoint accepted: a plane (ch 1) or
// interleaved blue, green, red (ch 3), rows of stride bytes.
LUMO_HD void sampleInner(unsigned char* out, const unsigned char* src, size_t stride, int ch, float u, float v)
{
    const int iu = int(u);
    const int iv = int(v);
    for (int c = 0; c < ch; ++c)
    {
        out[c] = bilinear(src + c, stride, iu * ch, iv, u - float(iu), v - float(iv), ch, stride);
    }
}

// Row stride of an image of width w and ch channels: a plane's rows are w
// bytes, a colour image's are a DIB's.
LUMO_HD size_t rowBytes(int w, int ch)
{
    return ch == 1 ? size_t(w) : LumoGpu::dibStride(w);
}

// ---- projective warps ----

struct WarpParams
{
    unsigned char* dst;
    const unsigned char* src;
    const char* mask;   // one byte per tile of scale x scale pixels (two-size form)
    const float* m;     // 9 floats, column-major, destination to source
    int dw;
    int dh;
    int sw;
    int sh;
    int maskW;
    int maskH;
    int scale;
    int ch;     // 1 (plane) or 3 (colour)
};

// Source position of destination pixel (x, y); false where the denominator
// is at most 0.00001 in size.
LUMO_HD bool warpPoint(const float* m, int x, int y, float& u, float& v)
{
    const float fx = float(x);
    const float fy = float(y);
    const float den = LumoGpu::fusedMulAdd(m[2], fx, m[5] * fy) + m[8];
    if (fabs(double(den)) <= 0.00001)
    {
        return false;
    }
    u = LumoGpu::fastDiv(LumoGpu::fusedMulAdd(m[0], fx, m[3] * fy) + m[6], den);
    v = LumoGpu::fastDiv(LumoGpu::fusedMulAdd(m[1], fx, m[4] * fy) + m[7], den);
    return true;
}

LUMO_HD void warpPixel(const WarpParams& p, int x, int y)
{
    float u;
    float v;
    if (!warpPoint(p.m, x, y, u, v) || !innerPoint(u, v, p.sw, p.sh))
    {
        return;
    }
    sampleInner(p.dst + size_t(y) * rowBytes(p.dw, p.ch) + size_t(x) * p.ch, p.src, rowBytes(p.sw, p.ch), p.ch, u,
                v);
}

// One size: every destination pixel.
struct transformGray8Block
{
    static LUMO_HD void run(const LumoIdx& idx, const WarpParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.dw || y >= p.dh)
        {
            return;
        }
        warpPixel(p, x, y);
    }
};

// Two sizes: only the pixels of the tiles the mask marks.
struct transformGray8Block1
{
    static LUMO_HD void run(const LumoIdx& idx, const WarpParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.dw || y >= p.dh)
        {
            return;
        }
        const int tx = x / p.scale;
        const int ty = y / p.scale;
        if (tx >= p.maskW || ty >= p.maskH || p.mask[size_t(ty) * p.maskW + tx] == 0)
        {
            return;
        }
        warpPixel(p, x, y);
    }
};

template <class L>
void transform(CUDA_Arithm& env, L& launcher, unsigned char* dst, int dw, int dh, const unsigned char* src, int sw,
               int sh, const char* mask, int maskW, int maskH, int scale, const float* m, int ch = 1)
{
    LumoGrid grid;
    if (dst == nullptr || src == nullptr || m == nullptr || sw < 1 || sh < 1 || (ch != 1 && ch != 3)
        || (mask != nullptr && (maskW < 1 || maskH < 1 || scale < 1)) || !LumoGpu::gridFor(env, dw, dh, grid))
    {
        return;
    }
    const size_t nDst = rowBytes(dw, ch) * size_t(dh);
    const size_t nSrc = rowBytes(sw, ch) * size_t(sh);
    const size_t nMask = mask != nullptr ? size_t(maskW) * size_t(maskH) : 0;
    LumoGpu::Slots slots(env);
    WarpParams p;
    p.dst = slots.request<unsigned char>(nDst);
    unsigned char* dSrc = slots.request<unsigned char>(nSrc);
    char* dMask = mask != nullptr ? slots.request<char>(nMask) : nullptr;
    float* dM = slots.request<float>(9 * sizeof(float));
    if (!slots.ok() || !slots.toDevice(p.dst, dst, nDst) || !slots.toDevice(dSrc, src, nSrc)
        || (mask != nullptr && !slots.toDevice(dMask, mask, nMask)) || !slots.toDevice(dM, m, 9 * sizeof(float)))
    {
        return;
    }
    p.src = dSrc;
    p.mask = dMask;
    p.m = dM;
    p.dw = dw;
    p.dh = dh;
    p.sw = sw;
    p.sh = sh;
    p.maskW = maskW;
    p.maskH = maskH;
    p.scale = scale;
    p.ch = ch;
    const bool bOk = mask != nullptr ? launcher.template launch<transformGray8Block1>(grid, p)
                                     : launcher.template launch<transformGray8Block>(grid, p);
    if (bOk)
    {
        slots.toHost(dst, p.dst, nDst);
    }
}

// ---- bilinear resize ----

// The frame of an operation that writes every destination pixel it samples
// into a destination filled with one byte (a colour image's row padding
// comes back as that byte): slots for destination and source, one launch,
// the destination copied back.
template <class K, class L, class P>
void resampleFilled(CUDA_Arithm& env, L& launcher, const LumoGrid& grid, P p, unsigned char* dst,
                    const unsigned char* src, size_t nDst, size_t nSrc, unsigned char fill)
{
    LumoGpu::Slots slots(env);
    p.dst = slots.template request<unsigned char>(nDst);
    unsigned char* dSrc = slots.template request<unsigned char>(nSrc);
    if (!slots.ok() || !slots.fill(p.dst, fill, nDst) || !slots.toDevice(dSrc, src, nSrc))
    {
        return;
    }
    p.src = dSrc;
    if (launcher.template launch<K>(grid, p))
    {
        slots.toHost(dst, p.dst, nDst);
    }
}

struct ResizeParams
{
    unsigned char* dst;
    const unsigned char* src;
    int dw;
    int dh;
    int sw;
    int sh;
    int ch;
};

struct scaleTwoLinearBlockGray8
{
    static LUMO_HD void run(const LumoIdx& idx, const ResizeParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.dw || y >= p.dh)
        {
            return;
        }
        const float u = LumoGpu::fastDiv(float(x), float(p.dw)) * float(p.sw);
        const float v = LumoGpu::fastDiv(float(y), float(p.dh)) * float(p.sh);
        int iu = int(u);
        int iv = int(v);
        const float fu = u - float(iu);
        const float fv = v - float(iv);
        // A source of one column (row) pairs it with itself.
        const int nLastX = p.sw > 1 ? p.sw - 2 : 0;
        const int nLastY = p.sh > 1 ? p.sh - 2 : 0;
        iu = iu > nLastX ? nLastX : iu;
        iv = iv > nLastY ? nLastY : iv;
        const size_t nSrcStride = rowBytes(p.sw, p.ch);
        unsigned char* out = p.dst + size_t(y) * rowBytes(p.dw, p.ch) + size_t(x) * p.ch;
        for (int c = 0; c < p.ch; ++c)
        {
            out[c] = bilinear(p.src + c, nSrcStride, iu * p.ch, iv, fu, fv, p.sw > 1 ? p.ch : 0,
                              p.sh > 1 ? nSrcStride : 0);
        }
    }
};

template <class L>
void scaleTwoLinear(CUDA_Arithm& env, L& launcher, unsigned char* dst, const unsigned char* src, const int* dstSize,
                    const int* srcSize, int ch = 1)
{
    LumoGrid grid;
    if (dst == nullptr || src == nullptr || dstSize == nullptr || srcSize == nullptr || srcSize[0] < 1
        || srcSize[1] < 1 || (ch != 1 && ch != 3) || !LumoGpu::gridFor(env, dstSize[0], dstSize[1], grid))
    {
        return;
    }
    ResizeParams p;
    p.dw = dstSize[0];
    p.dh = dstSize[1];
    p.sw = srcSize[0];
    p.sh = srcSize[1];
    p.ch = ch;
    resampleFilled<scaleTwoLinearBlockGray8>(env, launcher, grid, p, dst, src, rowBytes(p.dw, ch) * size_t(p.dh),
                                              rowBytes(p.sw, ch) * size_t(p.sh), 128);
}

// ---- rotated patch ----

struct SubParams
{
    unsigned char* dst;
    const unsigned char* src;
    int sw;
    int sh;
    int dw;
    int dh;
    float cx;
    float cy;
    float s;
    float c;
    int ch;
};

struct getSubGray8Block
{
    static LUMO_HD void run(const LumoIdx& idx, const SubParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.dw || y >= p.dh)
        {
            return;
        }
        const float fp = float(x) - float(p.dw - 1) * 0.5f;
        const float fq = float(y) - float(p.dh - 1) * 0.5f;
        const float u = (fp * p.c - fq * p.s) + p.cx;
        const float v = LumoGpu::fusedMulAdd(fp, p.s, fq * p.c) + p.cy;
        if (innerPoint(u, v, p.sw, p.sh))
        {
            sampleInner(p.dst + size_t(y) * rowBytes(p.dw, p.ch) + size_t(x) * p.ch, p.src, rowBytes(p.sw, p.ch),
                        p.ch, u, v);
        }
    }
};

template <class L>
void getSub(CUDA_Arithm& env, L& launcher, const unsigned char* src, int sw, int sh, unsigned char* dst, int dw,
            int dh, int cx, int cy, float angleDeg, int ch = 1)
{
    LumoGrid grid;
    if (src == nullptr || dst == nullptr || sw < 1 || sh < 1 || (ch != 1 && ch != 3)
        || !LumoGpu::gridFor(env, dw, dh, grid))
    {
        return;
    }
    SubParams p;
    const float a = angleDeg / 180.0f * 3.1415925f;
    p.s = sinf(a);
    p.c = cosf(a);
    p.sw = sw;
    p.sh = sh;
    p.dw = dw;
    p.dh = dh;
    p.cx = float(cx);
    p.cy = float(cy);
    p.ch = ch;
    resampleFilled<getSubGray8Block>(env, launcher, grid, p, dst, src, rowBytes(dw, ch) * size_t(dh),
                                     rowBytes(sw, ch) * size_t(sh), 0);
}

// ---- quadrilateral correction ----

// The parameter block of one pair, in this order: destination steps
// D01/nx, D12/ny, D32/nx, D03/ny; source steps L01/nx, L12/ny, L32/nx,
// L03/ny; source unit vectors of the edges 0-1, 1-2, 3-2, 0-3; destination
// unit vectors of the same edges; the source corners; the destination corners.
enum
{
    CQ_DST_STEP = 0,
    CQ_SRC_STEP = 4,
    CQ_SRC_UNIT = 8,
    CQ_DST_UNIT = 16,
    CQ_SRC_CORNER = 24,
    CQ_DST_CORNER = 32,
    CQ_FLOATS = 40
};

struct CorrectParams
{
    unsigned char* dst;
    const unsigned char* src;
    unsigned int* claim;    // w x h claim bytes, in whole words
    const float* q;         // CQ_FLOATS
    int w;
    int h;
    int nx;
    int ny;
    int ch;
};

// Crossing of the lines p1-p2 and q1-q2; false when the determinant is below
// 1.2e-7 in size.
LUMO_HD bool crossLines(float p1x, float p1y, float p2x, float p2y, float q1x, float q1y, float q2x, float q2y,
                        float& ox, float& oy)
{
    const float det = (p1y - p2y) * (q2x - q1x) - (q1y - q2y) * (p2x - p1x);
    if (!(fabsf(det) >= 1.2e-7f))
    {
        return false;
    }
    const float m = q2y * q1x - q1y * q2x;
    const float o = p2y * p1x - p1y * p2x;
    ox = LumoGpu::fastDiv((p2x - p1x) * m - (q2x - q1x) * o, det);
    oy = LumoGpu::fastDiv(o * (q1y - q2y) - m * (p1y - p2y), det);
    return true;
}

// The point of a quadrilateral (corners c, unit vectors e, steps s) at the
// grid position: the line from corner 0 along edge 0-1 (at a) to corner 3
// along edge 3-2 (at b), crossed with the line from corner 1 along 1-2 (at
// c2) to corner 0 along 0-3 (at d).
LUMO_HD bool quadPoint(const float* corner, const float* unit, const float* step, float a, float b, float c2, float d,
                       float& ox, float& oy)
{
    const float ax = corner[0] + (a * step[0]) * unit[0];
    const float ay = corner[1] + (a * step[0]) * unit[1];
    const float bx = corner[6] + (b * step[2]) * unit[4];
    const float by = corner[7] + (b * step[2]) * unit[5];
    const float cx = corner[2] + (c2 * step[1]) * unit[2];
    const float cy = corner[3] + (c2 * step[1]) * unit[3];
    const float dx = corner[0] + (d * step[3]) * unit[6];
    const float dy = corner[1] + (d * step[3]) * unit[7];
    return crossLines(ax, ay, bx, by, cx, cy, dx, dy, ox, oy);
}

// The claim byte of a pixel: true when this thread set it. On the device the
// word holding the byte is changed with compare-and-swap.
LUMO_HD bool claimPixel(unsigned int* claim, size_t i)
{
#if defined(__CUDA_ARCH__)
    unsigned int* pWord = claim + i / 4;
    const unsigned int nBit = 1u << (8u * unsigned(i & 3));
    unsigned int nOld = *pWord;
    while ((nOld & (0xFFu * nBit)) == 0)
    {
        const unsigned int nSeen = atomicCAS(pWord, nOld, nOld | nBit);
        if (nSeen == nOld)
        {
            return true;
        }
        nOld = nSeen;
    }
    return false;
#else
    unsigned char* pByte = reinterpret_cast<unsigned char*>(claim) + i;
    if (*pByte != 0)
    {
        return false;
    }
    *pByte = 1;
    return true;
#endif
}

struct correctGray8Block
{
    static LUMO_HD void run(const LumoIdx& idx, const CorrectParams& p)
    {
        const int i = LumoGpu::pixelX(idx);
        const int j = LumoGpu::pixelY(idx);
        if (i >= p.nx || j >= p.ny)
        {
            return;
        }
        const float* q = p.q;
        const float fi = float(i);
        const float fj = float(j);
        float px;
        float py;
        if (!quadPoint(q + CQ_DST_CORNER, q + CQ_DST_UNIT, q + CQ_DST_STEP, fi, fi, fj, fj, px, py)
            || !(px > -1.0f && py > -1.0f && px < float(p.w) && py < float(p.h)))
        {
            return;
        }
        const int ix = int(px);
        const int iy = int(py);
        const size_t nAt = size_t(iy) * p.w + ix;
        if (reinterpret_cast<const unsigned char*>(p.claim)[nAt] != 0)
        {
            return;
        }
        const float fx = px - float(ix);
        const float fy = py - float(iy);
        const float* e = q + CQ_DST_UNIT;
        const float* s = q + CQ_DST_STEP;
        const float i1 = LumoGpu::fastDiv(fi * s[0] - (e[0] * fx + e[1] * fy), s[0]);
        const float j1 = LumoGpu::fastDiv(fj * s[1] - (e[2] * fx + e[3] * fy), s[1]);
        const float i2 = LumoGpu::fastDiv(fi * s[2] - (e[4] * fx + e[5] * fy), s[2]);
        const float j2 = LumoGpu::fastDiv(fj * s[3] - (e[6] * fx + e[7] * fy), s[3]);
        float qx;
        float qy;
        if (!quadPoint(q + CQ_SRC_CORNER, q + CQ_SRC_UNIT, q + CQ_SRC_STEP, i1, i2, j1, j2, qx, qy)
            || !claimPixel(p.claim, nAt))
        {
            return;
        }
        if (!(qx > -2.0f && qy > -2.0f && qx < float(p.w) && qy < float(p.h)))
        {
            return;
        }
        const int tx = int(qx);
        const int ty = int(qy);
        const int iu = LumoGpu::clampInt(tx, 0, p.w - 2);
        const int iv = LumoGpu::clampInt(ty, 0, p.h - 2);
        const size_t nStride = rowBytes(p.w, p.ch);
        const size_t nOff = size_t(iy) * nStride + size_t(ix) * p.ch;
        for (int c = 0; c < p.ch; ++c)
        {
            p.dst[nOff + c] = bilinear(p.src + c, nStride, iu * p.ch, iv, qx - float(tx), qy - float(ty), p.ch, nStride);
        }
    }
};

LUMO_HD float edgeLength(const float* quad, int a, int b)
{
    const float dx = quad[2 * b] - quad[2 * a];
    const float dy = quad[2 * b + 1] - quad[2 * a + 1];
    return sqrtf(dx * dx + dy * dy);
}

// Steps, unit vectors and corners of one quadrilateral (edge lengths len)
// into the parameter block.
inline void quadParams(const float* quad, bool bDst, float* block, int nx, int ny, const float* len)
{
    const int aEdge[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
    const float aCount[4] = {float(nx), float(ny), float(nx), float(ny)};
    float* step = block + (bDst ? CQ_DST_STEP : CQ_SRC_STEP);
    float* unit = block + (bDst ? CQ_DST_UNIT : CQ_SRC_UNIT);
    float* corner = block + (bDst ? CQ_DST_CORNER : CQ_SRC_CORNER);
    for (int k = 0; k < 4; ++k)
    {
        step[k] = len[k] / aCount[k];
        unit[2 * k] = (quad[2 * aEdge[k][1]] - quad[2 * aEdge[k][0]]) / len[k];
        unit[2 * k + 1] = (quad[2 * aEdge[k][1] + 1] - quad[2 * aEdge[k][0] + 1]) / len[k];
    }
    memcpy(corner, quad, 8 * sizeof(float));
}

template <class L>
void correct(CUDA_Arithm& env, L& launcher, const unsigned char* src, unsigned char* dst, int w, int h,
             const float* srcQuads, const float* dstQuads, int n, int ch = 1)
{
    LumoGrid grid;
    // A source below 2 x 2 has no bilinear neighbourhood: nothing is written.
    if (src == nullptr || dst == nullptr || srcQuads == nullptr || dstQuads == nullptr || n < 1 || w < 2 || h < 2
        || (ch != 1 && ch != 3) || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const size_t nClaim = (size_t(w) * size_t(h) + 3) & ~size_t(3);
    const size_t nPixels = rowBytes(w, ch) * size_t(h);
    LumoGpu::Slots slots(env);
    CorrectParams p;
    unsigned char* dSrc = slots.request<unsigned char>(nPixels);
    p.dst = slots.request<unsigned char>(nPixels);
    p.claim = slots.request<unsigned int>(nClaim);
    float* dBlock = slots.request<float>(CQ_FLOATS * sizeof(float));
    if (!slots.ok() || !slots.toDevice(dSrc, src, nPixels) || !slots.toDevice(p.dst, dst, nPixels)
        || !slots.fill(p.claim, 0, nClaim))
    {
        return;
    }
    p.src = dSrc;
    p.q = dBlock;
    p.w = w;
    p.h = h;
    p.ch = ch;
    for (int k = 0; k < n; ++k)
    {
        const float* sq = srcQuads + 8 * size_t(k);
        const float* dq = dstQuads + 8 * size_t(k);
        bool bInside = false;
        for (int c = 0; c < 4 && !bInside; ++c)
        {
            bInside = dq[2 * c] >= 0.0f && dq[2 * c] < float(w) && dq[2 * c + 1] >= 0.0f && dq[2 * c + 1] < float(h);
        }
        if (!bInside)
        {
            continue;
        }
        const float afSrcLen[4] = {edgeLength(sq, 0, 1), edgeLength(sq, 1, 2), edgeLength(sq, 3, 2),
                                   edgeLength(sq, 0, 3)};
        const float afDstLen[4] = {edgeLength(dq, 0, 1), edgeLength(dq, 1, 2), edgeLength(dq, 3, 2),
                                   edgeLength(dq, 0, 3)};
        for (int e = 0; e < 4; ++e)
        {
            // A short edge (or one not a number) stops the call: the
            // destination keeps what it held before.
            if (!(double(afSrcLen[e]) >= 0.01) || !(double(afDstLen[e]) >= 0.01))
            {
                return;
            }
        }
        const double dU = double(afDstLen[0] > afDstLen[2] ? afDstLen[0] : afDstLen[2]) / 0.99 + 1.0;
        const double dV = double(afDstLen[1] > afDstLen[3] ? afDstLen[1] : afDstLen[3]) / 0.99 + 1.0;
        LumoGrid pairGrid;
        if (!(dU < 1e9) || !(dV < 1e9) || !LumoGpu::gridFor(env, (long long)dU, (long long)dV, pairGrid))
        {
            return;
        }
        p.nx = int(dU);
        p.ny = int(dV);
        float afBlock[CQ_FLOATS];
        quadParams(dq, true, afBlock, p.nx, p.ny, afDstLen);
        quadParams(sq, false, afBlock, p.nx, p.ny, afSrcLen);
        if (!slots.toDevice(dBlock, afBlock, sizeof(afBlock))
            || !launcher.template launch<correctGray8Block>(pairGrid, p) || !launcher.synchronize())
        {
            return;
        }
    }
    slots.toHost(dst, p.dst, nPixels);
}
}

#endif
