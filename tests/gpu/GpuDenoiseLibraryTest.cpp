#include "DeNoise.h"
#include "DenoiseReference.h"
#include "PhotoEnhance.h"
#include "TwinFixture.h"
#include "frame/DeNouseKernels.h"
#include "frame/PhotoEnhanceKernels.h"

// The denoising and enhancement twins against the image library's processor
// forms, where the two are meant to agree.
namespace
{
class GpuDenoiseLibrary : public GpuTwin
{
};
}

// The twin decides every pixel on the picture as it was; the library on the
// picture as it stands, with the pixels it replaced earlier in the call (and
// its running sums keep what pixels replaced earlier in the row were when they
// entered). The two agree wherever no pixel before it in its window, and none
// before it in its row, was changed.
TEST_P(GpuDenoiseLibrary, CleaningEqualsTheLibraryAwayFromReplacedPixels)
{
    const int w = 43;
    const int h = 29;
    for (bool colour : {false, true})
    {
        const int px = colour ? 3 : 1;
        const size_t stride = colour ? dibStrideOf(w) : size_t(w);
        for (int radius : {1, 2, 4})
        {
            // Rough ground with flat squares towards the end of the rows.
            std::vector<unsigned char> src = randomBytes(stride * h, unsigned(radius + px), 40, 120);
            const std::vector<unsigned char> fine = randomBytes(stride * h, unsigned(radius + px + 7), 0, 2);
            for (int y = 0; y < h; ++y)
            {
                for (int x = 26; x < 38; ++x)
                {
                    for (int c = 0; (y % 16) < 12 && c < px; ++c)
                    {
                        src[y * stride + x * px + c] = (unsigned char)(90 + 10 * c + fine[y * stride + x * px + c]);
                    }
                }
            }
            std::vector<unsigned char> lib = src;
            std::vector<unsigned char> twin = src;
            if (colour)
            {
                Nivo::DeNoise::cleanPhoto(lib.data(), w, h, radius, 12, false);
                EXPECT_TRUE(LumoDeNouse::CleanPhoto(env(), launcher(), twin.data(), w, h, radius, 12));
            }
            else
            {
                Nivo::DeNoise::cleanPhotoGray(lib.data(), w, h, radius, 12, false);
                EXPECT_TRUE(LumoDeNouse::CleanPhotoGray(env(), launcher(), twin.data(), w, h, radius, 12));
            }
            auto changed = [&](int x, int y) {
                for (int c = 0; c < px; ++c)
                {
                    if (lib[y * stride + x * px + c] != src[y * stride + x * px + c])
                    {
                        return true;
                    }
                }
                return false;
            };
            int nCompared = 0;
            int nReplaced = 0;
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    bool bEarlierChange = false;
                    for (int xx = 0; xx < x && !bEarlierChange; ++xx)
                    {
                        bEarlierChange = changed(xx, y);
                    }
                    for (int dy = -radius; dy <= radius && !bEarlierChange; ++dy)
                    {
                        for (int dx = -radius; dx <= radius && !bEarlierChange; ++dx)
                        {
                            const int xx = std::min(std::max(x + dx, 0), w - 1);
                            const int yy = std::min(std::max(y + dy, 0), h - 1);
                            const bool bEarlier = yy < y || (yy == y && xx < x);
                            bEarlierChange = bEarlier && changed(xx, yy);
                        }
                    }
                    if (bEarlierChange)
                    {
                        continue;
                    }
                    ++nCompared;
                    nReplaced += changed(x, y) ? 1 : 0;
                    for (int c = 0; c < px; ++c)
                    {
                        ASSERT_EQ(lib[y * stride + x * px + c], twin[y * stride + x * px + c])
                            << "radius " << radius << " colour " << colour << " at " << x << ", " << y;
                    }
                }
            }
            EXPECT_GT(nCompared, w * h / 4);
            EXPECT_GE(nReplaced, 2);
        }
    }

    // Flat areas with a small spike and a large one: the same everywhere.
    std::vector<unsigned char> lib(size_t(9) * 7, 10);
    lib[3 * 9 + 4] = 12;
    lib[1 * 9 + 1] = 100;
    std::vector<unsigned char> twin = lib;
    Nivo::DeNoise::cleanPhotoGray(lib.data(), 9, 7, 1, 20, false);
    LumoDeNouse::CleanPhotoGray(env(), launcher(), twin.data(), 9, 7, 1, 20);
    EXPECT_EQ(lib, twin);
}

