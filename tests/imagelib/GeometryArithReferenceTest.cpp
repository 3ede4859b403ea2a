// The fits and the decomposition of GeometryArith against OpenCV where both do
// the same job.
#ifdef LUMO_TEST_OPENCV

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "GeometryArith.h"

using Nivo::GeometryArith;

namespace {

// Direction of the long axis in degrees, in [0, 180).
double axisDirection(double dDegrees)
{
    double d = std::fmod(dDegrees, 180.0);
    return d < 0 ? d + 180.0 : d;
}

// The smallest angle between two undirected axes, in [0, 90]. For example, 179 and 1 differ by
// 178, which folds to 2.
double directionDifference(double a, double b)
{
    const double d = std::fabs(axisDirection(a) - axisDirection(b));
    return std::min(d, 180.0 - d);
}

// Least squares of y on x and OpenCV's orthogonal fit agree on points near a
// line that is not steep.
TEST(GeometryArithReference, GetLineAgreesWithFitLine)
{
    // A fixed seed keeps the noise the same on every run, so the tolerances below are checked
    // against the same points each time.
    std::mt19937 cRng(3);
    std::uniform_real_distribution<float> cNoise(-0.3f, 0.3f);
    // Each pair is a slope and an intercept. No slope is steeper than 1, so vertical residuals and
    // orthogonal residuals give nearly the same line.
    const double aadLines[][2] = {{0.0, 10.0}, {0.5, -20.0}, {-1.0, 300.0}, {0.013, 5.5}, {0.9, 0.0}};
    for (const auto& line : aadLines)
    {
        for (const bool bNoise : {false, true})
        {
            std::vector<float> v;
            std::vector<cv::Point2f> vCv;
            for (int i = 0; i < 300; ++i)
            {
                // x runs from 40 to 249.3 in 300 steps, so no two points share an x.
                const float x = 40.0f + i * 0.7f;
                const float y = static_cast<float>(line[0] * x + line[1]) + (bNoise ? cNoise(cRng) : 0.0f);
                v.push_back(x);
                v.push_back(y);
                vCv.emplace_back(x, y);
            }
            double k = 0, b = 0;
            GeometryArith::getLine(300, v.data(), k, b);
            cv::Vec4f cLine;
            // OpenCV returns a direction (vx, vy) in cLine[0..1] and a point on the line in
            // cLine[2..3].
            cv::fitLine(vCv, cLine, cv::DIST_L2, 0, 0.01, 0.01);
            // The slope is vy / vx, and the intercept follows from the point as y0 - k x0. vx
            // stays away from 0 because no line here is vertical.
            const double kCv = static_cast<double>(cLine[1]) / cLine[0];
            const double bCv = cLine[3] - kCv * cLine[2];
            // Noise of up to 0.3 widens the slope tolerance to 1e-3 and the intercept tolerance to
            // 0.1.
            EXPECT_NEAR(k, kCv, bNoise ? 1e-3 : 1e-5) << line[0] << " " << line[1];
            EXPECT_NEAR(b, bCv, bNoise ? 0.1 : 1e-3) << line[0] << " " << line[1];
        }
    }
}

TEST(GeometryArithReference, FitEllipseCloseToOpenCV)
{
    std::mt19937 cRng(11);
    std::uniform_real_distribution<double> cUnit(0.0, 1.0);
    std::uniform_real_distribution<float> cNoise(-0.5f, 0.5f);
    for (int nCase = 0; nCase < 40; ++nCase)
    {
        const double cx = 50 + 500 * cUnit(cRng), cy = 50 + 400 * cUnit(cRng);
        const double a = 15 + 100 * cUnit(cRng);
        // The short semi-axis is 0.3 to 0.9 of the long one, so the long-axis direction being
        // compared is never that of a circle.
        const double b = a * (0.3 + 0.6 * cUnit(cRng));
        const double dTurn = M_PI * cUnit(cRng);
        const int n = 20 + static_cast<int>(500 * cUnit(cRng));
        const double dArc = 2 * M_PI * (nCase % 4 == 0 ? 0.6 : 1.0); // some partial arcs
        std::vector<float> v;
        std::vector<cv::Point2f> vCv;
        for (int i = 0; i < n; ++i)
        {
            // t stays below dArc, so a full ellipse never repeats its first point.
            const double t = dArc * i / n;
            const double x = a * std::cos(t), y = b * std::sin(t);
            const float px = static_cast<float>(cx + x * std::cos(dTurn) - y * std::sin(dTurn)) + cNoise(cRng);
            const float py = static_cast<float>(cy + x * std::sin(dTurn) + y * std::cos(dTurn)) + cNoise(cRng);
            v.push_back(px);
            v.push_back(py);
            vCv.emplace_back(px, py);
        }
        // out is read as centre x, centre y, short full axis, long full axis, then an angle.
        float out[5];
        ASSERT_TRUE(GeometryArith::fitEllipse(v.data(), n, out)) << nCase;
        const cv::RotatedRect cBox = cv::fitEllipse(vCv);
        // RotatedRect gives full axis lengths in either order, with the angle belonging to width.
        // So the long axis lies along angle when width is longer, and along angle + 90 otherwise.
        const double dShortCv = std::min(cBox.size.width, cBox.size.height);
        const double dLongCv = std::max(cBox.size.width, cBox.size.height);
        const double dLongDirCv = cBox.size.width > cBox.size.height ? cBox.angle : cBox.angle + 90.0;
        // For a long axis of 200, the centre must agree within 0.05 and the axes within 0.11.
        const double dScale = dLongCv / 100.0; // relative to the ellipse's size
        EXPECT_NEAR(out[0], cBox.center.x, 0.02 * dScale + 0.01) << nCase;
        EXPECT_NEAR(out[1], cBox.center.y, 0.02 * dScale + 0.01) << nCase;
        EXPECT_NEAR(out[2], dShortCv, 0.05 * dScale + 0.01) << nCase;
        EXPECT_NEAR(out[3], dLongCv, 0.05 * dScale + 0.01) << nCase;
        // The long axis lies along out[4] - 90 degrees.
        EXPECT_LT(directionDifference(out[4] - 90.0, dLongDirCv), 0.05) << nCase;
    }
}

TEST(GeometryArithReference, SingularValuesAndSolutionsCloseToOpenCV)
{
    std::mt19937 cRng(5);
    std::uniform_real_distribution<float> cDist(-10.0f, 10.0f);
    // The shapes cover square, tall and wide matrices, down to 2 x 2.
    const int aaShapes[][2] = {{3, 3}, {8, 3}, {3, 8}, {200, 5}, {6, 6}, {40, 12}, {2, 2}};
    for (const auto& shape : aaShapes)
    {
        const int m = shape[0], n = shape[1];
        std::vector<float> vA(static_cast<size_t>(m) * n), vB(m);
        for (float& f : vA)
            f = cDist(cRng);
        for (float& f : vB)
            f = cDist(cRng);
        // The cv::Mat headers wrap vA and vB without copying them, so both libraries read the same
        // numbers.
        const cv::Mat cA(m, n, CV_32F, vA.data());
        const cv::Mat cB(m, 1, CV_32F, vB.data());

        std::vector<float> a = vA, u(static_cast<size_t>(m) * m), v(static_cast<size_t>(n) * n);
        // muav overwrites its copy a, leaving the singular values on the diagonal, which the loop
        // below reads.
        ASSERT_EQ(GeometryArith::muav(a.data(), m, n, u.data(), v.data(), 1e-6f, std::max(m, n) + 1), 1);
        cv::Mat cW;
        cv::SVD::compute(cA, cW, cv::SVD::NO_UV);
        // OpenCV returns the singular values in descending order, so the first is the largest. The
        // tolerance is taken relative to it.
        const double dLargest = cW.at<float>(0);
        for (int i = 0; i < std::min(m, n); ++i)
            EXPECT_NEAR(a[i * n + i], cW.at<float>(i), 2e-6 * dLargest) << m << "x" << n << " " << i;

        if (m >= n) // a unique least-squares solution
        {
            // a still holds the decomposition from muav, so it is reset to the original matrix
            // before SVD reuses it.
            a = vA;
            std::vector<float> x(n);
            ASSERT_EQ(GeometryArith::SVD(a.data(), m, n, vB.data(), x.data(), 1e-6f), 1);
            cv::Mat cX;
            ASSERT_TRUE(cv::solve(cA, cB, cX, cv::DECOMP_SVD));
            // Components above 1 are compared relative to their size, and smaller ones within
            // 1e-4.
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[i], cX.at<float>(i), 1e-4 * std::max(1.0f, std::fabs(cX.at<float>(i))))
                    << m << "x" << n << " " << i;
        }
    }
}

} // namespace

#endif
