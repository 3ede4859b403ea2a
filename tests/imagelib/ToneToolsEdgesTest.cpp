// Edge scans along rectangles and arcs, the line and circle fits.
#include "ToneTools.h"

#include "EdgeReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;
using Floats = std::vector<float>;
using Nivo::ToneTools;

// The value a scan writes into an output slot when it finds no edge. It equals -FLT_MAX, the
// lowest finite float, so EXPECT_EQ and memcmp can match it exactly.
constexpr float kMissing = -3.4028235e38f;

// 20 x 5: columns 0..9 at 0, 10..19 at 200.
Bytes stepImage()
{
    // Row-major with index y * 20 + x. Every row changes from 0 to 200 between columns 9 and 10,
    // so a left-to-right line crossing it sees exactly one change.
    Bytes img(20 * 5, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 10; x < 20; ++x)
            img[static_cast<size_t>(y * 20 + x)] = 200;
    return img;
}

// One call of detectEdgeInRectROI: the scan type, the polarity, and whether that pair should
// report the step.
struct StepCase
{
    int nScanType;
    int nPolarity;
    bool bFound;
};

TEST(ToneToolsEdges, StepFoundOrMissedByTypeAndPolarity)
{
    const Bytes img = stepImage();
    // Each scan type -1, 0 and 1 is tried with each polarity. Polarities 1 and 0 find the step for
    // every type, and -1 misses it for every type.
    const StepCase aCases[] = {{-1, 1, true}, {0, 1, true}, {1, 1, true}, {-1, 0, true}, {0, 0, true},
                               {1, 0, true},  {-1, -1, false}, {0, -1, false}, {1, -1, false}};
    for (const StepCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.nScanType << " polarity " << c.nPolarity);
        // hl is 5, so the one group samples 2 * 5 + 1 = 11 pixels. The work and out buffers start
        // at 9 and 7 so that a slot the call fails to write would show.
        std::vector<char> work(11, 9);
        Floats out(2, 7.0f);
        // Arguments: half length 5, half width 0, centre (10, 2), angle 0, one group, line width
        // 1, threshold 50. The return is 1 whether or not an edge is found, so it reports accepted
        // arguments, not a hit.
        EXPECT_EQ(1, ToneTools::detectEdgeInRectROI(work.data(), img.data(), 20, 5, 5, 0, 10, 2, 0.0f, 1, 1, 50,
                                                     c.nPolarity, out.data(), c.nScanType));
        if (c.bFound)
        {
            // 9.5 lies between columns 9 and 10, where the value changes. The y of 2.5 is row 2
            // plus the half pixel to its centre.
            EXPECT_EQ(9.5f, out[0]);
            EXPECT_EQ(2.5f, out[1]);
        }
        else
        {
            EXPECT_EQ(kMissing, out[0]);
            EXPECT_EQ(kMissing, out[1]);
        }
        // The samples of the line: x = 5 .. 15.
        for (int k = 0; k < 11; ++k)
            EXPECT_EQ(k < 5 ? 0 : 200, static_cast<unsigned char>(work[static_cast<size_t>(k)]));
    }
}

TEST(ToneToolsEdges, NoChangeWithinTheLineFindsNothing)
{
    const Bytes img = stepImage();
    // Half length 2 centred at x = 17 samples columns 15 to 19, all 200, so the 5-slot work buffer
    // sees no change.
    std::vector<char> work(5);
    Floats out(2, 7.0f);
    EXPECT_EQ(1, ToneTools::detectEdgeInRectROI(work.data(), img.data(), 20, 5, 2, 0, 17, 2, 0.0f, 1, 1, 50, 1,
                                                 out.data(), 0));
    EXPECT_EQ(kMissing, out[0]);
    EXPECT_EQ(kMissing, out[1]);
}

