/*
 * Checks the device twins of flat-area cleaning, Gaussian smoothing, Lucy-Richardson deblurring
 * and WLS enhancement under the GpuTwin fixture's parameters. Each is compared byte for byte with
 * a host reference built here on the DenoiseRef helpers. Each reference copies the twin's own
 * arithmetic (statistics from the unchanged input, single-precision taps, fused re-blur sums,
 * Jacobi sweeps), so exact equality is expected rather than a tolerance. Guarded buffers show that
 * no write lands outside the image, and launcher().launches() shows when a call with nothing to
 * do, or with an unusable environment, never reached the device. Parameter limits are checked by
 * comparing against a call with the limited values.
 */
#include <math.h>

#include <thread>

#include "DenoiseReference.h"
#include "TwinFixture.h"
#include "frame/DeNouseKernels.h"
#include "frame/PhotoEnhanceKernels.h"

namespace
{
using DenoiseRef::clampTo;

// Gray value of a colour pixel for the colour cleaning reference; window mean and spread use it,
// while the replacement itself is the per-channel mean.
int grayOf(const unsigned char* p)
{
    return DenoiseRef::truncGray(p);
}

// Flat-area cleaning with every statistic taken from the image as it was.
std::vector<unsigned char> refClean(bool colour, const std::vector<unsigned char>& in, int w, int h, int r,
                                    int level)
{
    const int px = colour ? 3 : 1;
    const size_t stride = colour ? dibStrideOf(w) : size_t(w);
    // n counts window positions, not distinct pixels: near a border the clamped coordinates repeat
    // edge pixels, so r = 1 always divides by 9.
    const int n = (2 * r + 1) * (2 * r + 1);
    // Reads only from in and writes only to out, so a pixel replaced earlier never feeds a later
    // window, and untouched pixels and DIB row padding keep their bytes.
    std::vector<unsigned char> out = in;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            int sum[3] = {0, 0, 0};
            int gsum = 0;
            for (int dy = -r; dy <= r; ++dy)
            {
                for (int dx = -r; dx <= r; ++dx)
                {
                    const unsigned char* p =
                        &in[clampTo(y + dy, 0, h - 1) * stride + clampTo(x + dx, 0, w - 1) * px];
                    for (int c = 0; c < px; ++c)
                    {
                        sum[c] += p[c];
                    }
                    gsum += colour ? grayOf(p) : p[0];
                }
            }
            // Truncated integer mean. For r = 1 on a flat 10 with one 12: gsum 92, m 10, spread
            // 4/9, below level 20, so the 12 becomes 10; with 100 instead, gsum 180, m 20, spread
            // (8*100 + 6400)/9 = 800, so nothing near it changes.
            const int m = gsum / n;
            float spread = 0.0f;
            for (int dy = -r; dy <= r; ++dy)
            {
                for (int dx = -r; dx <= r; ++dx)
                {
                    const unsigned char* p =
                        &in[clampTo(y + dy, 0, h - 1) * stride + clampTo(x + dx, 0, w - 1) * px];
                    const int d = m - (colour ? grayOf(p) : p[0]);
                    spread += float(d * d);
                }
            }
            spread /= float(n);
            // The comparison is strict, so a spread equal to level keeps the pixel; colour output
            // is each channel's own mean, gray output is m.
            if (spread < float(level))
            {
                for (int c = 0; c < px; ++c)
                {
                    out[y * stride + x * px + c] = (unsigned char)(colour ? sum[c] / n : m);
                }
            }
        }
    }
    return out;
}

// Separable Gaussian with the twin's single-precision taps and products.
// (The processor form is the library's: see GpuDenoiseLibraryTest.cpp.)
std::vector<unsigned char> refGauss(bool colour, const std::vector<unsigned char>& in, int w, int h, float sigma)
{
    // Tap count is 2*ceil(3 sigma)+1: sigma 0.2 gives 3, 1.3 gives 9, 4 gives 25. Above 40 it is
    // fixed at 241, and a and c are the values the formulas give at sigma 40 (0.5/1600 =
    // 0.0003125).
    const int n = sigma > 40.0f ? 241 : int(2.0 * ceilf(3.0f * sigma) + 1.0);
    const int half = n / 2;
    const float a = sigma > 40.0f ? -0.0003125f : -0.5f / (sigma * sigma);
    const float c = sigma > 40.0f ? 100.26509f : float(1.0 / sqrt(double(-a) / 3.14159));
    std::vector<float> taps(n);
    float s = 0.0f;
    for (int k = -half; k <= half; ++k)
    {
        // Taps, their sum and each division stay in float before widening to double, so the
        // reference carries the twin's rounding; c only scales taps that are normalised away.
        taps[k + half] = c * expf(float(k * k) * a);
        s += taps[k + half];
    }
    std::vector<double> normalised;
    for (float v : taps)
    {
        normalised.push_back(double(v / s));
    }
    std::vector<unsigned char> out = in;
    DenoiseRef::gaussWithTaps(colour ? 3 : 1, out, w, h, normalised, true);
    return out;
}

