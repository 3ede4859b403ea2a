#ifndef DENOISEREFERENCE_H
#define DENOISEREFERENCE_H

// Plain transcriptions of the denoising and enhancement rules, pixel by
// pixel with every window position clamped, for comparison with the library's
// running sums, histograms and separable passes.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace DenoiseRef
{

typedef std::vector<unsigned char> Bytes;

inline int clampTo(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline size_t dibStride(int w)
{
    return size_t((3 * w + 3) & ~3);
}

inline size_t strideOf(int C, int w)
{
    return C == 3 ? dibStride(w) : size_t(w);
}

inline int truncGray(const unsigned char* p)
{
    return int((0.587 * p[1] + 0.299 * p[2]) + 0.114 * p[0]);
}

inline Bytes randomBytes(size_t n, unsigned int seed, int lo = 0, int hi = 255)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    Bytes v(n);
    for (auto& b : v)
    {
        b = (unsigned char)dist(rng);
    }
    return v;
}

// Flat patches with a little noise and edges between them, so that the
// cleaning replaces some pixels and keeps others.
inline Bytes patchy(int C, int w, int h, unsigned int seed, int noise = 4)
{
    const size_t stride = strideOf(C, w);
    Bytes v = randomBytes(stride * h, seed, 0, noise);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            for (int c = 0; c < C; ++c)
            {
                const int base = ((x / 7 + y / 5) & 1) != 0 ? 180 - 30 * c : 40 + 20 * c;
                v[y * stride + x * C + c] = (unsigned char)(base + v[y * stride + x * C + c]);
            }
        }
    }
    return v;
}

// Pictures whose windows sum to whole numbers, where a single-precision
// estimate of a quotient cannot tell on which side of the integer the double
// one lies: kind 0 flat blocks, kind 1 integer ramps along rows, columns and
// diagonals (a symmetric window's sum is its centre value), kind 2 blocks of
// 0 and 255. Row padding is random.
inline Bytes wholeSums(int C, int w, int h, int kind, unsigned int seed)
{
    const size_t stride = strideOf(C, w);
    Bytes v = randomBytes(stride * h, seed);
    const Bytes noise = randomBytes(size_t(w) * h, seed + 1, 0, 7);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            for (int c = 0; c < C; ++c)
            {
                int value;
                if (kind == 0)
                {
                    value = 20 * ((x / 9 + 2 * (y / 6) + c) % 13);
                }
                else if (kind == 1)
                {
                    const int slope = (x / 16 + y / 8 + c) % 4;
                    value = 128 + (slope == 0 ? x : slope == 1 ? y : slope == 2 ? x + y : 2 * x - y) % 127;
                }
                else
                {
                    value = ((x / 3 + y / 2 + c) & 1) != 0 ? 255 : 0;
                }
                // A few stray pixels so that not every window is whole.
                if (noise[size_t(y) * w + x] == 0)
                {
                    value = (value + 37) & 255;
                }
                v[y * stride + x * C + c] = (unsigned char)value;
            }
        }
    }
    return v;
}

// Flat-area cleaning as written: running sums from the pixels as they stand,
// the spread summed over the window in float.
inline void clean(int C, Bytes& img, int w, int h, int r, int level)
{
    const size_t stride = strideOf(C, w);
    const int n = (2 * r + 1) * (2 * r + 1);
    auto px = [&](int x, int y) { return &img[clampTo(y, 0, h - 1) * stride + clampTo(x, 0, w - 1) * C]; };
    auto gray = [&](int x, int y) { return C == 3 ? truncGray(px(x, y)) : int(px(x, y)[0]); };
    for (int y = 0; y < h; ++y)
    {
        long long sum[3] = {0, 0, 0};
        long long gsum = 0;
        auto column = [&](int x, int sign) {
            for (int dy = -r; dy <= r; ++dy)
            {
                for (int c = 0; c < C; ++c)
                {
                    sum[c] += sign * px(x, y + dy)[c];
                }
                gsum += sign * gray(x, y + dy);
            }
        };
        for (int dx = -r; dx <= r; ++dx)
        {
            column(dx, 1);
        }
        for (int x = 0; x < w; ++x)
        {
            if (x > 0)
            {
                column(x - r - 1, -1);
                column(x + r, 1);
            }
            const long long m = gsum / n;
            float spread = 0.0f;
            for (int dy = -r; dy <= r; ++dy)
            {
                for (int dx = -r; dx <= r; ++dx)
                {
                    const long long d = m - gray(x + dx, y + dy);
                    spread += float(d * d);
                }
            }
            spread /= float(n);
            if (spread < float(level))
            {
                unsigned char* p = &img[y * stride + x * C];
                for (int c = 0; c < C; ++c)
                {
                    p[c] = (unsigned char)clampTo(int(C == 3 ? sum[c] / n : m), 0, 255);
                }
            }
        }
    }
}

