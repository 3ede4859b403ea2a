// Gray edges and regions: the gray-tolerance fill against OpenCV's floodFill,
// and the sharpness measure, watershed, smooth areas and edge scans alone.
#include <cstring>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "ToneTools.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

// The fill from the picture centre with a fixed reference (or, with bFollow,
// from pixel to pixel) against floodFill into a mask of the same meaning: a
// pixel joins when its value lies within tolerance - 1 of the reference.
void fillRow(const char* pszName, const Bytes& img, bool bFollow, int nTolerance, const char* pszNote)
{
    // The flags hold one byte per pixel and the stack gives two shorts of scratch per pixel, so
    // both are allocated once here and left out of the timing.
    Bytes flags(img.size());
    std::vector<short> stack(2 * img.size());
    const int x = WIDTH / 2, y = HEIGHT / 2;
    int nOurs = 0;
    const double dOurs = timeIt([&] {
        // The flags are cleared inside the timed call, so every run (the warming one included)
        // starts from the same empty map; the clearing counts in our time, as setTo counts in
        // theirs.
        std::memset(flags.data(), 0, flags.size());
        nOurs = Nivo::ToneTools::floodFillByPoint(bFollow, stack.data(), img.data(),
                                                  reinterpret_cast<char*>(flags.data()), WIDTH, HEIGHT, x, y,
                                                  nTolerance);
    });
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    // The Mat only wraps the caller's pixels without copying them. The const_cast is needed
    // because the constructor takes a non-const pointer; with FLOODFILL_MASK_ONLY the image is
    // only read.
    const cv::Mat cImg(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(img.data()), WIDTH);
    // floodFill requires a mask that is 2 pixels wider and 2 pixels taller than the image.
    cv::Mat cMask(HEIGHT + 2, WIDTH + 2, CV_8UC1);
    // The same value serves as loDiff and upDiff. For example, tolerance 12 gives 11, so a pixel
    // joins when it lies within reference ± 11; tolerance 1 gives 0, which means exact equality.
    const cv::Scalar cRange(nTolerance - 1);
    // Bit by bit: 4-connectivity, mask only (the image stays untouched) and fill value 1 in bits 8
    // to 15. FLOODFILL_FIXED_RANGE compares each pixel with the seed; without it the range floats
    // from neighbour to neighbour, which matches bFollow.
    const int nFlags = 4 | cv::FLOODFILL_MASK_ONLY | (1 << 8) | (bFollow ? 0 : cv::FLOODFILL_FIXED_RANGE);
    int nTheirs = 0;
    dTheirs = timeIt([&] {
        // floodFill does not cross pixels that are already nonzero in the mask, so the mask must
        // be cleared before each run.
        cMask.setTo(0);
        // floodFill returns the number of pixels it filled, which is set beside our count in the
        // agreement text.
        nTheirs = cv::floodFill(cImg, cMask, cv::Point(x, y), cv::Scalar(), nullptr, cRange, cRange, nFlags);
    });
    strAgreement = "pixels " + std::to_string(nOurs) + " vs " + std::to_string(nTheirs);
    if (pszNote != nullptr)
        strAgreement += std::string("; ") + pszNote;
#endif
    printRow(pszName, dOurs, dTheirs, strAgreement);
}

void runEdgeSection()
{
    const Bytes& gray = sceneGray();
    // Every pixel equals 100, so even OpenCV's range of 0 takes the whole picture. This row times
    // a fill over all WIDTH x HEIGHT pixels.
    const Bytes uniform(gray.size(), 100);
    fillRow("fill uniform (ByPoint)", uniform, false, 1, nullptr);
    fillRow("fill scene fixed (ByPoint)", gray, false, 12, "reference: our 3x3 mean, their seed pixel");
    fillRow("fill scene follow (ByPoint)", gray, true, 4,
            "floating range on both sides; the seed compares with our 3x3 mean, with their seed pixel");

    // This buffer is shared: getClarity receives a fresh copy of the scene in it, and findFlatZone
    // below takes it as its second buffer.
    Bytes work(gray.size());
    for (const int nShift : {0, 2})
    {
        float fClarity = 0;
        const double dOurs = timeIt([&] {
            // getClarity takes a writable buffer, so the scene is copied back before each run and
            // the copy is counted in the time.
            std::memcpy(work.data(), gray.data(), work.size());
            fClarity = Nivo::ToneTools::getClarity(work.data(), WIDTH, HEIGHT, nShift, 2, 20, false);
        });
        printRow(nShift == 0 ? "getClarity shift 0 r 2" : "getClarity shift 2 r 2", dOurs, 0,
                 "sharpness " + std::to_string(fClarity));
    }
    {
        std::vector<unsigned short> labels(gray.size());
        std::vector<short> stack(2 * gray.size());
        const double dOurs = timeIt([&] {
            Nivo::ToneTools::doWatershed(stack.data(), gray.data(), labels.data(), WIDTH, HEIGHT, 128, 4, 50, 0);
        });
        // Reports the largest label value written anywhere in the label map.
        unsigned short nMax = 0;
        for (const unsigned short v : labels)
            nMax = v > nMax ? v : nMax;
        printRow("doWatershed step 4", dOurs, 0, "largest label " + std::to_string(nMax));
    }
    {
        std::vector<short> stack(2 * gray.size());
        const double dOurs = timeIt([&] {
            Nivo::ToneTools::findFlatZone(stack.data(), work.data(), gray.data(), WIDTH, HEIGHT, 3, 200);
        });
        printRow("findFlatZone level 3", dOurs, 0, "");
    }
    {
        // 1944 lines of 2001 samples across the whole picture, and 3600 rays of 900.
        const int nGroups = HEIGHT, nHalfLen = 1000;
        // For example, 1944 groups x (2 x 1000 + 1) = 3,889,944 char samples, one row of 2001 per
        // group.
        std::vector<char> scan(static_cast<size_t>(nGroups) * (2 * nHalfLen + 1));
        std::vector<float> out(2 * static_cast<size_t>(nGroups));
        // These receive the line found by the scan and are not read afterwards; only the time and
        // the sample count are printed.
        float x1, y1, x2, y2;
        const double dOurs = timeIt([&] {
            Nivo::ToneTools::detectLineInRectROI(scan.data(), gray.data(), WIDTH, HEIGHT, nHalfLen, HEIGHT / 2,
                                                 WIDTH / 2, HEIGHT / 2, 3.0f, nGroups, 3, 1, 10, 0, x1, y1, x2, y2,
                                                 out.data(), 0);
        });
        printRow("line scan 1944 x 2001", dOurs, 0, "samples " + std::to_string(scan.size()));
        const int nRays = 3600, nROuter = 950, nRInner = 51;
        // 3600 rays x (950 - 51 + 1) = 3,240,000 samples, one run of 900 per ray.
        std::vector<char> arc(static_cast<size_t>(nRays) * (nROuter - nRInner + 1));
        std::vector<float> arcOut(2 * static_cast<size_t>(nRays));
        float afCircle[3];
        const double dArc = timeIt([&] {
            Nivo::ToneTools::getCircleInCircleROI(arc.data(), gray.data(), WIDTH, HEIGHT, WIDTH / 2, HEIGHT / 2,
                                                  nROuter, nRInner, 0.0f, 360.0f, true, 0, 10, nRays, 3, 1, afCircle,
                                                  arcOut.data(), 0);
        });
        printRow("arc scan 3600 x 900", dArc, 0, "samples " + std::to_string(arc.size()));
    }
}

const SectionRegistrar s_cRegistrar("edge", &runEdgeSection);

} // namespace
