// PictureMatch back-projections, histogram measures, binary overlap, region
// hash and the turned binary template search. The fast forms are checked
// against plain transcriptions of their rules on random images.
#include "MatchTestImages.h"
#include "PictureMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using Nivo::PictureMatch;
using namespace MatchTestImages;

namespace
{

// Random blobs: smooth enough for correlation and histogram maps.
// Plain transcription of the binary overlap.
float plainMono(const Bytes& img, int w, int h, const Bytes& t, int tw, int th, int cx, int cy, int step,
                const unsigned char* mask)
{
    int u = 0, in = 0;
    for (int j = 0; j < th; ++j)
        for (int i = 0; i < tw; ++i)
        {
            if (step >= 2 && (i % step || j % step))
                continue;
            if (mask && !mask[j * tw + i])
                continue;
            const int x = cx - tw / 2 + i, y = cy - th / 2 + j;
            const bool ts = t[j * tw + i] != 0;
            const bool is = x >= 0 && y >= 0 && x < w && y < h && img[y * w + x] != 0;
            u += ts || is;
            in += ts && is;
        }
    return static_cast<float>(in) / static_cast<float>(u);
}

// Plain transcription of the back-projection frame over a similarity.
template <typename Sim>
Bytes plainFrame(int w, int h, int x, int y, int rw, int rh, int tw, int th, const unsigned char* mask, int acc,
                 Sim sim)
{
    Bytes out(static_cast<size_t>(w) * h, 0);
    int g = acc < 0 ? 1 : (acc <= 5 ? acc + 1 : 6);
    if (g >= tw / 2)
        g = tw / 2 - 1;
    if (g >= th / 2)
        g = th / 2 - 1;
    if (g < 1)
        g = 1;
    for (int cy = std::max(y, 0) + th / 2; cy < std::min(y + rh, h - 1) - th / 2; cy += g)
        for (int cx = std::max(x, 0) + tw / 2; cx < std::min(x + rw, w - 1) - tw / 2; cx += g)
        {
            int v = 0;
            if (!mask || mask[cy * w + cx])
                v = sim(cx, cy);
            for (int r = cy; r < std::min(cy + g, h); ++r)
                for (int c = cx; c < std::min(cx + g, w); ++c)
                    out[r * w + c] = static_cast<unsigned char>(v);
        }
    return out;
}

} // namespace

// ------------------------------------------------------------ histograms

TEST(PictureMatchProjection, MatchHistogramIdenticalAndMirrored)
{
    const int a[8] = {1, 5, 9, 2, 0, 3, 7, 4};
    // Mirror images about the mean 4: deviations (-3, -1, 1, 3) and (3, 1, -1, -3).
    const int h1[4] = {1, 3, 5, 7};
    const int h2[4] = {7, 5, 3, 1};
    EXPECT_FLOAT_EQ(PictureMatch::matchHistogram(8, a, a), 1.0f);
    EXPECT_FLOAT_EQ(PictureMatch::matchHistogram(4, h1, h2), 1.0f);
    const int h3[4] = {4, 4, 4, 4};
    EXPECT_EQ(PictureMatch::matchHistogram(4, h1, h3), 0.0f);
    EXPECT_EQ(PictureMatch::matchHistogram(0, h1, h2), 0.0f);
}

TEST(PictureMatchProjection, CountHistogramClipsTheEnds)
{
    // 10 x 10 picture of levels 0..99; cut 0.1: the 10 darkest and 10
    // brightest pixels go to the end bins, 10..89 spread over 4 bins.
    Bytes img(100);
    for (int i = 0; i < 100; ++i)
        img[i] = static_cast<unsigned char>(i);
    int hist[4] = {-1, -1, -1, -1};
    PictureMatch::countHistogram(img.data(), 10, 10, nullptr, 10, 10, 5, 5, 0.1f, hist, 4);
    // L = 10 (total 11 > 10), H = 89; 80 levels over 4 bins of 20.
    EXPECT_EQ(hist[0], 10 + 20);
    EXPECT_EQ(hist[1], 20);
    EXPECT_EQ(hist[2], 20);
    EXPECT_EQ(hist[3], 20 + 10);
    // bins below 3 are 3.
    int three[3];
    PictureMatch::countHistogram(img.data(), 10, 10, nullptr, 10, 10, 5, 5, 0.0f, three, 1);
    EXPECT_EQ(three[0] + three[1] + three[2], 100);
}

