/*
 * Runs public DIBOperator colour calls twice, once with the GPU flag false into a plain vector and
 * once with it true into a Guarded buffer, then compares the two results and checks the guards.
 * Because the device twins run over the fake runtime, the allocation counter in g_sFake shows
 * whether a flagged call reached the device at all. Each test begins from colour pictures built by
 * the shared helpers, and several also check that a call rejected up front leaves its destination
 * byte for byte as it was.
 */
#include "ColourTwinCases.h"
#include "DIBOperator.h"
#include "TwinsOnHost.h"

// Each GPU-flagged colour call of the image library against its unflagged
// call, with the library's colour twins built on the processor over the fake
// runtime: this checks what the library prepares for them.
namespace
{
using Nivo::DIBOperator;

class GpuColourEndToEnd : public TwinsOnHostTest
{
};
} // namespace

TEST_P(GpuColourEndToEnd, ResizeAgreesWithinOneLevel)
{
    const std::vector<unsigned char> src = colourPicture(37, 23, 3);
    const int anSrc[2] = {37, 23};
    // Enlarging, shrinking and an unchanged size, each from the same 37 x 23 source.
    for (const auto& size : {std::vector<int>{80, 51}, std::vector<int>{13, 9}, std::vector<int>{37, 23}})
    {
        std::vector<unsigned char> cpu = colourFilled(size[0], size[1], 0x31);
        Guarded gpu(colourFilled(size[0], size[1], 0x32));
        DIBOperator::scaleTwoLinear(cpu.data(), src.data(), size.data(), anSrc, false);
        DIBOperator::scaleTwoLinear(gpu.data(), src.data(), size.data(), anSrc, true);
        EXPECT_LE(maxDiffOf(cpu, gpu.bytes()), 1) << size[0] << "x" << size[1];
        EXPECT_TRUE(gpu.guardsIntact());
    }
}

TEST_P(GpuColourEndToEnd, RotatedPatchAgreesAndSmallAnglesCropOnTheProcessor)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = colourPicture(w, h, 5);
    // The two real angles have to allocate on the device, while the tiny angle has to give the
    // same bytes as the processor and allocate nothing, which shows the library takes it as a
    // plain crop.
    for (float angle : {25.0f, -140.0f, 0.0005f})
    {
        std::vector<unsigned char> cpu = colourFilled(31, 19, 0x31);
        Guarded gpu(colourFilled(31, 19, 0x32));
        // Read before both calls; only successful allocations raise this counter, so a device path
        // that failed to allocate would not count as having run.
        const int nBefore = g_sFake.m_nMallocs.load();
        DIBOperator::getSubDIB(src.data(), w, h, cpu.data(), 31, 19, 12, 30, angle, false);
        DIBOperator::getSubDIB(src.data(), w, h, gpu.data(), 31, 19, 12, 30, angle, true);
        if (angle == 0.0005f)
        {
            EXPECT_EQ(cpu, gpu.bytes());
            EXPECT_EQ(g_sFake.m_nMallocs.load(), nBefore) << "a plain crop stays on the processor";
        }
        else
        {
            std::string where;
            EXPECT_EQ(colourFarDifferences(cpu, gpu.bytes(), 31, 19, &where), 0) << angle << " " << where;
            EXPECT_GT(g_sFake.m_nMallocs.load(), nBefore);
        }
        EXPECT_TRUE(gpu.guardsIntact());
    }
}

