// Filters (DeNoise, PhotoEnhance): Gaussian, median and box blur against
// OpenCV; cleaning, Lucy-Richardson and WLS alone. The library works in place,
// so each timed call on either side starts from a fresh copy of the scene.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "DeNoise.h"
#include "PhotoEnhance.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

#ifdef LUMO_BENCH_OPENCV
// With OpenCV the counterpart maps a source Mat to a destination Mat; without it, a no-argument
// type keeps every call site compiling. Rows left unassigned pass an empty function.
typedef std::function<void(const cv::Mat&, cv::Mat&)> Theirs;
#else
typedef std::function<void()> Theirs;
#endif

// A filter row: ours on a copy of the scene, OpenCV's counterpart (if any)
// from the scene, compared with the given border left out and tolerance.
void filterRow(const std::string& strName, const std::function<void(unsigned char*)>& fnOurs,
               const Theirs& fnTheirs, int nBorder, int nTolerance, const std::string& strNote)
{
    const Bytes& gray = sceneGray();
    // The library filters in place, so the scene is copied into img before every timed call;
    // otherwise each run would filter the previous result. The copy is counted in our time.
    Bytes img(gray.size());
    const double dOurs = timeIt([&] {
        std::memcpy(img.data(), gray.data(), img.size());
        fnOurs(img.data());
    });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    // This wraps the scene without a copy; OpenCV reads from it and writes only into cDst.
    const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(gray.data()), WIDTH);
    cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
    // An empty std::function marks a row with no counterpart. dTheirs then stays 0 and the
    // agreement text stays empty.
    if (fnTheirs)
    {
        dTheirs = timeIt([&] { fnTheirs(cSrc, cDst); });
        // The comparison walks cDst with its own row step, leaves out nBorder pixels at the edges
        // and accepts differences up to nTolerance. Both values come from the row.
        strAgreement = describe(compare(img.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, nBorder,
                                        nTolerance),
                                nTolerance, strNote);
    }
#else
    (void)fnTheirs;
    (void)nBorder;
    (void)nTolerance;
    (void)strNote;
#endif
    printRow(strName.c_str(), dOurs, dTheirs, strAgreement);
}

void runFilterSection()
{
    // These statics are allocated once and kept across calls: 3 bytes per pixel of byte scratch
    // and 5 floats per pixel of float scratch. They are shared by every row below.
    static Bytes s_vWork(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    static std::vector<float> s_vFloatWork(static_cast<size_t>(WIDTH) * HEIGHT * 5);
    // A char view of the same byte scratch, for the calls that take char*.
    char* pchWork = reinterpret_cast<char*>(s_vWork.data());

    for (float fSigma : {1.5f, 3.0f})
    {
        // The comparison with 1.5f is exact because fSigma comes directly from the float literals
        // in the list.
        const std::string strName = "GaussianSmoothGray sigma " + std::string(fSigma == 1.5f ? "1.5" : "3");
        // Kernel size 2 x ceil(3σ) + 1: σ 1.5 gives 2 x 5 + 1 = 11 taps, σ 3 gives 2 x 9 + 1 = 19.
        // Half of that, 5 or 9, is the border left out of the comparison.
        const int nTaps = static_cast<int>(2 * std::ceil(3 * fSigma) + 1);
        Theirs fnTheirs;
#ifdef LUMO_BENCH_OPENCV
        fnTheirs = [fSigma, nTaps](const cv::Mat& s, cv::Mat& d) {
            cv::GaussianBlur(s, d, cv::Size(nTaps, nTaps), fSigma, fSigma, cv::BORDER_REPLICATE);
        };
#endif
        filterRow(
            strName,
            [&](unsigned char* p) {
                Nivo::DeNoise::GaussianSmoothGray(s_vWork.data(), p, WIDTH, HEIGHT, fSigma, false);
            },
            fnTheirs, nTaps / 2, 2, "two truncating passes");
    }
    // Radius r becomes medianBlur's aperture 2r + 1, so 3, 5 and 11. Border 0 and tolerance 0 ask
    // for exact agreement.
    for (int r : {1, 2, 5})
    {
        Theirs fnTheirs;
#ifdef LUMO_BENCH_OPENCV
        fnTheirs = [r](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 2 * r + 1); };
#endif
        filterRow(
            "MiddleValueGray r " + std::to_string(r),
            [&](unsigned char* p) { Nivo::DeNoise::MiddleValueGray(pchWork, p, WIDTH, HEIGHT, r); }, fnTheirs, 0,
            0, "");
    }
    // Box radius r becomes a (2r + 1)-square window, 5 or 11. The comparison leaves out r edge
    // pixels and accepts a difference of 2.
    for (int r : {2, 5})
    {
        Theirs fnTheirs;
#ifdef LUMO_BENCH_OPENCV
        fnTheirs = [r](const cv::Mat& s, cv::Mat& d) {
            cv::blur(s, d, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        };
#endif
        filterRow(
            "FastBlurGray r " + std::to_string(r),
            [&](unsigned char* p) { Nivo::DeNoise::FastBlurGray(p, WIDTH, WIDTH, HEIGHT, r); }, fnTheirs, r, 2,
            "two truncating passes");
    }
    // Operations without an OpenCV counterpart.
    float* pfWork = s_vFloatWork.data();
    // These lambdas capture pchWork and pfWork by value; both point into the static buffers, which
    // outlive the table.
    const struct
    {
        const char* pszName;
        std::function<void(unsigned char*)> fnRun;
    } astAlone[] = {
        {"cleanPhotoGray r 2 level 10",
         [](unsigned char* p) { Nivo::DeNoise::cleanPhotoGray(p, WIDTH, HEIGHT, 2, 10, false); }},
        {"cleanPhotoGray r 10 level 20",
         [](unsigned char* p) { Nivo::DeNoise::cleanPhotoGray(p, WIDTH, HEIGHT, 10, 20, false); }},
        {"LRWithGaussianGray sigma 1.5 r 3, 1 iteration",
         [=](unsigned char* p) {
             Nivo::PhotoEnhance::LRWithGaussianGray(pchWork, p, WIDTH, HEIGHT, 1.5f, 3, 1, false);
         }},
        {"LRWithGaussianGray sigma 3 r 10, 1 iteration",
         [=](unsigned char* p) {
             Nivo::PhotoEnhance::LRWithGaussianGray(pchWork, p, WIDTH, HEIGHT, 3.0f, 10, 1, false);
         }},
        {"EnhanceWlsFilterGray 1 sweep",
         [=](unsigned char* p) {
             Nivo::PhotoEnhance::EnhanceWlsFilterGray(pfWork, p, WIDTH, HEIGHT, 1.2f, 1.0f, 2.0f, 1, false);
         }},
        {"EnhanceWlsFilterGray 10 sweeps",
         [=](unsigned char* p) {
             Nivo::PhotoEnhance::EnhanceWlsFilterGray(pfWork, p, WIDTH, HEIGHT, 1.2f, 1.0f, 2.0f, 10, false);
         }},
    };
    for (const auto& st : astAlone)
    {
        // An empty Theirs() means only our time is printed, with no comparison.
        filterRow(st.pszName, st.fnRun, Theirs(), 0, 0, "");
    }
}

// Registers this section under the name "filter".
const SectionRegistrar s_cRegistrar("filter", &runFilterSection);

} // namespace