std::vector<float> refDisc(float sigma, int radius, int& n)
{
    // Radius is clamped to 0..10, so n is odd and at most 21; a radius of 15 gives the same disc
    // as 10.
    const int r = std::min(std::max(radius, 0), 10);
    n = 2 * r + 1;
    return DenoiseRef::lrDisc(sigma, r, true);
}

// One step and whole runs with the twin's fused re-blur sums.
void refLRStep(bool colour, std::vector<unsigned char>& blurred, std::vector<unsigned char>& out,
               const std::vector<unsigned char>& est, const std::vector<unsigned char>& obs, int w, int h,
               const std::vector<float>& k, int n)
{
    DenoiseRef::lrStep(colour ? 3 : 1, blurred, out, est, obs, w, h, k, n, true);
}

std::vector<unsigned char> refLR(bool colour, const std::vector<unsigned char>& img, int w, int h, float sigma,
                                 int radius, int iterations)
{
    int n;
    const std::vector<float> k = refDisc(sigma, radius, n);
    std::vector<unsigned char> out = img;
    DenoiseRef::lrWithDisc(colour ? 3 : 1, out, w, h, k, n, iterations, true);
    return out;
}

// WLS with Jacobi sweeps.
std::vector<unsigned char> refWls(const std::vector<unsigned char>& img, int w, int h, float alpha, float lambda,
                                  float gain, int iterations)
{
    const int cnt = w * h;
    std::vector<float> I(cnt), L(cnt), Ax(cnt), Ay(cnt), D(cnt), U(cnt), V(cnt);
    for (int i = 0; i < cnt; ++i)
    {
        I[i] = float(img[i]) / 255.0f;
        // Natural log of the intensity plus a tiny offset, taken as log2 times ln 2, so a zero
        // pixel still gives a finite value.
        L[i] = log2f(I[i] + 2.2204e-16f) * 0.6931472f;
        U[i] = I[i];
    }
    // Computes a^p through exp2 and log2, with 0^p taken as 0 for positive p and 1 otherwise. With
    // alpha 0 on a flat picture the weight is then -lambda/1.0001 and stays finite.
    auto powish = [](float a, float p) { return a == 0.0f ? (p > 0.0f ? 0.0f : 1.0f) : exp2f(p * log2f(a)); };
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int i = y * w + x;
            // Right and down weights are zero on the last column and row; the sweep below relies
            // on these zeros where a flat index runs into the next or previous row.
            Ax[i] = x < w - 1 ? -lambda / (powish(fabsf(L[i + 1] - L[i]), alpha) + 0.0001f) : 0.0f;
            Ay[i] = y < h - 1 ? -lambda / (powish(fabsf(L[i + w] - L[i]), alpha) + 0.0001f) : 0.0f;
        }
    }
    for (int i = 0; i < cnt; ++i)
    {
        // One minus the four neighbour weights; for non-negative lambda those weights are at most
        // 0, so the diagonal is at least 1 and the division below never meets zero.
        D[i] = 1.0f - ((((i >= w ? Ay[i - w] : 0.0f) + Ax[i]) + (i >= 1 ? Ax[i - 1] : 0.0f)) + Ay[i]);
    }
    for (int it = 0; it < iterations; ++it)
    {
        for (int i = 0; i < cnt; ++i)
        {
            float s = 0.0f;
            // Bounds are on the flat index: at a row end U[i+1] is the next row's first pixel, but
            // Ax[i] is 0 there, and at a row start Ax[i-1] is the previous row's last-column 0.
            if (i + 1 < cnt)
            {
                s = fmaf(Ax[i], U[i + 1], s);
            }
            if (i + w < cnt)
            {
                s = fmaf(Ay[i], U[i + w], s);
            }
            if (i >= 1)
            {
                s = fmaf(Ax[i - 1], U[i - 1], s);
            }
            if (i >= w)
            {
                s = fmaf(Ay[i - w], U[i - w], s);
            }
            // Every V comes from the previous sweep's U only (Jacobi, not in place); the swap then
            // makes V the input of the next sweep.
            V[i] = (I[i] - s) / D[i];
        }
        U.swap(V);
    }
    std::vector<unsigned char> out(cnt);
    for (int i = 0; i < cnt; ++i)
    {
        // With zero sweeps U equals I, so any gain gives trunc(255 I); otherwise the result is
        // clamped to 0..255 and truncated toward zero.
        const float v = (U[i] + gain * (I[i] - U[i])) * 255.0f;
        out[i] = v >= 255.0f ? 255 : (v > 0.0f ? (unsigned char)(int)v : 0);
    }
    return out;
}

