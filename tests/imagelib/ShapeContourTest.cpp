// Contour machinery of Shape: ranked border skeletons, key points, point
// lists and the contour-template search (exact cases, a template found at
// its pose, the merge rule, the rotation tables made once under concurrent
// first callers, and the search against a plain transcription).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "FlagProcess.h"
#include "Shape.h"
#include "ShapeContourReference.h"

using Nivo::Shape;

namespace {

using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------- border skeletons

struct Square
{
    int x, y, side;
};

// Bright squares on a dark picture.
Bytes squares(int w, int h, const std::vector<Square>& v)
{
    Bytes img(size_t(w) * h, 20);
    for (const Square& s : v)
        for (int y = s.y; y < s.y + s.side; ++y)
            for (int x = s.x; x < s.x + s.side; ++x)
                img[size_t(y) * w + x] = 220;
    return img;
}

// Size of the 4-connected piece of the border map at each square's top-left corner.
int pieceSize(const Bytes& border, int w, int h, const Square& s)
{
    Bytes copy(border);
    std::vector<short> stack(2 * copy.size());
    for (int y = s.y - 2; y <= s.y + 2; ++y)
        for (int x = s.x - 2; x <= s.x + 2; ++x)
            if (copy[size_t(y) * w + x] == 1)
                return Nivo::FlagProcess::flagArea<unsigned char>(stack.data(), copy.data(), w, h, x, y, 7, nullptr);
    return 0;
}

// The labels found on the skeleton within each square's outline (0: none, -1: mixed).
std::vector<int> labelsOf(const Bytes& bone, int w, const std::vector<Square>& v)
{
    std::vector<int> out;
    for (const Square& s : v)
    {
        int nLabel = 0;
        for (int y = s.y - 2; y < s.y + s.side + 2; ++y)
            for (int x = s.x - 2; x < s.x + s.side + 2; ++x)
            {
                const int b = bone[size_t(y) * w + x];
                if (b != 0)
                    nLabel = (nLabel == 0 || nLabel == b) ? b : -1;
            }
        out.push_back(nLabel);
    }
    return out;
}

TEST(ShapeBorderBone, RanksPiecesBySizeUpToTheKeptShare)
{
    const int w = 200, h = 120;
    // Outlines of 480, 240, 96, 96 (equal: only the later in raster order can
    // be kept), 64, 56, 48, 40 and 32 pixels: 1152 in all.
    const std::vector<Square> v = {{10, 10, 60},  {100, 10, 30}, {100, 60, 12}, {140, 60, 12}, {10, 90, 8},
                                   {30, 90, 7},   {50, 90, 6},   {70, 90, 5},   {90, 90, 4}};
    const Bytes img = squares(w, h, v);
    Bytes border(img.size());
    const int nBorder = Shape::findBorder(Shape::Sobel, img.data(), border.data(), w, h, 40, nullptr);
    std::vector<int> size;
    for (const Square& s : v)
        size.push_back(pieceSize(border, w, h, s));
    ASSERT_EQ(size, (std::vector<int>{480, 240, 96, 96, 64, 56, 48, 40, 32}));
    ASSERT_EQ(nBorder, 1152);

    struct Case
    {
        float keepRatio;
        int minArea;
        std::vector<int> labels;
        int result;
    };
    const std::vector<Case> cases = {
        // Limit 1036: 480 + 240 + 96 + 64 + 56 + 48 = 984, + 40 = 1024, + 32
        // crosses it: the piece that crosses is kept.
        {0.9f, 1, {1, 2, 0, 3, 4, 5, 6, 7, 8}, 32},
        // Limit 1013: the 40-pixel piece crosses it, the last one goes.
        {0.88f, 1, {1, 2, 0, 3, 4, 5, 6, 7, 0}, 40},
        // Limit 719: the second piece crosses; limit 720: the total reaches it, the third crosses.
        {0.6249f, 1, {1, 2, 0, 0, 0, 0, 0, 0, 0}, 240},
        {0.625f, 1, {1, 2, 0, 3, 0, 0, 0, 0, 0}, 96},
        // keepRatio 0: only the largest.
        {0.0f, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0}, 480},
        // No ranking: every piece, label 1, result 0.
        {1.0f, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
        // minArea alone ranks: pieces under 57 pixels go.
        {1.0f, 57, {1, 2, 0, 3, 4, 0, 0, 0, 0}, 64},
        {1.0f, 1000, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        const Case& k = cases[c];
        Bytes bone(img.size(), 9);
        std::vector<short> scratch(2 * img.size());
        const int r = Shape::findBorderBone(Shape::Sobel, scratch.data(), img.data(), bone.data(), w, h, 40, nullptr,
                                            k.keepRatio, k.minArea);
        EXPECT_EQ(r, k.result) << "case " << c;
        EXPECT_EQ(labelsOf(bone, w, v), k.labels) << "case " << c;
        // A one-pixel skeleton: no 2 x 2 block of border pixels.
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x)
                ASSERT_FALSE(bone[size_t(y) * w + x] && bone[size_t(y) * w + x + 1] && bone[size_t(y + 1) * w + x] &&
                             bone[size_t(y + 1) * w + x + 1]);
    }
}

TEST(ShapeBorderBone, UnknownOperatorLeavesAnEmptyMap)
{
    const int w = 40, h = 30;
    const Bytes img = squares(w, h, {{10, 10, 12}});
    std::vector<short> scratch(2 * img.size());
    for (int nForm = 0; nForm < 3; ++nForm)
    {
        Bytes dst(img.size(), 1);
        const auto op = static_cast<Shape::OperatorType>(2);
        const int r = nForm == 0   ? Shape::findBorderBone(op, scratch.data(), img.data(), dst.data(), w, h, 40,
                                                           nullptr, 0.5f, 1)
                      : nForm == 1 ? Shape::findBorderBoneCanny(op, scratch.data(), img.data(), dst.data(), w, h, 1,
                                                                40, nullptr, 0.5f, 1)
                                   : Shape::findBorderBoneCanny(op, scratch.data(), img.data(), dst.data(), w, h,
                                                                1.0f, 40, nullptr, 0.5f, 1);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(dst, Bytes(img.size(), 0)) << "form " << nForm;
    }
}

TEST(ShapeBorderBone, CannyFormsRankTheirOwnBorder)
{
    const int w = 120, h = 80;
    const std::vector<Square> v = {{10, 10, 40}, {70, 20, 16}};
    const Bytes img = squares(w, h, v);
    std::vector<short> scratch(2 * img.size());
    Bytes bone(img.size());
    // keepRatio 0: only the largest piece.
    Shape::findBorderBoneCanny(Shape::Sobel, scratch.data(), img.data(), bone.data(), w, h, 1, 40, nullptr, 0.0f, 2);
    EXPECT_EQ(labelsOf(bone, w, v), (std::vector<int>{1, 0}));
    Shape::findBorderBoneCanny(Shape::Sobel, scratch.data(), img.data(), bone.data(), w, h, 1.0f, 40, nullptr, 0.999f,
                               2);
    EXPECT_EQ(labelsOf(bone, w, v), (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------- key points

TEST(ShapeKeyPoints, SpacingAlongAStraightLine)
{
    const int w = 16, h = 10;
    struct Case
    {
        int spacing;
        std::vector<int> keptX;
    };
    const std::vector<Case> cases = {
        {3, {2, 5, 8, 11}},
        {1, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {0, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {4, {2, 6, 10}},
        {20, {2}},
    };
    for (const Case& c : cases)
    {
        Bytes map(size_t(w) * h, 0);
        for (int x = 2; x <= 11; ++x)
            map[size_t(5) * w + x] = 7;
        EXPECT_EQ(Shape::findBoneKey(map.data(), w, h, c.spacing), int(c.keptX.size())) << c.spacing;
        Bytes expected(size_t(w) * h, 0);
        for (int x : c.keptX)
            expected[size_t(5) * w + x] = 7;
        EXPECT_EQ(map, expected) << "spacing " << c.spacing;
    }
}

TEST(ShapeKeyPoints, DepthFirstOrderAcrossPieces)
{
    // A vertical bar met first (column scan), then a fork: the walk goes down
    // the last pushed branch first, and one count runs across both pieces.
    const int w = 12, h = 8;
    Bytes map(size_t(w) * h, 0);
    const auto set = [&](int x, int y, int v) { map[size_t(y) * w + x] = (unsigned char)v; };
    for (int y = 1; y <= 3; ++y)
        set(1, y, 5); // piece A: (1,1) (1,2) (1,3)
    // Piece B: (5,2) with neighbours (6,2) and (6,3), then (7,2).
    set(5, 2, 9);
    set(6, 2, 9);
    set(6, 3, 9);
    set(7, 2, 9);
    // Taken order: A (1,1) (1,2) (1,3); B (5,2), then (6,2), (6,3) pushed; (6,3) popped
    // first: its neighbour (7,2) pushed; then (7,2) popped, then (6,2).
    EXPECT_EQ(Shape::findBoneKey(map.data(), w, h, 2), 4);
    Bytes expected(size_t(w) * h, 0);
    expected[size_t(1) * w + 1] = 5; // 1st
    expected[size_t(3) * w + 1] = 5; // 3rd
    expected[size_t(2) * w + 6] = 9; // 5th
    expected[size_t(2) * w + 7] = 9; // 7th
    EXPECT_EQ(map, expected);
}

TEST(ShapePoints, LabelsInRankOrderStoppingAtAGap)
{
    const int w = 6, h = 5;
    Bytes map(size_t(w) * h, 0);
    map[size_t(3) * w + 4] = 1;
    map[size_t(1) * w + 4] = 1;
    map[size_t(4) * w + 0] = 1;
    map[size_t(0) * w + 2] = 3;
    map[size_t(2) * w + 5] = 3;
    map[size_t(2) * w + 1] = 255; // never a label
    std::vector<short> pts(40, -1);
    ASSERT_EQ(Shape::getShapePoints(map.data(), w, h, pts.data(), 20), 3);
    EXPECT_EQ(std::vector<short>(pts.begin(), pts.begin() + 6), (std::vector<short>{0, 4, 4, 1, 4, 3}));
    EXPECT_EQ(pts[6], -1);

    // Labels 1 and 2: grouped by label, stopping at maxPoints.
    map[size_t(0) * w + 2] = 2;
    map[size_t(2) * w + 5] = 2;
    ASSERT_EQ(Shape::getShapePoints(map.data(), w, h, pts.data(), 20), 5);
    EXPECT_EQ(std::vector<short>(pts.begin(), pts.begin() + 10),
              (std::vector<short>{0, 4, 4, 1, 4, 3, 2, 0, 5, 2}));
    std::fill(pts.begin(), pts.end(), -1);
    ASSERT_EQ(Shape::getShapePoints(map.data(), w, h, pts.data(), 4), 4);
    EXPECT_EQ(pts[8], -1);
}

// ---------------------------------------------------------------- findShapes

// An asymmetric L outline with a corner at the template's point (0, 0).
const std::vector<std::pair<int, int>> kPolygon = {{0, 0}, {60, 0}, {60, 40}, {36, 40}, {36, 18}, {0, 18}};

std::vector<short> polygonPoints(int nStep)
{
    std::vector<short> pts;
    for (size_t i = 0; i < kPolygon.size(); ++i)
    {
        const auto a = kPolygon[i], b = kPolygon[(i + 1) % kPolygon.size()];
        const int len = std::max(std::abs(b.first - a.first), std::abs(b.second - a.second));
        for (int t = 0; t < len; t += nStep)
        {
            pts.push_back(short(a.first + (b.first - a.first) * t / len));
            pts.push_back(short(a.second + (b.second - a.second) * t / len));
        }
    }
    return pts;
}

// The outline turned by angle degrees about (0, 0) and placed with (0, 0) at (px, py).
void drawPolygon(Bytes& map, int w, int h, double px, double py, double angle)
{
    const double t = angle / 180 * M_PI, c = std::cos(t), s = std::sin(t);
    for (size_t i = 0; i < kPolygon.size(); ++i)
    {
        const auto a = kPolygon[i], b = kPolygon[(i + 1) % kPolygon.size()];
        for (double f = 0; f <= 1.0; f += 0.002)
        {
            const double x = a.first + (b.first - a.first) * f, y = a.second + (b.second - a.second) * f;
            const int u = int(std::lround(px + x * c - y * s)), v = int(std::lround(py + x * s + y * c));
            if (u >= 0 && v >= 0 && u < w && v < h)
                map[size_t(v) * w + u] = 1;
        }
    }
}

bool sameList(const std::vector<Shape::MatchInfo>& a, const std::vector<Shape::MatchInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || std::memcmp(&a[i].angle, &b[i].angle, 4) != 0 ||
            std::memcmp(&a[i].score, &b[i].score, 4) != 0)
            return false;
    return true;
}

TEST(ShapeFindShapes, EmptyCases)
{
    const int w = 60, h = 50;
    Bytes border(size_t(w) * h, 0);
    drawPolygon(border, w, h, 5, 5, 0);
    const std::vector<short> two = {0, 0, 30, 20};
    const std::vector<short> box = {0, 0, 2, 0, 2, 2, 0, 2, 1, 1};
    EXPECT_TRUE(Shape::findShapes(border.data(), w, h, two.data(), 2, 0, nullptr, 0, 10, 0.1f, 10, 1, false).empty());
    EXPECT_TRUE(Shape::findShapes(border.data(), w, h, box.data(), 5, 0, nullptr, 0, 10, 0.1f, 10, 1, false).empty());
    const std::vector<short> pts = polygonPoints(3);
    const Bytes empty(border.size(), 0);
    EXPECT_TRUE(Shape::findShapes(empty.data(), w, h, pts.data(), int(pts.size() / 2), 0, nullptr, 0, 10, 0.1f, 10, 1,
                                  false)
                    .empty());
    // A mask of zeros takes every border pixel away.
    EXPECT_TRUE(Shape::findShapes(border.data(), w, h, pts.data(), int(pts.size() / 2), 0, empty.data(), 0, 10, 0.1f,
                                  10, 1, false)
                    .empty());
    // The GPU flag without a GPU: no twin result and no processor fallback.
    EXPECT_TRUE(Shape::findShapes(border.data(), w, h, pts.data(), int(pts.size() / 2), 0, nullptr, 0, 10, 0.1f, 10, 1,
                                  true)
                    .empty());
    // A centre angle so large that a step does not move it: the scan ends
    // after that angle instead of running for ever.
    for (const auto& st : Shape::findShapes(border.data(), w, h, pts.data(), int(pts.size() / 2), 0, nullptr, 1e9f,
                                            10, 0.1f, 10, 1, false))
        EXPECT_LE(st.score, 1.0f);
    // A tolerance at the int limit grows the border over the whole picture:
    // every sample inside the picture hits.
    const auto all = Shape::findShapes(border.data(), w, h, pts.data(), int(pts.size() / 2), 0, nullptr, 0, 0, 0.0f,
                                       1000, 2147483647, false);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_GT(all[0].score, 0.0f);
    // Too small a picture for a pass.
    EXPECT_TRUE(Shape::findShapes(border.data(), 4, 4, pts.data(), int(pts.size() / 2), 0, nullptr, 0, 10, 0.1f, 10,
                                  1, false)
                    .empty());
}

TEST(ShapeFindShapes, FindsATemplateAtItsPose)
{
    const int w = 200, h = 160;
    const std::vector<short> pts = polygonPoints(3);
    const int n = int(pts.size() / 2);
    const double dFineStep = std::atan(3 / (1.4 * 60)) / 3.14159 * 180;
    struct Case
    {
        double px, py, angle, centre, range;
        int keyIndex;
    };
    const std::vector<Case> cases = {
        {70, 50, 20, 0, 30, 0},   {90, 60, -35, 0, 45, -1}, {60, 40, 0, 0, 0, 0},
        {80, 70, 150, 180, 60, n / 2}, {120, 30, 95, 90, 10, n + 5},
    };
    for (const Case& c : cases)
    {
        Bytes border(size_t(w) * h, 0);
        drawPolygon(border, w, h, c.px, c.py, c.angle);
        const auto found = Shape::findShapes(border.data(), w, h, pts.data(), n, c.keyIndex, nullptr,
                                             float(c.centre), float(c.range), 0.7f, 10, 1, false);
        ASSERT_FALSE(found.empty()) << c.angle;
        size_t iBest = 0;
        for (size_t i = 1; i < found.size(); ++i)
            if (found[i].score > found[iBest].score)
                iBest = i;
        const Shape::MatchInfo& st = found[iBest];
        EXPECT_GE(st.score, 0.9f) << c.angle;
        EXPECT_LE(std::abs(st.x - int(c.px)), 2) << c.angle;
        EXPECT_LE(std::abs(st.y - int(c.py)), 2) << c.angle;
        double dAngle = std::fmod(st.angle - c.angle + 720.0, 360.0);
        dAngle = std::min(dAngle, 360 - dAngle);
        EXPECT_LE(dAngle, dFineStep) << c.angle << " found " << st.angle;
    }
}

TEST(ShapeFindShapes, MergingKeepsTheEarlierSlotAndTheBetterScore)
{
    const int w = 240, h = 200;
    Bytes border(size_t(w) * h, 0);
    drawPolygon(border, w, h, 30, 20, 5);
    drawPolygon(border, w, h, 120, 110, -10);
    drawPolygon(border, w, h, 60, 130, 0);
    const std::vector<short> pts = polygonPoints(2);
    const int n = int(pts.size() / 2);
    // Key point 0 is (0, 0): every entry holds its candidate's own position.
    const auto all = Shape::findShapes(border.data(), w, h, pts.data(), n, 0, nullptr, 0, 20, 0.3f, 0, 1, false);
    ASSERT_GT(all.size(), 3u);
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_TRUE(all[i].y > all[i - 1].y || (all[i].y == all[i - 1].y && all[i].x > all[i - 1].x));
    for (const int nMerge : {3, 10, 40, 1000})
    {
        std::vector<Shape::MatchInfo> expected;
        for (const Shape::MatchInfo& st : all)
        {
            bool bFound = false;
            for (Shape::MatchInfo& e : expected)
                if (std::abs(e.x - st.x) <= nMerge && std::abs(e.y - st.y) <= nMerge)
                {
                    if (st.score > e.score)
                        e = st;
                    bFound = true;
                    break;
                }
            if (!bFound)
                expected.push_back(st);
        }
        const auto merged =
            Shape::findShapes(border.data(), w, h, pts.data(), n, 0, nullptr, 0, 20, 0.3f, nMerge, 1, false);
        EXPECT_TRUE(sameList(merged, expected)) << "merge " << nMerge << ": " << merged.size() << " vs "
                                                << expected.size();
    }
    // Everything in one slot: the first of the best scores.
    const auto one = Shape::findShapes(border.data(), w, h, pts.data(), n, 0, nullptr, 0, 20, 0.3f, 1000, 1, false);
    ASSERT_EQ(one.size(), 1u);
    size_t iBest = 0;
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i].score > all[iBest].score)
            iBest = i;
    EXPECT_TRUE(sameList(one, {all[iBest]}));
}

TEST(ShapeFindShapes, SameListAsAPlainTranscription)
{
    std::mt19937 rng(12);
    int nFound = 0;
    struct Case
    {
        int w, h, step, keyIndex, merge, tol;
        float centre, range, minScore;
        bool bMask, bNoise;
    };
    const std::vector<Case> cases = {
        {200, 160, 3, 0, 10, 1, 0, 180, 0.7f, false, false},  {200, 160, 2, 7, 5, 0, 10, 180, 0.5f, false, true},
        {150, 120, 4, -3, 0, 2, -40, 90, 0.3f, true, true},  {90, 70, 3, 1000, 20, 1, 200, 25, 1.5f, false, true},
        {120, 100, 5, 4, 8, -1, 0, 300, -0.2f, true, false}, {64, 48, 2, 2, 3, 3, 45, 60, 0.2f, false, true},
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        const Case& k = cases[c];
        Bytes border(size_t(k.w) * k.h, 0);
        // Objects partly outside the picture, turned, and noise.
        drawPolygon(border, k.w, k.h, k.w * 0.3, k.h * 0.2, double(rng() % 360));
        drawPolygon(border, k.w, k.h, k.w * 0.8, k.h * 0.7, double(rng() % 360));
        drawPolygon(border, k.w, k.h, -20, k.h * 0.5, 10);
        if (k.bNoise)
            for (size_t i = 0; i < border.size(); ++i)
                if (rng() % 23 == 0)
                    border[i] = 1;
        Bytes mask(border.size(), 1);
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w / 5; ++x)
                mask[size_t(y) * k.w + x] = 0;
        const std::vector<short> pts = polygonPoints(k.step);
        const int n = int(pts.size() / 2);
        const unsigned char* pMask = k.bMask ? mask.data() : nullptr;
        const auto ours = Shape::findShapes(border.data(), k.w, k.h, pts.data(), n, k.keyIndex, pMask, k.centre,
                                            k.range, k.minScore, k.merge, k.tol, false);
        const auto ref = ShapeContourReference::findShapes(border.data(), k.w, k.h, pts.data(), n, k.keyIndex, pMask,
                                                           k.centre, k.range, k.minScore, k.merge, k.tol);
        EXPECT_TRUE(sameList(ours, ref)) << "case " << c << ": " << ours.size() << " vs " << ref.size();
        nFound += ours.empty() ? 0 : 1;
    }
    EXPECT_GE(nFound, 4);
}

// Eight threads call findShapes at the same moment as the first callers;
// exits 0 when they all saw one pair of tables with the right values.
void eightFirstCallers()
{
    if (Shape::s_pfSinBuff != nullptr || Shape::s_pfCosBuff != nullptr)
        std::_Exit(2);
    const int w = 120, h = 90;
    Bytes border(size_t(w) * h, 0);
    drawPolygon(border, w, h, 30, 20, 12);
    const std::vector<short> pts = polygonPoints(3);
    std::atomic<int> nReady{0};
    std::vector<const float*> vSin(8), vCos(8);
    std::vector<std::vector<Shape::MatchInfo>> vFound(8);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 8; ++t)
        vThreads.emplace_back([&, t] {
            ++nReady;
            while (nReady.load() < 8)
                std::this_thread::yield();
            vFound[size_t(t)] = Shape::findShapes(border.data(), w, h, pts.data(), int(pts.size() / 2), 0,
                                                  nullptr, 0, 20, 0.7f, 10, 1, false);
            vSin[size_t(t)] = Shape::s_pfSinBuff;
            vCos[size_t(t)] = Shape::s_pfCosBuff;
        });
    for (auto& th : vThreads)
        th.join();
    for (int t = 0; t < 8; ++t)
        if (vSin[size_t(t)] != vSin[0] || vCos[size_t(t)] != vCos[0] || vSin[0] == nullptr ||
            !sameList(vFound[size_t(t)], vFound[0]) || vFound[0].empty())
            std::_Exit(3);
    // Entry i: i / 10 degrees with the single-precision pi 3.14159.
    if (vSin[0][0] != 0.0f || vCos[0][0] != 1.0f)
        std::_Exit(4);
    for (int i = 1; i < 3600; ++i)
    {
        const float a = float(i) / 10 / 180 * 3.14159f;
        if (vSin[0][i] != std::sin(a) || vCos[0][i] != std::cos(a))
            std::_Exit(5);
    }
    // Later calls keep the same tables.
    Shape::createRotationTables();
    std::_Exit(Shape::s_pfSinBuff == vSin[0] ? 0 : 6);
}
// In a fresh process (the death-test child runs only this test).
TEST(ShapeFindShapesDeathTest, EightFirstCallersBuildTheTablesOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(eightFirstCallers(), ::testing::ExitedWithCode(0), "");
}

} // namespace
