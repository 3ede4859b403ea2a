// Back-projections and pattern scores. The correlation map of a 64 x 64
// template over a 640 x 480 picture (sample step 1) and the coarse-to-fine
// correlation score against matchTemplate (TM_CCOEFF_NORMED) with minMaxLoc;
// the binary match, containment, histogram map, region hash and turned binary
// search alone (OpenCV has no such job). The MP/s columns are the picture's
// megapixels over the time of one call; the notes give the times.
#include <cstdio>
#include <string>

#include "BenchCommon.h"
#include "PatternMatch.h"
#include "PictureMatch.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;
using Nivo::PatternMatch;
using Nivo::PictureMatch;

// W and H size every picture in this file, and peakOf walks exactly W x H entries, so any map
// handed to it must have been allocated as W * H bytes.
constexpr int W = 640;
constexpr int H = 480;
// TX, TY is the top left corner every template is cut from, so a search that finds its own
// template should report a peak at (301, 187).
constexpr int TX = 301;
constexpr int TY = 187;

// Holds the highest map value seen and the template corner it implies; nValue starts at -1 so the
// first pixel of any map, even an all-zero one, replaces it.
struct MapPeak
{
    int nValue = -1;
    int x = 0; // top left corner of the template at the peak
    int y = 0;
};

// Scans row by row and keeps the first of equal values, since only a strictly greater value
// replaces the peak; the map is indexed by template centre, so half the template is taken off,
// e.g. a 64 x 64 peak at centre (333, 219) gives the corner (301, 187).
MapPeak peakOf(const Bytes& map, int tw, int th)
{
    MapPeak p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (map[static_cast<size_t>(y) * W + x] > p.nValue)
                p = MapPeak{map[static_cast<size_t>(y) * W + x], x - tw / 2, y - th / 2};
    return p;
}

// The format receives both times in milliseconds, ours first; a format with a single conversion
// prints only ours, which is how the calls that pass 0 for OpenCV use it.
void note(const char* pszFormat, double dOurs, double dTheirs)
{
    char ach[300];
    std::snprintf(ach, sizeof(ach), pszFormat, dOurs * 1e3, dTheirs * 1e3);
    printNote(ach);
}

