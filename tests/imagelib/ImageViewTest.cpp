/*
 * Tests the image-view helpers against fixed small pictures with expected values worked out by
 * hand. The cases cover the eight-neighbour table, strided multi-channel views, bounds and
 * clipping rectangles, masked iteration, and bilinear sampling with its range checks. They also
 * cover the fill stack and the neighbour walks.
 */
#include "Global.h"
#include "ImageView.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Nivo;

TEST(ErodeBrokenTable, CountsAndSamples)
{
    int anCount[3] = {};
    for (int i = 0; i < 256; ++i)
    {
        // Checked before the entry is used as an index, so that a value above 2 cannot write past
        // the three counters.
        ASSERT_LE(GlobalValue::ErodeBrokenTable[i], 2);
        ++anCount[GlobalValue::ErodeBrokenTable[i]];
    }
    EXPECT_EQ(anCount[0], 125);
    EXPECT_EQ(anCount[1], 123);
    EXPECT_EQ(anCount[2], 8);

    struct Case
    {
        int nCode;
        int nValue;
    };
    // Each code sets one bit per neighbour, as the expected codes later in this file show: 1 top
    // left, 2 above, 4 top right, 8 left, 16 right, 64 below and 128 bottom right.
    const Case aCases[] = {
        {0x00, 0},        // isolated pixel
        {0x02, 2},        // one neighbour above: line end
        {0x08 | 0x10, 1}, // left and right: a line through the pixel
        {0x02 | 0x40, 1}, // above and below
        {0x01 | 0x02, 0}, // two touching neighbours: one group
        {0x01 | 0x04, 1}, // top corners do not touch
        {0xFF, 0},        // surrounded
        {0x02 | 0x08, 0}, // above and left touch diagonally
    };
    for (const Case& c : aCases)
        EXPECT_EQ(GlobalValue::ErodeBrokenTable[c.nCode], c.nValue) << "code " << c.nCode;
}

TEST(ImageView, RowsInsideClampedAndChannels)
{
    unsigned char auch[3 * 8] = {};
    for (int i = 0; i < 24; ++i)
        auch[i] = static_cast<unsigned char>(i);
    // 2 x 3 pixels of 3 channels in rows of 8 bytes.
    ConstImageView<unsigned char> v(auch, 2, 3, 8, 3);
    // The view is 2 wide and 3 high, with rows 8 bytes apart and 3 channels, so pixel (1, 2)
    // channel 2 is byte 2 * 8 + 1 * 3 + 2 = 21.
    EXPECT_EQ(v.at(1, 2, 2), 8 * 2 + 3 + 2);
    EXPECT_TRUE(v.inside(1, 2));
    EXPECT_FALSE(v.inside(2, 0));
    EXPECT_FALSE(v.inside(-1, 0));
    // Both coordinates are clamped into the view: x 5 becomes 1 and y -4 becomes 0.
    EXPECT_EQ(v.clampedAt(5, -4), v.at(1, 0));
    // Rows of 8 bytes hold only 2 * 3 = 6 pixel bytes, so the view is not packed; the gray view
    // given only a size is packed.
    EXPECT_FALSE(v.packed());
    EXPECT_TRUE(ConstGrayView(auch, 4, 6).packed());
}

TEST(ImageView, BoundsAndClip)
{
    const int anBounds[4] = {100, -5, 2, 3};
    // From these expectations the bounds are read as y1, y0, x0, x1. Each value is clamped into
    // the 10 x 20 picture with inclusive ends, so 100 becomes 19 and -5 becomes 0.
    const PixelRect r = PixelRect::fromBounds(anBounds, 10, 20);
    EXPECT_EQ(r.y1, 19);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x0, 2);
    EXPECT_EQ(r.x1, 3);
    // The span -2..2 in x is cut to 0..2, and 8..12 in y is cut to 8..9, the last row of a 10-high
    // picture.
    const PixelRect c = PixelRect::clipped(-2, 8, 5, 5, 10, 10);
    EXPECT_EQ(c.x0, 0);
    EXPECT_EQ(c.x1, 2);
    EXPECT_EQ(c.y0, 8);
    EXPECT_EQ(c.y1, 9);
}

TEST(ImageView, MaskRule)
{
    unsigned char auchImg[4] = {1, 2, 3, 4};
    const unsigned char auchMask[4] = {0, 7, 0, 1};
    GrayView img(auchImg, 2, 2);
    // Any non-zero mask byte selects its pixel, so pixels 1 (mask 7) and 3 (mask 1) are zeroed and
    // the rest keep their values.
    forEachMasked(img, Mask(auchMask, 2), [](unsigned char& v) { v = 0; });
    EXPECT_EQ(auchImg[0], 1);
    EXPECT_EQ(auchImg[1], 0);
    EXPECT_EQ(auchImg[2], 3);
    EXPECT_EQ(auchImg[3], 0);
    // An empty mask selects every pixel.
    forEachMasked(img, Mask(), [](unsigned char& v) { v = 9; });
    for (unsigned char v : auchImg)
        EXPECT_EQ(v, 9);
}

