// The library operations the step runs: gray point operations, the histogram
// stretch and the three thresholds.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "MonoProcess.h"
#include "ToneTools.h"

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes ramp256()
{
    Bytes v(256);
    for (int i = 0; i < 256; ++i)
        v[i] = static_cast<unsigned char>(i);
    return v;
}

// Pixels whose mask byte is nonzero are inverted, whatever that value is: 1 and 7 both select, so
// 0 becomes 255 and 200 becomes 55. A null mask then inverts all four pixels. A height of 0 must
// leave the buffer exactly as the second call left it.
TEST(ToneToolsLibrary, InverseTouchesOnlyMaskedPixels)
{
    Bytes img = {0, 10, 200, 255};
    const Bytes mask = {1, 0, 7, 0};
    Nivo::ToneTools::inverse(img.data(), 2, 2, mask.data());
    EXPECT_EQ((Bytes{255, 10, 55, 255}), img);
    Nivo::ToneTools::inverse(img.data(), 2, 2, nullptr);
    EXPECT_EQ((Bytes{0, 245, 200, 0}), img);
    Nivo::ToneTools::inverse(img.data(), 2, 0, nullptr);
    EXPECT_EQ((Bytes{0, 245, 200, 0}), img);
}

// A null mask leaves the image as it was. With a mask, pixels under 0 are cleared and the others
// keep their level, so 9 and 255 survive unchanged instead of being scaled by the mask byte.
TEST(ToneToolsLibrary, MultiplyClearsWhereTheMaskIsZeroAndNeedsAMask)
{
    Bytes img = {9, 10, 200, 255};
    Nivo::ToneTools::multiply(img.data(), nullptr, 2, 2);
    EXPECT_EQ((Bytes{9, 10, 200, 255}), img);
    const Bytes mask = {1, 0, 0, 255};
    Nivo::ToneTools::multiply(img.data(), mask.data(), 2, 2);
    EXPECT_EQ((Bytes{9, 0, 0, 255}), img);
}

// Exponent 1 maps each level to itself. With exponent 2 the test expects truncation, so 128 gives
// 64 from 64.25, while the end levels 0 and 255 stay fixed.
TEST(ToneToolsLibrary, GammaTableAndPitch)
{
    Bytes img = ramp256();
    Nivo::ToneTools::gamma(img.data(), 16, 16, 16, 1.0f);
    EXPECT_EQ(ramp256(), img);

    Nivo::ToneTools::gamma(img.data(), 16, 16, 16, 2.0f);
    EXPECT_EQ(64, img[128]); // pow(128/255, 2) x 255 = 64.25
    EXPECT_EQ(0, img[0]);
    EXPECT_EQ(255, img[255]);

    // Rows of 4 bytes with 3 pixels: the pad byte is left alone.
    Bytes padded = {128, 128, 128, 128, 255, 255, 255, 128};
    // Arguments are width 3, row pitch 4 and height 2. The fourth byte of each row, 128, must keep
    // its value, while the 128s inside the first row become 64.
    Nivo::ToneTools::gamma(padded.data(), 3, 4, 2, 2.0f);
    EXPECT_EQ((Bytes{64, 64, 64, 128, 255, 255, 255, 128}), padded);
}

TEST(ToneToolsLibrary, GammaAtOrBelowZeroStaysInsideTheByteRange)
{
    // Exponent 0 gives 1 for every level, negative ones values above 1 and an
    // infinity at level 0: all clamp to 255.
    for (float g : {0.0f, -1.0f, -7.5f})
    {
        Bytes img = ramp256();
        // Width and pitch 256 with height 1 make the ramp a single row, so every input level goes
        // through the clamp once.
        Nivo::ToneTools::gamma(img.data(), 256, 256, 1, g);
        EXPECT_EQ(Bytes(256, 255), img) << g;
    }
}

// When every pixel is 100, the low and high cut fall on the same level, and the test expects the
// whole image to map to 0.
TEST(ToneToolsLibrary, FitHistogramOfOneLevelGivesZero)
{
    Bytes img(50, 100);
    Nivo::ToneTools::fitHistogram(img.data(), 10, 5, 0.005f, 0.005f, nullptr);
    EXPECT_EQ(Bytes(50, 0), img);
}

TEST(ToneToolsLibrary, FitHistogramOfARamp)
{
    // 100 pixels at each level 0..99: lo = 0, hi = 98.
    Bytes img(10000);
    for (int i = 0; i < 10000; ++i)
        img[i] = static_cast<unsigned char>(i / 100);
    // Cuts of 0.01 on 10000 pixels come to 100 pixels per side. Level v then maps to truncated v /
    // 98 x 255: level 97 gives 252.4, truncated to 252, and levels 98 and 99 clip to 255.
    Nivo::ToneTools::fitHistogram(img.data(), 100, 100, 0.01f, 0.01f, nullptr);
    EXPECT_EQ(0, img[0]);
    EXPECT_EQ(2, img[100]);        // truncated 1 / 98 x 255
    EXPECT_EQ(127, img[49 * 100]); // truncated 49 / 98 x 255
    EXPECT_EQ(252, img[97 * 100]);
    EXPECT_EQ(255, img[98 * 100]);
    EXPECT_EQ(255, img[99 * 100]);
}

