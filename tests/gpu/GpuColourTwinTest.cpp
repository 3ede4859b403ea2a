/*
 * Calls the LumoTone and LumoColour host functions directly, with the env() and launcher() of the
 * GpuTwin fixture, and compares each result with the DIBOperator call whose GPU flag is false.
 * Results go into Guarded buffers whose guards are checked after every call. Besides the pixels,
 * the tests pin down what each twin does to row padding: resize writes 128 there, the rotated
 * patch writes 0, and the warps and the correction leave the padding as it was. One fixture holds
 * the geometric twins and the other the colour-space, gamma, distance and deviation twins.
 */
#include "ColourTwinCases.h"
#include "DIBOperator.h"
#include "frame/DIBOperatorKernels.h"
#include "frame/ToneToolsKernels.h"

// The colour warps, resize, rotated patch and correction twins through the
// host launcher against the image library's processor forms.
namespace
{
class GpuColourTwin : public GpuTwin
{
};

using Nivo::DIBOperator;

} // namespace

TEST_P(GpuColourTwin, ResizeAgreesWithinOneLevelAndFillsThePaddingWith128)
{
    const struct
    {
        int sw, sh, dw, dh;
    } aCase[] = {{37, 23, 37, 23}, {37, 23, 80, 51}, {37, 23, 13, 9}, {2, 2, 4, 4}, {1, 9, 5, 20}, {9, 1, 21, 3}};
    for (const auto& c : aCase)
    {
        const std::vector<unsigned char> src = colourPicture(c.sw, c.sh, 3);
        const int anSrc[2] = {c.sw, c.sh};
        const int anDst[2] = {c.dw, c.dh};
        std::vector<unsigned char> lib = colourFilled(c.dw, c.dh, 0x33);
        DIBOperator::scaleTwoLinear(lib.data(), src.data(), anDst, anSrc, false);
        // The library and the twin start from fills 0x33 and 0x44, which are 17 apart, so a pixel
        // the twin skipped could not pass the one-level limit.
        Guarded twin(colourFilled(c.dw, c.dh, 0x44));
        LumoTone::scaleTwoLinear(env(), launcher(), twin.data(), src.data(), anDst, anSrc, 3);
        EXPECT_LE(maxDiffOf(lib, twin.bytes()), 1) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
        EXPECT_TRUE(paddingIs(twin.bytes(), c.dw, c.dh, 128));
        EXPECT_TRUE(twin.guardsIntact());
    }
    // 2 -> 4 columns: column 3 is the mean of the two source columns, in every channel.
    std::vector<unsigned char> two = colourFilled(2, 2, 0);
    for (int y = 0; y < 2; ++y)
    {
        for (int c = 0; c < 3; ++c)
        {
            // A 2-pixel row is 6 bytes of colour padded to a stride of 8, so the second pixel
            // starts at byte 3 of each row.
            two[size_t(y) * 8 + c] = (unsigned char)(10 + c);
            two[size_t(y) * 8 + 3 + c] = (unsigned char)(30 + c);
        }
    }
    const int anSrc[2] = {2, 2};
    const int anDst[2] = {4, 4};
    std::vector<unsigned char> out = colourFilled(4, 4, 0);
    LumoTone::scaleTwoLinear(env(), launcher(), out.data(), two.data(), anDst, anSrc, 3);
    // Bytes 9..11 are pixel 3 of row 0: (10+30)/2 = 20, then 21 and 22; byte 0 keeps the first
    // source pixel's 10.
    EXPECT_EQ(out[9], 20);
    EXPECT_EQ(out[10], 21);
    EXPECT_EQ(out[11], 22);
    EXPECT_EQ(out[0], 10);
}

TEST_P(GpuColourTwin, RotatedPatchAgreesWithinOneLevelAwayFromItsEdge)
{
    const int sw = 61;
    const int sh = 47;
    const std::vector<unsigned char> src = colourPicture(sw, sh, 5);
    for (float angle : {17.5f, -33.0f, 90.3f, 180.0f})
    {
        // With cx 4 a 33 x 21 patch reaches past the left edge of the source at any of these
        // angles, so the handling outside the picture is compared too.
        for (int cx : {30, 4})
        {
            const int dw = 33;
            const int dh = 21;
            std::vector<unsigned char> lib = colourFilled(dw, dh, 0x77);
            DIBOperator::getSubDIB(src.data(), sw, sh, lib.data(), dw, dh, cx, 20, angle, false);
            Guarded twin(colourFilled(dw, dh, 0x66));
            LumoTone::getSub(env(), launcher(), src.data(), sw, sh, twin.data(), dw, dh, cx, 20, angle, 3);
            std::string where;
            EXPECT_EQ(colourFarDifferences(lib, twin.bytes(), dw, dh, &where), 0) << angle << " " << cx << " " << where;
            // The patch started with padding 128, so this shows the twin writes zeros into the
            // padding.
            EXPECT_TRUE(paddingIs(twin.bytes(), dw, dh, 0));
            EXPECT_TRUE(twin.guardsIntact());
        }
    }
}

