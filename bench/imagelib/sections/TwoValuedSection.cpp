// Two-valued images and region labelling: regions with statistics, region
// fill, cross erosion and dilation, rotated box, and the skeleton and probe
// search (no OpenCV counterpart). The scene thresholded at 128 is the
// two-valued picture.
#include <cstring>
#include <vector>

#include "BenchCommon.h"
#include "FlagProcess.h"
#include "MonoProcess.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

// Gray2Mono over 128..255 marks the pixels in that range with 1, the two-valued scene every test
// here starts from.
Bytes sceneMono()
{
    const Bytes& gray = sceneGray();
    Bytes mono(gray.size());
    Nivo::MonoProcess::Gray2Mono(gray.data(), mono.data(), WIDTH, HEIGHT, 128, 255, false, nullptr);
    return mono;
}

void runTwoValuedSection()
{
    // Built once, outside every timed span; tests whose call changes its input copy it into work
    // first, so mono itself stays the same for all of them.
    const Bytes mono = sceneMono();
    Bytes work(mono.size());
    // Three shorts a pixel of scratch, allocated once and passed to each FlagProcess and
    // MonoProcess call, so none of them allocates inside the timing.
    std::vector<short> stack(3 * mono.size());
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cMono(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(mono.data()), WIDTH);
    // The 3 x 3 cross touches only the four direct neighbours, the same neighbourhood as the
    // 4-connected labelling and fill below.
    const cv::Mat cCross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
#endif
    {
        size_t nOurs = 0;
        const double dOurs = timeIt([&] {
            // Only the number of regions returned is kept, to set beside OpenCV's count.
            nOurs = Nivo::FlagProcess::getAreaInfo<unsigned char>(stack.data(), mono.data(), WIDTH, HEIGHT, 1,
                                                                  WIDTH * HEIGHT, 1, 255, true)
                        .size();
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cLabels, cStats, cCentroids;
        int nTheirs = 0;
        dTheirs = timeIt(
            [&] { nTheirs = cv::connectedComponentsWithStats(cMono, cLabels, cStats, cCentroids, 4, CV_32S) - 1; });
        strAgreement = "regions " + std::to_string(nOurs) + " vs " + std::to_string(nTheirs);
#endif
        printRow("regions (getAreaInfo)", dOurs, dTheirs, strAgreement);
    }
    {
        // The largest background region from the top-left corner, on a fresh copy.
        int nOurs = 0;
        const double dOurs = timeIt([&] {
            // flagArea writes 7 into the region it fills, so each round starts from a fresh copy,
            // otherwise the next fill would start on already marked pixels.
            std::memcpy(work.data(), mono.data(), work.size());
            nOurs = Nivo::FlagProcess::flagArea<unsigned char>(stack.data(), work.data(), WIDTH, HEIGHT, 0, 0, 7,
                                                               nullptr);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cWork;
        int nTheirs = 0;
        dTheirs = timeIt([&] {
            cMono.copyTo(cWork);
            // floodFill returns the number of pixels it changed; zero tolerance and 4-connectivity
            // fill exactly the region of equal value that holds (0, 0).
            nTheirs = cv::floodFill(cWork, cv::Point(0, 0), cv::Scalar(7), nullptr, cv::Scalar(), cv::Scalar(), 4);
        });
        // The pixel counts ride in the label, so a mismatch in filled area shows even where the
        // comparison reports on the pictures alone.
        strAgreement = describe(compare(work.data(), WIDTH, cWork.data, static_cast<int>(cWork.step), 1, 0, 0), 0,
                                "pixels " + std::to_string(nOurs) + " vs " + std::to_string(nTheirs));
#endif
        printRow("region fill (flagArea)", dOurs, dTheirs, strAgreement);
    }
    // Cross-kernel erosion and dilation, 1 and 3 rounds.
    for (const bool bErode : {true, false})
    {
        for (const int nTimes : {1, 3})
        {
            const double dOurs = timeIt([&] {
                // Both operations change the picture, so every round copies mono back first and
                // the 3-round case starts from the same input as the 1-round case.
                std::memcpy(work.data(), mono.data(), work.size());
                if (bErode)
                    Nivo::FlagProcess::erode<unsigned char>(stack.data(), work.data(), WIDTH, HEIGHT, nTimes, 0,
                                                            nullptr);
                else
                    Nivo::FlagProcess::expand<unsigned char>(stack.data(), work.data(), WIDTH, HEIGHT, nTimes, 0, 1,
                                                             nullptr);
            });
            double dTheirs = 0;
            std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
            cv::Mat cDst;
            dTheirs = timeIt([&] {
                cMono.copyTo(cDst);
                if (bErode)
                    cv::erode(cDst, cDst, cCross, cv::Point(-1, -1), nTimes, cv::BORDER_CONSTANT, cv::Scalar(0));
                else
                    cv::dilate(cDst, cDst, cCross, cv::Point(-1, -1), nTimes, cv::BORDER_CONSTANT, cv::Scalar(0));
            });
            strAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 0), 0,
                                    "in place on a fresh copy on both sides");
#endif
            const std::string strName = std::string(bErode ? "erode" : "expand") + " cross x" + std::to_string(nTimes);
            printRow(strName.c_str(), dOurs, dTheirs, strAgreement);
        }
    }
    {
        // The rotated box around everything set.
        float afCentre[2], afSize[2], fAngle = 0;
        // Reads mono directly, with no copy inside the timed span.
        const double dOurs = timeIt([&] {
            Nivo::MonoProcess::findBoundBox(stack.data(), const_cast<unsigned char*>(mono.data()), WIDTH, HEIGHT,
                                            afCentre, afSize, fAngle);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::RotatedRect cBox;
        dTheirs = timeIt([&] {
            std::vector<std::vector<cv::Point>> vContours;
            // OpenCV side: the points of all outer contours are pooled, so minAreaRect boxes every
            // set region at once, like the single box from findBoundBox.
            cv::findContours(cMono, vContours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
            std::vector<cv::Point> vAll;
            for (const auto& v : vContours)
                vAll.insert(vAll.end(), v.begin(), v.end());
            cBox = cv::minAreaRect(vAll);
        });
        // Sizes are truncated to whole pixels, so differences below one pixel do not show.
        strAgreement = "size " + std::to_string(static_cast<int>(afSize[0])) + "x" +
                       std::to_string(static_cast<int>(afSize[1])) + " vs " +
                       std::to_string(static_cast<int>(cBox.size.width)) + "x" +
                       std::to_string(static_cast<int>(cBox.size.height));
#endif
        printRow("rotated box (findBoundBox)", dOurs, dTheirs, strAgreement);
    }
    {
        int nOurs = 0;
        const double dOurs = timeIt([&] {
            std::memcpy(work.data(), mono.data(), work.size());
            // findBone works in place, so work is refilled from mono each round; its return value
            // is printed as the skeleton pixel count.
            nOurs = Nivo::MonoProcess::findBone(work.data(), WIDTH, HEIGHT, true, nullptr);
        });
        printRow("skeleton (findBone)", dOurs, 0, "skeleton pixels " + std::to_string(nOurs));
    }
    {
        const double dOurs = timeIt([&] {
            // Reads mono and writes work, so no copy is needed between rounds.
            Nivo::MonoProcess::findWithProbe(mono.data(), work.data(), WIDTH, HEIGHT, 21, 0.8f, false, 0, false);
        });
        printRow("probe search (findWithProbe)", dOurs, 0, "");
    }
}

// Registers the section under "twovalued" during static initialisation.
const SectionRegistrar s_cRegistrar("twovalued", &runTwoValuedSection);

} // namespace