// Median of the gray picture by sorting each window.
inline Bytes medianGray(const Bytes& img, int w, int h, int r)
{
    Bytes out(img.size());
    std::vector<int> win;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            win.clear();
            for (int dy = -r; dy <= r; ++dy)
            {
                for (int dx = -r; dx <= r; ++dx)
                {
                    win.push_back(img[clampTo(y + dy, 0, h - 1) * w + clampTo(x + dx, 0, w - 1)]);
                }
            }
            std::nth_element(win.begin(), win.begin() + win.size() / 2, win.end());
            out[y * w + x] = (unsigned char)win[win.size() / 2];
        }
    }
    return out;
}

// Median of the colour picture's grays: the colour comes from the table of
// the last pixel added for each gray, in the order of the running window.
inline Bytes medianColour(const Bytes& img, int w, int h, int r)
{
    const size_t stride = dibStride(w);
    Bytes out = img;
    unsigned char table[256][3] = {};
    std::vector<int> hist(256);
    auto add = [&](int x, int y, int sign) {
        const unsigned char* p = &img[clampTo(y, 0, h - 1) * stride + clampTo(x, 0, w - 1) * 3];
        const int g = truncGray(p);
        hist[g] += sign;
        if (sign > 0)
        {
            std::copy(p, p + 3, table[g]);
        }
    };
    for (int y = 0; y < h; ++y)
    {
        std::fill(hist.begin(), hist.end(), 0);
        for (int dy = -r; dy <= r; ++dy)
        {
            for (int dx = -r; dx <= r; ++dx)
            {
                add(dx, y + dy, 1);
            }
        }
        for (int x = 0; x < w; ++x)
        {
            if (x > 0)
            {
                for (int dy = -r; dy <= r; ++dy)
                {
                    add(x - r - 1, y + dy, -1);
                }
                for (int dy = -r; dy <= r; ++dy)
                {
                    add(x + r, y + dy, 1);
                }
            }
            int v = 0;
            for (int cum = 0; (cum += hist[v]) <= ((2 * r + 1) * (2 * r + 1)) / 2; ++v)
            {
            }
            std::copy(table[v], table[v] + 3, &out[y * stride + x * 3]);
        }
    }
    return out;
}

// Two passes, along the rows into a copy and along the columns back: each
// byte of a pass is value(src, x, y, channel, horizontal).
template <class Fn>
inline void separable(int C, Bytes& img, int w, size_t stride, int h, Fn value)
{
    Bytes mid = img;
    for (int pass = 0; pass < 2; ++pass)
    {
        const Bytes src = pass == 0 ? img : mid;
        Bytes& dst = pass == 0 ? mid : img;
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                for (int ch = 0; ch < C; ++ch)
                {
                    dst[y * stride + x * C + ch] = value(src, x, y, ch, pass == 0);
                }
            }
        }
    }
}

