// The Sobel gradient against OpenCV's imgproc: the library's planes are the
// 3 x 3 Sobel sums divided by 4 with truncation toward zero, so inside the
// one-pixel frame they equal OpenCV's 16-bit Sobel divided the same way.
#ifdef LUMO_TEST_OPENCV

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "Shape.h"

TEST(ShapeOpenCV, SobelQuarterEqualsSobel)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        const int w = 131 + int(seed) * 7, h = 77 + int(seed) * 5;
        std::mt19937 rng(seed);
        cv::Mat src(h, w, CV_8UC1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                src.at<unsigned char>(y, x) = (unsigned char)((seed == 1 ? (x * 3 + y * 5) % 256 : 0) + rng() % 256);
        std::vector<short> gx(size_t(w) * h), gy(size_t(w) * h);
        Nivo::Shape::countGradientSobel(gx.data(), gy.data(), src.data, w, h);
        cv::Mat cx, cy;
        cv::Sobel(src, cx, CV_16S, 1, 0, 3);
        cv::Sobel(src, cy, CV_16S, 0, 1, 3);
        int nDiffer = 0;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
            {
                nDiffer += gx[size_t(y) * w + x] != cx.at<short>(y, x) / 4;
                nDiffer += gy[size_t(y) * w + x] != cy.at<short>(y, x) / 4;
            }
        EXPECT_EQ(0, nDiffer) << "seed " << seed;
    }
}

#endif
