/*
 * Checks the library's denoising and enhancement routines byte for byte against the plain
 * per-pixel rules of DenoiseReference.h, over sizes, channel counts, radii, sigmas and iteration
 * counts. Each test builds a picture with the reference generators (randomBytes, patchy,
 * wholeSums), runs the reference on one copy and the library call on another, and compares the
 * two. Colour pictures use rows padded to a multiple of four bytes (dibStride); gray ones use
 * tight rows or, for the box blur, a wider pitch. Further tests pin how parameters are clamped,
 * the calls that must change nothing, the GPU flag on a machine without a GPU, and a window mean
 * that drifts below zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "DeNoise.h"
#include "DenoiseReference.h"
#include "PhotoEnhance.h"

using namespace DenoiseRef;
using Nivo::DeNoise;
using Nivo::PhotoEnhance;

namespace {

// A picture's width and height in pixels.
struct Size
{
    int w;
    int h;
};

// Single pixels, single rows and columns, and pictures smaller than most windows, so that clamped
// edge positions fill much or all of a window.
const Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {17, 11}, {40, 23}, {70, 9}};

} // namespace

// ------------------------------------------------------------ cleaning

TEST(DeNoiseClean, EqualsThePlainRuleOnRandomPictures)
{
    for (int C : {1, 3})
    {
        for (const Size& s : kSizes)
        {
            for (int r : {1, 2, 5, 10})
            {
                for (int level : {3, 20})
                {
                    // The seed mixes every loop parameter, so each combination gets its own
                    // picture and a failure repeats with the same bytes; C 3, 17x11, r 2, level 20
                    // gives 3000 + 527 + 77 + 2 + 20 = 3626.
                    const unsigned int seed = unsigned(C * 1000 + s.w * 31 + s.h * 7 + r + level);
                    Bytes img = patchy(C, s.w, s.h, seed);
                    Bytes expected = img;
                    clean(C, expected, s.w, s.h, r, level);
                    // Colour goes through cleanPhoto on padded rows and gray through
                    // cleanPhotoGray on tight rows; the false flag keeps the processor path.
                    if (C == 3)
                    {
                        DeNoise::cleanPhoto(img.data(), s.w, s.h, r, level, false);
                    }
                    else
                    {
                        DeNoise::cleanPhotoGray(img.data(), s.w, s.h, r, level, false);
                    }
                    // The whole buffer is compared, so the padding bytes, which patchy fills with
                    // noise like the pixels, must come through unchanged.
                    ASSERT_EQ(expected, img) << C << " channels " << s.w << "x" << s.h << " r " << r << " level "
                                             << level;
                }
            }
        }
    }
}

TEST(DeNoiseClean, FlatAreasSpikesAndClampedParameters)
{
    const int w = 9;
    const int h = 7;
    // A lone 12 among 10s: every 3x3 window holding it sums to 92, mean 92 / 9 = 10, spread 4 / 9,
    // below level 20, so it is replaced by 10.
    Bytes img(w * h, 10);
    img[3 * w + 4] = 12;
    DeNoise::cleanPhotoGray(img.data(), w, h, 1, 20, false);
    EXPECT_EQ(Bytes(w * h, 10), img);
    img[3 * w + 4] = 100; // spread 800 around it
    const Bytes spike = img;
    DeNoise::cleanPhotoGray(img.data(), w, h, 1, 20, false);
    // Every window holding the 100 has mean 180 / 9 = 20 and spread 800, at least the level, so
    // those pixels are kept; the rest are flat 10s, so nothing changes.
    EXPECT_EQ(spike, img);

    // Radius 0 and level 0 act as 1 and 1, radius 50 and level 99 as 10 and 20.
    for (int C : {1, 3})
    {
        // Values 100 to 103 keep every window's spread well below 20, so cleaning replaces pixels.
        // The buffer is sized for the padded colour rows and also serves the gray runs.
        const Bytes noisy = randomBytes(dibStride(23) * 19, 5, 100, 103);
        Bytes a = noisy;
        Bytes b = noisy;
        auto run = [&](Bytes& v, int r, int level) {
            if (C == 3)
                DeNoise::cleanPhoto(v.data(), 23, 19, r, level, false);
            else
                DeNoise::cleanPhotoGray(v.data(), 23, 19, r, level, false);
        };
        run(a, 0, 0);
        run(b, 1, 1);
        EXPECT_EQ(b, a);
        a = noisy;
        b = noisy;
        run(a, 50, 99);
        run(b, 10, 20);
        EXPECT_EQ(b, a);
        // The clamped run must also have changed something, so the equality above does not come
        // from two calls that both did nothing.
        EXPECT_NE(noisy, a);
        Bytes uniform(dibStride(23) * 19, 77);
        // A constant picture has spread 0 and mean 77 in every window, so even the smallest
        // clamped level replaces each pixel with its own value.
        run(uniform, 0, 0);
        EXPECT_EQ(Bytes(dibStride(23) * 19, 77), uniform);
    }
}

// ------------------------------------------------------------ median

TEST(DeNoiseMedian, CentreOfTheValuesZeroToEight)
{
    Bytes img = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    Bytes work(9);
    // The nine values fill the centre's whole radius-1 window, so its median is 4; the edge pixels
    // follow the reference's clamped windows.
    DeNoise::MiddleValueGray(reinterpret_cast<char*>(work.data()), img.data(), 3, 3, 1);
    EXPECT_EQ(4, img[4]);
    EXPECT_EQ(medianGray({0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, 3, 1), img);
}

TEST(DeNoiseMedian, EqualsSortedWindowsOnRandomPictures)
{
    for (const Size& s : kSizes)
    {
        for (int r : {1, 2, 3, 7, 150})
        {
            // Random levels, and black and white only (medians that jump).
            Bytes twoLevels = randomBytes(size_t(s.w) * s.h, unsigned(s.w * 17 + s.h + r), 0, 1);
            for (auto& v : twoLevels)
            {
                // randomBytes gives 0 or 1 here; mapping them to 0 and 255 makes windows whose
                // median jumps between the extremes.
                v = v != 0 ? 255 : 0;
            }
            for (const Bytes& src : {randomBytes(size_t(s.w) * s.h, unsigned(s.w * 13 + s.h + r)), twoLevels})
            {
                Bytes img = src;
                Bytes work(img.size());
                DeNoise::MiddleValueGray(reinterpret_cast<char*>(work.data()), img.data(), s.w, s.h, r);
                // For radius 150 the expectation uses radius 100, so the test pins that larger
                // radii act as 100; with clamped edges the two windows would weigh edge pixels
                // differently.
                ASSERT_EQ(medianGray(src, s.w, s.h, r > 100 ? 100 : r), img) << s.w << "x" << s.h << " r " << r;
            }
        }
    }
}

TEST(DeNoiseMedian, ColourTakesTheLastAddedColourOfTheMedianGray)
{
    for (const Size& s : kSizes)
    {
        for (int r : {1, 2, 4})
        {
            // Few distinct grays, many colours for each.
            Bytes src = randomBytes(dibStride(s.w) * s.h, unsigned(s.w + s.h * 3 + r), 100, 104);
            Bytes img = src;
            Bytes work(img.size());
            DeNoise::MiddleValue(reinterpret_cast<char*>(work.data()), img.data(), s.w, s.h, r);
            const Bytes expected = medianColour(src, s.w, s.h, r);
            for (int y = 0; y < s.h; ++y)
            {
                // Only the 3 * w pixel bytes of each row are compared; the padding is not checked.
                for (size_t i = 0; i < size_t(3 * s.w); ++i)
                {
                    ASSERT_EQ(expected[y * dibStride(s.w) + i], img[y * dibStride(s.w) + i])
                        << s.w << "x" << s.h << " r " << r;
                }
            }
        }
    }
}

TEST(DeNoiseMedian, RadiusBelowOneChangesNothing)
{
    const Bytes src = randomBytes(30, 3);
    Bytes img = src;
    Bytes work(30);
    // Radius 0 for the gray median and -3 for the colour one must both leave the picture as it
    // was.
    DeNoise::MiddleValueGray(reinterpret_cast<char*>(work.data()), img.data(), 6, 5, 0);
    DeNoise::MiddleValue(reinterpret_cast<char*>(work.data()), img.data(), 2, 5, -3);
    EXPECT_EQ(src, img);
}

// ------------------------------------------------------------ Gaussian

TEST(DeNoiseGaussian, EqualsThePlainRuleOnRandomPictures)
{
    for (int C : {1, 3})
    {
        for (const Size& s : kSizes)
        {
            for (float sigma : {0.3f, 0.8f, 1.5f, 3.0f, 7.7f})
            {
                const Bytes src = randomBytes(strideOf(C, s.w) * s.h, unsigned(C + s.w * 5 + s.h));
                Bytes img = src;
                Bytes expected = src;
                // sigma 0.3, 0.8, 1.5, 3.0 and 7.7 give 3, 7, 11, 19 and 49 taps by 2 * ceil(3 *
                // sigma) + 1; for example 7.7 gives 2 * 24 + 1 = 49.
                gauss(C, expected, s.w, s.h, sigma);
                Bytes work(img.size());
                if (C == 3)
                    DeNoise::GaussianSmooth(work.data(), img.data(), s.w, s.h, sigma, false);
                else
                    DeNoise::GaussianSmoothGray(work.data(), img.data(), s.w, s.h, sigma, false);
                for (int y = 0; y < s.h; ++y)
                {
                    // Only the C * w pixel bytes of each row are compared here.
                    for (size_t i = 0; i < size_t(C * s.w); ++i)
                    {
                        ASSERT_EQ(expected[y * strideOf(C, s.w) + i], img[y * strideOf(C, s.w) + i])
                            << C << " channels " << s.w << "x" << s.h << " sigma " << sigma;
                    }
                }
            }
        }
    }
}

// Every width from 1 to 70 (and a few long rows) at every tap count the
// passes have a path for, on pictures of whole-number window sums where the
// double sums decide, and on random ones; the row padding stays as it was.
TEST(DeNoiseGaussian, EqualsThePlainRuleOverWidthsOnWholeSums)
{
    // A sigma and whether to run it at every width from 1 to 70 or only at the chosen widths.
    struct Case
    {
        float sigma;
        bool allWidths;
    };
    // 3, 5, 7, 11, 15, 25, 27 and 49 taps: each fixed pair count and the general path.
    const Case cases[] = {{0.3f, false}, {0.5f, false}, {1.0f, true},  {1.5f, true},
                          {2.2f, false}, {4.0f, false}, {4.2f, false}, {7.7f, false}};
    // Widths on each side of 8, 16, 32 and 64, plus two long rows.
    const int someWidths[] = {1, 2, 3, 7, 8, 15, 16, 17, 24, 31, 32, 33, 49, 50, 64, 70, 530, 1100};
    const int heights[] = {1, 3, 8, 31, 54};
    for (const Case& cs : cases)
    {
        std::vector<int> widths;
        if (cs.allWidths)
        {
            for (int w = 1; w <= 70; ++w)
                widths.push_back(w);
            widths.push_back(530);
        }
        else
        {
            widths.assign(std::begin(someWidths), std::end(someWidths));
        }
        for (int C : {1, 3})
        {
            for (int w : widths)
            {
                for (int h : heights)
                {
                    // Keeps the runs short: 1100x31 (34100 pixels) and 530x54 (28620) are skipped,
                    // 530x31 (16430) runs.
                    if (w * h > 20000)
                        continue;
                    // Kinds 0 to 2 are the whole-sum pictures, kind 3 a random one.
                    for (int kind = 0; kind < 4; ++kind)
                    {
                        const unsigned seed = unsigned(w * 131 + h * 7 + C + kind);
                        const Bytes src = kind < 3 ? wholeSums(C, w, h, kind, seed)
                                                   : randomBytes(strideOf(C, w) * h, seed);
                        Bytes img = src;
                        Bytes expected = src;
                        gauss(C, expected, w, h, cs.sigma);
                        Bytes work(img.size());
                        if (C == 3)
                            DeNoise::GaussianSmooth(work.data(), img.data(), w, h, cs.sigma, false);
                        else
                            DeNoise::GaussianSmoothGray(work.data(), img.data(), w, h, cs.sigma, false);
                        ASSERT_EQ(expected, img) << C << " channels " << w << "x" << h << " sigma " << cs.sigma
                                                 << " kind " << kind;
                    }
                }
            }
        }
    }
}

TEST(DeNoiseGaussian, LargeAndNonPositiveSigmas)
{
    const int w = 260;
    const int h = 5;
    const Bytes src = randomBytes(size_t(w) * h, 8);
    Bytes a = src;
    Bytes b = src;
    Bytes work(src.size());
    DeNoise::GaussianSmoothGray(work.data(), a.data(), w, h, 50.0f, false);
    DeNoise::GaussianSmoothGray(work.data(), b.data(), w, h, 40.0f, false);
    // Sigma 40 gives 2 * 120 + 1 = 241 taps, which the 260-pixel rows hold; 50 must give the same
    // bytes, so sigmas above 40 act as 40.
    EXPECT_EQ(b, a);
    EXPECT_NE(src, a);
    // Zero, negative, one whose square underflows to zero in float, and NaN, which fails every
    // comparison: none of them may change the picture.
    for (float sigma : {0.0f, -1.0f, 1e-30f, NAN})
    {
        Bytes c = src;
        DeNoise::GaussianSmoothGray(work.data(), c.data(), w, h, sigma, false);
        // Width 260 / 3 = 86 makes colour rows of dibStride(86) = 260 bytes, so the same 1300-byte
        // buffer holds a 86x5 colour picture.
        DeNoise::GaussianSmooth(work.data(), c.data(), w / 3, h, sigma);
        EXPECT_EQ(src, c) << sigma;
    }
    // The earlier form gives the same bytes.
    Bytes d = src;
    // Called without the flag, so the flag's default must select the processor path.
    DeNoise::GaussianSmoothGray(work.data(), d.data(), w, h, 40.0f);
    EXPECT_EQ(b, d);
    // Each pass truncates a quotient of two double sums: a flat picture can
    // lose a level in each.
    Bytes flat(size_t(w) * h, 77);
    DeNoise::GaussianSmoothGray(work.data(), flat.data(), w, h, 3.0f, false);
    for (unsigned char v : flat)
    {
        // Two truncating passes allow at most two levels lost, hence 75 as the lower bound.
        ASSERT_TRUE(v >= 75 && v <= 77) << int(v);
    }
}

// ------------------------------------------------------------ box blur

TEST(DeNoiseBoxBlur, EqualsThePlainRuleOnRandomPictures)
{
    for (int C : {1, 3})
    {
        for (const Size& s : kSizes)
        {
            // 60 and 3000 exceed every size here, so most of each window is the repeated edge
            // pixel; the reference still divides by 2r + 1.
            for (int r : {1, 2, 5, 7, 8, 60, 3000})
            {
                // Gray rows get a pitch of w + 3, so the three bytes past each row must stay as
                // the random bytes they were.
                const size_t stride = C == 3 ? dibStride(s.w) : size_t(s.w + 3); // gray rows with a pitch
                const Bytes src = randomBytes(stride * s.h, unsigned(C + s.w + s.h * 11 + r));
                Bytes img = src;
                Bytes expected = src;
                box(C, expected, s.w, stride, s.h, r);
                if (C == 3)
                    DeNoise::FastBlur(img.data(), s.w, s.h, r);
                else
                    DeNoise::FastBlurGray(img.data(), s.w, int(stride), s.h, r);
                ASSERT_EQ(expected, img) << C << " channels " << s.w << "x" << s.h << " r " << r;
            }
        }
    }
}

// Radii past the direct sums of small windows, up to windows of 201 in
// 16-bit lanes and beyond (203 and more take 32-bit sums), over every width
// from 1 to 70 and whole-number and edge-valued pictures; padding untouched.
TEST(DeNoiseBoxBlur, EqualsThePlainRuleOverWidthsAndRadii)
{
    const int radii[] = {7, 8, 9, 12, 16, 31, 64, 100, 101, 150};
    const int heights[] = {1, 2, 9, 40};
    for (int C : {1, 3})
    {
        for (int w = 1; w <= 70; ++w)
        {
            for (int h : heights)
            {
                for (int r : radii)
                {
                    // Widths up to 4 and radius 8 always run; otherwise only about a third do,
                    // e.g. w 10, h 9, r 7 gives 26 % 3 = 2 and is skipped.
                    if ((w + h + r) % 3 != 0 && w > 4 && r != 8)
                        continue; // a third of the other combinations
                    for (int kind = 0; kind < 3; ++kind)
                    {
                        const size_t stride = C == 3 ? dibStride(w) : size_t(w + 5);
                        const unsigned seed = unsigned(w * 17 + h * 5 + r + kind);
                        // Kind 0 takes wholeSums' flat blocks, kind 1 its blocks of 0 and 255
                        // (wholeSums kind 2), kind 2 random bytes.
                        Bytes src = kind == 2 ? randomBytes(stride * h, seed) : wholeSums(C, w, h, kind * 2, seed);
                        if (C == 1)
                        {
                            // Gray rows with a pitch: the pattern laid over rows of w + 5.
                            Bytes pitched = randomBytes(stride * h, seed + 3);
                            for (int y = 0; y < h; ++y)
                                std::copy(src.begin() + y * w, src.begin() + y * w + w, pitched.begin() + y * stride);
                            src = pitched;
                        }
                        Bytes img = src;
                        Bytes expected = src;
                        box(C, expected, w, stride, h, r);
                        if (C == 3)
                            DeNoise::FastBlur(img.data(), w, h, r);
                        else
                            DeNoise::FastBlurGray(img.data(), w, int(stride), h, r);
                        ASSERT_EQ(expected, img) << C << " channels " << w << "x" << h << " r " << r << " kind " << kind;
                    }
                }
            }
        }
    }
}

TEST(DeNoiseBoxBlur, ConstantPictureAndRadiusBelowOne)
{
    for (int v : {0, 1, 201, 254, 255})
    {
        for (int r = 1; r <= 9; ++r)
        {
            // Each pass sums (2r + 1) * v and divides by 2r + 1, giving exactly v, so a constant
            // picture must stay constant at every radius, including 0 and 255.
            Bytes img(40 * 30, (unsigned char)v);
            DeNoise::FastBlurGray(img.data(), 40, 40, 30, r);
            ASSERT_EQ(Bytes(40 * 30, (unsigned char)v), img) << v << " r " << r;
        }
    }
    Bytes img;
    const Bytes src = randomBytes(40 * 30, 4);
    img = src;
    DeNoise::FastBlurGray(img.data(), 40, 40, 30, 0);
    // A pitch of 39 for a width of 40 must be refused, like radius 0 before it.
    DeNoise::FastBlurGray(img.data(), 40, 39, 30, 2); // pitch below the width
    // Colour width 13 has rows of dibStride(13) = 40 bytes, so the 1200-byte buffer holds 13x30;
    // radius -1 must do nothing.
    DeNoise::FastBlur(img.data(), 13, 30, -1);
    EXPECT_EQ(src, img);
}

// ------------------------------------------------------------ Lucy-Richardson

TEST(PhotoEnhanceLR, EqualsThePlainRuleOnRandomPictures)
{
    for (int C : {1, 3})
    {
        for (const Size& s : {Size{1, 1}, Size{3, 8}, Size{19, 13}})
        {
            // Radius 0 is a one-entry disc; 10 is the largest radius the reference allows.
            for (int r : {0, 1, 3, 10})
            {
                for (int iterations : {1, 2, 3})
                {
                    Bytes img = patchy(C, s.w, s.h, unsigned(C + s.w + r + iterations), 60);
                    img[0] = 0; // re-blurred zeros count as one
                    Bytes expected = img;
                    lr(C, expected, s.w, s.h, 1.3f, r, iterations);
                    // Sized as two pictures plus one w x h plane, the same as the reference's two
                    // estimates and its re-blurred plane.
                    Bytes work(2 * strideOf(C, s.w) * s.h + size_t(s.w) * s.h);
                    if (C == 3)
                        PhotoEnhance::LRWithGaussian(reinterpret_cast<char*>(work.data()), img.data(), s.w, s.h,
                                                     1.3f, r, iterations, false);
                    else
                        PhotoEnhance::LRWithGaussianGray(reinterpret_cast<char*>(work.data()), img.data(), s.w, s.h,
                                                         1.3f, r, iterations, false);
                    ASSERT_EQ(expected, img) << C << " channels " << s.w << "x" << s.h << " r " << r << " it "
                                             << iterations;
                }
            }
        }
    }
}

TEST(PhotoEnhanceLR, ParametersThatDoNothingOrAreLimited)
{
    const int w = 25;
    const int h = 24;
    const Bytes src = patchy(1, w, h, 9, 80);
    Bytes work(3 * w * h);
    char* pw = reinterpret_cast<char*>(work.data());
    Bytes img = src;
    // Zero iterations must leave the picture as it was.
    PhotoEnhance::LRWithGaussianGray(pw, img.data(), w, h, 1.0f, 3, 0, false);
    // In the reference disc, sigma 1e-8 puts all the weight on the centre entry, so each step
    // divides each gray by itself and multiplies by one; two iterations must leave the picture
    // unchanged.
    PhotoEnhance::LRWithGaussianGray(pw, img.data(), w, h, 1e-8f, 3, 2, false);
    EXPECT_EQ(src, img);
    Bytes a = src;
    Bytes b = src;
    PhotoEnhance::LRWithGaussianGray(pw, a.data(), w, h, 3.0f, 20, 1, false);
    PhotoEnhance::LRWithGaussianGray(pw, b.data(), w, h, 3.0f, 10, 1, false);
    // Radius 20 must equal radius 10, the reference's cap; the next check shows the step did
    // change the picture.
    EXPECT_EQ(b, a);
    EXPECT_NE(src, a);
    // A negative radius is a disc of one entry, as radius 0.
    a = src;
    b = src;
    PhotoEnhance::LRWithGaussianGray(pw, a.data(), w, h, 3.0f, -4, 2, false);
    PhotoEnhance::LRWithGaussianGray(pw, b.data(), w, h, 3.0f, 0, 2, false);
    EXPECT_EQ(b, a);
}

TEST(PhotoEnhanceLR, SingleStepOnGivenBuffers)
{
    const int w = 11;
    const int h = 9;
    for (int C : {1, 3})
    {
        const std::vector<float> disc = lrDisc(1.2f, 2);
        const Bytes obs = patchy(C, w, h, 32, 90);
        Bytes est = patchy(C, w, h, 33, 90);
        Bytes blurred(w * h), out(est.size()), refBlurred(w * h), refOut(est.size());
        lrStep(C, refBlurred, refOut, est, obs, w, h, disc, 5);
        Bytes obsCopy = obs;
        // The library gets copies of the observed picture and the disc, so nothing it does through
        // those pointers reaches the reference's inputs.
        std::vector<float> k = disc;
        if (C == 3)
            PhotoEnhance::doALucyRichardsonStep(blurred.data(), out.data(), est.data(), obsCopy.data(), w, h,
                                                k.data(), 5);
        else
            PhotoEnhance::doALucyRichardsonStepGray(blurred.data(), out.data(), est.data(), obsCopy.data(), w, h,
                                                    k.data(), 5);
        // The re-blurred plane is w x h with no padding, so it is compared whole; the output is
        // compared pixel bytes only.
        EXPECT_EQ(refBlurred, blurred);
        for (int y = 0; y < h; ++y)
        {
            for (size_t i = 0; i < size_t(C * w); ++i)
            {
                ASSERT_EQ(refOut[y * strideOf(C, w) + i], out[y * strideOf(C, w) + i]);
            }
        }
        // An even or too large disc size is refused.
        const Bytes keep = out;
        // 4 is even and 23 is a radius-11 disc, past the 21 entries of radius 10; both calls must
        // leave the output unchanged.
        PhotoEnhance::doALucyRichardsonStepGray(blurred.data(), out.data(), est.data(), obsCopy.data(), w, h,
                                                k.data(), 4);
        PhotoEnhance::doALucyRichardsonStepGray(blurred.data(), out.data(), est.data(), obsCopy.data(), w, h,
                                                k.data(), 23);
        EXPECT_EQ(keep, out);
    }
}

// ------------------------------------------------------------ WLS

TEST(PhotoEnhanceWls, EqualsThePlainRuleOnRandomPictures)
{
    for (const Size& s : {Size{1, 1}, Size{7, 1}, Size{1, 6}, Size{27, 16}, Size{300, 230}})
    {
        for (int iterations : {1, 4})
        {
            // alpha 0 makes each pow term 1, so every neighbour weight is -lambda / 1.0001 and the
            // edges of the picture play no part.
            for (float alpha : {1.2f, 0.0f})
            {
                const Bytes src = patchy(1, s.w, s.h, unsigned(s.w + iterations), 40);
                Bytes img = src;
                Bytes expected = src;
                wls(expected, s.w, s.h, alpha, 1.0f, 2.5f, iterations);
                // Five floats per pixel of work for the gray form.
                std::vector<float> work(5 * size_t(s.w) * s.h);
                PhotoEnhance::EnhanceWlsFilterGray(work.data(), img.data(), s.w, s.h, alpha, 1.0f, 2.5f, iterations,
                                                   false);
                ASSERT_EQ(expected, img) << s.w << "x" << s.h << " it " << iterations << " alpha " << alpha;
            }
        }
    }
}

TEST(PhotoEnhanceWls, NoSweepLeavesThePictureAtAnyRate)
{
    Bytes all(256);
    for (int v = 0; v < 256; ++v)
        all[v] = (unsigned char)v;
    std::vector<float> work(5 * 256);
    for (float rate : {0.0f, 1.0f, 7.0f, -3.0f})
    {
        Bytes img = all;
        // With no sweeps the estimate stays the input, so the rate multiplies a zero difference;
        // every value 0 to 255 must come back unchanged, whatever the rate.
        PhotoEnhance::EnhanceWlsFilterGray(work.data(), img.data(), 16, 16, 1.2f, 1.0f, rate, 0, false);
        EXPECT_EQ(all, img) << rate;
    }
}

// Weights that make the diagonal vanish give infinite or undefined estimates:
// their bytes are 0 or 255 (not-a-number: 0), never an undefined conversion.
TEST(PhotoEnhanceWls, UndefinedEstimatesGiveDefinedBytes)
{
    const int w = 12;
    const int h = 8;
    const Bytes src = patchy(1, w, h, 17, 40);
    // A negative lambda makes the neighbour weights positive and lowers the diagonal towards or
    // past zero; 1e30 makes the weights enormous. The library must match the reference's bytes in
    // each case.
    for (float lambda : {-0.25f, -1.0f, 1e30f})
    {
        Bytes img = src;
        Bytes expected = src;
        wls(expected, w, h, 1.0f, lambda, 2.0f, 3);
        std::vector<float> work(5 * w * h);
        PhotoEnhance::EnhanceWlsFilterGray(work.data(), img.data(), w, h, 1.0f, lambda, 2.0f, 3, false);
        EXPECT_EQ(expected, img) << lambda;
    }
}

TEST(PhotoEnhanceWls, ColourRunsTheGrayFormOnEachPlane)
{
    const int w = 13;
    const int h = 9;
    const Bytes src = patchy(3, w, h, 12, 50);
    Bytes img = src;
    // The work buffer here holds one byte plane per channel, 3 * w * h bytes.
    Bytes planes(3 * w * h);
    PhotoEnhance::EnhanceWlsFilter(reinterpret_cast<char*>(planes.data()), img.data(), w, h, 1.2f, 0.8f, 3.0f, 3,
                                   false);
    for (int c = 0; c < 3; ++c)
    {
        Bytes plane(w * h);
        for (int i = 0; i < w * h; ++i)
            plane[i] = src[(i / w) * dibStride(w) + (i % w) * 3 + c];
        wls(plane, w, h, 1.2f, 0.8f, 3.0f, 3);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(plane[i], img[(i / w) * dibStride(w) + (i % w) * 3 + c]) << "plane " << c;
    }
    // Row padding is left alone.
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(src[y * dibStride(w) + 3 * w], img[y * dibStride(w) + 3 * w]);
}

// ------------------------------------------------------------ GPU flag and bad input

// Without a GPU the flagged calls hand over to twins that change nothing; no
// processor code runs and no work buffer is needed.
TEST(DenoiseGpuFlag, FlaggedCallsChangeNothingWithoutAGpu)
{
    const int w = 21;
    const int h = 12;
    const Bytes dib = patchy(3, w, h, 14, 30);
    const Bytes gray = patchy(1, w, h, 15, 30);
    Bytes a = dib;
    Bytes g = gray;
    DeNoise::cleanPhoto(a.data(), w, h, 2, 20, true);
    DeNoise::cleanPhotoGray(g.data(), w, h, 2, 20, true);
    DeNoise::GaussianSmooth(nullptr, a.data(), w, h, 2.0f, true);
    DeNoise::GaussianSmoothGray(nullptr, g.data(), w, h, 2.0f, true);
    PhotoEnhance::LRWithGaussian(nullptr, a.data(), w, h, 1.5f, 3, 2, true);
    PhotoEnhance::LRWithGaussianGray(nullptr, g.data(), w, h, 1.5f, 3, 2, true);
    PhotoEnhance::EnhanceWlsFilterGray(nullptr, g.data(), w, h, 1.2f, 1.0f, 2.0f, 3, true);
    // Unlike the other flagged calls, the colour WLS still gets a plane buffer.
    Bytes planes(3 * w * h);
    PhotoEnhance::EnhanceWlsFilter(reinterpret_cast<char*>(planes.data()), a.data(), w, h, 1.2f, 1.0f, 2.0f, 3, true);
    EXPECT_EQ(dib, a);
    EXPECT_EQ(gray, g);
}

TEST(DenoiseBadInput, NullBuffersAndEmptySizesDoNothing)
{
    Bytes img = randomBytes(64, 16);
    const Bytes src = img;
    Bytes work(3 * 64 * 4);
    char* pw = reinterpret_cast<char*>(work.data());
    // Each call below has one bad argument: a null work buffer or picture, a zero or negative
    // size, or a NaN sigma. Together they must leave the picture untouched.
    DeNoise::cleanPhoto(nullptr, 8, 8, 1, 1, false);
    DeNoise::cleanPhotoGray(img.data(), 0, 8, 1, 20, false);
    DeNoise::cleanPhotoGray(img.data(), 8, -1, 1, 20, false);
    DeNoise::MiddleValueGray(nullptr, img.data(), 8, 8, 1);
    DeNoise::MiddleValueGray(pw, img.data(), 8, 0, 1);
    DeNoise::GaussianSmoothGray(nullptr, img.data(), 8, 8, 1.0f, false);
    DeNoise::GaussianSmoothGray(work.data(), img.data(), -8, 8, 1.0f, false);
    DeNoise::FastBlurGray(nullptr, 8, 8, 8, 1);
    DeNoise::FastBlurGray(img.data(), 8, 8, 0, 1);
    PhotoEnhance::LRWithGaussianGray(nullptr, img.data(), 8, 8, 1.0f, 2, 2, false);
    PhotoEnhance::LRWithGaussianGray(pw, img.data(), 0, 8, 1.0f, 2, 2, false);
    PhotoEnhance::LRWithGaussianGray(pw, img.data(), 8, 8, NAN, 2, 2, false);
    PhotoEnhance::EnhanceWlsFilterGray(nullptr, img.data(), 8, 8, 1.0f, 1.0f, 2.0f, 2, false);
    PhotoEnhance::EnhanceWlsFilter(nullptr, img.data(), 4, 4, 1.0f, 1.0f, 2.0f, 2, false);
    EXPECT_EQ(src, img);
}

// The running window sums keep what pixels replaced earlier in the row were
// when they entered, so the mean can leave 0..255 (here -1 at x = 7 of the
// first row, in a black area with a spread of 1). The byte is clamped: 0, not
// the 255 that the mean would give when stored as it is.
TEST(DeNoiseClean, DriftedMeanIsClampedNotWrapped)
{
    Bytes img = {0, 0, 0, 0, 0, 4, 0, 0, 0, //
                 9, 0, 5, 9, 6, 8, 0, 0, 0};
    Bytes expected = img;
    // At x = 0 of the first row the clamped window holds seven 0s and two 9s: sum 18, mean 2,
    // spread (7 * 4 + 2 * 49) / 9 = 14, below 20, so the pixel becomes 2. At x = 1 the sums drop
    // column 0 as it now stands, 2 + 2 + 9 = 13, though it entered as 0 + 0 + 9 = 9.
    clean(1, expected, 9, 2, 1, 20);
    DeNoise::cleanPhotoGray(img.data(), 9, 2, 1, 20, false);
    EXPECT_EQ(expected, img);
    // The literal pins the bytes themselves, so reference and library cannot agree on a wrapped
    // value; the 0s at x = 6 to 8 of the first row come from clamping.
    EXPECT_EQ(Bytes({2, 1, 0, 1, 2, 1, 0, 0, 0, //
                     4, 4, 5, 6, 6, 5, 3, 2, 2}),
              img);
}
