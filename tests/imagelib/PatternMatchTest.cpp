// Pattern scores and the shared placement search of two-valued templates.
#include "MatchTestImages.h"
#include "MonoProcess.h"
#include "PatternMatch.h"
#include "PictureMatch.h"
#include "PlacementSearch.h"
#include "ToneTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using Nivo::PatternMatch;
using Nivo::PlacementSearch;
using namespace MatchTestImages;

namespace
{

// Gray picture: 200 inside the rectangle, 20 elsewhere.
Bytes rectPicture(int w, int h, int x0, int y0, int rw, int rh)
{
    Bytes img(static_cast<size_t>(w) * h, 20);
    for (int y = y0; y < y0 + rh; ++y)
        for (int x = x0; x < x0 + rw; ++x)
            img[y * w + x] = 200;
    return img;
}

Bytes dibOf(const Bytes& gray, int w, int h)
{
    const int stride = (3 * w + 3) & ~3;
    Bytes dib(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                dib[y * stride + 3 * x + c] = gray[y * w + x];
    return dib;
}

} // namespace

// ------------------------------------------------------------ correlation

TEST(PatternMatch, CorrelationNeedsSixtyFourTemplatePixels)
{
    const int w = 40, h = 40;
    const Bytes img = blurredTexture(w, h, 1, 2, 2);
    const Bytes small = cropBytes(img, w, 10, 10, 7, 9);
    const Bytes enough = cropBytes(img, w, 10, 10, 8, 8);
    EXPECT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, small.data(), 7, 9, 0, 0, false), 0.0f);
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, enough.data(), 8, 8, 0, 0, false),
                    1.0f);
}

TEST(PatternMatch, CorrelationCoarseToFine)
{
    const int w = 160, h = 120;
    const Bytes img = blurredTexture(w, h, 2, 2, 2);
    const Bytes tmpl = cropBytes(img, w, 70, 40, 40, 40);
    // Levels 2 (10 x 10), 1 and 0; the last finds the template's own place.
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, tmpl.data(), 40, 40, 2, 1, false),
                    1.0f);
    // The Common form reads the picture and writes only its work array.
    Bytes copy = img;
    Bytes work(2 * w * h);
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMatchCommon(work.data(), copy.data(), w, h,
                                                                   const_cast<unsigned char*>(tmpl.data()), 40, 40, 2,
                                                                   0, false),
                    1.0f);
    EXPECT_EQ(copy, img);
    // Colour form on the same picture in all three channels.
    const Bytes dib = dibOf(img, w, h);
    const float colour = PatternMatch::patternMatchDIBWithMatch(dib.data(), w, h, tmpl.data(), 40, 40, 2, 1, false);
    EXPECT_GT(colour, 0.95f);
}

namespace
{

// The correlation search with every searched placement of the template in
// the level picture scored by the coefficient at its centre (0 elsewhere),
// level by level as the search runs: every placement until the template is
// located, then 7 x 7 windows.
float plainCorrelationSearch(const Bytes& img, int w, int h, const Bytes& tmpl, int tw, int th, int top, int stepExp)
{
    bool located = false;
    int fx = 0, fy = 0, best = 0;
    for (int p = top; p >= 0; --p)
    {
        const float u = 1.0f / static_cast<float>(1 << p);
        const int sw = static_cast<int>(w * u), sh = static_cast<int>(h * u);
        const int stw = static_cast<int>(tw * u), sth = static_cast<int>(th * u);
        if (stw * sth <= 63 || stw / 2 == 0 || sth / 2 == 0)
            continue;
        Bytes li = img, lt = tmpl;
        if (p > 0)
        {
            li.assign(static_cast<size_t>(sw) * sh, 0);
            lt.assign(static_cast<size_t>(stw) * sth, 0);
            const int src[2] = {w, h}, dst[2] = {sw, sh}, srcT[2] = {tw, th}, dstT[2] = {stw, sth};
            Nivo::ToneTools::scaleTwoLinear(li.data(), img.data(), dst, src, false);
            Nivo::ToneTools::scaleTwoLinear(lt.data(), tmpl.data(), dstT, srcT, false);
        }
        const int step = 1 << std::max(stepExp - p, 0);
        int i0 = stw / 2, i1 = sw - stw / 2, j0 = sth / 2, j1 = sh - sth / 2;
        if (located)
        {
            const int I = static_cast<int>(fx * u), J = static_cast<int>(fy * u);
            i0 = std::max(I - 3, 0), i1 = std::min(I + 3, sw - 1);
            j0 = std::max(J - 3, 0), j1 = std::min(J + 3, sh - 1);
        }
        best = 0;
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
            {
                if (i < stw / 2 || i > sw - stw / 2 || j < sth / 2 || j > sh - sth / 2)
                    continue;
                const int v = static_cast<int>(Nivo::PictureMatch::getRelativeCoefficient(
                                                   li.data(), sw, sh, lt.data(), stw, sth, i, j, step, nullptr, 0.0f) *
                                               255);
                if (v > best)
                {
                    best = v;
                    located = true;
                    fx = static_cast<int>(i / u);
                    fy = static_cast<int>(j / u);
                }
            }
    }
    return static_cast<float>(best) / 255.0f;
}

} // namespace

