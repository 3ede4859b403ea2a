/*
 * Checks each GPU twin of the LumoFormat conversions against the processor reference functions in
 * the anonymous namespace. The conversions are packed YUV 4:2:2 to a 24-bit DIB and to 8-bit gray,
 * DIB to gray, gray to DIB, and a Bayer mosaic to gray and to 24-bit colour. Each comparison fills
 * the source from randomBytes with a fixed seed and prefills the destination with a marker byte,
 * so row padding the twin must not touch is compared too. Guarded buffers catch writes past the
 * image. Other tests pin exact values, sizes or layouts that must cause no launch, and failure
 * paths (refused launch, no free memory slot, failing copy back, an environment not from the
 * fixture) that must leave every destination unchanged.
 */
#include <math.h>

#include "TwinFixture.h"
#include "frame/FormatTransformKernels.h"

// Processor forms of the format conversions, from their formulas.
namespace
{
// Fixed-point conversion with coefficients scaled by 1000; integer division truncates toward zero,
// so callers clamp afterwards. Y = 16 with U = V = 128 gives c = 0 and black; Y = 235 gives c =
// 254916, so all three channels are 254.
void refYuvToRgb(int y, int u, int v, int& r, int& g, int& b)
{
    const int c = 1164 * (y - 16);
    u -= 128;
    v -= 128;
    b = (c + 2018 * u) / 1000;
    g = (c - 813 * v - 380 * u) / 1000;
    r = (c + 1159 * v) / 1000;
}

// Clamps to 0..255; the conversions can leave that range, e.g. Y = 255 gives (1164 x 239) / 1000 =
// 278 and is cut to 255.
int limit255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Lumas in the order they are written, and U, V, of one 4-byte group.
void refGroup(const unsigned char* b, int layout, int& ya, int& yb, int& u, int& v)
{
    // ya is always the pixel written first. In layouts 2 and 3 it is taken from the last byte, so
    // the later luma byte comes out first. Any layout other than 0, 1 or 2 falls to the default
    // case here.
    switch (layout)
    {
    case 0: ya = b[0]; u = b[1]; yb = b[2]; v = b[3]; break;
    case 1: ya = b[0]; v = b[1]; yb = b[2]; u = b[3]; break;
    case 2: v = b[0]; yb = b[1]; u = b[2]; ya = b[3]; break;
    default: u = b[0]; yb = b[1]; v = b[2]; ya = b[3]; break;
    }
}

// Writes B, G, R per pixel in raster order into rows of dibStrideOf(w) bytes. The column counter
// runs on across groups, so one group can end a row and start the next (w = 3: the second group
// lands at (2, 0) and (0, 1)). Padding bytes after each row are never written.
void refYuvToDib(int layout, const unsigned char* src, unsigned char* dst, int w, int h)
{
    int col = 0;
    unsigned char* row = dst;
    // Whole groups only: a lone last pixel stays as it was.
    const int groups = w * h / 2;
    for (int k = 0; k < groups; ++k)
    {
        int ys[2], u, v;
        refGroup(src + 4 * k, layout, ys[0], ys[1], u, v);
        for (int y : ys)
        {
            int r, g, b;
            refYuvToRgb(y, u, v, r, g, b);
            row[3 * col] = (unsigned char)limit255(b);
            row[3 * col + 1] = (unsigned char)limit255(g);
            row[3 * col + 2] = (unsigned char)limit255(r);
            // Wraps to the next row after w pixels; the jump uses the DIB stride, not 3 * w, so
            // padding is skipped.
            if (++col == w)
            {
                col = 0;
                row += dibStrideOf(w);
            }
        }
    }
}

// Weights are applied in double and the result is truncated, not rounded.
unsigned char refGray(int b, int g, int r)
{
    const double d = 0.587 * g + 0.299 * r + 0.114 * b;
    return (unsigned char)limit255(int(d));
}

// The destination stride is w, or w rounded up to a multiple of 4 when aligned (w = 30 gives 32).
// Pixel n reads group n / 2 and takes its first or second luma by n & 1.
void refYuvToGray(bool aligned, int layout, const unsigned char* src, unsigned char* dst, int w, int h)
{
    const size_t stride = aligned ? size_t((w + 3) & ~3) : size_t(w);
    // w * h / 2 * 2 drops a lone last pixel, as refYuvToDib does: 9 pixels become 8.
    for (int n = 0; n < w * h / 2 * 2; ++n)
    {
        int ys[2], u, v;
        refGroup(src + 4 * (n / 2), layout, ys[0], ys[1], u, v);
        int r, g, b;
        refYuvToRgb(ys[n & 1], u, v, r, g, b);
        dst[size_t(n / w) * stride + n % w] = refGray(b, g, r);
    }
}

// Reads B, G, R from DIB rows of dibStrideOf(w) bytes and writes truncated weighted sums into rows
// of w, or w rounded up to 4 when aligned.
void refDibToGray(bool aligned, const unsigned char* src, unsigned char* dst, int w, int h)
{
    const size_t stride = aligned ? size_t((w + 3) & ~3) : size_t(w);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const unsigned char* p = src + y * dibStrideOf(w) + 3 * x;
            // p[0] is blue, p[1] green and p[2] red, so each weight meets its own channel.
            dst[y * stride + x] = (unsigned char)(unsigned int)(0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0]);
        }
    }
}

