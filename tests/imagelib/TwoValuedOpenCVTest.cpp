// Two-valued operations and region labelling against OpenCV's imgproc where
// both do the same job: regions and their statistics, cross-kernel erosion
// and dilation, the minimum-area rotated rectangle.
#ifdef LUMO_TEST_OPENCV

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FlagProcess.h"
#include "MonoProcess.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Blobs and salt of values 0..200 on 0.
Bytes blobs(int w, int h, unsigned int nSeed)
{
    // 25 ellipses with x radius r and y radius r / sqrt 2, at levels 50..199, then w x h / 20 salt
    // pixels at 0..200.
    std::mt19937 rng(nSeed);
    Bytes img(static_cast<size_t>(w) * h, 0);
    for (int s = 0; s < 25; ++s)
    {
        const unsigned char v = static_cast<unsigned char>(50 + rng() % 150);
        const int cx = static_cast<int>(rng() % w), cy = static_cast<int>(rng() % h);
        const int r = 2 + static_cast<int>(rng() % 20);
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, h - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, w - 1); ++x)
                if ((x - cx) * (x - cx) + 2 * (y - cy) * (y - cy) <= r * r)
                    img[y * w + x] = v;
    }
    for (int k = 0; k < w * h / 20; ++k)
        img[rng() % img.size()] = static_cast<unsigned char>(rng() % 201);
    return img;
}

TEST(TwoValuedOpenCV, GetAreaInfoMatchesConnectedComponentsWithStats)
{
    const int w = 160, h = 120;
    for (unsigned int nSeed = 1; nSeed <= 5; ++nSeed)
    {
        const Bytes img = blobs(w, h, nSeed);
        const int nLow = 100, nHigh = 180;
        // Three shorts per pixel of scratch for the region search.
        std::vector<short> stack(3 * static_cast<size_t>(w) * h);
        const auto v = Nivo::FlagProcess::getAreaInfo<unsigned char>(stack.data(), img.data(), w, h, 1, w * h, nLow,
                                                                      nHigh, true);
        std::vector<std::array<int, 7>> ours;
        for (const auto& a : v)
            ours.push_back({a.nArea, a.nMaxY, a.nMinY, a.nMinX, a.nMaxX, a.nCenterX, a.nCenterY});
        // Regions must come back in ascending order of area.
        for (size_t i = 1; i < ours.size(); ++i)
            EXPECT_LE(ours[i - 1][0], ours[i][0]);

        cv::Mat cIn(h, w, CV_8UC1, const_cast<unsigned char*>(img.data()));
        cv::Mat cMask;
        // inRange includes both bounds, so 100..180 inclusive, as passed to getAreaInfo.
        cv::inRange(cIn, cv::Scalar(nLow), cv::Scalar(nHigh), cMask);
        cv::Mat cLabels, cStats, cCentroids;
        // 4-connectivity. Label 0 is the background and is skipped below.
        const int n = cv::connectedComponentsWithStats(cMask, cLabels, cStats, cCentroids, 4, CV_32S);
        std::vector<std::array<int, 7>> theirs;
        for (int i = 1; i < n; ++i)
        {
            const int x = cStats.at<int>(i, cv::CC_STAT_LEFT), y = cStats.at<int>(i, cv::CC_STAT_TOP);
            // The maximum row and column are inclusive: top + height - 1. Centroids are truncated
            // to int as in the library's fields.
            theirs.push_back({cStats.at<int>(i, cv::CC_STAT_AREA), y + cStats.at<int>(i, cv::CC_STAT_HEIGHT) - 1, y,
                              x, x + cStats.at<int>(i, cv::CC_STAT_WIDTH) - 1,
                              static_cast<int>(cCentroids.at<double>(i, 0)),
                              static_cast<int>(cCentroids.at<double>(i, 1))});
        }
        // The two orders of regions differ, so both sets are sorted as tuples before comparing.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        // More than 20 regions, so the comparison is not trivially passed by a near-empty image.
        EXPECT_GT(theirs.size(), 20u);
        EXPECT_EQ(theirs, ours) << "seed " << nSeed;
    }
}