TEST_P(GpuColourTwin, OneSizeWarpAgreesWithinOneLevelAndKeepsUnmappedPixels)
{
    const int w = 71;
    const int h = 53;
    const std::vector<unsigned char> src = colourPicture(w, h, 9);
    // The twin is given the inverse matrix while the library takes kWarp itself.
    const std::vector<float> inv = inverseOf(kWarp);
    std::vector<unsigned char> lib = colourFilled(w, h, 0);
    DIBOperator::transform(lib.data(), src.data(), w, h, kWarp, false);
    Guarded twin(colourFilled(w, h, 0));
    // No tile map and zero tile counts select the single-size form.
    LumoTone::transform(env(), launcher(), twin.data(), w, h, src.data(), w, h, nullptr, 0, 0, 0, inv.data(), 3);
    std::string where;
    EXPECT_EQ(colourFarDifferences(lib, twin.bytes(), w, h, &where), 0) << where;
    EXPECT_TRUE(paddingIs(twin.bytes(), w, h, kPadding));
    EXPECT_TRUE(twin.guardsIntact());

    // The identity copies every pixel with x < w-1 and y < h-1 and leaves the
    // last column and row.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Guarded copy(colourFilled(w, h, 0x5A));
    LumoTone::transform(env(), launcher(), copy.data(), w, h, src.data(), w, h, nullptr, 0, 0, 0, identity, 3);
    const std::vector<unsigned char> got = copy.bytes();
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < 3 * w; ++x)
        {
            const size_t i = size_t(y) * dibStrideOf(w) + x;
            // Only the last column and the last row keep the 0x5A fill; every other byte must be
            // the source byte.
            ASSERT_EQ(got[i], (x < 3 * (w - 1) && y < h - 1) ? src[i] : 0x5A) << x << ", " << y;
        }
    }
}

TEST_P(GpuColourTwin, TwoSizeWarpComputesOnlyMarkedTiles)
{
    const int sw = 90;
    const int sh = 70;
    const int dw = 161;
    const int dh = 120;
    const std::vector<unsigned char> src = colourPicture(sw, sh, 11);
    const float m[9] = {1.3f, 0.1f, 0.0f, -0.08f, 1.25f, 0.0f, 20.0f, 8.0f, 1.0f};
    int nx = 0;
    int ny = 0;
    // tilesOf also returns the tile counts in nx and ny, and the twin needs both.
    const std::vector<char> tiles = tilesOf(m, dw, dh, sw, sh, nx, ny);
    const std::vector<float> inv = inverseOf(m);
    std::vector<unsigned char> lib = colourFilled(dw, dh, 0);
    DIBOperator::transform(lib.data(), dw, dh, src.data(), sw, sh, m, false);
    Guarded twin(colourFilled(dw, dh, 0));
    LumoTone::transform(env(), launcher(), twin.data(), dw, dh, src.data(), sw, sh, tiles.data(), nx, ny, 50,
                        inv.data(), 3);
    std::string where;
    EXPECT_EQ(colourFarDifferences(lib, twin.bytes(), dw, dh, &where), 0) << where;
    EXPECT_TRUE(paddingIs(twin.bytes(), dw, dh, kPadding));
    EXPECT_TRUE(twin.guardsIntact());

    // A tile left unmarked stays as it was even where its points reach the source.
    std::vector<char> none = tiles;
    // Only tile 0 is unmarked; unmarkedTileKept must find at least one kept byte when the result
    // is compared with the fully marked run.
    none[0] = 0;
    Guarded part(colourFilled(dw, dh, 0));
    LumoTone::transform(env(), launcher(), part.data(), dw, dh, src.data(), sw, sh, none.data(), nx, ny, 50,
                        inv.data(), 3);
    const std::vector<unsigned char> got = part.bytes();
    const std::vector<unsigned char> all = twin.bytes();
    EXPECT_GT(unmarkedTileKept(got, all, dibStrideOf(dw), dh, 3), 0);
}