TEST(PictureMatchProjection, CountHistogramMatchesPlainCount)
{
    const int w = 37, h = 29;
    const Bytes img = randomBytes(w * h, 3);
    const int rw = 12, rh = 9;
    const Bytes mask = randomBytes(rw * rh, 4, 0, 1);
    for (int cy : {0, 4, 14, 28})
        for (int cx : {0, 6, 20, 36})
            for (const unsigned char* m : {static_cast<const unsigned char*>(nullptr), mask.data()})
            {
                int got[16];
                PictureMatch::countHistogram(img.data(), w, h, m, rw, rh, cx, cy, 0.05f, got, 16);
                int h256[256] = {};
                int n = 0;
                for (int r = 0; r < rh; ++r)
                    for (int c = 0; c < rw; ++c)
                    {
                        const int x = cx - rw / 2 + c, y = cy - rh / 2 + r;
                        if (x < 0 || y < 0 || x >= w || y >= h || (m && !m[r * rw + c]))
                            continue;
                        ++h256[img[y * w + x]];
                        ++n;
                    }
                const int limit = static_cast<int>(0.05f * n);
                int L = 0, H = 0, s = 0;
                for (int v = 0; v < 256; ++v)
                    if ((s += h256[v]) > limit)
                    {
                        L = v;
                        break;
                    }
                s = 0;
                for (int v = 255; v >= 0; --v)
                    if ((s += h256[v]) > limit)
                    {
                        H = v;
                        break;
                    }
                int want[16] = {};
                for (int v = 0; v < 256; ++v)
                {
                    if (v < L)
                        want[0] += h256[v];
                    if (v > H)
                        want[15] += h256[v];
                }
                for (int k = 0; k <= H - L; ++k)
                {
                    const float q = (k + 1.1920929e-7f) / (static_cast<float>(H - L + 1) / 16.0f);
                    want[std::min(static_cast<int>(q), 15)] += h256[L + k];
                }
                for (int b = 0; b < 16; ++b)
                    ASSERT_EQ(got[b], want[b]) << cx << "," << cy << " bin " << b;
            }
}

// ------------------------------------------------------------ back-projections

TEST(PictureMatchProjection, MatchMapEqualsPlainFrame)
{
    const int w = 48, h = 40;
    const Bytes img = blurredTexture(w, h, 7, 2, 1);
    const int tw = 10, th = 10;
    const Bytes tmpl = cropBytes(img, w, 20, 15, tw, th);
    const Bytes mask = randomBytes(w * h, 8, 0, 3);
    struct Case
    {
        int x, y, rw, rh, acc;
        bool mask;
    };
    for (const Case& c : {Case{0, 0, w, h, 0, false}, Case{-5, -3, 30, 60, 0, true}, Case{0, 0, w, h, 9, false},
                          Case{3, 2, 40, 30, 2, true}, Case{10, 8, 100, 100, -3, false}})
    {
        const unsigned char* m = c.mask ? mask.data() : nullptr;
        Bytes got(w * h, 77);
        PictureMatch::ReProjectFromMatch(got.data(), img.data(), w, h, c.x, c.y, c.rw, c.rh, tmpl.data(), tw, th, m,
                                         nullptr, 1, c.acc);
        const Bytes want = plainFrame(w, h, c.x, c.y, c.rw, c.rh, tw, th, m, c.acc, [&](int cx, int cy) {
            return static_cast<int>(PictureMatch::getRelativeCoefficient(img.data(), w, h, tmpl.data(), tw, th, cx,
                                                                         cy, 1, nullptr, 0.0f) *
                                    255);
        });
        EXPECT_EQ(got, want) << c.x << "," << c.y << " acc " << c.acc;
    }
}

TEST(PictureMatchProjection, EdgePlacementsCompleteTheMatchMap)
{
    // The map of the whole picture and then the edge placements: every
    // placement of the template holds the coefficient at its centre, a
    // template of the picture's size (or a pixel smaller) included; bytes
    // outside the placements keep what the map wrote. Then a search
    // rectangle: only its edge placements are written. Narrow and wide
    // templates, odd sizes, sample steps, and a low-contrast picture
    // (deviations under the floor of 5).
    struct Case
    {
        int w, h, tw, th, step;
        bool low;
    };
    for (const Case& c : {Case{48, 40, 10, 9, 1, false}, Case{30, 24, 30, 24, 2, false},
                          Case{31, 25, 30, 24, 1, false}, Case{12, 9, 11, 9, 1, false},
                          Case{40, 30, 21, 17, 3, false}, Case{70, 50, 33, 20, 1, true}})
    {
        const Bytes img = c.low ? randomBytes(static_cast<size_t>(c.w) * c.h, 21, 120, 129)
                                : blurredTexture(c.w, c.h, 9, 2, 1);
        const Bytes tmpl = cropBytes(img, c.w, c.w - c.tw, c.h - c.th, c.tw, c.th);
        Bytes got(static_cast<size_t>(c.w) * c.h);
        PictureMatch::ReProjectFromMatch(got.data(), img.data(), c.w, c.h, 0, 0, c.w, c.h, tmpl.data(), c.tw, c.th,
                                         nullptr, nullptr, c.step, 0);
        PictureMatch::scoreEdgePlacements(got.data(), img.data(), c.w, c.h, tmpl.data(), c.tw, c.th, c.step, 0,
                                          c.w - 1, 0, c.h - 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                const bool bPlacement = x >= c.tw / 2 && x <= c.w - c.tw / 2 && y >= c.th / 2 && y <= c.h - c.th / 2;
                const int want = bPlacement ? static_cast<int>(PictureMatch::getRelativeCoefficient(
                                                                   img.data(), c.w, c.h, tmpl.data(), c.tw, c.th, x,
                                                                   y, c.step, nullptr, 0.0f) *
                                                               255)
                                            : 0;
                ASSERT_EQ(got[static_cast<size_t>(y) * c.w + x], want) << x << "," << y << " of " << c.w << "x" << c.h;
            }
        // The last placement is the template's own place.
        EXPECT_EQ(got[static_cast<size_t>(c.h - c.th / 2) * c.w + c.w - c.tw / 2], 255);

        Bytes marked(got.size(), 7);
        PictureMatch::scoreEdgePlacements(marked.data(), img.data(), c.w, c.h, tmpl.data(), c.tw, c.th, c.step,
                                          c.w / 2, c.w + 5, 1, c.h - 3);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                const bool bEdge = x >= c.w - 1 - c.tw / 2 || y >= c.h - 1 - c.th / 2;
                const bool bIn = x >= std::max(c.w / 2, c.tw / 2) && x <= c.w - c.tw / 2 &&
                                 y >= std::max(1, c.th / 2) && y <= std::min(c.h - 3, c.h - c.th / 2);
                const size_t k = static_cast<size_t>(y) * c.w + x;
                ASSERT_EQ(marked[k], bEdge && bIn ? got[k] : 7) << x << "," << y << " of " << c.w << "x" << c.h;
            }
    }
}

