// Gray-tolerance fills, smooth areas, watershed, sharpness and crack points.
#include "ToneTools.h"

#include "CUDA_ToneTools.h"
#include "EdgeReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;
using Shorts = std::vector<short>;
using Labels = std::vector<unsigned short>;
using Nivo::ToneTools;

// Returns a zeroed scratch buffer of two shorts per pixel. Every fill, flat-zone and watershed
// call in this file gets a buffer of this size.
Shorts stackFor(int w, int h)
{
    return Shorts(static_cast<size_t>(2 * w * h), 0);
}

// The library takes flags as char*, while the tests keep them as unsigned char vectors so that
// std::count and vector equality work on them. This only reinterprets the same bytes.
char* flagsOf(Bytes& b)
{
    return reinterpret_cast<char*>(b.data());
}

// On a uniform image, tolerance 1 spreads over all 23 x 17 = 391 pixels in both follow modes.
// Tolerance 0 flags only the seed (5, 9), so at 0 even an equal neighbour is not taken.
TEST(ToneToolsRegions, PointFillOfAUniformImage)
{
    const int w = 23, h = 17;
    const Bytes img(static_cast<size_t>(w * h), 90);
    Shorts stack = stackFor(w, h);
    struct Case
    {
        bool bFollow;
        int nTolerance;
        int nExpected;
    } const aCases[] = {{false, 1, w * h}, {true, 1, w * h}, {false, 0, 1}, {true, 0, 1}};
    for (const Case& c : aCases)
    {
        Bytes flags(img.size(), 0);
        // The returned count and the number of flags set to 1 must both equal the expected count,
        // so every filled pixel is marked with exactly 1.
        EXPECT_EQ(c.nExpected,
                  ToneTools::floodFillByPoint(c.bFollow, stack.data(), img.data(), flagsOf(flags), w, h, 5, 9,
                                              c.nTolerance));
        EXPECT_EQ(c.nExpected, std::count(flags.begin(), flags.end(), 1));
    }
    // A seed outside, or an image too large for 16-bit coordinates: nothing.
    Bytes flags(img.size(), 0);
    // x = w is one past the last column, so the seed lies outside and nothing is filled.
    EXPECT_EQ(0, ToneTools::floodFillByPoint(false, stack.data(), img.data(), flagsOf(flags), w, h, w, 0, 5));
    // A width of 40000 is beyond the 32767 a short can hold, so the call refuses before touching
    // the flags.
    EXPECT_EQ(0, ToneTools::floodFillByPoint(false, stack.data(), img.data(), flagsOf(flags), 40000, 1, 0, 0, 5));
    EXPECT_EQ(0, ToneTools::floodFillByBound(stack.data(), img.data(), flagsOf(flags), 1, 40000, 5));
    // None of the three refused calls may have written a flag.
    EXPECT_EQ(Bytes(img.size(), 0), flags);
}

// The frame is 3 columns on the left, 4 on the right, 2 rows on top and 3 at the bottom. That is
// 600 - 23 x 15 = 255 pixels. The bound fill with tolerance 5 must flag exactly these and none of
// the 200-valued interior.
TEST(ToneToolsRegions, BoundFillTakesExactlyTheFrame)
{
    const int w = 30, h = 20;
    Bytes img(static_cast<size_t>(w * h), 200);
    Bytes frame(img.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 3 || y < 2 || x >= w - 4 || y >= h - 3)
            {
                // (x + y) % 3 gives levels 10 to 12. A spread of 2 lies within tolerance 5, so the
                // whole frame joins into one region, while the interior is about 190 levels away.
                img[static_cast<size_t>(y * w + x)] = static_cast<unsigned char>(10 + (x + y) % 3);
                frame[static_cast<size_t>(y * w + x)] = 1;
            }
    Shorts stack = stackFor(w, h);
    Bytes flags(img.size(), 0);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 1),
              ToneTools::floodFillByBound(stack.data(), img.data(), flagsOf(flags), w, h, 5));
    EXPECT_EQ(frame, flags);
}

