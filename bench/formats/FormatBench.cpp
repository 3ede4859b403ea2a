// Speed of the image library's format conversions (and of the gray tone
// operations, where the library has them) on a camera-sized picture, side by
// side with OpenCV when the benchmark was built with it. Prints megapixels per
// second for both sides, their ratio, and how far the two results differ on
// the same input. No pass or fail.
//
//   FormatBench [repetitions]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "FormatTransform.h"
#include "ImageFormat.h"

#if __has_include("ToneTools.h") && __has_include("MonoProcess.h")
#include "MonoProcess.h"
#include "ToneTools.h"
#define LUMO_BENCH_TONETOOLS 1
#endif

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;
using namespace Nivo::ImageFormat;

const int WIDTH = 2592;
const int HEIGHT = 1944;
int g_nRepetitions = 15;

// Median time of one call in seconds.
double timeIt(const std::function<void()>& fnRun)
{
    fnRun(); // warm caches and page in the buffers
    std::vector<double> vTimes;
    for (int i = 0; i < g_nRepetitions; ++i)
    {
        const auto t0 = Clock::now();
        fnRun();
        vTimes.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(vTimes.begin(), vTimes.end());
    return vTimes[vTimes.size() / 2];
}

double megapixelsPerSecond(double dSeconds)
{
    return static_cast<double>(WIDTH) * HEIGHT / 1e6 / dSeconds;
}

void printHeader()
{
    std::printf("%-26s %12s %12s %8s  %s\n", "operation", "library MP/s", "OpenCV MP/s", "ratio", "agreement");
}

// ratio > 1: the library is faster.
void printRow(const char* pszName, double dOurs, double dTheirs, const char* pszAgreement)
{
    if (dTheirs > 0)
        std::printf("%-26s %12.0f %12.0f %8.2f  %s\n", pszName, megapixelsPerSecond(dOurs),
                    megapixelsPerSecond(dTheirs), dTheirs / dOurs, pszAgreement);
    else
        std::printf("%-26s %12.0f %12s %8s  %s\n", pszName, megapixelsPerSecond(dOurs), "-", "-", pszAgreement);
}

// A camera-like colour scene: smooth gradients and waves with a little noise,
// so that neighbouring pixels are alike as in a real picture.
Bytes makeSceneDIB()
{
    const int nStride = DIBStride(WIDTH);
    Bytes dib(static_cast<size_t>(nStride) * HEIGHT);
    std::mt19937 cRng(7);
    std::uniform_int_distribution<int> cNoise(-3, 3);
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            const double u = static_cast<double>(x) / WIDTH;
            const double v = static_cast<double>(y) / HEIGHT;
            const double adChannel[3] = {
                128 + 100 * std::sin(6.0 * u + 2.0 * v),
                128 + 90 * std::cos(4.0 * v - 3.0 * u),
                60 + 180 * u * v,
            };
            for (int c = 0; c < 3; ++c)
            {
                const int n = static_cast<int>(adChannel[c]) + cNoise(cRng);
                dib[static_cast<size_t>(y) * nStride + 3 * x + c] = static_cast<unsigned char>(std::clamp(n, 0, 255));
            }
        }
    }
    return dib;
}

Bytes randomBytes(size_t nSize, unsigned int nSeed)
{
    std::mt19937 cRng(nSeed);
    Bytes v(nSize);
    for (auto& uch : v)
        uch = static_cast<unsigned char>(cRng());
    return v;
}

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

Bytes makeGray(const Bytes& dib)
{
    Bytes gray(static_cast<size_t>(WIDTH) * HEIGHT);
    FormatTransform::DIB_To_Gray8(false, dib.data(), gray.data(), WIDTH, HEIGHT, false);
    return gray;
}

#ifdef LUMO_BENCH_OPENCV
// Bytes of the pixels of a and b (rows of nStrideA and nStrideB bytes) that differ by
// more than nTolerance, skipping nBorder pixels of nPixelBytes around the edge.
struct Difference
{
    long long nCount = 0;
    long long nOverTolerance = 0;
    long long nCompared = 0;
    int nMax = 0;
};