TEST_P(GpuColourTwin, CorrectionAgreesWithinOneLevelWhereBothWrote)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = colourRamp(w, h);
    std::vector<DIBOperator::Rect> srcQuads;
    std::vector<DIBOperator::Rect> dstQuads;
    colourPairs(srcQuads, dstQuads);
    std::vector<unsigned char> lib = colourFilled(w, h, 0);
    DIBOperator::correct(src.data(), lib.data(), w, h, srcQuads.data(), dstQuads.data(), 2, false);
    Guarded twin(colourFilled(w, h, 0));
    // Each Rect is 8 floats, as colourPairs asserts, so the quads go to the twin as one flat float
    // array starting at the first x0.
    LumoTone::correct(env(), launcher(), src.data(), twin.data(), w, h, &srcQuads[0].x0, &dstQuads[0].x0, 2, 3);
    const std::vector<unsigned char> got = twin.bytes();
    EXPECT_TRUE(twin.guardsIntact());
    EXPECT_TRUE(paddingIs(got, w, h, kPadding));
    std::string where;
    EXPECT_EQ(colourFarDifferences(lib, got, w, h, &where), 0) << where;
    int nBoth = 0;
    int nTwinOnly = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Padding bytes are left out of nBoth; nTwinOnly counts bytes the twin wrote where the
        // library left zero, and it must stay 0.
        nBoth += lib[i] != 0 && got[i] != 0 && got[i] != kPadding;
        nTwinOnly += lib[i] == 0 && got[i] != 0;
    }
    EXPECT_GT(nBoth, 3 * 1500);
    EXPECT_EQ(nTwinOnly, 0);
}

TEST_P(GpuColourTwin, CorrectionKeepsTheWholeDestinationAtAShortEdge)
{
    const int w = 61;
    const int h = 47;
    const std::vector<unsigned char> src = colourPicture(w, h, 17);
    std::vector<DIBOperator::Rect> srcQuads;
    std::vector<DIBOperator::Rect> dstQuads;
    colourPairs(srcQuads, dstQuads);
    // Corners 0 and 1 of the second destination nearly together.
    dstQuads[1].x1 = dstQuads[1].x0 + 0.005f;
    dstQuads[1].y1 = dstQuads[1].y0;
    std::vector<unsigned char> lib = colourFilled(w, h, 0);
    DIBOperator::correct(src.data(), lib.data(), w, h, srcQuads.data(), dstQuads.data(), 2, false);
    const std::vector<unsigned char> before = colourFilled(w, h, 0x21);
    Guarded twin(before);
    LumoTone::correct(env(), launcher(), src.data(), twin.data(), w, h, &srcQuads[0].x0, &dstQuads[0].x0, 2, 3);
    EXPECT_EQ(twin.bytes(), before);
    EXPECT_TRUE(twin.guardsIntact());
    // The processor form keeps what the first pair wrote.
    EXPECT_NE(lib, colourFilled(w, h, 0));

    // A source below 2 x 2 writes nothing.
    Guarded tiny(colourFilled(1, 4, 0x21));
    // A 1 x 4 destination with one pair must keep its 0x21 fill.
    LumoTone::correct(env(), launcher(), src.data(), tiny.data(), 1, 4, &srcQuads[0].x0, &dstQuads[0].x0, 1, 3);
    EXPECT_EQ(tiny.bytes(), colourFilled(1, 4, 0x21));
}

LUMO_TWIN_RUNS(GpuColourTwin);

namespace
{
class GpuColourToneTwin : public GpuTwin
{
};

// A colour picture with gray, saturated and dark pixels besides the texture.
std::vector<unsigned char> mixedPicture(int w, int h)
{
    std::vector<unsigned char> v = colourPicture(w, h, 41);
    const unsigned char aauchSpecial[][3] = {{100, 100, 100}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0},
                                             {255, 255, 255}, {3, 1, 2},   {30, 20, 10}, {200, 10, 250}};
    const size_t nCount = sizeof(aauchSpecial) / sizeof(aauchSpecial[0]);
    // Only row 0 is overwritten: pixel k takes entry k % 9, so with w = 45 each special colour
    // appears five times.
    for (size_t k = 0; k < size_t(w); ++k)
    {
        std::memcpy(&v[3 * k], aauchSpecial[k % nCount], 3);
    }
    return v;
}
} // namespace

