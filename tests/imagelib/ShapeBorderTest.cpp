// Gradients and border maps of Shape: the edge cases with exact values, and
// both Canny forms against a plain transcription of their rules (the
// direction sector from atan2 per pixel, the thinning marks, the Otsu level,
// the traces) on random pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "DeNoise.h"
#include "Shape.h"
#include "ToneTools.h"

using Nivo::Shape;

namespace {

using Bytes = std::vector<unsigned char>;

// A picture of w x h whose columns below nStep are nDark and the rest nBright.
Bytes verticalStep(int w, int h, int nStep, int nDark, int nBright)
{
    Bytes img(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[size_t(y) * w + x] = (unsigned char)(x < nStep ? nDark : nBright);
    return img;
}

// Blobs and noise: gradients of every size and direction.
Bytes randomPicture(int w, int h, unsigned int nSeed)
{
    // Seeding with nSeed gives the same picture for each seed, so the reference and the library
    // see identical input and a failing case can be reproduced.
    std::mt19937 rng(nSeed);
    Bytes img(size_t(w) * h);
    // Each frequency lies between 0.05 and 0.347 (0.05 + 99 × 0.003), giving wave periods from
    // about 126 down to about 18 pixels.
    const double fx = 0.05 + (rng() % 100) * 0.003, fy = 0.05 + (rng() % 100) * 0.003;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The wave spans 128 ± 90 and the noise adds -30..30, so neighbouring pixels differ by
            // up to about 60 even in smooth parts.
            const double v = 128 + 90 * std::sin(x * fx) * std::cos(y * fy) + int(rng() % 61) - 30;
            img[size_t(y) * w + x] = (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    // A few hard-edged rectangles.
    for (int k = 0; k < 4; ++k)
    {
        // The +1 keeps the modulus above zero when w or h is 1 (w / 2 is then 0). The rectangle
        // may run past the right or bottom edge; the loops below clip it.
        const int x0 = rng() % w, y0 = rng() % h, x1 = x0 + rng() % (w / 2 + 1), y1 = y0 + rng() % (h / 2 + 1);
        const unsigned char v = (unsigned char)(rng() % 256);
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1 && x < w; ++x)
                img[size_t(y) * w + x] = v;
    }
    return img;
}

// ---------------------------------------------------------------- plain transcription

void refGradient(int op, const Bytes& src, int w, int h, std::vector<short>& gx, std::vector<short>& gy)
{
    // Both maps start at zero, so cells the operator never reaches stay 0. For the 2x2 form these
    // are the last row and column; for Sobel they are the one-pixel frame. For a 1-pixel-wide or
    // 1-pixel-high picture, that is every cell.
    gx.assign(size_t(w) * h, 0);
    gy.assign(size_t(w) * h, 0);
    auto at = [&](int x, int y) { return int(src[size_t(y) * w + x]); };
    if (op == 0)
    {
        for (int y = 0; y <= h - 2; ++y)
            for (int x = 0; x <= w - 2; ++x)
            {
                const int a = at(x, y), b = at(x + 1, y), c = at(x, y + 1), d = at(x + 1, y + 1);
                // Integer division truncates toward zero. For a step with a = c = 10 and b = d =
                // 200, gx = (400 - 20) / 2 = 190 and gy = 0; a difference of -1 gives 0.
                gx[size_t(y) * w + x] = short(((b + d) - (a + c)) / 2);
                gy[size_t(y) * w + x] = short(((c + d) - (a + b)) / 2);
            }
        return;
    }
    // Kernels are stored row by row, so entry j * 3 + i weighs the pixel in column x - 1 + i and
    // row y - 1 + j.
    static const int kx[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
    static const int ky[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
        {
            int sx = 0, sy = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                {
                    sx += kx[j * 3 + i] * at(x - 1 + i, y - 1 + j);
                    sy += ky[j * 3 + i] * at(x - 1 + i, y - 1 + j);
                }
            // Dividing by 4 brings a plain step back to its height: a step from 0 to 40 sums to 40
            // × (1 + 2 + 1) = 160, which gives 40.
            gx[size_t(y) * w + x] = short(sx / 4);
            gy[size_t(y) * w + x] = short(sy / 4);
        }
}

// Canny after the smoothing, step by step as the rules read.
int refCanny(int op, const Bytes& work, Bytes& dst, int w, int h, int contrast, const unsigned char* mask,
             bool bEqualRemoves)
{
    // Any pixel no trace reaches stays 0, which is why the library is expected to clear its output
    // as well.
    dst.assign(size_t(w) * h, 0);
    std::vector<short> gx, gy;
    refGradient(op, work, w, h, gx, gy);
    std::vector<int> mag(size_t(w) * h, 0), sector(size_t(w) * h, 0);
    for (size_t i = 0; i < mag.size(); ++i)
    {
        // Masked-out pixels keep magnitude 0 and sector 0, so they never survive thinning as a
        // peak and never pass a threshold.
        if (mask && !mask[i])
            continue;
        // The L1 magnitude is capped so that it fits a byte: any sum above 254 becomes 255.
        const int m = std::abs(gx[i]) + std::abs(gy[i]);
        mag[i] = m > 254 ? 255 : m;
        // The angle in degrees runs from about -180 to 180. It is divided by the float value
        // 3.14159f so that it matches the library's constant.
        const double t = std::atan2(double(gy[i]), double(gx[i])) / double(3.14159f) * 180;
        const short v = short(t + 180 + 22.5);
        // Shifting by 180 + 22.5 and truncating gives 45-degree sectors centred on the eight
        // directions. For gx > 0, gy = 0: t = 0, v = 202, and the sector is 4 (neighbour left,
        // opposite right). For gx < 0, gy = 0: t ≈ 180, v = 382, and 8 % 8 wraps to sector 0.
        sector[i] = (v / 45) % 8;
    }
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    std::vector<char> remove(mag.size(), 0);
    // Only interior pixels are thinned, so both neighbours exist. Frame pixels keep their
    // unthinned magnitude.
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x)
        {
            const size_t i = size_t(y) * w + x;
            if (mask && !mask[i])
                continue;
            const int s = sector[i], o = (s + 4) % 8;
            const int a = mag[size_t(y + dy[s]) * w + x + dx[s]], b = mag[size_t(y + dy[o]) * w + x + dx[o]];
            // The marks read the unthinned magnitudes and are applied afterwards, so clearing one
            // pixel never changes another pixel's decision. With bEqualRemoves, an equal neighbour
            // also removes, so a ridge two pixels wide of equal values loses both.
            remove[i] = bEqualRemoves ? (a >= mag[i] || b >= mag[i]) : (a > mag[i] || b > mag[i]);
        }
    Bytes thin(mag.size());
    for (size_t i = 0; i < mag.size(); ++i)
        thin[i] = remove[i] ? 0 : (unsigned char)mag[i];
    // A contrast below 1 means the Otsu level of the thinned map over the mask is used. The low
    // level is 40 % of the high one, truncated, so high 30 gives low 12.
    const int high = contrast < 1 ? Nivo::ToneTools::getOTSU(thin.data(), w, h, mask) : contrast;
    const int low = int(high * 0.4);
    std::vector<char> strong(mag.size()), weak(mag.size());
    for (size_t i = 0; i < mag.size(); ++i)
    {
        const bool in = !mask || mask[i];
        // Both comparisons are strict: a pixel equal to the high level is only weak.
        strong[i] = in && thin[i] > high;
        weak[i] = in && thin[i] > low;
    }
    // Neighbours are tried below, left, right, above, then the four diagonals. The first hit in
    // that order decides which way a trace goes.
    static const int tx[8] = {0, -1, 1, 0, 1, 1, -1, -1};
    static const int ty[8] = {1, 0, 0, -1, 1, -1, -1, 1};
    int count = 0;
    // A raster scan starts a trace at each strong pixel still unvisited. On each pass the trace
    // prefers a strong neighbour over a weak one. Clearing both flags at every visited pixel means
    // no pixel is visited twice, so each trace ends and count equals the number of 1s in dst.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (!strong[size_t(y) * w + x])
                continue;
            int cx = x, cy = y;
            for (;;)
            {
                const size_t i = size_t(cy) * w + cx;
                dst[i] = 1;
                strong[i] = weak[i] = 0;
                ++count;
                int next = -1;
                for (int pass = 0; pass < 2 && next < 0; ++pass)
                    for (int k = 0; k < 8 && next < 0; ++k)
                    {
                        const int nx = cx + tx[k], ny = cy + ty[k];
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t j = size_t(ny) * w + nx;
                        if (pass == 0 ? strong[j] : weak[j])
                            next = k;
                    }
                if (next < 0)
                    break;
                cx += tx[next];
                cy += ty[next];
            }
        }
    return count;
}

} // namespace

// ---------------------------------------------------------------- gradients

TEST(ShapeGradient, BothOperatorsEqualTheirPlainForm)
{
    // The sizes include pictures too small for either operator's window, where every cell must
    // come out 0.
    for (int op : {0, 1})
        for (const auto& size : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {37, 23}})
        {
            const int w = size.first, h = size.second;
            // The seed depends on size and operator, so each combination gets its own picture.
            const Bytes src = randomPicture(w, h, unsigned(w * 7 + h + op));
            // Filling with 99 lets the comparison also prove that the library writes 0 into every
            // cell its operator cannot reach.
            std::vector<short> gx(size_t(w) * h, 99), gy(size_t(w) * h, 99), rx, ry;
            if (op == 0)
                Shape::countGradient(gx.data(), gy.data(), src.data(), w, h);
            else
                Shape::countGradientSobel(gx.data(), gy.data(), src.data(), w, h);
            refGradient(op, src, w, h, rx, ry);
            EXPECT_EQ(rx, gx) << "op " << op << " " << w << "x" << h;
            EXPECT_EQ(ry, gy) << "op " << op << " " << w << "x" << h;
        }
}

