// Speed of the image library's colour operations on a real photo scaled to
// the camera size, side by side with OpenCV when it was found at configure
// time (both on one thread). Prints megapixels per second for both sides,
// their ratio and how far the two results differ. No pass or fail.
//
//   ColourBench [repetitions]
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchCommon.h"
#include "DIBOperator.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace
{
using namespace Lumo::Bench;
using Nivo::DIBOperator;

int dibStride(int w)
{
    // Three bytes a pixel, rounded up to a multiple of 4. For example, w = 1 gives 3 + 3 = 6,
    // which becomes 4; w = 1295 gives 3885 + 3 = 3888, already a multiple of 4; the scene width
    // 2592 gives 7776.
    return (3 * w + 3) & ~3;
}

// The committed photo, scaled to the scene size, as a DIB.
Bytes photoDIB()
{
    // LUMO_BENCH_PHOTO names the photo. It is scaled to exactly WIDTH x HEIGHT, ignoring its
    // aspect ratio, and converted to 3 bytes a pixel in R, G, B order.
    const QImage img = QImage(QStringLiteral(LUMO_BENCH_PHOTO))
                           .scaled(WIDTH, HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB888);
    Bytes dib(static_cast<size_t>(dibStride(WIDTH)) * HEIGHT, 0);
    // A photo that cannot be read gives a null image of size 0 x 0, so this size check catches it
    // and the program exits with 1 before anything is timed.
    if (img.width() != WIDTH || img.height() != HEIGHT)
    {
        std::fprintf(stderr, "ColourBench: cannot read %s\n", LUMO_BENCH_PHOTO);
        std::exit(1);
    }
    // Copies row by row because the QImage and DIB rows each have their own stride. Red and blue
    // swap places, since the DIB stores B, G, R. Padding bytes stay 0.
    for (int y = 0; y < HEIGHT; ++y)
    {
        const unsigned char* s = img.constScanLine(y);
        unsigned char* d = &dib[static_cast<size_t>(y) * dibStride(WIDTH)];
        for (int x = 0; x < WIDTH; ++x)
        {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    return dib;
}

#ifdef LUMO_BENCH_OPENCV
cv::Mat dibMat(const Bytes& b, int w, int h)
{
    // Wraps the buffer without copying, with the DIB stride so the padding bytes are skipped. The
    // Mat is only valid while b lives, and OpenCV sees its bytes as B, G, R.
    return cv::Mat(h, w, CV_8UC3, const_cast<unsigned char*>(b.data()), static_cast<size_t>(dibStride(w)));
}
#endif

// A time over a patch of nPixels, scaled so that the table's megapixels per second are the patch's.
double perScene(double dSeconds, double dPixels)
{
    // Scales a patch's time to the time the whole scene would take at the same pixel rate. For
    // example, 1 ms for 512 x 512 = 262144 pixels becomes 0.001 * 5038848 / 262144 = 19.2 ms, and
    // the table then shows 262 MP/s, the patch's own rate.
    return dSeconds * (static_cast<double>(WIDTH) * HEIGHT) / dPixels;
}
} // namespace

int main(int argc, char** argv)
{
    // setRepetitions raises anything below 1 to 1, so a non-numeric argument (atoi 0) means one
    // timed run.
    if (argc > 1)
        setRepetitions(std::atoi(argv[1]));
    // Loaded before start so that an unreadable photo stops the program before the title line is
    // printed.
    const Bytes src = photoDIB();
    start("ColourBench (photo)");
    printHeader();
    const int nStride = dibStride(WIDTH);
    // Shared output of the warp and rotation rows; each row overwrites it before its comparison
    // reads it.
    Bytes dst(src.size(), 0);
    const float fAngle = 10.0f;
    const float fCx = WIDTH / 2.0f, fCy = HEIGHT / 2.0f;

    // ---------------------------------------------------------------- resize
    {
        // Half size is 1296 x 972. The table rate still uses the full scene, so it reads as source
        // megapixels per second.
        const int anDst[2] = {WIDTH / 2, HEIGHT / 2};
        const int anSrc[2] = {WIDTH, HEIGHT};
        Bytes half(static_cast<size_t>(dibStride(anDst[0])) * anDst[1], 0);
        const double dOurs =
            timeIt([&] { DIBOperator::scaleTwoLinear(half.data(), src.data(), anDst, anSrc, false); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat out;
        dTheirs = timeIt([&] { cv::resize(dibMat(src, WIDTH, HEIGHT), out, cv::Size(anDst[0], anDst[1]), 0, 0, cv::INTER_LINEAR); });
        // The resize results are not compared; the note only gives the sampling difference.
        strAgreement = "OpenCV samples pixel centres, the library pixel corners";
#endif
        printRow("scaleTwoLinear 1/2", dOurs, dTheirs, strAgreement);
        // 3/2 size is 3888 x 2916, a larger output from the same source.
        const int anUp[2] = {WIDTH * 3 / 2, HEIGHT * 3 / 2};
        Bytes big(static_cast<size_t>(dibStride(anUp[0])) * anUp[1], 0);
        const double dOursUp = timeIt([&] { DIBOperator::scaleTwoLinear(big.data(), src.data(), anUp, anSrc, false); });
        // Reset so that, without OpenCV, this row prints dashes instead of the previous row's
        // figure.
        dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
        dTheirs = timeIt([&] { cv::resize(dibMat(src, WIDTH, HEIGHT), out, cv::Size(anUp[0], anUp[1]), 0, 0, cv::INTER_LINEAR); });
#endif
        printRow("scaleTwoLinear 3/2", dOursUp, dTheirs, "");
    }

    // ---------------------------------------------------------------- warps
    {
        // A slight perspective turn: source to destination, column-major.
        const float afM[9] = {0.98f, 0.17f, 0.00002f, -0.17f, 0.98f, 0.00001f, 200.0f, -150.0f, 1.0f};
        const double dOurs = timeIt([&] { DIBOperator::transform(dst.data(), src.data(), WIDTH, HEIGHT, afM, false); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        // afM is column-major, so each cv::Mat row takes every third element: afM[0], afM[3],
        // afM[6] form the first row.
        const cv::Mat m = (cv::Mat_<double>(3, 3) << afM[0], afM[3], afM[6], afM[1], afM[4], afM[7], afM[2], afM[5],
                           afM[8]);
        // Zero-filled first, because BORDER_TRANSPARENT leaves untouched the destination pixels
        // that map outside the source.
        cv::Mat out(HEIGHT, WIDTH, CV_8UC3, cv::Scalar::all(0));
        dTheirs = timeIt([&] {
            cv::warpPerspective(dibMat(src, WIDTH, HEIGHT), out, m, cv::Size(WIDTH, HEIGHT), cv::INTER_LINEAR,
                                cv::BORDER_TRANSPARENT);
        });
        // Leaves out a 2-pixel edge and allows a difference of 1 per byte; there the two warps
        // meet the border in different ways.
        const Difference st = compare(dst.data(), nStride, out.data, static_cast<int>(out.step), 3, 2, 1);
        strAgreement = describe(st, 1, "OpenCV rounds 5-bit weights, the library truncates float weights");
#endif
        printRow("transform (perspective)", dOurs, dTheirs, strAgreement);
    }
    // ---------------------------------------------------------------- rotations
    {
        const double dOurs =
            timeIt([&] { DIBOperator::rotate(dst.data(), src.data(), WIDTH, HEIGHT, fAngle, fCx, fCy, 0, 0, 0); });
        double dTheirs = 0;
        std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
        // The library maps each destination pixel back by the turn of -angle about the centre.
        const double a = -fAngle / 180.0 * 3.1415926;
        const double c = std::cos(a), s = std::sin(a);
        // Turn by -angle about (fCx, fCy): x' = c*x - s*y + fCx - c*fCx + s*fCy, which is fCx +
        // c*(x - fCx) - s*(y - fCy). With WARP_INVERSE_MAP, OpenCV uses it as destination to
        // source, which is how the library maps.
        const cv::Mat back = (cv::Mat_<double>(2, 3) << c, -s, fCx - c * fCx + s * fCy, s, c, fCy - s * fCx - c * fCy);
        cv::Mat out;
        dTheirs = timeIt([&] {
            cv::warpAffine(dibMat(src, WIDTH, HEIGHT), out, back, cv::Size(WIDTH, HEIGHT),
                           cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
        });
        Difference st = compare(dst.data(), nStride, out.data, static_cast<int>(out.step), 3, 2, 1);
        strAgreement = describe(st, 1, "edge pixels and weight rounding differ");
#endif
        printRow("rotate / warpAffine linear", dOurs, dTheirs, strAgreement);
        const double dOursFast =
            timeIt([&] { DIBOperator::rotateFast(dst.data(), src.data(), WIDTH, HEIGHT, fAngle, fCx, fCy, 0, 0, 0); });
        dTheirs = 0;
        strAgreement.clear();
#ifdef LUMO_BENCH_OPENCV
        dTheirs = timeIt([&] {
            cv::warpAffine(dibMat(src, WIDTH, HEIGHT), out, back, cv::Size(WIDTH, HEIGHT),
                           cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
        });
        // Nearest neighbour with tolerance 0: any byte that differs counts as beyond tolerance.
        st = compare(dst.data(), nStride, out.data, static_cast<int>(out.step), 3, 2, 0);
        strAgreement = describe(st, 0, "OpenCV rounds positions, the library truncates");
#endif
        printRow("rotateFast / nearest", dOursFast, dTheirs, strAgreement);
    }
    {
        const int n = 512;
        Bytes patch(static_cast<size_t>(dibStride(n)) * n, 0);
        const double dOurs = timeIt([&] {
            // A 512 x 512 patch around (1200, 900) of the scene, turned by 23 degrees, into its
            // own buffer.
            DIBOperator::getSubDIB(src.data(), WIDTH, HEIGHT, patch.data(), n, n, 1200, 900, 23.0f, false);
        });
        double dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
        const double a = 23.0 / 180.0 * 3.1415925;
        const double c = std::cos(a), s = std::sin(a);
        const double h = (n - 1) * 0.5;
        // Maps the patch centre h = 255.5 to (1200, 900): at x = y = h the offsets cancel c*h -
        // s*h, leaving exactly 1200 and 900. The patch results are not compared.
        const cv::Mat back = (cv::Mat_<double>(2, 3) << c, -s, 1200 - c * h + s * h, s, c, 900 - s * h - c * h);
        cv::Mat out;
        dTheirs = timeIt([&] {
            cv::warpAffine(dibMat(src, WIDTH, HEIGHT), out, back, cv::Size(n, n), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
        });
#endif
        // Both times are scaled the same way, so the ratio is unchanged and only the MP/s column
        // refers to the patch.
        printRow("getSubDIB 512x512 turned", perScene(dOurs, n * n), perScene(dTheirs, n * n), "megapixels of the patch");
    }
    // ---------------------------------------------------------------- flips
    {
        // A private copy, because flip works in place; each timed run flips the previous result,
        // which is the same amount of work.
        Bytes img = src;
        const double dOurs = timeIt([&] { DIBOperator::flip(img.data(), WIDTH, HEIGHT, true); });
        double dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
        cv::Mat out;
        // OpenCV writes into a separate Mat, not in place as the library does.
        dTheirs = timeIt([&] { cv::flip(dibMat(src, WIDTH, HEIGHT), out, 1); });
#endif
        printRow("flip mirror (in place)", dOurs, dTheirs, "");
        const double dOursV = timeIt([&] { DIBOperator::flip(img.data(), WIDTH, HEIGHT, false); });
        dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
        dTheirs = timeIt([&] { cv::flip(dibMat(src, WIDTH, HEIGHT), out, 0); });
#endif
        printRow("flip upside down (in place)", dOursV, dTheirs, "");
    }
    // ---------------------------------------------------------------- tone
    {
        Bytes img = src;
        const double dOurs = timeIt([&] {
            DIBOperator::adjustRGB(img.data(), WIDTH, HEIGHT, 1.2f, 0.9f, 1.0f, 1.1f, 1.0f, 0.95f, false);
        });
        double dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
        // A per-channel table (B = i, G = 255 - i, R = i / 2) unrelated to the adjustRGB settings:
        // this row compares cost only and prints no agreement.
        cv::Mat lut(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i)
            lut.at<cv::Vec3b>(0, i) = cv::Vec3b(static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                                                 static_cast<unsigned char>(i / 2));
        cv::Mat out;
        dTheirs = timeIt([&] { cv::LUT(dibMat(src, WIDTH, HEIGHT), lut, out); });
#endif
        printRow("adjustRGB / LUT", dOurs, dTheirs, "");
    }
    {
        // Three output planes of one byte a pixel with no row padding, reused by every
        // colour-space row.
        Bytes a(static_cast<size_t>(WIDTH) * HEIGHT), b(a.size()), c(a.size());
        struct Space
        {
            const char* pszName;
            int nType;
#ifdef LUMO_BENCH_OPENCV
            int nCode;
#endif
        };
        // The numbers 1 to 3 are the library's space types passed to RGB2OtherColorSpace; nCode
        // exists only in builds with OpenCV.
        const Space spaces[] = {
#ifdef LUMO_BENCH_OPENCV
            {"planes HSV / cvtColor", 1, cv::COLOR_BGR2HSV},
            {"planes Luv / cvtColor", 2, cv::COLOR_BGR2Luv},
            {"planes xyz / cvtColor XYZ", 3, cv::COLOR_BGR2XYZ},
#else
            {"planes HSV", 1}, {"planes Luv", 2}, {"planes xyz", 3},
#endif
        };
        for (const Space& s : spaces)
        {
            const double dOurs = timeIt([&] {
                DIBOperator::RGB2OtherColorSpace(s.nType, src.data(), a.data(), b.data(), c.data(), WIDTH, HEIGHT,
                                                 false);
            });
            double dTheirs = 0;
#ifdef LUMO_BENCH_OPENCV
            cv::Mat out;
            dTheirs = timeIt([&] { cv::cvtColor(dibMat(src, WIDTH, HEIGHT), out, s.nCode); });
#endif
            // The spaces are not compared, only timed; the note says why.
            printRow(s.pszName, dOurs, dTheirs, "the library's own space definitions and scales");
        }
    }
    return 0;
}