TEST(ToneToolsRegions, FlatZoneOfAUniformImage)
{
    const int w = 20, h = 20;
    const Bytes src(static_cast<size_t>(w * h), 77);
    Shorts stack = stackFor(w, h);
    // Prefilled with 9, so each pixel must be written with 0 or 1.
    Bytes dst(src.size(), 9);
    // The uniform 400-pixel zone meets a minimum of 100, so every pixel is marked 1.
    ToneTools::findFlatZone(stack.data(), dst.data(), src.data(), w, h, 1, 100);
    EXPECT_EQ(Bytes(src.size(), 1), dst);
    // A minimum of 401 is one more than the whole image, so no pixel qualifies and all become 0.
    ToneTools::findFlatZone(stack.data(), dst.data(), src.data(), w, h, 1, 401);
    EXPECT_EQ(Bytes(src.size(), 0), dst);
}

// Single-pixel peaks of 200 on 0, every nGap pixels in both directions.
Bytes peaks(int w, int h, int nGap)
{
    Bytes img(static_cast<size_t>(w * h), 0);
    // Starts at 1 with step nGap. For 600 x 600 and a gap of 2 that gives x = 1, 3, ..., 599,
    // which is 300 per row over 300 rows, or 90000 peaks.
    for (int y = 1; y < h; y += nGap)
        for (int x = 1; x < w; x += nGap)
            img[static_cast<size_t>(y * w + x)] = 200;
    return img;
}

// Each 4 x 4 cell holds a 2 x 2 peak at offsets 1 and 2, giving 20 x 15 = 300 basins. That is more
// than a byte can number, so labels must really be 16-bit. The labels are numbered 1 + row x 20 +
// column, which is the raster order of each basin's first pixel.
TEST(ToneToolsRegions, WatershedKeepsMoreThan256BasinsApart)
{
    // 20 x 15 peaks of 2 x 2 pixels.
    const int w = 80, h = 60;
    Bytes img(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y % 4 >= 1 && y % 4 <= 2 && x % 4 >= 1 && x % 4 <= 2)
                img[static_cast<size_t>(y * w + x)] = 200;
    Shorts stack = stackFor(w, h);
    // Prefilled with 7, so the background must be actively written as 0.
    Labels labels(img.size(), 7);
    ToneTools::doWatershed(stack.data(), img.data(), labels.data(), w, h, 100, 1, 1, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned short v = labels[static_cast<size_t>(y * w + x)];
            if (img[static_cast<size_t>(y * w + x)] == 0)
                ASSERT_EQ(0, v);
            else
                ASSERT_EQ(1 + (y / 4) * 20 + x / 4, v) << x << "," << y;
        }
}

TEST(ToneToolsRegions, WatershedBeyondTheLabelRangeSharesTheLastNumber)
{
    const int w = 600, h = 600;
    const Bytes img = peaks(w, h, 2);  // 90000 peaks
    Shorts stack = stackFor(w, h);
    Labels labels(img.size());
    ToneTools::doWatershed(stack.data(), img.data(), labels.data(), w, h, 100, 1, 1, 0);
    int n = 0;
    // Each single-pixel peak is met in index order, so the n-th peak must carry n until 65279.
    // Every later peak shares 65279.
    for (size_t i = 0; i < img.size(); ++i)
    {
        if (img[i] == 0)
        {
            ASSERT_EQ(0, labels[i]);
            continue;
        }
        ++n;
        ASSERT_EQ(std::min(n, 65279), labels[i]) << i;
    }
    EXPECT_EQ(90000, n);
}

// A flat image scores 0 for positive, zero and negative shifts alike.
TEST(ToneToolsRegions, ClarityOfAUniformImageIsZero)
{
    for (const int nShift : {0, 2, -1})
    {
        Bytes img(static_cast<size_t>(64 * 48), 120);
        EXPECT_EQ(0.0f, ToneTools::getClarity(img.data(), 64, 48, nShift, 2, 10, false));
    }
    // The GPU twin without a GPU: 0, the image untouched.
    Bytes img = peaks(64, 48, 3);
    const Bytes img0 = img;
    // The peak image does score above 0 on the CPU path, so the 0 from the GPU path below is not
    // due to the image.
    EXPECT_GT(ToneTools::getClarity(img.data(), 64, 48, 1, 1, 0, false), 0.0f);
    // With the GPU flag and no device, the result is 0 and the image is left byte for byte as it
    // was, as the next check confirms.
    EXPECT_EQ(0.0f, ToneTools::getClarity(img.data(), 64, 48, 1, 1, 0, true));
    EXPECT_EQ(img0, img);
}