TEST(ToneToolsEdges, BadArgumentsLeaveOutUnwritten)
{
    const Bytes img = stepImage();
    std::vector<char> work(64);
    struct Case
    {
        int w, h, hl, hw, groups;
    } const aCases[] = {{0, 5, 5, 0, 1}, {20, 0, 5, 0, 1}, {20, 5, -1, 0, 1}, {20, 5, 5, -1, 1}, {20, 5, 5, 0, 0}};
    // Each case breaks one argument: zero width, zero height, negative half length, negative half
    // width or zero groups. Each must return 0 and leave out holding its 7s.
    for (const Case& c : aCases)
    {
        Floats out(2, 7.0f);
        EXPECT_EQ(0, ToneTools::detectEdgeInRectROI(work.data(), img.data(), c.w, c.h, c.hl, c.hw, 10, 2, 0.0f,
                                                    c.groups, 1, 50, 1, out.data(), 0));
        EXPECT_EQ(Floats(2, 7.0f), out);
    }
    // The arc: fewer than 3 samples per ray, no rays, angles that are not finite.
    Floats out(4, 7.0f);
    // Inner radius 3 and outer radius 4 give 4 - 3 + 1 = 2 samples per ray.
    EXPECT_EQ(0, ToneTools::detectEdgeInCircleROI(work.data(), img.data(), 20, 5, 10, 2, 4, 3, 0, 90, true, 1, 10, 2,
                                                   1, out.data(), 0));
    EXPECT_EQ(0, ToneTools::detectEdgeInCircleROI(work.data(), img.data(), 20, 5, 10, 2, 6, 2, 0, 90, true, 1, 10, 0,
                                                   1, out.data(), 0));
    EXPECT_EQ(0, ToneTools::detectEdgeInCircleROI(work.data(), img.data(), 20, 5, 10, 2, 6, 2, 0, INFINITY, true, 1,
                                                   10, 2, 1, out.data(), 0));
    // Angles of 1e30, though finite, are refused the same way.
    EXPECT_EQ(0, ToneTools::detectEdgeInCircleROI(work.data(), img.data(), 20, 5, 10, 2, 6, 2, 1e30f, 1e30f, true, 1,
                                                   10, 2, 1, out.data(), 0));
    // None of the four refused arc calls wrote into out.
    EXPECT_EQ(Floats(4, 7.0f), out);
}

// 40 x 30: a step at x = 20 in rows 0..19, rows 20..29 uniform.
Bytes halfStepImage()
{
    // Background 30. Only the upper twenty rows carry the rise to 220 at column 20, so a group
    // placed lower finds nothing.
    Bytes img(40 * 30, 30);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            img[static_cast<size_t>(y * 40 + x)] = 220;
    return img;
}

TEST(ToneToolsEdges, SegmentWithAMissingLineLosesAllItsPoints)
{
    const Bytes img = halfStepImage();
    // Three groups, each with half length 8, need 2 * 8 + 1 = 17 samples.
    std::vector<char> work(3 * 17);
    // Groups at rows 9, 15 and 21: the last has no edge.
    Floats out(6, 7.0f);
    // Nonzero starting values show whether a refused fit writes the line ends.
    float x1 = 1, y1 = 2, x2 = 3, y2 = 4;
    // The argument after the line width is 3 here and 1 below. With 3, all three groups form one
    // segment, so the group without an edge drops the whole segment: all six coordinates become
    // kMissing and the call returns 0.
    EXPECT_EQ(0, ToneTools::detectLineInRectROI(work.data(), img.data(), 40, 30, 8, 9, 20, 15, 0.0f, 3, 1, 3, 50, 1,
                                                 x1, y1, x2, y2, out.data(), 0));
    EXPECT_EQ(Floats(6, kMissing), out);
    EXPECT_EQ(1.0f, x1);

    // Segments of one group: the two found points are kept and give a line.
    EXPECT_EQ(1, ToneTools::detectLineInRectROI(work.data(), img.data(), 40, 30, 8, 9, 20, 15, 0.0f, 3, 1, 1, 50, 1,
                                                 x1, y1, x2, y2, out.data(), 0));
    // The first two groups meet the rise between columns 19 and 20. That gives a vertical line, so
    // both ends share x = 19.5 and take the y of their points.
    EXPECT_FLOAT_EQ(19.5f, out[0]);
    EXPECT_FLOAT_EQ(19.5f, out[2]);
    EXPECT_EQ(kMissing, out[4]);
    EXPECT_FLOAT_EQ(19.5f, x1);
    EXPECT_FLOAT_EQ(19.5f, x2);
    EXPECT_FLOAT_EQ(out[1], y1);
    EXPECT_FLOAT_EQ(out[3], y2);
}

