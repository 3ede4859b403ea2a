/*
 * Two measures over 8-bit gray images run on the GPU, each made of a per-pixel kernel body and a
 * host template that copies data into device slots, launches and reads back. findCrackPoint turns
 * a nonzero mask into candidates (1). It runs findCrackPointBlock once per template over one
 * shared device mark buffer, so a pixel found (2) by any template stays found and is skipped by
 * later templates. It then writes a 0/1 mask of the found pixels back into mark. getClarity
 * box-shrinks the image with ZoomGrayBlock, cleans it with LumoDeNouse::cleanPhotoGrayBlock, then
 * sums squared neighbour differences with countClarityBlock into one 64-bit counter; each launch
 * reads the previous one's output, so the order and the synchronize calls between them are
 * required.
 */
#ifndef TONETOOLSMEASUREKERNELS_H
#define TONETOOLSMEASUREKERNELS_H

// Bodies and frames of the gray measures: crack points and sharpness.

#include <vector>

#include "DeNouseKernels.h"
#include "GpuFrame.h"

namespace LumoTone
{
// ---- crack points ----

struct CrackParams
{
    const unsigned char* src;
    unsigned char* mark;        // 1: candidate, 2: found
    // Cells coded 1 form the group whose mean is compared, and cells coded 2 and 3 form the two
    // groups that must both be brighter; any other code is ignored.
    const char* tmpl;           // the template of this launch, (2r+1)^2 bytes
    int w;
    int h;
    // Half side of the template; pixels closer than r to any image edge are never tested and end
    // as 0.
    int r;
    // Amount by which both the code-2 and the code-3 means must exceed the code-1 mean.
    int threshold;
};

struct findCrackPointBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const CrackParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        // Keeps the whole (2r+1)^2 window inside the image, so no row or column index below reads
        // out of range.
        if (x < p.r || y < p.r || x >= p.w - p.r || y >= p.h - p.r)
        {
            return;
        }
        unsigned char* pMark = p.mark + size_t(y) * p.w + x;
        // Only candidates are tested; a 2 set by an earlier template launch is left alone, so
        // results of all templates accumulate.
        if (*pMark != 1)
        {
            return;
        }
        const int nSide = 2 * p.r + 1;
        // Index 0 stays unused so the template code can index the arrays directly.
        int anSum[4] = {0, 0, 0, 0};
        int anCount[4] = {0, 0, 0, 0};
        for (int i = 0; i < nSide; ++i)
        {
            const unsigned char* row = p.src + size_t(y + i - p.r) * p.w + (x - p.r);
            const char* t = p.tmpl + i * nSide;
            for (int j = 0; j < nSide; ++j)
            {
                const int c = t[j];
                if (c >= 1 && c <= 3)
                {
                    anSum[c] += row[j];
                    ++anCount[c];
                }
            }
        }
        // A template lacking any of the three codes can never mark a pixel.
        if (anCount[1] < 1 || anCount[2] < 1 || anCount[3] < 1)
        {
            return;
        }
        // Means are truncating integer divisions and the test is strict: code-1 sum 300 over 3
        // cells gives 100, so with threshold 20, means 125 and 121 mark the pixel, but 125 and 120
        // do not.
        const int nCentre = anSum[1] / anCount[1];
        if (anSum[2] / anCount[2] > nCentre + p.threshold && anSum[3] / anCount[3] > nCentre + p.threshold)
        {
            *pMark = 2;
        }
    }
};

// templates holds nTemplates blocks of (2r+1)^2 bytes back to back; mark is both the candidate
// input and the result, and it is left untouched whenever a check, copy or launch fails.
template <class L>
void findCrackPoint(CUDA_Arithm& env, L& launcher, const unsigned char* src, unsigned char* mark,
                    const char* templates, int w, int h, int r, int nTemplates, int threshold)
{
    LumoGrid grid;
    if (src == nullptr || mark == nullptr || templates == nullptr || r < 0 || r > 1000
        || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const size_t nPixels = size_t(w) * size_t(h);
    // Candidates are the marks that are not 0; they enter as 1.
    std::vector<unsigned char> vMark(mark, mark + nPixels);
    for (unsigned char& m : vMark)
    {
        m = m != 0 ? 1 : 0;
    }
    // With no templates nothing is launched and every pixel ends as 0, since no mark can be 2.
    if (nTemplates >= 1)
    {
        const size_t nBlock = size_t(2 * r + 1) * size_t(2 * r + 1);
        LumoGpu::Slots slots(env);
        CrackParams p;
        unsigned char* dSrc = slots.request<unsigned char>(nPixels);
        p.mark = slots.request<unsigned char>(nPixels);
        char* dTemplates = slots.request<char>(nBlock * size_t(nTemplates));
        if (!slots.ok() || !slots.toDevice(dSrc, src, nPixels) || !slots.toDevice(p.mark, vMark.data(), nPixels)
            || !slots.toDevice(dTemplates, templates, nBlock * size_t(nTemplates)))
        {
            return;
        }
        p.src = dSrc;
        p.w = w;
        p.h = h;
        p.r = r;
        p.threshold = threshold;
        // Every launch uses the same p.mark, so a pixel found by template t is skipped by
        // templates after t.
        for (int t = 0; t < nTemplates; ++t)
        {
            p.tmpl = dTemplates + nBlock * size_t(t);
            if (!launcher.template launch<findCrackPointBlock>(grid, p))
            {
                return;
            }
        }
        // The launches must finish before the marks are copied back.
        if (!launcher.synchronize() || !slots.toHost(vMark.data(), p.mark, nPixels))
        {
            return;
        }
    }
    // Found pixels become 1; candidates not found and non-candidates become 0.
    for (size_t i = 0; i < nPixels; ++i)
    {
        mark[i] = vMark[i] == 2 ? 1 : 0;
    }
}

// ---- sharpness ----

struct ClarityParams
{
    const unsigned char* src;
    unsigned char* reduced;         // zw x zh
    const unsigned char* cleaned;   // zw x zh
    unsigned long long* counter;
    int w;
    int h;
    int zw;
    int zh;
    // Source pixels per reduced pixel along x, w / zw; fy is the same along y.
    float fx;
    float fy;
};

// Mean of the source box of a reduced pixel.
struct ZoomGrayBlock
{
    // Averages the source box from floor(x*fx) up to, but not including, floor((x+1)*fx): with fx
    // 8, x 3 covers columns 24 to 31; an empty box, as when w is below 8 and fx below 1, stores 0.
    static LUMO_HD void run(const LumoIdx& idx, const ClarityParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.zw || y >= p.zh)
        {
            return;
        }
        const int u0 = int(float(x) * p.fx);
        const int v0 = int(float(y) * p.fy);
        int u1 = int(float(x + 1) * p.fx);
        int v1 = int(float(y + 1) * p.fy);
        // Clamps the box end so the loops stay inside the source.
        u1 = u1 < p.w ? u1 : p.w - 1;
        v1 = v1 < p.h ? v1 : p.h - 1;
        unsigned long long nSum = 0;
        unsigned long long nCount = 0;
        for (int v = v0; v < v1; ++v)
        {
            const unsigned char* row = p.src + size_t(v) * p.w;
            for (int u = u0; u < u1; ++u)
            {
                nSum += row[u];
                ++nCount;
            }
        }
        p.reduced[size_t(y) * p.zw + x] = (unsigned char)(nCount > 0 ? nSum / nCount : 0);
    }
};

