// Image alignment on the scene: the two-point alignment (two object searches
// and one warp of the whole picture) against warpAffine of the same pose,
// and the template alignment (coarse-to-fine correlation search in a region,
// then the warp) against matchTemplate (TM_CCOEFF_NORMED) + minMaxLoc +
// warpAffine. OpenCV correlates in the frequency domain, which the library's
// truncated means and deviation floor rule out: that ratio compares
// different work. Each row times a fresh copy of the scene per call.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchCommon.h"
#include "Rectify.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

// The scene with two bright squares (object points of the two-point search).
Bytes sceneWithMarks()
{
    Bytes g = sceneGray();
    for (int y = -12; y < 12; ++y)
        for (int x = -12; x < 12; ++x)
        {
            g[static_cast<size_t>(400 + y) * WIDTH + 503 + x] = 255;
            g[static_cast<size_t>(1500 + y) * WIDTH + 2104 + x] = 255;
        }
    return g;
}

void benchTwoPoint()
{
    const Bytes src = sceneWithMarks();
    Bytes img = src;
    const double dOurs = timeIt([&] {
        std::memcpy(img.data(), src.data(), src.size());
        Nivo::Rectify::rectifyGray8With2PointThreshold(img.data(), WIDTH, HEIGHT, 400, 300, 200, 200, 2000, 1400,
                                                       200, 200, 200, false, 0, 0, 1.0f, false, false);
    });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    // The same pose, from the library's Common form, warped by OpenCV.
    Bytes work(2 * 200 * 200);
    double m[9];
    Nivo::Rectify::rectifyGray8With2PointCommon(work.data(), src.data(), WIDTH, HEIGHT, 400, 300, 200, 200, 2000,
                                                1400, 200, 200, 200, false, 0, 0, 1.0f, false, m);
    const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(src.data()));
    const cv::Mat cM = (cv::Mat_<double>(2, 3) << m[0], m[3], m[6], m[1], m[4], m[7]);
    cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
    dTheirs = timeIt([&] { cv::warpAffine(cSrc, cDst, cM, cDst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0); });
    strAgreement = describe(compare(img.data(), WIDTH, cDst.data, WIDTH, 1, 4, 1), 1, "copy of the scene included");
#endif
    printRow("rectifyGray8With2PointThreshold (warpAffine)", dOurs, dTheirs, strAgreement);
}

void benchTemplate()
{
    // A random texture: on the smooth scene every deviation lies within the
    // correlation's floor of 5 and every placement scores alike.
    const Bytes ref = randomBytes(static_cast<size_t>(WIDTH) * HEIGHT, 7);
    // Template 64 x 64 at the centre of the region (1000, 700, 400, 400);
    // the picture is the texture shifted by (5, -3).
    Bytes tmpl(64 * 64);
    for (int y = 0; y < 64; ++y)
        std::memcpy(&tmpl[static_cast<size_t>(y) * 64], &ref[static_cast<size_t>(900 - 32 + y) * WIDTH + 1200 - 32],
                    64);
    Bytes src(ref.size(), 0);
    for (int y = 0; y + 3 < HEIGHT; ++y)
        std::memcpy(&src[static_cast<size_t>(y) * WIDTH + 5], &ref[static_cast<size_t>(y + 3) * WIDTH], WIDTH - 5);
    Bytes img = src;
    float fScore = 0;
    const double dOurs = timeIt([&] {
        std::memcpy(img.data(), src.data(), src.size());
        fScore = Nivo::Rectify::rectifyGray8WithMatch(1, img.data(), WIDTH, HEIGHT, 1000, 700, 400, 400, tmpl.data(),
                                                      64, 64, 0, 0, 0.0f, 2, 0, false);
    });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, src.data());
    const cv::Mat cTmpl(64, 64, CV_8UC1, tmpl.data());
    cv::Mat cResult;
    cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
    cv::Point cMax;
    dTheirs = timeIt([&] {
        cv::matchTemplate(cSrc(cv::Rect(1000, 700, 400, 400)), cTmpl, cResult, cv::TM_CCOEFF_NORMED);
        double dMax = 0;
        cv::minMaxLoc(cResult, nullptr, &dMax, nullptr, &cMax);
        const double dx = 1200 - (1000 + cMax.x + 32), dy = 900 - (700 + cMax.y + 32);
        const cv::Mat cM = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
        cv::warpAffine(cSrc, cDst, cM, cDst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    });
    Bytes work(3 * (static_cast<size_t>(WIDTH) * HEIGHT + 64 * 64));
    double m[9];
    Nivo::Rectify::rectifyGray8WithMatchCommon(1, work.data(), src.data(), WIDTH, HEIGHT, 1000, 700, 400, 400,
                                               tmpl.data(), 64, 64, 0, 0, 0.0f, m, 2, 0, false);
    char ach[200];
    std::snprintf(ach, sizeof(ach),
                  "score %.3f, shift (%g, %g) vs OpenCV (%d, %d); frequency-domain correlation on OpenCV's side; ",
                  fScore, m[6], m[7], 1200 - (1000 + cMax.x + 32), 900 - (700 + cMax.y + 32));
    strAgreement = ach + describe(compare(img.data(), WIDTH, cDst.data, WIDTH, 1, 8, 0), 0);
#endif
    printRow("rectifyGray8WithMatch (matchTemplate+warpAffine)", dOurs, dTheirs, strAgreement);
}

void runAlignSection()
{
    benchTwoPoint();
    benchTemplate();
}

const SectionRegistrar s_cRegistrar("align", &runAlignSection);

} // namespace