TEST(ToneToolsEdges, TiltedBorderFoundDespiteAnOutlier)
{
    const int w = 200, h = 140;
    // Dark left of x = 80 + 0.2 (y - 70), bright right of it; one bright blob
    // in the dark part on rows 100..101 makes an outlier.
    const auto border = [](double y) { return 80.0 + 0.2 * (y - 70.0); };
    // Left of the tilted border is 20, the border and right of it 220. At rows 100 and 101, the
    // bright blob at columns 60 to 65 gives the first rise near 59.5 instead of near 86.
    Bytes img(static_cast<size_t>(w * h), 20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x >= border(y) || (y >= 100 && y <= 101 && x >= 60 && x < 66))
                img[static_cast<size_t>(y * w + x)] = 220;
    // 81 groups across a half width of 40. Each needs 2 * 30 + 1 = 61 samples, hence the work
    // size.
    const int hw = 40, groups = 2 * hw + 1;
    std::vector<char> work(static_cast<size_t>(groups * 61));
    Floats out(2 * groups);
    float x1, y1, x2, y2;
    // Half length 30 around (80, 70), angle 0, line width 2, one group per segment, threshold 30,
    // polarity 1.
    ASSERT_EQ(1, ToneTools::detectLineInRectROI(work.data(), img.data(), w, h, 30, hw, 80, 70, 0.0f, groups, 2, 1, 30,
                                                 1, x1, y1, x2, y2, out.data(), 0));
    // The points kept are those before the outliers were dropped: the blob's edge is among them.
    int nOutliers = 0;
    for (int g = 0; g < groups; ++g)
    {
        // No group may come back with kMissing: every line crosses the border.
        ASSERT_GT(out[2 * g], -1e30f);
        // The point's y carries the half-pixel offset, so removing it gives the row for the drawn
        // border. The distance d is then how far the found x lies from that border.
        const double d = std::fabs(out[2 * g] - border(out[2 * g + 1] - 0.5));
        // Only the blob rows land this far off: 59.5 against about 86, a gap near 26.
        if (d > 5.0)
        {
            ++nOutliers;
            continue;
        }
        EXPECT_LT(d, 1.0);
    }
    EXPECT_EQ(2, nOutliers);
    // The line ends are placed at the y of the first and last group. Their x comes from the fit
    // without the two outliers, so it stays within half a pixel of the border.
    EXPECT_EQ(out[1], y1);
    EXPECT_EQ(out[2 * groups - 1], y2);
    EXPECT_NEAR(border(y1 - 0.5), x1, 0.5);
    EXPECT_NEAR(border(y2 - 0.5), x2, 0.5);
}

TEST(ToneToolsEdges, CircleNeedsThreeRays)
{
    const Bytes img = stepImage();
    std::vector<char> work(64, 5);
    Floats out(4, 7.0f);
    float afCircle[3] = {1, 2, 3};
    // Two rays over 0 to 360 degrees are refused. The work bytes (5), out and afCircle all stay as
    // they were.
    EXPECT_EQ(0, ToneTools::getCircleInCircleROI(work.data(), img.data(), 20, 5, 10, 2, 6, 1, 0, 360, true, 1, 10, 2,
                                                  1, 1, afCircle, out.data(), 0));
    EXPECT_EQ(Floats(4, 7.0f), out);
    EXPECT_EQ(std::vector<char>(64, 5), work);
    EXPECT_EQ(1.0f, afCircle[0]);
}

