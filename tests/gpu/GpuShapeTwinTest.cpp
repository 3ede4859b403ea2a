/*
 * Runs the contour search through the host launcher and checks it against an outline drawn into a
 * picture. The first test draws the outline at (60, 45) in three turns and builds a border map
 * grown by 2 and by 3 steps. It then checks that, with merging, one record at the pose is found.
 * Without merging it finds several candidates, and the best of them is the merged record. The
 * second test checks that degenerate templates or an empty border map find nothing and write
 * nothing.
 */
#include "ShapeTwinCases.h"
#include "TwinFixture.h"
#include "frame/PictureMatchKernels.h"

// The host part and kernel of the contour search through the host launcher.
namespace
{
// Empty subclass that gives the parameterised fixture its own suite name, so LUMO_TWIN_RUNS can
// instantiate these tests over every twin run.
class GpuShapeTwin : public GpuTwin
{
};

// One result record as the tests read it back: four consecutive floats in this order.
struct Found
{
    float score;
    float angle;
    float x;
    float y;
};

// Reads only the first n records, so the untouched tail of the buffer (its -1 or 0 fill) is never
// parsed as a result.
std::vector<Found> recordsOf(const std::vector<float>& v, int n)
{
    std::vector<Found> out;
    for (int i = 0; i < n; ++i)
    {
        out.push_back(Found{v[4 * size_t(i)], v[4 * size_t(i) + 1], v[4 * size_t(i) + 2], v[4 * size_t(i) + 3]});
    }
    return out;
}
} // namespace

TEST_P(GpuShapeTwin, FindsADrawnContourAtItsPose)
{
    const int w = 150;
    const int h = 120;
    const std::vector<short> pts = outlinePoints(3);
    // pts holds (x, y) pairs; with step 3 the six edges give 17 + 12 + 7 + 7 + 10 + 5 = 58 points.
    const int n = int(pts.size() / 2);
    // About 3.43 degrees: the turn at which a 3-pixel point spacing shifts by one step over the
    // 50-pixel edge; the found angle may miss by at most this plus 0.01.
    const double dFineStep = std::atan(3.0 / 50.0) * 180.0 / 3.14159;
    for (double angle : {0.0, 17.0, -24.0})
    {
        const std::vector<unsigned char> border = outlineMap(w, h, 60, 45, angle);
        const std::vector<unsigned char> fine = grownMap(border, w, h, 2);
        const std::vector<unsigned char> coarse = grownMap(border, w, h, 3);
        // Prefilled with -1 so a write past the returned count shows up at results[4], the second
        // record's first float.
        std::vector<float> results(4 * 100, -1.0f);
        const int nFound = LumoShape::findShap(env(), launcher(), border.data(), fine.data(), coarse.data(), w, h,
                                               pts.data(), n, 30.0f, 0.0f, 0, 0, 0.8f, 1000, results.data(), 100);
        // Every candidate lies within the merge distance: one record, the best.
        ASSERT_EQ(nFound, 1) << angle;
        const Found f = recordsOf(results, nFound)[0];
        EXPECT_GE(f.score, 0.9f) << angle;
        EXPECT_LE(std::abs(f.x - 60.0f), 1.0f) << angle;
        EXPECT_LE(std::abs(f.y - 45.0f), 1.0f) << angle;
        EXPECT_LE(std::abs(double(f.angle) - angle), dFineStep + 0.01) << angle;
        EXPECT_EQ(results[4], -1.0f) << "nothing written after the last record";

        // Without merging, several nearby candidates pass; the merge keeps the best of them.
        std::vector<float> all(4 * 1000, 0.0f);
        const int nAll = LumoShape::findShap(env(), launcher(), border.data(), fine.data(), coarse.data(), w, h,
                                             pts.data(), n, 30.0f, 0.0f, 0, 0, 0.8f, 0, all.data(), 1000);
        ASSERT_GT(nAll, 1) << angle;
        float fBest = 0.0f;
        for (const Found& g : recordsOf(all, nAll))
        {
            fBest = std::max(fBest, g.score);
        }
        // Exact equality: the merge returns the best candidate's score itself, not an average.
        EXPECT_EQ(f.score, fBest) << angle;
        // The record count stops at maxResults.
        std::vector<float> two(8, 0.0f);
        // Room for only two records (eight floats); a return of 2 shows the count is capped even
        // though more candidates pass.
        EXPECT_EQ(LumoShape::findShap(env(), launcher(), border.data(), fine.data(), coarse.data(), w, h, pts.data(),
                                      n, 30.0f, 0.0f, 0, 0, 0.8f, 0, two.data(), 2),
                  2);
    }
}

TEST_P(GpuShapeTwin, TooFewPointsASmallContourOrNoCandidateFindNothing)
{
    const int w = 80;
    const int h = 60;
    const std::vector<unsigned char> border = outlineMap(w, h, 10, 10, 0.0);
    const std::vector<unsigned char> none(border.size(), 0);
    std::vector<float> results(40, 0.0f);
    const std::vector<short> pts = outlinePoints(3);
    const short one[2] = {0, 0};
    // Four corners of a 2 x 2 square: enough points, but the contour is too small to be searched.
    const short narrow[8] = {0, 0, 2, 0, 2, 2, 0, 2};
    EXPECT_EQ(LumoShape::findShap(env(), launcher(), border.data(), border.data(), border.data(), w, h, one, 1, 10.0f,
                                  0.0f, 0, 0, 0.1f, 5, results.data(), 10),
              0);
    EXPECT_EQ(LumoShape::findShap(env(), launcher(), border.data(), border.data(), border.data(), w, h, narrow, 4,
                                  10.0f, 0.0f, 0, 0, 0.1f, 5, results.data(), 10),
              0);
    EXPECT_EQ(LumoShape::findShap(env(), launcher(), none.data(), border.data(), border.data(), w, h, pts.data(),
                                  int(pts.size() / 2), 10.0f, 0.0f, 0, 0, 0.1f, 5, results.data(), 10),
              0);
    // None of the three calls wrote into results.
    EXPECT_EQ(results, std::vector<float>(40, 0.0f));
}

LUMO_TWIN_RUNS(GpuShapeTwin);