// Separable Gaussian with the given taps over the taps inside, sums of
// value x tap and of the taps in double, the quotient truncated. With
// floatProducts each term is the single-precision product (taps that are
// floats), as the GPU forms it.
inline void gaussWithTaps(int C, Bytes& img, int w, int h, const std::vector<double>& t, bool floatProducts)
{
    const int half = int(t.size()) / 2;
    const size_t stride = strideOf(C, w);
    separable(C, img, w, stride, h, [&](const Bytes& src, int x, int y, int ch, bool horizontal) {
        double sum = 0.0;
        double wt = 0.0;
        for (int k = -half; k <= half; ++k)
        {
            const int xx = horizontal ? x + k : x;
            const int yy = horizontal ? y : y + k;
            if (xx < 0 || xx >= w || yy < 0 || yy >= h)
            {
                continue;
            }
            const unsigned char v = src[yy * stride + xx * C + ch];
            sum += floatProducts ? double(float(v) * float(t[k + half])) : double(v) * t[k + half];
            wt += t[k + half];
        }
        return (unsigned char)(int)(sum / wt);
    });
}

// The Gaussian of the library: double taps.
inline void gauss(int C, Bytes& img, int w, int h, float sigma)
{
    int n;
    double a;
    double c;
    if (sigma > 40.0f)
    {
        n = 241;
        a = -0.0003125;
        c = 100.26508864006455;
    }
    else
    {
        n = int(2.0 * ceilf(3.0f * sigma) + 1.0);
        a = -0.5 / double(sigma * sigma);
        c = 1.0 / sqrt(-a / 3.14159);
    }
    if (!(sigma > 0.0f) || n == 1)
    {
        return;
    }
    const int half = n / 2;
    std::vector<double> t(n);
    double s = 0.0;
    for (int k = -half; k <= half; ++k)
    {
        t[k + half] = c * exp(double(k * k) * a);
        s += t[k + half];
    }
    for (double& v : t)
    {
        v /= s;
    }
    gaussWithTaps(C, img, w, h, t, false);
}

// Box blur: clamped sums of 2r + 1 positions divided by 2r + 1, rows then columns.
inline void box(int C, Bytes& img, int w, size_t stride, int h, int r)
{
    const int d = 2 * r + 1;
    separable(C, img, w, stride, h, [&](const Bytes& src, int x, int y, int ch, bool horizontal) {
        long long s = 0;
        for (int k = -r; k <= r; ++k)
        {
            const int xx = horizontal ? clampTo(x + k, 0, w - 1) : x;
            const int yy = horizontal ? y : clampTo(y + k, 0, h - 1);
            s += src[yy * stride + xx * C + ch];
        }
        return (unsigned char)(s / d);
    });
}

// The Lucy-Richardson disc: double exponential and product (single: all in
// single precision, as the GPU forms it), float sum.
inline std::vector<float> lrDisc(float sigma, int r, bool single = false)
{
    const int n = 2 * r + 1;
    std::vector<float> k(size_t(n) * n);
    float s = 0.0f;
    for (int j = -r; j <= r; ++j)
    {
        for (int i = -r; i <= r; ++i)
        {
            const int q = i * i + j * j;
            const float e = float(-q) / ((sigma + sigma) * sigma);
            const float v = q > r * r ? 0.0f
                            : single  ? (1.0f / (sigma * 6.28318f * sigma)) * expf(e)
                                      : (float)((1.0 / (double(sigma) * 6.28318 * double(sigma))) * exp(double(e)));
            k[(i + r) * n + (j + r)] = v;
            s += v;
        }
    }
    for (float& v : k)
    {
        v /= s;
    }
    return k;
}

inline float lrValue(int C, const Bytes& img, size_t stride, int x, int y)
{
    const unsigned char* p = &img[y * stride + x * C];
    return C == 3 ? float((0.587 * p[1] + 0.299 * p[2]) + 0.114 * p[0]) : float(p[0]);
}