TEST(PatternMatch, CorrelationSearchEqualsCoefficientPerPlacement)
{
    // The maps behind the search are summed a row of centres at a time;
    // the score must be the one the coefficient gives placement by
    // placement, for gray and colour pictures, over sizes, levels, sample
    // steps and a low-contrast picture (deviations under the floor of 5).
    struct Case
    {
        int w, h, tw, th, cutX, cutY, top, stepExp;
        bool low;
    } cases[] = {
        {90, 70, 20, 16, 30, 20, 0, 0, false}, {90, 70, 21, 17, 60, 45, 1, 0, false},
        {120, 96, 40, 33, 0, 0, 2, 1, false},  {120, 96, 40, 40, 80, 56, 3, 2, false},
        {64, 64, 56, 50, 4, 7, 1, 1, false},   {90, 70, 19, 23, 35, 25, 1, 1, true},
        {75, 61, 9, 8, 50, 40, 0, 3, true},
        // In the last placements: the picture's corner, a picture of the
        // template's size and one a pixel larger.
        {90, 70, 20, 16, 70, 54, 1, 0, false}, {91, 71, 21, 17, 70, 54, 0, 0, false},
        {40, 30, 40, 30, 0, 0, 1, 1, false},   {33, 25, 33, 25, 0, 0, 0, 0, false},
        {41, 31, 40, 30, 1, 1, 1, 0, false},   {34, 26, 33, 25, 1, 1, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        const Bytes img = c.low ? randomBytes(static_cast<size_t>(c.w) * c.h, 31, 120, 129)
                                : blurredTexture(c.w, c.h, 4, 2, 1);
        Bytes tmpl = cropBytes(img, c.w, c.cutX, c.cutY, c.tw, c.th);
        // A few changed pixels keep the score below 1.
        for (size_t i = 0; i < tmpl.size(); i += 7)
            tmpl[i] = static_cast<unsigned char>(tmpl[i] ^ 0x15);
        const float want = plainCorrelationSearch(img, c.w, c.h, tmpl, c.tw, c.th, c.top, c.stepExp);
        const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " template " +
                                  std::to_string(c.tw) + "x" + std::to_string(c.th) + " top " + std::to_string(c.top) +
                                  " step exponent " + std::to_string(c.stepExp);
        EXPECT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), c.w, c.h, tmpl.data(), c.tw, c.th, c.top,
                                                           c.stepExp, false),
                  want)
            << where;
        EXPECT_GT(want, 0.0f) << where;

        // Colour: three different channels; the search runs on their gray form.
        const int stride = (3 * c.w + 3) & ~3;
        Bytes dib(static_cast<size_t>(stride) * c.h, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int k = 0; k < 3; ++k)
                    dib[y * stride + 3 * x + k] = static_cast<unsigned char>(img[y * c.w + x] + 17 * k * (x % 3));
        Bytes gray(static_cast<size_t>(c.w) * c.h);
        Nivo::ToneTools::DIB2Gray(dib.data(), gray.data(), c.w, c.h, false);
        EXPECT_EQ(PatternMatch::patternMatchDIBWithMatch(dib.data(), c.w, c.h, tmpl.data(), c.tw, c.th, c.top,
                                                         c.stepExp, false),
                  plainCorrelationSearch(gray, c.w, c.h, tmpl, c.tw, c.th, c.top, c.stepExp))
            << "colour " << where;
    }
}

