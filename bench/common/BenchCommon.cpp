/*
 * Carries out the shared benchmark helpers: a repetition count, median timing, the table rows,
 * byte comparison, the lazily built test pictures and a registry of named sections. The repetition
 * count is file-level state that setRepetitions writes and start and timeIt read, so it must be
 * set before start for the title line to match the runs. Sections add themselves to the registry
 * from static objects built before main; runSections reads the command line, checks the requested
 * names, then runs the sections in name order, each under its own header.
 */
#include "BenchCommon.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FormatTransform.h"
#include "ImageFormat.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace Lumo
{
namespace Bench
{

namespace {

using Clock = std::chrono::steady_clock;
using Nivo::ImageFormat::DIBStride;

// Used until the command line sets another count.
int g_nRepetitions = 15;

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

} // namespace

void setRepetitions(int nRepetitions)
{
    // At least 1, so timeIt always has a time to take the median of.
    g_nRepetitions = std::max(1, nRepetitions);
}

int repetitions()
{
    return g_nRepetitions;
}

void start(const char* pszProgram)
{
    std::printf("%s: picture %d x %d, median of %d runs, one thread", pszProgram, WIDTH, HEIGHT, g_nRepetitions);
#ifdef LUMO_BENCH_OPENCV
    // Both sides then run on one thread, as the title line says.
    cv::setNumThreads(1);
    std::printf(" on both sides (OpenCV %s)\n", CV_VERSION);
#else
    std::printf("; OpenCV not found at configure time (install scripts/bench-packages.txt and re-run CMake), "
                "library side only\n");
#endif
    std::printf("ratio = library speed / OpenCV speed; mismatches count bytes that differ on the same input\n");
}

double timeIt(const std::function<void()>& fnRun)
{
    // Untimed call, so first-touch page faults and a cold cache are not part of the median.
    fnRun(); // warm caches and page in the buffers
    std::vector<double> vTimes;
    for (int i = 0; i < g_nRepetitions; ++i)
    {
        const auto t0 = Clock::now();
        fnRun();
        vTimes.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(vTimes.begin(), vTimes.end());
    // Middle element after sorting; for an even count it is the upper of the two middle times
    // (with 4 times, index 2).
    return vTimes[vTimes.size() / 2];
}

double megapixelsPerSecond(double dSeconds)
{
    // For example, 0.01 s over the 2592 x 1944 scene gives 5038848 / 1e6 / 0.01 = 503.9 MP/s.
    return static_cast<double>(WIDTH) * HEIGHT / 1e6 / dSeconds;
}

void printHeader()
{
    std::printf("%-28s %12s %12s %8s  %s\n", "operation", "library MP/s", "OpenCV MP/s", "ratio", "agreement");
}

void printRow(const char* pszName, double dOurs, double dTheirs, const std::string& strAgreement)
{
    // Speeds are inverse times, so ratio = dTheirs / dOurs = library speed / OpenCV speed. For
    // example, library 0.02 s and OpenCV 0.01 s give 0.50. A time of 0 or less prints dashes.
    if (dTheirs > 0)
        std::printf("%-28s %12.0f %12.0f %8.2f  %s\n", pszName, megapixelsPerSecond(dOurs),
                    megapixelsPerSecond(dTheirs), dTheirs / dOurs, strAgreement.c_str());
    else
        std::printf("%-28s %12.0f %12s %8s  %s\n", pszName, megapixelsPerSecond(dOurs), "-", "-",
                    strAgreement.c_str());
    // Flushed so that each row appears as soon as it is measured, even when output goes to a pipe.
    std::fflush(stdout);
}

void printNote(const std::string& strNote)
{
    std::printf("%-28s %s\n", "", strNote.c_str());
}

Difference compare(const unsigned char* a, int nStrideA, const unsigned char* b, int nStrideB, int nPixelBytes,
                   int nBorder, int nTolerance)
{
    return compare(a, nStrideA, b, nStrideB, WIDTH, HEIGHT, nPixelBytes, nBorder, nTolerance);
}

Difference compare(const unsigned char* a, int nStrideA, const unsigned char* b, int nStrideB, int nWidth,
                   int nHeight, int nPixelBytes, int nBorder, int nTolerance)
{
    Difference st;
    // Leaves out nBorder rows at top and bottom and nBorder * nPixelBytes bytes at each row's
    // ends; padding bytes past the width are never read. For example, width 2592, border 2 and 3
    // bytes give bytes 6 to 7769, which is 7764 bytes a row.
    for (int y = nBorder; y < nHeight - nBorder; ++y)
    {
        const unsigned char* pa = a + static_cast<size_t>(y) * nStrideA;
        const unsigned char* pb = b + static_cast<size_t>(y) * nStrideB;
        for (int i = nBorder * nPixelBytes; i < (nWidth - nBorder) * nPixelBytes; ++i)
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

std::string describe(const Difference& st, int nTolerance, const std::string& strNote)
{
    // snprintf cuts longer text to fit the buffer, so a very long figure line is truncated rather
    // than written past it.
    char szText[160];
    std::snprintf(szText, sizeof(szText), "mismatches %lld of %lld (beyond +-%d: %lld, max %d)", st.nCount,
                  st.nCompared, nTolerance, st.nOverTolerance, st.nMax);
    return strNote.empty() ? std::string(szText) : std::string(szText) + "; " + strNote;
}

const Bytes& sceneDIB()
{
    // Built on the first call and kept; local static initialisation runs once even when several
    // threads call it first.
    static const Bytes s_scene = makeSceneDIB();
    return s_scene;
}

const Bytes& sceneGray()
{
    static const Bytes s_gray = [] {
        Bytes gray(static_cast<size_t>(WIDTH) * HEIGHT);
        // Uses the library's own conversion, so the gray rows of both sides start from the same
        // bytes that the library produces.
        FormatTransform::DIB_To_Gray8(false, sceneDIB().data(), gray.data(), WIDTH, HEIGHT, false);
        return gray;
    }();
    return s_gray;
}

Bytes randomBytes(size_t nSize, unsigned int nSeed)
{
    std::mt19937 cRng(nSeed);
    Bytes v(nSize);
    for (auto& uch : v)
        uch = static_cast<unsigned char>(cRng());
    return v;
}

Bytes texturedGray(int w, int h)
{
    Bytes img = randomBytes(static_cast<size_t>(w) * h, 77);
    // Two passes of a 5 x 5 mean. At the edges only in-picture neighbours count: a corner sums 9
    // values, an inner pixel 25. Integer division truncates. Each pass reads only the previous
    // pass's picture, because out is separate.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        Bytes out(img.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int s = 0, n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                        {
                            s += img[static_cast<size_t>(y + dy) * w + x + dx];
                            ++n;
                        }
                out[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(s / n);
            }
        img.swap(out);
    }
    return img;
}

Bytes cropBytes(const Bytes& src, int nStride, int x0, int y0, int w, int h)
{
    // One byte a pixel; the w x h rectangle at (x0, y0) must lie inside src, since the rows are
    // copied without any bounds check.
    Bytes out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], &src[static_cast<size_t>(y0 + y) * nStride + x0],
                    static_cast<size_t>(w));
    return out;
}

std::vector<Section>& sections()
{
    // Built on first use, so a registrar in another source file can add to it during static
    // initialisation whatever the files' order.
    static std::vector<Section> s_vSections;
    return s_vSections;
}

SectionRegistrar::SectionRegistrar(const char* pszName, void (*fnRun)())
{
    sections().push_back({pszName, fnRun});
}

int runSections(const char* pszProgram, int argc, char** argv)
{
    namespace B = Lumo::Bench;
    // An argument that is wholly a decimal number sets the repetitions; anything else is a section
    // name. For example, "20 tone" gives 20 runs of section tone, "-5" gives 1 run and "12x" is
    // taken as a name.
    std::vector<std::string> vWanted;
    for (int i = 1; i < argc; ++i)
    {
        char* pszEnd = nullptr;
        const long n = std::strtol(argv[i], &pszEnd, 10);
        if (pszEnd != argv[i] && *pszEnd == '\0')
            B::setRepetitions(static_cast<int>(n));
        else
            vWanted.emplace_back(argv[i]);
    }

    // Sorts a copy; the registry keeps its registration order.
    std::vector<B::Section> vSections = B::sections();
    std::sort(vSections.begin(), vSections.end(),
              [](const B::Section& a, const B::Section& b) { return a.strName < b.strName; });
    // Unknown names are reported, with the list of valid ones, before any timing starts; the exit
    // code is 2.
    for (const std::string& strName : vWanted)
    {
        if (std::none_of(vSections.begin(), vSections.end(),
                         [&](const B::Section& s) { return s.strName == strName; }))
        {
            std::fprintf(stderr, "%s: no section \"%s\"; there are:", pszProgram, strName.c_str());
            for (const B::Section& s : vSections)
                std::fprintf(stderr, " %s", s.strName.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
    }

    B::start(pszProgram);
    for (const B::Section& s : vSections)
    {
        // With no names every section runs. A name given twice still runs once, because the loop
        // goes over the sections.
        if (!vWanted.empty() && std::find(vWanted.begin(), vWanted.end(), s.strName) == vWanted.end())
            continue;
        std::printf("\n[%s]\n", s.strName.c_str());
        B::printHeader();
        s.fnRun();
    }
    return 0;
}

} // namespace Bench
} // namespace Lumo