TEST(PictureMatchProjection, AccelerationNineWithTenByTenGivesStepFour)
{
    const int w = 40, h = 36;
    const Bytes img = blurredTexture(w, h, 11, 2, 1);
    const Bytes tmpl = cropBytes(img, w, 12, 10, 10, 10);
    Bytes fine(w * h), coarse(w * h);
    PictureMatch::ReProjectFromMatch(fine.data(), img.data(), w, h, 0, 0, w, h, tmpl.data(), 10, 10, nullptr, nullptr,
                                     1, 0);
    PictureMatch::ReProjectFromMatch(coarse.data(), img.data(), w, h, 0, 0, w, h, tmpl.data(), 10, 10, nullptr,
                                     nullptr, 1, 9);
    // Centres 5, 9, 13, ...: each 4 x 4 cell holds its centre's value.
    for (int cy = 5; cy < h - 1 - 5; cy += 4)
        for (int cx = 5; cx < w - 1 - 5; cx += 4)
            for (int r = cy; r < cy + 4; ++r)
                for (int c = cx; c < cx + 4; ++c)
                    ASSERT_EQ(coarse[r * w + c], fine[cy * w + cx]) << c << "," << r;
    // Outside the centres' area the map is 0.
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(coarse[x], 0);
    EXPECT_EQ(fine[15 * w + 17], 255); // the template's own place
}

