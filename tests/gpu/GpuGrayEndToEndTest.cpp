/*
 * Runs each gray operation of ToneTools and MonoProcess with the GPU flag set against the same
 * call without it. The fixture builds the library's twins on the processor over the fake runtime.
 * Pictures come from generator helpers, and results must be equal or within one level depending on
 * the operation. Guarded destinations catch stray writes. The fake runtime's allocation counter
 * m_nMallocs shows whether a twin was reached, which separates calls kept on the processor from
 * calls the twin handled.
 */
#include "GrayTwinCases.h"
#include "MonoProcess.h"
#include "ToneTools.h"
#include "TwinsOnHost.h"

// Each GPU-flagged gray call of the image library against its unflagged
// call, with the library's twins built on the processor over the fake
// runtime: this checks what the library prepares for them (the inverted
// matrix, the 50 x 50 tile map, the quadrilaterals, the probe candidates).
namespace
{
using Nivo::ToneTools;

// Names the parametrised fixture for this file; it adds nothing to TwinsOnHostTest.
class GpuGrayEndToEnd : public TwinsOnHostTest
{
};


} // namespace

TEST_P(GpuGrayEndToEnd, ResizeAgreesWithinOneLevel)
{
    const std::vector<unsigned char> src = grayPicture(37, 23, 3);
    const int anSrc[2] = {37, 23};
    // Checks an enlargement, a reduction and the unchanged size; each vector holds width then
    // height.
    for (const auto& size : {std::vector<int>{80, 51}, std::vector<int>{13, 9}, std::vector<int>{37, 23}})
    {
        // Different prefills (0x31 and 0x32) make any pixel one path leaves unwritten show up as a
        // difference.
        std::vector<unsigned char> cpu(size_t(size[0]) * size[1], 0x31);
        Guarded gpu(cpu.size(), 0x32);
        ToneTools::scaleTwoLinear(cpu.data(), src.data(), size.data(), anSrc, false);
        ToneTools::scaleTwoLinear(gpu.data(), src.data(), size.data(), anSrc, true);
        EXPECT_LE(maxDiffOf(cpu, gpu.bytes()), 1) << size[0] << "x" << size[1];
        EXPECT_TRUE(gpu.guardsIntact());
    }
}

TEST_P(GpuGrayEndToEnd, RotatedPatchAgreesAndSmallAnglesCropOnTheProcessor)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = grayPicture(w, h, 5);
    for (float angle : {25.0f, -140.0f, 0.0005f})
    {
        std::vector<unsigned char> cpu(31 * 19, 0x31);
        Guarded gpu(cpu.size(), 0x32);
        const int nBefore = g_sFake.m_nMallocs.load();
        ToneTools::getSubGray(src.data(), w, h, cpu.data(), 31, 19, 12, 30, angle, false);
        ToneTools::getSubGray(src.data(), w, h, gpu.data(), 31, 19, 12, 30, angle, true);
        // For the tiny angle, an unchanged allocation count shows the flagged call never reached
        // the twin, and its output must equal the processor's exactly.
        if (angle == 0.0005f)
        {
            EXPECT_EQ(cpu, gpu.bytes());
            EXPECT_EQ(g_sFake.m_nMallocs.load(), nBefore) << "the twin was called";
        }
        else
        {
            std::string where;
            // farDifferences reports how many pixels differ beyond what the test accepts, with the
            // place in where; none may.
            EXPECT_EQ(farDifferences(cpu, gpu.bytes(), 31, 19, &where), 0) << angle << " " << where;
        }
        EXPECT_TRUE(gpu.guardsIntact());
    }
}