TEST_P(GpuColourEndToEnd, WarpsAgreeWithinOneLevel)
{
    const int w = 71;
    const int h = 53;
    const std::vector<unsigned char> src = colourPicture(w, h, 9);
    std::vector<unsigned char> cpu = colourFilled(w, h, 0);
    Guarded gpu(colourFilled(w, h, 0));
    DIBOperator::transform(cpu.data(), src.data(), w, h, kWarp, false);
    DIBOperator::transform(gpu.data(), src.data(), w, h, kWarp, true);
    std::string where;
    EXPECT_EQ(colourFarDifferences(cpu, gpu.bytes(), w, h, &where), 0) << where;
    EXPECT_TRUE(gpu.guardsIntact());

    // Two sizes, over the library's tile map.
    const int dw = 160;
    const int dh = 120;
    const float m[9] = {1.3f, 0.1f, 0.0f, -0.08f, 1.25f, 0.0f, 20.0f, 8.0f, 1.0f};
    std::vector<unsigned char> cpu2 = colourFilled(dw, dh, 0);
    Guarded gpu2(colourFilled(dw, dh, 0));
    DIBOperator::transform(cpu2.data(), dw, dh, src.data(), w, h, m, false);
    DIBOperator::transform(gpu2.data(), dw, dh, src.data(), w, h, m, true);
    EXPECT_EQ(colourFarDifferences(cpu2, gpu2.bytes(), dw, dh, &where), 0) << where;
    // Checking against the blank fill proves the warp wrote pixels, so the agreement above is not
    // just two untouched buffers.
    EXPECT_NE(cpu2, colourFilled(dw, dh, 0));
    EXPECT_TRUE(gpu2.guardsIntact());

    // The cut form: every tile of the kept part, also one whose border does
    // not reach the small picture inside it.
    const float shrink[9] = {0.1f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 20.0f, 20.0f, 1.0f};
    std::vector<unsigned char> cpu3 = colourFilled(50, 40, 0);
    Guarded gpu3(colourFilled(50, 40, 0));
    DIBOperator::transformCut(cpu3.data(), 50, 40, src.data(), w, h, shrink, false);
    DIBOperator::transformCut(gpu3.data(), 50, 40, src.data(), w, h, shrink, true);
    EXPECT_EQ(colourFarDifferences(cpu3, gpu3.bytes(), 50, 40, &where), 0) << where;
    EXPECT_NE(cpu3, colourFilled(50, 40, 0));
    EXPECT_TRUE(gpu3.guardsIntact());

    // A matrix without inverse leaves the destination on both paths.
    const float singular[9] = {1, 2, 0, 2, 4, 0, 0, 0, 1};
    // The matrix has determinant 1*(4*1-0) - 2*(2*1-0) + 0 = 0, and both flags are run so the rule
    // holds on each path.
    for (bool gpuFlag : {false, true})
    {
        std::vector<unsigned char> dst = colourFilled(w, h, 0x44);
        DIBOperator::transform(dst.data(), src.data(), w, h, singular, gpuFlag);
        EXPECT_EQ(dst, colourFilled(w, h, 0x44)) << gpuFlag;
    }
}

TEST_P(GpuColourEndToEnd, CorrectionAgreesWhereBothWroteAndKeepsAllAtAShortEdge)
{
    const int w = 61;
    const int h = 47;
    // At 61 x 47 the ramp stays within 10..240 in every channel (channel 2 is at least 240-120-46
    // = 74), so a zero byte can only be one that the correction left.
    const std::vector<unsigned char> src = colourRamp(w, h);
    std::vector<DIBOperator::Rect> srcQuads;
    std::vector<DIBOperator::Rect> dstQuads;
    colourPairs(srcQuads, dstQuads);
    std::vector<unsigned char> cpu = colourFilled(w, h, 0);
    Guarded gpu(colourFilled(w, h, 0));
    DIBOperator::correct(src.data(), cpu.data(), w, h, srcQuads.data(), dstQuads.data(), 2, false);
    DIBOperator::correct(src.data(), gpu.data(), w, h, srcQuads.data(), dstQuads.data(), 2, true);
    const std::vector<unsigned char> got = gpu.bytes();
    int nBoth = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Bytes that only one path wrote are skipped; at least 4500 bytes written by both must
        // agree within one level.
        if (cpu[i] != 0 && got[i] != 0)
        {
            ++nBoth;
            ASSERT_LE(std::abs(int(cpu[i]) - int(got[i])), 1) << i;
        }
    }
    EXPECT_GT(nBoth, 3 * 1500);
    EXPECT_TRUE(gpu.guardsIntact());

    // Corners 0 and 1 of the second destination are put 0.005 apart; with such a short edge the
    // flagged call has to keep the 0x21 fill everywhere.
    dstQuads[1].x1 = dstQuads[1].x0 + 0.005f;
    dstQuads[1].y1 = dstQuads[1].y0;
    Guarded kept(colourFilled(w, h, 0x21));
    DIBOperator::correct(src.data(), kept.data(), w, h, srcQuads.data(), dstQuads.data(), 2, true);
    EXPECT_EQ(kept.bytes(), colourFilled(w, h, 0x21));
}