// Only the 100 masked pixels enter the histogram, so the stretch spans 10..20 and sends those two
// levels to 0 and 255. The unmasked 200s are neither counted nor written.
TEST(ToneToolsLibrary, FitHistogramCountsAndChangesOnlyMaskedPixels)
{
    // Masked pixels: levels 10 and 20, 50 each; the others hold 200 and stay.
    Bytes img(200);
    Bytes mask(200, 0);
    for (int i = 0; i < 200; ++i)
    {
        if (i < 100)
        {
            img[i] = static_cast<unsigned char>(i % 2 == 0 ? 10 : 20);
            mask[i] = 1;
        }
        else
        {
            img[i] = 200;
        }
    }
    Nivo::ToneTools::fitHistogram(img.data(), 20, 10, 0.005f, 0.005f, mask.data());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i % 2 == 0 ? 0 : 255, img[i]) << i;
    for (int i = 100; i < 200; ++i)
        ASSERT_EQ(200, img[i]) << i;
}

// The cuts here are not numbers, far out of range, or paired with a null image. Returning at all
// is the check, which SUCCEED records.
TEST(ToneToolsLibrary, FitHistogramWithCutsThatAreNotNumbersStaysDefined)
{
    Bytes img = ramp256();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    Nivo::ToneTools::fitHistogram(img.data(), 16, 16, fNaN, fNaN, nullptr);
    Nivo::ToneTools::fitHistogram(img.data(), 16, 16, 1e30f, -1e30f, nullptr);
    Nivo::ToneTools::fitHistogram(nullptr, 16, 16, 0.1f, 0.1f, nullptr);
    SUCCEED();
}

TEST(MonoProcessLibrary, Gray2MonoRangeInvertAndMask)
{
    const Bytes gray = {127, 128, 255, 0};
    Bytes mono(4, 9);
    // The range is 128..255, inclusive at both ends. 127 and 0 give 0, while 128 and 255 give 1;
    // the invert flag flips every result.
    Nivo::MonoProcess::Gray2Mono(gray.data(), mono.data(), 2, 2, 128, 255, false, nullptr);
    EXPECT_EQ((Bytes{0, 1, 1, 0}), mono);
    Nivo::MonoProcess::Gray2Mono(gray.data(), mono.data(), 2, 2, 128, 255, true, nullptr);
    EXPECT_EQ((Bytes{1, 0, 0, 1}), mono);
    const Bytes mask = {0, 1, 0, 1};
    Bytes masked(4, 9);
    // With a mask, only selected pixels are written. Positions 0 and 2 keep the 9 the buffer
    // started with.
    Nivo::MonoProcess::Gray2Mono(gray.data(), masked.data(), 2, 2, 128, 255, false, mask.data());
    EXPECT_EQ((Bytes{9, 1, 9, 0}), masked);
}

TEST(MonoProcessLibrary, Gray2MonoRatio)
{
    Bytes gray(100);
    for (int i = 0; i < 100; ++i)
        gray[i] = static_cast<unsigned char>(i < 50 ? 10 : 200);
    Bytes mono(100, 7);
    // Half the pixels sit at 10, so the returned level is 10, where the count first covers ratio
    // 0.5 of the 100 pixels. Only pixels above it, the 200s, become 1.
    EXPECT_EQ(10, Nivo::MonoProcess::Gray2MonoRatio(gray.data(), mono.data(), 10, 10, 0.5f, false, nullptr));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i < 50 ? 0 : 1, mono[i]) << i;

    // Ratio above 1: no level qualifies, t = 0.
    EXPECT_EQ(0, Nivo::MonoProcess::Gray2MonoRatio(gray.data(), mono.data(), 10, 10, 1.5f, false, nullptr));
    // No pixel takes part: t = 0 and nothing is written.
    const Bytes mask(100, 0);
    Bytes untouched(100, 7);
    EXPECT_EQ(0, Nivo::MonoProcess::Gray2MonoRatio(gray.data(), untouched.data(), 10, 10, 0.5f, false, mask.data()));
    EXPECT_EQ(Bytes(100, 7), untouched);
}

// One case is a 3 x 3 image: a centre level, the same level in the eight pixels around it, and the
// expected mono output.
struct MaxDetailCase
{
    unsigned char uchCentre;
    unsigned char uchRest;
    Bytes expected;
};

void PrintTo(const MaxDetailCase& c, std::ostream* os)
{
    *os << "centre " << int(c.uchCentre) << ", rest " << int(c.uchRest);
}

class MaxDetail : public ::testing::TestWithParam<MaxDetailCase>
{
};

TEST_P(MaxDetail, ChoosesTheLevelWithTheGreatestNeighbourContrast)
{
    const MaxDetailCase& c = GetParam();
    Bytes img(9, c.uchRest);
    img[4] = c.uchCentre;
    // In place, as the step calls it.
    Nivo::MonoProcess::Gray2MonoMaxDetail(img.data(), img.data(), 3, 3, false, nullptr);
    EXPECT_EQ(c.expected, img);
}

// Dark centre: level 0 scores +800, level 100 -800, the empty levels 0; t = 0.
// Bright centre: level 100 scores +800; t = 100, only the centre lies above.
INSTANTIATE_TEST_SUITE_P(ToneToolsLibrary, MaxDetail,
                         ::testing::Values(MaxDetailCase{0, 100, Bytes{1, 1, 1, 1, 0, 1, 1, 1, 1}},
                                           MaxDetailCase{200, 100, Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0}}));

TEST(MonoProcessLibrary, Gray2MonoMaxDetailLeavesMaskedOutPixels)
{
    Bytes img(9, 100);
    img[4] = 200;
    const Bytes mask = {1, 1, 1, 1, 1, 1, 1, 1, 0};
    Bytes mono(9, 5);
    // The last pixel is masked out and keeps its 5. With invert on, the bright centre above level
    // 100 becomes 0 and the 100s become 1.
    Nivo::MonoProcess::Gray2MonoMaxDetail(img.data(), mono.data(), 3, 3, true, mask.data());
    EXPECT_EQ((Bytes{1, 1, 1, 1, 0, 1, 1, 1, 5}), mono);
}

} // namespace