TEST(PictureMatchProjection, MapsFromWindowSumsEqualTheCoefficientsAtEveryCentre)
{
    // The correlation maps (both forms) and the binary map sum whole windows
    // at once where the template lies on whole rows and columns; they must
    // give the coefficient's byte everywhere: even and odd sizes, windows at
    // the picture's edges, grids and masks.
    const int w = 47, h = 39;
    const Bytes img = randomBytes(w * h, 23, 0, 255);
    Bytes mask(w * h);
    for (int i = 0; i < w * h; ++i)
        mask[i] = (i % 7) != 0;
    struct
    {
        int tw, th, x, y, rw, rh, acc;
        bool bMask;
    } cases[] = {
        {10, 8, 0, 0, w, h, 0, false}, {9, 9, 0, 0, w, h, 0, false},  {7, 12, 3, 2, 30, 25, 0, true},
        {12, 11, -5, -4, 40, 50, 2, false}, {16, 16, 0, 0, w, h, 3, true}, {5, 6, 20, 10, 27, 29, 1, false},
        {20, 13, 0, 0, w, h, 0, false}, // wide rows; windows up to the picture's last pixel
    };
    const Bytes low = randomBytes(w * h, 29, 118, 131);
    // Two-valued copies (some pixels 0, the rest of several values) for the binary match.
    Bytes two(w * h);
    for (int i = 0; i < w * h; ++i)
        two[i] = img[i] > 140 ? img[i] : 0;
    for (const auto& c : cases)
        for (int step : {1, 2, 3, 1 << 30})
        {
            const Bytes tmpl = cropBytes(img, w, 11, 9, c.tw, c.th);
            const Bytes twoTmpl = cropBytes(two, w, 20, 14, c.tw, c.th);
            const unsigned char* pMask = c.bMask ? mask.data() : nullptr;
            const std::string where = std::to_string(c.tw) + "x" + std::to_string(c.th) + " at " +
                                      std::to_string(c.x) + "," + std::to_string(c.y) + " step " +
                                      std::to_string(step);

            Bytes overlap(w * h, 77);
            PictureMatch::ReProjectFromMonoMatch(overlap.data(), two.data(), w, h, c.x, c.y, c.rw, c.rh,
                                                 twoTmpl.data(), c.tw, c.th, pMask, nullptr, step, c.acc);
            const Bytes wantOverlap =
                plainFrame(w, h, c.x, c.y, c.rw, c.rh, c.tw, c.th, pMask, c.acc, [&](int cx, int cy) {
                    const float s = PictureMatch::getMonoMatchCoefficient(two.data(), w, h, twoTmpl.data(), c.tw,
                                                                          c.th, cx, cy, step, nullptr);
                    return s > 0.0f ? static_cast<int>(s * 255) : 0;
                });
            EXPECT_EQ(wantOverlap, overlap) << "binary " << where;

            Bytes got(w * h, 77);
            PictureMatch::ReProjectFromMatchInteger(got.data(), img.data(), w, h, c.x, c.y, c.rw, c.rh, tmpl.data(),
                                                    c.tw, c.th, pMask, nullptr, step, c.acc);
            const Bytes want = plainFrame(w, h, c.x, c.y, c.rw, c.rh, c.tw, c.th, pMask, c.acc, [&](int cx, int cy) {
                return static_cast<int>(PictureMatch::getRelativeCoefficientInteger(img.data(), w, h, tmpl.data(),
                                                                                    c.tw, c.th, cx, cy, step, nullptr,
                                                                                    0.0f) *
                                        255);
            });
            EXPECT_EQ(want, got) << "correlation " << where;

            // The library form, on the full-contrast picture and on a
            // low-contrast one where most deviations fall below the floor
            // of 5.
            for (const Bytes* pic : {&img, &low})
            {
                const Bytes floorTmpl = cropBytes(*pic, w, 11, 9, c.tw, c.th);
                Bytes floored(w * h, 77);
                PictureMatch::ReProjectFromMatch(floored.data(), pic->data(), w, h, c.x, c.y, c.rw, c.rh,
                                                 floorTmpl.data(), c.tw, c.th, pMask, nullptr, step, c.acc);
                const Bytes wantFloored =
                    plainFrame(w, h, c.x, c.y, c.rw, c.rh, c.tw, c.th, pMask, c.acc, [&](int cx, int cy) {
                        return static_cast<int>(PictureMatch::getRelativeCoefficient(pic->data(), w, h,
                                                                                     floorTmpl.data(), c.tw, c.th,
                                                                                     cx, cy, step, nullptr, 0.0f) *
                                                255);
                    });
                EXPECT_EQ(wantFloored, floored) << "floored correlation " << where << (pic == &low ? " low" : "");
            }
        }
}

