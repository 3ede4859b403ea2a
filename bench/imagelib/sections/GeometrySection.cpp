// Fits of GeometryArith on point sets: the least-squares line against
// fitLine, the ellipse fit against fitEllipse. These work on points, not on
// the scene: the MP/s columns are the scene's megapixels over the time of one
// call and mean nothing here; the note under each row gives the time per call,
// and the ratio compares the two sides as elsewhere.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "GeometryArith.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

std::string perCall(double dOurs, double dTheirs, int nPoints)
{
    char ach[160];
    if (dTheirs > 0)
        std::snprintf(ach, sizeof(ach), "%d points: library %.2f us, OpenCV %.2f us a call", nPoints, dOurs * 1e6,
                      dTheirs * 1e6);
    else
        std::snprintf(ach, sizeof(ach), "%d points: library %.2f us a call", nPoints, dOurs * 1e6);
    return ach;
}

// An edge found along the scene's width: one point a column near a gently
// sloping line.
void benchLine()
{
    const int n = WIDTH;
    std::mt19937 cRng(17);
    std::uniform_real_distribution<float> cNoise(-0.5f, 0.5f);
    std::vector<float> v(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        v[2 * i] = static_cast<float>(i);
        v[2 * i + 1] = 0.3f * i + 700.0f + cNoise(cRng);
    }
    double k = 0, b = 0;
    const double dOurs = timeIt([&] { Nivo::GeometryArith::getLine(n, v.data(), k, b); });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cPts(n, 1, CV_32FC2, v.data());
    cv::Vec4f cLine;
    dTheirs = timeIt([&] { cv::fitLine(cPts, cLine, cv::DIST_L2, 0, 0.01, 0.01); });
    const double kCv = static_cast<double>(cLine[1]) / cLine[0];
    char ach[160];
    std::snprintf(ach, sizeof(ach), "slope %.6f vs %.6f (least squares in y vs orthogonal)", k, kCv);
    strAgreement = ach;
#endif
    printRow("getLine (fitLine L2)", dOurs, dTheirs, strAgreement);
    printNote(perCall(dOurs, dTheirs, n));
}

void benchEllipse()
{
    const int n = 1000;
    std::mt19937 cRng(23);
    std::uniform_real_distribution<float> cNoise(-0.5f, 0.5f);
    std::vector<float> v(2 * static_cast<size_t>(n));
    const double dTurn = 0.6;
    for (int i = 0; i < n; ++i)
    {
        const double t = 2.0 * M_PI * i / n;
        const double x = 300.0 * std::cos(t), y = 180.0 * std::sin(t);
        v[2 * i] = static_cast<float>(1296.0 + x * std::cos(dTurn) - y * std::sin(dTurn)) + cNoise(cRng);
        v[2 * i + 1] = static_cast<float>(972.0 + x * std::sin(dTurn) + y * std::cos(dTurn)) + cNoise(cRng);
    }
    float out[5] = {};
    const double dOurs = timeIt([&] { Nivo::GeometryArith::fitEllipse(v.data(), n, out); });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cPts(n, 1, CV_32FC2, v.data());
    cv::RotatedRect cBox;
    dTheirs = timeIt([&] { cBox = cv::fitEllipse(cPts); });
    char ach[200];
    std::snprintf(ach, sizeof(ach), "centre (%.3f, %.3f) vs (%.3f, %.3f), axes %.3f, %.3f vs %.3f, %.3f", out[0],
                  out[1], cBox.center.x, cBox.center.y, out[2], out[3], std::min(cBox.size.width, cBox.size.height),
                  std::max(cBox.size.width, cBox.size.height));
    strAgreement = ach;
#endif
    printRow("fitEllipse (fitEllipse)", dOurs, dTheirs, strAgreement);
    printNote(perCall(dOurs, dTheirs, n));
}

void runGeometrySection()
{
    benchLine();
    benchEllipse();
}

const SectionRegistrar s_cRegistrar("geometry", &runGeometrySection);

} // namespace
