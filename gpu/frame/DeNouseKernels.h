/*
 * Smooths flat regions and applies separable Gaussian blur to 8-bit gray images (rows of w bytes)
 * and to three-channel DIBs. Flat-area cleaning replaces a pixel by its window mean when the gray
 * variance around it is below a level; it reads one device copy and writes another. Gaussian
 * smoothing builds normalised taps on the host, then runs a horizontal pass from the image into a
 * scratch buffer and a vertical pass back. Both frames upload, launch through the caller's
 * launcher and copy back only after every earlier step succeeded. The named entries at the end
 * only fix the colour flag.
 */
#ifndef DENOUSEKERNELS_H
#define DENOUSEKERNELS_H

// Bodies and frames of flat-area cleaning and Gaussian smoothing.

#include "GpuFrame.h"

namespace LumoDeNouse
{
// ---- flat-area cleaning ----

struct CleanParams
{
    const unsigned char* src;       // the image as it was before the call
    unsigned char* dst;
    size_t stride;
    int w;
    int h;
    // cleanPhoto clamps the radius to 1..10 and the level to 1..20.
    int radius;
    int level;
};

struct cleanPhotoBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const CleanParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        // The window holds (2r+1)² pixels with clamped coordinates. The colour sums and the gray
        // sum are gathered in one sweep, and m is the truncated mean gray.
        const int r = p.radius;
        const int n = (2 * r + 1) * (2 * r + 1);
        int nSumB = 0;
        int nSumG = 0;
        int nSumR = 0;
        int nSumGray = 0;
        for (int dy = -r; dy <= r; ++dy)
        {
            const unsigned char* row = p.src + size_t(LumoGpu::clampInt(y + dy, 0, p.h - 1)) * p.stride;
            for (int dx = -r; dx <= r; ++dx)
            {
                const unsigned char* pix = row + size_t(LumoGpu::clampInt(x + dx, 0, p.w - 1)) * 3;
                nSumB += pix[0];
                nSumG += pix[1];
                nSumR += pix[2];
                nSumGray += LumoGpu::truncGray(pix);
            }
        }
        const int m = nSumGray / n;
        // fSpread becomes the mean squared distance of the window's grays from m. With r = 1,
        // eight grays of 100 and one of 103 give m = 100 and a spread of 1. At level 1 the pixel
        // stays; at level 2 it becomes the mean.
        float fSpread = 0.0f;
        for (int dy = -r; dy <= r; ++dy)
        {
            const unsigned char* row = p.src + size_t(LumoGpu::clampInt(y + dy, 0, p.h - 1)) * p.stride;
            for (int dx = -r; dx <= r; ++dx)
            {
                const int d = m - LumoGpu::truncGray(row + size_t(LumoGpu::clampInt(x + dx, 0, p.w - 1)) * 3);
                fSpread += float(d * d);
            }
        }
        fSpread = LumoGpu::fastDiv(fSpread, float(n));
        const unsigned char* in = p.src + size_t(y) * p.stride + size_t(x) * 3;
        unsigned char* out = p.dst + size_t(y) * p.stride + size_t(x) * 3;
        if (fSpread < float(p.level))
        {
            // The mean colour uses integer division, truncated per channel.
            out[0] = (unsigned char)(nSumB / n);
            out[1] = (unsigned char)(nSumG / n);
            out[2] = (unsigned char)(nSumR / n);
        }
        else
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
};

struct cleanPhotoGrayBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const CleanParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        const int r = p.radius;
        const int n = (2 * r + 1) * (2 * r + 1);
        int nSum = 0;
        for (int dy = -r; dy <= r; ++dy)
        {
            const unsigned char* row = p.src + size_t(LumoGpu::clampInt(y + dy, 0, p.h - 1)) * p.stride;
            for (int dx = -r; dx <= r; ++dx)
            {
                nSum += row[LumoGpu::clampInt(x + dx, 0, p.w - 1)];
            }
        }
        const int m = nSum / n;
        float fSpread = 0.0f;
        for (int dy = -r; dy <= r; ++dy)
        {
            const unsigned char* row = p.src + size_t(LumoGpu::clampInt(y + dy, 0, p.h - 1)) * p.stride;
            for (int dx = -r; dx <= r; ++dx)
            {
                const int d = m - row[LumoGpu::clampInt(x + dx, 0, p.w - 1)];
                fSpread += float(d * d);
            }
        }
        fSpread = LumoGpu::fastDiv(fSpread, float(n));
        const size_t nAt = size_t(y) * p.stride + size_t(x);
        // When the window is flat enough, the gray result is m itself.
        p.dst[nAt] = fSpread < float(p.level) ? (unsigned char)m : p.src[nAt];
    }
};

