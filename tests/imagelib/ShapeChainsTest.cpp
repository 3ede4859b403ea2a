// Pixel chains and straight lines of Shape: the edge cases with exact values,
// the chain parser against the recursive form of its rule, a tree too deep for
// a recursive walk on a small thread stack, and findLines on drawn scenes.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "MonoProcess.h"
#include "Shape.h"

using Nivo::Shape;

namespace {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<Shape::LineInfo>;

// The parser as the rule reads, recursing into branches.
void refParse(Lines& out, Shape::Position* buf, int count, Shape::PixNode* node, int minLength, float tolerance)
{
    int f = 0;
    bool open = false;
    float sx = 0, sy = 0, ex = 0, ey = 0;
    for (; node; node = node->next[0])
    {
        buf[count].x = node->x;
        buf[count].y = node->y;
        const int ddx = buf[count].x - buf[f].x, ddy = buf[count].y - buf[f].y;
        if (count > f && count - f + 1 >= minLength && ddx * ddx + ddy * ddy >= minLength * minLength)
        {
            float a, b, c, d;
            if (Shape::IsLine(buf, f, count, tolerance, a, b, c, d, minLength))
            {
                open = true;
                sx = a, sy = b, ex = c, ey = d;
            }
            else if (open)
            {
                out.push_back({sx, sy, ex, ey, float((std::atan2(double(ey) - sy, double(ex) - sx) + 3.14159) /
                                                     3.14159 * 180)});
                f = count;
                open = false;
            }
            else
                f += 2;
        }
        ++count;
        for (int k = 1; k < 4 && node->next[k]; ++k)
            refParse(out, buf + f, count - f, node->next[k], minLength, tolerance);
    }
    if (open)
        out.push_back(
            {sx, sy, ex, ey, float((std::atan2(double(ey) - sy, double(ex) - sx) + 3.14159) / 3.14159 * 180)});
}

// A skeleton's chains from its line ends, then from what is left.
struct Chains
{
    std::vector<Shape::PixNode> pool;
    std::vector<Shape::PixNode*> starts;
};

Chains chainsOf(Bytes map, int w, int h)
{
    Chains c;
    size_t n = 0;
    for (unsigned char v : map)
        n += v != 0;
    c.pool.assign(n + 1, Shape::PixNode{});
    int used = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (!map[size_t(y) * w + x])
                    continue;
                int nb = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        nb += (dx || dy) && nx >= 0 && ny >= 0 && nx < w && ny < h && map[size_t(ny) * w + nx];
                    }
                if (pass == 0 && nb != 1)
                    continue;
                map[size_t(y) * w + x] = 0;
                Shape::PixNode* s = &c.pool[size_t(used++)];
                s->x = x;
                s->y = y;
                Shape::buildPixChain(map.data(), w, h, s, c.pool.data(), used);
                c.starts.push_back(s);
            }
    return c;
}

bool sameLines(const Lines& a, const Lines& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Shape::LineInfo)) == 0);
}

// A serpentine path in bands 4 rows apart. Within a band the path repeats,
// every 3 columns, a pixel P with a one-pixel tooth T beside it, the next
// pixel N and a step down D, then up again to the next P. P's neighbour scan
// (dx outer, dy inner) meets T before N, so the tooth takes slot 0 and the
// rest of the path hangs in slot 1: every tooth nests the rest of the path
// one branch deeper, about w x h / 12 levels in all.
//   rightward: P (x, y), T (x, y - 1), N (x + 1, y), D (x + 2, y + 1)
//   leftward:  P (x, y), T (x - 1, y - 1), N (x - 1, y), D (x - 2, y + 1)
Bytes combSerpentine(int w, int h)
{
    Bytes map(size_t(w) * h, 0);
    auto set = [&](int x, int y) { map[size_t(y) * w + x] = 1; };
    bool rightward = true;
    int x = 2;
    for (int y = 2; y + 6 < h; y += 4)
    {
        const int s = rightward ? 1 : -1;
        for (int period = 0; rightward ? x + 3 <= w - 3 : x - 3 >= 2; x += 3 * s, ++period)
        {
            set(x, y);
            if (period >= 2)
                set(rightward ? x : x - 1, y - 1);
            set(x + s, y);
            set(x + 2 * s, y + 1);
        }
        if (y + 10 >= h)
            break;
        // Down from the last D to the next band's first P.
        x -= s;
        set(x, y + 2);
        set(x, y + 3);
        rightward = !rightward;
    }
    return map;
}

} // namespace

