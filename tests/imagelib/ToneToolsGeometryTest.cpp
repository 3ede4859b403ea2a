// ToneTools resampling, crops, rotations and warps. The fast loops are held
// against plain per-pixel transcriptions of their rules on random images.
#include "MatrixMath.h"
#include "ToneTools.h"
#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using Nivo::ToneTools;
using Bytes = std::vector<unsigned char>;

namespace
{
// Seeding a fresh mt19937 per call makes each image a fixed function of nSeed, so a failing case
// can be replayed exactly from the seed printed or passed by the test.
Bytes randomBytes(size_t n, unsigned nSeed)
{
    std::mt19937 gen(nSeed);
    std::uniform_int_distribution<int> dist(0, 255);
    Bytes v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(dist(gen));
    return v;
}

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The bilinear formula at integer parts (ix, iy) (already limited) with fractions (fx, fy).
int bilinear(const Bytes& s, int w, int ix, int iy, float fx, float fy)
{
    // Reads the 2 x 2 cell from (ix, iy) to (ix + 1, iy + 1), so callers must keep ix <= w - 2 and
    // iy <= h - 2. The weighted sum is truncated, not rounded: values 0 and 100 with fx = 0.5, fy
    // = 0 give 50. A fraction outside 0..1 can push the sum past the byte range, which clampByte
    // then limits.
    const float v = (1 - fx) * (1 - fy) * s[iy * w + ix] + fx * (1 - fy) * s[iy * w + ix + 1] +
                    (1 - fx) * fy * s[(iy + 1) * w + ix] + fx * fy * s[(iy + 1) * w + ix + 1];
    return clampByte(static_cast<int>(v));
}

// Each destination pixel maps to source position x * sw / dw. The fraction is taken before the
// integer part is limited to sw - 2, so at the right and bottom edges the weight stays that of the
// unlimited position. Scaling 2 columns to 4: x = 2 gives fx = 1, ix limited to 0, ax = 0, so
// column 0 is read; x = 3 gives fx = 1.5, ix limited to 0, ax = 0.5, so the result is 50 from {0,
// 100}.
Bytes refScale(const Bytes& src, int sw, int sh, int dw, int dh)
{
    Bytes dst(static_cast<size_t>(dw) * dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            const float fx = (float)x / dw * sw;
            const float fy = (float)y / dh * sh;
            int ix = (int)fx;
            int iy = (int)fy;
            const float ax = fx - ix;
            const float ay = fy - iy;
            if (ix > sw - 2)
                ix = sw - 2;
            if (iy > sh - 2)
                iy = sh - 2;
            dst[y * dw + x] = (unsigned char)bilinear(src, sw, ix, iy, ax, ay);
        }
    return dst;
}

Bytes refThumb(const Bytes& src, int sw, int sh, int dw, int dh, bool normalise)
{
    // Box size is the ceiling of sw / dw, e.g. 100 to 33 gives (100 + 32) / 33 = 4, so
    // neighbouring boxes may overlap where the ratio is not whole.
    int bx = (sw + dw - 1) / dw, by = (sh + dh - 1) / dh;
    bx = bx < 1 ? 1 : bx;
    by = by < 1 ? 1 : by;
    const float sx = (float)sw / dw, sy = (float)sh / dh;
    std::vector<float> mean(static_cast<size_t>(dw) * dh);
    float largest = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            // A box starts at the truncated scaled position and is clipped to the source, so n
            // counts only pixels actually summed.
            const int x0 = (int)(x * sx), y0 = (int)(y * sy);
            float sum = 0;
            int n = 0;
            for (int r = y0; r < y0 + by && r < sh; ++r)
                for (int c = x0; c < x0 + bx && c < sw; ++c)
                {
                    sum += src[r * sw + c];
                    ++n;
                }
            // Mean for 4 x 4 to 2 x 2 with top-left box {10, 20, 30, 41}: 101 / 4 = 25.25, written
            // as 25.
            mean[y * dw + x] = sum / n;
            if (mean[y * dw + x] > largest)
                largest = mean[y * dw + x];
        }
    Bytes dst(mean.size());
    for (size_t i = 0; i < mean.size(); ++i)
        dst[i] = (unsigned char)(normalise ? (int)(mean[i] / largest * 255) : (int)mean[i]);
    return dst;
}

