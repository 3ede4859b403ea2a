// Image alignment: one point, two points and border, gray and colour.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "DibTestImage.h"
#include "MatrixMath.h"
#include "Rectify.h"
#include "ToneTools.h"

using Nivo::Rectify;

namespace
{

using Gray = std::vector<unsigned char>;
using Scene = std::function<int(double, double)>;

// The scene as seen after it moved by (sx, sy) and turned by deg degrees
// about (cx, cy): the picture pixel (x, y) shows the scene point that the
// motion carried there.
Gray draw(int w, int h, const Scene& f, double sx = 0, double sy = 0, double deg = 0, double cx = 0, double cy = 0)
{
    Gray g(static_cast<size_t>(w) * h);
    const double a = -deg / 180.0 * M_PI;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double px = x + 0.5 - sx - cx;
            const double py = y + 0.5 - sy - cy;
            const double rx = px * std::cos(a) - py * std::sin(a) + cx;
            const double ry = px * std::sin(a) + py * std::cos(a) + cy;
            g[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(f(rx, ry));
        }
    return g;
}

Dib toDib(const Gray& g, int w, int h)
{
    Dib d(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int v = g[static_cast<size_t>(y) * w + x];
            d.set(x, y, v, v / 2, 255 - v);
        }
    return d;
}

// Textured background (30..90) with bright squares of side 2 r centred at the given points.
Scene squares(std::vector<std::pair<double, double>> centres, double r)
{
    return [centres, r](double x, double y) {
        for (const auto& c : centres)
            if (std::fabs(x - c.first) < r && std::fabs(y - c.second) < r)
                return 220;
        const int ix = static_cast<int>(std::floor(x));
        const int iy = static_cast<int>(std::floor(y));
        return 30 + ((ix * 7 + iy * 13) % 61 + 61) % 61;
    };
}

// Mean place of the pixels above 150 in the rectangle.
std::pair<double, double> brightCentre(const Gray& g, int w, int x0, int y0, int x1, int y1)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (g[static_cast<size_t>(y) * w + x] > 150)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    return n ? std::make_pair(sx / n, sy / n) : std::make_pair(-1.0, -1.0);
}

constexpr int W = 120;
constexpr int H = 100;

} // namespace

// ---------------------------------------------------------------- one point

TEST(Rectify, OnePointRestoresAShiftedSceneExactlyInside)
{
    const Scene scene = squares({{50, 50}}, 5);
    const Gray ref = draw(W, H, scene);
    Gray img = draw(W, H, scene, 5, -3);
    Rectify::rectifyGray8With1PointThreshold(img.data(), W, H, 30, 30, 40, 40, 150, false, 0, 0, 0);
    for (int y = 3; y < H - 3; ++y)
        for (int x = 0; x < W - 5; ++x)
            ASSERT_EQ(img[y * W + x], ref[y * W + x]) << x << "," << y;
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(img[y * W + 10], 0); // shifted in from outside
    for (int x = W - 5; x < W; ++x)
        EXPECT_EQ(img[50 * W + x], 0);

    // The colour form moves all three channels the same way.
    const Dib dref = toDib(ref, W, H);
    Dib dib = toDib(draw(W, H, scene, 5, -3), W, H);
    Rectify::rectifyDIBWith1PointThreshold(dib.data(), W, H, 30, 30, 40, 40, 150, false, 0, 0, 0, false);
    for (int y = 3; y < H - 3; ++y)
        for (int x = 0; x < W - 5; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dib.px(x, y)[c], dref.px(x, y)[c]) << x << "," << y;
    EXPECT_EQ(dib.px(W - 1, 50)[0], 0);
}

TEST(Rectify, OnePointColourShiftBringsNoPaddingIntoPixels)
{
    // Width 5: one padding byte per row, holding a marker.
    Dib dib(5, 4, 100);
    for (int y = 0; y < 4; ++y)
        dib.set(3, y, 250, 250, 250);
    // Object column 3 of a region at x = 0, width 5: object point 4.0, region
    // centre 3.0; with offX -1 the shift is 2 to the left.
    Rectify::rectifyDIBWith1PointThreshold(dib.data(), 5, 4, 0, 0, 5, 4, 200, false, -1, 0, 0, false);
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ(dib.px(1, y)[0], 250);
        for (int x = 3; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(dib.px(x, y)[c], 0) << x << "," << y;
    }
}

