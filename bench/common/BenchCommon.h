#ifndef BENCHCOMMON_H
#define BENCHCOMMON_H

// What the image benchmarks share: the camera-sized test scene, timing,
// the table they print (library and OpenCV megapixels per second, their
// ratio, how far the two results differ) and the sections of ImageLibBench.
//
// A benchmark built with OpenCV has LUMO_BENCH_OPENCV defined; OpenCV then
// runs on one thread, as the library does.

#include <functional>
#include <string>
#include <vector>

namespace Lumo
{
namespace Bench
{

using Bytes = std::vector<unsigned char>;

// The picture every row is timed on.
constexpr int WIDTH = 2592;
constexpr int HEIGHT = 1944;

// Runs of a timed call (the median is taken); set from the command line.
void setRepetitions(int nRepetitions);
int repetitions();

// Prints the title line (picture, runs, threads, OpenCV version) and sets
// OpenCV to one thread.
void start(const char* pszProgram);

// Median time of one call in seconds, after one warming call.
double timeIt(const std::function<void()>& fnRun);

// Megapixels per second of a call over the scene that took dSeconds.
double megapixelsPerSecond(double dSeconds);

void printHeader();
// dTheirs 0: no OpenCV counterpart. ratio = library speed / OpenCV speed.
void printRow(const char* pszName, double dOurs, double dTheirs, const std::string& strAgreement);
// A line of text under the last row, indented to the figures.
void printNote(const std::string& strNote);

// ---------------------------------------------------------------- agreement

struct Difference
{
    long long nCount = 0;         // bytes that differ
    long long nOverTolerance = 0; // bytes that differ by more than the tolerance
    long long nCompared = 0;
    int nMax = 0;
};

// Bytes of two scene-sized pictures (rows of nStrideA and nStrideB bytes,
// nPixelBytes a pixel), leaving out nBorder pixels around the edge.
Difference compare(const unsigned char* a, int nStrideA, const unsigned char* b, int nStrideB, int nPixelBytes,
                   int nBorder, int nTolerance);
// The same for pictures of another size (a result smaller or larger than the scene).
Difference compare(const unsigned char* a, int nStrideA, const unsigned char* b, int nStrideB, int nWidth,
                   int nHeight, int nPixelBytes, int nBorder, int nTolerance);

// "mismatches n of m (beyond +-t: k, max d); note"
std::string describe(const Difference& st, int nTolerance, const std::string& strNote = std::string());

// ---------------------------------------------------------------- scene

// A camera-like colour scene (DIB): smooth gradients and waves with a little
// noise, so that neighbouring pixels are alike as in a real picture.
const Bytes& sceneDIB();
// The scene in gray (the library's DIB to gray conversion).
const Bytes& sceneGray();
// nSize bytes of a fixed pseudo-random sequence.
Bytes randomBytes(size_t nSize, unsigned int nSeed);
// A textured gray picture (random values, box-blurred twice over 5 x 5), as
// the camera sees a surface: enough contrast inside a small template for the
// correlation's deviation floor.
Bytes texturedGray(int nWidth, int nHeight);
// The w x h part at (x0, y0) of a picture with rows of nStride bytes.
Bytes cropBytes(const Bytes& src, int nStride, int x0, int y0, int nWidth, int nHeight);

// ---------------------------------------------------------------- sections

// One area of a sectioned benchmark (ImageLibBench, LocateAlignBench): a source
// file sections/<Area>Section.cpp beside the program that registers itself with
//   static const Lumo::Bench::SectionRegistrar s_cRegistrar("tone", &runToneSection);
// Sections run in name order; a section prints its own rows.
struct Section
{
    std::string strName;
    void (*fnRun)();
};

std::vector<Section>& sections();

struct SectionRegistrar
{
    SectionRegistrar(const char* pszName, void (*fnRun)());
};

// The whole main() of a sectioned benchmark:
//   <program> [repetitions] [section ...]
// Without section names every section runs, in name order.
int runSections(const char* pszProgram, int argc, char** argv);

} // namespace Bench
} // namespace Lumo

#endif