TEST_P(GpuColourToneTwin, PlanesAgreeWithinOneLevelAndRgbExactly)
{
    const int w = 45;
    const int h = 31;
    const std::vector<unsigned char> src = mixedPicture(w, h);
    const size_t n = size_t(w) * h;
    for (int type = 0; type <= 3; ++type)
    {
        std::vector<unsigned char> lib[3];
        std::vector<Guarded> twin;
        for (int k = 0; k < 3; ++k)
        {
            lib[k].assign(n, 0x11);
            twin.emplace_back(n, 0x22);
        }
        DIBOperator::RGB2OtherColorSpace(type, src.data(), lib[0].data(), lib[1].data(), lib[2].data(), w, h, false);
        // Each of the three output planes has its own guards.
        LumoColour::RGB2OtherColorSpace(env(), launcher(), type, src.data(), twin[0].data(), twin[1].data(),
                                        twin[2].data(), w, h);
        for (int k = 0; k < 3; ++k)
        {
            const int nDiff = maxDiffOf(lib[k], twin[size_t(k)].bytes());
            EXPECT_LE(nDiff, type == 0 ? 0 : 1) << "type " << type << " plane " << k;
            EXPECT_TRUE(twin[size_t(k)].guardsIntact());
        }
    }
    // A null plane is neither computed nor written; type 7 leaves the planes.
    Guarded only(n, 0x22);
    LumoColour::RGB2OtherColorSpace(env(), launcher(), 1, src.data(), nullptr, only.data(), nullptr, w, h);
    std::vector<unsigned char> s(n);
    DIBOperator::RGB2OtherColorSpace(1, src.data(), nullptr, s.data(), nullptr, w, h, false);
    EXPECT_LE(maxDiffOf(s, only.bytes()), 1);
    Guarded kept(n, 0x22);
    // Type 7 is outside 0..3, and all three planes have to keep 0x22.
    LumoColour::RGB2OtherColorSpace(env(), launcher(), 7, src.data(), kept.data(), kept.data(), kept.data(), w, h);
    EXPECT_EQ(kept.bytes(), std::vector<unsigned char>(n, 0x22));
}

TEST_P(GpuColourToneTwin, ColourDistanceAgreesWithinOneLevel)
{
    const int w = 45;
    const int h = 31;
    const std::vector<unsigned char> src = mixedPicture(w, h);
    const size_t n = size_t(w) * h;
    for (int type = 0; type <= 3; ++type)
    {
        for (const auto& rgb : {std::vector<int>{10, 20, 30}, std::vector<int>{200, 120, 40}})
        {
            std::vector<unsigned char> lib(n, 0x11);
            Guarded twin(n, 0x22);
            DIBOperator::ColorDistance(type, rgb[0], rgb[1], rgb[2], src.data(), lib.data(), w, h, false);
            LumoColour::ColorDistance(env(), launcher(), type, rgb[0], rgb[1], rgb[2], src.data(), twin.data(), w, h);
            EXPECT_LE(maxDiffOf(lib, twin.bytes()), 1) << "type " << type << " " << rgb[0];
            EXPECT_TRUE(twin.guardsIntact());
        }
    }
    // The reference colour itself is 255; a red of 255 against (10, 20, 30) in RGB is 86.
    std::vector<unsigned char> two = colourFilled(2, 1, 0);
    const unsigned char auchPixels[6] = {30, 20, 10, 30, 20, 255};
    std::memcpy(two.data(), auchPixels, 6);
    Guarded out(2, 0);
    LumoColour::ColorDistance(env(), launcher(), 0, 10, 20, 30, two.data(), out.data(), 2, 1);
    EXPECT_EQ(out.bytes(), (std::vector<unsigned char>{255, 86}));
    Guarded kept(n, 0x22);
    // Type 4 is outside 0..3 and must leave the output untouched.
    LumoColour::ColorDistance(env(), launcher(), 4, 10, 20, 30, src.data(), kept.data(), w, h);
    EXPECT_EQ(kept.bytes(), std::vector<unsigned char>(n, 0x22));
}