TEST_P(GpuGrayEndToEnd, WarpsAgreeWithinOneLevel)
{
    const int w = 71;
    const int h = 53;
    const std::vector<unsigned char> src = grayPicture(w, h, 9);
    std::vector<unsigned char> cpu(size_t(w) * h, 0);
    Guarded gpu(cpu.size(), 0);
    ToneTools::transform(cpu.data(), src.data(), w, h, kWarp, false);
    ToneTools::transform(gpu.data(), src.data(), w, h, kWarp, true);
    std::string where;
    EXPECT_EQ(farDifferences(cpu, gpu.bytes(), w, h, &where), 0) << where;
    EXPECT_TRUE(gpu.guardsIntact());

    // Two sizes, over the library's tile map: a magnified, turned picture
    // that leaves tiles unreached.
    const int dw = 160;
    const int dh = 120;
    const float m[9] = {1.3f, 0.1f, 0.0f, -0.08f, 1.25f, 0.0f, 20.0f, 8.0f, 1.0f};
    std::vector<unsigned char> cpu2(size_t(dw) * dh, 0);
    Guarded gpu2(cpu2.size(), 0);
    ToneTools::transform(cpu2.data(), dw, dh, src.data(), w, h, m, false);
    ToneTools::transform(gpu2.data(), dw, dh, src.data(), w, h, m, true);
    EXPECT_EQ(farDifferences(cpu2, gpu2.bytes(), dw, dh, &where), 0) << where;
    // Checks that something was drawn, so agreement is not just two untouched zero buffers.
    EXPECT_NE(cpu2, std::vector<unsigned char>(cpu2.size(), 0));
    EXPECT_TRUE(gpu2.guardsIntact());

    // The cut form: every tile of the kept part, also one whose border does
    // not reach the small picture inside it.
    const float shrink[9] = {0.1f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 20.0f, 20.0f, 1.0f};
    std::vector<unsigned char> cpu3(size_t(50) * 40, 0);
    Guarded gpu3(cpu3.size(), 0);
    ToneTools::transformCut(cpu3.data(), 50, 40, src.data(), w, h, shrink, false);
    ToneTools::transformCut(gpu3.data(), 50, 40, src.data(), w, h, shrink, true);
    EXPECT_EQ(farDifferences(cpu3, gpu3.bytes(), 50, 40, &where), 0) << where;
    EXPECT_NE(cpu3, std::vector<unsigned char>(cpu3.size(), 0));
    EXPECT_TRUE(gpu3.guardsIntact());

    // A matrix without inverse leaves the destination on both paths.
    const float singular[9] = {1, 2, 0, 2, 4, 0, 0, 0, 1};
    for (bool gpuFlag : {false, true})
    {
        std::vector<unsigned char> dst(size_t(w) * h, 0x44);
        ToneTools::transform(dst.data(), src.data(), w, h, singular, gpuFlag);
        EXPECT_EQ(dst, std::vector<unsigned char>(dst.size(), 0x44)) << gpuFlag;
    }
}

TEST_P(GpuGrayEndToEnd, CorrectionAgreesWhereBothWroteAndKeepsAllAtAShortEdge)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = rampPicture(w, h);
    std::vector<ToneTools::Rect> srcQuads;
    std::vector<ToneTools::Rect> dstQuads;
    correctionPairs(srcQuads, dstQuads);
    std::vector<unsigned char> cpu(size_t(w) * h, 0);
    Guarded gpu(cpu.size(), 0);
    ToneTools::correct(src.data(), cpu.data(), w, h, srcQuads.data(), dstQuads.data(), 2, false);
    ToneTools::correct(src.data(), gpu.data(), w, h, srcQuads.data(), dstQuads.data(), 2, true);
    const std::vector<unsigned char> got = gpu.bytes();
    // Compares only pixels both paths wrote (both nonzero). Requiring more than 1500 such pixels
    // keeps the check from passing on a tiny overlap.
    int nBoth = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        if (cpu[i] != 0 && got[i] != 0)
        {
            ++nBoth;
            ASSERT_LE(std::abs(int(cpu[i]) - int(got[i])), 1) << i % w << ", " << i / w;
        }
    }
    EXPECT_GT(nBoth, 1500);
    EXPECT_TRUE(gpu.guardsIntact());

    // Shrinks the second destination quadrilateral to a width of 0.005 and no height. The flagged
    // call must then leave all bytes at 0x21.
    dstQuads[1].x1 = dstQuads[1].x0 + 0.005f;
    dstQuads[1].y1 = dstQuads[1].y0;
    Guarded kept(cpu.size(), 0x21);
    ToneTools::correct(src.data(), kept.data(), w, h, srcQuads.data(), dstQuads.data(), 2, true);
    EXPECT_EQ(kept.bytes(), std::vector<unsigned char>(cpu.size(), 0x21));
}