TEST(PatternMatch, CorrelationRefusals)
{
    const int w = 30, h = 30;
    const Bytes img = blurredTexture(w, h, 3, 2, 2);
    const Bytes tall(10 * 31, 100);
    const Bytes tmpl = cropBytes(img, w, 5, 5, 10, 10);
    EXPECT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, tall.data(), 10, 31, 0, 0, false), 0.0f);
    EXPECT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, tmpl.data(), 10, 10, -1, 0, false), 0.0f);
    // Level 1 alone would be 5 x 5: skipped; level 0 still searches.
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, tmpl.data(), 10, 10, 1, 0, false),
                    1.0f);
}

TEST(PatternMatch, GpuFlagWithoutEnvironmentScoresZero)
{
    // No GPU environment here: flagged conversions and rescaling compute
    // nothing, and the searches stop before reading unwritten scratch.
    const int w = 64, h = 48;
    const Bytes img = rectPicture(w, h, 20, 10, 16, 12);
    const Bytes dib = dibOf(img, w, h);
    const Bytes tmpl = cropBytes(img, w, 16, 6, 24, 20);
    Bytes mono(24 * 20);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = tmpl[i] > 100;
    EXPECT_EQ(PatternMatch::patternMatchDIBWithMatch(dib.data(), w, h, tmpl.data(), 24, 20, 0, 0, true), 0.0f);
    EXPECT_EQ(PatternMatch::patternMatchGray8WithMatch(img.data(), w, h, tmpl.data(), 24, 20, 1, 0, true), 0.0f);
    EXPECT_EQ(PatternMatch::patternMatchDIBWithMaxContain(false, dib.data(), w, h, 100, false, false, mono.data(),
                                                          24, 20, 0, true),
              0.0f);
    EXPECT_EQ(PatternMatch::patternMatchDIBWithMonoMatch(dib.data(), w, h, 100, false, false, mono.data(), 24, 20, 0,
                                                         true),
              0.0f);
    // Without the flag the same searches find the shape.
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchDIBWithMaxContain(false, dib.data(), w, h, 100, false, false,
                                                                mono.data(), 24, 20, 0, false),
                    1.0f);
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchDIBWithMonoMatch(dib.data(), w, h, 100, false, false, mono.data(), 24,
                                                               20, 0, false),
                    1.0f);
}

// ------------------------------------------------------------ containment and binary match

TEST(PatternMatch, ContainmentOnTheStepGrid)
{
    const int w = 64, h = 48;
    // Object 16 x 12 at (16, 8): a template of that block placed at (16, 8)
    // (on the grid of step 8) is covered entirely.
    const Bytes img = rectPicture(w, h, 16, 8, 16, 12);
    Bytes tmpl(20 * 16, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            tmpl[y * 20 + x] = 1;
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMaxContain(false, img.data(), w, h, 100, false, false,
                                                                  tmpl.data(), 20, 16, 3, false),
                    1.0f);
    // Off the grid: halving reaches it from the coarse step.
    const Bytes shifted = rectPicture(w, h, 21, 13, 16, 12);
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMaxContain(false, shifted.data(), w, h, 100, false, false,
                                                                  tmpl.data(), 20, 16, 2, false),
                    1.0f);
    // A template without object pixels has nothing to count.
    const Bytes none(20 * 16, 0);
    EXPECT_EQ(PatternMatch::patternMatchGray8WithMaxContain(false, img.data(), w, h, 100, false, false, none.data(),
                                                            20, 16, 3, false),
              0.0f);
    // Inverse: the background is the object; the template block cannot lie
    // wholly in it only where it overlaps the rectangle.
    const float inv = PatternMatch::patternMatchGray8WithMaxContain(false, img.data(), w, h, 100, true, false,
                                                                    tmpl.data(), 20, 16, 0, false);
    EXPECT_FLOAT_EQ(inv, 1.0f);
}