// OpenCV is timed once before the loop, and its time and peak text are shared by every row;
// without OpenCV, strTheirs stays empty and dTheirs 0.
void benchCorrelation()
{
    const int tw = 64, th = 64;
    const Bytes img = texturedGray(W, H);
    const Bytes tmpl = cropBytes(img, W, TX, TY, tw, th);
    double dTheirs = 0;
    std::string strTheirs;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cImg(H, W, CV_8UC1, const_cast<unsigned char*>(img.data()));
    const cv::Mat cTmpl(th, tw, CV_8UC1, const_cast<unsigned char*>(tmpl.data()));
    cv::Mat cResult;
    cv::Point cMax;
    double dMax = 0;
    dTheirs = timeIt([&] {
        cv::matchTemplate(cImg, cTmpl, cResult, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(cResult, nullptr, &dMax, nullptr, &cMax);
    });
    char achTheirs[100];
    std::snprintf(achTheirs, sizeof(achTheirs), " vs (%d, %d) %.4f", cMax.x, cMax.y, dMax);
    strTheirs = achTheirs;
#endif

    // One map serves both forms; each call covers the region 0, 0, W, H, so the whole buffer is
    // written before peakOf reads it.
    Bytes map(static_cast<size_t>(W) * H);
    struct Form
    {
        const char* pszRow;
        void (*fn)(unsigned char*, const unsigned char*, int, int, int, int, int, int, const unsigned char*, int, int,
                   const unsigned char*, const unsigned char*, int, int);
    } forms[] = {
        {"ReProjectFromMatch", &PictureMatch::ReProjectFromMatch},
        {"ReProjectFromMatchInteger", &PictureMatch::ReProjectFromMatchInteger},
    };
    // The peak must be read right after each call, because the next form overwrites the same map.
    for (const Form& f : forms)
    {
        const double dOurs = timeIt([&] {
            // Region is the whole picture, no masks, step 1 (every centre, as the note below
            // states).
            f.fn(map.data(), img.data(), W, H, 0, 0, W, H, tmpl.data(), tw, th, nullptr, nullptr, 1, 0);
        });
        const MapPeak p = peakOf(map, tw, th);
        char ach[200];
        std::snprintf(ach, sizeof(ach), "peak (%d, %d) %d/255", p.x, p.y, p.nValue);
        // A char array plus std::string yields a std::string, so the OpenCV text is appended
        // without another buffer.
        printRow(f.pszRow, dOurs, dTheirs, ach + strTheirs);
        char achNote[200];
        std::snprintf(achNote, sizeof(achNote), "%s: %.1f ms; matchTemplate + minMaxLoc %.1f ms", f.pszRow,
                      dOurs * 1e3, dTheirs * 1e3);
        printNote(achNote);
    }
    printNote("64x64 over 640x480, step 1 (every centre); OpenCV correlates in the frequency domain, which the "
              "truncated means and the deviation floor rule out: the ratio compares a spatial sum per placement "
              "with an FFT");

    // The pattern score: levels 2..0, a full map only on the top level.
    float fScore = 0;
    // Only a score comes back, with no position, so this row sets it beside OpenCV's peak value
    // alone.
    const double dOurs = timeIt([&] {
        fScore = PatternMatch::patternMatchGray8WithMatch(img.data(), W, H, tmpl.data(), tw, th, 2, 0, false);
    });
    char ach[200];
    std::snprintf(ach, sizeof(ach), "score %.4f", fScore);
    printRow("patternMatchGray8WithMatch", dOurs, dTheirs, ach + strTheirs);
    note("patternMatchGray8WithMatch (top level 2, step 1): %.2f ms; matchTemplate + minMaxLoc %.2f ms (frequency "
         "domain, see above)",
         dOurs, dTheirs);
}

// Binary forms: the template is cut from the gray picture and reduced to 0/1 with the same 127
// that the calls receive, so it agrees with the scene thresholded the same way at TX, TY.
void benchTwoValued()
{
    const Bytes img = texturedGray(W, H);
    const int tw = 64, th = 48;
    Bytes tmpl = cropBytes(img, W, TX, TY, tw, th);
    // b > 127 evaluates to 0 or 1, so every template byte becomes a flag.
    for (auto& b : tmpl)
        b = b > 127;
    float fScore = 0;
    double dOurs = timeIt([&] {
        fScore = PatternMatch::patternMatchGray8WithMonoMatch(img.data(), W, H, 127, false, false, tmpl.data(), tw, th,
                                                              3, false);
    });
    char ach[200];
    std::snprintf(ach, sizeof(ach), "score %.4f (acceleration 3)", fScore);
    printRow("binary match", dOurs, 0, ach);
    // No OpenCV time exists for this job; the format has one conversion, so the 0 is never
    // printed.
    note("patternMatchGray8WithMonoMatch 64x48 over 640x480, acceleration 3: %.2f ms alone", dOurs, 0);

    dOurs = timeIt([&] {
        fScore = PatternMatch::patternMatchGray8WithMaxContain(false, img.data(), W, H, 127, false, false,
                                                               tmpl.data(), tw, th, 3, false);
    });
    std::snprintf(ach, sizeof(ach), "share %.4f (acceleration 3)", fScore);
    printRow("maximum containment", dOurs, 0, ach);

    // The work buffer is sized by subMonoWorkSize for these exact sizes and allocated outside the
    // timed span, so the time covers the search alone.
    Bytes work(PictureMatch::subMonoWorkSize(W, H, tw, th));
    Bytes mono(img.size());
    // findSubMono takes an already two-valued scene, built here by the same > 127 rule as the
    // template.
    for (size_t i = 0; i < img.size(); ++i)
        mono[i] = img[i] > 127;
    // Filled with x, y and an angle in degrees, as the row prints them.
    float result[3] = {};
    dOurs = timeIt([&] {
        fScore = PictureMatch::findSubMono(work.data(), mono.data(), W, H, tmpl.data(), tw, th, result);
    });
    std::snprintf(ach, sizeof(ach), "(%.0f, %.0f) %.1f deg, %.4f", result[0], result[1], result[2], fScore);
    printRow("findSubMono", dOurs, 0, ach);
}

void benchHistogramAndHash()
{
    const Bytes img = texturedGray(W, H);
    const int tw = 32, th = 32;
    const Bytes tmpl = cropBytes(img, W, TX, TY, tw, th);
    Bytes map(static_cast<size_t>(W) * H);
    // The histogram map is written over the whole picture with 32 bins, as the note below states;
    // the peak is then read in corner form like the correlation maps.
    double dOurs = timeIt([&] {
        PictureMatch::ReProjectFromHistogram(map.data(), img.data(), W, H, 0, 0, W, H, tmpl.data(), nullptr, tw, th,
                                             32, 0.005f, 0);
    });
    const MapPeak p = peakOf(map, tw, th);
    char ach[200];
    std::snprintf(ach, sizeof(ach), "peak (%d, %d) %d/255", p.x, p.y, p.nValue);
    printRow("histogram map", dOurs, 0, ach);
    note("ReProjectFromHistogram 32x32 over 640x480, 32 bins, every centre (sliding window): %.1f ms alone", dOurs,
         0);

    float fSame = 0;
    dOurs = timeIt([&] {
        // The picture is compared with itself over corners 0, 0 and W - 1, H - 1, so the printed
        // value is the score of two identical pictures.
        fSame = PictureMatch::comparePicturePHA(img.data(), W, H, 0, 0, W - 1, H - 1, img.data(), W, H, 0, 0, W - 1,
                                                H - 1);
    });
    std::snprintf(ach, sizeof(ach), "self %.3f", fSame);
    printRow("comparePicturePHA", dOurs, 0, ach);
}

void runProjectionSection()
{
    benchCorrelation();
    benchTwoValued();
    benchHistogramAndHash();
}

// Built during static initialisation; hands the name "projection" and the section function to
// SectionRegistrar.
const SectionRegistrar s_cRegistrar("projection", &runProjectionSection);

} // namespace