// ---- Gaussian smoothing ----

struct GaussParams
{
    const unsigned char* src;
    unsigned char* dst;
    const float* taps;
    size_t stride;
    int w;
    int h;
    int n;
    int channels;
};

// One pass over the taps along a row (step: pixel bytes) or a column (step:
// row bytes); taps whose neighbour lies outside the image are skipped.
LUMO_HD void gaussPass(const GaussParams& p, int x, int y, bool horizontal)
{
    // Taps whose neighbour falls outside the image are skipped, and the sum is divided by the
    // weight actually used. With 5 taps at x = 0, only the centre and the two right taps count.
    const int half = p.n / 2;
    const int nAt = horizontal ? x : y;
    const int nLimit = horizontal ? p.w : p.h;
    const size_t nStep = horizontal ? size_t(p.channels) : p.stride;
    const size_t nBase = size_t(y) * p.stride + size_t(x) * p.channels;
    for (int c = 0; c < p.channels; ++c)
    {
        double dSum = 0.0;
        double dWeight = 0.0;
        for (int k = -half; k <= half; ++k)
        {
            const int nPos = nAt + k;
            if (nPos < 0 || nPos >= nLimit)
            {
                continue;
            }
            const float t = p.taps[k + half];
            // k·step can be negative, so the offset is formed in signed 64-bit rather than size_t.
            const unsigned char v = p.src[(long long)nBase + (long long)k * (long long)nStep + c];
            dSum += double(float(v) * t);
            dWeight += double(t);
        }
        // dWeight always includes the centre tap, since the pixel itself lies in the image.
        p.dst[nBase + c] = LumoGpu::byteOf(dSum / dWeight);
    }
}

struct GaussianSmoothHerBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const GaussParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x < p.w && y < p.h)
        {
            gaussPass(p, x, y, true);
        }
    }
};

struct GaussianSmoothVerBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const GaussParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x < p.w && y < p.h)
        {
            gaussPass(p, x, y, false);
        }
    }
};

// The kernels by their usual names: gray and colour differ only in
// the channel count they are given.
typedef GaussianSmoothHerBlock GaussianSmoothGrayHerBlock;
typedef GaussianSmoothVerBlock GaussianSmoothGrayVerBlock;
typedef GaussianSmoothHerBlock GaussianSmoothDIBHerBlock;
typedef GaussianSmoothVerBlock GaussianSmoothDIBVerBlock;

// Tap count and normalised float taps of sigma; 0 when nothing is to be done.
inline int gaussianTaps(float sigma, float* taps)
{
    // A non-positive or NaN sigma gives 0.
    if (!(sigma > 0.0f))
    {
        return 0;
    }
    int n;
    float a;
    float c;
    // Above 40 the taps are those of sigma 40. Here a = −0.5 / 40² = −0.0003125 and n =
    // 2·ceil(120) + 1 = 241, the size of the frame's tap array.
    if (sigma > 40.0f)
    {
        n = 241;
        a = -0.0003125f;
        c = 100.26509f;
    }
    else
    {
        // Example: sigma 1 gives n = 2·3 + 1 = 7, with taps for k = −3..3.
        n = int(2.0f * ceilf(3.0f * sigma) + 1.0f);
        if (n <= 1)
        {
            return 0;
        }
        a = -0.5f / (sigma * sigma);
        // c cancels in the normalisation below, which makes the taps sum to 1.
        c = float(1.0 / sqrt(double(-a) / 3.14159));
    }
    const int half = n / 2;
    float fSum = 0.0f;
    for (int k = -half; k <= half; ++k)
    {
        taps[k + half] = c * expf(float(k * k) * a);
        fSum += taps[k + half];
    }
    for (int k = 0; k < n; ++k)
    {
        taps[k] /= fSum;
    }
    return n;
}

// ---- frames ----