TEST(Rectify, OnePointPositionTypes)
{
    // Region x = 10, rw = 20; the object fills columns 12 and 13 of the region
    // (image columns 22, 23): its mean centre lies 3 pixels right of the region centre.
    auto make = [] {
        Gray g(40 * 20, 10);
        for (int y = 5; y < 15; ++y)
            g[y * 40 + 22] = g[y * 40 + 23] = 240;
        return g;
    };
    struct Case
    {
        int type;
        int offX;
        int offY;
        int dx;
        int dy;
    };
    // Region y = 0, rh = 20, centre y 10.5; object rows 5..14.
    const Case cases[] = {
        {0, 0, 0, -3, 0}, {0, 3, 0, 0, 0},  {7, 0, 0, -3, 0}, {-1, 0, 0, -3, 0},
        {1, 0, 0, 0, -4}, {2, 0, 0, 0, 5},  {3, 0, 0, -2, 0}, {4, 0, 0, -3, 0},
        {1, 0, 2, 0, -2}, {3, 4, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        const Gray src = make();
        Gray img = src;
        Rectify::rectifyGray8With1PointThreshold(img.data(), 40, 20, 10, 0, 20, 20, 128, false, c.offX, c.offY,
                                                 c.type);
        Gray want(40 * 20, 10);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const int sx = x - c.dx;
                const int sy = y - c.dy;
                want[y * 40 + x] = (sx >= 0 && sx < 40 && sy >= 0 && sy < 20) ? src[sy * 40 + sx] : 0;
            }
        EXPECT_EQ(img, want) << "type " << c.type << " off " << c.offX << "," << c.offY;
    }
}

TEST(Rectify, OnePointEmptyRegionLeavesThePicture)
{
    // Texture everywhere but a flat patch (20..39, 0..19): a flat region
    // stretches to one level and holds no white object at threshold 255.
    Gray src(40 * 20);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>(i % 97);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            src[y * 40 + x] = 77;
    // The last region reaches past the int range.
    for (int type = 0; type < 8; ++type)
        for (int x : {20, 200, INT_MAX - 5})
        {
            Gray img = src;
            Rectify::rectifyGray8With1PointThreshold(img.data(), 40, 20, x, 0, 20, 20, 255, false, 7, 7, type);
            EXPECT_EQ(img, src) << type << " region x " << x;
        }
    // Threshold 0: every pixel is object, its mean centre is the region centre.
    Gray img = src;
    Rectify::rectifyGray8With1PointThreshold(img.data(), 40, 20, 0, 0, 40, 20, 0, false, 0, 0, 0);
    EXPECT_EQ(img, src);
}

TEST(Rectify, OnePointShiftOfTheWholeWidthLeavesZero)
{
    Gray img(20 * 10, 200);
    img[5 * 20 + 19] = 10;
    // Black object at the right end of a region far to the left of it: offX -40 moves everything out.
    Rectify::rectifyGray8With1PointThreshold(img.data(), 20, 10, 0, 0, 20, 10, 50, true, -40, 0, 0);
    EXPECT_EQ(img, Gray(20 * 10, 0));
    // So do offsets at the ends of the int range.
    for (int offX : {INT_MAX, INT_MIN})
    {
        Gray one(20 * 10, 200);
        one[5 * 20 + 19] = 10;
        Rectify::rectifyGray8With1PointThreshold(one.data(), 20, 10, 0, 0, 20, 10, 50, true, offX, ~offX, 0);
        EXPECT_EQ(one, Gray(20 * 10, 0)) << offX;
    }
}

TEST(Rectify, FlaggedColourOnePointWithoutGpuLeavesThePicture)
{
    const Gray g = draw(W, H, squares({{50, 50}}, 5), 5, -3);
    Dib dib = toDib(g, W, H);
    const Dib before = dib;
    Rectify::rectifyDIBWith1PointThreshold(dib.data(), W, H, 30, 30, 40, 40, 150, false, 0, 0, 0, true);
    EXPECT_EQ(dib.bytes, before.bytes);
}