// ---------------------------------------------------------------- findBorder

TEST(ShapeBorder, HeightOneClearsAndCountsNothing)
{
    const Bytes src = verticalStep(9, 1, 4, 0, 200);
    for (int op : {0, 1})
    {
        // Prefilling with 7 shows that a height of one clears the output rather than leaving it.
        Bytes dst(9, 7);
        EXPECT_EQ(0, Shape::findBorder(Shape::OperatorType(op), src.data(), dst.data(), 9, 1, 5, nullptr));
        EXPECT_EQ(Bytes(9, 0), dst);
    }
}

TEST(ShapeBorder, UniformHasNoBorder)
{
    const Bytes src(20 * 15, 93);
    Bytes dst(src.size(), 7);
    for (int op : {0, 1})
    {
        EXPECT_EQ(0, Shape::findBorder(Shape::OperatorType(op), src.data(), dst.data(), 20, 15, 0, nullptr));
        EXPECT_EQ(Bytes(src.size(), 0), dst);
        // An integer smoothing argument selects the radius form and a float selects the sigma
        // form, so both forms are checked here.
        EXPECT_EQ(0, Shape::findBorderCanny(Shape::OperatorType(op), src.data(), dst.data(), 20, 15, 2, 0, nullptr));
        EXPECT_EQ(0, Shape::findBorderCanny(Shape::OperatorType(op), src.data(), dst.data(), 20, 15, 1.5f, 0,
                                            nullptr));
        EXPECT_EQ(Bytes(src.size(), 0), dst);
    }
}

