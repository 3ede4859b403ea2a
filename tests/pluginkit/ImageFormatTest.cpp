/*
 * Checks the stride and size helpers and the Bayer cell lookup. A DIB row is three bytes per pixel
 * rounded up to four, so width 641 gives 1923 and then 1924. An aligned gray row is the width
 * rounded up to four. Sizes are stride times height, and 40000 x 40000 gives 4.8e9, beyond the
 * 32-bit range.
 */
#include <gtest/gtest.h>

#include "ImageFormat.h"

using namespace Nivo::ImageFormat;

TEST(ImageFormat, RowLengthsArePaddedToFourBytes)
{
    struct
    {
        int nWidth;
        int nDIBStride;
        int nAlignedStride;
    } cases[] = {{1, 4, 4}, {2, 8, 4}, {3, 12, 4}, {4, 12, 4}, {5, 16, 8}, {8, 24, 8}, {641, 1924, 644}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(DIBStride(c.nWidth), c.nDIBStride) << c.nWidth;
        EXPECT_EQ(Gray8AlignedStride(c.nWidth), c.nAlignedStride) << c.nWidth;
    }
    EXPECT_EQ(DIBSize(5, 3), 48);
    EXPECT_EQ(Gray8Size(5, 3), 15);
    EXPECT_EQ(Gray8AlignedSize(5, 3), 24);
    EXPECT_EQ(YUV422PackedSize(3, 2), 12);
    // Large pictures do not overflow the size.
    EXPECT_EQ(DIBSize(40000, 40000), 4800000000LL);
}

TEST(ImageFormat, BayerCellsPutGreenOnTheStatedSites)
{
    for (int nPattern = 0; nPattern < 4; ++nPattern)
    {
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                // Patterns 0 and 1 put green where x + y is odd, patterns 2 and 3 where it is
                // even.
                const bool bGreenOdd = nPattern < 2;
                const bool bGreen = ((x + y) % 2 == 1) == bGreenOdd;
                EXPECT_EQ(BayerColorAt(nPattern, x, y) == BAYER_GREEN, bGreen) << nPattern << " " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(BayerColorAt(0, 0, 0), BAYER_BLUE);
    EXPECT_EQ(BayerColorAt(1, 0, 0), BAYER_RED);
    EXPECT_EQ(BayerColorAt(2, 1, 0), BAYER_RED);
    EXPECT_EQ(BayerColorAt(3, 1, 0), BAYER_BLUE);
    EXPECT_EQ(BayerColorAt(0, 3, 3), BAYER_RED);
}