// ---------------------------------------------------------------- two points

namespace
{
const Scene kTwoBlobs = squares({{30, 30}, {90, 70}}, 5);
constexpr double kCx = W / 2.0;
constexpr double kCy = H / 2.0;
} // namespace

TEST(Rectify, TwoPointRestoresAShiftedTurnedScene)
{
    const Gray ref = draw(W, H, kTwoBlobs);
    Gray img = draw(W, H, kTwoBlobs, 5, -3, 2, kCx, kCy);
    // Regions centred on the blobs' reference places: (10, 10, 41, 41) has centre (31, 31)...
    // so use regions whose centres are the blobs' centres: x + 0.5 + rw / 2 = 30 -> x = 9.5; take rw 41, x 9.
    ASSERT_TRUE(Rectify::rectifyGray8With2PointThreshold(img.data(), W, H, 10, 10, 40, 40, 70, 50, 40, 40, 150, false,
                                                         0, 0, 0.0f, false, false));
    for (auto box : {std::vector<int>{10, 10, 50, 50}, std::vector<int>{70, 50, 110, 90}})
    {
        const auto want = brightCentre(ref, W, box[0], box[1], box[2], box[3]);
        const auto got = brightCentre(img, W, box[0], box[1], box[2], box[3]);
        EXPECT_NEAR(got.first, want.first, 1.0);
        EXPECT_NEAR(got.second, want.second, 1.0);
    }
    // Colour: the same pose on the gray conversion moves all channels.
    Dib dib = toDib(draw(W, H, kTwoBlobs, 5, -3, 2, kCx, kCy), W, H);
    ASSERT_TRUE(Rectify::rectifyDIBWith2PointThreshold(dib.data(), W, H, 10, 10, 40, 40, 70, 50, 40, 40, 150, false,
                                                       0, 0, 0.0f, false, false));
    Gray red(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            red[y * W + x] = dib.px(x, y)[2];
    EXPECT_EQ(red, img);
}

TEST(Rectify, TwoPointIdentityPoseLeavesOnlyTheLastRowAndColumnZero)
{
    // Object points on the region centres and on their line: the pose is the identity.
    const Gray ref = draw(W, H, kTwoBlobs);
    Gray img = ref;
    ASSERT_TRUE(Rectify::rectifyGray8With2PointThreshold(img.data(), W, H, 10, 10, 40, 40, 70, 50, 40, 40, 150, false,
                                                         0, 0, 0.0f, true, false));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(img[y * W + x], (x == W - 1 || y == H - 1) ? 0 : ref[y * W + x]) << x << "," << y;
}

TEST(Rectify, TwoPointOffsetMovesTheTarget)
{
    Gray img = draw(W, H, kTwoBlobs);
    ASSERT_TRUE(Rectify::rectifyGray8With2PointThreshold(img.data(), W, H, 10, 10, 40, 40, 70, 50, 40, 40, 150, false,
                                                         4, -2, 0.0f, false, false));
    const auto got = brightCentre(img, W, 0, 0, 60, 60);
    EXPECT_NEAR(got.first, 30.5 + 4, 1.0);
    EXPECT_NEAR(got.second, 30.5 - 2, 1.0);
}

TEST(Rectify, TwoPointFailedSearchLeavesThePicture)
{
    // Two squares on a flat background.
    const Gray src = draw(W, H, [](double x, double y) {
        const bool a = std::fabs(x - 32) < 5 && std::fabs(y - 29) < 5;
        const bool b = std::fabs(x - 88) < 5 && std::fabs(y - 71) < 5;
        return a || b ? 220 : 60;
    });
    struct Case
    {
        const char* what;
        int x2, y2;
        int threshold;
        bool gpu;
    };
    const Case cases[] = {
        {"second region without object", 60, 0, 150, false},
        {"both object points equal", 10, 10, 150, false},
        {"region outside the picture", 500, 500, 150, false},
        {"region past the int range", 10, INT_MAX - 10, 150, false},
        {"GPU flag without environment", 70, 50, 150, true},
    };
    for (const Case& c : cases)
    {
        Gray img = src;
        EXPECT_FALSE(Rectify::rectifyGray8With2PointThreshold(img.data(), W, H, 10, 10, 40, 40, c.x2, c.y2, 40, 40,
                                                              c.threshold, false, 0, 0, 0.0f, true, c.gpu))
            << c.what;
        EXPECT_EQ(img, src) << c.what;
        Dib dib = toDib(src, W, H);
        const Dib before = dib;
        EXPECT_FALSE(Rectify::rectifyDIBWith2PointThreshold(dib.data(), W, H, 10, 10, 40, 40, c.x2, c.y2, 40, 40,
                                                            c.threshold, false, 0, 0, 0.0f, true, c.gpu))
            << c.what;
        EXPECT_EQ(dib.bytes, before.bytes) << c.what;
    }
}

TEST(Rectify, TwoPointScaleOnlyBeyondAThousandth)
{
    // Object points 100 apart (square centres 20 and 120 of a 160-wide picture).
    const int w = 160, h = 40;
    const Gray g = draw(w, h, squares({{20, 20}, {120, 20}}, 4));
    std::vector<unsigned char> work(2 * 40 * 40);
    struct Case
    {
        int x2;
        double scale;
    };
    // Region 1 (0, 0, 40, 40) has centre 20.5; region 2 at x2 has centre x2 + 20.5.
    for (const Case c : {Case{110, 1.1}, Case{100, 1.0}})
    {
        double m[9];
        ASSERT_TRUE(Rectify::rectifyGray8With2PointCommon(work.data(), g.data(), w, h, 0, 0, 40, 40, c.x2, 0, 40, 40,
                                                          150, false, 0, 0, 0.0f, true, m));
        EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1]), c.scale, 1e-5) << c.x2;
    }
    // Centres 100.05 apart: no scaling. (Regions of odd width shift a centre by half a pixel.)
    double m[9];
    const Gray g2 = draw(w, h, squares({{20, 20}, {120.0, 20}}, 4));
    ASSERT_TRUE(Rectify::rectifyGray8With2PointCommon(work.data(), g2.data(), w, h, 0, 0, 40, 40, 100, 0, 40, 40,
                                                      150, false, 0, 0, 0.0f, true, m));
    EXPECT_DOUBLE_EQ(m[0] * m[0] + m[1] * m[1], 1.0);
    // The first object point lands on the first region's centre.
    double p[3] = {20.5, 20.5, 1.0}, q[3];
    MatrixMath::transformPoint3(q, m, p);
    EXPECT_NEAR(q[0], 20.5, 1e-4);
    EXPECT_NEAR(q[1], 20.5, 1e-4);
}