// A picture of flat patches with a little noise and a few edges, so that
// cleaning replaces some pixels and keeps others.
std::vector<unsigned char> patchy(size_t, int w, int h, int px, unsigned int seed)
{
    return DenoiseRef::patchy(px, w, h, seed);
}

class GpuEnhanceTwin : public GpuTwin
{
};
}

TEST_P(GpuEnhanceTwin, CleanPhotoTakesEveryStatisticFromTheUnchangedImage)
{
    const int w = 37;
    const int h = 22;
    for (int radius : {1, 3})
    {
        std::vector<unsigned char> dib = patchy(dibStrideOf(w), w, h, 3, 21);
        dib[dibStrideOf(w) - 1] = 0xEE;     // row padding
        const std::vector<unsigned char> expected = refClean(true, dib, w, h, radius, 6);
        // Makes sure cleaning replaces some pixels, so an untouched image cannot pass the equality
        // below.
        ASSERT_NE(expected, dib);
        Guarded img(dib);
        EXPECT_TRUE(LumoDeNouse::CleanPhoto(env(), launcher(), img.data(), w, h, radius, 6));
        EXPECT_EQ(expected, img.bytes()) << "radius " << radius;
        EXPECT_TRUE(img.guardsIntact());

        std::vector<unsigned char> gray = patchy(size_t(w), w, h, 1, 22);
        const std::vector<unsigned char> expectedGray = refClean(false, gray, w, h, radius, 6);
        Guarded imgGray(gray);
        EXPECT_TRUE(LumoDeNouse::CleanPhotoGray(env(), launcher(), imgGray.data(), w, h, radius, 6));
        EXPECT_EQ(expectedGray, imgGray.bytes()) << "radius " << radius;
        EXPECT_TRUE(imgGray.guardsIntact());
    }
}

TEST_P(GpuEnhanceTwin, CleanPhotoGrayFlatAreasAndClampedParameters)
{
    const int w = 9;
    const int h = 7;
    std::vector<unsigned char> img(size_t(w) * h, 10);
    img[3 * w + 4] = 12;
    EXPECT_TRUE(LumoDeNouse::CleanPhotoGray(env(), launcher(), img.data(), w, h, 1, 20));
    EXPECT_EQ(std::vector<unsigned char>(size_t(w) * h, 10), img);

    img[3 * w + 4] = 100;
    const std::vector<unsigned char> spike = img;
    EXPECT_TRUE(LumoDeNouse::CleanPhotoGray(env(), launcher(), img.data(), w, h, 1, 20));
    EXPECT_EQ(spike, img);

    // Radius 0 and level 0 act as 1 and 1; radius 50 and level 99 as 10 and 20.
    const std::vector<unsigned char> noisy = patchy(size_t(w), w, h, 1, 23);
    std::vector<unsigned char> a = noisy;
    std::vector<unsigned char> b = noisy;
    LumoDeNouse::CleanPhotoGray(env(), launcher(), a.data(), w, h, 0, 0);
    LumoDeNouse::CleanPhotoGray(env(), launcher(), b.data(), w, h, 1, 1);
    EXPECT_EQ(b, a);
    a = noisy;
    b = noisy;
    LumoDeNouse::CleanPhotoGray(env(), launcher(), a.data(), w, h, 50, 99);
    LumoDeNouse::CleanPhotoGray(env(), launcher(), b.data(), w, h, 10, 20);
    EXPECT_EQ(b, a);
    // A 21-by-21 window on a 9-by-7 picture is built entirely from clamped coordinates, and the
    // reference still agrees with the limited call.
    EXPECT_EQ(refClean(false, noisy, w, h, 10, 20), a);
}