Difference compare(const unsigned char* a, int nStrideA, const unsigned char* b, int nStrideB, int nPixelBytes,
                   int nBorder, int nTolerance)
{
    Difference st;
    for (int y = nBorder; y < HEIGHT - nBorder; ++y)
    {
        const unsigned char* pa = a + static_cast<size_t>(y) * nStrideA;
        const unsigned char* pb = b + static_cast<size_t>(y) * nStrideB;
        for (int i = nBorder * nPixelBytes; i < (WIDTH - nBorder) * nPixelBytes; ++i)
        {
            const int d = std::abs(static_cast<int>(pa[i]) - static_cast<int>(pb[i]));
            st.nCount += d != 0;
            st.nOverTolerance += d > nTolerance;
            st.nMax = std::max(st.nMax, d);
            ++st.nCompared;
        }
    }
    return st;
}

const char* describe(const Difference& st, int nTolerance, const char* pszNote)
{
    static char s_szText[256];
    std::snprintf(s_szText, sizeof(s_szText), "mismatches %lld of %lld (beyond +-%d: %lld, max %d)%s%s", st.nCount,
                  st.nCompared, nTolerance, st.nOverTolerance, st.nMax, pszNote[0] ? "; " : "", pszNote);
    return s_szText;
}

#endif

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

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_nRepetitions = std::max(1, std::atoi(argv[1]));

    const Bytes sceneDIB = makeSceneDIB();
    const Bytes randomDIB = randomBytes(sceneDIB.size(), 11);
    const Bytes yuvColour = makeSceneYUYV(sceneDIB, false);
    const Bytes yuvNeutral = makeSceneYUYV(sceneDIB, true);
    const Bytes mosaic = makeMosaic(sceneDIB);
    const Bytes sceneGray = makeGray(sceneDIB);

    Bytes gray(static_cast<size_t>(WIDTH) * HEIGHT);
    Bytes dib(sceneDIB.size());
    Bytes color24(static_cast<size_t>(3) * WIDTH * HEIGHT);

    std::printf("Picture %d x %d, median of %d runs, one thread", WIDTH, HEIGHT, g_nRepetitions);
#ifdef LUMO_BENCH_OPENCV
    cv::setNumThreads(1);
    std::printf(" on both sides (OpenCV %s)\n", CV_VERSION);
#else
    std::printf("; OpenCV not found at build time (scripts/bench-packages.txt), library side only\n");
#endif
    std::printf("ratio = library speed / OpenCV speed; mismatches count bytes that differ on the same input\n\n");
    printHeader();

    // ---- DIB to gray
    {
        const double dOurs = timeIt(
            [&] { FormatTransform::DIB_To_Gray8(false, randomDIB.data(), gray.data(), WIDTH, HEIGHT, false); });
        const long long nFormula = grayFormulaMismatches(randomDIB, gray);
        double dTheirs = 0;
        char szAgreement[300];
        std::snprintf(szAgreement, sizeof(szAgreement), "library vs double formula: %lld mismatches", nFormula);
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC3, const_cast<unsigned char*>(randomDIB.data()), DIBStride(WIDTH));
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_BGR2GRAY); });
        const Difference st = compare(gray.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 1);
        std::snprintf(szAgreement, sizeof(szAgreement), "%s",
                      describe(st, 1, "OpenCV rounds, the library truncates"));
#endif
        printRow("DIB to gray", dOurs, dTheirs, szAgreement);
#ifdef LUMO_BENCH_OPENCV
        std::printf("%-26s library vs double formula: %lld mismatches\n", "", nFormula);
#endif
    }

    // ---- gray to DIB (library only, for scale)
    {
        const double dOurs =
            timeIt([&] { FormatTransform::Gray8_To_DIB(false, sceneGray.data(), dib.data(), WIDTH, HEIGHT, false); });
        double dTheirs = 0;
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(sceneGray.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_GRAY2BGR); });
        const Difference st = compare(dib.data(), DIBStride(WIDTH), cDst.data, static_cast<int>(cDst.step), 3, 0, 0);
        pszAgreement = describe(st, 0, "");
#endif
        printRow("gray to DIB", dOurs, dTheirs, pszAgreement);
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
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC2, const_cast<unsigned char*>(yuv.data()), 2 * WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_YUV2BGR_YUYV); });
        const Difference st = compare(dib.data(), DIBStride(WIDTH), cDst.data, static_cast<int>(cDst.step), 3, 0, 1);
        pszAgreement = describe(st, 1,
                                nCase == 0 ? "U = V = 128: only rounding differs"
                                           : "red from V by 1.159 and green from U by 0.380 here, 1.596 and 0.391 "
                                             "in OpenCV");