TEST_P(GpuColourToneTwin, GammaAndGainAgreeInsideAnUntouchedBorder)
{
    const int w = 45;
    const int h = 31;
    const std::vector<unsigned char> src = mixedPicture(w, h);
    // The second set uses extreme values that the library limits before it builds its tables, so
    // both forms must limit them alike.
    for (const auto& g : {std::vector<float>{0.5f, 1.0f, 2.2f, 1.2f, 0.8f, 1.0f},
                          std::vector<float>{0.001f, 20.0f, 1.0f, 0.01f, 30.0f, 1.5f}})
    {
        std::vector<unsigned char> lib = src;
        Guarded twin(src);
        DIBOperator::adjustRGB(lib.data(), w, h, g[0], g[1], g[2], g[3], g[4], g[5], false);
        LumoColour::adjust(env(), launcher(), twin.data(), w, h, g[0], g[1], g[2], g[3], g[4], g[5]);
        const std::vector<unsigned char> got = twin.bytes();
        EXPECT_TRUE(twin.guardsIntact());
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < 3 * w; ++x)
            {
                const size_t i = size_t(y) * dibStrideOf(w) + x;
                // The first and last pixel columns and the first and last rows must stay exactly
                // as the source; inside them the twin may differ by one level.
                if (x < 3 || y < 1 || x >= 3 * (w - 1) || y >= h - 1)
                {
                    ASSERT_EQ(got[i], src[i]) << x << ", " << y;
                }
                else
                {
                    ASSERT_LE(std::abs(int(got[i]) - int(lib[i])), 1) << x << ", " << y;
                }
            }
        }
        EXPECT_TRUE(paddingIs(got, w, h, kPadding));
    }
    // 2 x 100 does nothing; 3 x 3 changes only the centre.
    Guarded thin(colourFilled(2, 100, 100));
    LumoColour::adjust(env(), launcher(), thin.data(), 2, 100, 2.0f, 2.0f, 2.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(thin.bytes(), colourFilled(2, 100, 100));
    Guarded small(colourFilled(3, 3, 100));
    LumoColour::adjust(env(), launcher(), small.data(), 3, 3, 2.0f, 2.0f, 2.0f, 1.0f, 1.0f, 1.0f);
    std::vector<unsigned char> want = colourFilled(3, 3, 100);
    // A 3-pixel row is 9 bytes padded to a stride of 12, so bytes 15..17 are the centre pixel of
    // row 1.
    want[12 + 3] = want[12 + 4] = want[12 + 5] = 39;
    EXPECT_EQ(small.bytes(), want);
}

TEST_P(GpuColourToneTwin, DeviationFilterEqualsTheProcessorOnTwoColours)
{
    const int w = 37;
    const int h = 29;
    // Two colours in irregular patches.
    std::vector<unsigned char> src = colourFilled(w, h, 0);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // A slanted stripe pattern whose colours are swapped in the block x > 20, y < 12, so
            // the patches are irregular.
            const bool bFirst = ((x * 7 + y * 3) % 11 < 5) != (x > 20 && y < 12);
            unsigned char* p = &src[size_t(y) * dibStrideOf(w) + 3 * size_t(x)];
            p[0] = bFirst ? 200 : 20;
            p[1] = bFirst ? 180 : 90;
            p[2] = bFirst ? 30 : 60;
        }
    }
    for (int radius : {1, 2, 4})
    {
        const int nSide = 2 * radius + 1;
        // One DIB plus 4 bytes per window cell: radius 4 gives a 9 x 9 window and 324 extra bytes.
        std::vector<unsigned char> work(dibStrideOf(w) * h + 4 * size_t(nSide) * nSide);
        std::vector<unsigned char> lib = src;
        DIBOperator::DeviationValue(work.data(), lib.data(), w, h, radius, false);
        Guarded twin(src);
        LumoColour::deviation(env(), launcher(), twin.data(), w, h, radius);
        EXPECT_EQ(lib, twin.bytes()) << radius;
        // The filter has to change the picture, so equality with the twin is not two untouched
        // copies.
        EXPECT_NE(lib, src) << radius;
        EXPECT_TRUE(twin.guardsIntact());
    }
    Guarded same(src);
    // Radius 0 must leave the picture unchanged.
    LumoColour::deviation(env(), launcher(), same.data(), w, h, 0);
    EXPECT_EQ(same.bytes(), src);
}

LUMO_TWIN_RUNS(GpuColourToneTwin);
