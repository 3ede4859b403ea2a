// The decoder input of the code readers: the region rule and the gray bytes
// for gray and colour pictures, whole or cut, inside and past the edge.

#include <gtest/gtest.h>

#include <vector>

#include "DIBOperator.h"
#include "ToneTools.h"
#include "decoderinput.h"
#include "stepkit.h"

using namespace StepKit;

namespace {

// Fills n bytes with (i * nMul + 7) mod 256. For example, nMul 3 gives 7, 10, 13 and so on, so
// neighbouring pixels differ and a shifted or misplaced byte shows up.
std::vector<unsigned char> ramp(size_t n, int nMul)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * nMul + 7) & 0xff);
    return v;
}

} // namespace

TEST(DecoderWindow, RegionRule)
{
    const struct
    {
        const char* pchROI;
        bool bWhole;
        int x, y, w, h;
    } aCases[] = {
        {"", true, 0, 0, 80, 60},          {"10,10,1,50", true, 0, 0, 80, 60}, {"a,b,c,d", true, 0, 0, 80, 60},
        {"1,2,3", true, 0, 0, 80, 60},     {"5,5,80,60", true, 0, 0, 80, 60},  {"5,5,2,2", false, 5, 5, 2, 2},
        {"-4,3,20,10,9", false, -4, 3, 20, 10}, {"70,50,30,30", false, 70, 50, 30, 30},
        {",,,", true, 0, 0, 80, 60}};
    // On an 80 x 60 picture, an empty, non-numeric, three-field or all-empty region falls back to
    // the whole picture. So do a region of width 1 and one as large as the picture. A fifth field
    // is ignored, a negative origin is kept, and a window running past the edge at 70,50 is kept
    // as given.
    for (const auto& c : aCases)
    {
        const DecoderWindow st = decoderWindow(QLatin1String(c.pchROI), 80, 60);
        EXPECT_EQ(c.bWhole, st.bWhole) << c.pchROI;
        EXPECT_EQ(c.x, st.nX) << c.pchROI;
        EXPECT_EQ(c.y, st.nY) << c.pchROI;
        EXPECT_EQ(c.w, st.nWidth) << c.pchROI;
        EXPECT_EQ(c.h, st.nHeight) << c.pchROI;
    }
}

TEST(DecoderInput, WholeGrayOfWidthMultipleOf4IsNotCopied)
{
    std::vector<unsigned char> vPic = ramp(16 * 5, 3);
    DecoderInput st;
    // Width 16 is a multiple of 4, so the caller's buffer is used directly. Width 15 is not, so a
    // copy holding the same bytes is made and owned.
    ASSERT_EQ(DECODER_INPUT_OK, prepareDecoderInput(vPic.data(), false, 16, 5, decoderWindow("", 16, 5), st));
    EXPECT_EQ(vPic.data(), st.puchData);
    EXPECT_FALSE(st.ownsData());

    std::vector<unsigned char> vOdd = ramp(15 * 5, 3);
    ASSERT_EQ(DECODER_INPUT_OK, prepareDecoderInput(vOdd.data(), false, 15, 5, decoderWindow("", 15, 5), st));
    EXPECT_TRUE(st.ownsData());
    EXPECT_EQ(vOdd, std::vector<unsigned char>(st.puchData, st.puchData + 15 * 5));
}

TEST(DecoderInput, GrayRegionPastTheEdgeIsBlack)
{
    const int W = 9, H = 7;
    std::vector<unsigned char> vPic = ramp(W * H, 5);
    DecoderInput st;
    ASSERT_EQ(DECODER_INPUT_OK, prepareDecoderInput(vPic.data(), false, W, H, decoderWindow("-2,4,6,5", W, H), st));
    ASSERT_EQ(6, st.nWidth);
    ASSERT_EQ(5, st.nHeight);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const int sx = x - 2, sy = y + 4;
            // The window starts at x = -2, so columns 0 and 1 map to source columns -2 and -1.
            // Rows 3 and 4 map to source rows 7 and 8, past H = 7. All of these must read 0.
            const int nWant = sx >= 0 && sx < W && sy < H ? vPic[sy * W + sx] : 0;
            EXPECT_EQ(nWant, st.puchData[y * 6 + x]) << x << "," << y;
        }
}

TEST(DecoderInput, ColourOfOddWidthWholeAndPastTheEdge)
{
    const int W = 7, H = 5;
    // The colour rows are padded to dibStride, so the ramp covers the padding too and the
    // converter must skip it.
    const int nStride = static_cast<int>(dibStride(W));
    std::vector<unsigned char> vDib = ramp(static_cast<size_t>(nStride) * H, 11);
    std::vector<unsigned char> vGray(W * H);
    // The expected gray comes from the same converter on the same bytes, so the test checks
    // cropping and padding rather than the colour formula.
    Nivo::ToneTools::DIB2Gray(vDib.data(), vGray.data(), W, H, false);

    DecoderInput st;
    ASSERT_EQ(DECODER_INPUT_OK, prepareDecoderInput(vDib.data(), true, W, H, decoderWindow("", W, H), st));
    EXPECT_EQ(vGray, std::vector<unsigned char>(st.puchData, st.puchData + W * H));

    // A 5 x 4 window at (4, 2): columns 4..6 and rows 2..4 inside, the rest black.
    ASSERT_EQ(DECODER_INPUT_OK, prepareDecoderInput(vDib.data(), true, W, H, decoderWindow("4,2,5,4", W, H), st));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const int sx = x + 4, sy = y + 2;
            // The window starts at (4, 2), so sx and sy are never negative; only the right and
            // bottom can fall outside.
            const int nWant = sx < W && sy < H ? vGray[sy * W + sx] : 0;
            EXPECT_EQ(nWant, st.puchData[y * 5 + x]) << x << "," << y;
        }
}

TEST(DecoderInput, RefusedInputs)
{
    std::vector<unsigned char> vPic(64, 9);
    DecoderInput st;
    EXPECT_EQ(DECODER_INPUT_NO_PICTURE, prepareDecoderInput(nullptr, false, 8, 8, decoderWindow("", 8, 8), st));
    // A picture one pixel wide counts as no picture, just like a null pointer.
    EXPECT_EQ(DECODER_INPUT_NO_PICTURE, prepareDecoderInput(vPic.data(), false, 1, 64, decoderWindow("", 1, 64), st));
    // 256 MiB is the limit for either buffer; nothing is allocated beyond it.
    EXPECT_EQ(DECODER_INPUT_TOO_LARGE,
              prepareDecoderInput(vPic.data(), false, 8, 8, decoderWindow("0,0,16385,16385", 8, 8), st));
    // On refusal the output holds no buffer.
    EXPECT_EQ(nullptr, st.puchData);
    EXPECT_EQ(DECODER_INPUT_TOO_LARGE,
              prepareDecoderInput(vPic.data(), true, 2, 2, decoderWindow("0,0,10000,10000", 2, 2), st));
    // 2147483647 squared overflows int, and this case must still be refused rather than wrap to a
    // small size.
    EXPECT_EQ(DECODER_INPUT_TOO_LARGE, prepareDecoderInput(vPic.data(), false, 8, 8,
                                                           decoderWindow("0,0,2147483647,2147483647", 8, 8), st));
}
