// Speed of the image library's format conversions on a camera-sized picture,
// side by side with OpenCV when it was found at configure time. Prints
// megapixels per second for both sides, their ratio, and how far the two
// results differ on the same input (for DIB to gray also a hash of the output,
// to compare two builds). No pass or fail. The gray tone
// operations are in ImageLibBench's "tone" section.
//
//   FormatBench [repetitions]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchCommon.h"
#include "FormatTransform.h"
#include "ImageFormat.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;
using namespace Nivo::ImageFormat;

// YUYV stream of the scene (BT.601 studio range, chroma of the pair's first pixel).
Bytes makeSceneYUYV(const Bytes& dib, bool bNeutralChroma)
{
    const int nStride = DIBStride(WIDTH);
    Bytes yuv(static_cast<size_t>(2) * WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; x += 2)
        {
            unsigned char* g4 = &yuv[(static_cast<size_t>(y) * WIDTH + x) * 2];
            for (int k = 0; k < 2; ++k)
            {
                const unsigned char* p = &dib[static_cast<size_t>(y) * nStride + 3 * (x + k)];
                const double r = p[2], g = p[1], b = p[0];
                g4[2 * k] = static_cast<unsigned char>(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
                if (k == 0)
                {
                    const double cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
                    const double cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
                    g4[1] = bNeutralChroma ? 128 : static_cast<unsigned char>(cb);
                    g4[3] = bNeutralChroma ? 128 : static_cast<unsigned char>(cr);
                }
            }
        }
    }
    return yuv;
}

// A gray picture as a DIB: every pixel's three bytes equal.
Bytes makeNeutralDIB(const Bytes& gray)
{
    const int nStride = DIBStride(WIDTH);
    Bytes dib(static_cast<size_t>(nStride) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            for (int c = 0; c < 3; ++c)
                dib[static_cast<size_t>(y) * nStride + 3 * x + c] = gray[static_cast<size_t>(y) * WIDTH + x];
    return dib;
}

// Pattern 0 mosaic of the scene: blue, green / green, red.
Bytes makeMosaic(const Bytes& dib)
{
    const int nStride = DIBStride(WIDTH);
    Bytes raw(static_cast<size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            raw[static_cast<size_t>(y) * WIDTH + x] = dib[static_cast<size_t>(y) * nStride + 3 * x + BayerColorAt(0, x, y)];
    return raw;
}

// ---------------------------------------------------------------- library-only checks

// The library's gray against the formula written out, on the same input.
long long grayFormulaMismatches(const Bytes& dib, const Bytes& gray)
{
    const int nStride = DIBStride(WIDTH);
    long long n = 0;
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            const unsigned char* p = &dib[static_cast<size_t>(y) * nStride + 3 * x];
            const int nExpected = static_cast<int>(0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0]);
            n += gray[static_cast<size_t>(y) * WIDTH + x] != nExpected;
        }
    }
    return n;
}

// FNV-1a of the bytes, to tell outputs of two builds apart: "hash 0x...".
std::string hashText(const Bytes& v)
{
    unsigned long long h = 14695981039346656037ull;
    for (unsigned char uch : v)
        h = (h ^ uch) * 1099511628211ull;
    char szText[32];
    std::snprintf(szText, sizeof(szText), "hash %016llx", h);
    return szText;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        setRepetitions(std::atoi(argv[1]));

    const Bytes& scene = sceneDIB();
    const Bytes randomDIB = randomBytes(scene.size(), 11);
    const Bytes yuvColour = makeSceneYUYV(scene, false);
    const Bytes yuvNeutral = makeSceneYUYV(scene, true);
    const Bytes mosaic = makeMosaic(scene);
    const Bytes& grayScene = sceneGray();
    const Bytes neutralDIB = makeNeutralDIB(grayScene);

    Bytes gray(static_cast<size_t>(WIDTH) * HEIGHT);
    Bytes dib(scene.size());
    Bytes color24(static_cast<size_t>(3) * WIDTH * HEIGHT);

    start("FormatBench");
    std::printf("\n");
    printHeader();

    // ---- DIB to gray: random colours, the colour scene, and the scene as a
    // monochrome camera delivers it in colour (blue = green = red)
    for (int nCase = 0; nCase < 3; ++nCase)
    {
        const Bytes& src = nCase == 0 ? randomDIB : (nCase == 1 ? scene : neutralDIB);
        const char* pszName =
            nCase == 0 ? "DIB to gray (random)" : (nCase == 1 ? "DIB to gray (colour scene)" : "DIB to gray (neutral)");
        const double dOurs =
            timeIt([&] { FormatTransform::DIB_To_Gray8(false, src.data(), gray.data(), WIDTH, HEIGHT, false); });
        const std::string strLibrary = "library vs double formula: " +
                                       std::to_string(grayFormulaMismatches(src, gray)) + " mismatches, output " +
                                       hashText(gray);
        double dTheirs = 0;
        std::string strAgreement = strLibrary;
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC3, const_cast<unsigned char*>(src.data()), DIBStride(WIDTH));
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_BGR2GRAY); });
        const Difference st = compare(gray.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 1);
        strAgreement = describe(st, 1, "OpenCV rounds, the library truncates");
