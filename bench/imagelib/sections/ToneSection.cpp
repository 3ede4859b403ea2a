// Gray tone operations: threshold (MonoProcess::Gray2Mono), gamma and the
// histogram stretch (ToneTools).
#include <cmath>
#include <cstring>

#include "BenchCommon.h"
#include "MonoProcess.h"
#include "ToneTools.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

// Each block times the library and, with OpenCV, the matching call on the same scene, then
// compares the two outputs pixel by pixel.
void runToneSection()
{
    // A reference, not a copy; work is the scratch picture every block writes, so each block must
    // refill or overwrite it fully.
    const Bytes& gray = sceneGray();
    Bytes work(gray.size());
#ifdef LUMO_BENCH_OPENCV
    // Wraps the scene without copying, with a row step of WIDTH bytes, the same layout the library
    // calls receive.
    const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(gray.data()), WIDTH);
#endif
    {
        // 1 where v > 128: Gray2Mono over 129..255 against a binary threshold to 1.
        const double dOurs = timeIt(
            [&] { Nivo::MonoProcess::Gray2Mono(gray.data(), work.data(), WIDTH, HEIGHT, 129, 255, false, nullptr); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::threshold(cSrc, cDst, 128, 1, cv::THRESH_BINARY); });
        // The library's rows are WIDTH bytes apart while OpenCV's follow cDst.step, so both
        // strides are passed to the comparison.
        strAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 0), 0);
#endif
        printRow("threshold (Gray2Mono)", dOurs, dTheirs, strAgreement);
    }
    {
        // In place on a fresh copy on both sides.
        const float fGamma = 0.45f;
        const double dOurs = timeIt([&] {
            // The copy sits inside the timed span because gamma works in place; OpenCV's side also
            // copies first, so both times include it.
            std::memcpy(work.data(), gray.data(), work.size());
            Nivo::ToneTools::gamma(work.data(), WIDTH, WIDTH, HEIGHT, fGamma);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cTable(1, 256, CV_8UC1);
        for (int i = 0; i < 256; ++i)
        {
            // Entry i is the truncated (i / 255)^0.45 * 255, e.g. i = 64 gives 0.25098^0.45 =
            // 0.5368, times 255 = 136.9, stored as 136; 0 maps to 0 and 255 to 255.
            const float f = static_cast<float>(i) / 255.0f;
            cTable.data[i] = static_cast<unsigned char>(
                static_cast<int>(std::pow(static_cast<double>(f), static_cast<double>(fGamma)) * 255.0));
        }
        cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
        dTheirs = timeIt([&] {
            cSrc.copyTo(cDst);
            cv::LUT(cDst, cTable, cDst);
        });
        strAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 0), 0,
                                "OpenCV with the same table");
#endif
        printRow("gamma 0.45 (LUT)", dOurs, dTheirs, strAgreement);
    }
    {
        // Without cuts the stretch maps the darkest level to 0 and the brightest to 255.
        const double dOurs = timeIt([&] {
            std::memcpy(work.data(), gray.data(), work.size());
            Nivo::ToneTools::fitHistogram(work.data(), WIDTH, HEIGHT, 0.0f, 0.0f, nullptr);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
        dTheirs = timeIt([&] {
            cSrc.copyTo(cDst);
            // NORM_MINMAX sends the smallest value present to 0 and the largest to 255, the same
            // end points as the stretch without cuts.
            cv::normalize(cDst, cDst, 0, 255, cv::NORM_MINMAX);
        });
        strAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 1), 1,
                                "OpenCV rounds, the library truncates");
#endif
        printRow("stretch (fitHistogram)", dOurs, dTheirs, strAgreement);
    }
}

// Registers the section under "tone" during static initialisation.
const SectionRegistrar s_cRegistrar("tone", &runToneSection);

} // namespace
