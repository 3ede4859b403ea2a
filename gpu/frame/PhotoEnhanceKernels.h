/*
 * Runs two image filters on the GPU through a launcher that starts each kernel body over a pixel
 * grid. Lucy-Richardson deblurring builds a normalised Gaussian disc on the host and copies the
 * image in as both the observed image and the first estimate. Each iteration then runs two bodies,
 * a re-blur of the estimate into a gray byte buffer and a multiplicative correction, switching
 * between two estimate buffers. WLS enhancement fills intensity, log and first-estimate planes,
 * builds the system's weights, runs Jacobi sweeps over two float planes and adds scaled detail
 * back into bytes. A synchronize follows each stage that the next stage reads.
 */
#ifndef PHOTOENHANCEKERNELS_H
#define PHOTOENHANCEKERNELS_H

// Bodies and frames of Lucy-Richardson deblurring and WLS enhancement.

#include "GpuFrame.h"

namespace LumoEnhance
{
// ---- Lucy-Richardson ----

enum { LR_MAX_RADIUS = 10, LR_MAX_TAPS = 2 * LR_MAX_RADIUS + 1 };

// Shared by both step bodies: blurred is a gray plane whose rows are exactly w bytes, while out,
// estimate and observed hold channels bytes per pixel and stride bytes per row.
struct LRParams
{
    unsigned char* blurred;         // Gray8, w x h
    unsigned char* out;
    const unsigned char* estimate;
    const unsigned char* observed;
    const float* kernel;            // n x n disc
    size_t stride;                  // row bytes of out, estimate and observed
    int w;
    int h;
    // Side of the square kernel, checked by doALucyRichardsonStep to be odd and from 1 to
    // LR_MAX_TAPS; the radius is n / 2.
    int n;
    // 1 or 3; with 3, each pixel is reduced to one gray value before filtering.
    int channels;
};

// Gray value of pixel (x, y): a colour pixel's three bytes go through floatGray, and a plane's
// byte is used as it is.
LUMO_HD float lrValue(const LRParams& p, const unsigned char* img, int x, int y)
{
    const unsigned char* pix = img + size_t(y) * p.stride + size_t(x) * p.channels;
    return p.channels == 3 ? LumoGpu::floatGray(pix) : float(pix[0]);
}

// Re-blur of the estimate into the gray buffer.
struct doALucyRichardsonStepBlock1
{
    static LUMO_HD void run(const LumoIdx& idx, const LRParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        // Convolution with replicated borders: coordinates outside the image are clamped to the
        // nearest edge row or column, so a 3 x 3 kernel at (0, 0) reads pixel (0, 0) four times.
        const int r = p.n / 2;
        float fAcc = 0.0f;
        for (int i = 0; i < p.n; ++i)
        {
            const int yy = LumoGpu::clampInt(y + i - r, 0, p.h - 1);
            for (int j = 0; j < p.n; ++j)
            {
                const int xx = LumoGpu::clampInt(x + j - r, 0, p.w - 1);
                fAcc = LumoGpu::fusedMulAdd(lrValue(p, p.estimate, xx, yy), p.kernel[i * p.n + j], fAcc);
            }
        }
        // Values above 255 are capped before storing, so the re-blur is quantised to whole bytes
        // that the correction then divides by.
        p.blurred[size_t(y) * p.w + x] = LumoGpu::byteOf(fAcc > 255.0f ? 255.0f : fAcc);
    }
};

// Correction of the estimate by the observed image over the re-blur.
struct doALucyRichardsonStepBlock2
{
    static LUMO_HD void run(const LumoIdx& idx, const LRParams& p)
    {
        const int x = LumoGpu::pixelX(idx);
        const int y = LumoGpu::pixelY(idx);
        if (x >= p.w || y >= p.h)
        {
            return;
        }
        const int r = p.n / 2;
        float f = 0.0f;
        for (int i = 0; i < p.n; ++i)
        {
            const int yy = LumoGpu::clampInt(y + i - r, 0, p.h - 1);
            for (int j = 0; j < p.n; ++j)
            {
                const int xx = LumoGpu::clampInt(x + j - r, 0, p.w - 1);
                // The kernel is read flipped in both axes, which is the mirrored disc that the
                // correction step needs; for the symmetric disc from lrDisc the weights come out
                // the same.
                const float k = p.kernel[(p.n - 1 - i) * p.n + (p.n - 1 - j)];
                int d = p.blurred[size_t(yy) * p.w + xx];
                // A zero re-blur byte is treated as 1 so the ratio stays finite; with d = 1, an
                // observed value of 200 contributes 200 times its weight.
                if (d == 0)
                {
                    d = 1;
                }
                f += LumoGpu::fastDiv(lrValue(p, p.observed, xx, yy) * k, float(d));
            }
        }
        // The single gray factor f multiplies every channel alike, then each result is capped at
        // 255 and truncated toward zero.
        const size_t nAt = size_t(y) * p.stride + size_t(x) * p.channels;
        for (int c = 0; c < p.channels; ++c)
        {
            const float v = float(p.estimate[nAt + c]) * f;
            p.out[nAt + c] = v > 255.0f ? 255 : (unsigned char)(int)v;
        }
    }
};

// The kernels by their usual names: gray and colour differ only in
// the channel count they are given.
typedef doALucyRichardsonStepBlock1 doALucyRichardsonStepBlock1Gray;
typedef doALucyRichardsonStepBlock2 doALucyRichardsonStepBlock2Gray;

// Normalised Gaussian disc of radius min(radius, 10) into disc (row by row,
// rows of n); returns n.
inline int lrDisc(float sigma, int radius, float* disc)
{
    // A radius above LR_MAX_RADIUS or below 0 is clamped, so disc must hold LR_MAX_TAPS *
    // LR_MAX_TAPS floats; radius 2 gives n = 5 and 25 entries.
    const int r = LumoGpu::clampInt(radius, 0, LR_MAX_RADIUS);
    const int n = 2 * r + 1;
    // fScale is the 1 / (2 pi sigma^2) factor of a 2-D Gaussian and fDen is 2 sigma^2; fScale
    // cancels out in the later normalisation.
    const float fScale = 1.0f / (sigma * 6.28318f * sigma);
    const float fDen = (sigma + sigma) * sigma;
    float fSum = 0.0f;
    for (int j = -r; j <= r; ++j)
    {
        for (int i = -r; i <= r; ++i)
        {
            const int q = i * i + j * j;
            // Taps outside the circle of radius r are set to 0, so for r = 2 the corner tap at (2,
            // 2), with q = 8 > 4, is dropped.
            const float v = q > r * r ? 0.0f : fScale * expf(float(-q) / fDen);
            disc[(i + r) * n + (j + r)] = v;
            fSum += v;
        }
    }
    // Dividing by the sum makes the taps add up to 1; with r = 0 the single tap becomes 1.
    for (int k = 0; k < n * n; ++k)
    {
        disc[k] /= fSum;
    }
    return n;
}

// One step on device buffers: re-blur, then correction.
template <class L>
bool lrStep(L& launcher, const LumoGrid& grid, LRParams p)
{
    // The synchronize after the re-blur is needed because the correction reads blurred at
    // neighbouring pixels written by other threads; the && chain stops at the first failed launch
    // or wait and returns false.
    return launcher.template launch<doALucyRichardsonStepBlock1>(grid, p) && launcher.synchronize()
           && launcher.template launch<doALucyRichardsonStepBlock2>(grid, p) && launcher.synchronize();
}

template <class L>
void doALucyRichardsonStep(CUDA_Arithm& env, L& launcher, bool colour, unsigned char* blurred, unsigned char* out,
                           unsigned char* estimate, unsigned char* observed, int w, int h, const float* kernel,
                           int n)
{
    // The pointers go straight to the bodies, so they must already be device buffers; an even n,
    // or one outside 1..LR_MAX_TAPS, returns without work, and the result of lrStep is not passed
    // back.
    LumoGrid grid;
    if (blurred == nullptr || out == nullptr || estimate == nullptr || observed == nullptr || kernel == nullptr
        || n < 1 || n > LR_MAX_TAPS || (n & 1) == 0 || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    LRParams p;
    p.blurred = blurred;
    p.out = out;
    p.estimate = estimate;
    p.observed = observed;
    p.kernel = kernel;
    p.w = w;
    p.h = h;
    p.n = n;
    p.channels = colour ? 3 : 1;
    // Colour rows use the DIB stride of width w; gray rows are exactly w bytes.
    p.stride = colour ? LumoGpu::dibStride(w) : size_t(w);
    lrStep(launcher, grid, p);
}

template <class L>
void lrWithGaussian(CUDA_Arithm& env, L& launcher, bool colour, unsigned char* img, int w, int h, float sigma,
                    int radius, int iterations)
{
    LumoGrid grid;
    // The negated comparison also rejects a NaN sigma; any early return leaves img untouched,
    // since img is written only by the final copy back.
    if (img == nullptr || !(sigma >= 0.0001f) || iterations < 1 || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    // Sized for the largest radius; lrDisc fills only the first n * n entries, and only those are
    // copied to the device.
    float afDisc[LR_MAX_TAPS * LR_MAX_TAPS];
    LRParams p;
    p.n = lrDisc(sigma, radius, afDisc);
    p.w = w;
    p.h = h;
    p.channels = colour ? 3 : 1;
    p.stride = colour ? LumoGpu::dibStride(w) : size_t(w);
    // nBytes covers the padded rows, while dBlurred holds one gray byte per pixel with no padding.
    const size_t nBytes = p.stride * size_t(h);
    const size_t nDisc = sizeof(float) * size_t(p.n) * size_t(p.n);
    LumoGpu::Slots slots(env);
    unsigned char* dObserved = slots.request<unsigned char>(nBytes);
    unsigned char* dEstimate = slots.request<unsigned char>(nBytes);
    unsigned char* dSecond = slots.request<unsigned char>(nBytes);
    unsigned char* dBlurred = slots.request<unsigned char>(size_t(w) * size_t(h));
    float* dDisc = slots.request<float>(nDisc);
    // The observed buffer and the first estimate both start as the input image.
    if (!slots.ok() || !slots.toDevice(dObserved, img, nBytes) || !slots.toDevice(dEstimate, img, nBytes)
        || !slots.toDevice(dDisc, afDisc, nDisc))
    {
        return;
    }
    // The second estimate keeps the row padding of the image.
    if (p.stride != size_t(w) * p.channels && !slots.toDevice(dSecond, img, nBytes))
    {
        return;
    }
    p.blurred = dBlurred;
    p.observed = dObserved;
    p.kernel = dDisc;
    // Even steps read dEstimate and write dSecond, and odd steps do the reverse, so one pair of
    // buffers serves any number of iterations.
    for (int k = 0; k < iterations; ++k)
    {
        p.estimate = (k & 1) == 0 ? dEstimate : dSecond;
        p.out = (k & 1) == 0 ? dSecond : dEstimate;
        if (!lrStep(launcher, grid, p))
        {
            return;
        }
    }
    // The last write went to dSecond when iterations is odd: for 3 iterations the steps write
    // dSecond, dEstimate, dSecond.
    slots.toHost(img, (iterations & 1) != 0 ? dSecond : dEstimate, nBytes);
}

// ---- WLS detail enhancement ----

struct WlsParams
{
    const unsigned char* grayIn;
    unsigned char* grayOut;
    // Input gray scaled to 0..1, which is also the right-hand side of the system.
    float* I;
    // Ax[i] couples pixel i with its right neighbour and Ay[i] with the pixel below; both are 0 on
    // the last column or row.
    float* Ax;
    float* Ay;
    // Diagonal of the system: 1 minus the sum of the up to four weights touching the pixel.
    float* D;
    float* U;                       // estimate read (U0 is written into it)
    float* next;                    // estimate written, or the plane of L
    int w;
    int h;
    // alpha is the exponent on the size of log steps, lambda the smoothing strength and gain the
    // factor applied to the detail I - U.
    float alpha;
    float lambda;
    float gain;
};

// Gives the thread's coordinates and flat index i = y * w + x, computed in 64 bits; returns false
// for threads outside the image.
LUMO_HD bool wlsPixel(const LumoIdx& idx, const WlsParams& p, int& x, int& y, long long& i)
{
    x = LumoGpu::pixelX(idx);
    y = LumoGpu::pixelY(idx);
    i = (long long)y * p.w + x;
    return x < p.w && y < p.h;
}

struct EnhanceWlsFilterCountLogBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const WlsParams& p)
    {
        int x, y;
        long long i;
        if (!wlsPixel(idx, p, x, y, i))
        {
            return;
        }
        const float v = LumoGpu::fastDiv(float(p.grayIn[i]), 255.0f);
        p.I[i] = v;
        // The natural log is taken as log2 times ln 2, and the 2.2204e-16 offset keeps a black
        // pixel from taking the log of 0.
        p.next[i] = LumoGpu::fastLog2(v + 2.2204e-16f) * 0.6931472f;
        // U starts equal to I, as the first Jacobi estimate.
        p.U[i] = v;
    }
};

struct EnhanceWlsFilterCountDxDyBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const WlsParams& p)
    {
        int x, y;
        long long i;
        if (!wlsPixel(idx, p, x, y, i))
        {
            return;
        }
        const float* L = p.next;
        // Weight -lambda / (|dL|^alpha + 0.0001): flat areas couple strongly (lambda 1 and dL 0
        // give -10000), while large log steps across edges couple weakly.
        p.Ax[i] = x < p.w - 1
                      ? LumoGpu::fastDiv(-p.lambda, LumoGpu::fastPow(fabsf(L[i + 1] - L[i]), p.alpha) + 0.0001f)
                      : 0.0f;
        p.Ay[i] = y < p.h - 1
                      ? LumoGpu::fastDiv(-p.lambda, LumoGpu::fastPow(fabsf(L[i + p.w] - L[i]), p.alpha) + 0.0001f)
                      : 0.0f;
    }
};

struct EnhanceWlsFilterCountDiagBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const WlsParams& p)
    {
        int x, y;
        long long i;
        if (!wlsPixel(idx, p, x, y, i))
        {
            return;
        }
        // Flat-index checks are enough here, because the weight that would wrap across a row is
        // the last-column Ax, which the DxDy body sets to 0.
        const float fUp = i >= p.w ? p.Ay[i - p.w] : 0.0f;
        const float fLeft = i >= 1 ? p.Ax[i - 1] : 0.0f;
        // With lambda of 0 or more, every weight is at most 0, so D is at least 1 and the Jacobi
        // division does not divide by 0.
        p.D[i] = 1.0f - (((fUp + p.Ax[i]) + fLeft) + p.Ay[i]);
    }
};

struct EnhanceWlsFilterIterateBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const WlsParams& p)
    {
        int x, y;
        long long i;
        if (!wlsPixel(idx, p, x, y, i))
        {
            return;
        }
        // The flat-index bounds let a left or right neighbour wrap to the previous or next row,
        // but the weight used there is a last-column Ax of 0, so the wrapped term adds nothing.
        const long long nCount = (long long)p.w * p.h;
        float s = 0.0f;
        if (i + 1 < nCount)
        {
            s = LumoGpu::fusedMulAdd(p.Ax[i], p.U[i + 1], s);
        }
        if (i + p.w < nCount)
        {
            s = LumoGpu::fusedMulAdd(p.Ay[i], p.U[i + p.w], s);
        }
        if (i >= 1)
        {
            s = LumoGpu::fusedMulAdd(p.Ax[i - 1], p.U[i - 1], s);
        }
        if (i >= p.w)
        {
            s = LumoGpu::fusedMulAdd(p.Ay[i - p.w], p.U[i - p.w], s);
        }
        // Jacobi update next = (I - neighbour terms) / D; every thread reads U and writes next,
        // two distinct planes, so no value from the current sweep is read.
        p.next[i] = LumoGpu::fastDiv(p.I[i] - s, p.D[i]);
    }
};