TEST(ShapeChains, IsLineEnds)
{
    struct Case
    {
        std::vector<Shape::Position> pts;
        bool line;
        float sx, sy, ex, ey;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 1}, {4, 2}}, true, 0, 0, 4, 2},     // y over x
        {{{3, 1}, {3, 2}, {3, 3}}, true, 3, 1, 3, 3},     // x over y
        {{{5, 5}, {4, 6}, {3, 7}}, true, 5, 5, 3, 7},     // equal spans: x over y
        {{{0, 0}, {1, 1}}, false, 0, 0, 0, 0},            // neighbours
        {{{0, 0}}, false, 0, 0, 0, 0},                    // one point
        {{{0, 0}, {1, 0}, {2, 3}, {3, 0}, {4, 0}}, false, 0, 0, 0, 0}, // a spike
    };
    for (const Case& c : cases)
    {
        float sx = -1, sy = -1, ex = -1, ey = -1;
        const bool r = Shape::IsLine(c.pts.data(), 0, int(c.pts.size()) - 1, 0.5f, sx, sy, ex, ey, 3);
        EXPECT_EQ(c.line, r);
        if (c.line)
        {
            EXPECT_EQ(c.sx, sx);
            EXPECT_EQ(c.sy, sy);
            EXPECT_EQ(c.ex, ex);
            EXPECT_EQ(c.ey, ey);
        }
        else
        {
            EXPECT_EQ(-1, sx);
            EXPECT_EQ(-1, ey);
        }
    }
    // Tolerance 0 on exactly collinear points.
    const Shape::Position pts[] = {{0, 0}, {1, 1}, {2, 2}};
    float sx, sy, ex, ey;
    ASSERT_TRUE(Shape::IsLine(pts, 0, 2, 0.0f, sx, sy, ex, ey, 3));
    EXPECT_EQ(0, sx);
    EXPECT_EQ(0, sy);
    EXPECT_EQ(2, ex);
    EXPECT_EQ(2, ey);
}

// The residuals count over a sliding window: a gentle curve passes with a
// short window where the whole run's residuals would not.
TEST(ShapeChains, IsLineSumsTheLastWindowPoints)
{
    std::vector<Shape::Position> pts;
    for (int x = 0; x <= 20; ++x)
        pts.push_back({x, (x - 10) * (x - 10) / 25});
    float sx, sy, ex, ey;
    // Squared residuals: at most 12.35 over any 3 points, 36.57 over all 21.
    EXPECT_TRUE(Shape::IsLine(pts.data(), 0, 20, 20.0f, sx, sy, ex, ey, 3));
    EXPECT_FALSE(Shape::IsLine(pts.data(), 0, 20, 20.0f, sx, sy, ex, ey, 21));
    // A window below one point counts as one point.
    EXPECT_EQ(Shape::IsLine(pts.data(), 0, 20, 0.1f, sx, sy, ex, ey, 1),
              Shape::IsLine(pts.data(), 0, 20, 0.1f, sx, sy, ex, ey, 0));
}

