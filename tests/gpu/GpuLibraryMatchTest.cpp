/*
 * Compares the format twins with the FormatTransform processor forms: packed YUV 4:2:2 to DIB and
 * to gray, DIB to gray and back, and Bayer to gray and to 24-bit colour. Each twin buffer starts
 * as a copy of the library buffer, so padding bytes either form leaves alone are compared as well.
 * The YUV and DIB conversions must match exactly, and the Bayer ones within one level unless gamma
 * is 1.
 */
#include "FormatTransform.h"
#include "TwinFixture.h"
#include "frame/FormatTransformKernels.h"

// The format twins against the image library's processor forms.
namespace
{
// Empty subclass giving these tests their own fixture name.
class GpuLibraryMatch : public GpuTwin
{
};
}

TEST_P(GpuLibraryMatch, YuvAndColourToGrayConversionsEqualTheLibrary)
{
    const int w = 26;
    const int h = 11;
    // Two bytes per pixel, as packed 4:2:2 uses.
    const std::vector<unsigned char> yuv = randomBytes(size_t(2 * w * h), 41);
    // Each layout value 0..3 is cast to YUV422_Type for the library and passed as an int to the
    // twin.
    for (int layout = 0; layout < 4; ++layout)
    {
        std::vector<unsigned char> lib(dibStrideOf(w) * h, 0x11);
        std::vector<unsigned char> twin = lib;
        FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUV422_Type(layout), yuv.data(), lib.data(), w, h,
                                             false);
        LumoFormat::YUV422PackedToDIB(env(), launcher(), layout, yuv.data(), twin.data(), w, h);
        EXPECT_EQ(lib, twin) << "layout " << layout;
        for (bool aligned : {false, true})
        {
            // Rounds the width up to a multiple of 4 (26 becomes 28), so aligned rows fit in the
            // buffer.
            std::vector<unsigned char> libGray(size_t((w + 3) & ~3) * h, 0x12);
            std::vector<unsigned char> twinGray = libGray;
            FormatTransform::YUV422Packed_To_Gray8(aligned, FormatTransform::YUV422_Type(layout), yuv.data(),
                                                   libGray.data(), w, h, false);
            LumoFormat::YUV422PackedToGray8(env(), launcher(), aligned, layout, yuv.data(), twinGray.data(), w, h);
            EXPECT_EQ(libGray, twinGray) << "layout " << layout << " aligned " << aligned;
        }
    }

    // Every neutral level and random colours, aligned or not, and back.
    std::vector<unsigned char> dib = randomBytes(dibStrideOf(256) * 3, 42);
    for (int x = 0; x < 256; ++x)
    {
        // The first row holds every neutral level from 0 to 255; the other two rows stay random.
        dib[3 * x] = dib[3 * x + 1] = dib[3 * x + 2] = (unsigned char)x;
    }
    for (bool aligned : {false, true})
    {
        std::vector<unsigned char> lib(256 * 3, 0x13);
        std::vector<unsigned char> twin = lib;
        // Width 255, one less than the filled row, is not a multiple of 4, so aligned and
        // unaligned rows differ.
        FormatTransform::DIB_To_Gray8(aligned, dib.data(), lib.data(), 255, 3, false);
        LumoFormat::DIBToGray8(env(), launcher(), aligned, dib.data(), twin.data(), 255, 3);
        EXPECT_EQ(lib, twin) << "aligned " << aligned;
        std::vector<unsigned char> libDib(dibStrideOf(255) * 3, 0x14);
        std::vector<unsigned char> twinDib = libDib;
        // Each form converts its own gray output back, so the round trip is checked as well as the
        // single step.
        FormatTransform::Gray8_To_DIB(aligned, lib.data(), libDib.data(), 255, 3, false);
        LumoFormat::Gray8ToDIB(env(), launcher(), aligned, twin.data(), twinDib.data(), 255, 3);
        EXPECT_EQ(libDib, twinDib) << "aligned " << aligned;
    }
}

TEST_P(GpuLibraryMatch, BayerConversionsMatchTheLibraryWithinTheGammaTablesLevel)
{
    const int w = 31;
    const int h = 13;
    // Source rows have stride 33 for width 31, so both forms must skip row padding.
    const int ss = 33;
    const std::vector<unsigned char> raw = randomBytes(size_t(ss) * h, 43);
    for (int pattern = 0; pattern < 4; ++pattern)
    {
        // The gamma values include 0 and 30 as well as 1 and 0.6.
        for (float gamma : {1.0f, 0.6f, 0.0f, 30.0f})
        {
            std::vector<unsigned char> lib(size_t(w + 2) * h, 0x15);
            std::vector<unsigned char> twin = lib;
            FormatTransform::BayerToGray(pattern, raw.data(), ss, lib.data(), w + 2, w, h, gamma, false);
            LumoFormat::BayerToGray(env(), launcher(), pattern, raw.data(), ss, twin.data(), w + 2, w, h, gamma);
            // Gamma 1 must match exactly; other gammas may differ by one level.
            EXPECT_LE(maxDiffOf(lib, twin), gamma == 1.0f ? 0 : 1) << "pattern " << pattern << " gamma " << gamma;

            for (bool rgb : {false, true})
            {
                // Colour rows get one spare byte past 3 * w, so a write into padding would show.
                std::vector<unsigned char> libC(size_t(3 * w + 1) * h, 0x16);
                std::vector<unsigned char> twinC = libC;
                FormatTransform::BayerToColor24(pattern, rgb, raw.data(), ss, libC.data(), 3 * w + 1, w, h, gamma,
                                                1.4f, 0.0f, 20.0f, false);
                LumoFormat::BayerToColor24(env(), launcher(), pattern, rgb, raw.data(), ss, twinC.data(), 3 * w + 1,
                                           w, h, gamma, 1.4f, 0.0f, 20.0f);
                EXPECT_LE(maxDiffOf(libC, twinC), gamma == 1.0f ? 0 : 1)
                    << "pattern " << pattern << " gamma " << gamma << " rgb " << rgb;
            }
        }
    }
}

LUMO_TWIN_RUNS(GpuLibraryMatch);