TEST(PatternMatch, TemplateContainsSource)
{
    // The picture's object (6 x 4) lies wholly inside the template's object
    // (a 30 x 20 template larger than the 24 x 16 picture: negative offsets).
    const int w = 24, h = 16;
    const Bytes img = rectPicture(w, h, 9, 6, 6, 4);
    Bytes tmpl(30 * 20, 0);
    for (int y = 10; y < 18; ++y)
        for (int x = 14; x < 26; ++x)
            tmpl[y * 30 + x] = 1;
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMaxContain(true, img.data(), w, h, 100, false, false,
                                                                  tmpl.data(), 30, 20, 1, false),
                    1.0f);
    // A two-row band: at best (offset (.., -4)) it covers two of the
    // object's four rows.
    Bytes thin(30 * 20, 0);
    for (int x = 0; x < 30; ++x)
        for (int y = 10; y < 12; ++y)
            thin[y * 30 + x] = 1;
    EXPECT_FLOAT_EQ(PatternMatch::patternMatchGray8WithMaxContain(true, img.data(), w, h, 100, false, false,
                                                                  thin.data(), 30, 20, 0, false),
                    0.5f);
}

TEST(PatternMatch, WrappersKeepThePictureCommonFormsMakeItTwoValued)
{
    const int w = 32, h = 24;
    const Bytes img = rectPicture(w, h, 8, 6, 10, 8);
    Bytes tmpl(10 * 8, 1);
    Bytes copy = img;
    PatternMatch::patternMatchGray8WithMonoMatch(copy.data(), w, h, 100, false, false, tmpl.data(), 10, 8, 1, false);
    PatternMatch::patternMatchGray8WithMaxContain(false, copy.data(), w, h, 100, false, false, tmpl.data(), 10, 8, 1,
                                                  false);
    EXPECT_EQ(copy, img);
    const float s = PatternMatch::patternMatchGray8WithMonoMatchCommon(copy.data(), w, h, 100, false, false,
                                                                       tmpl.data(), 10, 8, 1, false);
    EXPECT_FLOAT_EQ(s, 1.0f);
    for (size_t i = 0; i < copy.size(); ++i)
        ASSERT_EQ(copy[i], img[i] > 100 ? 1 : 0);
}

TEST(PatternMatch, BinaryMatchNeverReportsNaN)
{
    // Empty picture and empty template: every overlap is 0 / 0; the score is 0.
    const Bytes img(40 * 30, 0);
    const Bytes tmpl(8 * 8, 0);
    const float s =
        PatternMatch::patternMatchGray8WithMonoMatch(img.data(), 40, 30, 100, false, false, tmpl.data(), 8, 8, 1, false);
    EXPECT_EQ(s, 0.0f);
    const PlacementSearch::Placement p = PlacementSearch::monoMatch(img.data(), 40, 30, tmpl.data(), 8, 8, 1);
    EXPECT_EQ(p.fScore, 0.0f);
    EXPECT_EQ(p.nX, 0);
    EXPECT_EQ(p.nY, 0);
}