// The row-wise sums of the binary and integer correlation maps against the
// coefficient at each centre, where the sums are largest or their counters
// turn over: pictures all 255, 0/255 noise, 255 with sparse holes (cross
// sums beyond 32 bits), templates tiny, odd, wider than 255 set pixels and
// as large as the picture.
TEST(PictureMatchProjection, RowSumsAtExtremeValuesAndSizes)
{
    struct
    {
        int w, h, tw, th;
        int fill; // 0: all 255, 1: 0/255 noise, 2: 255 with every 11th pixel 0
        int tx, ty;
    } cases[] = {
        {7, 5, 3, 3, 1, 2, 1},     {41, 37, 13, 11, 1, 5, 7},  {41, 37, 13, 11, 0, 5, 7},
        {97, 23, 61, 9, 1, 3, 4},  {97, 23, 61, 9, 0, 3, 4},   {60, 50, 40, 40, 1, 10, 5},
        {31, 29, 31, 29, 1, 0, 0}, {33, 30, 31, 29, 0, 1, 1},  {33, 30, 31, 29, 1, 1, 1},
        {304, 303, 300, 300, 2, 2, 1},
        // Large enough for the integer map to take its cross sums from transforms.
        {240, 180, 45, 41, 1, 40, 30}, {161, 120, 32, 32, 2, 7, 9},
        // Windows just below the size up to which the integer map scores a
        // row at once (sums of squares near 2^31).
        {190, 188, 180, 182, 1, 4, 3}, {190, 188, 180, 182, 2, 4, 3},
    };
    for (const auto& c : cases)
    {
        Bytes img = randomBytes(static_cast<size_t>(c.w) * c.h, 41, 0, 1);
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = c.fill == 0 ? 255 : c.fill == 1 ? (img[i] ? 255 : 0) : (i % 11 ? 255 : 0);
        const Bytes tmpl = cropBytes(img, c.w, c.tx, c.ty, c.tw, c.th);
        const bool bLarge = c.tw * c.th > 10000;
        for (int step : {1, 2, 3})
        {
            if (bLarge && step > 1)
                continue;
            const std::string where = std::to_string(c.tw) + "x" + std::to_string(c.th) + " in " +
                                      std::to_string(c.w) + "x" + std::to_string(c.h) + " fill " +
                                      std::to_string(c.fill) + " step " + std::to_string(step);
            Bytes overlap(img.size(), 77);
            PictureMatch::ReProjectFromMonoMatch(overlap.data(), img.data(), c.w, c.h, 0, 0, c.w, c.h, tmpl.data(),
                                                 c.tw, c.th, nullptr, nullptr, step, 0);
            const Bytes wantOverlap =
                plainFrame(c.w, c.h, 0, 0, c.w, c.h, c.tw, c.th, nullptr, 0, [&](int cx, int cy) {
                    const float s = PictureMatch::getMonoMatchCoefficient(img.data(), c.w, c.h, tmpl.data(), c.tw,
                                                                          c.th, cx, cy, step, nullptr);
                    return s > 0.0f ? static_cast<int>(s * 255) : 0;
                });
            EXPECT_EQ(wantOverlap, overlap) << "binary " << where;

            Bytes got(img.size(), 77);
            PictureMatch::ReProjectFromMatchInteger(got.data(), img.data(), c.w, c.h, 0, 0, c.w, c.h, tmpl.data(),
                                                    c.tw, c.th, nullptr, nullptr, step, 0);
            const Bytes want = plainFrame(c.w, c.h, 0, 0, c.w, c.h, c.tw, c.th, nullptr, 0, [&](int cx, int cy) {
                return static_cast<int>(PictureMatch::getRelativeCoefficientInteger(img.data(), c.w, c.h,
                                                                                    tmpl.data(), c.tw, c.th, cx, cy,
                                                                                    step, nullptr, 0.0f) *
                                        255);
            });
            EXPECT_EQ(want, got) << "correlation " << where;
            if (c.fill == 2)
            {
                // The template's own placement: a perfect score from a cross sum beyond 2^32.
                const int cx = c.tx + c.tw / 2, cy = c.ty + c.th / 2;
                EXPECT_EQ(255, overlap[static_cast<size_t>(cy) * c.w + cx]) << where;
                EXPECT_EQ(255, got[static_cast<size_t>(cy) * c.w + cx]) << where;
            }
        }
    }
}