TEST(ShapeChains, VectorAddLarger)
{
    struct Case
    {
        float x1, y1, x2, y2;
        bool larger;
    };
    const Case cases[] = {{1, 0, 1, 0, true}, {1, 0, -1, 0, false}, {1, 0, 0, 1, true},
                          {2, 0, -1, 0, false}, {1, 1, -1, 0, false}, {0, 0, 0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.larger, Shape::VectorAddLarger(c.x1, c.y1, c.x2, c.y2)) << c.x1 << c.y1 << c.x2 << c.y2;
}

TEST(ShapeChains, StraightLineIsOneChain)
{
    const int w = 9, h = 5;
    Bytes map(size_t(w) * h, 0);
    for (int x = 1; x <= 7; ++x)
        map[size_t(2) * w + x] = 1;
    std::vector<Shape::PixNode> pool(7, Shape::PixNode{});
    int used = 1;
    pool[0].x = 1;
    pool[0].y = 2;
    map[size_t(2) * w + 1] = 0;
    Shape::buildPixChain(map.data(), w, h, &pool[0], pool.data(), used);
    EXPECT_EQ(7, used);
    EXPECT_EQ(Bytes(map.size(), 0), map);
    int x = 1;
    for (const Shape::PixNode* p = &pool[0]; p; p = p->next[0], ++x)
    {
        EXPECT_EQ(x, p->x);
        EXPECT_EQ(2, p->y);
        EXPECT_EQ(nullptr, p->next[1]);
    }
    EXPECT_EQ(8, x);
}

TEST(ShapeChains, TeeHasABranchInSlotOne)
{
    // Bar on row 1 from x 0 to 6, stem down from (3, 2) to (3, 4).
    const int w = 7, h = 5;
    Bytes map(size_t(w) * h, 0);
    for (int x = 0; x < w; ++x)
        map[size_t(1) * w + x] = 1;
    for (int y = 2; y < h; ++y)
        map[size_t(y) * w + 3] = 1;
    std::vector<Shape::PixNode> pool(10, Shape::PixNode{});
    int used = 1;
    pool[0].x = 0;
    pool[0].y = 1;
    map[size_t(1) * w] = 0;
    Shape::buildPixChain(map.data(), w, h, &pool[0], pool.data(), used);
    EXPECT_EQ(10, used);
    EXPECT_EQ(Bytes(map.size(), 0), map);
    int branches = 0;
    for (const Shape::PixNode& n : pool)
        branches += n.next[1] != nullptr;
    EXPECT_GE(branches, 1);
    // At (2, 1) the stem's (3, 2) comes before the bar's (3, 1)? No: dx outer,
    // dy inner tries (3, 0), (3, 1), (3, 2): the bar goes on in slot 0 and the
    // stem's first pixel is the branch.
    const Shape::PixNode* p = &pool[0];
    while (p && p->x != 2)
        p = p->next[0];
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->next[0]);
    ASSERT_NE(nullptr, p->next[1]);
    EXPECT_EQ(3, p->next[0]->x);
    EXPECT_EQ(1, p->next[0]->y);
    EXPECT_EQ(3, p->next[1]->x);
    EXPECT_EQ(2, p->next[1]->y);
}

// Skeletons of random shapes: the parser gives the recursive form's lines.
TEST(ShapeChains, ParserEqualsTheRecursiveForm)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        const int w = 90, h = 70;
        std::mt19937 rng(seed);
        Bytes map(size_t(w) * h, 0);
        for (int k = 0; k < 10; ++k)
        {
            const int x0 = rng() % w, y0 = rng() % h, x1 = x0 + rng() % 40, y1 = y0 + rng() % 30;
            const bool ring = rng() % 2;
            for (int y = y0; y < y1 && y < h; ++y)
                for (int x = x0; x < x1 && x < w; ++x)
                    if (!ring || y < y0 + 3 || x < x0 + 3 || y >= y1 - 3 || x >= x1 - 3)
                        map[size_t(y) * w + x] = 1;
        }
        Nivo::MonoProcess::findBone(map.data(), w, h, true, nullptr);
        for (int minLength : {3, 6})
            for (float tol : {0.5f, 3.0f})
            {
                Chains a = chainsOf(map, w, h), b = chainsOf(map, w, h);
                std::vector<Shape::Position> bufA(a.pool.size()), bufB(b.pool.size());
                Lines ours, theirs;
                for (Shape::PixNode* s : a.starts)
                    Shape::parseLinesFromChain(ours, bufA.data(), 0, s, minLength, tol);
                for (Shape::PixNode* s : b.starts)
                    refParse(theirs, bufB.data(), 0, s, minLength, tol);
                EXPECT_FALSE(theirs.empty());
                EXPECT_TRUE(sameLines(theirs, ours)) << "seed " << seed << " min " << minLength << " tol " << tol;
            }
    }
}

