// The median, box blur and Gaussian against OpenCV's imgproc with a repeated
// border. The median is the same job: equal bytes everywhere. The box blur and
// the Gaussian truncate after each of their two passes where OpenCV keeps the
// first pass exact and rounds once, so they agree within 2 levels.
#ifdef LUMO_TEST_OPENCV

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "DeNoise.h"
#include "DenoiseReference.h"

using Nivo::DeNoise;

namespace {

// Noise over waves, so that neighbours are alike but not equal.
cv::Mat testPicture(int w, int h, unsigned int nSeed)
{
    const DenoiseRef::Bytes noise = DenoiseRef::randomBytes(size_t(w) * h, nSeed, 0, 40);
    cv::Mat m(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            m.at<unsigned char>(y, x) =
                (unsigned char)(100 + 50 * std::sin(x * 0.13) * std::cos(y * 0.07) + noise[size_t(y) * w + x]);
        }
    }
    return m;
}

int maxDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double d = 0;
    cv::minMaxLoc(diff, nullptr, &d);
    return int(d);
}

} // namespace

TEST(DenoiseOpenCV, MedianEqualsMedianBlur)
{
    for (int r : {1, 2, 3, 5})
    {
        const cv::Mat src = testPicture(97, 61, unsigned(r));
        cv::Mat ours = src.clone();
        std::vector<char> work(src.total());
        DeNoise::MiddleValueGray(work.data(), ours.data, src.cols, src.rows, r);
        cv::Mat theirs;
        cv::medianBlur(src, theirs, 2 * r + 1);
        EXPECT_EQ(0, maxDifference(ours, theirs)) << "r " << r;
    }
}

TEST(DenoiseOpenCV, BoxBlurWithinTwoLevelsOfBlur)
{
    for (int r : {1, 2, 5})
    {
        const cv::Mat src = testPicture(103, 77, unsigned(10 + r));
        cv::Mat ours = src.clone();
        DeNoise::FastBlurGray(ours.data, src.cols, src.cols, src.rows, r);
        cv::Mat theirs;
        cv::blur(src, theirs, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        EXPECT_LE(maxDifference(ours, theirs), 2) << "r " << r;
    }
}

TEST(DenoiseOpenCV, GaussianWithinTwoLevelsOfGaussianBlurInside)
{
    for (float sigma : {0.8f, 1.5f, 3.0f})
    {
        const cv::Mat src = testPicture(120, 90, unsigned(20 + sigma * 10));
        cv::Mat ours = src.clone();
        std::vector<unsigned char> work(src.total());
        DeNoise::GaussianSmoothGray(work.data(), ours.data, src.cols, src.rows, sigma, false);
        const int n = int(2 * std::ceil(3 * sigma) + 1);
        cv::Mat theirs;
        cv::GaussianBlur(src, theirs, cv::Size(n, n), sigma, sigma, cv::BORDER_REPLICATE);
        // Inside: OpenCV repeats the edge where the library renormalises its taps.
        const cv::Rect inside(n / 2, n / 2, src.cols - 2 * (n / 2), src.rows - 2 * (n / 2));
        EXPECT_LE(maxDifference(ours(inside), theirs(inside)), 2) << "sigma " << sigma;
    }
}

#endif