// A dark vertical line of width 1 at x = 20 on 180.
Bytes crackImage(int w, int h)
{
    Bytes img(static_cast<size_t>(w * h), 180);
    for (int y = 0; y < h; ++y)
        img[static_cast<size_t>(y * w + 20)] = 40;
    return img;
}

TEST(ToneToolsRegions, CrackPointsKeepTheLineAndClearTheBorderBand)
{
    const int w = 48, h = 40;
    const Bytes img = crackImage(w, h);
    Bytes mark(img.size(), 1);
    ToneTools::findCrackPoint(img.data(), mark.data(), w, h, 1, 8, 12, 30, false);
    // R = ceil(8 x 1.414) = ceil(11.312) = 12, the width of the border band that the call clears.
    const int R = 12;  // ceil(8 x 1.414)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool bInner = x >= R && y >= R && x < w - R && y < h - R;
            // The mark starts all 1. After the call, only the dark column x = 20 inside the band
            // keeps its 1; both the band and the bright pixels become 0.
            EXPECT_EQ(bInner && x == 20 ? 1 : 0, mark[static_cast<size_t>(y * w + x)]) << x << "," << y;
        }
    // With the GPU flag and no GPU: the band is cleared, the rest left to the twin.
    Bytes gpu(img.size(), 3);
    ToneTools::findCrackPoint(img.data(), gpu.data(), w, h, 1, 8, 12, 30, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool bInner = x >= R && y >= R && x < w - R && y < h - R;
            // Prefilled with 3: on the GPU path only the band is cleared to 0, and the inner
            // pixels keep 3.
            EXPECT_EQ(bInner ? 3 : 0, gpu[static_cast<size_t>(y * w + x)]);
        }
}

TEST(ToneToolsRegions, MeasureTwinsWithoutAGpuChangeNothing)
{
    Bytes img = crackImage(30, 30);
    Bytes mark(img.size(), 1);
    std::vector<char> templates(25 * 25, 1);
    // Without a device, the crack twin leaves every mark at its initial 1, and the clarity twin
    // returns 0.
    Nivo::CUDA_findCrackPoint(img.data(), mark.data(), templates.data(), 30, 30, 1, 12, 1, 10);
    EXPECT_EQ(Bytes(img.size(), 1), mark);
    EXPECT_EQ(0.0f, Nivo::CUDA_getClarity(img.data(), 30, 30, 0, 1, 5));
}

TEST(ToneToolsRegions, FillsEqualThePlainFormOnRandomImages)
{
    std::mt19937 rng(7);
    for (int nCase = 0; nCase < 200; ++nCase)
    {
        SCOPED_TRACE(testing::Message() << "case " << nCase);
        // Sizes run from 1 to 70, so single rows, single columns and 1 x 1 images are covered.
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 70);
        const Bytes img = EdgeRef::randomImage(rng, w, h, static_cast<int>(rng() % 8), 32);
        const int tol = static_cast<int>(rng() % 10);
        // Flags with a few barriers and pixels already filled.
        Bytes flags0(img.size(), 0);
        for (auto& f : flags0)
        {
            const unsigned r = rng() % 100;
            // About 3% of the flags are 5 (barriers), 2% are 1 (already filled) and the rest 0.
            // The fills must treat both kinds just as the plain forms do.
            f = r < 3 ? 5 : (r < 5 ? 1 : 0);
        }
        Shorts stack = stackFor(w, h);
        const int x = static_cast<int>(rng() % static_cast<unsigned>(w));
        const int y = static_cast<int>(rng() % static_cast<unsigned>(h));
        for (const bool bFollow : {false, true})
        {
            Bytes flags = flags0, ref = flags0;
            // The returned counts must match, and then the whole flag arrays, for both follow
            // modes from the same random seed point.
            ASSERT_EQ(EdgeRef::fillByPoint(bFollow, img, ref, w, h, x, y, tol),
                      ToneTools::floodFillByPoint(bFollow, stack.data(), img.data(), flagsOf(flags), w, h, x, y, tol));
            ASSERT_EQ(ref, flags);
        }
        {
            Bytes flags = flags0, ref = flags0;
            ASSERT_EQ(EdgeRef::fillBySeeds(img, ref, w, h, tol),
                      ToneTools::floodFillBySeeds(stack.data(), img.data(), flagsOf(flags), w, h, tol));
            ASSERT_EQ(ref, flags);
        }
        {
            const int minPixels = static_cast<int>(rng() % 40);
            Bytes dst(img.size());
            ToneTools::findFlatZone(stack.data(), dst.data(), img.data(), w, h, tol, minPixels);
            ASSERT_EQ(EdgeRef::flatZone(img, w, h, tol, minPixels), dst);
        }
    }
}

