// The back-projection step's maps over a whole 640 x 480 picture with a
// 32 x 32 template: correlation (type 0) against matchTemplate
// TM_CCOEFF_NORMED, binary match (type 2) against TM_CCORR on 0/1 pictures,
// at AccDeg 0 and 2 (every and every 4th template row and column). The step's
// map is one library call per window (the step adds one copy of the map), so
// the calls are timed here as the step makes them. The MP/s columns are the
// picture's megapixels over one call; the notes give the times.
#include <cmath>
#include <cstdio>
#include <string>

#include "BenchCommon.h"
#include "PictureMatch.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;
using Nivo::PictureMatch;

constexpr int W = 640;
constexpr int H = 480;
constexpr int T = 32;
constexpr int TX = 301;
constexpr int TY = 187;

// Largest difference between the map at the template centres and 255 x the
// OpenCV score of the same placement (template corner = centre - 16).
std::string agreement(const Bytes& map, const float* pfScores, int nScoreStride, bool bAbsolute)
{
    int nMax = 0;
    long long nOver = 0;
    for (int y = T / 2; y < H - 1 - T / 2; ++y)
        for (int x = T / 2; x < W - 1 - T / 2; ++x)
        {
            const float r = pfScores[static_cast<size_t>(y - T / 2) * nScoreStride + (x - T / 2)];
            const int nTheirs = static_cast<int>(255.0f * (bAbsolute ? std::fabs(r) : r));
            const int d = std::abs(nTheirs - map[static_cast<size_t>(y) * W + x]);
            nMax = std::max(nMax, d);
            nOver += d > 2;
        }
    char ach[120];
    std::snprintf(ach, sizeof(ach), "max difference %d, beyond +-2: %lld", nMax, nOver);
    return ach;
}

void benchType(int nType, int nAccDeg)
{
    Bytes img = texturedGray(W, H);
    if (nType == 2)
        for (auto& b : img)
            b = b > 127 ? 1 : 0;
    const Bytes tmpl = cropBytes(img, W, TX, TY, T, T);
    const int nStep = 1 << nAccDeg;
    Bytes map(static_cast<size_t>(W) * H);
    const double dOurs = timeIt([&] {
        if (nType == 0)
            PictureMatch::ReProjectFromMatchInteger(map.data(), img.data(), W, H, 0, 0, W, H, tmpl.data(), T, T,
                                                    nullptr, nullptr, nStep, 0);
        else
            PictureMatch::ReProjectFromMonoMatch(map.data(), img.data(), W, H, 0, 0, W, H, tmpl.data(), T, T, nullptr,
                                                 nullptr, nStep, 0);
    });
    double dTheirs = 0;
    std::string strAgreement = "OpenCV has no sampled form";
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cImg(H, W, CV_8UC1, img.data());
    const cv::Mat cTmpl(T, T, CV_8UC1, const_cast<unsigned char*>(tmpl.data()));
    cv::Mat cResult;
    const int nMethod = nType == 0 ? cv::TM_CCOEFF_NORMED : cv::TM_CCORR;
    dTheirs = timeIt([&] { cv::matchTemplate(cImg, cTmpl, cResult, nMethod); });
    if (nType == 0 && nAccDeg == 0)
        strAgreement = agreement(map, cResult.ptr<float>(), static_cast<int>(cResult.step1()), true);
    else if (nType == 2)
        strAgreement = "TM_CCORR gives the intersection only; the overlap ratio is checked in the reference test";
#endif
    char achRow[80];
    std::snprintf(achRow, sizeof(achRow), "BackMap type %d AccDeg %d / matchTemplate", nType, nAccDeg);
    printRow(achRow, dOurs, dTheirs, strAgreement);
    char ach[200];
    std::snprintf(ach, sizeof(ach), "640x480, 32x32: library %.2f ms, OpenCV %s %.2f ms, time ratio %.2f",
                  dOurs * 1e3, nType == 0 ? "TM_CCOEFF_NORMED" : "TM_CCORR", dTheirs * 1e3,
                  dTheirs > 0 ? dOurs / dTheirs : 0.0);
    printNote(ach);
}

void runBackMapSection()
{
    for (int nType : {0, 2})
        for (int nAccDeg : {0, 2})
            benchType(nType, nAccDeg);
    printNote("OpenCV correlates in the frequency domain in single precision; the step's correlation map takes "
              "its cross sums at step 1 from double-precision transforms rounded to the exact integers, the sampled "
              "and binary maps add the template's pixels across a row of centres");
}

const SectionRegistrar s_cRegistrar("backmap", &runBackMapSection);

} // namespace