TEST(PatternMatch, AccelerationAboveTenIsTenfold)
{
    EXPECT_EQ(PlacementSearch::stepsOf(-1).nStep, 1);
    EXPECT_EQ(PlacementSearch::stepsOf(-1).nHalf, 0);
    EXPECT_EQ(PlacementSearch::stepsOf(0).nStep, 1);
    EXPECT_EQ(PlacementSearch::stepsOf(0).nHalf, 0);
    EXPECT_EQ(PlacementSearch::stepsOf(3).nStep, 8);
    EXPECT_EQ(PlacementSearch::stepsOf(3).nHalf, 4);
    EXPECT_EQ(PlacementSearch::stepsOf(11).nStep, 1024);
    EXPECT_EQ(PlacementSearch::stepsOf(11).nHalf, 512);
    const int w = 64, h = 48;
    const Bytes img = rectPicture(w, h, 30, 20, 12, 10);
    Bytes tmpl(16 * 14, 0);
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 14; ++x)
            tmpl[y * 16 + x] = 1;
    const float a11 = PatternMatch::patternMatchGray8WithMonoMatch(img.data(), w, h, 100, false, false, tmpl.data(),
                                                                   16, 14, 11, false);
    const float a20 = PatternMatch::patternMatchGray8WithMonoMatch(img.data(), w, h, 100, false, false, tmpl.data(),
                                                                   16, 14, 20, false);
    EXPECT_EQ(a11, a20);
}