TEST_P(GpuEnhanceTwin, GaussianSmoothingFollowsItsSinglePrecisionTaps)
{
    const int w = 41;
    const int h = 19;
    for (float sigma : {0.2f, 1.3f, 4.0f, 100.0f})
    {
        const std::vector<unsigned char> gray = randomBytes(size_t(w) * h, 24);
        Guarded img(gray);
        LumoDeNouse::GaussianSmoothGray(env(), launcher(), img.data(), w, h, sigma);
        // Exact equality here: the twin must use the reference's float taps, not merely come
        // within a level as it does against the library's double ones.
        EXPECT_EQ(refGauss(false, gray, w, h, sigma), img.bytes()) << "sigma " << sigma;
        EXPECT_TRUE(img.guardsIntact());

        std::vector<unsigned char> dib = randomBytes(dibStrideOf(w) * h, 25);
        Guarded imgDib(dib);
        LumoDeNouse::GaussianSmoothDIB(env(), launcher(), imgDib.data(), w, h, sigma);
        EXPECT_EQ(refGauss(true, dib, w, h, sigma), imgDib.bytes()) << "sigma " << sigma;
    }
}

TEST_P(GpuEnhanceTwin, GaussianTapCountsAndNothingToDo)
{
    float taps[241];
    // 0.2 and 0.3 both round 3 sigma up to 1, giving 3 taps; 40 and anything larger give 241;
    // zero, negative and NaN sigma give no taps.
    EXPECT_EQ(3, LumoDeNouse::gaussianTaps(0.2f, taps));
    EXPECT_EQ(3, LumoDeNouse::gaussianTaps(0.3f, taps));
    EXPECT_EQ(241, LumoDeNouse::gaussianTaps(40.0f, taps));
    EXPECT_EQ(241, LumoDeNouse::gaussianTaps(100.0f, taps));
    EXPECT_EQ(0, LumoDeNouse::gaussianTaps(0.0f, taps));
    EXPECT_EQ(0, LumoDeNouse::gaussianTaps(-1.0f, taps));
    EXPECT_EQ(0, LumoDeNouse::gaussianTaps(NAN, taps));

    const std::vector<unsigned char> gray = randomBytes(64, 26);
    std::vector<unsigned char> img = gray;
    LumoDeNouse::GaussianSmoothGray(env(), launcher(), img.data(), 8, 8, 0.0f);
    LumoDeNouse::GaussianSmoothGray(env(), launcher(), img.data(), 8, 8, -1.0f);
    EXPECT_EQ(gray, img);
    // Neither the zero nor the negative sigma launched a kernel.
    EXPECT_EQ(0, launcher().launches());

    // Near the border only the taps inside count: a flat picture stays flat.
    std::vector<unsigned char> flat(size_t(20) * 6, 77);
    // Sigma 3 gives 19 taps with a half-width of 9, more than the 6 rows, so every vertical sum is
    // cut at both borders.
    LumoDeNouse::GaussianSmoothGray(env(), launcher(), flat.data(), 20, 6, 3.0f);
    EXPECT_EQ(std::vector<unsigned char>(size_t(20) * 6, 77), flat);
}

TEST_P(GpuEnhanceTwin, LucyRichardsonEqualsItsStepsOverTheSameBuffers)
{
    const int w = 23;
    const int h = 17;
    std::vector<unsigned char> gray = patchy(size_t(w), w, h, 1, 27);
    for (int x = 0; x < 6; ++x)
    {
        gray[x] = 0;    // a dark corner: re-blurred zeros count as one
    }
    const std::vector<unsigned char> dib = patchy(dibStrideOf(w), w, h, 3, 28);
    for (int iterations : {1, 2, 3})
    {
        Guarded img(gray);
        // Radius 3 gives a disc of side 7; the colour run's radius 2 gives side 5.
        LumoEnhance::LRWithGaussianGray(env(), launcher(), img.data(), w, h, 1.5f, 3, iterations);
        EXPECT_EQ(refLR(false, gray, w, h, 1.5f, 3, iterations), img.bytes()) << iterations;
        EXPECT_TRUE(img.guardsIntact());

        Guarded imgDib(dib);
        LumoEnhance::LRWithGaussian(env(), launcher(), imgDib.data(), w, h, 2.0f, 2, iterations);
        EXPECT_EQ(refLR(true, dib, w, h, 2.0f, 2, iterations), imgDib.bytes()) << iterations;
        EXPECT_TRUE(imgDib.guardsIntact());
    }
}