// ---------------------------------------------------------------- border

namespace
{
// Dark above y = 50, bright below, with a notch so that the pictures differ
// along the border too.
int edgeScene(double, double y)
{
    return y < 50 ? 40 : 200;
}

// First row at or below 20 brighter than 120 in column x.
int edgeRow(const Gray& g, int w, int x)
{
    for (int y = 20; y < 90; ++y)
        if (g[y * w + x] > 120)
            return y;
    return -1;
}
} // namespace

TEST(Rectify, BorderRestoresAShiftedTurnedEdge)
{
    const Gray ref = draw(W, H, edgeScene);
    // The reference border: scan lines downward (90 degrees) across 81 columns.
    const int groups = 20;
    std::vector<char> work((2 * 20 + 1) * (groups + 1) + 8 * groups);
    std::vector<float> pts(2 * groups);
    float x1, y1, x2, y2;
    ASSERT_EQ(Nivo::ToneTools::detectLineInRectROI(work.data(), ref.data(), W, H, 20, 40, 60, 50, 90.0f, groups, 2,
                                                   2, 20, 0, x1, y1, x2, y2, pts.data(), 0),
              1);
    const float target = static_cast<float>(std::atan2(y2 - y1, x2 - x1) * 180.0 / M_PI);
    const int offX = static_cast<int>(std::lround((x1 + x2) / 2 - 60));
    const int offY = static_cast<int>(std::lround((y1 + y2) / 2 - 50));

    Gray img = draw(W, H, edgeScene, 5, -3, 2, kCx, kCy);
    ASSERT_TRUE(Rectify::rectifyGray8WithBorder(img.data(), W, H, 20, 40, 60, 50, 90.0f, groups, 2, 2, 20, 0, offX,
                                                offY, target, pts.data(), false));
    for (int x = 25; x <= 95; x += 10)
        EXPECT_NEAR(edgeRow(img, W, x), edgeRow(ref, W, x), 1) << x;

    Dib dib = toDib(draw(W, H, edgeScene, 5, -3, 2, kCx, kCy), W, H);
    ASSERT_TRUE(Rectify::rectifyDIBWithBorder(dib.data(), W, H, 20, 40, 60, 50, 90.0f, groups, 2, 2, 20, 0, offX,
                                              offY, target, pts.data(), false));
    Gray red(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            red[y * W + x] = dib.px(x, y)[2];
    for (int x = 25; x <= 95; x += 10)
        EXPECT_NEAR(edgeRow(red, W, x), edgeRow(ref, W, x), 1) << x;
}

TEST(Rectify, BorderWithoutALineLeavesThePicture)
{
    const Gray flat(W * H, 90);
    const int groups = 10;
    std::vector<float> pts(2 * groups);
    for (bool gpu : {false, true})
    {
        Gray img = flat;
        EXPECT_FALSE(Rectify::rectifyGray8WithBorder(img.data(), W, H, 20, 40, 60, 50, 90.0f, groups, 2, 2, 20, 0, 0,
                                                     0, 0.0f, pts.data(), gpu));
        EXPECT_EQ(img, flat);
        Dib dib = toDib(flat, W, H);
        const Dib before = dib;
        EXPECT_FALSE(Rectify::rectifyDIBWithBorder(dib.data(), W, H, 20, 40, 60, 50, 90.0f, groups, 2, 2, 20, 0, 0,
                                                   0, 0.0f, pts.data(), gpu));
        EXPECT_EQ(dib.bytes, before.bytes);
    }
    // A real edge with the GPU flag and no environment: not aligned, untouched.
    Gray img = draw(W, H, edgeScene, 5, -3, 2, kCx, kCy);
    const Gray src = img;
    EXPECT_FALSE(Rectify::rectifyGray8WithBorder(img.data(), W, H, 20, 40, 60, 50, 90.0f, groups, 2, 2, 20, 0, 0, 0,
                                                 0.0f, pts.data(), true));
    EXPECT_EQ(img, src);

    // The Common form keeps the identity when nothing is found.
    std::vector<char> work((2 * 20 + 1) * (groups + 1) + 8 * groups);
    double m[9] = {};
    EXPECT_FALSE(Rectify::rectifyGray8WithBorderCommon(work.data(), flat.data(), W, H, 20, 40, 60, 50, 90.0f, groups,
                                                       2, 2, 20, 0, pts.data(), 0, 0, 0.0f, m));
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], id[i]);
}