TEST(ToneToolsRegions, WatershedEqualsThePlainFormOnRandomImages)
{
    std::mt19937 rng(3);
    for (int nCase = 0; nCase < 120; ++nCase)
    {
        SCOPED_TRACE(testing::Message() << "case " << nCase);
        const int w = 1 + static_cast<int>(rng() % 60), h = 1 + static_cast<int>(rng() % 60);
        const Bytes img = EdgeRef::randomImage(rng, w, h, static_cast<int>(rng() % 40), 32);
        // step runs from -2 to 37 and floorGray from -20 to 99, so negative and zero parameters
        // are compared too.
        const int seedGray = static_cast<int>(rng() % 256), step = static_cast<int>(rng() % 40) - 2;
        const int minArea = static_cast<int>(rng() % 12), floorGray = static_cast<int>(rng() % 120) - 20;
        Shorts stack = stackFor(w, h);
        // Prefilled with 9, so every label, background included, must come from the call.
        Labels labels(img.size(), 9);
        ToneTools::doWatershed(stack.data(), img.data(), labels.data(), w, h, seedGray, step, minArea, floorGray);
        ASSERT_EQ(EdgeRef::watershed(img, w, h, seedGray, step, minArea, floorGray), labels);
    }
}

TEST(ToneToolsRegions, MeasuresEqualThePlainFormOnRandomImages)
{
    std::mt19937 rng(5);
    for (int nCase = 0; nCase < 150; ++nCase)
    {
        SCOPED_TRACE(testing::Message() << "case " << nCase);
        const int w = 1 + static_cast<int>(rng() % 90), h = 1 + static_cast<int>(rng() % 90);
        Bytes img = EdgeRef::randomImage(rng, w, h, static_cast<int>(rng() % 60), 32);
        const int shift = static_cast<int>(rng() % 4), radius = static_cast<int>(rng() % 5);
        // In about one case in three, maxVar is drawn up to 69999; otherwise it stays below 400,
        // so both small and large limits are compared.
        const int maxVar = static_cast<int>(rng() % 3) == 0 ? static_cast<int>(rng() % 70000)
                                                            : static_cast<int>(rng() % 400);
        const Bytes img0 = img;
        const float fRef = EdgeRef::clarity(img, w, h, shift, radius, maxVar);
        // The clarity must equal the plain form exactly, not within a tolerance, and must leave
        // the image unchanged.
        ASSERT_EQ(fRef, ToneTools::getClarity(img.data(), w, h, shift, radius, maxVar, false));
        ASSERT_EQ(img0, img);

        Bytes mark(img.size()), ref;
        // Random marks 0 to 2 on the way in check that the crack search treats existing marks as
        // the plain form does.
        for (auto& m : mark)
            m = static_cast<unsigned char>(rng() % 3);
        ref = mark;
        const int hw = static_cast<int>(rng() % 4), hl = static_cast<int>(rng() % 11);
        const int dirs = static_cast<int>(rng() % 40), contrast = static_cast<int>(rng() % 30);
        EdgeRef::crack(img, ref, w, h, hw, hl, dirs, contrast);
        ToneTools::findCrackPoint(img.data(), mark.data(), w, h, hw, hl, dirs, contrast, false);
        ASSERT_EQ(ref, mark);
    }
}

} // namespace
