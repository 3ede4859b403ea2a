/*
 * Checks the FormatTransform conversions against plain reference code kept in the anonymous
 * namespace: packed YUV 4:2:2 to BGR DIB and 8-bit gray, DIB to gray and back, packed and aligned
 * gray rows, red/blue swapping, and Bayer mosaics to gray or 24-bit colour. Destination buffers
 * start filled with SENTINEL, and most results are compared with a reference run on a copy of that
 * same buffer. Any byte the conversion writes outside the picture, or when it should do nothing,
 * therefore shows as a difference. The YUV reference walks groups with a column counter; the Bayer
 * references compute each interior pixel with referenceSite and then copy the borders with
 * referenceBorder. Several tests sweep every input value (all lumas and chromas, all 2^24 colours,
 * every neighbourhood sum) and count mismatches rather than reporting each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "FormatTransform.h"
#include "ImageFormat.h"

using namespace Nivo::ImageFormat;

namespace {

// Byte buffers for every picture, stream and reference result.
typedef std::vector<unsigned char> Bytes;

// Fill byte for destination buffers. A byte still holding it after a call is taken as not written,
// which is how padding, borders and refused calls are checked.
const unsigned char SENTINEL = 0xA5;

// Deterministic filler: the same size and seed always give the same bytes, so a failing size or
// layout reproduces. Each byte is the low eight bits of one mt19937 draw.
Bytes randomBytes(size_t nSize, unsigned int nSeed)
{
    std::mt19937 cRng(nSeed);
    Bytes v(nSize);
    for (auto& uch : v)
        uch = static_cast<unsigned char>(cRng());
    return v;
}

// Limits a value to 0..255: 278 becomes 255, -1 becomes 0, and values inside pass unchanged.
int clampByte(int n)
{
    return n < 0 ? 0 : (n > 255 ? 255 : n);
}

// YUV of one pixel to unlimited B, G, R, written out as the conversion is specified.
void yuvToBGR(int nY, int nU, int nV, int& b, int& g, int& r)
{
    // Coefficients are scaled by 1000 and the division truncates toward zero, so -956 gives 0, not
    // -1. For Y 81, U 90, V 240: c = 75660, u = -38 and v = 112, giving b = -1024 / 1000 = -1, g =
    // -956 / 1000 = 0 and r = 205468 / 1000 = 205.
    const int c = 1164 * (nY - 16);
    const int u = nU - 128;
    const int v = nV - 128;
    b = (c + 2018 * u) / 1000;
    g = (c - 813 * v - 380 * u) / 1000;
    r = (c + 1159 * v) / 1000;
}

// Gray weights in double, truncated by the int cast. From the unlimited B, G, R -1, 0, 205 the sum
// is 0.299 * 205 - 0.114 = 61.181, so the result is 61. The products are rounded doubles, so a sum
// that should be a whole number n can fall just under it and truncate to n - 1; the neutral-pixel
// tests list where that happens.
int grayOfBGR(int b, int g, int r)
{
    return static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
}

// Reference: whole groups read in order, a column counter walking the rows.
void referenceYUV(bool bGray, int nLayout, const Bytes& yuv, Bytes& dst, int nStride, int w, int h)
{
    // The layout entry gives the offsets of the two lumas and of the shared U and V inside each
    // 4-byte group; nLayout must index one of its entries.
    const YUV422Layout& l = g_astYUV422Layout[nLayout];
    // The pixel count is halved and truncated, so with an odd w * h the last pixel has no whole
    // group and is left as it was. The product is taken in long long so that it cannot overflow.
    const long long nGroups = static_cast<long long>(w) * h / 2;
    long long nRowStart = 0;
    // nCol counts pixels along the current row and nRowStart is that row's first byte. Both pixels
    // of a group go through them, so with an odd width a group's second pixel lands at column 0 of
    // the next row.
    int nCol = 0;
    for (long long i = 0; i < nGroups; ++i)
    {
        const unsigned char* g4 = &yuv[4 * i];
        const int anY[2] = {g4[l.nY0], g4[l.nY1]};
        for (int k = 0; k < 2; ++k)
        {
            int b, g, r;
            // Both pixels of a group share its U and V; only the luma differs.
            yuvToBGR(anY[k], g4[l.nU], g4[l.nV], b, g, r);
            // Gray is taken from the unlimited B, G, R and limited only afterwards, which is how
            // the expected 61 for Y 81, U 90, V 240 comes about.
            if (bGray)
            {
                dst[nRowStart + nCol] = static_cast<unsigned char>(clampByte(grayOfBGR(b, g, r)));
            }
            else
            {
                dst[nRowStart + 3 * nCol] = static_cast<unsigned char>(clampByte(b));
                dst[nRowStart + 3 * nCol + 1] = static_cast<unsigned char>(clampByte(g));
                dst[nRowStart + 3 * nCol + 2] = static_cast<unsigned char>(clampByte(r));
            }
            // Wraps the column counter at the row width and advances by the stride, so row padding
            // is skipped and never written here.
            if (++nCol == w)
            {
                nCol = 0;
                nRowStart += nStride;
            }
        }
    }
}

// Reference demosaicing of one interior pixel, by the colour of each site.
void referenceSite(int nPattern, const Bytes& src, int nStride, int x, int y, unsigned& r, unsigned& g, unsigned& b)
{
    // Reads a sample as unsigned so the four-sample sums below cannot wrap. The caller must keep x
    // and y at least one away from every edge, since all eight neighbours are read.
    auto at = [&](int xx, int yy) { return static_cast<unsigned>(src[static_cast<size_t>(yy) * nStride + xx]); };
    // Average of the four edge neighbours and of the four corners, each truncated: edges 1, 2, 3,
    // 4 give 10 / 4 = 2.
    const unsigned nEdge = (at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y)) / 4;
    const unsigned nDiag = (at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1)) / 4;
    // BayerColorAt decides which of the three colours the centre sample itself supplies.
    const int nColor = BayerColorAt(nPattern, x, y);
    if (nColor == BAYER_RED)
    {
        // At a red site the edge neighbours are taken as green and the corners as blue; a blue
        // site swaps the roles of red and blue.
        r = at(x, y);
        g = nEdge;
        b = nDiag;
    }
    else if (nColor == BAYER_BLUE)
    {
        b = at(x, y);
        g = nEdge;
        r = nDiag;
    }
    else
    {
        // At a green site the corners share its colour, so green averages five samples; all at 255
        // give 1275 / 5 = 255.
        g = (at(x, y) + at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1)) / 5;
        const unsigned nSide = (at(x - 1, y) + at(x + 1, y)) / 2;
        const unsigned nUpDown = (at(x, y - 1) + at(x, y + 1)) / 2;
        // The colour to the right of the centre tells which of the other two colours lies along
        // the row. That colour takes the side pair, and the other takes the pair above and below.
        if (BayerColorAt(nPattern, x + 1, y) == BAYER_RED)
        {
            r = nSide;
            b = nUpDown;
        }
        else
        {
            b = nSide;
            r = nUpDown;
        }
    }
}

// Gamma of one level: i / 255 in float, raised to fGamma in double, scaled back and truncated,
// never rounded. referenceGamma(1, 0.01f) is 241.
unsigned char referenceGamma(int i, float fGamma)
{
    const float f = static_cast<float>(i) / 255.0f;
    return static_cast<unsigned char>(static_cast<int>(std::pow(static_cast<double>(f), static_cast<double>(fGamma)) * 255.0));
}

// Works like referenceGamma, but the scaled level is kept as a float and multiplied by the gain.
// The result saturates at 255 instead of wrapping and is truncated below that.
unsigned char referenceGain(int i, float fGamma, float fGain)
{
    const float f = static_cast<float>(i) / 255.0f;
    const float fBase = static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(fGamma)) * 255.0);
    const float fValue = fBase * fGain;
    return fValue >= 255.0f ? 255 : static_cast<unsigned char>(static_cast<int>(fValue));
}

// Border rule on a reference picture of nBytes bytes a pixel.
void referenceBorder(Bytes& dst, int nStride, int w, int h, int nBytes)
{
    // Rows are copied first, and only with at least three rows: row 0 from row 1, and row h - 1
    // from row h - 2.
    if (h >= 3)
    {
        std::memcpy(&dst[0], &dst[nStride], static_cast<size_t>(w) * nBytes);
        std::memcpy(&dst[static_cast<size_t>(h - 1) * nStride], &dst[static_cast<size_t>(h - 2) * nStride],
                    static_cast<size_t>(w) * nBytes);
    }
    // Columns are copied after the rows, and only with at least three columns, in every row
    // including the copied ones, so a corner takes the diagonal interior pixel. A 4 x 2 picture 1
    // 2 3 4 / 5 6 7 8 thus becomes 2 2 3 3 / 6 6 7 7.
    if (w >= 3)
    {
        for (int y = 0; y < h; ++y)
        {
            unsigned char* p = &dst[static_cast<size_t>(y) * nStride];
            for (int k = 0; k < nBytes; ++k)
            {
                p[k] = p[nBytes + k];
                p[(w - 1) * nBytes + k] = p[(w - 2) * nBytes + k];
            }
        }
    }
}

// Starts from the caller's initial buffer. Bytes outside the picture, and the whole picture when
// it has no interior, then compare equal only if the conversion left them alone.
Bytes referenceBayerGray(int nPattern, const Bytes& src, int nSrcStride, int nDstStride, int w, int h, float fGamma,
                         const Bytes& initial)
{
    Bytes dst = initial;
    for (int y = 1; y <= h - 2; ++y)
    {
        for (int x = 1; x <= w - 2; ++x)
        {
            unsigned r, g, b;
            referenceSite(nPattern, src, nSrcStride, x, y, r, g, b);
            // Gray is the integer weighted sum divided by 1000, before gamma: R 200, G 100, B 50
            // give (59800 + 58700 + 5700) / 1000 = 124.
            dst[static_cast<size_t>(y) * nDstStride + x] = referenceGamma((299 * r + 587 * g + 114 * b) / 1000, fGamma);
        }
    }
    referenceBorder(dst, nDstStride, w, h, 1);
    return dst;
}

// Same walk as referenceBayerGray, with three bytes a pixel. Each channel passes through gamma and
// then its own gain, and bRGB puts red first instead of blue.
Bytes referenceBayerColor(int nPattern, bool bRGB, const Bytes& src, int nSrcStride, int nDstStride, int w, int h,
                          float fGamma, float fGainR, float fGainG, float fGainB, const Bytes& initial)
{
    Bytes dst = initial;
    for (int y = 1; y <= h - 2; ++y)
    {
        for (int x = 1; x <= w - 2; ++x)
        {
            unsigned r, g, b;
            referenceSite(nPattern, src, nSrcStride, x, y, r, g, b);
            unsigned char* p = &dst[static_cast<size_t>(y) * nDstStride + 3 * x];
            const unsigned char uchR = referenceGain(static_cast<int>(r), fGamma, fGainR);
            const unsigned char uchG = referenceGain(static_cast<int>(g), fGamma, fGainG);
            const unsigned char uchB = referenceGain(static_cast<int>(b), fGamma, fGainB);
            p[0] = bRGB ? uchR : uchB;
            p[1] = uchG;
            p[2] = bRGB ? uchB : uchR;
        }
    }
    referenceBorder(dst, nDstStride, w, h, 3);
    return dst;
}

} // namespace

// ---------------------------------------------------------------- YUV 4:2:2

TEST(FormatTransformYUV, KnownGroupsGiveTheStatedColours)
{
    // One row of two pixels: a group, its layout, and the three bytes expected for each pixel in
    // written order.
    struct
    {
        unsigned char auchGroup[4];
        int nLayout;
        unsigned char auchFirst[3];  // B, G, R of the first pixel written
        unsigned char auchSecond[3]; // of the second
    } cases[] = {
        {{16, 128, 16, 128}, FormatTransform::YUYV, {0, 0, 0}, {0, 0, 0}},
        {{235, 128, 235, 128}, FormatTransform::YUYV, {254, 254, 254}, {254, 254, 254}},
        {{255, 128, 16, 128}, FormatTransform::YUYV, {255, 255, 255}, {0, 0, 0}}, // 278 before limiting
        // V, second luma, U, first luma: the first pixel takes byte 3.
        {{128, 16, 128, 235}, FormatTransform::VYUY, {254, 254, 254}, {0, 0, 0}},
        {{128, 235, 128, 16}, FormatTransform::UYVY, {0, 0, 0}, {254, 254, 254}},
        // Y 81, U 90, V 240: B -1, G 0 (from -0.956), R 205.
        {{81, 90, 81, 240}, FormatTransform::YUYV, {0, 0, 205}, {0, 0, 205}},
        {{81, 240, 81, 90}, FormatTransform::YVYU, {0, 0, 205}, {0, 0, 205}},
    };
    // Each case gets a fresh SENTINEL buffer. Luma 235 gives 254, not 255, because 1164 * 219 =
    // 254916 truncates to 254.
    for (const auto& c : cases)
    {
        // Two pixels take six bytes; the two bytes after them must still be SENTINEL afterwards.
        Bytes dib(8, SENTINEL);
        FormatTransform::YUV422Packed_To_DIB(static_cast<FormatTransform::YUV422_Type>(c.nLayout), c.auchGroup,
                                             dib.data(), 2, 1, false);
        const Bytes expected = {c.auchFirst[0],  c.auchFirst[1],  c.auchFirst[2],  c.auchSecond[0],
                                c.auchSecond[1], c.auchSecond[2], SENTINEL,        SENTINEL};
        EXPECT_EQ(dib, expected) << "layout " << c.nLayout << " Y " << int(c.auchGroup[0]);
    }

    // Gray of Y 81, U 90, V 240 from the unlimited R, G, B 205, 0, -1.
    const unsigned char auchGroup[4] = {81, 90, 81, 240};
    unsigned char auchGray[2] = {0, 0};
    // Unaligned gray, so the row is exactly two bytes.
    FormatTransform::YUV422Packed_To_Gray8(false, FormatTransform::YUYV, auchGroup, auchGray, 2, 1, false);
    EXPECT_EQ(auchGray[0], 61);
    EXPECT_EQ(auchGray[1], 61);
}

TEST(FormatTransformYUV, GroupSplitAcrossRowsWhenWidthIsOdd)
{
    // 3 x 2 pixels, 12 bytes: the second group holds pixel (2, 0) and pixel (0, 1).
    const unsigned char auchYUV[12] = {16, 128, 16, 128, 235, 128, 81, 128, 16, 128, 16, 128};
    // Row 0 holds nine pixel bytes; the bytes from 9 up to the stride are padding and are checked
    // below.
    Bytes dib(static_cast<size_t>(DIBSize(3, 2)), SENTINEL);
    FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUYV, auchYUV, dib.data(), 3, 2, false);
    const int s = DIBStride(3);
    EXPECT_EQ(dib[6], 254); // (2, 0) takes the 235
    EXPECT_EQ(dib[s + 0], 75); // (0, 1) takes the 81: 1164 * 65 / 1000
    EXPECT_EQ(dib[s + 3], 0);
    EXPECT_EQ(dib[9], SENTINEL); // the padding of row 0 is not written
    EXPECT_EQ(dib[2 * s - 3], SENTINEL);
}

TEST(FormatTransformYUV, EveryLayoutAndSizeMatchesTheColumnCounterReference)
{
    // Layouts 0 to 3 are used as the four valid YUV422_Type values; the invalid-input test treats
    // -1 and 4 as unknown.
    for (int nLayout = 0; nLayout < 4; ++nLayout)
    {
        for (int w = 1; w <= 7; ++w)
        {
            for (int h = 1; h <= 4; ++h)
            {
                // Exactly the stream's bytes, so that reading past it shows under a sanitizer.
                const Bytes yuv = randomBytes(static_cast<size_t>(2 * w * h), 1000u * nLayout + 10u * w + h);
                const auto type = static_cast<FormatTransform::YUV422_Type>(nLayout);

                // Both DIBs start as SENTINEL. Padding left unwritten by the conversion then
                // matches the reference, which never writes padding.
                Bytes dib(static_cast<size_t>(DIBSize(w, h)), SENTINEL);
                Bytes dibRef = dib;
                FormatTransform::YUV422Packed_To_DIB(type, yuv.data(), dib.data(), w, h, false);
                referenceYUV(false, nLayout, yuv, dibRef, DIBStride(w), w, h);
                EXPECT_EQ(dib, dibRef) << "DIB layout " << nLayout << " " << w << "x" << h;

                // Gray rows are either exactly w bytes or Gray8AlignedStride(w) bytes; both
                // strides are compared with the reference.
                for (bool bAligned : {false, true})
                {
                    const int nStride = bAligned ? Gray8AlignedStride(w) : w;
                    Bytes gray(static_cast<size_t>(nStride) * h, SENTINEL);
                    Bytes grayRef = gray;
                    FormatTransform::YUV422Packed_To_Gray8(bAligned, type, yuv.data(), gray.data(), w, h, false);
                    referenceYUV(true, nLayout, yuv, grayRef, nStride, w, h);
                    EXPECT_EQ(gray, grayRef) << "gray layout " << nLayout << " " << w << "x" << h << " aligned "
                                             << bAligned;
                }
            }
        }
    }
}

TEST(FormatTransformYUV, WideRowsMatchTheReference)
{
    // Rows longer than the conversion's working chunks, odd and even widths.
    for (int w : {2051, 2592})
    {
        const int h = 3;
        // One stream per width, seeded by the width and shared by all four layouts. Width 2051 is
        // odd, so there groups straddle row ends.
        const Bytes yuv = randomBytes(static_cast<size_t>(2 * w * h), static_cast<unsigned int>(w));
        for (int nLayout = 0; nLayout < 4; ++nLayout)
        {
            const auto type = static_cast<FormatTransform::YUV422_Type>(nLayout);
            Bytes dib(static_cast<size_t>(DIBSize(w, h)), SENTINEL);
            Bytes dibRef = dib;
            FormatTransform::YUV422Packed_To_DIB(type, yuv.data(), dib.data(), w, h, false);
            referenceYUV(false, nLayout, yuv, dibRef, DIBStride(w), w, h);
            EXPECT_EQ(dib, dibRef) << "layout " << nLayout << " width " << w;

            Bytes gray(static_cast<size_t>(Gray8AlignedStride(w)) * h, SENTINEL);
            Bytes grayRef = gray;
            FormatTransform::YUV422Packed_To_Gray8(true, type, yuv.data(), gray.data(), w, h, false);
            referenceYUV(true, nLayout, yuv, grayRef, Gray8AlignedStride(w), w, h);
            EXPECT_EQ(gray, grayRef) << "layout " << nLayout << " width " << w;
        }
    }
}

TEST(FormatTransformYUV, EveryLumaAndChromaMatchesTheFormula)
{
    // One picture per U: row V holds the 256 lumas with that chroma.
    const int w = 256;
    const int h = 256;
    // Two bytes a pixel.
    Bytes yuv(static_cast<size_t>(2 * w * h));
    Bytes dib(static_cast<size_t>(DIBSize(w, h)));
    Bytes gray(static_cast<size_t>(w) * h);
    long long nMismatches = 0;
    for (int nU = 0; nU < 256; ++nU)
    {
        for (int nV = 0; nV < 256; ++nV)
        {
            // Each group holds lumas 2k and 2k + 1, so row nV runs through lumas 0..255 in order,
            // all with this U and that V, in YUYV byte order.
            for (int k = 0; k < 128; ++k)
            {
                unsigned char* g4 = &yuv[static_cast<size_t>(nV) * 2 * w + 4 * k];
                g4[0] = static_cast<unsigned char>(2 * k);
                g4[1] = static_cast<unsigned char>(nU);
                g4[2] = static_cast<unsigned char>(2 * k + 1);
                g4[3] = static_cast<unsigned char>(nV);
            }
        }
        // One call of each conversion covers all 65536 (luma, V) pairs of this U; the 256 pictures
        // together cover every triple.
        FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUYV, yuv.data(), dib.data(), w, h, false);
        FormatTransform::YUV422Packed_To_Gray8(false, FormatTransform::YUYV, yuv.data(), gray.data(), w, h, false);
        for (int nV = 0; nV < 256; ++nV)
        {
            for (int nY = 0; nY < 256; ++nY)
            {
                int b, g, r;
                yuvToBGR(nY, nU, nV, b, g, r);
                // DIB rows are DIBStride(w) apart, while the unaligned gray rows are w apart.
                const unsigned char* p = &dib[static_cast<size_t>(nV) * DIBStride(w) + 3 * nY];
                // Mismatches are counted rather than asserted one by one, so a systematic error
                // does not flood the output with millions of failures.
                nMismatches += p[0] != clampByte(b) || p[1] != clampByte(g) || p[2] != clampByte(r);
                nMismatches += gray[static_cast<size_t>(nV) * w + nY] != clampByte(grayOfBGR(b, g, r));
            }
        }
    }
    EXPECT_EQ(nMismatches, 0);
}

TEST(FormatTransformYUV, OddPixelCountLeavesTheLonePixelAndBadInputWritesNothing)
{
    // 3 x 1: one whole group; the third pixel has no V behind it.
    const Bytes yuv = {235, 128, 235, 128, 235, 128};
    Bytes dib(static_cast<size_t>(DIBSize(3, 1)), SENTINEL);
    FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUYV, yuv.data(), dib.data(), 3, 1, false);
    // Six bytes for the two pixels of the whole group; the lone third pixel and the row padding
    // stay SENTINEL.
    EXPECT_EQ(dib, Bytes({254, 254, 254, 254, 254, 254, SENTINEL, SENTINEL, SENTINEL, SENTINEL, SENTINEL, SENTINEL}));

    Bytes gray(3, SENTINEL);
    FormatTransform::YUV422Packed_To_Gray8(false, FormatTransform::YUYV, yuv.data(), gray.data(), 3, 1, false);
    EXPECT_EQ(gray, Bytes({253, 253, SENTINEL})); // neutral 254 is one of the values that come out one lower

    // Unknown layouts and empty or negative sizes.
    Bytes untouched(64, SENTINEL);
    Bytes dst = untouched;
    const Bytes src(64, 100);
    // -1, 4 and 255 lie outside the four layouts, and neither conversion may write for them.
    for (int nLayout : {-1, 4, 255})
    {
        FormatTransform::YUV422Packed_To_DIB(static_cast<FormatTransform::YUV422_Type>(nLayout), src.data(),
                                             dst.data(), 2, 2, false);
        FormatTransform::YUV422Packed_To_Gray8(true, static_cast<FormatTransform::YUV422_Type>(nLayout), src.data(),
                                               dst.data(), 2, 2, false);
    }
    FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUYV, src.data(), dst.data(), 0, 5, false);
    FormatTransform::YUV422Packed_To_DIB(FormatTransform::YUYV, src.data(), dst.data(), -2, -3, false);
    FormatTransform::YUV422Packed_To_Gray8(false, FormatTransform::UYVY, src.data(), dst.data(), -2, -3, false);
    EXPECT_EQ(dst, untouched);
}

// ---------------------------------------------------------------- DIB and gray

TEST(FormatTransformGray, NeutralPixelsComeOutAsListed)
{
    // The 65 neutral levels at which the double weights sum to just under the level, so that
    // truncation gives one less.
    const int aBelow[] = {1,   2,   4,   8,   11,  13,  16,  22,  26,  27,  32,  39,  44,  51,  52,  54,  57,
                          59,  61,  64,  78,  81,  88,  91,  95,  101, 102, 104, 108, 114, 115, 118, 122, 127,
                          128, 143, 149, 156, 157, 162, 169, 175, 176, 182, 183, 190, 195, 202, 203, 204, 208,
                          209, 216, 223, 225, 228, 230, 235, 236, 239, 241, 244, 249, 251, 254};
    // Guards the table itself: a dropped or doubled entry changes the count.
    ASSERT_EQ(sizeof(aBelow) / sizeof(aBelow[0]), 65u);
    bool abBelow[256] = {};
    for (int x : aBelow)
        abBelow[x] = true;

    // One row of all 256 neutral pixels.
    Bytes dib(static_cast<size_t>(DIBStride(256)));
    for (int x = 0; x < 256; ++x)
        dib[3 * x] = dib[3 * x + 1] = dib[3 * x + 2] = static_cast<unsigned char>(x);
    Bytes gray(256, SENTINEL);
    FormatTransform::DIB_To_Gray8(false, dib.data(), gray.data(), 256, 1, false);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(gray[x], abBelow[x] ? x - 1 : x) << "neutral " << x;
    // White is not in the list and stays 255.
    EXPECT_EQ(gray[255], 255);
}

TEST(FormatTransformGray, EveryColourMatchesTheDoubleFormula)
{
    // Row g, column r of picture b... one picture per blue value.
    const int w = 256;
    const int h = 256;
    Bytes dib(static_cast<size_t>(DIBSize(w, h)));
    Bytes gray(static_cast<size_t>(w) * h);
    long long nMismatches = 0;
    // 256 pictures, one per blue value, cover all 2^24 colours; the gray rows are w bytes because
    // the call is unaligned.
    for (int b = 0; b < 256; ++b)
    {
        for (int g = 0; g < 256; ++g)
        {
            for (int r = 0; r < 256; ++r)
            {
                unsigned char* p = &dib[static_cast<size_t>(g) * DIBStride(w) + 3 * r];
                p[0] = static_cast<unsigned char>(b);
                p[1] = static_cast<unsigned char>(g);
                p[2] = static_cast<unsigned char>(r);
            }
        }
        FormatTransform::DIB_To_Gray8(false, dib.data(), gray.data(), w, h, false);
        for (int g = 0; g < 256; ++g)
            for (int r = 0; r < 256; ++r)
                nMismatches += gray[static_cast<size_t>(g) * w + r] != grayOfBGR(b, g, r);
    }
    EXPECT_EQ(nMismatches, 0);
}

TEST(FormatTransformGray, WideOddRowsOfMixedPixelsMatchTheDoubleFormula)
{
    // Rows longer than the conversion's chunks, with neutral pixels (whose sum
    // is always a multiple of 1000) in runs and scattered among random ones,
    // so that corrections fall at chunk ends and in the last partial block.
    // Widths around the 32-pixel blocks and the 512-pixel chunks.
    std::mt19937 cRng(21);
    for (int w : {1, 7, 31, 32, 33, 63, 64, 65, 95, 511, 512, 513, 543, 545, 1031})
    {
        for (bool bAligned : {false, true})
        {
            const int h = 5;
            Bytes dib(static_cast<size_t>(DIBSize(w, h)));
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    unsigned char* p = &dib[static_cast<size_t>(y) * DIBStride(w) + 3 * x];
                    // Each draw decides one pixel. It is neutral when the draw is divisible by 4
                    // (about a quarter of pixels), on all of row 1 and on the last 40 pixels of
                    // row 2. A neutral pixel takes byte 1 of the draw; a colour pixel takes bytes
                    // 1, 2, 3 as B, G, R.
                    const unsigned n = cRng();
                    if (y == 1 || (y == 2 && x >= w - 40) || n % 4 == 0)
                        p[0] = p[1] = p[2] = static_cast<unsigned char>(n >> 8);
                    else
                        for (int c = 0; c < 3; ++c)
                            p[c] = static_cast<unsigned char>(n >> (8 * c + 8));
                }
            }
            const int nStride = bAligned ? Gray8AlignedStride(w) : w;
            Bytes gray(static_cast<size_t>(nStride) * h, SENTINEL);
            FormatTransform::DIB_To_Gray8(bAligned, dib.data(), gray.data(), w, h, false);
            long long nMismatches = 0;
            long long nPaddingWritten = 0;
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    const unsigned char* p = &dib[static_cast<size_t>(y) * DIBStride(w) + 3 * x];
                    nMismatches += gray[static_cast<size_t>(y) * nStride + x] != grayOfBGR(p[0], p[1], p[2]);
                }
                // With aligned rows, the bytes from w up to the stride must stay SENTINEL.
                for (int x = w; x < nStride; ++x)
                    nPaddingWritten += gray[static_cast<size_t>(y) * nStride + x] != SENTINEL;
            }
            EXPECT_EQ(nMismatches, 0) << "width " << w << (bAligned ? " aligned" : "");
            EXPECT_EQ(nPaddingWritten, 0) << "width " << w;
        }
    }
}

// Neutral pixels (blue = green = red) take their own path: whole blocks of
// them a table of the 256 values, a block with exact multiples among colour
// pixels the table where neutral and the double sum where not. Each row of
// the table is a picture of neutral pixels placed against the blocks of 32
// and the chunks of 512; every pixel is compared with the double formula.
// The value of a pixel: 0..255 neutral, COLOUR a random colour, EXACT a
// colour whose weighted sum is a multiple of 1000 (the double sum one below).
TEST(FormatTransformGray, NeutralPixelsAgainstTheBlocksMatchTheDoubleFormula)
{
    enum
    {
        COLOUR = -1,
        EXACT = -2
    };
    // Searched first so that the EXACT pixels use a real colour: not neutral, a weighted sum that
    // is a multiple of 1000, and a double formula one below the quotient. The first hit in b, g, r
    // order is kept.
    int anExact[3] = {-1, -1, -1}; // b, g, r
    for (int b = 0; b < 256 && anExact[0] < 0; ++b)
        for (int g = 0; g < 256 && anExact[0] < 0; ++g)
            for (int r = 0; r < 256 && anExact[0] < 0; ++r)
            {
                const int nSum = 587 * g + 299 * r + 114 * b;
                if ((g != r || g != b) && nSum % 1000 == 0 && grayOfBGR(b, g, r) == nSum / 1000 - 1)
                {
                    anExact[0] = b;
                    anExact[1] = g;
                    anExact[2] = r;
                }
            }
    // Without such a colour the EXACT layout would test nothing.
    ASSERT_GE(anExact[0], 0);

    // Block k of a picture 512 wide (16 blocks a row): value k % 256 at
    // place (k / 256) % 32, so that 8192 blocks hold every value at every place.
    auto blockValue = [](int x, int y) { return (y * 16 + x / 32) % 256; };
    auto blockPlace = [](int x, int y) { return (y * 16 + x / 32) / 256 % 32; };
    // Runs of these lengths, one a row, starting 13 pixels further each row.
    const int anRun[] = {1, 2, 31, 32, 33, 63, 64, 65, 100, 600};
    // A picture size and a rule giving each pixel a neutral level, COLOUR or EXACT.
    struct Layout
    {
        const char* pszName;
        int w;
        int h;
        std::function<int(int, int)> fnValue;
    };
    // The first three layouts are 512 x 512, so their 8192 blocks cover each value at each place.
    // The others cut rows at 1031, 31 and 543 pixels.
    const Layout astLayout[] = {
        {"every value alone at every place of a colour block", 512, 512,
         [&](int x, int y) { return x % 32 == blockPlace(x, y) ? blockValue(x, y) : COLOUR; }},
        {"one colour pixel at every place of a neutral block", 512, 512,
         [&](int x, int y) { return x % 32 == blockPlace(x, y) ? COLOUR : (blockValue(x, y) + x) % 256; }},
        {"one exact multiple at every place of a neutral block", 512, 512,
         [&](int x, int y) { return x % 32 == blockPlace(x, y) ? EXACT : (blockValue(x, y) + x) % 256; }},
        {"neutral runs across block and chunk ends", 1031, 64,
         [&](int x, int y) {
             // The run start moves 13 pixels a row, modulo the width, and the run length cycles
             // through anRun by row. The 600-long runs can cross the 512-pixel chunk end.
             const int nStart = 13 * y % 1031;
             return x >= nStart && x < nStart + anRun[y % 10] ? (x + y) % 256 : COLOUR;
         }},
        {"whole neutral rows, shorter than a block", 31, 9, [](int x, int y) { return (x + 31 * y) % 256; }},
        {"whole neutral rows, a chunk and a partial block", 543, 2, [](int x, int y) { return (x + y) % 256; }},
    };
    // One generator for all layouts keeps the whole test reproducible.
    std::mt19937 cRng(36);
    for (const Layout& st : astLayout)
    {
        const int nStride = DIBStride(st.w);
        Bytes dib(static_cast<size_t>(DIBSize(st.w, st.h)));
        for (int y = 0; y < st.h; ++y)
        {
            for (int x = 0; x < st.w; ++x)
            {
                unsigned char* p = &dib[static_cast<size_t>(y) * nStride + 3 * x];
                const int nValue = st.fnValue(x, y);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>(nValue >= 0 ? nValue : (nValue == EXACT ? anExact[c] : cRng()));
                // A random colour that came out neutral is made non-neutral by flipping green's
                // lowest bit, so COLOUR pixels never take the neutral path.
                if (nValue == COLOUR && p[0] == p[1] && p[1] == p[2])
                    p[1] = static_cast<unsigned char>(p[1] ^ 1);
            }
        }
        // Unaligned gray, so the rows are st.w bytes.
        Bytes gray(static_cast<size_t>(st.w) * st.h, SENTINEL);
        FormatTransform::DIB_To_Gray8(false, dib.data(), gray.data(), st.w, st.h, false);
        long long nMismatches = 0;
        for (int y = 0; y < st.h; ++y)
        {
            for (int x = 0; x < st.w; ++x)
            {
                const unsigned char* p = &dib[static_cast<size_t>(y) * nStride + 3 * x];
                const int nExpected = grayOfBGR(p[0], p[1], p[2]);
                const int nGot = gray[static_cast<size_t>(y) * st.w + x];
                // Only the first mismatch of a layout is reported in detail; the rest are only
                // counted.
                if (nGot != nExpected && nMismatches++ == 0)
                    ADD_FAILURE() << st.pszName << ": first at " << x << "," << y << " gives " << nGot << " for "
                                  << nExpected;
            }
        }
        EXPECT_EQ(nMismatches, 0) << st.pszName;
    }
}

// Rows the spreading loop cuts into (around its 16-pixel blocks): every
// pixel is its gray byte three times, the DIB rows' padding is not written.
TEST(FormatTransformGray, GrayToDIBOverRowsOfEveryBlockCut)
{
    // Widths 1 and 15 are below one 16-pixel block and 16 fills one. 17, 33 and 47 leave
    // remainders after one or two blocks, and 300 spans many.
    for (int w : {1, 15, 16, 17, 33, 47, 300})
    {
        const int h = 3;
        const Bytes gray = randomBytes(static_cast<size_t>(w) * h, 91u * w);
        Bytes dib(static_cast<size_t>(DIBSize(w, h)), SENTINEL);
        FormatTransform::Gray8_To_DIB(false, gray.data(), dib.data(), w, h, false);
        long long nWrong = 0;
        for (int y = 0; y < h; ++y)
        {
            const unsigned char* p = &dib[static_cast<size_t>(y) * DIBStride(w)];
            for (int x = 0; x < w; ++x)
            {
                const unsigned char v = gray[static_cast<size_t>(y) * w + x];
                // Each pixel's three bytes must all equal its gray byte; every wrong byte adds
                // one.
                nWrong += (p[3 * x] != v) + (p[3 * x + 1] != v) + (p[3 * x + 2] != v);
            }
            // The bytes after 3 * w in each DIB row are padding and must still be SENTINEL.
            for (int x = 3 * w; x < DIBStride(w); ++x)
                nWrong += p[x] != SENTINEL;
        }
        EXPECT_EQ(nWrong, 0) << "width " << w;
    }
}

TEST(FormatTransformGray, AlignedAndPackedRowsForSmallSizes)
{
    for (int w = 1; w <= 5; ++w)
    {
        for (int h = 1; h <= 3; ++h)
        {
            const int nDIBStride = DIBStride(w);
            const int nAligned = Gray8AlignedStride(w);
            // A random DIB, padding bytes included. The expected gray reads only pixel bytes, so
            // the padding content must not matter.
            const Bytes dib = randomBytes(static_cast<size_t>(DIBSize(w, h)), 77u * w + h);

            for (bool bAligned : {false, true})
            {
                const int nStride = bAligned ? nAligned : w;
                Bytes gray(static_cast<size_t>(nStride) * h, SENTINEL);
                // Converts to gray, then back into a fresh SENTINEL DIB, with the same alignment
                // choice both ways.
                FormatTransform::DIB_To_Gray8(bAligned, dib.data(), gray.data(), w, h, false);
                Bytes back(static_cast<size_t>(DIBSize(w, h)), SENTINEL);
                FormatTransform::Gray8_To_DIB(bAligned, gray.data(), back.data(), w, h, false);
                for (int y = 0; y < h; ++y)
                {
                    for (int x = 0; x < nStride; ++x)
                    {
                        const unsigned char uch = gray[static_cast<size_t>(y) * nStride + x];
                        // Aligned padding in the gray rows must still be SENTINEL.
                        if (x >= w)
                        {
                            EXPECT_EQ(uch, SENTINEL) << "gray padding " << w << "x" << h;
                            continue;
                        }
                        const unsigned char* p = &dib[static_cast<size_t>(y) * nDIBStride + 3 * x];
                        EXPECT_EQ(uch, grayOfBGR(p[0], p[1], p[2])) << w << "x" << h << " at " << x << "," << y;
                        const unsigned char* q = &back[static_cast<size_t>(y) * nDIBStride + 3 * x];
                        // On the way back, each gray byte is spread into all three channels.
                        EXPECT_TRUE(q[0] == uch && q[1] == uch && q[2] == uch) << w << "x" << h;
                    }
                    for (int k = 3 * w; k < nDIBStride; ++k)
                        EXPECT_EQ(back[static_cast<size_t>(y) * nDIBStride + k], SENTINEL) << "DIB padding";
                }
            }

            // Packed to aligned and back.
            const Bytes packed = randomBytes(static_cast<size_t>(w) * h, 5u * w + h);
            Bytes aligned(static_cast<size_t>(nAligned) * h, SENTINEL);
            FormatTransform::Gray8_To_Gray8Aligned(packed.data(), aligned.data(), w, h);
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < nAligned; ++x)
                {
                    const unsigned char uchExpected = x < w ? packed[static_cast<size_t>(y) * w + x] : SENTINEL;
                    EXPECT_EQ(aligned[static_cast<size_t>(y) * nAligned + x], uchExpected) << w << "x" << h;
                }
            }
            Bytes repacked(static_cast<size_t>(w) * h, SENTINEL);
            FormatTransform::Gray8Aligned_To_Gray8(aligned.data(), repacked.data(), w, h);
            EXPECT_EQ(repacked, packed) << w << "x" << h;
        }
    }
}

TEST(FormatTransformGray, EmptySizesWriteNothing)
{
    const Bytes src(64, 200);
    const Bytes untouched(64, SENTINEL);
    Bytes dst = untouched;
    // Every pairing has a height of 0 or -4. The last call swaps the two, so a width of 0 or -4
    // meets heights 0, -1 and 2.
    for (int w : {0, -1, 2})
    {
        for (int h : {0, -4})
        {
            FormatTransform::DIB_To_Gray8(false, src.data(), dst.data(), w, h, false);
            FormatTransform::Gray8_To_DIB(true, src.data(), dst.data(), w, h, false);
            FormatTransform::Gray8_To_Gray8Aligned(src.data(), dst.data(), w, h);
            FormatTransform::Gray8Aligned_To_Gray8(src.data(), dst.data(), w, h);
            // Exg_RB works in place on dst and must also write nothing for these sizes.
            FormatTransform::Exg_RB(dst.data(), w, h);
            FormatTransform::DIB_To_Gray8(false, src.data(), dst.data(), h, w, false);
        }
    }
    EXPECT_EQ(dst, untouched);
}

TEST(FormatTransformGray, ExgRBSwapsInPlaceAndLeavesPadding)
{
    for (int w = 1; w <= 5; ++w)
    {
        const int h = 3;
        const int nStride = DIBStride(w);
        const Bytes original = randomBytes(static_cast<size_t>(DIBSize(w, h)), 31u * w);
        Bytes dib = original;
        // In place, each pixel's first and third bytes trade places; green and row padding stay.
        FormatTransform::Exg_RB(dib.data(), w, h);
        for (int y = 0; y < h; ++y)
        {
            for (int k = 0; k < nStride; ++k)
            {
                const size_t i = static_cast<size_t>(y) * nStride + k;
                size_t nFrom = i;
                // Expected source of each byte: the first and third byte of each pixel swap, and
                // everything else, padding included, comes from the same place.
                if (k < 3 * w && k % 3 == 0)
                    nFrom = i + 2;
                else if (k < 3 * w && k % 3 == 2)
                    nFrom = i - 2;
                EXPECT_EQ(dib[i], original[nFrom]) << "w " << w << " byte " << k << " row " << y;
            }
        }
        // A second swap restores every byte.
        FormatTransform::Exg_RB(dib.data(), w, h);
        EXPECT_EQ(dib, original) << "twice gives the original back, w " << w;
    }
}

// ---------------------------------------------------------------- Bayer

TEST(FormatTransformBayer, UniformMosaicKeepsItsValue)
{
    // Patterns 0 to 3 are used as the four valid ones; the bad-input test uses 4 and -1.
    for (int nPattern = 0; nPattern < 4; ++nPattern)
    {
        const int w = 7;
        const int h = 5;
        // Every sample is 100, so every edge, corner, side and pair average is 100 and the gray
        // sum is 100 * 1000 / 1000. The borders copy the same value, so the whole output is
        // expected to be 100.
        const Bytes src(static_cast<size_t>(w) * h, 100);
        Bytes gray(static_cast<size_t>(w) * h, SENTINEL);
        FormatTransform::BayerToGray(nPattern, src.data(), w, gray.data(), w, w, h, 1.0f, false);
        EXPECT_EQ(gray, Bytes(gray.size(), 100)) << "pattern " << nPattern;

        Bytes color(static_cast<size_t>(3 * w) * h, SENTINEL);
        // Unit gamma and gains, with a packed colour stride of 3 * w.
        FormatTransform::BayerToColor24(nPattern, false, src.data(), w, color.data(), 3 * w, w, h, 1.0f, 1.0f, 1.0f,
                                        1.0f, false);
        EXPECT_EQ(color, Bytes(color.size(), 100)) << "pattern " << nPattern;
    }
}

TEST(FormatTransformBayer, MatchesTheSiteReferenceForEveryPatternAndOddSizes)
{
    struct
    {
        int w;
        int h;
    } sizes[] = {{3, 3}, {4, 3}, {3, 4}, {5, 5}, {6, 7}, {9, 4}, {16, 11}, {1027, 3}, {2050, 3}, {2601, 4}}; // the last three span several row chunks
    for (int nPattern = 0; nPattern < 4; ++nPattern)
    {
        for (const auto& s : sizes)
        {
            for (float fGamma : {1.0f, 0.45f, 2.2f})
            {
                // Strides larger than the rows: the extra bytes are neither read into the result nor written.
                // With gamma 2.2 the mosaic's rows are packed, so that the last row ends the buffer.
                const int nSrcStride = fGamma == 2.2f ? s.w : s.w + 3;
                // The gray and colour strides are 2 and 5 bytes longer than a row. Those bytes
                // must stay SENTINEL, as they do in the reference.
                const int nGrayStride = s.w + 2;
                const int nColorStride = 3 * s.w + 5;
                const Bytes src = randomBytes(static_cast<size_t>(nSrcStride) * s.h, 97u * s.w + s.h + nPattern);
                const Bytes grayInit(static_cast<size_t>(nGrayStride) * s.h, SENTINEL);
                Bytes gray = grayInit;
                FormatTransform::BayerToGray(nPattern, src.data(), nSrcStride, gray.data(), nGrayStride, s.w, s.h,
                                             fGamma, false);
                EXPECT_EQ(gray, referenceBayerGray(nPattern, src, nSrcStride, nGrayStride, s.w, s.h, fGamma, grayInit))
                    << "pattern " << nPattern << " " << s.w << "x" << s.h << " gamma " << fGamma;

                for (bool bRGB : {false, true})
                {
                    for (float fGain : {1.0f, 1.5f})
                    {
                        // With fGain 1.5, red takes 1.5, green 0.8 and blue 2.0, so the gains both
                        // raise (and saturate) and lower; with 1, all three are unit.
                        const float fGainB = fGain == 1.0f ? 1.0f : 2.0f;
                        const float fGainG = fGain == 1.0f ? 1.0f : 0.8f;
                        const Bytes colorInit(static_cast<size_t>(nColorStride) * s.h, SENTINEL);
                        Bytes color = colorInit;
                        FormatTransform::BayerToColor24(nPattern, bRGB, src.data(), nSrcStride, color.data(),
                                                        nColorStride, s.w, s.h, fGamma, fGain, fGainG, fGainB, false);
                        EXPECT_EQ(color, referenceBayerColor(nPattern, bRGB, src, nSrcStride, nColorStride, s.w, s.h,
                                                             fGamma, fGain, fGainG, fGainB, colorInit))
                            << "pattern " << nPattern << " " << s.w << "x" << s.h << " rgb " << bRGB << " gain "
                            << fGain;
                    }
                }
            }
        }
    }
}

// Every red, green and blue estimate, 2^24 of them: a picture of 3 x 3 blocks,
// each block's centre estimating its own colour from its own samples (a red or
// blue centre from its edge and corner samples, a green centre with its
// corners equal to it and its sides and ends set to the other two colours).
// The gray is the integer quotient for every colour, the multiples of 1000
// among them.
TEST(FormatTransformBayer, EveryEstimatedColourGivesTheIntegerQuotient)
{
    const int K = 256; // blocks a side: green and red in a picture, blue per picture
    // A 768 x 768 picture of 256 x 256 disjoint 3 x 3 blocks.
    const int w = 3 * K;
    Bytes src(static_cast<size_t>(w) * w);
    Bytes gray(src.size());
    const int nPattern = 0;
    long long nWrong = 0;
    for (int b = 0; b < 256; ++b)
    {
        for (int i = 0; i < K; ++i)
        {
            for (int j = 0; j < K; ++j)
            {
                // Green comes from the block row, red from the block column and blue from the
                // picture.
                const int g = i;
                const int r = j;
                const int x = 3 * j + 1;
                const int y = 3 * i + 1;
                // Centre, side pair, pair above and below, and corners are set so that
                // referenceSite recovers exactly r, g and b at the centre.
                int nCentre, nEdgeX, nEdgeY, nCorner;
                const int nColor = BayerColorAt(nPattern, x, y);
                if (nColor == BAYER_RED)
                {
                    nCentre = r;
                    nEdgeX = nEdgeY = g;
                    nCorner = b;
                }
                else if (nColor == BAYER_BLUE)
                {
                    nCentre = b;
                    nEdgeX = nEdgeY = g;
                    nCorner = r;
                }
                else
                {
                    nCentre = nCorner = g;
                    // At a green site the row's other colour goes to the sides and the column's to
                    // above and below, as referenceSite reads them.
                    const bool bRedBeside = BayerColorAt(nPattern, x + 1, y) == BAYER_RED;
                    nEdgeX = bRedBeside ? r : b;
                    nEdgeY = bRedBeside ? b : r;
                }
                // The blocks do not overlap, so each centre's 3 x 3 neighbourhood lies within its
                // own block only.
                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int v = dx == 0 && dy == 0 ? nCentre
                                                         : (dx != 0 && dy != 0 ? nCorner : (dx != 0 ? nEdgeX : nEdgeY));
                        src[static_cast<size_t>(y + dy) * w + x + dx] = static_cast<unsigned char>(v);
                    }
                }
            }
        }
        // Unit gamma; only the block centres are checked.
        FormatTransform::BayerToGray(nPattern, src.data(), w, gray.data(), w, w, w, 1.0f, false);
        for (int i = 0; i < K; ++i)
            for (int j = 0; j < K; ++j)
                nWrong += gray[static_cast<size_t>(3 * i + 1) * w + 3 * j + 1] !=
                          referenceGamma((299 * j + 587 * i + 114 * b) / 1000, 1.0f);
    }
    EXPECT_EQ(nWrong, 0);
}

// Every width to 70 (the pixel pairs, the blocks of 8 look-ups and their
// remainders), every pattern, with and without a table, rows packed so that
// the mosaic ends the buffer.
TEST(FormatTransformBayer, EveryNarrowWidthMatchesTheSiteReference)
{
    for (int w = 1; w <= 70; ++w)
    {
        for (int nPattern = 0; nPattern < 4; ++nPattern)
        {
            // Heights 3 to 5, varying with width and pattern, so that each pattern meets more than
            // one height; widths 1 and 2 have no interior.
            const int h = 3 + (w + nPattern) % 3;
            const Bytes src = randomBytes(static_cast<size_t>(w) * h, 31u * w + nPattern);
            for (float fGamma : {1.0f, 0.45f})
            {
                // One spare byte a row, which must stay SENTINEL.
                const Bytes grayInit(static_cast<size_t>(w + 1) * h, SENTINEL);
                Bytes gray = grayInit;
                // Source rows are packed at w bytes, so the mosaic's last row ends the buffer.
                FormatTransform::BayerToGray(nPattern, src.data(), w, gray.data(), w + 1, w, h, fGamma, false);
                EXPECT_EQ(gray, referenceBayerGray(nPattern, src, w, w + 1, w, h, fGamma, grayInit))
                    << "pattern " << nPattern << " " << w << "x" << h << " gamma " << fGamma;
                const Bytes colorInit(static_cast<size_t>(3 * w + 1) * h, SENTINEL);
                Bytes color = colorInit;
                FormatTransform::BayerToColor24(nPattern, true, src.data(), w, color.data(), 3 * w + 1, w, h, fGamma,
                                                1.0f, 1.0f, 1.0f, false);
                EXPECT_EQ(color,
                          referenceBayerColor(nPattern, true, src, w, 3 * w + 1, w, h, fGamma, 1.0f, 1.0f, 1.0f, colorInit))
                    << "pattern " << nPattern << " " << w << "x" << h << " gamma " << fGamma;
            }
        }
    }
}

// Every sum a site divides: a picture of 3 x 3 blocks whose centre's
// neighbourhood sums run through all their values (a green site's centre plus
// diagonals 0 .. 1275 for the fifth, edge and diagonal sums 0 .. 1020 for the
// quarters, side and end pairs 0 .. 510 for the halves), every pattern, in
// colour and in gray against the site reference.
TEST(FormatTransformBayer, EveryNeighbourhoodSumGivesItsQuotient)
{
    const int K = 96; // blocks a side: more blocks of each site kind than sums of one kind
    const int w = 3 * K;
    // Four samples of sum n (at most 1020), as even as they go.
    auto share = [](int n, int k) { return n / 4 + (k < n % 4 ? 1 : 0); };
    for (int nPattern = 0; nPattern < 4; ++nPattern)
    {
        Bytes src(static_cast<size_t>(w) * w);
        auto put = [&](int x, int y, int v) { src[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(v); };
        int nGreen = 0;
        int nOther = 0;
        for (int i = 0; i < K; ++i)
        {
            for (int j = 0; j < K; ++j)
            {
                const int x = 3 * j + 1;
                const int y = 3 * i + 1;
                const int dx[4] = {-1, 1, -1, 1};
                const int dy[4] = {-1, -1, 1, 1};
                if (BayerColorAt(nPattern, x, y) == BAYER_GREEN)
                {
                    // Centre plus diagonals: n; the diagonals take as much of it as they can.
                    const int n = nGreen % 1276;
                    // Up to 1020, the diagonals take n rounded down to a multiple of 4 and the
                    // centre keeps n % 4. Above 1020 the diagonals are full at 255 each and the
                    // centre takes n - 1020, at most 255. Centre plus diagonals always sum to n.
                    const int nDiag = n > 1020 ? 1020 : n - n % 4;
                    put(x, y, n - nDiag);
                    for (int k = 0; k < 4; ++k)
                        put(x + dx[k], y + dy[k], share(nDiag, k));
                    // The side pair and the pair above and below each sum to nPair (0..510), split
                    // into halves of at most 255. The two pairs split odd sums opposite ways.
                    const int nPair = nGreen % 511;
                    put(x - 1, y, nPair / 2);
                    put(x + 1, y, nPair - nPair / 2);
                    put(x, y - 1, (nPair + 1) / 2);
                    put(x, y + 1, nPair - (nPair + 1) / 2);
                    ++nGreen;
                }
                else
                {
                    // At red and blue sites the centre runs through the levels, the edge sums
                    // through 0..1020, and the corner sums through 7 times the count modulo 1021.
                    // The corners use a rotated split, so they do not repeat the edges'
                    // arrangement.
                    const int nEdge = nOther % 1021;
                    const int nDiag = (nOther * 7) % 1021;
                    put(x, y, nOther % 256);
                    put(x - 1, y, share(nEdge, 0));
                    put(x + 1, y, share(nEdge, 1));
                    put(x, y - 1, share(nEdge, 2));
                    put(x, y + 1, share(nEdge, 3));
                    for (int k = 0; k < 4; ++k)
                        put(x + dx[k], y + dy[k], share(nDiag, (k + 1) % 4));
                    ++nOther;
                }
            }
        }
        // Enough sites of each kind to cover every sum at least once.
        ASSERT_GE(nGreen, 1276);
        ASSERT_GE(nOther, 1021);
        const Bytes grayInit(src.size(), SENTINEL);
        Bytes gray = grayInit;
        FormatTransform::BayerToGray(nPattern, src.data(), w, gray.data(), w, w, w, 1.0f, false);
        EXPECT_EQ(gray, referenceBayerGray(nPattern, src, w, w, w, w, 1.0f, grayInit)) << "pattern " << nPattern;
        const Bytes colorInit(3 * src.size(), SENTINEL);
        Bytes color = colorInit;
        FormatTransform::BayerToColor24(nPattern, false, src.data(), w, color.data(), 3 * w, w, w, 1.0f, 1.0f, 1.0f,
                                        1.0f, false);
        EXPECT_EQ(color, referenceBayerColor(nPattern, false, src, w, 3 * w, w, w, 1.0f, 1.0f, 1.0f, 1.0f, colorInit))
            << "pattern " << nPattern;
    }
}

TEST(FormatTransformBayer, RedSiteTakesItsOwnSampleAndRgbOrderPutsRedFirst)
{
    // Pattern 1: red at (0, 0), so (2, 2) is a red site. A mosaic with red 200,
    // green 100, blue 50 everywhere gives those colours inside.
    const int w = 5;
    const int h = 5;
    Bytes src(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const int nColor = BayerColorAt(1, x, y);
            // Each sample is set by its site colour, so every average at every site gives back
            // 200, 100, 50.
            src[static_cast<size_t>(y) * w + x] = nColor == BAYER_RED ? 200 : (nColor == BAYER_GREEN ? 100 : 50);
        }
    }
    Bytes bgr(static_cast<size_t>(3 * w) * h, SENTINEL);
    Bytes rgb = bgr;
    FormatTransform::BayerToColor24(1, false, src.data(), w, bgr.data(), 3 * w, w, h, 1.0f, 1.0f, 1.0f, 1.0f, false);
    FormatTransform::BayerToColor24(1, true, src.data(), w, rgb.data(), 3 * w, w, h, 1.0f, 1.0f, 1.0f, 1.0f, false);
    // The borders copy interior pixels, so every pixel, border included, holds the same colour.
    for (int i = 0; i < w * h; ++i)
    {
        EXPECT_EQ(Bytes(bgr.begin() + 3 * i, bgr.begin() + 3 * i + 3), Bytes({50, 100, 200})) << i;
        EXPECT_EQ(Bytes(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3), Bytes({200, 100, 50})) << i;
    }
    // Gray of that colour: (299 * 200 + 587 * 100 + 114 * 50) / 1000 = 124.
    Bytes gray(static_cast<size_t>(w) * h, SENTINEL);
    FormatTransform::BayerToGray(1, src.data(), w, gray.data(), w, w, h, 1.0f, false);
    EXPECT_EQ(gray, Bytes(gray.size(), 124));
}

TEST(FormatTransformBayer, GammaAndGainsAreLimited)
{
    const int w = 6;
    const int h = 5;
    const Bytes src = randomBytes(static_cast<size_t>(w) * h, 4242u);
    // Each case pairs an out-of-range gamma and gain with the values they must be limited to. By
    // the table, gamma stays within 0.01..10 and gain within 0.1..10, and NaN acts like the lower
    // limits.
    struct
    {
        float fGamma;
        float fGain;
        float fLimitedGamma;
        float fLimitedGain;
    } cases[] = {{0.0f, 0.0f, 0.01f, 0.1f}, {-3.0f, 20.0f, 0.01f, 10.0f}, {25.0f, 0.05f, 10.0f, 0.1f},
                 {NAN, NAN, 0.01f, 0.1f}};
    for (const auto& c : cases)
    {
        Bytes gray(static_cast<size_t>(w) * h, SENTINEL);
        Bytes grayLimited = gray;
        // Pattern 2 for gray and 3 for colour; the call with raw values must equal the call with
        // limited values byte for byte.
        FormatTransform::BayerToGray(2, src.data(), w, gray.data(), w, w, h, c.fGamma, false);
        FormatTransform::BayerToGray(2, src.data(), w, grayLimited.data(), w, w, h, c.fLimitedGamma, false);
        EXPECT_EQ(gray, grayLimited) << "gamma " << c.fGamma;

        Bytes color(static_cast<size_t>(3 * w) * h, SENTINEL);
        Bytes colorLimited = color;
        FormatTransform::BayerToColor24(3, false, src.data(), w, color.data(), 3 * w, w, h, c.fGamma, c.fGain,
                                        c.fGain, c.fGain, false);
        FormatTransform::BayerToColor24(3, false, src.data(), w, colorLimited.data(), 3 * w, w, h, c.fLimitedGamma,
                                        c.fLimitedGain, c.fLimitedGain, c.fLimitedGain, false);
        EXPECT_EQ(color, colorLimited) << "gamma " << c.fGamma << " gain " << c.fGain;
    }
    // Gamma 0.01 lifts every level above 0 close to white.
    Bytes gray(static_cast<size_t>(w) * h, SENTINEL);
    const Bytes ones(static_cast<size_t>(w) * h, 1);
    // Gamma 0 is limited to 0.01. Every interior gray of an all-ones mosaic is 1 before gamma, and
    // the borders copy it.
    FormatTransform::BayerToGray(0, ones.data(), w, gray.data(), w, w, h, 0.0f, false);
    EXPECT_EQ(gray, Bytes(gray.size(), referenceGamma(1, 0.01f)));
    EXPECT_EQ(referenceGamma(1, 0.01f), 241);
}

TEST(FormatTransformBayer, SizesAndPatternsThatLeaveNothingToDo)
{
    const Bytes src = randomBytes(256, 9u);
    const Bytes untouched(256, SENTINEL);

    // BayerToColor24 below 3 x 3 or with a bad pattern: nothing at all, GPU flag or not.
    for (bool bGpu : {false, true})
    {
        Bytes dst = untouched;
        // 2 x 8 and 8 x 2 are below 3 x 3; 4 and -1 are invalid patterns.
        FormatTransform::BayerToColor24(0, false, src.data(), 8, dst.data(), 24, 2, 8, 1.0f, 1.0f, 1.0f, 1.0f, bGpu);
        FormatTransform::BayerToColor24(0, false, src.data(), 8, dst.data(), 24, 8, 2, 1.0f, 1.0f, 1.0f, 1.0f, bGpu);
        FormatTransform::BayerToColor24(4, false, src.data(), 8, dst.data(), 24, 8, 8, 1.0f, 1.0f, 1.0f, 1.0f, bGpu);
        FormatTransform::BayerToColor24(-1, true, src.data(), 8, dst.data(), 24, 8, 8, 1.0f, 1.0f, 1.0f, 1.0f, bGpu);
        EXPECT_EQ(dst, untouched) << "gpu " << bGpu;
    }

    // BayerToGray with a bad pattern, an empty size or rows shorter than the picture.
    Bytes dst = untouched;
    for (int nPattern : {-1, 4, 1000})
        FormatTransform::BayerToGray(nPattern, src.data(), 8, dst.data(), 8, 8, 8, 1.0f, false);
    FormatTransform::BayerToGray(0, src.data(), 8, dst.data(), 8, 0, 8, 1.0f, false);
    FormatTransform::BayerToGray(0, src.data(), 8, dst.data(), 8, 8, -1, 1.0f, false);
    // A source stride of 7 is shorter than an 8-pixel row; the next two calls use a gray stride of
    // 4 and a colour stride of 23, both shorter than an output row.
    FormatTransform::BayerToGray(0, src.data(), 7, dst.data(), 8, 8, 8, 1.0f, false);
    FormatTransform::BayerToGray(0, src.data(), 8, dst.data(), 4, 8, 8, 1.0f, false);
    FormatTransform::BayerToColor24(0, false, src.data(), 8, dst.data(), 23, 8, 8, 1.0f, 1.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(dst, untouched);
}

TEST(FormatTransformBayer, GrayBelowThreeRowsOrColumnsOnlyCopiesBorders)
{
    // The source value does not matter, because none of these sizes has an interior pixel.
    const Bytes src(64, 77);
    // 4 x 2: no interior; in each row pixel 0 repeats pixel 1 and pixel 3 pixel 2.
    Bytes dst = {1, 2, 3, 4, 5, 6, 7, 8};
    // Unlike BayerToColor24, BayerToGray below 3 x 3 still copies borders, following
    // referenceBorder.
    FormatTransform::BayerToGray(0, src.data(), 4, dst.data(), 4, 4, 2, 1.0f, false);
    EXPECT_EQ(dst, Bytes({2, 2, 3, 3, 6, 6, 7, 7}));

    // 2 x 4: no interior, no column copies; row 0 repeats row 1 and row 3 row 2.
    dst = {1, 2, 3, 4, 5, 6, 7, 8};
    FormatTransform::BayerToGray(0, src.data(), 2, dst.data(), 2, 2, 4, 1.0f, false);
    EXPECT_EQ(dst, Bytes({3, 4, 3, 4, 5, 6, 5, 6}));

    // 1 x 1: nothing to copy.
    dst = {9};
    FormatTransform::BayerToGray(0, src.data(), 1, dst.data(), 1, 1, 1, 1.0f, false);
    EXPECT_EQ(dst, Bytes({9}));
}

// ---------------------------------------------------------------- GPU flag

TEST(FormatTransformGpu, WithoutAGpuEnvironmentNothingIsWritten)
{
    const int w = 6;
    const int h = 4;
    // A 6 x 4 picture with buffers much larger than any of these calls reads or writes.
    const Bytes src = randomBytes(1024, 3u);
    const Bytes untouched(1024, SENTINEL);
    Bytes dst = untouched;

    for (int nLayout = 0; nLayout < 4; ++nLayout)
    {
        const auto type = static_cast<FormatTransform::YUV422_Type>(nLayout);
        FormatTransform::YUV422Packed_To_DIB(type, src.data(), dst.data(), w, h, true);
        FormatTransform::YUV422Packed_To_Gray8(false, type, src.data(), dst.data(), w, h, true);
        FormatTransform::YUV422Packed_To_Gray8(true, type, src.data(), dst.data(), w, h, true);
    }
    for (bool bAligned : {false, true})
    {
        FormatTransform::DIB_To_Gray8(bAligned, src.data(), dst.data(), w, h, true);
        FormatTransform::Gray8_To_DIB(bAligned, src.data(), dst.data(), w, h, true);
    }
    for (int nPattern = 0; nPattern < 4; ++nPattern)
    {
        FormatTransform::BayerToGray(nPattern, src.data(), w, dst.data(), w, w, h, 1.0f, true);
        // nPattern & 1 alternates between BGR and RGB order across the patterns.
        FormatTransform::BayerToColor24(nPattern, nPattern & 1, src.data(), w, dst.data(), 3 * w, w, h, 1.0f, 1.0f,
                                        1.0f, 1.0f, true);
    }
    // With the GPU flag set and no GPU environment, no YUV, gray or Bayer call may change the
    // buffer.
    EXPECT_EQ(dst, untouched);
}
