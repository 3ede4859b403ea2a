// Template matching of PictureMatch. The correlation coefficient taken at
// every placement of a 64 x 64 template over a 640 x 480 part of the scene,
// with the best placement, against matchTemplate (TM_CCOEFF_NORMED) and
// minMaxLoc; and the pose search getRotationGray (1280 x 1024, a 200 x 200
// template, started 3 pixels and 5 degrees off) in milliseconds alone: OpenCV
// has no turned-template search. The MP/s columns are the scene's megapixels
// over the time of one call and mean nothing here; the notes give the times.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "PictureMatch.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;
using Nivo::PictureMatch;

struct Peak
{
    float fScore = -1.0f;
    int x = 0; // top left corner of the best placement
    int y = 0;
};

// Every placement with the whole template inside, row by row; the first of
// equal scores is kept.
template <typename Fn>
Peak scanPlacements(int w, int h, int tw, int th, Fn fnScore)
{
    Peak best;
    for (int y = 0; y + th <= h; ++y)
        for (int x = 0; x + tw <= w; ++x)
        {
            // Column trunc(cx + i - tw / 2) = x + i for an even width.
            const float f = fnScore(x + tw / 2, y + th / 2);
            if (f > best.fScore)
                best = Peak{f, x, y};
        }
    return best;
}