// The integer map scores a whole row of centres at once from the window
// sums (column totals slid from row to row) and the cross sums (direct or
// from transforms): at every centre its byte must be the coefficient's,
// where windows are flat (no spread: score 0), nearly flat (one pixel off,
// sums of 1 and 2), or the template is flat; on odd sizes, regions reaching
// past the picture's edges and masks.
TEST(PictureMatchProjection, IntegerRowScoresEqualTheCoefficientOverFlatAndNearlyFlatAreas)
{
    enum Kind
    {
        PATCHES,     // random picture with flat rectangles larger than the template
        TWO_LEVELS,  // a level and the level + 1 at random: tiny spreads
        SINGLE_DOTS, // flat with lone pixels one level up here and there
        FLAT_TEMPLATE,
    };
    struct
    {
        int w, h, tw, th;
        Kind kind;
        int x, y, rw, rh;
        bool bMask;
    } cases[] = {
        {23, 19, 5, 7, PATCHES, 0, 0, 23, 19, false},
        {23, 19, 5, 7, SINGLE_DOTS, -3, 2, 40, 12, true},
        {31, 27, 8, 6, TWO_LEVELS, 4, -6, 20, 40, false},
        {37, 29, 9, 9, FLAT_TEMPLATE, 0, 0, 37, 29, false},
        // Large enough for the cross sums to come from transforms.
        {161, 120, 32, 32, PATCHES, 0, 0, 161, 120, false},
        {161, 120, 32, 32, SINGLE_DOTS, 10, 5, 200, 90, true},
        {240, 180, 45, 41, TWO_LEVELS, 0, 0, 240, 180, false},
        {161, 120, 32, 32, FLAT_TEMPLATE, 0, 0, 161, 120, false},
    };
    for (const auto& c : cases)
    {
        const size_t n = static_cast<size_t>(c.w) * c.h;
        Bytes img = randomBytes(n, 71);
        Bytes tmpl;
        if (c.kind == TWO_LEVELS || c.kind == SINGLE_DOTS)
        {
            // Lone dots: about one window in two holds one.
            std::mt19937 gen(73);
            std::uniform_int_distribution<int> dist(0, c.kind == TWO_LEVELS ? 1 : 2 * c.tw * c.th);
            for (size_t i = 0; i < n; ++i)
            {
                const int r = dist(gen);
                img[i] = static_cast<unsigned char>(140 + (c.kind == TWO_LEVELS ? r : r == 0));
            }
        }
        else if (c.kind == PATCHES)
            for (int k = 0; k < 4; ++k)
            {
                // A flat rectangle 1.5 templates wide at a quarter of the picture.
                const int x0 = (k % 2) * c.w / 2 + 1;
                const int y0 = (k / 2) * c.h / 2 + 1;
                for (int y = y0; y < std::min(y0 + c.th * 3 / 2, c.h); ++y)
                    for (int x = x0; x < std::min(x0 + c.tw * 3 / 2, c.w); ++x)
                        img[static_cast<size_t>(y) * c.w + x] = static_cast<unsigned char>(30 + 60 * k);
            }
        if (c.kind == FLAT_TEMPLATE)
            tmpl.assign(static_cast<size_t>(c.tw) * c.th, 200);
        else
        {
            // Half on a flat patch and half off it where there are patches;
            // with lone dots, one dot in the template.
            tmpl = cropBytes(img, c.w, c.w / 2 - c.tw / 2, c.h / 2 - c.th / 2, c.tw, c.th);
            if (c.kind == SINGLE_DOTS)
            {
                std::fill(tmpl.begin(), tmpl.end(), 140);
                tmpl[static_cast<size_t>(c.th / 3) * c.tw + c.tw / 2] = 141;
            }
        }
        Bytes mask(n);
        for (size_t i = 0; i < n; ++i)
            mask[i] = (i % 5) != 2;
        const unsigned char* pMask = c.bMask ? mask.data() : nullptr;
        const std::string where = std::to_string(c.tw) + "x" + std::to_string(c.th) + " in " +
                                  std::to_string(c.w) + "x" + std::to_string(c.h) + " kind " +
                                  std::to_string(static_cast<int>(c.kind));

        Bytes got(n, 77);
        PictureMatch::ReProjectFromMatchInteger(got.data(), img.data(), c.w, c.h, c.x, c.y, c.rw, c.rh, tmpl.data(),
                                                c.tw, c.th, pMask, nullptr, 1, 0);
        int counts[3] = {}; // scores 0, 1..254, 255
        const Bytes want = plainFrame(c.w, c.h, c.x, c.y, c.rw, c.rh, c.tw, c.th, pMask, 0, [&](int cx, int cy) {
            const int v = static_cast<int>(PictureMatch::getRelativeCoefficientInteger(
                                               img.data(), c.w, c.h, tmpl.data(), c.tw, c.th, cx, cy, 1, nullptr,
                                               0.0f) *
                                           255);
            ++counts[v == 0 ? 0 : v < 255 ? 1 : 2];
            return v;
        });
        EXPECT_EQ(want, got) << where;
        // The table reaches what it is meant to: flat windows or a flat
        // template score 0; a lone dot gives deviations of 1 and 0 from the
        // truncated means, so 255 where it alone meets the template's dot.
        const int wanted[4][3] = {
            {1, 1, -1}, // PATCHES: zeros and partial scores
            {-1, 1, -1}, // TWO_LEVELS: partial scores
            {1, -1, 1},  // SINGLE_DOTS: zeros and full scores
            {1, 0, 0},   // FLAT_TEMPLATE: zeros only
        };
        for (int k = 0; k < 3; ++k)
        {
            const int w = wanted[c.kind][k];
            if (w >= 0)
            {
                EXPECT_EQ(w > 0, counts[k] > 0) << where << " scores of class " << k;
            }
        }
    }
}

TEST(PictureMatchProjection, IntegerFormIsTheBackMapStepsMap)
{
    // Low contrast: deviations below 5 are taken as they are by the integer
    // form and floored by the library form, so the maps differ.
    const int w = 30, h = 26;
    Bytes img = randomBytes(w * h, 21, 100, 104);
    const Bytes tmpl = cropBytes(img, w, 8, 6, 9, 9);
    Bytes got(w * h), floorForm(w * h);
    PictureMatch::ReProjectFromMatchInteger(got.data(), img.data(), w, h, 0, 0, w, h, tmpl.data(), 9, 9, nullptr,
                                            nullptr, 1, 0);
    PictureMatch::ReProjectFromMatch(floorForm.data(), img.data(), w, h, 0, 0, w, h, tmpl.data(), 9, 9, nullptr,
                                     nullptr, 1, 0);
    const Bytes want = plainFrame(w, h, 0, 0, w, h, 9, 9, nullptr, 0, [&](int cx, int cy) {
        return static_cast<int>(PictureMatch::getRelativeCoefficientInteger(img.data(), w, h, tmpl.data(), 9, 9, cx,
                                                                            cy, 1, nullptr, 0.0f) *
                                255);
    });
    EXPECT_EQ(got, want);
    EXPECT_NE(got, floorForm);
    EXPECT_EQ(got[(6 + 5) * w + 8 + 5], 255); // odd size: the half sizes are 4.5
    // A template pixel outside the image counts with the image deviation 255:
    // a template half outside no longer matches its inside half perfectly.
    const float inside = PictureMatch::getRelativeCoefficientInteger(img.data(), w, h, tmpl.data(), 9, 9, 13, 11, 1,
                                                                     nullptr, 0.0f);
    const float half = PictureMatch::getRelativeCoefficientInteger(img.data(), w, h, tmpl.data(), 9, 9, 0, 10, 1,
                                                                   nullptr, 0.0f);
    EXPECT_FLOAT_EQ(inside, 1.0f);
    EXPECT_LT(half, 1.0f);
}