TEST(PatternMatch, PlacementSearchGrids)
{
    // Template wider than the picture: the alignment's grid stays at 0, the
    // pattern search's signed grid also tries negative offsets.
    const int w = 10, h = 10;
    Bytes pic(w * h, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pic[y * w + x] = 1;
    Bytes tmpl(20 * 10, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 12; x < 16; ++x)
            tmpl[y * 20 + x] = 1;
    const PlacementSearch::Placement plain = PlacementSearch::maxContain(pic.data(), w, h, tmpl.data(), 20, 10, false,
                                                                         false, -1);
    const PlacementSearch::Placement signedGrid =
        PlacementSearch::maxContain(pic.data(), w, h, tmpl.data(), 20, 10, false, true, -1);
    EXPECT_EQ(plain.nX, 0);
    EXPECT_EQ(plain.fScore, 0.0f);
    EXPECT_EQ(signedGrid.nX, -10);
    EXPECT_EQ(signedGrid.nY, 0);
    // Offsets reach -(20 - 10) = -10: template columns 12 and 13 land on 2 and 3.
    EXPECT_FLOAT_EQ(signedGrid.fScore, 0.5f);
}

namespace
{

// The binary match search placement by placement: the coefficient at every
// grid centre (x outer, strictly greater wins), then the 24-neighbour passes
// at sample step half.
PlacementSearch::Placement plainMonoMatch(const Bytes& pic, int w, int h, const Bytes& tmpl, int tw, int th,
                                          int nAcceleration)
{
    const PlacementSearch::Steps steps = PlacementSearch::stepsOf(nAcceleration);
    auto score = [&](int cx, int cy, int step) {
        return Nivo::PictureMatch::getMonoMatchCoefficient(pic.data(), w, h, tmpl.data(), tw, th, cx, cy, step,
                                                           nullptr);
    };
    PlacementSearch::Placement best;
    for (int cx = tw / 2; cx - tw / 2 <= std::max(w - tw, 0); cx += steps.nStep)
        for (int cy = th / 2; cy - th / 2 <= std::max(h - th, 0); cy += steps.nStep)
        {
            const float v = score(cx, cy, steps.nStep);
            if (v > best.fScore)
                best = PlacementSearch::Placement{cx, cy, v};
        }
    for (int half = steps.nHalf; half >= 1; half /= 2)
    {
        const int x0 = best.nX, y0 = best.nY;
        for (int a = -2; a <= 2; ++a)
            for (int b = -2; b <= 2; ++b)
            {
                if (a == 0 && b == 0)
                    continue;
                const float v = score(x0 + a * half, y0 + b * half, half);
                if (v > best.fScore)
                    best = PlacementSearch::Placement{x0 + a * half, y0 + b * half, v};
            }
    }
    return best;
}

} // namespace

TEST(PatternMatch, BinaryMatchGridEqualsPlacementByPlacement)
{
    // The coarse grid is counted from running totals and window sums where
    // every placement lies inside the picture; winner, ties and score must
    // be those of the coefficient at each placement.
    struct Case
    {
        int w, h, tw, th;
        // "random", "full" (every placement ties), "empty", "twice" (the
        // template pasted right and high, and left and low: equal best
        // scores, the left one first in the x-major order), "corner" (pasted
        // in the bottom right corner, the last placement)
        const char* picture;
    } cases[] = {
        {61, 47, 16, 12, "random"}, {61, 47, 15, 13, "random"}, {40, 30, 40, 30, "random"},
        {33, 29, 7, 29, "random"},  {50, 40, 12, 10, "full"},   {50, 40, 12, 10, "empty"},
        {20, 30, 24, 8, "random"},  {37, 41, 1, 1, "random"},   {64, 48, 12, 10, "twice"},
        {61, 47, 16, 12, "corner"},
    };
    for (const Case& c : cases)
    {
        Bytes pic(static_cast<size_t>(c.w) * c.h, 0);
        const std::string kind = c.picture;
        if (kind == "full")
            std::fill(pic.begin(), pic.end(), static_cast<unsigned char>(1));
        else if (kind == "random" || kind == "corner")
        {
            // Blobs of object pixels of several non-zero values.
            const Bytes noise = blurredTexture(c.w, c.h, 5, 2, 1);
            for (size_t i = 0; i < pic.size(); ++i)
                pic[i] = noise[i] > 128 ? static_cast<unsigned char>(1 + noise[i] % 3) : 0;
        }
        // The template: a piece of a random picture, so that it nearly fits somewhere.
        const Bytes source = blurredTexture(std::max(c.w, c.tw), std::max(c.h, c.th), 5, 2, 1);
        Bytes tmpl(static_cast<size_t>(c.tw) * c.th);
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x)
                tmpl[y * c.tw + x] = source[y * std::max(c.w, c.tw) + x] > 128 ? 1 : 0;
        if (kind == "twice")
            for (int y = 0; y < c.th; ++y)
                for (int x = 0; x < c.tw; ++x)
                {
                    pic[(2 + y) * c.w + 40 + x] = tmpl[y * c.tw + x];
                    pic[(24 + y) * c.w + 8 + x] = tmpl[y * c.tw + x];
                }
        if (kind == "corner")
            for (int y = 0; y < c.th; ++y)
                for (int x = 0; x < c.tw; ++x)
                    pic[(c.h - c.th + y) * c.w + c.w - c.tw + x] = tmpl[y * c.tw + x];
        for (int acc : {-1, 0, 1, 2, 3, 5, 11})
        {
            const PlacementSearch::Placement want = plainMonoMatch(pic, c.w, c.h, tmpl, c.tw, c.th, acc);
            const PlacementSearch::Placement got =
                PlacementSearch::monoMatch(pic.data(), c.w, c.h, tmpl.data(), c.tw, c.th, acc);
            const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " template " +
                                      std::to_string(c.tw) + "x" + std::to_string(c.th) + " " + kind + " acc " +
                                      std::to_string(acc);
            EXPECT_EQ(got.nX, want.nX) << where;
            EXPECT_EQ(got.nY, want.nY) << where;
            EXPECT_EQ(got.fScore, want.fScore) << where;
        }
    }
}