// A vertical step: 1s in the columns whose gradient sees it, rows as each
// operator reaches them, never the first or last column.
TEST(ShapeBorder, VerticalStepMarksTheColumnsBesideIt)
{
    const int w = 10, h = 8;
    struct Case
    {
        int op;
        int step; // first bright column
        std::vector<int> columns;
        int row0, row1;
    };
    const Case cases[] = {
        {0, 5, {4}, 0, h - 2},       // the 2x2 block at x = 4 spans the step
        {1, 5, {4, 5}, 1, h - 2},    // Sobel at x = 4 and x = 5
        {0, 1, {}, 0, h - 2},        // only column 0 would see it
        {1, 1, {1}, 1, h - 2},       // column 0 is never marked
        {1, w - 1, {w - 2}, 1, h - 2}, // nor the last column
    };
    for (const Case& c : cases)
    {
        const Bytes src = verticalStep(w, h, c.step, 10, 200);
        Bytes dst(size_t(w) * h, 7);
        // Contrast 20 is far below the step's magnitude of 190, so every column whose window spans
        // the step is marked.
        const int n = Shape::findBorder(Shape::OperatorType(c.op), src.data(), dst.data(), w, h, 20, nullptr);
        Bytes expect(size_t(w) * h, 0);
        for (int y = c.row0; y <= c.row1; ++y)
            for (int x : c.columns)
                expect[size_t(y) * w + x] = 1;
        // The count equals the number of marked pixels: the columns listed times the rows from
        // row0 to row1.
        EXPECT_EQ(int(c.columns.size()) * (c.row1 - c.row0 + 1), n) << "op " << c.op << " step " << c.step;
        EXPECT_EQ(expect, dst) << "op " << c.op << " step " << c.step;
    }
}