TEST_P(GpuColourEndToEnd, PlanesDistanceGammaAndDeviationAgree)
{
    const int w = 45;
    const int h = 31;
    const std::vector<unsigned char> src = colourPicture(w, h, 41);
    const size_t n = size_t(w) * h;
    for (int type = 0; type <= 3; ++type)
    {
        std::vector<unsigned char> cpu(3 * n, 0x11);
        Guarded gpu(3 * n, 0x22);
        DIBOperator::RGB2OtherColorSpace(type, src.data(), cpu.data(), cpu.data() + n, cpu.data() + 2 * n, w, h,
                                         false);
        DIBOperator::RGB2OtherColorSpace(type, src.data(), gpu.data(), gpu.data() + n, gpu.data() + 2 * n, w, h,
                                         true);
        // Type 0 must match exactly; types 1 to 3 may differ by one level.
        EXPECT_LE(maxDiffOf(cpu, gpu.bytes()), type == 0 ? 0 : 1) << type;

        std::vector<unsigned char> cpuDist(n, 0x11);
        Guarded gpuDist(n, 0x22);
        DIBOperator::ColorDistance(type, 200, 120, 40, src.data(), cpuDist.data(), w, h, false);
        DIBOperator::ColorDistance(type, 200, 120, 40, src.data(), gpuDist.data(), w, h, true);
        EXPECT_LE(maxDiffOf(cpuDist, gpuDist.bytes()), 1) << type;
        EXPECT_TRUE(gpu.guardsIntact() && gpuDist.guardsIntact());
    }

    // The library limits gammas and gains before the twin builds its tables.
    std::vector<unsigned char> cpu = src;
    Guarded gpu(src);
    DIBOperator::adjustRGB(cpu.data(), w, h, 0.001f, 20.0f, 1.3f, 0.01f, 30.0f, 1.5f, false);
    DIBOperator::adjustRGB(gpu.data(), w, h, 0.001f, 20.0f, 1.3f, 0.01f, 30.0f, 1.5f, true);
    const std::vector<unsigned char> got = gpu.bytes();
    // The comparison leaves out the one-pixel border (rows 0 and h-1, bytes below 3 and from
    // 3*(w-1) on); got[0] then checks that the border still holds the source.
    for (int y = 1; y < h - 1; ++y)
    {
        for (int x = 3; x < 3 * (w - 1); ++x)
        {
            const size_t i = size_t(y) * dibStrideOf(w) + x;
            ASSERT_LE(std::abs(int(got[i]) - int(cpu[i])), 1) << x << ", " << y;
        }
    }
    EXPECT_EQ(got[0], src[0]);

    // Deviation filter on two colours; a radius below 1 does nothing on either path.
    std::vector<unsigned char> two = colourFilled(w, h, 0);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // About three pixels in seven take the first colour, in slanted stripes.
            const bool bFirst = (x * 5 + y * 3) % 7 < 3;
            unsigned char* p = &two[size_t(y) * dibStrideOf(w) + 3 * size_t(x)];
            p[0] = bFirst ? 210 : 15;
            p[1] = bFirst ? 160 : 70;
            p[2] = bFirst ? 40 : 90;
        }
    }
    // The work buffer is one DIB plus 4 bytes per window cell: radius 2 gives a 5 x 5 window, so 4
    // * 25 extra bytes.
    std::vector<unsigned char> work(dibStrideOf(w) * h + 4 * 25);
    std::vector<unsigned char> cpuDev = two;
    Guarded gpuDev(two);
    DIBOperator::DeviationValue(work.data(), cpuDev.data(), w, h, 2, false);
    DIBOperator::DeviationValue(work.data(), gpuDev.data(), w, h, 2, true);
    EXPECT_EQ(cpuDev, gpuDev.bytes());
    Guarded none(two);
    // Radius 0 must leave the picture unchanged on the device path.
    DIBOperator::DeviationValue(work.data(), none.data(), w, h, 0, true);
    EXPECT_EQ(none.bytes(), two);
}

LUMO_TWIN_RUNS(GpuColourEndToEnd);