Bytes refRotate(const Bytes& src, int w, int h, float angle, float cx, float cy, int fill, bool fast)
{
    // The destination is pulled back through the opposite angle, converted from degrees with
    // 3.1415926, about (cx, cy).
    const double a = (-angle) / 180.0 * 3.1415926;
    const float c = (float)std::cos(a), s = (float)std::sin(a);
    Bytes dst(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float sx = c * (x - cx) - s * (y - cy) + cx;
            const float sy = c * (y - cy) + s * (x - cx) + cy;
            // Truncation toward zero sends positions in (-1, 0) to index 0, so a pixel just beyond
            // the left or top edge still samples the first column or row.
            const int ix = (int)sx, iy = (int)sy;
            // Only the low byte of fill is used: 0x1F3 gives 0xF3, 0x1C8 gives 0xC8.
            int v = fill & 255;
            if (fast)
            {
                // The fast form takes the truncated pixel anywhere inside the image. The other
                // form needs the full 2 x 2 cell, so its last column and row always get fill.
                if (ix >= 0 && ix < w && iy >= 0 && iy < h)
                    v = src[iy * w + ix];
            }
            else if (ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1)
                v = bilinear(src, w, ix, iy, sx - ix, sy - iy);
            dst[y * w + x] = (unsigned char)v;
        }
    return dst;
}

// The inverse the warps use: the matrix widened to doubles and inverted by MatrixMath.
bool invert3(const float* m, double q[9])
{
    for (int i = 0; i < 9; ++i)
        q[i] = m[i];
    // InverseMatrix3 overwrites q in place with the inverse; callers assert the result is true
    // before using q.
    return MatrixMath::InverseMatrix3(q);
}

// The one-size warp per pixel, from the inverse q.
void refWarp(Bytes& dst, int dw, int dh, const Bytes& src, int sw, int sh, const double q[9])
{
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            const float den = (float)(q[2] * x + q[5] * y + q[8]);
            // The negated test also skips a NaN denominator, not only one at or below 1.1920929e-7
            // in size.
            if (!(std::fabs(den) > 1.1920929e-7))
                continue;
            const float sx = (float)(q[0] * x + q[3] * y + q[6]) / den;
            const float sy = (float)(q[1] * x + q[4] * y + q[7]) / den;
            // Open bounds (-1, sw - 1) keep ix <= sw - 2 for the 2 x 2 cell. Positions in (-1, 0)
            // truncate to 0 with a negative fraction, which the bilinear formula extrapolates and
            // clampByte limits.
            if (!(sx > -1.0f && sx < (float)(sw - 1) && sy > -1.0f && sy < (float)(sh - 1)))
                continue;
            const int ix = (int)sx, iy = (int)sy;
            dst[y * dw + x] = (unsigned char)bilinear(src, sw, ix, iy, sx - ix, sy - iy);
        }
}

// A column-major matrix: rotation by a (radians) about (cx, cy), scaling s, then a shift.
std::vector<float> similarity(float a, float s, float cx, float cy, float tx, float ty)
{
    // The third row is (0, 0, 1), so the warp denominator is always 1 and only the first two rows
    // move pixels.
    const float c = std::cos(a) * s, n = std::sin(a) * s;
    // x' = c (x - cx) - n (y - cy) + cx + tx, y' = n (x - cx) + c (y - cy) + cy + ty
    return {c, n, 0, -n, c, 0, -c * cx + n * cy + cx + tx, -n * cx - c * cy + cy + ty, 1};
}
} // namespace

// ---------------------------------------------------------------- resize

TEST(ToneToolsResize, ScaleTwoLinearOfTwoColumnsToFour)
{
    const Bytes src = {0, 100, 0, 100};
    // Pre-filling with 7 shows that every destination byte is overwritten.
    Bytes dst(8, 7);
    const int dstSize[2] = {4, 2};
    const int srcSize[2] = {2, 2};
    // Sizes are {width, height}; the last argument is the GPU flag.
    ToneTools::scaleTwoLinear(dst.data(), src.data(), dstSize, srcSize, false);
    // Each row follows the edge rule traced in refScale: columns 0 and 2 read 0, columns 1 and 3
    // fall halfway between 0 and 100.
    EXPECT_EQ(dst, (Bytes{0, 50, 0, 50, 0, 50, 0, 50}));
}