// One step; fused: the re-blur's sums by fused multiply-adds, as the GPU forms them.
inline void lrStep(int C, Bytes& blurred, Bytes& out, const Bytes& est, const Bytes& obs, int w, int h,
                   const std::vector<float>& k, int n, bool fused = false)
{
    const int r = n / 2;
    const size_t stride = strideOf(C, w);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                for (int j = 0; j < n; ++j)
                {
                    const float v = lrValue(C, est, stride, clampTo(x + j - r, 0, w - 1), clampTo(y + i - r, 0, h - 1));
                    acc = fused ? fmaf(v, k[i * n + j], acc) : acc + v * k[i * n + j];
                }
            }
            blurred[y * w + x] = (unsigned char)(int)std::min(acc, 255.0f);
        }
    }
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            float f = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                for (int j = 0; j < n; ++j)
                {
                    const int xx = clampTo(x + j - r, 0, w - 1);
                    const int yy = clampTo(y + i - r, 0, h - 1);
                    const int d = std::max(1, int(blurred[yy * w + xx]));
                    f += lrValue(C, obs, stride, xx, yy) * k[(n - 1 - i) * n + (n - 1 - j)] / float(d);
                }
            }
            for (int c = 0; c < C; ++c)
            {
                const float v = float(est[y * stride + x * C + c]) * f;
                out[y * stride + x * C + c] = v > 255.0f ? 255 : (unsigned char)(int)v;
            }
        }
    }
}

// The iterations over the estimates E0 and E1 with a given n x n disc.
inline void lrWithDisc(int C, Bytes& img, int w, int h, const std::vector<float>& k, int n, int iterations,
                       bool fused = false)
{
    Bytes e0 = img;
    Bytes e1 = img;
    Bytes blurred(size_t(w) * h);
    for (int it = 0; it < iterations; ++it)
    {
        if ((it & 1) == 0)
        {
            lrStep(C, blurred, e1, e0, img, w, h, k, n, fused);
        }
        else
        {
            lrStep(C, blurred, e0, e1, img, w, h, k, n, fused);
        }
    }
    if (iterations > 0)
    {
        img = (iterations & 1) != 0 ? e1 : e0;
    }
}

inline void lr(int C, Bytes& img, int w, int h, float sigma, int radius, int iterations)
{
    const int r = std::min(radius, 10);
    lrWithDisc(C, img, w, h, lrDisc(sigma, r), 2 * r + 1, iterations);
}

// WLS with in-place sweeps.
inline void wls(Bytes& img, int w, int h, float alpha, float lambda, float rate, int iterations)
{
    const int cnt = w * h;
    std::vector<float> I(cnt), L(cnt), Ax(cnt), Ay(cnt), D(cnt), U(cnt);
    for (int i = 0; i < cnt; ++i)
    {
        I[i] = float(img[i]) / 255.0f;
        L[i] = img[i] == 0 ? -36.043674f : logf(float(img[i] / 255.0));
    }
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int i = y * w + x;
            Ax[i] = x < w - 1 ? -lambda / float(pow(fabsf(L[i + 1] - L[i]), double(alpha)) + 0.0001) : 0.0f;
            Ay[i] = y < h - 1 ? -lambda / float(pow(fabsf(L[i + w] - L[i]), double(alpha)) + 0.0001) : 0.0f;
        }
    }
    for (int i = 0; i < cnt; ++i)
    {
        D[i] = 1.0f - (((Ax[i] + (i >= w ? Ay[i - w] : 0.0f)) + (i >= 1 ? Ax[i - 1] : 0.0f)) + Ay[i]);
        U[i] = I[i];
    }
    for (int it = 0; it < iterations; ++it)
    {
        for (int i = 0; i < cnt; ++i)
        {
            float s = 0.0f;
            if (i + 1 < cnt)
                s += Ax[i] * U[i + 1];
            if (i + w < cnt)
                s += Ay[i] * U[i + w];
            if (i >= 1)
                s += Ax[i - 1] * U[i - 1];
            if (i >= w)
                s += Ay[i - w] * U[i - w];
            U[i] = (I[i] - s) / D[i];
        }
    }
    for (int i = 0; i < cnt; ++i)
    {
        const float v = (U[i] + (I[i] - U[i]) * rate) * 255.0f;
        img[i] = v >= 255.0f ? 255 : (v > 0.0f ? (unsigned char)(int)v : 0);
    }
}

} // namespace DenoiseRef

#endif