TEST(PictureMatchProjection, HistogramMapOfSmallTemplateStaysZero)
{
    const int w = 30, h = 30;
    const Bytes img = blurredTexture(w, h, 5, 2, 1);
    const Bytes tmpl = cropBytes(img, w, 5, 5, 7, 7);
    Bytes out(w * h, 9);
    PictureMatch::ReProjectFromHistogram(out.data(), img.data(), w, h, 0, 0, w, h, tmpl.data(), nullptr, 7, 7, 16,
                                         0.005f, 0);
    EXPECT_EQ(out, Bytes(w * h, 0));
}

TEST(PictureMatchProjection, HistogramMapSlidingWindowEqualsRecount)
{
    // Without a template mask the window histogram slides along a row; an
    // all-ones mask forces a full recount at every centre.
    const int w = 64, h = 48;
    const Bytes img = blurredTexture(w, h, 13, 2, 1);
    for (int tw : {10, 11})
    {
        const int th = 9;
        const Bytes tmpl = cropBytes(img, w, 20, 14, tw, th);
        const Bytes ones(tw * th, 1);
        for (int acc : {0, 2, 5})
            for (int bins : {2, 16, 256})
            {
                Bytes a(w * h), b(w * h);
                PictureMatch::ReProjectFromHistogram(a.data(), img.data(), w, h, -3, 2, 70, 40, tmpl.data(), nullptr,
                                                     tw, th, bins, 0.005f, acc);
                PictureMatch::ReProjectFromHistogram(b.data(), img.data(), w, h, -3, 2, 70, 40, tmpl.data(),
                                                     ones.data(), tw, th, bins, 0.005f, acc);
                ASSERT_EQ(a, b) << "tw " << tw << " acc " << acc << " bins " << bins;
                EXPECT_GT(*std::max_element(a.begin(), a.end()), 200);
            }
    }
}

TEST(PictureMatchProjection, MonoOverlap)
{
    const int w = 20, h = 20;
    Bytes img(w * h, 0);
    for (int y = 4; y < 10; ++y)
        for (int x = 3; x < 9; ++x)
            img[y * w + x] = 255;
    const Bytes tmpl = cropBytes(img, w, 2, 3, 8, 8);
    EXPECT_FLOAT_EQ(PictureMatch::getMonoMatchCoefficient(img.data(), w, h, tmpl.data(), 8, 8, 6, 7, 1, nullptr),
                    1.0f);
    // Far from the square: disjoint shapes.
    EXPECT_EQ(PictureMatch::getMonoMatchCoefficient(img.data(), w, h, tmpl.data(), 8, 8, 15, 15, 1, nullptr), 0.0f);
    // Empty template over an empty window: the union is empty.
    const Bytes empty(64, 0);
    EXPECT_TRUE(std::isnan(
        PictureMatch::getMonoMatchCoefficient(img.data(), w, h, empty.data(), 8, 8, 15, 15, 1, nullptr)));
    Bytes map(w * h, 9);
    PictureMatch::ReProjectFromMonoMatch(map.data(), img.data(), w, h, 0, 0, w, h, empty.data(), 8, 8, nullptr,
                                         nullptr, 1, 0);
    EXPECT_EQ(map[15 * w + 15], 0);
    EXPECT_EQ(map[7 * w + 6], 0); // over the square: union set, intersection empty
}

TEST(PictureMatchProjection, MonoOverlapMatchesPlainCount)
{
    const int w = 23, h = 19;
    const Bytes img = randomBytes(w * h, 31, 0, 1);
    const Bytes tmpl = randomBytes(9 * 7, 32, 0, 2);
    const Bytes mask = randomBytes(9 * 7, 33, 0, 1);
    for (int step : {0, 1, 2, 3})
        for (int cy = -4; cy < h + 4; cy += 3)
            for (int cx = -5; cx < w + 5; cx += 2)
                for (const unsigned char* m : {static_cast<const unsigned char*>(nullptr), mask.data()})
                {
                    const float got = PictureMatch::getMonoMatchCoefficient(img.data(), w, h, tmpl.data(), 9, 7, cx,
                                                                            cy, step, m);
                    const float want = plainMono(img, w, h, tmpl, 9, 7, cx, cy, step, m);
                    if (std::isnan(want))
                        ASSERT_TRUE(std::isnan(got));
                    else
                        ASSERT_EQ(got, want) << cx << "," << cy << " step " << step;
                }
}

// ------------------------------------------------------------ hash

