// Gradients and borders (Shape): the Sobel planes against two OpenCV Sobel
// calls, the Canny border against GaussianBlur + Canny (a different rule: its
// own sector borders, no trace that follows one path, magnitudes not divided
// by 4; the row shows the cost of the same kind of work), the plain border and
// the line extraction alone.
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "Shape.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;
using Nivo::Shape;

// The gray scene with hard-edged shapes drawn in: bars, frames and a disc,
// so that the borders and lines have something to find.
Bytes borderScene()
{
    Bytes img = sceneGray();
    auto fill = [&](int x0, int y0, int x1, int y1, int v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                img[static_cast<size_t>(y) * WIDTH + x] = static_cast<unsigned char>(v);
    };
    for (int k = 0; k < 6; ++k)
    {
        const int x0 = 150 + k * 400, y0 = 150 + (k % 3) * 550;
        fill(x0, y0, x0 + 300, y0 + 60, 30);                  // a dark bar
        fill(x0, y0 + 150, x0 + 250, y0 + 400, 230);          // a bright block
        fill(x0 + 40, y0 + 190, x0 + 210, y0 + 360, 90);      // with a hole
    }
    for (int y = 1300; y < 1800; ++y)
        for (int x = 1000; x < 1500; ++x)
            if ((x - 1250) * (x - 1250) + (y - 1550) * (y - 1550) < 240 * 240)
                img[static_cast<size_t>(y) * WIDTH + x] = 20;
    return img;
}

void runBorderSection()
{
    static const Bytes s_scene = borderScene();
    const Bytes& gray = s_scene;
    const size_t n = static_cast<size_t>(WIDTH) * HEIGHT;
    std::vector<short> vGx(n), vGy(n);
    Bytes vMap(n);
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(gray.data()), WIDTH);
#endif

    {
        const double dOurs = timeIt([&] { Shape::countGradientSobel(vGx.data(), vGy.data(), gray.data(), WIDTH, HEIGHT); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cx, cy;
        dTheirs = timeIt([&] {
            cv::Sobel(cSrc, cx, CV_16S, 1, 0, 3);
            cv::Sobel(cSrc, cy, CV_16S, 0, 1, 3);
        });
        Difference st;
        for (int y = 1; y < HEIGHT - 1; ++y)
            for (int x = 1; x < WIDTH - 1; ++x)
            {
                const size_t i = static_cast<size_t>(y) * WIDTH + x;
                const int dx = std::abs(vGx[i] - cx.at<short>(y, x) / 4);
                const int dy = std::abs(vGy[i] - cy.at<short>(y, x) / 4);
                st.nCount += (dx != 0) + (dy != 0);
                st.nOverTolerance += (dx != 0) + (dy != 0);
                st.nMax = std::max(st.nMax, std::max(dx, dy));
                st.nCompared += 2;
            }
        strAgreement = describe(st, 0, "OpenCV's sums / 4, inside");
#endif
        printRow("countGradientSobel", dOurs, dTheirs, strAgreement);
    }

    printRow("findBorder Sobel 20",
             timeIt([&] { Shape::findBorder(Shape::Sobel, gray.data(), vMap.data(), WIDTH, HEIGHT, 20, nullptr); }), 0,
             "");

    // Canny at a fixed high threshold of 40 (OpenCV's magnitudes are 4 times
    // ours: 64 and 160) and at the Otsu level.
    struct CannyRow
    {
        const char* pszName;
        bool bSigma;
        int nRadius;
        float fSigma;
        int nContrast;
    };
    const CannyRow astCanny[] = {{"findBorderCanny r 2, 40", false, 2, 0, 40},
                                 {"findBorderCanny s 1.5, 40", true, 0, 1.5f, 40},
                                 {"findBorderCanny r 2, Otsu", false, 2, 0, 0}};
    for (const CannyRow& c : astCanny)
    {
        int nOurs = 0;
        const double dOurs = timeIt([&] {
            nOurs = c.bSigma ? Shape::findBorderCanny(Shape::Sobel, gray.data(), vMap.data(), WIDTH, HEIGHT, c.fSigma,
                                                      c.nContrast, nullptr)
                             : Shape::findBorderCanny(Shape::Sobel, gray.data(), vMap.data(), WIDTH, HEIGHT,
                                                      c.nRadius, c.nContrast, nullptr);
        });
        double dTheirs = 0;
        std::string strAgreement = "border pixels " + std::to_string(nOurs);
#ifdef LUMO_BENCH_OPENCV
        if (c.nContrast > 0)
        {
            cv::Mat cBlur, cEdges;
            dTheirs = timeIt([&] {
                if (c.bSigma)
                    cv::GaussianBlur(cSrc, cBlur, cv::Size(2 * 5 + 1, 2 * 5 + 1), c.fSigma, c.fSigma,
                                     cv::BORDER_REPLICATE);
                else
                    cv::blur(cSrc, cBlur, cv::Size(2 * c.nRadius + 1, 2 * c.nRadius + 1), cv::Point(-1, -1),
                             cv::BORDER_REPLICATE);
                cv::Canny(cBlur, cEdges, 0.4 * 4 * c.nContrast, 4.0 * c.nContrast, 3, false);
            });
            strAgreement += ", OpenCV " + std::to_string(cv::countNonZero(cEdges)) + "; different rules";
        }
#endif
        printRow(c.pszName, dOurs, dTheirs, strAgreement);
    }

    size_t nLines = 0;
    const double dLines = timeIt([&] { nLines = Shape::findLines(gray.data(), WIDTH, HEIGHT, 2, 0, 20, 4.0f).size(); });
    printRow("findLines r 2, Otsu, 20", dLines, 0, std::to_string(nLines) + " segments");
}

const SectionRegistrar s_cRegistrar("border", &runBorderSection);

} // namespace