// Bayer demosaic: red sites at (rx, ry) parity, blue diagonal to them.
void refBayerSites(int pattern, int& rx, int& ry)
{
    // Parity of the red row and column for each pattern; pattern 1 puts red at even rows and even
    // columns. The index is not checked, so callers pass 0 to 3 only.
    const int aan[4][2] = {{1, 1}, {0, 0}, {1, 0}, {0, 1}};
    rx = aan[pattern][0];
    ry = aan[pattern][1];
}

// Reads the 3 x 3 neighbourhood around (x, y), so x and y must be at least 1 from each edge.
// Callers loop over interior pixels only.
void refBayerRgb(int pattern, const unsigned char* s, int stride, int x, int y, int& r, int& g, int& b)
{
    auto at = [&](int dx, int dy) { return (unsigned int)s[(y + dy) * stride + x + dx]; };
    int rx, ry;
    refBayerSites(pattern, rx, ry);
    const bool redRow = (y & 1) == ry;
    const bool redCol = (x & 1) == rx;
    // Both averages truncate. At a red or blue site the diagonals hold the opposite colour and the
    // cross holds green.
    const unsigned int diag = (at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)) / 4;
    const unsigned int cross = (at(0, -1) + at(0, 1) + at(-1, 0) + at(1, 0)) / 4;
    // Equal parities mean a red or blue site; unequal parities mean a green site.
    if (redRow == redCol)
    {
        // A red site (red row, red column) or a blue site (neither).
        const int own = int(at(0, 0));
        g = int(cross);
        r = redRow ? own : int(diag);
        b = redRow ? int(diag) : own;
        return;
    }
    // At a green site the four diagonals are green too, so they are averaged with the centre over
    // five values.
    g = int((at(0, 0) + at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)) / 5);
    const int side = int((at(-1, 0) + at(1, 0)) / 2);
    const int vert = int((at(0, -1) + at(0, 1)) / 2);
    // In a red row the row neighbours are red.
    r = redRow ? side : vert;
    b = redRow ? vert : side;
}

// Fills the one-pixel frame the demosaic leaves out, px bytes per pixel. Rows 0 and h - 1 are
// copied first, then each row's first and last pixel. Because of that order, a corner takes its
// diagonal inner neighbour. It needs w and h of at least 2.
void refBorders(unsigned char* d, int stride, int w, int h, int px)
{
    for (int i = 0; i < w * px; ++i)
    {
        d[i] = d[stride + i];
        d[(h - 1) * stride + i] = d[(h - 2) * stride + i];
    }
    for (int y = 0; y < h; ++y)
    {
        unsigned char* row = d + y * stride;
        for (int c = 0; c < px; ++c)
        {
            row[c] = row[px + c];
            row[(w - 1) * px + c] = row[(w - 2) * px + c];
        }
    }
}