struct EnhanceWlsFilterRebuildGrayBlock
{
    static LUMO_HD void run(const LumoIdx& idx, const WlsParams& p)
    {
        int x, y;
        long long i;
        if (!wlsPixel(idx, p, x, y, i))
        {
            return;
        }
        const float u = p.U[i];
        // Base plus gain times detail: gain 1 gives back I, gain 0 gives the smoothed U, and gain
        // 2 with I = 0.6 and U = 0.5 gives 0.7.
        const float v = u + p.gain * (p.I[i] - u);
        p.grayOut[i] = LumoGpu::byteOf(v * 255.0f);
    }
};

template <class L>
void enhanceWlsFilter(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float alpha, float lambda,
                      float gain, int iterations)
{
    LumoGrid grid;
    // Only a gray plane of w * h bytes is handled; alpha, lambda, gain and iterations are passed
    // on as given.
    if (img == nullptr || !LumoGpu::gridFor(env, w, h, grid))
    {
        return;
    }
    const size_t nCount = size_t(w) * size_t(h);
    const size_t nPlane = sizeof(float) * nCount;
    LumoGpu::Slots slots(env);
    WlsParams p;
    p.I = slots.request<float>(nPlane);
    p.Ax = slots.request<float>(nPlane);
    p.Ay = slots.request<float>(nPlane);
    p.D = slots.request<float>(nPlane);
    float* dFirst = slots.request<float>(nPlane);
    float* dSecond = slots.request<float>(nPlane);
    unsigned char* dGray = slots.request<unsigned char>(nCount);
    if (!slots.ok() || !slots.toDevice(dGray, img, nCount))
    {
        return;
    }
    p.grayIn = dGray;
    // Input and output share one device plane: only the log body reads grayIn and only the rebuild
    // body writes grayOut, with all sweeps in between.
    p.grayOut = dGray;
    p.w = w;
    p.h = h;
    p.alpha = alpha;
    p.lambda = lambda;
    p.gain = gain;
    // U0 goes into the first estimate plane, L into the second.
    p.U = dFirst;
    p.next = dSecond;
    // Each setup body reads the previous body's output at neighbouring pixels (L for the weights,
    // Ax and Ay for D), so a synchronize follows every launch.
    if (!launcher.template launch<EnhanceWlsFilterCountLogBlock>(grid, p) || !launcher.synchronize()
        || !launcher.template launch<EnhanceWlsFilterCountDxDyBlock>(grid, p) || !launcher.synchronize()
        || !launcher.template launch<EnhanceWlsFilterCountDiagBlock>(grid, p) || !launcher.synchronize())
    {
        return;
    }
    for (int k = 0; k < iterations; ++k)
    {
        p.U = (k & 1) == 0 ? dFirst : dSecond;
        // Step 0 reads U0 from dFirst and writes dSecond, overwriting L; L is needed only to build
        // the weights.
        p.next = (k & 1) == 0 ? dSecond : dFirst;
        if (!launcher.template launch<EnhanceWlsFilterIterateBlock>(grid, p) || !launcher.synchronize())
        {
            return;
        }
    }
    // After an odd count, the last sweep wrote dSecond; with 0 or a negative count, no sweep ran
    // and dFirst still holds U0 = I, so the rebuild gives v = I.
    p.U = (iterations > 0 && (iterations & 1) != 0) ? dSecond : dFirst;
    if (!launcher.template launch<EnhanceWlsFilterRebuildGrayBlock>(grid, p))
    {
        return;
    }
    slots.toHost(img, dGray, nCount);
}

template <class L>
void LRWithGaussian(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float sigma, int radius,
                    int iterations)
{
    // Colour form: img is a 3-channel image with DIB row stride.
    lrWithGaussian(env, launcher, true, img, w, h, sigma, radius, iterations);
}

template <class L>
void LRWithGaussianGray(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float sigma, int radius,
                        int iterations)
{
    // Gray form: img has rows of exactly w bytes.
    lrWithGaussian(env, launcher, false, img, w, h, sigma, radius, iterations);
}

template <class L>
void EnhanceWlsFilter(CUDA_Arithm& env, L& launcher, unsigned char* img, int w, int h, float alpha, float lambda,
                      float gain, int iterations)
{
    enhanceWlsFilter(env, launcher, img, w, h, alpha, lambda, gain, iterations);
}
}

#endif