TEST(ShapeBorder, ContrastIsStrictAndMaskLimits)
{
    const int w = 10, h = 8;
    const Bytes src = verticalStep(w, h, 5, 0, 40); // Sobel |gx| = 40 at columns 4, 5
    Bytes dst(size_t(w) * h);
    // A magnitude equal to the contrast marks nothing. With 39, columns 4 and 5 on rows 1..6 are
    // marked, 2 × 6 = 12.
    EXPECT_EQ(0, Shape::findBorder(Shape::Sobel, src.data(), dst.data(), w, h, 40, nullptr));
    EXPECT_EQ(12, Shape::findBorder(Shape::Sobel, src.data(), dst.data(), w, h, 39, nullptr));
    Bytes mask(size_t(w) * h, 0);
    for (int x = 0; x < w; ++x)
        mask[size_t(3) * w + x] = 1;
    // The mask keeps only row 3, leaving its two step pixels.
    EXPECT_EQ(2, Shape::findBorder(Shape::Sobel, src.data(), dst.data(), w, h, 39, mask.data()));
    EXPECT_EQ(1, dst[size_t(3) * w + 4]);
    EXPECT_EQ(1, dst[size_t(3) * w + 5]);
}

TEST(ShapeBorder, UnknownOperatorLeavesOrClears)
{
    const int w = 10, h = 8;
    const Bytes src = verticalStep(w, h, 5, 0, 200);
    Bytes dst(size_t(w) * h, 7);
    // For an unknown operator, findBorder returns 0 and leaves the output as it was, while both
    // Canny forms below clear it.
    EXPECT_EQ(0, Shape::findBorder(Shape::OperatorType(2), src.data(), dst.data(), w, h, 5, nullptr));
    EXPECT_EQ(Bytes(dst.size(), 7), dst);
    EXPECT_EQ(0, Shape::findBorderCanny(Shape::OperatorType(2), src.data(), dst.data(), w, h, 1, 5, nullptr));
    EXPECT_EQ(Bytes(dst.size(), 0), dst);
    dst.assign(dst.size(), 7);
    EXPECT_EQ(0, Shape::findBorderCanny(Shape::OperatorType(2), src.data(), dst.data(), w, h, 1.0f, 5, nullptr));
    EXPECT_EQ(Bytes(dst.size(), 0), dst);
}

// ---------------------------------------------------------------- Canny