TEST(PatternMatch, ContainmentGridEqualsPlacementByPlacement)
{
    // Where the template lies inside the picture the containment grid is
    // counted a row of placements at a time; the placement and share must be
    // those of ContainedPix at each placement (fewest missing, ties to the
    // earlier placement, x outer), in both directions and on both grids.
    struct Case
    {
        int w, h, tw, th;
        // 1: the template pasted twice (equal best placements); 2: pasted
        // in the bottom right corner (the last placement)
        int paste;
    } cases[] = {
        {61, 47, 16, 12, 0}, {40, 30, 40, 30, 0}, {33, 29, 7, 29, 0}, {64, 48, 12, 10, 1},
        {20, 30, 24, 8, 0},  {37, 41, 1, 1, 0},   {61, 47, 16, 12, 2},
    };
    for (const Case& c : cases)
    {
        const Bytes noise = blurredTexture(c.w, c.h, 9, 2, 1);
        Bytes pic(static_cast<size_t>(c.w) * c.h);
        for (size_t i = 0; i < pic.size(); ++i)
            pic[i] = noise[i] > 128 ? static_cast<unsigned char>(1 + noise[i] % 3) : 0;
        const int sw = std::max(c.w, c.tw);
        const Bytes source = blurredTexture(sw, std::max(c.h, c.th), 6, 2, 1);
        Bytes tmpl(static_cast<size_t>(c.tw) * c.th);
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x)
                tmpl[y * c.tw + x] = source[y * sw + x] > 128 ? 1 : 0;
        for (int y = 0; y < c.th && c.paste; ++y)
            for (int x = 0; x < c.tw; ++x)
                if (c.paste == 1)
                {
                    pic[(2 + y) * c.w + 40 + x] = tmpl[y * c.tw + x];
                    pic[(24 + y) * c.w + 8 + x] = tmpl[y * c.tw + x];
                }
                else
                    pic[(c.h - c.th + y) * c.w + c.w - c.tw + x] = tmpl[y * c.tw + x];
        for (bool contains : {false, true})
            for (bool signedGrid : {false, true})
                for (int acc : {-1, 0, 1, 2, 3, 11})
                {
                    const PlacementSearch::Steps steps = PlacementSearch::stepsOf(acc);
                    const int count = contains ? static_cast<int>(std::count_if(pic.begin(), pic.end(),
                                                                                [](unsigned char v) { return v; }))
                                               : static_cast<int>(std::count(tmpl.begin(), tmpl.end(), 1));
                    auto missing = [&](int x, int y) {
                        return count - (contains ? Nivo::MonoProcess::ContainedPix(tmpl.data(), c.tw, c.th, pic.data(),
                                                                                   c.w, c.h, -x, -y)
                                                 : Nivo::MonoProcess::ContainedPix(pic.data(), c.w, c.h, tmpl.data(),
                                                                                   c.tw, c.th, x, y));
                    };
                    const int dx = signedGrid && c.w <= c.tw ? -1 : 1, dy = signedGrid && c.h <= c.th ? -1 : 1;
                    const int spanX = signedGrid ? std::abs(c.w - c.tw) : std::max(c.w - c.tw, 0);
                    const int spanY = signedGrid ? std::abs(c.h - c.th) : std::max(c.h - c.th, 0);
                    int best = 99999999, bx = 0, by = 0;
                    for (int kx = 0; kx <= spanX; kx += steps.nStep)
                        for (int ky = 0; ky <= spanY; ky += steps.nStep)
                            if (missing(dx * kx, dy * ky) < best)
                            {
                                best = missing(dx * kx, dy * ky);
                                bx = dx * kx;
                                by = dy * ky;
                            }
                    for (int half = steps.nHalf; half >= 1; half /= 2)
                    {
                        const int x0 = bx, y0 = by;
                        for (int a = -2; a <= 2; ++a)
                            for (int b = -2; b <= 2; ++b)
                                if ((a || b) && missing(x0 + a * half, y0 + b * half) < best)
                                {
                                    best = missing(x0 + a * half, y0 + b * half);
                                    bx = x0 + a * half;
                                    by = y0 + b * half;
                                }
                    }
                    const PlacementSearch::Placement got = PlacementSearch::maxContain(
                        pic.data(), c.w, c.h, tmpl.data(), c.tw, c.th, contains, signedGrid, acc);
                    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " template " +
                                              std::to_string(c.tw) + "x" + std::to_string(c.th) +
                                              (contains ? " template contains" : " source contains") +
                                              (signedGrid ? " signed" : "") + " acc " + std::to_string(acc);
                    EXPECT_EQ(got.nX, bx) << where;
                    EXPECT_EQ(got.nY, by) << where;
                    EXPECT_EQ(got.fScore, 1.0f - static_cast<float>(best) / static_cast<float>(count)) << where;
                }
    }
}
