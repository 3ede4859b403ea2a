// ToneTools against OpenCV's imgproc where both do the same job. OpenCV
// interpolates in fixed point (fractions of 1/32) and rounds where the library
// works in single precision and truncates, so the warps are compared on a
// smooth picture within 2 levels, and away from the source's last row and
// column, which the library leaves to the caller.
#ifdef LUMO_TEST_OPENCV

#include "ToneTools.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using Nivo::ToneTools;

namespace
{
cv::Mat smoothPicture(int w, int h, unsigned nSeed)
{
    std::mt19937 gen(nSeed);
    std::uniform_real_distribution<double> phase(0.0, 6.0);
    const double p1 = phase(gen), p2 = phase(gen);
    cv::Mat m(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<unsigned char>(y, x) = static_cast<unsigned char>(
                128 + 60 * std::sin(x / 9.0 + p1) * std::cos(y / 11.0 + p2) + 0.3 * (x - w / 2) * 0.5);
    return m;
}

// Otsu's between-class score of the split after level t, in double precision.
double otsuScore(const cv::Mat& img, int t)
{
    double k0 = 0, s0 = 0, k1 = 0, s1 = 0;
    for (int i = 0; i < img.rows * img.cols; ++i)
    {
        const int v = img.data[i];
        (v <= t ? k0 : k1) += 1;
        (v <= t ? s0 : s1) += v;
    }
    const double d = s0 / k0 - s1 / k1;
    return d * d * k0 * k1;
}

// Pixels (x, y) with accept(x, y) whose values differ by more than nTol.
template <typename Accept>
int countFar(const cv::Mat& a, const cv::Mat& b, int nTol, Accept accept)
{
    int n = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            if (accept(x, y) && std::abs(a.at<unsigned char>(y, x) - b.at<unsigned char>(y, x)) > nTol)
                ++n;
    return n;
}
} // namespace

TEST(ToneToolsOpenCV, OtsuThresholdMatchesThreshOtsu)
{
    std::mt19937 gen(21);
    for (int k = 0; k < 8; ++k)
    {
        // Two overlapping normal classes that cover every level between them.
        std::normal_distribution<double> dark(40 + 10 * k, 12 + k), bright(170 - 5 * k, 20);
        std::bernoulli_distribution pick(0.3 + 0.05 * k);
        cv::Mat img(120, 160, CV_8UC1);
        for (int i = 0; i < img.rows * img.cols; ++i)
            img.data[i] = cv::saturate_cast<unsigned char>(pick(gen) ? bright(gen) : dark(gen));
        cv::Mat out;
        const int nTheirs = static_cast<int>(cv::threshold(img, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
        const int nOurs = ToneTools::getOTSU(img.data, img.cols, img.rows, nullptr);
        // Both give the last level of the dark class. The library scores in
        // single precision, so splits whose scores differ by less than its
        // resolution (runs of empty levels, or a pixel or two moved across)
        // count as equal and the first is kept: the two choices must score
        // the same within that resolution.
        if (nOurs != nTheirs)
        {
            const double dOurs = otsuScore(img, nOurs), dTheirs = otsuScore(img, nTheirs);
            EXPECT_LE(std::fabs(dOurs - dTheirs), 1e-6 * dTheirs)
                << "case " << k << ": " << nOurs << " against " << nTheirs;
        }
    }
}

TEST(ToneToolsOpenCV, ScaleTwoLinearMatchesAnInverseAffineWarp)
{
    // scaleTwoLinear samples (x / dw x sw, y / dh x sh): OpenCV's warpAffine
    // with that inverse map (resize itself samples pixel centres).
    const int sw = 157, sh = 101;
    const cv::Mat src = smoothPicture(sw, sh, 1);
    for (const cv::Size d : {cv::Size(300, 230), cv::Size(80, 50), cv::Size(157, 101)})
    {
        cv::Mat ours(d, CV_8UC1);
        const int dstSize[2] = {d.width, d.height};
        const int srcSize[2] = {sw, sh};
        ToneTools::scaleTwoLinear(ours.data, src.data, dstSize, srcSize, false);
        const double kx = static_cast<double>(sw) / d.width, ky = static_cast<double>(sh) / d.height;
        const cv::Mat m = (cv::Mat_<double>(2, 3) << kx, 0, 0, 0, ky, 0);
        cv::Mat theirs;
        cv::warpAffine(src, theirs, m, d, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        EXPECT_EQ(countFar(ours, theirs, 2,
                           [&](int x, int y) { return x * kx < sw - 1.5 && y * ky < sh - 1.5; }),
                  0)
            << d;
    }
}

TEST(ToneToolsOpenCV, MakeThumbMatchesAreaResizeByWholeFactors)
{
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> level(0, 255);
    cv::Mat src(96, 120, CV_8UC1);
    for (int i = 0; i < src.rows * src.cols; ++i)
        src.data[i] = static_cast<unsigned char>(level(gen));
    for (int f : {2, 3, 4})
    {
        const cv::Size d(src.cols / f, src.rows / f);
        cv::Mat ours(d, CV_8UC1), theirs;
        const int dstSize[2] = {d.width, d.height};
        const int srcSize[2] = {src.cols, src.rows};
        ToneTools::makeThumb(ours.data, src.data, dstSize, srcSize, false);
        cv::resize(src, theirs, d, 0, 0, cv::INTER_AREA);
        // Box means: OpenCV rounds, the library truncates.
        EXPECT_EQ(countFar(ours, theirs, 1, [](int, int) { return true; }), 0) << f;
        cv::Mat diff;
        cv::subtract(theirs, ours, diff, cv::noArray(), CV_16S);
        double dMin = 0;
        cv::minMaxLoc(diff, &dMin);
        EXPECT_GE(dMin, 0) << "truncated means never exceed rounded ones";
    }
}

TEST(ToneToolsOpenCV, TransformMatchesWarpPerspective)
{
    const int w = 200, h = 150;
    const cv::Mat src = smoothPicture(w, h, 2);
    const cv::Mat fwd = (cv::Mat_<double>(3, 3) << 0.95, 0.12, 6.0, -0.08, 1.03, 4.0, 0.0004, -0.0002, 1.0);
    // The library's matrices are column-major floats.
    float m[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * c + r] = static_cast<float>(fwd.at<double>(r, c));
    const cv::Mat inv = fwd.inv();
    auto inside = [&](int x, int y) {
        const double den = inv.at<double>(2, 0) * x + inv.at<double>(2, 1) * y + inv.at<double>(2, 2);
        const double sx = (inv.at<double>(0, 0) * x + inv.at<double>(0, 1) * y + inv.at<double>(0, 2)) / den;
        const double sy = (inv.at<double>(1, 0) * x + inv.at<double>(1, 1) * y + inv.at<double>(1, 2)) / den;
        return sx >= 0.5 && sx < w - 1.5 && sy >= 0.5 && sy < h - 1.5;
    };
    cv::Mat theirs;
    cv::warpPerspective(src, theirs, fwd, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    cv::Mat ours(src.size(), CV_8UC1, cv::Scalar(0));
    ToneTools::transform(ours.data, src.data, w, h, m, false);
    EXPECT_EQ(countFar(ours, theirs, 2, inside), 0);
    cv::Mat two(src.size(), CV_8UC1, cv::Scalar(0));
    ToneTools::transform(two.data, w, h, src.data, w, h, m, false);
    EXPECT_EQ(countFar(two, theirs, 2, inside), 0);
}

TEST(ToneToolsOpenCV, RotateMatchesAnInverseAffineWarp)
{
    const int w = 180, h = 140;
    const cv::Mat src = smoothPicture(w, h, 3);
    const float fCx = 83.5f, fCy = 71.0f;
    for (float fAngle : {12.0f, -70.0f, 135.0f})
    {
        cv::Mat ours(src.size(), CV_8UC1);
        ToneTools::rotate(ours.data, src.data, w, h, fAngle, fCx, fCy, 0);
        const double a = -fAngle / 180.0 * 3.1415926;
        const double c = std::cos(a), s = std::sin(a);
        // Source of (x, y): (c (x - cx) - s (y - cy) + cx, s (x - cx) + c (y - cy) + cy).
        const cv::Mat m = (cv::Mat_<double>(2, 3) << c, -s, fCx - c * fCx + s * fCy, s, c, fCy - s * fCx - c * fCy);
        cv::Mat theirs;
        cv::warpAffine(src, theirs, m, src.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
        auto inside = [&](int x, int y) {
            const double sx = c * (x - fCx) - s * (y - fCy) + fCx;
            const double sy = s * (x - fCx) + c * (y - fCy) + fCy;
            return sx >= 0.5 && sx < w - 1.5 && sy >= 0.5 && sy < h - 1.5;
        };
        EXPECT_EQ(countFar(ours, theirs, 2, inside), 0) << fAngle;
    }
}

TEST(ToneToolsOpenCV, FlipAndSubtractMatchFlipAndAbsdiff)
{
    const cv::Mat a = smoothPicture(61, 37, 4);
    const cv::Mat b = smoothPicture(61, 37, 5);
    for (bool bHorizontal : {false, true})
    {
        cv::Mat ours = a.clone(), theirs;
        ToneTools::flip(ours.data, a.cols, a.rows, bHorizontal);
        cv::flip(a, theirs, bHorizontal ? 1 : 0);
        EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0);
    }
    cv::Mat ours(a.size(), CV_8UC1), theirs;
    ToneTools::subtract(ours.data, a.data, b.data, a.cols, a.cols, a.rows, nullptr);
    cv::absdiff(a, b, theirs);
    EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0);
}

#endif