TEST(TwoValuedOpenCV, ErodeAndExpandMatchCrossKernelErodeAndDilate)
{
    const int w = 150, h = 110;
    const cv::Mat cCross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
    for (unsigned int nSeed = 1; nSeed <= 4; ++nSeed)
    {
        Bytes mono = blobs(w, h, nSeed * 3);
        for (auto& v : mono)
            v = v > 90 ? 1 : 0;
        const cv::Mat cIn(h, w, CV_8UC1, mono.data());
        for (int nTimes = 1; nTimes <= 3; ++nTimes)
        {
            Bytes eroded(mono), expanded(mono);
            std::vector<short> stack(3 * static_cast<size_t>(w) * h);
            // Both calls repeat a cross step nTimes, like OpenCV's iterations argument with a 3 x
            // 3 cross.
            Nivo::FlagProcess::erode<unsigned char>(stack.data(), eroded.data(), w, h, nTimes, 0, nullptr);
            Nivo::FlagProcess::expand<unsigned char>(stack.data(), expanded.data(), w, h, nTimes, 0, 1, nullptr);
            cv::Mat cEroded, cDilated;
            // Outside the picture counts as background on both sides.
            cv::erode(cIn, cEroded, cCross, cv::Point(-1, -1), nTimes, cv::BORDER_CONSTANT, cv::Scalar(0));
            cv::dilate(cIn, cDilated, cCross, cv::Point(-1, -1), nTimes, cv::BORDER_CONSTANT, cv::Scalar(0));
            EXPECT_EQ(Bytes(cEroded.data, cEroded.data + w * h), eroded) << nSeed << " times " << nTimes;
            EXPECT_EQ(Bytes(cDilated.data, cDilated.data + w * h), expanded) << nSeed << " times " << nTimes;
        }
    }
}

// The angle of a rectangle modulo 90 degrees.
float orientation(float fDegrees)
{
    // Folds into [0, 90), so conventions that differ by multiples of 90 match. For example, -30
    // becomes 60 and 121 becomes 31.
    float f = std::fmod(fDegrees, 90.0f);
    return f < 0 ? f + 90.0f : f;
}

TEST(TwoValuedOpenCV, BoundBoxMatchesMinAreaRectWithinADegreeAndAPixel)
{
    const int w = 200, h = 160;
    for (const float fDegrees : {0.0f, 8.0f, 17.5f, 30.0f, 45.0f, 62.0f, 80.0f, 121.0f})
    {
        const float fRad = fDegrees / 180.0f * 3.14159265f;
        const float c = std::cos(fRad), s = std::sin(fRad);
        const float fHalfW = 45.0f, fHalfH = 18.0f, cx = 100.0f, cy = 80.0f;
        int anCorners[4][2];
        // Half sizes 45 and 18 give a 90 x 36 rectangle about (100, 80). Its corners are rotated
        // and then rounded to pixels.
        const float afU[4] = {-fHalfW, fHalfW, fHalfW, -fHalfW}, afV[4] = {-fHalfH, -fHalfH, fHalfH, fHalfH};
        for (int i = 0; i < 4; ++i)
        {
            anCorners[i][0] = static_cast<int>(std::lround(cx + c * afU[i] - s * afV[i]));
            anCorners[i][1] = static_cast<int>(std::lround(cy + s * afU[i] + c * afV[i]));
        }
        Bytes mono(static_cast<size_t>(w) * h);
        std::vector<short> stack(2 * static_cast<size_t>(w) * h);
        Nivo::MonoProcess::fillRect(stack.data(), mono.data(), w, h, anCorners);
        float afCentre[2], afSize[2], fAngle;
        Nivo::MonoProcess::findBoundBox(stack.data(), mono.data(), w, h, afCentre, afSize, fAngle);

        cv::Mat cIn(h, w, CV_8UC1, mono.data());
        std::vector<std::vector<cv::Point>> vContours;
        cv::findContours(cIn.clone(), vContours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        // The filled rectangle must form exactly one outer contour.
        ASSERT_EQ(1u, vContours.size()) << fDegrees;
        const cv::RotatedRect cBox = cv::minAreaRect(vContours[0]);

        EXPECT_NEAR(cBox.center.x, afCentre[0], 1.0f) << fDegrees;
        EXPECT_NEAR(cBox.center.y, afCentre[1], 1.0f) << fDegrees;
        // Width and height are compared sorted, since the two sides may name them the other way
        // round.
        float afOurs[2] = {std::min(afSize[0], afSize[1]), std::max(afSize[0], afSize[1])};
        float afTheirs[2] = {std::min(cBox.size.width, cBox.size.height),
                             std::max(cBox.size.width, cBox.size.height)};
        EXPECT_NEAR(afTheirs[0], afOurs[0], 1.0f) << fDegrees;
        EXPECT_NEAR(afTheirs[1], afOurs[1], 1.0f) << fDegrees;
        float fDiff = std::fabs(orientation(fAngle) - orientation(cBox.angle));
        // Takes the shorter way around the 90-degree fold. For example, 89.5 against 0.3 differs
        // by 89.2, which counts as 0.8.
        fDiff = std::min(fDiff, 90.0f - fDiff);
        EXPECT_LE(fDiff, 1.0f) << fDegrees << ": " << fAngle << " vs " << cBox.angle;
    }
}

} // namespace

#endif