// Two steps: 0 | 30 | 130. The Sobel magnitudes are plateaus two columns wide
// of 30 (columns 6, 7) and 100 (columns 13, 14) on rows 1..18. The Otsu level
// of that map is 30 (0 and 30 against 100), so contrast 0 keeps only the
// strong edge (one trace down column 13 and up column 14); contrast 1 both.
TEST(ShapeCanny, ContrastZeroTakesTheOtsuLevel)
{
    const int w = 20, h = 20;
    Bytes src(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src[size_t(y) * w + x] = (unsigned char)(x < 7 ? 0 : (x < 14 ? 30 : 130));
    Bytes dst(src.size());
    // Only the 100 plateau lies above the Otsu level 30: 2 columns × 18 rows = 36.
    EXPECT_EQ(36, Shape::findBorderCanny(Shape::Sobel, src.data(), dst.data(), w, h, 0, 0, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ((x == 13 || x == 14) && y >= 1 && y <= 18 ? 1 : 0, dst[size_t(y) * w + x]) << x << "," << y;
    // Contrast 30 equals the weak plateau and the strict test drops it. Contrast 29 keeps both
    // edges, giving 72.
    EXPECT_EQ(36, Shape::findBorderCanny(Shape::Sobel, src.data(), dst.data(), w, h, 0, 30, nullptr));
    EXPECT_EQ(72, Shape::findBorderCanny(Shape::Sobel, src.data(), dst.data(), w, h, 0, 29, nullptr));
}

// A ridge two pixels wide across the gradient, both of equal magnitude, with
// no smoothing: the radius form keeps it, the sigma form takes both off.
TEST(ShapeCanny, EqualRidgeKeptByRadiusFormDroppedBySigmaForm)
{
    const int w = 20, h = 20;
    const Bytes src = verticalStep(w, h, 10, 0, 100); // |gx| = 100 at columns 9 and 10
    Bytes dst(src.size());
    // Radius 0 does no smoothing. The equal ridge survives because the radius form removes a pixel
    // only on a strictly larger neighbour.
    EXPECT_EQ(36, Shape::findBorderCanny(Shape::Sobel, src.data(), dst.data(), w, h, 0, 10, nullptr));
    for (int y = 1; y <= 18; ++y)
        EXPECT_TRUE(dst[size_t(y) * w + 9] == 1 && dst[size_t(y) * w + 10] == 1) << y;
    EXPECT_EQ(0, Shape::findBorderCanny(Shape::Sobel, src.data(), dst.data(), w, h, 0.0f, 10, nullptr));
    EXPECT_EQ(Bytes(src.size(), 0), dst);
}

TEST(ShapeCanny, BothFormsEqualThePlainRules)
{
    struct Case
    {
        int w, h, op, contrast;
        bool mask;
    };
    const Case cases[] = {{64, 48, 1, 0, false},  {64, 48, 0, 0, false},  {61, 47, 1, 40, false},
                          {61, 47, 0, 15, true},  {33, 70, 1, 0, true},   {3, 3, 1, 0, false},
                          {2, 9, 0, 0, false},    {128, 96, 1, 25, false}};
    int nSeed = 1;
    for (const Case& c : cases)
    {
        const Bytes src = randomPicture(c.w, c.h, unsigned(nSeed++));
        Bytes mask(src.size());
        // The mask's generator uses the already-advanced seed, and about four pixels in five are
        // left in the mask.
        std::mt19937 rng{unsigned(nSeed)};
        for (auto& m : mask)
            m = (unsigned char)(rng() % 5 != 0);
        const unsigned char* pMask = c.mask ? mask.data() : nullptr;
        for (int blur : {0, 1, 2})
        {
            Bytes work = src;
            // The library receives the unsmoothed picture and the radius, so the reference applies
            // the same blur, with the row stride equal to the width, before running the plain
            // rules.
            if (blur > 0)
                Nivo::DeNoise::FastBlurGray(work.data(), c.w, c.w, c.h, blur);
            Bytes expect, dst(src.size(), 9);
            // The radius form keeps equal neighbours (false) and the sigma form removes them
            // (true), matching the two forms' thinning.
            const int n = refCanny(c.op, work, expect, c.w, c.h, c.contrast, pMask, false);
            EXPECT_EQ(n, Shape::findBorderCanny(Shape::OperatorType(c.op), src.data(), dst.data(), c.w, c.h, blur,
                                                c.contrast, pMask));
            EXPECT_EQ(expect, dst) << "radius " << blur << " case " << nSeed;
        }
        for (float sigma : {0.0f, 1.0f, 2.5f})
        {
            Bytes work = src, tmp(src.size());
            // A sigma of 0 skips the smoothing, as the library is expected to.
            if (sigma > 0)
                Nivo::DeNoise::GaussianSmoothGray(tmp.data(), work.data(), c.w, c.h, sigma, false);
            Bytes expect, dst(src.size(), 9);
            const int n = refCanny(c.op, work, expect, c.w, c.h, c.contrast, pMask, true);
            EXPECT_EQ(n, Shape::findBorderCanny(Shape::OperatorType(c.op), src.data(), dst.data(), c.w, c.h, sigma,
                                                c.contrast, pMask));
            EXPECT_EQ(expect, dst) << "sigma " << sigma << " case " << nSeed;
        }
    }
}

// Hard noise gives gradients over the whole range (-255..255 a component) in
// every direction, so the direction sectors meet atan2 near all their borders.
TEST(ShapeCanny, NoiseOfFullRangeEqualsThePlainRules)
{
    const int w = 512, h = 512;
    std::mt19937 rng(77);
    Bytes src(size_t(w) * h);
    for (auto& v : src)
        v = (unsigned char)(rng() % 2 ? 255 * (rng() % 2) : rng() % 256);
    for (int op : {0, 1})
        for (int contrast : {0, 1, 120})
        {
            Bytes expect, dst(src.size());
            // Sobel is checked through the sigma form and the 2x2 operator through the radius
            // form, so the reference's equal-removes flag follows the operator.
            const int n = refCanny(op, src, expect, w, h, contrast, nullptr, op == 1);
            if (op == 1)
                EXPECT_EQ(n, Shape::findBorderCanny(Shape::Sobel, src.data(), dst.data(), w, h, 0.0f, contrast,
                                                    nullptr));
            else
                EXPECT_EQ(n, Shape::findBorderCanny(Shape::Simple, src.data(), dst.data(), w, h, 0, contrast,
                                                    nullptr));
            EXPECT_EQ(expect, dst) << "op " << op << " contrast " << contrast;
        }
}