#endif
        printRow(pszName, dOurs, dTheirs, strAgreement);
#ifdef LUMO_BENCH_OPENCV
        printNote(strLibrary);
#endif
    }

    // ---- gray to DIB
    {
        const double dOurs =
            timeIt([&] { FormatTransform::Gray8_To_DIB(false, grayScene.data(), dib.data(), WIDTH, HEIGHT, false); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(grayScene.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_GRAY2BGR); });
        const Difference st = compare(dib.data(), DIBStride(WIDTH), cDst.data, static_cast<int>(cDst.step), 3, 0, 0);
        strAgreement = describe(st, 0);
#endif
        printRow("gray to DIB", dOurs, dTheirs, strAgreement);
    }

    // ---- YUV 4:2:2 to DIB
    for (int nCase = 0; nCase < 2; ++nCase)
    {
        const Bytes& yuv = nCase == 0 ? yuvNeutral : yuvColour;
        const char* pszName = nCase == 0 ? "YUYV to DIB (gray scene)" : "YUYV to DIB (colour)";
        const double dOurs = timeIt([&] {
            FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUYV, yuv.data(), dib.data(), WIDTH, HEIGHT, false);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC2, const_cast<unsigned char*>(yuv.data()), 2 * WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_YUV2BGR_YUYV); });
        const Difference st = compare(dib.data(), DIBStride(WIDTH), cDst.data, static_cast<int>(cDst.step), 3, 0, 1);
        strAgreement = describe(st, 1,
                                nCase == 0 ? "U = V = 128: only rounding differs"
                                           : "red from V by 1.159 and green from U by 0.380 here, 1.596 and 0.391 "
                                             "in OpenCV");
#endif
        printRow(pszName, dOurs, dTheirs, strAgreement);
    }

    // ---- YUV 4:2:2 to gray (library only: OpenCV's YUV2GRAY takes the luma as it is)
    {
        const double dOurs = timeIt([&] {
            FormatTransform::YUV422Packed_To_Gray8(false, FormatTransform::YUYV, yuvColour.data(), gray.data(), WIDTH,
                                                   HEIGHT, false);
        });
        printRow("YUYV to gray", dOurs, 0, "");
    }

    // ---- Bayer to colour and gray, pattern 0 (blue, green / green, red), gamma 1, gains 1
    {
        const double dOurs = timeIt([&] {
            FormatTransform::BayerToColor24(0, false, mosaic.data(), WIDTH, color24.data(), 3 * WIDTH, WIDTH, HEIGHT,
                                            1.0f, 1.0f, 1.0f, 1.0f, false);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(mosaic.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_BayerBGGR2BGR); });
        const Difference st = compare(color24.data(), 3 * WIDTH, cDst.data, static_cast<int>(cDst.step), 3, 1, 3);
        strAgreement = describe(st, 3, "interior; green at green sites is (centre + 4 diagonals) / 5 here, the "
                                       "centre in OpenCV");
#endif
        printRow("Bayer to colour", dOurs, dTheirs, strAgreement);
    }
    {
        // With a gamma curve and gains every output byte goes through a table.
        const double dOurs = timeIt([&] {
            FormatTransform::BayerToColor24(0, false, mosaic.data(), WIDTH, color24.data(), 3 * WIDTH, WIDTH, HEIGHT,
                                            0.6f, 1.2f, 1.0f, 1.4f, false);
        });
        printRow("Bayer to colour, gamma 0.6", dOurs, 0, "");
    }
    {
        const double dOurs = timeIt([&] {
            FormatTransform::BayerToGray(0, mosaic.data(), WIDTH, gray.data(), WIDTH, WIDTH, HEIGHT, 1.0f, false);
        });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(mosaic.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_BayerBGGR2GRAY); });
        const Difference st = compare(gray.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 1, 3);
        strAgreement = describe(st, 3, "interior");
#endif
        printRow("Bayer to gray", dOurs, dTheirs, strAgreement);
    }

    return 0;
}
