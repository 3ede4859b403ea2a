#include "ColourTwinCases.h"
#include "DIBOperator.h"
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
            two[size_t(y) * 8 + c] = (unsigned char)(10 + c);
            two[size_t(y) * 8 + 3 + c] = (unsigned char)(30 + c);
        }
    }
    const int anSrc[2] = {2, 2};
    const int anDst[2] = {4, 4};
    std::vector<unsigned char> out = colourFilled(4, 4, 0);
    LumoTone::scaleTwoLinear(env(), launcher(), out.data(), two.data(), anDst, anSrc, 3);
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
    const std::vector<float> inv = inverseOf(kWarp);
    std::vector<unsigned char> lib = colourFilled(w, h, 0);
    DIBOperator::transform(lib.data(), src.data(), w, h, kWarp, false);
    Guarded twin(colourFilled(w, h, 0));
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
    none[0] = 0;
    Guarded part(colourFilled(dw, dh, 0));
    LumoTone::transform(env(), launcher(), part.data(), dw, dh, src.data(), sw, sh, none.data(), nx, ny, 50,
                        inv.data(), 3);
    const std::vector<unsigned char> got = part.bytes();
    const std::vector<unsigned char> all = twin.bytes();
    int nWrittenInTile = 0;
    for (int y = 0; y < dh; ++y)
    {
        for (int x = 0; x < 3 * dw; ++x)
        {
            const size_t i = size_t(y) * dibStrideOf(dw) + x;
            if (x < 150 && y < 50)
            {
                ASSERT_EQ(got[i], 0) << x << ", " << y;
                nWrittenInTile += all[i] != 0;
            }
            else
            {
                ASSERT_EQ(got[i], all[i]) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(nWrittenInTile, 0);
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
    LumoTone::correct(env(), launcher(), src.data(), tiny.data(), 1, 4, &srcQuads[0].x0, &dstQuads[0].x0, 1, 3);
    EXPECT_EQ(tiny.bytes(), colourFilled(1, 4, 0x21));
}

LUMO_TWIN_RUNS(GpuColourTwin);