TEST(ToneToolsEdges, FourPointCircle)
{
    // Four points at distance 10 around the origin; the fit must return that circle exactly.
    const float afPts[8] = {0, 10, 10, 0, 0, -10, -10, 0};
    float cx = 1, cy = 1, r = 1;
    ToneTools::LeastSquaresFittingForCircle(afPts, 4, cx, cy, r);
    EXPECT_EQ(0.0f, cx);
    EXPECT_EQ(0.0f, cy);
    EXPECT_EQ(10.0f, r);
    float afCircle[3] = {};
    // A return of 1 means afCircle holds the centre x, the centre y and the radius.
    EXPECT_EQ(1, ToneTools::fitCircle(afPts, 4, afCircle));
    EXPECT_EQ(10.0f, afCircle[2]);
}

// A bright disc: pixel (x, y) at 200 when (x - cx)^2 + (y - cy)^2 <= r^2.
Bytes discImage(int w, int h, double cx, double cy, double r)
{
    // Background 40, disc 200, using the test on the squared distance from the real-valued centre.
    Bytes img(static_cast<size_t>(w * h), 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                img[static_cast<size_t>(y * w + x)] = 200;
    return img;
}

TEST(ToneToolsEdges, DrawnRingFound)
{
    const int w = 140, h = 130;
    // Sample radius k reaches pixel round(c + k cos); the edge lies at the last
    // bright sample, the points carry the 0.5 of the pixel centre.
    const Bytes img = discImage(w, h, 67.0, 61.0, 30.5);
    // 36 rays over the full turn, 10 degrees apart, each sampling radii 15 to 45: 31 samples.
    const int rays = 36;
    std::vector<char> work(static_cast<size_t>(rays * 31));
    for (const bool bOutward : {true, false})
    {
        Floats out(2 * rays);
        float afCircle[3] = {};
        // Outward rays go from bright to dark, hence polarity -1. Inward rays see dark to bright,
        // hence polarity 1. The two directions place the edge one sample apart, near radius 30 and
        // 31, and both centres sit half a pixel past (67, 61).
        ASSERT_EQ(1, ToneTools::getCircleInCircleROI(work.data(), img.data(), w, h, 67, 61, 45, 15, 0.0f, 360.0f,
                                                      bOutward, bOutward ? -1 : 1, 40, rays, 1, 1, afCircle, out.data(),
                                                      0));
        EXPECT_NEAR(67.5, afCircle[0], 0.5);
        EXPECT_NEAR(61.5, afCircle[1], 0.5);
        EXPECT_NEAR(bOutward ? 30.0 : 31.0, afCircle[2], 0.5);
    }
}

TEST(ToneToolsEdges, CollinearPointsFixNoCircle)
{
    // The fit itself gives no finite circle.
    const float afLine[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    float cx, cy, r;
    // Points on y = x leave no finite centre. fitCircle then returns 0 and keeps afCircle's 1, 2
    // and 3.
    ToneTools::LeastSquaresFittingForCircle(afLine, 4, cx, cy, r);
    EXPECT_FALSE(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r));
    float afCircle[3] = {1, 2, 3};
    EXPECT_EQ(0, ToneTools::fitCircle(afLine, 4, afCircle));
    EXPECT_EQ(1.0f, afCircle[0]);

    // Every ray along one direction finds the same point.
    const Bytes img = discImage(140, 130, 67.0, 61.0, 30.5);
    std::vector<char> work(8 * 31);
    Floats out(16);
    // Start and end angles are both 0, so all eight rays share one direction. Their eight points
    // coincide, as out[0] == out[14] checks, and no circle is written.
    EXPECT_EQ(0, ToneTools::getCircleInCircleROI(work.data(), img.data(), 140, 130, 67, 61, 45, 15, 0.0f, 0.0f, true,
                                                  -1, 40, 8, 1, 1, afCircle, out.data(), 0));
    EXPECT_EQ(1.0f, afCircle[0]);
    EXPECT_EQ(2.0f, afCircle[1]);
    EXPECT_EQ(3.0f, afCircle[2]);
    EXPECT_EQ(out[0], out[14]);
}

// Random smooth-ish images: blocks of random gray with noise.
TEST(ToneToolsEdges, ScansEqualThePlainFormOnRandomImages)
{
    // The fixed seed makes the 300 random cases repeat from run to run.
    std::mt19937 rng(12);
    for (int nCase = 0; nCase < 300; ++nCase)
    {
        const int w = 20 + static_cast<int>(rng() % 80), h = 20 + static_cast<int>(rng() % 80);
        const Bytes img = EdgeRef::randomImage(rng, w, h, 6, 1);
        // Scan type and polarity each take -1, 0 or 1.
        const int type = static_cast<int>(rng() % 3) - 1, pol = static_cast<int>(rng() % 3) - 1;
        const int thr = static_cast<int>(rng() % 60), lw = static_cast<int>(rng() % 6);
        SCOPED_TRACE(testing::Message() << "case " << nCase);
        {
            const int hl = static_cast<int>(rng() % 30), hw = static_cast<int>(rng() % 20);
            const int groups = 1 + static_cast<int>(rng() % 12);
            // Angles from -360 to 359.9 in tenths of a degree. Centres may start up to 5 pixels
            // left of or above the picture.
            const float ang = static_cast<float>(rng() % 7200) / 10.0f - 360.0f;
            const int cx = static_cast<int>(rng() % static_cast<unsigned>(w)) - 5;
            const int cy = static_cast<int>(rng() % static_cast<unsigned>(h)) - 5;
            const size_t nWork = static_cast<size_t>(groups * (2 * hl + 1));
            std::vector<char> work(nWork);
            Bytes refWork(nWork);
            Floats out(2 * groups), ref(2 * groups);
            // The return value, every work byte and the bit pattern of every output float must all
            // match. memcmp also catches a kMissing against a found value and distinguishes -0
            // from 0.
            ASSERT_EQ(EdgeRef::rect(refWork, img, w, h, hl, hw, cx, cy, ang, groups, lw, thr, pol, ref, type),
                      ToneTools::detectEdgeInRectROI(work.data(), img.data(), w, h, hl, hw, cx, cy, ang, groups, lw,
                                                     thr, pol, out.data(), type));
            ASSERT_EQ(0, std::memcmp(refWork.data(), work.data(), nWork));
            ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), out.size() * sizeof(float)));
        }
        {
            // The inner radius may be negative, and the outer radius is never below it. The end
            // angle spans up to two turns either side of the start.
            const int ri = static_cast<int>(rng() % 20) - 3, ro = ri + static_cast<int>(rng() % 30);
            const int rays = 1 + static_cast<int>(rng() % 40);
            const float a0 = static_cast<float>(rng() % 3600) / 10.0f - 180.0f;
            const float a1 = a0 + static_cast<float>(rng() % 14400) / 10.0f - 720.0f;
            const bool outward = (rng() & 1) != 0;
            const int cx = static_cast<int>(rng() % static_cast<unsigned>(w));
            const int cy = static_cast<int>(rng() % static_cast<unsigned>(h));
            const size_t nWork = static_cast<size_t>(rays * (ro - ri + 1));
            std::vector<char> work(nWork + 1);
            Bytes refWork(nWork + 1);
            Floats out(2 * rays), ref(2 * rays);
            ASSERT_EQ(EdgeRef::circle(refWork, img, w, h, cx, cy, ro, ri, a0, a1, outward, pol, thr, rays, lw, ref,
                                      type),
                      ToneTools::detectEdgeInCircleROI(work.data(), img.data(), w, h, cx, cy, ro, ri, a0, a1, outward,
                                                       pol, thr, rays, lw, out.data(), type));
            // With fewer than three samples per ray the call is refused, as the bad-argument test
            // shows. Then only the return value is compared, not the buffers.
            if (ro - ri + 1 > 2)
            {
                ASSERT_EQ(0, std::memcmp(refWork.data(), work.data(), nWork));
                ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), out.size() * sizeof(float)));
            }
        }
    }
}

} // namespace