#endif
        printRow(pszName, dOurs, dTheirs, pszAgreement);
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
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(mosaic.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_BayerBGGR2BGR); });
        const Difference st = compare(color24.data(), 3 * WIDTH, cDst.data, static_cast<int>(cDst.step), 3, 1, 3);
        pszAgreement = describe(st, 3, "interior; green at green sites is (centre + 4 diagonals) / 5 here, the "
                                       "centre in OpenCV");
#endif
        printRow("Bayer to colour", dOurs, dTheirs, pszAgreement);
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
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(mosaic.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::cvtColor(cSrc, cDst, cv::COLOR_BayerBGGR2GRAY); });
        const Difference st = compare(gray.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 1, 3);
        pszAgreement = describe(st, 3, "interior");
#endif
        printRow("Bayer to gray", dOurs, dTheirs, pszAgreement);
    }

    // ---- gray tone operations of the library
#ifdef LUMO_BENCH_TONETOOLS
    Bytes work(sceneGray.size());
    {
        // 1 where v > 128: Gray2Mono over 129..255 against a binary threshold to 1.
        const double dOurs = timeIt([&] {
            Nivo::MonoProcess::Gray2Mono(sceneGray.data(), work.data(), WIDTH, HEIGHT, 129, 255, false, nullptr);
        });
        double dTheirs = 0;
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(sceneGray.data()), WIDTH);
        cv::Mat cDst;
        dTheirs = timeIt([&] { cv::threshold(cSrc, cDst, 128, 1, cv::THRESH_BINARY); });
        pszAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 0), 0, "");
#endif
        printRow("threshold (Gray2Mono)", dOurs, dTheirs, pszAgreement);
    }
    {
        // In place on a fresh copy on both sides.
        const float fGamma = 0.45f;
        const double dOurs = timeIt([&] {
            std::memcpy(work.data(), sceneGray.data(), work.size());
            Nivo::ToneTools::gamma(work.data(), WIDTH, WIDTH, HEIGHT, fGamma);
        });
        double dTheirs = 0;
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        cv::Mat cTable(1, 256, CV_8UC1);
        for (int i = 0; i < 256; ++i)
        {
            const float f = static_cast<float>(i) / 255.0f;
            cTable.data[i] = static_cast<unsigned char>(
                static_cast<int>(std::pow(static_cast<double>(f), static_cast<double>(fGamma)) * 255.0));
        }
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(sceneGray.data()), WIDTH);
        cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
        dTheirs = timeIt([&] {
            cSrc.copyTo(cDst);
            cv::LUT(cDst, cTable, cDst);
        });
        pszAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 0), 0,
                                "OpenCV with the same table");
#endif
        printRow("gamma 0.45 (LUT)", dOurs, dTheirs, pszAgreement);
    }
    {
        // Without cuts the stretch maps the darkest level to 0 and the brightest to 255.
        const double dOurs = timeIt([&] {
            std::memcpy(work.data(), sceneGray.data(), work.size());
            Nivo::ToneTools::fitHistogram(work.data(), WIDTH, HEIGHT, 0.0f, 0.0f, nullptr);
        });
        double dTheirs = 0;
        const char* pszAgreement = "";
#ifdef LUMO_BENCH_OPENCV
        const cv::Mat cSrc(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(sceneGray.data()), WIDTH);
        cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
        dTheirs = timeIt([&] {
            cSrc.copyTo(cDst);
            cv::normalize(cDst, cDst, 0, 255, cv::NORM_MINMAX);
        });
        pszAgreement = describe(compare(work.data(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 0, 1), 1,
                                "OpenCV rounds, the library truncates");
#endif
        printRow("stretch (fitHistogram)", dOurs, dTheirs, pszAgreement);
    }
#else
    // The gray tone operations (threshold, stretch, gamma) join here once the
    // library has ToneTools and MonoProcess.
    std::printf("%-26s (not in this build)\n", "gray tone operations");
#endif
    return 0;
}