namespace {

struct DeepRun
{
    Bytes map;
    int w, h;
    size_t lines = 0;
    size_t nodes = 0;
    int depth = 0;
};

// The branch nesting of the tree from a start, counted without recursion.
int branchDepth(Shape::PixNode* start)
{
    std::vector<std::pair<Shape::PixNode*, int>> todo{{start, 0}};
    int best = 0;
    while (!todo.empty())
    {
        auto cur = todo.back();
        todo.pop_back();
        best = std::max(best, cur.second);
        for (Shape::PixNode* p = cur.first; p; p = p->next[0])
            for (int k = 1; k < 4 && p->next[k]; ++k)
                todo.push_back({p->next[k], cur.second + 1});
    }
    return best;
}

void* runDeep(void* arg)
{
    DeepRun& r = *static_cast<DeepRun*>(arg);
    Chains c = chainsOf(r.map, r.w, r.h);
    std::vector<Shape::Position> buf(c.pool.size());
    Lines out;
    for (Shape::PixNode* s : c.starts)
    {
        r.depth = std::max(r.depth, branchDepth(s));
        Shape::parseLinesFromChain(out, buf.data(), 0, s, 5, 3.0f);
    }
    r.lines = out.size();
    r.nodes = c.pool.size() - 1;
    return nullptr;
}

} // namespace

// A 1000 x 1000 comb whose chain tree nests some 80000 branches deep, parsed
// on a thread of 256 KiB stack (a recursive walk needs megabytes).
TEST(ShapeChains, DeepTreeParsesOnASmallStack)
{
    DeepRun r;
    r.w = 1000;
    r.h = 1000;
    r.map = combSerpentine(r.w, r.h);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t th;
    ASSERT_EQ(0, pthread_create(&th, &attr, &runDeep, &r));
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_GT(r.depth, 50000);
    EXPECT_GT(r.lines, 1000u);
}

// A smaller comb: the same lines as the recursive form.
TEST(ShapeChains, CombEqualsTheRecursiveForm)
{
    const int w = 150, h = 120;
    const Bytes map = combSerpentine(w, h);
    Chains a = chainsOf(map, w, h), b = chainsOf(map, w, h);
    std::vector<Shape::Position> bufA(a.pool.size()), bufB(b.pool.size());
    Lines ours, theirs;
    for (Shape::PixNode* s : a.starts)
        Shape::parseLinesFromChain(ours, bufA.data(), 0, s, 5, 3.0f);
    for (Shape::PixNode* s : b.starts)
        refParse(theirs, bufB.data(), 0, s, 5, 3.0f);
    EXPECT_GT(theirs.size(), 20u);
    EXPECT_TRUE(sameLines(theirs, ours));
}

// ---------------------------------------------------------------- findLines

TEST(ShapeLines, UniformGivesNoLine)
{
    const Bytes src(64 * 48, 120);
    EXPECT_TRUE(Shape::findLines(src.data(), 64, 48, 1, 0, 5, 2.0f).empty());
    EXPECT_TRUE(Shape::findLines(src.data(), 1, 1, 1, 0, 5, 2.0f).empty());
}

// A dark horizontal bar on a bright ground: segments along both long sides,
// level within 1 degree.
TEST(ShapeLines, DarkBarGivesBothLongSides)
{
    const int w = 120, h = 80;
    Bytes src(size_t(w) * h, 200);
    for (int y = 30; y < 46; ++y)
        for (int x = 20; x < 100; ++x)
            src[size_t(y) * w + x] = 40;
    const Lines lines = Shape::findLines(src.data(), w, h, 1, 0, 10, 2.0f);
    bool top = false, bottom = false;
    for (const Shape::LineInfo& l : lines)
    {
        const float len = std::hypot(l.endX - l.startX, l.endY - l.startY);
        double a = std::fmod(double(l.angle), 180.0);
        a = std::min(a, 180.0 - a);
        // 0..360 up to the difference between pi and 3.14159 at the ends.
        EXPECT_GE(l.angle, -0.001f);
        EXPECT_LE(l.angle, 360.001f);
        if (len < 40 || a > 1.0)
            continue;
        const float y = (l.startY + l.endY) / 2;
        top = top || std::fabs(y - 29.5f) <= 1.5f;
        bottom = bottom || std::fabs(y - 45.5f) <= 1.5f;
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
}