TEST_P(GpuEnhanceTwin, LucyRichardsonParametersThatDoNothingOrAreLimited)
{
    const int w = 25;
    const int h = 24;
    const std::vector<unsigned char> gray = patchy(size_t(w), w, h, 1, 29);
    std::vector<unsigned char> img = gray;
    LumoEnhance::LRWithGaussianGray(env(), launcher(), img.data(), w, h, 1.0f, 3, 0);
    LumoEnhance::LRWithGaussianGray(env(), launcher(), img.data(), w, h, 0.00005f, 3, 2);
    EXPECT_EQ(gray, img);
    // Zero iterations, and a sigma too small to do anything, return before any launch.
    EXPECT_EQ(0, launcher().launches());

    std::vector<unsigned char> a = gray;
    std::vector<unsigned char> b = gray;
    LumoEnhance::LRWithGaussianGray(env(), launcher(), a.data(), w, h, 3.0f, 15, 1);
    // Radius 15 is limited to 10, as refDisc clamps it.
    LumoEnhance::LRWithGaussianGray(env(), launcher(), b.data(), w, h, 3.0f, 10, 1);
    EXPECT_EQ(b, a);
    // Shows that the limited call did change the picture, so the equality above is not two no-ops.
    EXPECT_NE(gray, a);
}

TEST_P(GpuEnhanceTwin, ConcurrentDeblurringCallsKeepTheirOwnDiscs)
{
    const int w = 21;
    const int h = 15;
    const std::vector<unsigned char> first = patchy(size_t(w), w, h, 1, 30);
    const std::vector<unsigned char> second = patchy(dibStrideOf(w), w, h, 3, 31);
    const std::vector<unsigned char> expectedFirst = refLR(false, first, w, h, 0.8f, 1, 3);
    const std::vector<unsigned char> expectedSecond = refLR(true, second, w, h, 3.0f, 6, 3);
    // Three rounds give the calls more chances to overlap.
    for (int round = 0; round < 3; ++round)
    {
        std::vector<unsigned char> a = first;
        std::vector<unsigned char> b = second;
        // Each thread has its own launcher but both share env(); the discs differ in side (3 and
        // 13), so a disc taken from the other call would show in the bytes.
        std::thread t1([&]() {
            HostLauncher l(GetParam().m_eOrder, 1);
            LumoEnhance::LRWithGaussianGray(env(), l, a.data(), w, h, 0.8f, 1, 3);
        });
        std::thread t2([&]() {
            HostLauncher l(GetParam().m_eOrder, 2);
            LumoEnhance::LRWithGaussian(env(), l, b.data(), w, h, 3.0f, 6, 3);
        });
        t1.join();
        t2.join();
        EXPECT_EQ(expectedFirst, a);
        EXPECT_EQ(expectedSecond, b);
    }
}

TEST_P(GpuEnhanceTwin, SingleLucyRichardsonStepOnDeviceBuffers)
{
    const int w = 11;
    const int h = 9;
    int n;
    const std::vector<float> disc = refDisc(1.2f, 2, n);
    const std::vector<unsigned char> obs = patchy(size_t(w), w, h, 1, 32);
    const std::vector<unsigned char> est = patchy(size_t(w), w, h, 1, 33);
    std::vector<unsigned char> blurred(size_t(w) * h);
    std::vector<unsigned char> out(size_t(w) * h);
    std::vector<unsigned char> refBlurred(size_t(w) * h);
    std::vector<unsigned char> refOut(size_t(w) * h);
    refLRStep(false, refBlurred, refOut, est, obs, w, h, disc, n);
    // Device memory of the fake runtime is host memory.
    std::vector<unsigned char> estCopy = est;
    std::vector<unsigned char> obsCopy = obs;
    LumoEnhance::doALucyRichardsonStep(env(), launcher(), false, blurred.data(), out.data(), estCopy.data(),
                                       obsCopy.data(), w, h, disc.data(), n);
    EXPECT_EQ(refBlurred, blurred);
    EXPECT_EQ(refOut, out);
    // An even or too large disc size is refused.
    std::vector<unsigned char> keep = out;
    LumoEnhance::doALucyRichardsonStep(env(), launcher(), false, blurred.data(), out.data(), estCopy.data(),
                                       obsCopy.data(), w, h, disc.data(), 4);
    LumoEnhance::doALucyRichardsonStep(env(), launcher(), false, blurred.data(), out.data(), estCopy.data(),
                                       obsCopy.data(), w, h, disc.data(), 23);
    EXPECT_EQ(keep, out);
}