TEST_P(GpuGrayEndToEnd, ProbeSearchEqualsTheProcessorOnStraightLines)
{
    const int w = 190;
    const int h = 150;
    for (double angle : {10.0, 30.0, 60.0, 120.0})
    {
        const std::vector<unsigned char> mono = linesPicture(w, h, angle, 12);
        for (bool draw : {false, true})
        {
            std::vector<unsigned char> cpu(size_t(w) * h, 0x31);
            Guarded gpu(cpu.size(), 0x32);
            const int nBefore = g_sFake.m_nMallocs.load();
            Nivo::MonoProcess::findWithProbe(mono.data(), cpu.data(), w, h, 25, 0.6f, draw, 0, false);
            Nivo::MonoProcess::findWithProbe(mono.data(), gpu.data(), w, h, 25, 0.6f, draw, 0, true);
            // A rise in allocations shows the flagged call reached the twin. The output must then
            // match exactly, not within a level.
            EXPECT_GT(g_sFake.m_nMallocs.load(), nBefore) << "the twin was not called";
            EXPECT_EQ(cpu, gpu.bytes()) << angle << " draw " << draw;
            EXPECT_NE(cpu, std::vector<unsigned char>(cpu.size(), 0)) << angle;
            EXPECT_TRUE(gpu.guardsIntact());
        }
    }
}

TEST_P(GpuGrayEndToEnd, CrackPointsEqualTheProcessor)
{
    const int w = 73;
    const int h = 59;
    std::vector<unsigned char> marks;
    const std::vector<unsigned char> img = crackPicture(w, h, marks);
    // No direction (0 or fewer) clears every mark on both paths.
    for (int D : {-3, 0, 4, 12, 40})
    {
        for (int halfLength : {3, 6})
        {
            std::vector<unsigned char> cpu = marks;
            Guarded gpu(marks);
            ToneTools::findCrackPoint(img.data(), cpu.data(), w, h, 1, halfLength, D, 25, false);
            ToneTools::findCrackPoint(img.data(), gpu.data(), w, h, 1, halfLength, D, 25, true);
            EXPECT_EQ(cpu, gpu.bytes()) << D << " directions, half length " << halfLength;
            // The marks must be all cleared exactly when D is 0 or fewer, on both paths.
            EXPECT_EQ(cpu == std::vector<unsigned char>(cpu.size(), 0), D <= 0) << D;
            EXPECT_TRUE(gpu.guardsIntact());
        }
    }
}

TEST_P(GpuGrayEndToEnd, SharpnessMatchesTheProcessorUpToItsDivisor)
{
    const int w = 130;
    const int h = 90;
    const std::vector<unsigned char> img = grayPicture(w, h, 31);
    std::vector<unsigned char> copy = img;
    // The same buffer is passed to both calls, so the later check also shows neither call altered
    // its input.
    const float fCpu = ToneTools::getClarity(copy.data(), w, h, 1, 1, 0, false);
    const float fGpu = ToneTools::getClarity(copy.data(), w, h, 1, 1, 0, true);
    EXPECT_EQ(copy, img);
    // 65 x 45 is half of 130 x 90. The test expects the two results to differ only by their
    // divisor: the processor divides by 61 x 41, the twin by 63 x 43, so each value is scaled back
    // before comparing.
    const double dCpu = double(fCpu) * (65 - 4) * (45 - 4);
    EXPECT_NEAR(double(fGpu) * (65 - 2) * (45 - 2), dCpu, 1e-6 * dCpu);
    EXPECT_GT(dCpu, 0.0);
}

LUMO_TWIN_RUNS(GpuGrayEndToEnd);
