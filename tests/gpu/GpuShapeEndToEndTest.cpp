/*
 * Runs the library's contour search twice on the same drawn outline, once on the processor and
 * once with the GPU flag set. It checks that both find the outline near (60, 45) at the drawn
 * angle and agree with each other within one pixel and one fine angle step. The GPU-flagged run
 * must also return a single match for each angle.
 */
#include "Shape.h"
#include "ShapeTwinCases.h"
#include "TwinsOnHost.h"

// The GPU-flagged contour search of the image library against its
// processor form, with the twin built on the processor.
namespace
{
// Difference of two angles in degrees, 0..180.
double angleApart(double a, double b)
{
    // Folds the difference into 0..180: a = 350, b = 10 gives 340, reported as 20.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

class GpuShapeEndToEnd : public TwinsOnHostTest
{
};
} // namespace

TEST_P(GpuShapeEndToEnd, FindsTheDrawnContourWhereTheProcessorDoes)
{
    const int w = 150;
    const int h = 120;
    const std::vector<short> pts = outlinePoints(3);
    const int n = int(pts.size() / 2);
    // The angle tolerance is the angle whose tangent is 3/50, about 3.43 degrees.
    const double dFineStep = std::atan(3.0 / 50.0) * 180.0 / 3.14159;
    for (double angle : {0.0, 17.0, -24.0})
    {
        const std::vector<unsigned char> border = outlineMap(w, h, 60, 45, angle);
        std::vector<Nivo::Shape::MatchInfo> found[2];
        for (int k = 0; k < 2; ++k)
        {
            // The final argument selects the GPU-flagged form on the second pass.
            found[k] = Nivo::Shape::findShapes(border.data(), w, h, pts.data(), n, 0, nullptr, 0.0f, 30.0f, 0.8f, 1000,
                                               1, k == 1);
            ASSERT_FALSE(found[k].empty()) << angle << (k == 1 ? " GPU" : " processor");
        }
        for (int k = 0; k < 2; ++k)
        {
            const Nivo::Shape::MatchInfo& f = found[k][0];
            EXPECT_LE(std::abs(f.x - 60), 2) << angle << " " << k;
            EXPECT_LE(std::abs(f.y - 45), 2) << angle << " " << k;
            EXPECT_LE(angleApart(f.angle, angle), dFineStep + 0.01) << angle << " " << k;
        }
        // The two forms must agree with each other more tightly than each agrees with the drawn
        // position.
        EXPECT_LE(std::abs(found[0][0].x - found[1][0].x), 1) << angle;
        EXPECT_LE(std::abs(found[0][0].y - found[1][0].y), 1) << angle;
        EXPECT_LE(angleApart(found[0][0].angle, found[1][0].angle), dFineStep + 0.01) << angle;
        EXPECT_EQ(found[1].size(), 1u) << "every candidate lies within the merge distance";
    }
}

LUMO_TWIN_RUNS(GpuShapeEndToEnd);