TEST_P(GpuEnhanceTwin, WlsEnhancementWithJacobiSweeps)
{
    const int w = 27;
    const int h = 16;
    const std::vector<unsigned char> gray = patchy(size_t(w), w, h, 1, 34);
    // Sweeps 0, 1 and 4 with gains 0 and 2.5 must match the Jacobi reference exactly.
    for (int iterations : {0, 1, 4})
    {
        for (float gain : {0.0f, 2.5f})
        {
            Guarded img(gray);
            LumoEnhance::EnhanceWlsFilter(env(), launcher(), img.data(), w, h, 1.2f, 1.0f, gain, iterations);
            EXPECT_EQ(refWls(gray, w, h, 1.2f, 1.0f, gain, iterations), img.bytes())
                << iterations << " sweeps, gain " << gain;
            EXPECT_TRUE(img.guardsIntact());
        }
    }
    // Without sweeps any gain gives trunc(255 I) of the scaled input; an
    // exponent of 0 on a flat picture (differences of 0) stays finite.
    std::vector<unsigned char> all(256);
    for (int v = 0; v < 256; ++v)
    {
        all[v] = (unsigned char)v;
    }
    std::vector<unsigned char> img = all;
    LumoEnhance::EnhanceWlsFilter(env(), launcher(), img.data(), 16, 16, 1.2f, 1.0f, 7.0f, 0);
    for (int v = 0; v < 256; ++v)
    {
        // The expected value repeats the float round trip v/255*255 and its truncation, not v
        // itself.
        EXPECT_EQ(int(float(v) / 255.0f * 255.0f), img[v]);
    }
    std::vector<unsigned char> flat(64, 90);
    // Alpha 0 with five sweeps exercises the 0^0 = 1 branch on differences of exactly 0.
    LumoEnhance::EnhanceWlsFilter(env(), launcher(), flat.data(), 8, 8, 0.0f, 1.0f, 3.0f, 5);
    EXPECT_EQ(refWls(std::vector<unsigned char>(64, 90), 8, 8, 0.0f, 1.0f, 3.0f, 5), flat);
}

TEST_P(GpuEnhanceTwin, RefusedLaunchesAndUnusableEnvironmentChangeNothing)
{
    const int w = 14;
    const int h = 10;
    const std::vector<unsigned char> dib0 = patchy(dibStrideOf(w), w, h, 3, 35);
    const std::vector<unsigned char> gray0 = patchy(size_t(w), w, h, 1, 36);
    std::vector<unsigned char> dib = dib0;
    std::vector<unsigned char> gray = gray0;
    RefusingLauncher cRefuse;
    CUDA_Arithm cOff(fakeRuntime());
    // Calls each twin once; the two cleaning calls must report failure, and no call may change dib
    // or gray.
    auto runAll = [&](CUDA_Arithm& e, auto& l) {
        EXPECT_FALSE(LumoDeNouse::CleanPhoto(e, l, dib.data(), w, h, 2, 20));
        EXPECT_FALSE(LumoDeNouse::CleanPhotoGray(e, l, gray.data(), w, h, 2, 20));
        LumoDeNouse::GaussianSmoothGray(e, l, gray.data(), w, h, 2.0f);
        LumoDeNouse::GaussianSmoothDIB(e, l, dib.data(), w, h, 2.0f);
        LumoEnhance::LRWithGaussian(e, l, dib.data(), w, h, 1.0f, 2, 3);
        LumoEnhance::LRWithGaussianGray(e, l, gray.data(), w, h, 1.0f, 2, 3);
        LumoEnhance::EnhanceWlsFilter(e, l, gray.data(), w, h, 1.2f, 1.0f, 2.0f, 3);
    };
    // First a launcher that refuses with a usable environment, then a never-created environment
    // with the counting launcher.
    runAll(env(), cRefuse);
    runAll(cOff, launcher());
    EXPECT_EQ(0, launcher().launches());
    g_sFake.m_nMallocFailFrom = g_sFake.m_nMallocCalls.load() + 1;     // every slot after the next one fails
    // Only the first allocation succeeds, so calls that need several slots fail part way and must
    // still leave both images and the launch count untouched.
    runAll(env(), launcher());
    g_sFake.m_nMallocFailFrom = -1;
    EXPECT_EQ(0, launcher().launches());
    EXPECT_EQ(dib0, dib);
    EXPECT_EQ(gray0, gray);
    // A null image makes cleaning report failure.
    EXPECT_FALSE(LumoDeNouse::CleanPhotoGray(env(), launcher(), nullptr, w, h, 1, 1));
}

LUMO_TWIN_RUNS(GpuEnhanceTwin);
