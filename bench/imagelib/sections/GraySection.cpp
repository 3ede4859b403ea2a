// Gray resampling and warps of ToneTools (resize, thumbnail, perspective warp,
// rotation, flip), the Otsu threshold and the absolute difference.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchCommon.h"
#include "ToneTools.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

#ifdef LUMO_BENCH_OPENCV
// Builds a Mat header over a Bytes buffer without copying, with a row step of w. It stays valid
// only while the buffer lives. The const_cast exists because Mat takes a non-const pointer; the
// callers only read through it.
cv::Mat wrap(const Bytes& b, int w, int h)
{
    return cv::Mat(h, w, CV_8UC1, const_cast<unsigned char*>(b.data()), static_cast<size_t>(w));
}
#endif

void runOtsuAndDifference(const Bytes& gray)
{
    {
        int nOurs = 0;
        // getOTSU returns the threshold level as an int.
        const double dOurs = timeIt([&] { nOurs = Nivo::ToneTools::getOTSU(gray.data(), WIDTH, HEIGHT, nullptr); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cDst;
        double dT = 0;
        // With THRESH_OTSU the given threshold of 0 is ignored, and the return value is the level
        // OpenCV chose; the binary picture in cDst goes unused.
        dTheirs = timeIt([&] { dT = cv::threshold(wrap(gray, WIDTH, HEIGHT), cDst, 0, 255, cv::THRESH_OTSU); });
        strAgreement = "threshold " + std::to_string(nOurs) + " vs " + std::to_string(static_cast<int>(dT));
#endif
        printRow("Otsu (getOTSU / THRESH_OTSU)", dOurs, dTheirs, strAgreement);
    }
    {
        // other is the scene reversed pixel by pixel (turned by 180 degrees), so the difference is
        // nonzero over most of the picture.
        Bytes other(gray.size());
        for (size_t i = 0; i < gray.size(); ++i)
            other[i] = gray[gray.size() - 1 - i];
        Bytes dst(gray.size());
        const double dOurs = timeIt(
            [&] { Nivo::ToneTools::subtract(dst.data(), gray.data(), other.data(), WIDTH, WIDTH, HEIGHT, nullptr); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::absdiff(wrap(gray, WIDTH, HEIGHT), wrap(other, WIDTH, HEIGHT), cDst); });
        // The difference is expected to be identical, so the tolerance is 0.
        strAgreement = describe(compare(dst.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 0), 0);
#endif
        printRow("subtract / absdiff", dOurs, dTheirs, strAgreement);
    }
}

// scaleTwoLinear by nNum / nDen. It samples (x / dw x sw); OpenCV's resize
// samples pixel centres (and takes a whole halving as an area reduction), so
// the agreement is taken against warpAffine with the library's map.
void runScaleRow(const Bytes& gray, int nNum, int nDen, const char* pszName)
{
    const int anSrc[2] = {WIDTH, HEIGHT};
    // Integer division: 1/2 gives WIDTH / 2, and 3/2 gives WIDTH x 3 / 2 truncated.
    const int anDst[2] = {WIDTH * nNum / nDen, HEIGHT * nNum / nDen};
    Bytes dst(static_cast<size_t>(anDst[0]) * anDst[1]);
    const double dOurs = timeIt([&] { Nivo::ToneTools::scaleTwoLinear(dst.data(), gray.data(), anDst, anSrc, false); });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    cv::Mat cDst;
    dTheirs = timeIt(
        [&] { cv::resize(wrap(gray, WIDTH, HEIGHT), cDst, cv::Size(anDst[0], anDst[1]), 0, 0, cv::INTER_LINEAR); });
    cv::Mat cSame;
    // With WARP_INVERSE_MAP, destination (x, y) reads the source at (dStep·x, dStep·y), the same
    // grid as the library's x / dw x sw. For example, halving gives dStep 2, so destination column
    // 10 reads source column 20; at 3/2, dStep is about 0.667.
    const double dStep = static_cast<double>(nDen) / nNum;
    const cv::Mat m = (cv::Mat_<double>(2, 3) << dStep, 0, 0, 0, dStep, 0);
    // This warp is timed separately so the note can show OpenCV's speed on the library's own grid.
    const double dSameGrid = timeIt([&] {
        cv::warpAffine(wrap(gray, WIDTH, HEIGHT), cSame, m, cDst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
    });
    // Compares over the full destination size, with a tolerance of 1 for interpolation rounding.
    strAgreement = describe(compare(dst.data(), anDst[0], cSame.data, static_cast<int>(cSame.step), anDst[0],
                                    anDst[1], 1, 2, 1),
                            1, "against warpAffine on the same grid");
#endif
    printRow(pszName, dOurs, dTheirs, strAgreement);
#ifdef LUMO_BENCH_OPENCV
    // The ratio is OpenCV's time over ours, so a value above 1 means the library was faster on the
    // same grid.
    char szNote[96];
    std::snprintf(szNote, sizeof(szNote), "OpenCV warpAffine on the library's grid: %.0f MP/s (ratio %.2f)",
                  megapixelsPerSecond(dSameGrid), dSameGrid / dOurs);
    printNote(szNote);
#endif
}

void runGraySection()
{
    const Bytes& gray = sceneGray();
    runOtsuAndDifference(gray);
    // The source size as {width, height}, the same order as anDst, for the thumbnail call below.
    const int anSrc[2] = {WIDTH, HEIGHT};
    runScaleRow(gray, 1, 2, "scaleTwoLinear 1/2 / resize linear");
    runScaleRow(gray, 3, 2, "scaleTwoLinear 3/2 / resize linear");
    {
        // A quarter-size thumbnail against INTER_AREA, which averages each 4 x 4 block; a
        // tolerance of 1 covers rounding against truncation.
        const int anDst[2] = {WIDTH / 4, HEIGHT / 4};
        Bytes dst(static_cast<size_t>(anDst[0]) * anDst[1]);
        const double dOurs = timeIt([&] { Nivo::ToneTools::makeThumb(dst.data(), gray.data(), anDst, anSrc, false); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cDst;
        dTheirs = timeIt(
            [&] { cv::resize(wrap(gray, WIDTH, HEIGHT), cDst, cv::Size(anDst[0], anDst[1]), 0, 0, cv::INTER_AREA); });
        strAgreement = describe(compare(dst.data(), anDst[0], cDst.data, static_cast<int>(cDst.step), anDst[0], anDst[1], 1, 0, 1), 1,
                                "OpenCV rounds the means, the library truncates");
#endif
        printRow("makeThumb 1/4 / resize area", dOurs, dTheirs, strAgreement);
    }
    {
        // A mild perspective that keeps most of the picture inside.
        const double adFwd[9] = {0.97, 0.05, 40.0, -0.04, 1.01, 30.0, 0.00002, -0.00001, 1.0}; // row-major
        float afM[9];
        // Transposes the row-major matrix into afM, so the library receives it column by column.
        // For example, afM[1] = adFwd[3] = -0.04.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                afM[3 * c + r] = static_cast<float>(adFwd[3 * r + c]);
        // dst starts at 0, so pixels the warp leaves unwritten stay 0. This matches cDst, which is
        // also filled with 0, because BORDER_TRANSPARENT leaves destination pixels that map
        // outside the source untouched.
        Bytes dst(gray.size(), 0);
        const double dOurs =
            timeIt([&] { Nivo::ToneTools::transform(dst.data(), gray.data(), WIDTH, HEIGHT, afM, false); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        // Without WARP_INVERSE_MAP, warpPerspective takes adFwd as the source-to-destination map
        // and inverts it itself.
        const cv::Mat cFwd(3, 3, CV_64F, const_cast<double*>(adFwd));
        cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1, cv::Scalar(0));
        dTheirs = timeIt([&] {
            cv::warpPerspective(wrap(gray, WIDTH, HEIGHT), cDst, cFwd, cDst.size(), cv::INTER_LINEAR,
                                cv::BORDER_TRANSPARENT);
        });
        // A 60-pixel border is left out, and differences up to 2 are accepted.
        strAgreement = describe(compare(dst.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 60, 2), 2,
                                "OpenCV interpolates in fixed point");
#endif
        printRow("transform / warpPerspective", dOurs, dTheirs, strAgreement);
    }
    {
        const float fAngle = 17.0f;
        const float fCx = WIDTH / 2.0f;
        const float fCy = HEIGHT / 2.0f;
        Bytes dst(gray.size());
        const double dOurs = timeIt(
            [&] { Nivo::ToneTools::rotate(dst.data(), gray.data(), WIDTH, HEIGHT, fAngle, fCx, fCy, 0); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        // The angle is negated and converted to radians. The translation keeps (fCx, fCy) fixed:
        // at x = fCx, y = fCy the first row gives c·fCx - s·fCy + fCx - c·fCx + s·fCy = fCx. With
        // WARP_INVERSE_MAP, m maps destination to source.
        const double a = -fAngle / 180.0 * 3.1415926;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const cv::Mat m = (cv::Mat_<double>(2, 3) << c, -s, fCx - c * fCx + s * fCy, s, c, fCy - s * fCx - c * fCy);
        cv::Mat cDst;
        dTheirs = timeIt([&] {
            cv::warpAffine(wrap(gray, WIDTH, HEIGHT), cDst, m, cv::Size(WIDTH, HEIGHT),
                           cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
        });
        strAgreement = describe(compare(dst.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 2, 2), 2,
                                "corners outside the source differ at their edge");
#endif
        printRow("rotate 17 / warpAffine", dOurs, dTheirs, strAgreement);
        // rotateFast writes into the same dst. Its row gets only a note, no pixel comparison.
        const double dFast = timeIt(
            [&] { Nivo::ToneTools::rotateFast(dst.data(), gray.data(), WIDTH, HEIGHT, fAngle, fCx, fCy, 0); });
        double dFastTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
        dFastTheirs = timeIt([&] {
            cv::warpAffine(wrap(gray, WIDTH, HEIGHT), cDst, m, cv::Size(WIDTH, HEIGHT),
                           cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
        });
#endif
        printRow("rotateFast 17 / warpAffine nearest", dFast, dFastTheirs,
                 "truncated against rounded positions");
    }
    {
        // flip works in place, so it gets a copy of the scene rather than the scene itself.
        Bytes work = gray;
        const double dOurs = timeIt([&] { Nivo::ToneTools::flip(work.data(), WIDTH, HEIGHT, true); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        // clone gives OpenCV its own copy to flip in place, leaving the scene untouched.
        cv::Mat cWork = wrap(gray, WIDTH, HEIGHT).clone();
        // Flip code 1 mirrors around the vertical axis, left to right.
        dTheirs = timeIt([&] { cv::flip(cWork, cWork, 1); });
        // Both flipped an odd number of times (one warming call and the timed runs).
        strAgreement = describe(compare(work.data(), WIDTH, cWork.data, static_cast<int>(cWork.step), 1, 0, 0), 0);
#endif
        printRow("flip mirror / flip 1", dOurs, dTheirs, strAgreement);
        // This flips the already mirrored copy upside down; only the times are compared.
        const double dOursV = timeIt([&] { Nivo::ToneTools::flip(work.data(), WIDTH, HEIGHT, false); });
        double dTheirsV = 0;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cOut;
        // Flip code 0 turns the picture around the horizontal axis, writing into a separate Mat.
        dTheirsV = timeIt([&] { cv::flip(cWork, cOut, 0); });
#endif
        printRow("flip upside down / flip 0", dOursV, dTheirsV, "OpenCV to a second picture, the library in place");
    }
}

// Registers this section under the name "gray".
const SectionRegistrar s_cRegistrar("gray", &runGraySection);

} // namespace