// The table maps each level through a power curve and truncates it; with gamma 1 it should give
// each level back. The luma index (299r + 587g + 114b) / 1000 stays within 0..255 because the
// weights sum to 1000.
void refBayerToGray(int pattern, const unsigned char* s, int ss, unsigned char* d, int ds, int w, int h, float gamma)
{
    unsigned char t[256];
    for (int i = 0; i < 256; ++i)
    {
        t[i] = (unsigned char)(unsigned int)(pow(double(float(i) / 255.0f), double(gamma)) * 255.0);
    }
    for (int y = 1; y <= h - 2; ++y)
    {
        for (int x = 1; x <= w - 2; ++x)
        {
            int r, g, b;
            refBayerRgb(pattern, s, ss, x, y, r, g, b);
            d[y * ds + x] = t[(299 * r + 587 * g + 114 * b) / 1000];
        }
    }
    refBorders(d, ds, w, h, 1);
}

// Builds one table per channel, in red, green, blue order, as the gamma curve times that channel's
// gain. Any product of 255 or more saturates, so a gain of 2.0 caps bright levels.
void refBayerToColor(int pattern, bool rgb, const unsigned char* s, int ss, unsigned char* d, int ds, int w, int h,
                     float gamma, float gr, float gg, float gb)
{
    unsigned char t[3][256];
    const float gains[3] = {gr, gg, gb};
    for (int i = 0; i < 256; ++i)
    {
        const float base = float(pow(double(float(i) / 255.0f), double(gamma)) * 255.0);
        for (int c = 0; c < 3; ++c)
        {
            const float v = base * gains[c];
            t[c][i] = v >= 255.0f ? 255 : (unsigned char)(int)v;
        }
    }
    for (int y = 1; y <= h - 2; ++y)
    {
        for (int x = 1; x <= w - 2; ++x)
        {
            int r, g, b;
            refBayerRgb(pattern, s, ss, x, y, r, g, b);
            unsigned char* p = d + y * ds + 3 * x;
            // With rgb set, red is written first; otherwise the pixel is stored B, G, R.
            p[0] = rgb ? t[0][r] : t[2][b];
            p[1] = t[1][g];
            p[2] = rgb ? t[2][b] : t[0][r];
        }
    }
    refBorders(d, ds, w, h, 3);
}

// Names the parametrised fixture the tests below run under; it adds nothing to GpuTwin.
class GpuFormatTwin : public GpuTwin
{
};
}