// ---------------------------------------------------------------- template

namespace
{
// A random texture on whole pixels (the same for every call).
Gray texture(int w, int h)
{
    Gray g(static_cast<size_t>(w) * h);
    unsigned int s = 12345u;
    for (auto& v : g)
    {
        s = s * 1103515245u + 12345u;
        v = static_cast<unsigned char>((s >> 16) & 0xFF);
    }
    return g;
}

// img shifted by (dx, dy) whole pixels, 0 shifted in.
Gray shifted(const Gray& g, int w, int h, int dx, int dy)
{
    Gray out(g.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                out[static_cast<size_t>(y) * w + x] = g[static_cast<size_t>(sy) * w + sx];
        }
    return out;
}

Gray cut(const Gray& g, int w, int x0, int y0, int cw, int ch)
{
    Gray out(static_cast<size_t>(cw) * ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            out[static_cast<size_t>(y) * cw + x] = g[static_cast<size_t>(y0 + y) * w + x0 + x];
    return out;
}

constexpr int TW = 160;
constexpr int TH = 120;
} // namespace

TEST(Rectify, TemplateRestoresAShiftedSceneExactlyInside)
{
    // Region (40, 30, 80, 60), centre (80, 60); the template is the reference
    // around that centre, so the shifted scene is moved back by (-5, 3).
    // Exact inside: not the columns whose source is the last column (the
    // bilinear warp needs its right neighbour) nor the last row and column,
    // which warps leave 0.
    const Gray ref = texture(TW, TH);
    const Gray tmpl = cut(ref, TW, 80 - 16, 60 - 16, 32, 32);
    for (int topLevel : {0, 1, 1000000})
    {
        Gray img = shifted(ref, TW, TH, 5, -3);
        const float score = Rectify::rectifyGray8WithMatch(1, img.data(), TW, TH, 40, 30, 80, 60, tmpl.data(), 32, 32,
                                                           0, 0, 0.0f, topLevel, 0, false);
        EXPECT_NEAR(score, 1.0f, 0.01f) << topLevel;
        for (int y = 3; y < TH - 1; ++y)
            for (int x = 0; x < TW - 6; ++x)
                ASSERT_EQ(img[y * TW + x], ref[y * TW + x]) << x << "," << y << " level " << topLevel;
    }

    // Colour: scene and template as DIBs.
    const Dib dref = toDib(ref, TW, TH);
    Dib dib = toDib(shifted(ref, TW, TH, 5, -3), TW, TH);
    const Dib dtmpl = toDib(tmpl, 32, 32);
    EXPECT_GT(Rectify::rectifyDIBWithMatch(1, dib.data(), TW, TH, 40, 30, 80, 60, dtmpl.data(), 32, 32, 0, 0, 0.0f, 1,
                                           0, false),
              0.9f);
    for (int y = 3; y < TH - 1; ++y)
        for (int x = 0; x < TW - 6; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dib.px(x, y)[c], dref.px(x, y)[c]) << x << "," << y;
}

TEST(Rectify, TemplateHistogramModeFindsADistinctPatch)
{
    // A 40 x 40 patch of four levels on a flat picture: only the template's
    // own place shows its share of each.
    Gray ref(static_cast<size_t>(TW) * TH, 90);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ref[(40 + y) * TW + 60 + x] =
                static_cast<unsigned char>(x < 20 ? (y < 20 ? 20 : 120) : (y < 20 ? 250 : 160));
    const Gray tmpl = cut(ref, TW, 80 - 16, 60 - 16, 32, 32);
    Gray img = shifted(ref, TW, TH, 5, -3);
    EXPECT_GT(Rectify::rectifyGray8WithMatch(0, img.data(), TW, TH, 40, 30, 80, 60, tmpl.data(), 32, 32, 0, 0, 0.0f, 0,
                                             0, false),
              0.5f);
    const auto got = brightCentre(img, TW, 0, 0, TW, TH);
    const auto want = brightCentre(ref, TW, 0, 0, TW, TH);
    EXPECT_NEAR(got.first, want.first, 3.0);
    EXPECT_NEAR(got.second, want.second, 3.0);
}

TEST(Rectify, TemplateSearchThatFindsNothingLeavesThePicture)
{
    const Gray ref = texture(TW, TH);
    const Gray src = shifted(ref, TW, TH, 5, -3);
    const Gray tmpl = cut(ref, TW, 64, 44, 32, 32);
    const Gray small = cut(ref, TW, 72, 52, 15, 15);
    struct Case
    {
        const char* what;
        const Gray* img;
        const Gray* tmpl;
        int tw, rw, topLevel;
        bool gpu;
    };
    const Case cases[] = {
        {"topLevel below 0", &src, &tmpl, 32, 80, -1, false},
        {"template of 225 pixels", &src, &small, 15, 80, 0, false},
        {"template as wide as the region", &src, &tmpl, 32, 32, 0, false},
        {"GPU flag without environment", &src, &tmpl, 32, 80, 0, true},
    };
    for (const Case& c : cases)
    {
        Gray img = *c.img;
        EXPECT_EQ(Rectify::rectifyGray8WithMatch(1, img.data(), TW, TH, 40, 30, c.rw, 60, c.tmpl->data(), c.tw, c.tw,
                                                 0, 0, 0.0f, c.topLevel, 0, c.gpu),
                  0.0f)
            << c.what;
        EXPECT_EQ(img, *c.img) << c.what;
        Dib dib = toDib(*c.img, TW, TH);
        const Dib before = dib;
        const Dib dtmpl = toDib(*c.tmpl, c.tw, c.tw);
        EXPECT_EQ(Rectify::rectifyDIBWithMatch(1, dib.data(), TW, TH, 40, 30, c.rw, 60, dtmpl.data(), c.tw, c.tw, 0, 0,
                                               0.0f, c.topLevel, 0, c.gpu),
                  0.0f)
            << c.what;
        EXPECT_EQ(dib.bytes, before.bytes) << c.what;
    }
    // The Common form with topLevel -1 still builds the pose of the found point (-1, -1).
    std::vector<unsigned char> work(3 * (TW * TH + 32 * 32));
    double m[9];
    EXPECT_EQ(Rectify::rectifyGray8WithMatchCommon(1, work.data(), src.data(), TW, TH, 40, 30, 80, 60, tmpl.data(), 32,
                                                   32, 0, 0, 0.0f, m, -1, 0, false),
              0.0f);
    EXPECT_DOUBLE_EQ(m[6], 80 + 1);
    EXPECT_DOUBLE_EQ(m[7], 60 + 1);
}

// ---------------------------------------------------------------- two-valued template

namespace
{
// An L-shaped object (value 200) on a flat picture (50), its 20 x 20 box's top-left at (bx, by).
Gray lScene(int bx, int by)
{
    Gray g(static_cast<size_t>(TW) * TH, 50);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 6 || y >= 14)
                g[(by + y) * TW + bx + x] = 200;
    return g;
}

Gray lTemplate()
{
    Gray t(20 * 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 6 || y >= 14)
                t[y * 20 + x] = 1;
    return t;
}

using TwoValuedGray = float (*)(unsigned char*, int, int, int, bool, bool, int, int, int, int, const unsigned char*,
                                int, int, int, int, float, int, bool);
} // namespace