void benchCoefficient()
{
    const int w = 640, h = 480, tw = 64, th = 64;
    const Bytes img = texturedGray(w, h);
    const int tx = 301, ty = 187;
    const Bytes tmpl = cropBytes(img, w, tx, ty, tw, th);
    const long long nPlacements = static_cast<long long>(w - tw + 1) * (h - th + 1);

    struct Form
    {
        const char* pszRow;
        const char* pszName;
        float (*fn)(const unsigned char*, int, int, const unsigned char*, int, int, int, int, int,
                    const unsigned char*, float);
    } forms[] = {
        {"coefficient map", "getRelativeCoefficient", &PictureMatch::getRelativeCoefficient},
        {"coefficient map (integer)", "getRelativeCoefficientInteger", &PictureMatch::getRelativeCoefficientInteger},
    };
    double dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cImg(h, w, CV_8UC1, const_cast<unsigned char*>(img.data()));
    const cv::Mat cTmpl(th, tw, CV_8UC1, const_cast<unsigned char*>(tmpl.data()));
    cv::Mat cResult;
    cv::Point cMax;
    double dMax = 0;
    dTheirs = timeIt([&] {
        cv::matchTemplate(cImg, cTmpl, cResult, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(cResult, nullptr, &dMax, nullptr, &cMax);
    });
#endif
    for (const Form& f : forms)
    {
        Peak cPeak;
        const double dOurs = timeIt([&] {
            cPeak = scanPlacements(w, h, tw, th, [&](int cx, int cy) {
                return f.fn(img.data(), w, h, tmpl.data(), tw, th, cx, cy, 1, nullptr, 0.0f);
            });
        });
        char ach[256];
        std::snprintf(ach, sizeof(ach), "peak (%d, %d) %.4f", cPeak.x, cPeak.y, cPeak.fScore);
        std::string strAgreement = ach;
#ifdef LUMO_BENCH_OPENCV
        std::snprintf(ach, sizeof(ach), " vs (%d, %d) %.4f", cMax.x, cMax.y, dMax);
        strAgreement += ach;
#endif
        printRow(f.pszRow, dOurs, dTheirs, strAgreement);
        char achNote[300];
        std::snprintf(achNote, sizeof(achNote),
                      "%s: %dx%d over %dx%d, %lld placements, step 1: library %.1f ms (%.2f us a placement)%s%.1f ms",
                      f.pszName, tw, th, w, h, nPlacements, dOurs * 1e3, dOurs * 1e6 / static_cast<double>(nPlacements),
                      dTheirs > 0 ? ", OpenCV matchTemplate + minMaxLoc " : "", dTheirs * 1e3);
        printNote(achNote);
    }
    printNote("OpenCV correlates in the frequency domain, which the truncated means (and the deviation floor of the "
              "first form) rule out: the ratio compares a spatial sum per placement with an FFT");

    // One placement on both sides: the template against an image of its own
    // size (OpenCV's result is 1 x 1), the same job.
    const Bytes patch = cropBytes(img, w, tx + 1, ty + 2, tw, th);
    double dTheirsOne = 0;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cPatch(th, tw, CV_8UC1, const_cast<unsigned char*>(patch.data()));
    cv::Mat cOne;
    dTheirsOne = timeIt([&] {
        for (int r = 0; r < 1000; ++r)
            cv::matchTemplate(cPatch, cTmpl, cOne, cv::TM_CCOEFF_NORMED);
    });
#endif
    for (const Form& f : forms)
    {
        float fScore = 0;
        const double dOurs = timeIt([&] {
            for (int r = 0; r < 1000; ++r)
                fScore = f.fn(patch.data(), tw, th, tmpl.data(), tw, th, tw / 2, th / 2, 1, nullptr, 0.0f);
        });
        char ach[200];
        std::snprintf(ach, sizeof(ach), "score %.4f", fScore);
        std::string strAgreement = ach;
#ifdef LUMO_BENCH_OPENCV
        std::snprintf(ach, sizeof(ach), " vs %.4f", cOne.at<float>(0, 0));
        strAgreement += ach;
#endif
        printRow(f.pszRow == forms[0].pszRow ? "coefficient, one placement" : "coefficient int, one place",
                 dOurs, dTheirsOne, strAgreement);
        char achNote[200];
        std::snprintf(achNote, sizeof(achNote), "%s 64x64 at one placement: library %.2f us%s%.2f us a call",
                      f.pszName, dOurs * 1e3, dTheirsOne > 0 ? ", OpenCV matchTemplate " : "", dTheirsOne * 1e3);
        printNote(achNote);
    }
}

void benchRotation()
{
    const int w = 1280, h = 1024, tw = 200, th = 200;
    const Bytes img = cropBytes(sceneGray(), WIDTH, 600, 400, w, h);
    const int x0 = 520, y0 = 410;
    const Bytes tmpl = cropBytes(img, w, x0, y0, tw, th);
    const float fTx = x0 + (tw - 1) * 0.5f, fTy = y0 + (th - 1) * 0.5f;
    Bytes work(PictureMatch::rotationWorkSize(w, h, tw, th));
    PictureMatch::Pose cPose;
    // As the contour matcher refines a candidate: angle step 3, precision
    // 0.05, up to three levels, every second pixel on the sampled levels.
    const double dOurs = timeIt([&] {
        cPose = PictureMatch::getRotationGray(work.data(), img.data(), w, h, tmpl.data(), tw, th, 10.0f, 3.0f, 0.05f, 3,
                                              fTx + 3.0f, fTy - 3.0f, 4, 2, nullptr, 5.0f, true);
    });
    char ach[256];
    std::snprintf(ach, sizeof(ach), "pose (%.2f, %.2f) %.3f deg, score %.4f; match at (%.1f, %.1f) 0 deg", cPose.fX,
                  cPose.fY, cPose.fAngle, cPose.fScore, fTx, fTy);
    printRow("getRotationGray", dOurs, 0, ach);
    std::snprintf(ach, sizeof(ach), "%dx%d template in %dx%d, started 3 px and 5 deg off: %.2f ms a search", tw, th, w,
                  h, dOurs * 1e3);
    printNote(ach);
    printNote("samples are truncated: every centre x in [619.5, 620.5) reads the template's own pixels");
}

void runMatchSection()
{
    benchRotation();
    benchCoefficient();
}

const SectionRegistrar s_cRegistrar("match", &runMatchSection);

} // namespace