// Squared neighbour differences of the inner reduced pixels, added to the
// 64-bit counter.
struct countClarityBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const ClarityParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        // Skips a two-pixel border, so the first and last two rows and columns are never counted.
        if (x < 2 || y < 2 || x > p.zw - 3 || y > p.zh - 3)
        {
            return;
        }
        const unsigned char* c = p.cleaned + size_t(y) * p.zw + x;
        // Odd columns take the vertical difference (below minus above), even columns the
        // horizontal one; at an even x with left 10 and right 16, d is 6 and 36 is added.
        const int d = (x & 1) != 0 ? int(c[p.zw]) - int(c[-p.zw]) : int(c[1]) - int(c[-1]);
        const unsigned long long v = (unsigned long long)(d * d);
#if defined(__CUDA_ARCH__)
        atomicAdd(p.counter, v);
#else
        *p.counter += v;
#endif
    }
};

// Returns the counter sum divided by (zw-2)*(zh-2), and 0 on any failure, so 0 does not tell a
// flat image from an error.
template <class L>
float getClarity(CUDA_Arithm& env, L& launcher, const unsigned char* img, int w, int h, int shift, int radius,
                 int level)
{
    LumoGrid grid;
    if (img == nullptr || w < 1 || h < 1)
    {
        return 0.0f;
    }
    // Shifts beyond 30 reduce every size below 8 as 30 does.
    const int s = LumoGpu::clampInt(shift, 0, 30);
    ClarityParams p;
    p.w = w;
    p.h = h;
    // Example: w 640 with shift 3 gives zw 80; shift 7 gives 5, which is raised to 8.
    p.zw = w >> s;
    p.zh = h >> s;
    p.zw = p.zw < 8 ? 8 : p.zw;
    p.zh = p.zh < 8 ? 8 : p.zh;
    if (!LumoGpu::gridFor(env, p.zw, p.zh, grid))
    {
        return 0.0f;
    }
    p.fx = LumoGpu::fastDiv(float(w), float(p.zw));
    p.fy = LumoGpu::fastDiv(float(h), float(p.zh));
    const size_t nPixels = size_t(w) * size_t(h);
    const size_t nReduced = size_t(p.zw) * size_t(p.zh);
    LumoGpu::Slots slots(env);
    unsigned char* dSrc = slots.request<unsigned char>(nPixels);
    p.reduced = slots.request<unsigned char>(nReduced);
    unsigned char* dCleaned = slots.request<unsigned char>(nReduced);
    p.counter = slots.request<unsigned long long>(sizeof(unsigned long long));
    if (!slots.ok() || !slots.toDevice(dSrc, img, nPixels) || !slots.fill(p.counter, 0, sizeof(unsigned long long)))
    {
        return 0.0f;
    }
    p.src = dSrc;
    p.cleaned = dCleaned;
    LumoDeNouse::CleanParams clean;
    clean.src = p.reduced;
    clean.dst = dCleaned;
    clean.stride = size_t(p.zw);
    clean.w = p.zw;
    clean.h = p.zh;
    // A negative radius is passed on as 0.
    clean.radius = radius < 0 ? 0 : radius;
    clean.level = level;
    unsigned long long nSum = 0;
    // The three kernels must run in this order, each finishing before the next reads its output,
    // and the counter is read back only after the last one.
    if (!launcher.template launch<ZoomGrayBlock>(grid, p) || !launcher.synchronize()
        || !launcher.template launch<LumoDeNouse::cleanPhotoGrayBlock>(grid, clean) || !launcher.synchronize()
        || !launcher.template launch<countClarityBlock>(grid, p) || !launcher.synchronize()
        || !slots.toHost(&nSum, p.counter, sizeof(nSum)))
    {
        return 0.0f;
    }
    return float(double(nSum) / (double(p.zw - 2) * double(p.zh - 2)));
}
}

#endif