// Float taps and float products against double ones: at most one level.
TEST_P(GpuDenoiseLibrary, GaussianWithinOneLevelOfTheLibrary)
{
    const int w = 41;
    const int h = 19;
    for (float sigma : {0.2f, 1.3f, 4.0f, 100.0f})
    {
        for (bool colour : {false, true})
        {
            const size_t stride = colour ? dibStrideOf(w) : size_t(w);
            const std::vector<unsigned char> src = randomBytes(stride * h, unsigned(24 + colour));
            std::vector<unsigned char> lib = src;
            std::vector<unsigned char> work(src.size());
            Guarded twin(src);
            if (colour)
            {
                Nivo::DeNoise::GaussianSmooth(work.data(), lib.data(), w, h, sigma, false);
                LumoDeNouse::GaussianSmoothDIB(env(), launcher(), twin.data(), w, h, sigma);
            }
            else
            {
                Nivo::DeNoise::GaussianSmoothGray(work.data(), lib.data(), w, h, sigma, false);
                LumoDeNouse::GaussianSmoothGray(env(), launcher(), twin.data(), w, h, sigma);
            }
            EXPECT_LE(maxDiffOf(lib, twin.bytes()), 1) << "sigma " << sigma << " colour " << colour;
            EXPECT_TRUE(twin.guardsIntact());
        }
    }
    // Nothing to do for both.
    const std::vector<unsigned char> src = randomBytes(64, 26);
    for (float sigma : {0.0f, -1.0f})
    {
        std::vector<unsigned char> lib = src;
        std::vector<unsigned char> twin = src;
        std::vector<unsigned char> work(64);
        Nivo::DeNoise::GaussianSmoothGray(work.data(), lib.data(), 8, 8, sigma, false);
        LumoDeNouse::GaussianSmoothGray(env(), launcher(), twin.data(), 8, 8, sigma);
        EXPECT_EQ(src, lib);
        EXPECT_EQ(src, twin);
    }
}

// One deblurring step on the same disc: the twin's fused multiply-adds
// against the library's separate ones change a re-blurred value by at most
// one level, and the corrected picture by little more.
TEST_P(GpuDenoiseLibrary, LucyRichardsonStepAndRunsCloseToTheLibrary)
{
    const int w = 23;
    const int h = 17;
    for (bool colour : {false, true})
    {
        const int px = colour ? 3 : 1;
        const size_t stride = colour ? dibStrideOf(w) : size_t(w);
        float disc[21 * 21];
        const int n = LumoEnhance::lrDisc(1.4f, 3, disc);
        const std::vector<unsigned char> obs = DenoiseRef::patchy(px, w, h, 31, 60);
        std::vector<unsigned char> est = DenoiseRef::patchy(px, w, h, 32, 60);
        std::vector<unsigned char> libBlurred(size_t(w) * h), libOut(est.size());
        std::vector<unsigned char> twinBlurred(size_t(w) * h), twinOut(est.size());
        std::vector<unsigned char> obsCopy = obs;
        if (colour)
        {
            Nivo::PhotoEnhance::doALucyRichardsonStep(libBlurred.data(), libOut.data(), est.data(), obsCopy.data(),
                                                      w, h, disc, n);
        }
        else
        {
            Nivo::PhotoEnhance::doALucyRichardsonStepGray(libBlurred.data(), libOut.data(), est.data(),
                                                          obsCopy.data(), w, h, disc, n);
        }
        LumoEnhance::doALucyRichardsonStep(env(), launcher(), colour, twinBlurred.data(), twinOut.data(), est.data(),
                                           obsCopy.data(), w, h, disc, n);
        EXPECT_LE(maxDiffOf(libBlurred, twinBlurred), 1) << "colour " << colour;
        for (int y = 0; y < h; ++y)
        {
            for (int i = 0; i < w * px; ++i)
            {
                ASSERT_LE(std::abs(libOut[y * stride + i] - twinOut[y * stride + i]), 2) << "colour " << colour;
            }
        }

        // Whole runs: the disc differs only in its exponential's precision.
        std::vector<unsigned char> lib = obs;
        Guarded twin(obs);
        std::vector<char> work(2 * stride * h + size_t(w) * h);
        if (colour)
        {
            Nivo::PhotoEnhance::LRWithGaussian(work.data(), lib.data(), w, h, 1.4f, 3, 2, false);
            LumoEnhance::LRWithGaussian(env(), launcher(), twin.data(), w, h, 1.4f, 3, 2);
        }
        else
        {
            Nivo::PhotoEnhance::LRWithGaussianGray(work.data(), lib.data(), w, h, 1.4f, 3, 2, false);
            LumoEnhance::LRWithGaussianGray(env(), launcher(), twin.data(), w, h, 1.4f, 3, 2);
        }
        EXPECT_LE(maxDiffOf(lib, twin.bytes()), 3) << "colour " << colour;
        EXPECT_TRUE(twin.guardsIntact());
    }
}

// Without sweeps both give trunc(255 I) at any gain; with sweeps the twin's
// Jacobi iteration and the library's in-place one differ by design.
TEST_P(GpuDenoiseLibrary, WlsWithoutSweepsEqualsTheLibrary)
{
    const int w = 27;
    const int h = 16;
    const std::vector<unsigned char> src = DenoiseRef::patchy(1, w, h, 34, 40);
    for (float gain : {0.0f, 1.0f, 2.5f})
    {
        std::vector<unsigned char> lib = src;
        std::vector<unsigned char> twin = src;
        std::vector<float> work(5 * size_t(w) * h);
        Nivo::PhotoEnhance::EnhanceWlsFilterGray(work.data(), lib.data(), w, h, 1.2f, 1.0f, gain, 0, false);
        LumoEnhance::EnhanceWlsFilter(env(), launcher(), twin.data(), w, h, 1.2f, 1.0f, gain, 0);
        EXPECT_EQ(lib, twin) << "gain " << gain;
    }
}

LUMO_TWIN_RUNS(GpuDenoiseLibrary);