template <class L>
bool cleanPhoto(CUDA_Arithm& env, L& launcher, bool colour, unsigned char* img, int w, int h, int radius,
                int level)
{
    LumoGrid grid;
    if (img == nullptr || !LumoGpu::gridFor(env, w, h, grid))
    {
        return false;
    }
    CleanParams p;
    p.w = w;
    p.h = h;
    p.radius = LumoGpu::clampInt(radius, 1, 10);
    p.level = LumoGpu::clampInt(level, 1, 20);
    // Gray rows are packed at w bytes; colour rows use the DIB stride.
    p.stride = colour ? LumoGpu::dibStride(w) : size_t(w);
    const size_t nBytes = p.stride * size_t(h);
    LumoGpu::Slots slots(env);
    unsigned char* dSrc = slots.request<unsigned char>(nBytes);
    unsigned char* dDst = slots.request<unsigned char>(nBytes);
    if (!slots.ok() || !slots.toDevice(dSrc, img, nBytes))
    {
        return false;
    }
    // Row padding comes back as it went in.
    if (colour && p.stride != size_t(w) * 3 && !slots.toDevice(dDst, img, nBytes))
    {
        return false;
    }
    p.src = dSrc;
    p.dst = dDst;
    // Returns true only when both the launch and the copy back succeed.
    const bool bLaunched = colour ? launcher.template launch<cleanPhotoBlock>(grid, p)
                                  : launcher.template launch<cleanPhotoGrayBlock>(grid, p);
    return bLaunched && slots.toHost(img, dDst, nBytes);
}

template <class L>
void gaussianSmooth(CUDA_Arithm& env, L& launcher, bool colour, unsigned char* img, int w, int h, float sigma)
{
    float afTaps[241];
    LumoGrid grid;
    // IsUseCUDA is checked before the taps are built. The grid is checked only once the tap count
    // shows there is work.
    if (img == nullptr || !env.IsUseCUDA() || w < 1 || h < 1)
    {
        return;
    }
    GaussParams p;
    p.n = gaussianTaps(sigma, afTaps);
    if (p.n < 1 || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    p.w = w;
    p.h = h;
    p.channels = colour ? 3 : 1;
    p.stride = colour ? LumoGpu::dibStride(w) : size_t(w);
    const size_t nBytes = p.stride * size_t(h);
    LumoGpu::Slots slots(env);
    unsigned char* dImg = slots.request<unsigned char>(nBytes);
    unsigned char* dTmp = slots.request<unsigned char>(nBytes);
    float* dTaps = slots.request<float>(sizeof(float) * size_t(p.n));
    if (!slots.ok() || !slots.toDevice(dImg, img, nBytes)
        || !slots.toDevice(dTaps, afTaps, sizeof(float) * size_t(p.n)))
    {
        return;
    }
    p.taps = dTaps;
    p.src = dImg;
    p.dst = dTmp;
    // The vertical pass reads the horizontal result, so the frame synchronizes between them. If
    // either step fails it stops, and img keeps its old content.
    if (!launcher.template launch<GaussianSmoothHerBlock>(grid, p) || !launcher.synchronize())
    {
        return;
    }
    // The buffers swap roles. The vertical pass writes back into dImg, whose padding bytes were
    // uploaded with the image and are never written, so they return as they were.
    p.src = dTmp;
    p.dst = dImg;
    if (!launcher.template launch<GaussianSmoothVerBlock>(grid, p))
    {
        return;
    }
    slots.toHost(img, dImg, nBytes);
}

// These thin entries fix the colour flag: CleanPhoto works on DIBs, CleanPhotoGray on packed gray
// rows, and the Gaussian pair likewise.
template <class L>
bool CleanPhoto(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, int radius, int level)
{
    return cleanPhoto(env, launcher, true, img, w, h, radius, level);
}

template <class L>
bool CleanPhotoGray(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, int radius, int level)
{
    return cleanPhoto(env, launcher, false, img, w, h, radius, level);
}

template <class L>
void GaussianSmoothGray(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float sigma)
{
    gaussianSmooth(env, launcher, false, img, w, h, sigma);
}

template <class L>
void GaussianSmoothDIB(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float sigma)
{
    gaussianSmooth(env, launcher, true, img, w, h, sigma);
}
}

#endif