TEST(Rectify, TwoValuedTemplateRestoresAShiftedSceneExactlyInside)
{
    // Region (40, 30, 80, 60), centre (80, 60): the reference L's centre (its box's top-left + 10) lies there.
    const Gray ref = lScene(70, 50);
    const Gray tmpl = lTemplate();
    struct Form
    {
        const char* what;
        TwoValuedGray gray;
        TwoValuedGray dib;
        std::vector<int> accelerations;
    };
    const Form forms[] = {
        {"containment", &Rectify::rectifyGray8WithMaxContain, &Rectify::rectifyDIBWithMaxContain, {-1, 0, 2, 3}},
        // The binary match refines with the overlap sampled at the half step,
        // which can already read 1 one pixel off: exact on the full grid only.
        {"binary match", &Rectify::rectifyGray8WithMonoMatch, &Rectify::rectifyDIBWithMonoMatch, {-1, 0}},
    };
    for (const Form& f : forms)
        for (int acceleration : f.accelerations)
        {
            Gray img = shifted(ref, TW, TH, 5, -3);
            EXPECT_FLOAT_EQ(f.gray(img.data(), TW, TH, 128, false, false, 40, 30, 80, 60, tmpl.data(), 20, 20, 0, 0,
                                   0.0f, acceleration, false),
                            1.0f)
                << f.what << " " << acceleration;
            for (int y = 3; y < TH - 1; ++y)
                for (int x = 0; x < TW - 6; ++x)
                    ASSERT_EQ(img[y * TW + x], ref[y * TW + x]) << f.what << " " << x << "," << y;

            Dib dib = toDib(shifted(ref, TW, TH, 5, -3), TW, TH);
            const Dib dref = toDib(ref, TW, TH);
            // The gray conversion of toDib gives 52 and 124 for 50 and 200.
            EXPECT_FLOAT_EQ(f.dib(dib.data(), TW, TH, 90, false, false, 40, 30, 80, 60, tmpl.data(), 20, 20, 0, 0,
                                  0.0f, acceleration, false),
                            1.0f)
                << f.what;
            for (int y = 3; y < TH - 1; ++y)
                for (int x = 0; x < TW - 6; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(dib.px(x, y)[c], dref.px(x, y)[c]) << f.what << " " << x << "," << y;
        }
}

TEST(Rectify, TwoValuedTemplateScoringZeroLeavesThePicture)
{
    const Gray src = shifted(lScene(70, 50), TW, TH, 5, -3);
    const Gray tmpl = lTemplate();
    const Gray empty(20 * 20, 0);
    const Gray flat(static_cast<size_t>(TW) * TH, 50);
    struct Case
    {
        const char* what;
        const Gray* img;
        const Gray* tmpl;
        bool gpu;
    };
    const Case cases[] = {
        {"template without object", &src, &empty, false},
        {"picture without object", &flat, &tmpl, false},
        {"GPU flag without environment", &src, &tmpl, true},
    };
    for (const Case& c : cases)
        for (TwoValuedGray fn : {&Rectify::rectifyGray8WithMaxContain, &Rectify::rectifyGray8WithMonoMatch})
        {
            Gray img = *c.img;
            EXPECT_EQ(fn(img.data(), TW, TH, 128, false, false, 40, 30, 80, 60, c.tmpl->data(), 20, 20, 0, 0, 0.0f, 2,
                         c.gpu),
                      0.0f)
                << c.what;
            EXPECT_EQ(img, *c.img) << c.what;
        }
    for (const Case& c : cases)
        for (TwoValuedGray fn : {&Rectify::rectifyDIBWithMaxContain, &Rectify::rectifyDIBWithMonoMatch})
        {
            Dib dib = toDib(*c.img, TW, TH);
            const Dib before = dib;
            EXPECT_EQ(fn(dib.data(), TW, TH, 128, false, false, 40, 30, 80, 60, c.tmpl->data(), 20, 20, 0, 0, 0.0f, 2,
                         c.gpu),
                      0.0f)
                << c.what;
            EXPECT_EQ(dib.bytes, before.bytes) << c.what;
        }
}

TEST(Rectify, TwoValuedCommonPlacesTheTemplateCentreWithOffsetAndTurn)
{
    // Crop of the region (40, 30, 80, 60) of the reference: L box at (30, 20) in the crop.
    Gray roi = cut(lScene(70, 50), TW, 40, 30, 80, 60);
    const Gray tmpl = lTemplate();
    double m[9];
    ASSERT_FLOAT_EQ(Rectify::rectifyGray8WithMaxContainCommon(nullptr, roi.data(), 80, 60, 40, 30, 128, false, false,
                                                              tmpl.data(), 20, 20, 3, -2, 90.0f, 0, m),
                    1.0f);
    // The roi became two-valued.
    EXPECT_EQ(roi[20 * 80 + 30], 1);
    EXPECT_EQ(roi[0], 0);
    // The template centre (80, 60) goes to (83, 58); a point 10 to its right goes 10 below that.
    double p[3] = {80, 60, 1}, q[3];
    MatrixMath::transformPoint3(q, m, p);
    EXPECT_NEAR(q[0], 83, 1e-5);
    EXPECT_NEAR(q[1], 58, 1e-5);
    p[0] = 90;
    MatrixMath::transformPoint3(q, m, p);
    EXPECT_NEAR(q[0], 83, 1e-4);
    EXPECT_NEAR(q[1], 68, 1e-4);

    // Offsets at the ends of the int range place it as far.
    roi = cut(lScene(70, 50), TW, 40, 30, 80, 60);
    ASSERT_FLOAT_EQ(Rectify::rectifyGray8WithMaxContainCommon(nullptr, roi.data(), 80, 60, 40, 30, 128, false, false,
                                                              tmpl.data(), 20, 20, INT_MAX, INT_MIN, 0.0f, 0, m),
                    1.0f);
    p[0] = 80;
    MatrixMath::transformPoint3(q, m, p);
    EXPECT_NEAR(q[0], 80.0 + INT_MAX, 1e-3);
    EXPECT_NEAR(q[1], 60.0 + INT_MIN, 1e-3);
}