TEST_P(GpuFormatTwin, YuvToDibEqualsProcessorFormInEveryLayout)
{
    const int w = 38;
    const int h = 23;
    // Two source bytes per pixel; 38 x 23 = 874 pixels is even, so every pixel belongs to a whole
    // group.
    const std::vector<unsigned char> src = randomBytes(size_t(2 * w * h), 11);
    for (int layout = 0; layout < 4; ++layout)
    {
        // Both buffers start at 0x77, so comparing whole vectors also checks that the twin leaves
        // row padding alone.
        std::vector<unsigned char> expected(dibStrideOf(w) * h, 0x77);
        refYuvToDib(layout, src.data(), expected.data(), w, h);
        Guarded dst(dibStrideOf(w) * h, 0x77);
        LumoFormat::YUV422PackedToDIB(env(), launcher(), layout, src.data(), dst.data(), w, h);
        EXPECT_EQ(expected, dst.bytes()) << "layout " << layout;     // row padding untouched as well
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST_P(GpuFormatTwin, YuvEdgeValuesAndPixelPlacement)
{
    // Black, near white, luma 255 limited.
    const unsigned char groups[12] = {16, 128, 16, 128, 235, 128, 235, 128, 255, 128, 255, 128};
    // Holds the 18 bytes of six pixels plus two more.
    unsigned char dib[3 * 6 + 2];
    memset(dib, 0, sizeof(dib));
    LumoFormat::YUV422PackedToDIB(env(), launcher(), 0, groups, dib, 6, 1);
    const unsigned char expected[18] = {0, 0, 0, 0, 0, 0, 254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(0, memcmp(expected, dib, 18));

    // Layout 2 (V, Ya, U, Yb): the first pixel takes Yb.
    const unsigned char vyuy[4] = {128, 16, 128, 235};
    LumoFormat::YUV422PackedToDIB(env(), launcher(), 2, vyuy, dib, 2, 1);
    EXPECT_EQ(254, dib[0]);
    EXPECT_EQ(0, dib[3]);

    // w = 3, h = 2: the second group's pixels land at (2, 0) and (0, 1).
    const unsigned char six[12] = {16, 128, 16, 128, 235, 128, 40, 128, 16, 128, 16, 128};
    unsigned char two[2 * 12];
    memset(two, 9, sizeof(two));
    LumoFormat::YUV422PackedToDIB(env(), launcher(), 0, six, two, 3, 2);
    EXPECT_EQ(254, two[6]);
    EXPECT_EQ(27, two[12]);    // (1164 x 24) / 1000
    EXPECT_EQ(9, two[9]);      // padding

    // Y = 81, U = 90, V = 240 gives 61 as gray.
    const unsigned char one[4] = {81, 90, 81, 240};
    unsigned char gray[2] = {0, 0};
    LumoFormat::YUV422PackedToGray8(env(), launcher(), false, 0, one, gray, 2, 1);
    EXPECT_EQ(61, gray[0]);
    EXPECT_EQ(61, gray[1]);
}

TEST_P(GpuFormatTwin, YuvToGrayEqualsProcessorFormAlignedOrNot)
{
    // A width not divisible by 4 makes the aligned stride 32, leaving two padding bytes per row
    // that must keep 0x33.
    const int w = 30;
    const int h = 17;
    const std::vector<unsigned char> src = randomBytes(size_t(2 * w * h), 12);
    for (bool aligned : {false, true})
    {
        for (int layout = 0; layout < 4; ++layout)
        {
            const size_t stride = aligned ? size_t((w + 3) & ~3) : size_t(w);
            std::vector<unsigned char> expected(stride * h, 0x33);
            refYuvToGray(aligned, layout, src.data(), expected.data(), w, h);
            Guarded dst(stride * h, 0x33);
            LumoFormat::YUV422PackedToGray8(env(), launcher(), aligned, layout, src.data(), dst.data(), w, h);
            EXPECT_EQ(expected, dst.bytes()) << "aligned " << aligned << " layout " << layout;
            EXPECT_TRUE(dst.guardsIntact());
        }
    }
}

TEST_P(GpuFormatTwin, YuvWithOddPixelCountOrUnknownLayoutStaysInsideTheImages)
{
    // Nine pixels give four whole groups and one lone pixel, which both conversions must leave at
    // 0x42.
    const int w = 3;
    const int h = 3;
    Guarded src(randomBytes(size_t(2 * w * h), 13));
    for (int layout = 0; layout < 4; ++layout)
    {
        std::vector<unsigned char> expected(dibStrideOf(w) * h, 0x42);
        refYuvToDib(layout, src.data(), expected.data(), w, h);
        Guarded dst(dibStrideOf(w) * h, 0x42);
        LumoFormat::YUV422PackedToDIB(env(), launcher(), layout, src.data(), dst.data(), w, h);
        EXPECT_EQ(expected, dst.bytes());       // the lone last pixel keeps its bytes
        EXPECT_TRUE(dst.guardsIntact());

        std::vector<unsigned char> expectedGray(size_t(w * h), 0x42);
        refYuvToGray(false, layout, src.data(), expectedGray.data(), w, h);
        Guarded gray(size_t(w * h), 0x42);
        LumoFormat::YUV422PackedToGray8(env(), launcher(), false, layout, src.data(), gray.data(), w, h);
        EXPECT_EQ(expectedGray, gray.bytes());
        EXPECT_TRUE(gray.guardsIntact());
    }
    // The source is Guarded too, so its guards are checked after all four layouts have read it.
    EXPECT_TRUE(src.guardsIntact());

    // One pixel has no whole group; an unknown layout writes nothing.
    Guarded dst(dibStrideOf(w) * h, 0x42);
    const std::vector<unsigned char> before = dst.bytes();
    const int nLaunches = launcher().launches();
    // A 1 x 1 image has no whole group, and layouts 4 and -1 are unknown. An unchanged launch
    // count shows each call returns before launching.
    LumoFormat::YUV422PackedToDIB(env(), launcher(), 0, src.data(), dst.data(), 1, 1);
    LumoFormat::YUV422PackedToDIB(env(), launcher(), 4, src.data(), dst.data(), w, h - 1);
    LumoFormat::YUV422PackedToDIB(env(), launcher(), -1, src.data(), dst.data(), w, h - 1);
    EXPECT_EQ(before, dst.bytes());
    EXPECT_EQ(nLaunches, launcher().launches());
}

TEST_P(GpuFormatTwin, DibToGrayEqualsProcessorForm)
{
    // An odd width makes each DIB row carry padding bytes, which come from random source data and
    // must not reach the gray image.
    const int w = 37;
    const int h = 21;
    const std::vector<unsigned char> src = randomBytes(dibStrideOf(w) * h, 14);
    for (bool aligned : {false, true})
    {
        const size_t stride = aligned ? size_t((w + 3) & ~3) : size_t(w);
        std::vector<unsigned char> expected(stride * h, 0x44);
        refDibToGray(aligned, src.data(), expected.data(), w, h);
        Guarded dst(stride * h, 0x44);
        LumoFormat::DIBToGray8(env(), launcher(), aligned, src.data(), dst.data(), w, h);
        EXPECT_EQ(expected, dst.bytes()) << "aligned " << aligned;
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST_P(GpuFormatTwin, NeutralPixelsLoseOneLevelExactlyWhereTheProcessorFormDoes)
{
    // 256 neutral pixels B = G = R = x; 65 of them come out x - 1.
    const int aLower[] = {1,   2,   4,   8,   11,  13,  16,  22,  26,  27,  32,  39,  44,  51,  52,  54,  57,
                          59,  61,  64,  78,  81,  88,  91,  95,  101, 102, 104, 108, 114, 115, 118, 122, 127,
                          128, 143, 149, 156, 157, 162, 169, 175, 176, 182, 183, 190, 195, 202, 203, 204, 208,
                          209, 216, 223, 225, 228, 230, 235, 236, 239, 241, 244, 249, 251, 254};
    std::vector<unsigned char> dib(3 * 256);
    for (int x = 0; x < 256; ++x)
    {
        dib[3 * x] = dib[3 * x + 1] = dib[3 * x + 2] = (unsigned char)x;
    }
    std::vector<unsigned char> gray(256, 0);
    // A single row of 256 pixels, unaligned. An output other than x can only be x - 1, from
    // truncating a sum that lands just below x. The test requires exactly the listed values to
    // drop.
    LumoFormat::DIBToGray8(env(), launcher(), false, dib.data(), gray.data(), 256, 1);
    std::vector<int> lower;
    for (int x = 0; x < 256; ++x)
    {
        if (gray[x] != x)
        {
            EXPECT_EQ(x - 1, gray[x]);
            lower.push_back(x);
        }
    }
    EXPECT_EQ(std::vector<int>(std::begin(aLower), std::end(aLower)), lower);
}

TEST_P(GpuFormatTwin, GrayToDibCopiesIntoEveryChannelAndKeepsPadding)
{
    const int w = 13;
    const int h = 9;
    for (bool aligned : {false, true})
    {
        const size_t stride = aligned ? size_t((w + 3) & ~3) : size_t(w);
        // The source stride follows the aligned flag (13 or 16), so the twin must read only the
        // first w bytes of each gray row.
        const std::vector<unsigned char> src = randomBytes(stride * h, 15);
        Guarded dst(dibStrideOf(w) * h, 0x66);
        LumoFormat::Gray8ToDIB(env(), launcher(), aligned, src.data(), dst.data(), w, h);
        const std::vector<unsigned char> got = dst.bytes();
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const unsigned char* p = got.data() + y * dibStrideOf(w) + 3 * x;
                ASSERT_EQ(src[y * stride + x], p[0]);
                ASSERT_EQ(src[y * stride + x], p[1]);
                ASSERT_EQ(src[y * stride + x], p[2]);
            }
            // The first byte after the 3 * w pixel bytes of each row must still hold the 0x66
            // prefill.
            EXPECT_EQ(0x66, got[y * dibStrideOf(w) + 3 * w]);
        }
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST_P(GpuFormatTwin, BayerToGrayEqualsProcessorFormForEveryPattern)
{
    const int w = 35;
    const int h = 19;
    // Both strides exceed the width (40 and 37 against 35), so source padding must not be read as
    // pixels and destination padding must stay untouched.
    const int ss = 40;
    const int ds = 37;
    const std::vector<unsigned char> src = randomBytes(size_t(ss) * h, 16);
    for (int pattern = 0; pattern < 4; ++pattern)
    {
        for (float gamma : {1.0f, 0.45f, 2.2f})
        {
            std::vector<unsigned char> expected(size_t(ds) * h, 0x21);
            refBayerToGray(pattern, src.data(), ss, expected.data(), ds, w, h, gamma);
            Guarded dst(size_t(ds) * h, 0x21);
            LumoFormat::BayerToGray(env(), launcher(), pattern, src.data(), ss, dst.data(), ds, w, h, gamma);
            // The twin's gamma table takes a single-precision power.
            EXPECT_LE(maxDiffOf(expected, dst.bytes()), gamma == 1.0f ? 0 : 1)
                << "pattern " << pattern << " gamma " << gamma;
            EXPECT_TRUE(dst.guardsIntact());
            const std::vector<unsigned char> got = dst.bytes();
            // Bytes 35 and 36 of row 0 lie past the 35 pixels; the last of them must keep 0x21.
            EXPECT_EQ(0x21, got[ds - 1]);       // row padding untouched
        }
    }
}

TEST_P(GpuFormatTwin, BayerUniformMosaicAndSizesOrPatternsThatDoNothing)
{
    const int w = 12;
    const int h = 8;
    const std::vector<unsigned char> src(size_t(w) * h, 100);
    std::vector<unsigned char> dst(size_t(w) * h, 0);
    // Every neighbour average of a uniform mosaic is 100, and the borders are copies, so the whole
    // output equals the input.
    LumoFormat::BayerToGray(env(), launcher(), 1, src.data(), w, dst.data(), w, w, h, 1.0f);
    EXPECT_EQ(src, dst);

    const int nLaunches = launcher().launches();
    std::vector<unsigned char> small(4, 7);
    // A 2 x 2 image has no interior pixel. Patterns 4 and -1 are unknown; widths 3 and 2 with
    // pattern 4 or a height of 3 are also expected to do nothing.
    LumoFormat::BayerToGray(env(), launcher(), 0, src.data(), 2, small.data(), 2, 2, 2, 1.0f);
    EXPECT_EQ(std::vector<unsigned char>(4, 7), small);
    std::vector<unsigned char> keep(size_t(w) * h, 3);
    LumoFormat::BayerToGray(env(), launcher(), 4, src.data(), w, keep.data(), w, w, h, 1.0f);
    LumoFormat::BayerToGray(env(), launcher(), -1, src.data(), w, keep.data(), w, w, h, 1.0f);
    LumoFormat::BayerToColor24(env(), launcher(), 4, false, src.data(), w, keep.data(), w, 3, 3, 1.0f, 1, 1, 1);
    LumoFormat::BayerToColor24(env(), launcher(), 0, false, src.data(), w, keep.data(), w, 2, 3, 1.0f, 1, 1, 1);
    // A destination stride shorter than a row is refused.
    LumoFormat::BayerToColor24(env(), launcher(), 0, false, src.data(), w, keep.data(), w, w, h, 1.0f, 1, 1, 1);
    EXPECT_EQ(std::vector<unsigned char>(size_t(w) * h, 3), keep);
    EXPECT_EQ(nLaunches, launcher().launches());
}

TEST_P(GpuFormatTwin, BayerToColorWithinOneLevelOfProcessorFormInBothOrders)
{
    const int w = 29;
    const int h = 14;
    // Five padding bytes per destination row; gains above 1 make the gain tables saturate.
    const int ds = 3 * w + 5;
    const std::vector<unsigned char> src = randomBytes(size_t(w) * h, 17);
    for (int pattern = 0; pattern < 4; ++pattern)
    {
        for (bool rgb : {false, true})
        {
            std::vector<unsigned char> expected(size_t(ds) * h, 0x19);
            refBayerToColor(pattern, rgb, src.data(), w, expected.data(), ds, w, h, 0.7f, 1.3f, 0.8f, 2.0f);
            Guarded dst(size_t(ds) * h, 0x19);
            LumoFormat::BayerToColor24(env(), launcher(), pattern, rgb, src.data(), w, dst.data(), ds, w, h, 0.7f,
                                       1.3f, 0.8f, 2.0f);
            EXPECT_LE(maxDiffOf(expected, dst.bytes()), 1) << "pattern " << pattern << " rgb " << rgb;
            EXPECT_TRUE(dst.guardsIntact());
        }
    }
}

TEST_P(GpuFormatTwin, BayerToColorRgbOrderWritesRedFirstAndLimitsItsParameters)
{
    // Pattern 1: red at even rows and columns; a mosaic of red 200, blue 50, green 120.
    const int w = 6;
    const int h = 6;
    std::vector<unsigned char> src(size_t(w) * h);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const bool ex = (x & 1) == 0;
            const bool ey = (y & 1) == 0;
            src[y * w + x] = ex && ey ? 200 : (!ex && !ey ? 50 : 120);
        }
    }
    std::vector<unsigned char> bgr(size_t(3 * w) * h);
    std::vector<unsigned char> rgb(size_t(3 * w) * h);
    // Gamma 1 and all gains 1, so pixel (1, 1), a blue site, comes out with its raw values: blue
    // 50, green 120 and red 200.
    LumoFormat::BayerToColor24(env(), launcher(), 1, false, src.data(), w, bgr.data(), 3 * w, w, h, 1, 1, 1, 1);
    LumoFormat::BayerToColor24(env(), launcher(), 1, true, src.data(), w, rgb.data(), 3 * w, w, h, 1, 1, 1, 1);
    EXPECT_EQ(50, bgr[3 * w + 3]);
    EXPECT_EQ(120, bgr[3 * w + 4]);
    EXPECT_EQ(200, bgr[3 * w + 5]);
    EXPECT_EQ(200, rgb[3 * w + 3]);
    EXPECT_EQ(50, rgb[3 * w + 5]);

    std::vector<unsigned char> a(size_t(3 * w) * h);
    std::vector<unsigned char> b(size_t(3 * w) * h);
    // Gamma, green gain and blue gain differ between the two calls, yet the images must match.
    // This means the twin limits these parameters, so both sets end up at the same values.
    LumoFormat::BayerToColor24(env(), launcher(), 1, false, src.data(), w, a.data(), 3 * w, w, h, 0, 0, 20, 0.05f);
    LumoFormat::BayerToColor24(env(), launcher(), 1, false, src.data(), w, b.data(), 3 * w, w, h, 0.01f, 0.1f, 10,
                               0.1f);
    EXPECT_EQ(a, b);
}

TEST_P(GpuFormatTwin, RefusedLaunchOrMissingSlotsLeaveEveryBufferAsItWas)
{
    const int w = 10;
    const int h = 6;
    const std::vector<unsigned char> src = randomBytes(dibStrideOf(w) * h, 18);
    std::vector<unsigned char> dst = randomBytes(dibStrideOf(w) * h, 19);
    const std::vector<unsigned char> dst0 = dst;
    RefusingLauncher cRefuse;
    // Runs all six conversions with the same buffers through a given launcher. Each is expected to
    // write nothing when it cannot complete.
    auto runAll = [&](auto& l) {
        LumoFormat::YUV422PackedToDIB(env(), l, 0, src.data(), dst.data(), w, h);
        LumoFormat::YUV422PackedToGray8(env(), l, true, 1, src.data(), dst.data(), w, h);
        LumoFormat::DIBToGray8(env(), l, false, src.data(), dst.data(), w, h);
        LumoFormat::Gray8ToDIB(env(), l, false, src.data(), dst.data(), w, h);
        LumoFormat::BayerToGray(env(), l, 2, src.data(), w, dst.data(), w, w, h, 1.0f);
        LumoFormat::BayerToColor24(env(), l, 3, true, src.data(), w, dst.data(), 3 * w, w, h, 1, 1, 1, 1);
    };
    runAll(cRefuse);
    EXPECT_EQ(dst0, dst);

    // Every slot taken: the twins compute nothing and take nothing.
    std::vector<int> slots;
    // Takes slots until a request fails; the environment must hand out exactly SLOT_NUM of them.
    for (int nSlot; (nSlot = env().requestCudaMem(1)) >= 0;)
    {
        slots.push_back(nSlot);
    }
    ASSERT_EQ(size_t(CUDA_Arithm::SLOT_NUM), slots.size());
    runAll(launcher());
    EXPECT_EQ(dst0, dst);
    EXPECT_EQ(0, launcher().launches());
    for (int nSlot : slots)
    {
        env().releaseCudaMem(nSlot);
    }

    // Only some slots to be had: what was taken goes back.
    slots.clear();
    // Leaves one slot free. Conversions that take it must give it back, so the next request is
    // expected to return the last index, SLOT_NUM - 1.
    for (int i = 0; i < CUDA_Arithm::SLOT_NUM - 1; ++i)
    {
        slots.push_back(env().requestCudaMem(1));
    }
    runAll(launcher());
    EXPECT_EQ(dst0, dst);
    const int nLast = env().requestCudaMem(1);
    EXPECT_EQ(CUDA_Arithm::SLOT_NUM - 1, nLast);
    env().releaseCudaMem(nLast);
    for (int nSlot : slots)
    {
        env().releaseCudaMem(nSlot);
    }

    // A failing copy back leaves the destination as it was too.
    g_sFake.m_nMemcpyError = 1;
    runAll(launcher());
    g_sFake.m_nMemcpyError = 0;
    EXPECT_EQ(dst0, dst);
}

TEST_P(GpuFormatTwin, UnusableEnvironmentComputesNothing)
{
    // Uses an environment built here over the fake runtime instead of the fixture's env(). The
    // conversions must neither write nor launch.
    CUDA_Arithm cOff(fakeRuntime());
    const std::vector<unsigned char> src = randomBytes(dibStrideOf(8) * 8, 20);
    std::vector<unsigned char> dst(dibStrideOf(8) * 8, 1);
    LumoFormat::DIBToGray8(cOff, launcher(), false, src.data(), dst.data(), 8, 8);
    LumoFormat::BayerToColor24(cOff, launcher(), 0, false, src.data(), 8, dst.data(), 24, 8, 8, 1, 1, 1, 1);
    EXPECT_EQ(std::vector<unsigned char>(dibStrideOf(8) * 8, 1), dst);
    EXPECT_EQ(0, launcher().launches());
}

LUMO_TWIN_RUNS(GpuFormatTwin);