TEST(ImageView, BilinearRangeTruncationAndClamp)
{
    const unsigned char auch[4] = {0, 100, 200, 255};
    ConstGrayView src(auch, 2, 2);
    unsigned char v = 77;
    // Halfway between 0 and 100 on row 0 gives 50.
    EXPECT_TRUE(sampleBilinear(src, 0.5f, 0.0f, BilinearRange::inner(2, 2), v));
    EXPECT_EQ(v, 50);
    // -0.5 truncates to 0: accepted, extrapolated below 0 and clamped.
    EXPECT_TRUE(sampleBilinear(src, -0.5f, 0.0f, BilinearRange::inner(2, 2), v));
    // The extrapolation gives 0 + (-0.5) * 100 = -50, which is clamped to 0.
    EXPECT_EQ(v, 0);
    v = 77;
    // A false return leaves v at the 77 it had, which the check that follows confirms.
    EXPECT_FALSE(sampleBilinear(src, 1.0f, 0.0f, BilinearRange::inner(2, 2), v));
    EXPECT_FALSE(sampleBilinear(src, 0.0f, -1.0f, BilinearRange::inner(2, 2), v));
    EXPECT_FALSE(sampleBilinear(src, 1.0e30f, 0.0f, BilinearRange::inner(2, 2), v));
    EXPECT_EQ(v, 77);
    // Wider range: ix = 1 is limited to 0 with its fraction 0.75 kept.
    EXPECT_TRUE(sampleBilinear(src, 1.75f, 1.0f, BilinearRange{0, 1, 0, 1}, v));
    EXPECT_EQ(v, 75);
    // Extrapolated above 255: clamped.
    const unsigned char auchHigh[4] = {255, 0, 255, 0};
    // The extrapolation gives 255 - 0.5 * (0 - 255) = 382.5, which is clamped to 255.
    EXPECT_TRUE(sampleBilinear(ConstGrayView(auchHigh, 2, 2), -0.5f, 0.0f, BilinearRange::inner(2, 2), v));
    EXPECT_EQ(v, 255);
    // A single column repeats itself.
    const unsigned char auchCol[2] = {10, 30};
    // With one column the x fraction has no effect; y 0.5 gives (10 + 30) / 2 = 20.
    EXPECT_EQ(bilinearAt(ConstGrayView(auchCol, 1, 2), 0, 0, 0.5f, 0.5f), 20);
}

TEST(ImageView, FillStackCapacityAndNeighbourOrder)
{
    // Each side must lie between 1 and 32767.
    EXPECT_TRUE(fillStackFits(32767, 1));
    EXPECT_FALSE(fillStackFits(32768, 1));
    EXPECT_FALSE(fillStackFits(1, 32768));
    EXPECT_FALSE(fillStackFits(0, 5));

    std::vector<short> buf(fillStackValues(2, 1));
    FillStack s(buf.data(), buf.size() / 2);
    EXPECT_TRUE(s.push(1, 2));
    EXPECT_TRUE(s.push(3, 4));
    // This stack holds two entries, so the third push fails.
    EXPECT_FALSE(s.push(5, 6));
    int x = 0;
    int y = 0;
    // The stack is last-in first-out: the pop returns the second push.
    EXPECT_TRUE(s.pop(x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    std::vector<int> order;
    forNeighbours4(1, 1, 3, 3, [&](int nx, int ny) { order.push_back(ny * 3 + nx); });
    // The indices are ny * 3 + nx, so the order is below, left, right, above.
    EXPECT_EQ(order, (std::vector<int>{7, 3, 5, 1}));

    // A pixel of a 3 x 3 image: code bits in the fixed order.
    const unsigned char auch[9] = {1, 0, 1, 0, 1, 1, 0, 1, 0};
    ConstGrayView img(auch, 3, 3);
    // Around (1, 1) the set neighbours are top left, top right, right and below.
    const int nCode = neighbourCode8(1, 1, 3, 3, [&](int nx, int ny) { return img.at(nx, ny) != 0; });
    EXPECT_EQ(nCode, 1 | 4 | 16 | 64);
    // The pointer form reads the neighbours through the stride and must give the same code.
    EXPECT_EQ(neighbourCode8Inner(img.ptr(1, 1), img.stride, [](unsigned char v) { return v != 0; }), nCode);
    // Corner: neighbours off the image are not set.
    EXPECT_EQ(neighbourCode8(0, 0, 3, 3, [&](int nx, int ny) { return img.at(nx, ny) != 0; }), 128);
}