TEST(PictureMatchProjection, RegionHash)
{
    const int w = 64, h = 40;
    Bytes grad(w * h), mirror(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            grad[y * w + x] = static_cast<unsigned char>(x * 4);
            mirror[y * w + x] = static_cast<unsigned char>((w - 1 - x) * 4);
        }
    EXPECT_EQ(PictureMatch::comparePicturePHA(grad.data(), w, h, 0, 0, w - 1, h - 1, grad.data(), w, h, 0, 0, w - 1,
                                              h - 1),
              1.0f);
    EXPECT_EQ(PictureMatch::comparePicturePHA(grad.data(), w, h, 0, 0, w - 1, h - 1, mirror.data(), w, h, 0, 0,
                                              w - 1, h - 1),
              0.0f);
    // Regions are clamped to their images: an overlong region equals the whole.
    EXPECT_EQ(PictureMatch::comparePicturePHA(grad.data(), w, h, -10, -10, 500, 500, grad.data(), w, h, 0, 0, w - 1,
                                              h - 1),
              1.0f);
    // A region wholly outside shrinks to a corner pixel and stays inside the image.
    const float corner =
        PictureMatch::comparePicturePHA(grad.data(), w, h, -30, -30, -20, -20, grad.data(), w, h, 0, 0, 0, 0);
    EXPECT_EQ(corner, 1.0f);
}

// ------------------------------------------------------------ turned binary search

namespace
{

// An asymmetric two-valued shape: a bar, a block and a notch.
Bytes monoShape(int tw, int th)
{
    Bytes t(tw * th, 0);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
        {
            const bool bar = y >= th / 4 && y < th / 4 + 5;
            const bool block = x >= tw / 2 && x < tw / 2 + tw / 4 && y >= th / 2;
            const bool dot = (x - tw / 5) * (x - tw / 5) + (y - 3 * th / 4) * (y - 3 * th / 4) < 25;
            t[y * tw + x] = (bar || block || dot) ? 1 : 0;
        }
    return t;
}

// The shape drawn turned by angle degrees with its centre (tw/2, th/2) at (px, py).
Bytes drawTurned(const Bytes& t, int tw, int th, int w, int h, float px, float py, float angle)
{
    Bytes img(w * h, 0);
    const double a = angle / 180.0 * 3.14159265358979;
    const double c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Pixel centres, rounded: the search samples the image at the
            // truncated places of the turned template pixels.
            const double dx = x + 0.5 - px, dy = y + 0.5 - py;
            const double i = dx * c + dy * s + tw / 2.0, j = -dx * s + dy * c + th / 2.0;
            const int ii = static_cast<int>(std::floor(i + 0.5)), jj = static_cast<int>(std::floor(j + 0.5));
            if (ii >= 0 && jj >= 0 && ii < tw && jj < th)
                img[y * w + x] = t[jj * tw + ii];
        }
    return img;
}

} // namespace

TEST(PictureMatchProjection, FindSubMonoFindsATurnedTemplate)
{
    struct Case
    {
        int tw, th;
    };
    // Without reduction (area / 4 <= 1600) and with it (240 x 80: f = 2);
    // long templates resolve a tenth of a degree.
    for (const Case& c : {Case{160, 40}, Case{240, 80}})
    {
        const int w = 360, h = 260;
        const Bytes t = monoShape(c.tw, c.th);
        const Bytes img = drawTurned(t, c.tw, c.th, w, h, 171.0f, 117.0f, 1.0f);
        Bytes work(PictureMatch::subMonoWorkSize(w, h, c.tw, c.th));
        float result[3] = {-1, -1, -1};
        const float score =
            PictureMatch::findSubMono(work.data(), img.data(), w, h, t.data(), c.tw, c.th, result);
        EXPECT_NEAR(result[0], 171.0f, 1.0f) << c.tw;
        EXPECT_NEAR(result[1], 117.0f, 1.0f) << c.tw;
        EXPECT_NEAR(result[2], 1.0f, 0.3f) << c.tw;
        EXPECT_GT(score, 0.97f);
        // Set pixels agree whatever their value: a 0/255 picture and a 0/1 template.
        Bytes img255 = img;
        for (auto& b : img255)
            b = b ? 255 : 0;
        float result255[3] = {};
        EXPECT_EQ(PictureMatch::findSubMono(work.data(), img255.data(), w, h, t.data(), c.tw, c.th, result255), score);
        EXPECT_EQ(result255[0], result[0]);
        EXPECT_EQ(result255[2], result[2]);
    }
}

TEST(PictureMatchProjection, FindSubMonoWithTooLargeTemplate)
{
    const Bytes img(20 * 20, 1), tmpl(21 * 20, 1);
    Bytes work(20 * 20 + 21 * 20);
    float result[3] = {5, 5, 5};
    EXPECT_EQ(PictureMatch::findSubMono(work.data(), img.data(), 20, 20, tmpl.data(), 21, 20, result), 0.0f);
    EXPECT_EQ(result[0], 0.0f);
    EXPECT_EQ(result[1], 0.0f);
    EXPECT_EQ(result[2], 0.0f);
}