TEST(ToneToolsResize, ScaleTwoLinearEqualsItsRuleOnRandomImages)
{
    struct Case
    {
        int sw, sh, dw, dh;
    };
    // The cases cover enlarging, reducing, equal sizes, exact halving and very wide strips only a
    // few rows high.
    const Case cases[] = {{17, 13, 40, 29}, {64, 48, 31, 17}, {33, 7, 33, 7},    {1200, 5, 1500, 3},
                          {9, 11, 2, 2},    {64, 48, 32, 24}, {2592, 6, 1296, 3}, {40, 30, 80, 60}};
    unsigned seed = 1;
    for (const Case& c : cases)
    {
        const Bytes src = randomBytes(static_cast<size_t>(c.sw) * c.sh, seed++);
        Bytes dst(static_cast<size_t>(c.dw) * c.dh, 0);
        const int dstSize[2] = {c.dw, c.dh};
        const int srcSize[2] = {c.sw, c.sh};
        ToneTools::scaleTwoLinear(dst.data(), src.data(), dstSize, srcSize, false);
        EXPECT_EQ(dst, refScale(src, c.sw, c.sh, c.dw, c.dh)) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(ToneToolsResize, ScaleTwoLinearFromOneColumnOrRowRepeatsIt)
{
    // A 1 x 2 source (one column) and a 2 x 1 source (one row): nothing is read beside them.
    const Bytes column = {10, 30};
    Bytes dst(4 * 4, 0);
    const int dstSize[2] = {4, 4};
    const int colSize[2] = {1, 2};
    ToneTools::scaleTwoLinear(dst.data(), column.data(), dstSize, colSize, false);
    // Rows alternate because y = 1 lies halfway between 10 and 30, while y = 2 (fy = 1) is limited
    // back to row 0 with fraction 0, giving 10.
    const Bytes expected = {10, 10, 10, 10, 20, 20, 20, 20, 10, 10, 10, 10, 20, 20, 20, 20};
    EXPECT_EQ(dst, expected);

    const Bytes row = {10, 30};
    const int rowSize[2] = {2, 1};
    ToneTools::scaleTwoLinear(dst.data(), row.data(), dstSize, rowSize, false);
    // Every row of the one-row source repeats the column pattern 10, 20, 10, 20 by the same edge
    // rule.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Bytes(dst.begin() + 4 * y, dst.begin() + 4 * y + 4), (Bytes{10, 20, 10, 20}));

    const Bytes single = {77};
    const int oneSize[2] = {1, 1};
    ToneTools::scaleTwoLinear(dst.data(), single.data(), dstSize, oneSize, false);
    EXPECT_EQ(dst, Bytes(16, 77));
}

TEST(ToneToolsResize, EmptySizesAndTheGpuFlagWithoutAnEnvironmentChangeNothing)
{
    const Bytes src = randomBytes(16, 3);
    Bytes dst(16, 9);
    const int size4[2] = {4, 4};
    const int zero[2] = {0, 4};
    // A zero width in either size, or the GPU flag with no GPU environment, must leave every byte
    // at 9.
    ToneTools::scaleTwoLinear(dst.data(), src.data(), zero, size4, false);
    ToneTools::scaleTwoLinear(dst.data(), src.data(), size4, zero, false);
    ToneTools::makeThumb(dst.data(), src.data(), zero, size4, true);
    ToneTools::makeThumb(dst.data(), src.data(), size4, zero, false);
    ToneTools::scaleTwoLinear(dst.data(), src.data(), size4, size4, true);
    EXPECT_EQ(dst, Bytes(16, 9));
}

TEST(ToneToolsResize, MakeThumbFourByFourToTwoByTwo)
{
    const Bytes src = {10, 20, 100, 101, //
                       30, 41, 102, 102, //
                       0,  0,  50,  51,  //
                       0,  1,  50,  50};
    Bytes dst(4, 0);
    const int dstSize[2] = {2, 2};
    const int srcSize[2] = {4, 4};
    ToneTools::makeThumb(dst.data(), src.data(), dstSize, srcSize, false);
    // Box means are 25.25, 101.25, 0.25 and 50.25, truncated.
    EXPECT_EQ(dst, (Bytes{25, 101, 0, 50}));
    ToneTools::makeThumb(dst.data(), src.data(), dstSize, srcSize, true);
    // 25.25 / 101.25 x 255 = 63.59, 0.25 / 101.25 x 255 = 0.63, 50.25 / 101.25 x 255 = 126.56
    EXPECT_EQ(dst, (Bytes{63, 255, 0, 126}));
}

TEST(ToneToolsResize, MakeThumbEqualsItsRuleOnRandomImages)
{
    struct Case
    {
        int sw, sh, dw, dh;
    };
    // 10 x 7 to 13 x 11 enlarges, so boxes are 1 x 1 and some source pixels repeat; 15 x 9 to
    // itself copies.
    const Case cases[] = {{100, 80, 33, 21}, {64, 64, 8, 8},  {15, 9, 15, 9},   {10, 7, 13, 11},
                          {250, 3, 7, 2},   {64, 48, 32, 24}, {64, 64, 16, 16}, {2100, 9, 525, 3}};
    unsigned seed = 11;
    for (const Case& c : cases)
        for (bool normalise : {false, true})
        {
            const Bytes src = randomBytes(static_cast<size_t>(c.sw) * c.sh, seed++);
            Bytes dst(static_cast<size_t>(c.dw) * c.dh, 0);
            const int dstSize[2] = {c.dw, c.dh};
            const int srcSize[2] = {c.sw, c.sh};
            ToneTools::makeThumb(dst.data(), src.data(), dstSize, srcSize, normalise);
            EXPECT_EQ(dst, refThumb(src, c.sw, c.sh, c.dw, c.dh, normalise)) << c.sw << " " << c.dw << normalise;
        }
    // All black stays black when normalised.
    const Bytes black(16, 0);
    Bytes dst(4, 9);
    const int dstSize[2] = {2, 2};
    const int srcSize[2] = {4, 4};
    ToneTools::makeThumb(dst.data(), black.data(), dstSize, srcSize, true);
    EXPECT_EQ(dst, Bytes(4, 0));
}

// ---------------------------------------------------------------- crops

TEST(ToneToolsCrop, SubGrayBeyondTheImageClearsWithTenArgumentsAndKeepsWithEight)
{
    // 4 x 3 source; a 3 x 3 patch centred at (3, 0) reaches beyond the right and top.
    Bytes src(12);
    for (int i = 0; i < 12; ++i)
        src[i] = static_cast<unsigned char>(10 + i);
    Bytes dst(9, 99);
    // The ten-argument form takes a centre and clears the patch first. Its top-left corner is the
    // centre minus (size - 1) / 2, here (3 - 1, 0 - 1) = (2, -1), so row -1 and column 4 fall
    // outside and read 0.
    ToneTools::getSubGray(src.data(), 4, 3, dst.data(), 3, 3, 3, 0, 0.0f, false);
    EXPECT_EQ(dst, (Bytes{0, 0, 0, 12, 13, 0, 16, 17, 0}));

    Bytes kept(9, 99);
    // The eight-argument form takes the top-left corner directly and leaves bytes beyond the image
    // as they were.
    ToneTools::getSubGray(src.data(), 4, 3, kept.data(), 3, 3, 2, -1);
    EXPECT_EQ(kept, (Bytes{99, 99, 99, 12, 13, 99, 16, 17, 99}));

    // Paste back with the same clipping.
    Bytes img(12, 0);
    const Bytes sub = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Sub row 0 lands on image row -1 and is dropped; rows 1 and 2 land on image rows 0 and 1,
    // columns 2 and 3, so 4, 5 and 7, 8 are pasted.
    ToneTools::setSubGray(img.data(), 4, 3, sub.data(), 3, 3, 2, -1);
    EXPECT_EQ(img, (Bytes{0, 0, 4, 5, 0, 0, 7, 8, 0, 0, 0, 0}));
    // Zero-width patches must change neither image nor patch.
    ToneTools::setSubGray(img.data(), 4, 3, sub.data(), 0, 3, 0, 0);
    ToneTools::getSubGray(src.data(), 4, 3, kept.data(), 3, 0, 0, 0);
    EXPECT_EQ(img, (Bytes{0, 0, 4, 5, 0, 0, 7, 8, 0, 0, 0, 0}));
}

TEST(ToneToolsCrop, TinyAngleCopiesOnTheProcessorEvenWithTheGpuFlag)
{
    const Bytes src = randomBytes(100, 4);
    Bytes dst(16, 99);
    // An angle of 0.0005 degrees is treated as no turn, so the patch is a plain copy even though
    // the GPU flag is set.
    ToneTools::getSubGray(src.data(), 10, 10, dst.data(), 4, 4, 5, 5, 0.0005f, true);
    // Top-left corner (truncated 5 - 1.5, 5 - 1.5) = (3, 3).
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dst[j * 4 + i], src[(3 + j) * 10 + 3 + i]);
    // A real angle goes to the twin, which without a GPU environment writes
    // nothing into the cleared patch.
    ToneTools::getSubGray(src.data(), 10, 10, dst.data(), 4, 4, 5, 5, 30.0f, true);
    // The patch must have been cleared to zeros even though the twin writes nothing.
    EXPECT_EQ(dst, Bytes(16, 0));
}

TEST(ToneToolsCrop, RotatedSubGrayEqualsItsRule)
{
    const int w = 50, h = 40, dw = 21, dh = 16;
    const Bytes src = randomBytes(w * h, 5);
    for (float angle : {30.0f, -117.5f, 90.0f, 0.002f})
        for (int cx : {25, 3, 48})
        {
            // cy is 18, 2 and 36 for the three centres, so two of them push the patch partly
            // beyond the image.
            const int cy = cx * 3 / 4;
            Bytes dst(dw * dh, 77);
            ToneTools::getSubGray(src.data(), w, h, dst.data(), dw, dh, cx, cy, angle, false);
            const float a = angle / 180.0f * 3.1415925f;
            const float c = std::cos(a), s = std::sin(a);
            Bytes ref(dw * dh, 0);
            for (int j = 0; j < dh; ++j)
                for (int i = 0; i < dw; ++i)
                {
                    // The reference centres the patch at ((dw - 1) / 2, (dh - 1) / 2) and turns it
                    // by +angle about (cx, cy). Only full 2 x 2 cells are sampled; everything else
                    // stays 0.
                    const float u = i - (dw - 1) * 0.5f, v = j - (dh - 1) * 0.5f;
                    const float sx = cx + c * u - s * v, sy = cy + s * u + c * v;
                    const int ix = (int)sx, iy = (int)sy;
                    if (ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1)
                        ref[j * dw + i] = (unsigned char)bilinear(src, w, ix, iy, sx - ix, sy - iy);
                }
            EXPECT_EQ(dst, ref) << angle << " " << cx;
        }
}

// ---------------------------------------------------------------- rotations

TEST(ToneToolsRotate, ByZeroAboutTheOrigin)
{
    const int w = 6, h = 5;
    const Bytes src = randomBytes(w * h, 6);
    Bytes dst(w * h, 0);
    // With no turn the bilinear form still needs the neighbour at x + 1 and y + 1, so only the
    // last column and row get fill (0xF3).
    ToneTools::rotate(dst.data(), src.data(), w, h, 0.0f, 0.0f, 0.0f, 0x1F3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(dst[y * w + x], (x == w - 1 || y == h - 1) ? 0xF3 : src[y * w + x]) << x << "," << y;
    // The fast form reads a single pixel, so every position is inside and the image comes back
    // unchanged.
    ToneTools::rotateFast(dst.data(), src.data(), w, h, 0.0f, 0.0f, 0.0f, 0x1F3);
    EXPECT_EQ(dst, src);
}

TEST(ToneToolsRotate, BothFormsEqualTheirRule)
{
    const int w = 73, h = 41;
    const Bytes src = randomBytes(w * h, 7);
    // The angles include right angles, a negative one and one beyond 180 degrees.
    for (float angle : {17.0f, -45.0f, 90.0f, 180.0f, 333.3f})
        for (bool fast : {false, true})
        {
            Bytes dst(w * h, 0);
            if (fast)
                ToneTools::rotateFast(dst.data(), src.data(), w, h, angle, 36.5f, 20.0f, 200);
            else
                ToneTools::rotate(dst.data(), src.data(), w, h, angle, 36.5f, 20.0f, 200);
            EXPECT_EQ(dst, refRotate(src, w, h, angle, 36.5f, 20.0f, 200, fast)) << angle << fast;
        }
}

TEST(ToneToolsRotate, OverSizesAndAnglesEqualTheRules)
{
    // Quarter turns, a negative angle, about the centre and about a corner
    // (positions in (-1, 0)); the turned crop beside them.
    const std::vector<std::pair<int, int>> sizes = warpTestSizes();
    for (const auto& size : sizes)
    {
        const int w = size.first, h = size.second;
        const Bytes src = randomBytes(static_cast<size_t>(w) * h, static_cast<unsigned>(w * 31 + h));
        for (float angle : {0.0f, 90.0f, 180.0f, 270.0f, -33.5f, 17.0f})
            for (int centre = 0; centre < 2; ++centre)
            {
                // Centre 0 turns about the middle of the image; centre 1 turns about (0.3, 0),
                // near a corner, where many positions fall in (-1, 0).
                const float cx = centre == 0 ? w / 2.0f : 0.3f, cy = centre == 0 ? h / 2.0f : 0.0f;
                for (bool fast : {false, true})
                {
                    // The 3 fill is never expected, since both rotate forms write every pixel.
                    Bytes dst(src.size(), 3);
                    if (fast)
                        ToneTools::rotateFast(dst.data(), src.data(), w, h, angle, cx, cy, 0x1C8);
                    else
                        ToneTools::rotate(dst.data(), src.data(), w, h, angle, cx, cy, 0x1C8);
                    ASSERT_EQ(dst, refRotate(src, w, h, angle, cx, cy, 0x1C8, fast))
                        << w << "x" << h << " by " << angle << " about " << cx << ", " << cy << " fast " << fast;
                }
            }
        if (w < 2 || h < 2)
            continue; // the rule's cell needs 2 x 2
        for (float angle : {90.0f, 180.0f, -33.5f, 17.0f})
        {
            // A patch bigger than the source always reaches past the image, so its clearing is
            // exercised on every size.
            const int dw = w + 3, dh = h + 2;
            Bytes dst(static_cast<size_t>(dw) * dh, 77);
            ToneTools::getSubGray(src.data(), w, h, dst.data(), dw, dh, w / 2, h / 2, angle, false);
            const float a = angle / 180.0f * 3.1415925f;
            const float c = std::cos(a), s = std::sin(a);
            Bytes ref(dst.size(), 0);
            for (int j = 0; j < dh; ++j)
                for (int i = 0; i < dw; ++i)
                {
                    const float u = i - (dw - 1) * 0.5f, v = j - (dh - 1) * 0.5f;
                    const float sx = w / 2 + c * u - s * v, sy = h / 2 + s * u + c * v;
                    if (sx > -1.0f && sx < w - 1 && sy > -1.0f && sy < h - 1)
                    {
                        const int ix = (int)sx, iy = (int)sy;
                        ref[j * dw + i] = (unsigned char)bilinear(src, w, ix, iy, sx - ix, sy - iy);
                    }
                }
            ASSERT_EQ(dst, ref) << "getSubGray " << w << "x" << h << " by " << angle;
        }
    }
}

// ---------------------------------------------------------------- warps

TEST(ToneToolsWarp, IdentityKeepsTheLastColumnAndRow)
{
    const int w = 5, h = 4;
    const Bytes src = randomBytes(w * h, 8);
    Bytes dst(w * h, 1);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Identity maps each pixel to itself, but sx < w - 1 rejects the last column and row, which
    // keep their 1.
    ToneTools::transform(dst.data(), src.data(), w, h, identity, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(dst[y * w + x], (x == w - 1 || y == h - 1) ? 1 : src[y * w + x]);
    Bytes two(w * h, 1);
    // The two-size form with equal sizes must give the same bytes as the one-size form.
    ToneTools::transform(two.data(), w, h, src.data(), w, h, identity, false);
    EXPECT_EQ(two, dst);
}

TEST(ToneToolsWarp, AMatrixThatCannotBeInvertedLeavesTheDestination)
{
    const Bytes src = randomBytes(100, 9);
    // The first two columns, (1, 2) and (2, 4), are proportional, so the determinant is 0.
    const float singular[9] = {1, 2, 0, 2, 4, 0, 0, 0, 1};
    for (bool gpu : {false, true})
    {
        Bytes dst(100, 33);
        ToneTools::transform(dst.data(), src.data(), 10, 10, singular, gpu);
        EXPECT_EQ(dst, Bytes(100, 33));
        ToneTools::transform(dst.data(), 10, 10, src.data(), 10, 10, singular, gpu);
        EXPECT_EQ(dst, Bytes(100, 33));
    }
}

TEST(ToneToolsWarp, OneSizeFormEqualsItsRule)
{
    const int w = 90, h = 70;
    const Bytes src = randomBytes(w * h, 10);
    // The third matrix has nonzero perspective terms (0.001, 0.0005), so the denominator varies
    // across the image.
    std::vector<std::vector<float>> matrices = {similarity(0.3f, 1.0f, 45, 35, 2.5f, -3.0f),
                                                similarity(-1.2f, 1.7f, 10, 60, 0, 0),
                                                {1.1f, 0.05f, 0.001f, -0.1f, 0.9f, 0.0005f, 3.0f, -2.0f, 1.0f}};
    for (const auto& m : matrices)
    {
        Bytes dst(w * h, 5);
        ToneTools::transform(dst.data(), src.data(), w, h, m.data(), false);
        double q[9];
        ASSERT_TRUE(invert3(m.data(), q));
        Bytes ref(w * h, 5);
        refWarp(ref, w, h, src, w, h, q);
        EXPECT_EQ(dst, ref);
    }
}

TEST(ToneToolsWarp, OneSizeFormOverSizesEqualsItsRule)
{
    // A turn, a perspective, a denominator passing 0 within a row (refused
    // pixels between accepted ones), a reduction by 2 (every position whole)
    // and half-pixel moves.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    // This matrix is inverted and then used as the forward warp. Its inverse, recovered by invert3
    // up to float rounding, has denominator about x - 10, which crosses 0 near column 10 of each
    // row.
    double pole[9] = {5, 2, 1, 0, 0.1, 0, -45, -19, -10};
    ASSERT_TRUE(MatrixMath::InverseMatrix3(pole));
    std::vector<float> poleForward(pole, pole + 9);
    const std::vector<std::vector<float>> matrices = {
        {c, s, 0, -s, c, 0, 1.5f, -0.5f, 1},
        {0.97f, -0.04f, 0.002f, 0.05f, 1.01f, -0.001f, 0.4f, 0.3f, 1},
        poleForward,
        {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1},
        {1, 0, 0, 0, 1, 0, 0.5f, -0.5f, 1},
    };
    const std::vector<std::pair<int, int>> sizes = warpTestSizes();
    for (const auto& size : sizes)
    {
        const int w = size.first, h = size.second;
        const Bytes src = randomBytes(static_cast<size_t>(w) * h, static_cast<unsigned>(w + 7 * h));
        for (size_t i = 0; i < matrices.size(); ++i)
        {
            // A random destination shows that refused and out-of-source pixels keep their bytes.
            Bytes dst = randomBytes(src.size(), 3);
            Bytes ref = dst;
            ToneTools::transform(dst.data(), src.data(), w, h, matrices[i].data(), false);
            double q[9];
            ASSERT_TRUE(invert3(matrices[i].data(), q));
            // For sources below 2 x 2 the expected result is the untouched copy.
            if (w >= 2 && h >= 2)
                refWarp(ref, w, h, src, w, h, q);
            ASSERT_EQ(dst, ref) << w << "x" << h << " matrix " << i;
        }
    }
}

TEST(ToneToolsWarp, TwoSizeFormComputesOnlyTilesWhoseBorderReachesTheSource)
{
    // A 20 x 20 source scaled by 4 and shifted into a 200 x 120 destination
    // crosses tile borders wherever it lies: the tiles equal the one-size
    // rule, pixels beyond the source keep their bytes.
    const Bytes src = randomBytes(400, 11);
    // Scale 4 and shift (30, 10) place the picture at about x 30 to 106 and y 10 to 86 inside the
    // 200 x 120 destination.
    const float m[9] = {4, 0, 0, 0, 4, 0, 30, 10, 1};
    Bytes dst(200 * 120, 3);
    ToneTools::transform(dst.data(), 200, 120, src.data(), 20, 20, m, false);
    double q[9];
    ASSERT_TRUE(invert3(m, q));
    Bytes ref(200 * 120, 3);
    refWarp(ref, 200, 120, src, 20, 20, q);
    EXPECT_EQ(dst, ref);

    // A source that lies inside one tile without touching its border is skipped.
    const float inner[9] = {1, 0, 0, 0, 1, 0, 15, 15, 1};
    Bytes small(100 * 100, 3);
    ToneTools::transform(small.data(), 100, 100, src.data(), 20, 20, inner, false);
    EXPECT_EQ(small, Bytes(100 * 100, 3));
    // With the GPU flag the twin gets the work: without an environment nothing is written.
    Bytes gpu(200 * 120, 3);
    ToneTools::transform(gpu.data(), 200, 120, src.data(), 20, 20, m, true);
    EXPECT_EQ(gpu, Bytes(200 * 120, 3));
}

TEST(ToneToolsWarp, CutFormIsTheTopLeftPartOfTheOneSizeWarp)
{
    const int w = 120, h = 90;
    const Bytes src = randomBytes(w * h, 12);
    struct
    {
        std::vector<float> m;
        int dw, dh;
    } cases[] = {
        // Turned, shifted and shrunk to half: the kept part holds the whole picture.
        {{0.49f, 0.08f, 0, -0.08f, 0.49f, 0, 4.0f, -2.0f, 1}, 60, 45},
        // A picture shrunk into the middle of one 50 x 50 block, which the
        // two-size form's pre-test passes over.
        {{0.1f, 0, 0, 0, 0.1f, 0, 20.0f, 20.0f, 1}, 50, 50},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, w, h},
    };
    for (const auto& c : cases)
    {
        Bytes full(w * h, 7);
        ToneTools::transform(full.data(), src.data(), w, h, c.m.data(), false);
        // The cut destination has its own row stride, so rows are compared one by one against the
        // first dw bytes of the full rows.
        Bytes cut(c.dw * c.dh, 7);
        ToneTools::transformCut(cut.data(), c.dw, c.dh, src.data(), w, h, c.m.data(), false);
        for (int y = 0; y < c.dh; ++y)
            ASSERT_EQ(0, std::memcmp(&full[y * w], &cut[y * c.dw], c.dw)) << c.dw << " row " << y;
        // Each case must write something, including the picture shrunk into 20 to 32 that the
        // two-size form would skip.
        EXPECT_NE(Bytes(cut.size(), 7), cut);
        // With the GPU flag the twin gets the work: without an environment nothing is written.
        Bytes gpu(c.dw * c.dh, 7);
        ToneTools::transformCut(gpu.data(), c.dw, c.dh, src.data(), w, h, c.m.data(), true);
        EXPECT_EQ(Bytes(gpu.size(), 7), gpu);
    }
}

// ---------------------------------------------------------------- quadrilateral warp

TEST(ToneToolsCorrect, SameQuadrilateralCopiesItsInside)
{
    const int w = 30, h = 20;
    const Bytes src = randomBytes(w * h, 12);
    // Corners are (x, y) pairs going around from top-left: (2, 2), (25, 2), (25, 16), (2, 16).
    const ToneTools::Rect quad = {2, 2, 25, 2, 25, 16, 2, 16};
    Bytes dst(w * h, 0);
    ToneTools::correct(src.data(), dst.data(), w, h, &quad, &quad, 1, false);
    int nFar = 0;
    // Only pixels strictly inside the edges are compared, and a difference of 1 is allowed for
    // interpolation rounding.
    for (int y = 3; y < 16; ++y)
        for (int x = 3; x < 25; ++x)
            nFar += std::abs(dst[y * w + x] - src[y * w + x]) > 1;
    EXPECT_EQ(nFar, 0);
    // Outside the quadrilateral nothing is written.
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[19 * w + 29], 0);
}

TEST(ToneToolsCorrect, AShortEdgeStopsThisAndEveryLaterPair)
{
    const int w = 20, h = 20;
    const Bytes src(w * h, 200);
    const ToneTools::Rect good = {1, 1, 8, 1, 8, 8, 1, 8};
    // The first edge is only 0.005 long.
    const ToneTools::Rect shortEdge = {10, 10, 10.005f, 10, 15, 15, 10, 15};
    const ToneTools::Rect later = {10, 1, 18, 1, 18, 8, 10, 8};
    const ToneTools::Rect srcQuads[3] = {good, shortEdge, later};
    const ToneTools::Rect dstQuads[3] = {good, shortEdge, later};
    Bytes dst(w * h, 0);
    ToneTools::correct(src.data(), dst.data(), w, h, srcQuads, dstQuads, 3, false);
    EXPECT_EQ(dst[4 * w + 4], 200);   // first pair written
    EXPECT_EQ(dst[12 * w + 12], 0);   // short pair not
    EXPECT_EQ(dst[4 * w + 14], 0);    // later pair not

    // A pair entirely outside the image is skipped, not a stop.
    const ToneTools::Rect outside = {-50, -50, -49.995f, -50, -40, -40, -50, -40};
    const ToneTools::Rect srcQ2[2] = {outside, later};
    const ToneTools::Rect dstQ2[2] = {outside, later};
    Bytes dst2(w * h, 0);
    ToneTools::correct(src.data(), dst2.data(), w, h, srcQ2, dstQ2, 2, false);
    EXPECT_EQ(dst2[4 * w + 14], 200);
}

TEST(ToneToolsCorrect, ASourceBelowTwoByTwoWritesNothing)
{
    const Bytes src = {50, 60};
    const ToneTools::Rect quad = {0, 0, 1, 0, 1, 0.5f, 0, 0.5f};
    Bytes dst = {7, 7};
    // Both a 2 x 1 and a 1 x 2 source must leave the destination untouched.
    ToneTools::correct(src.data(), dst.data(), 2, 1, &quad, &quad, 1, false);
    EXPECT_EQ(dst, (Bytes{7, 7}));
    ToneTools::correct(src.data(), dst.data(), 1, 2, &quad, &quad, 1, false);
    EXPECT_EQ(dst, (Bytes{7, 7}));
}
