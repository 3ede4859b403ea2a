/*
 * Exercises GlobalFunction's tag helpers and pixel converters. Each tag case is read twice, once
 * by getBody and once by getAndRemoveBody on a copy, so both must agree on the value and the copy
 * shows what removal leaves. The pixel tests fill each output buffer with s_uchUnset before
 * converting, so a byte still holding it afterwards was never written; this is how row padding,
 * the end of the picture and calls that must do nothing are checked. DIB pixels are blue, green,
 * red, with rows padded to a multiple of four bytes, as aligned gray rows are.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "globalfunction.h"

namespace {

// One row of the tag table; every field is UTF-8 text.
struct BodyCase
{
    const char* pchText;
    const char* pchHead;
    const char* pchTail;
    const char* pchValue;     // getBody and getAndRemoveBody
    const char* pchRemaining; // the text after getAndRemoveBody
};

// gtest finds this through argument-dependent lookup, so a failing case is named by its text.
void PrintTo(const BodyCase& c, std::ostream* pcOut)
{
    *pcOut << c.pchText;
}

class TagBody : public ::testing::TestWithParam<BodyCase>
{
};

// Fill byte for output buffers; it differs from every value these tests expect a converter to
// write.
const unsigned char s_uchUnset = 0xAB;

} // namespace

TEST_P(TagBody, ReadsAndRemovesTheFirstItem)
{
    const BodyCase c = GetParam();
    const QString strText = QString::fromUtf8(c.pchText);
    const QString strHead = QString::fromUtf8(c.pchHead);
    const QString strTail = QString::fromUtf8(c.pchTail);
    EXPECT_EQ(GlobalFunction::getBody(strText, strHead, strTail), QString::fromUtf8(c.pchValue));
    QString strChanged = strText;
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(strChanged, strHead, strTail), QString::fromUtf8(c.pchValue));
    // Removal drops the head tag, the value and the tail tag; when no value is found, the text
    // comes back unchanged.
    EXPECT_EQ(strChanged, QString::fromUtf8(c.pchRemaining));
}

// The value lies between the first head tag and the first tail tag, both matched without regard to
// case. When either tag is missing, or the tail starts before the head ends, nothing is returned
// or removed. An empty value between adjacent tags is still removed, so a<Id></Id>b leaves ab.
INSTANTIATE_TEST_SUITE_P(
    Items, TagBody,
    ::testing::Values(
        // Tags in capitals find an item in mixed case; the value comes back as written.
        BodyCase{"<SrcPicId>Ab</SRCPICID>", "<SRCPICID>", "</SRCPICID>", "Ab", ""},
        BodyCase{"x<Id>1</Id>y<Id>2</Id>z", "<Id>", "</Id>", "1", "xy<Id>2</Id>z"},
        // The tail tag is searched from the start too: found first, no value.
        BodyCase{"</Id>a<Id>1</Id>", "<Id>", "</Id>", "", "</Id>a<Id>1</Id>"},
        BodyCase{"a<Id></Id>b", "<Id>", "</Id>", "", "ab"},
        BodyCase{"a<Id>1", "<Id>", "</Id>", "", "a<Id>1"},
        BodyCase{"a1</Id>", "<Id>", "</Id>", "", "a1</Id>"},
        BodyCase{"", "<Id>", "</Id>", "", ""},
        BodyCase{"<名称>视图一</名称>", "<名称>", "</名称>", "视图一", ""},
        // A tail tag inside the head tag: the tags overlap, no value.
        BodyCase{"x<a>", "x<a>", "<a>", "", "x<a>"},
        // A tag text inside an earlier value is found first.
        BodyCase{"<A>v</B>w</A><B>1</B>", "<B>", "</B>", "", "<A>v</B>w</A><B>1</B>"}));

TEST(TagHelpers, RepeatedRemovalTakesSameNamedItemsInOrder)
{
    QString str = "<P>1</P><P>2</P>";
    // getBody leaves str as it was, so the removal below still finds the first item.
    EXPECT_EQ(GlobalFunction::getBody(str, "<P>", "</P>"), "1");
    // Lower-case tags still match the upper-case item.
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(str, "<p>", "</p>"), "1");
    EXPECT_EQ(str, "<P>2</P>");
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(str, "<P>", "</P>"), "2");
    EXPECT_EQ(str, "");
    // With no item left, the result is empty and str stays empty.
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(str, "<P>", "</P>"), "");
    EXPECT_EQ(str, "");
}

TEST(YUV422, GroupsConvertToColourAndGray)
{
    // Two pixels from one four-byte group, expected both as a DIB row and as two gray bytes.
    struct
    {
        GlobalFunction::YUV422_Type enumType;
        unsigned char auchGroup[4];
        unsigned char auchFirst[3];  // blue, green, red
        unsigned char auchSecond[3];
        unsigned char auchGray[2];
    } cases[] = {
        {GlobalFunction::YUYV, {16, 128, 16, 128}, {0, 0, 0}, {0, 0, 0}, {0, 0}},
        {GlobalFunction::YUYV, {235, 128, 235, 128}, {254, 254, 254}, {254, 254, 254}, {253, 253}},
        {GlobalFunction::YUYV, {255, 128, 0, 128}, {255, 255, 255}, {0, 0, 0}, {255, 0}},
        // Y 128, U 200, V 60: blue 275 is limited for colour, not for gray (139, not 137).
        {GlobalFunction::YUYV, {128, 200, 16, 60}, {255, 158, 51}, {145, 27, 0}, {139, 9}},
        {GlobalFunction::YVYU, {128, 60, 16, 200}, {255, 158, 51}, {145, 27, 0}, {139, 9}},
        // Layouts 2 and 3: the first pixel's luma is byte 3, the second's byte 1.
        {GlobalFunction::VYUY, {60, 16, 200, 128}, {255, 158, 51}, {145, 27, 0}, {139, 9}},
        {GlobalFunction::UYVY, {200, 16, 60, 128}, {255, 158, 51}, {145, 27, 0}, {139, 9}},
    };
    // The four layout rows hold the same luma and chroma and give the same results; only the byte
    // positions differ. Luma 255 and 0 with neutral chroma push the colour past both ends, and it
    // clamps to 255 and 0, as gray does.
    for (const auto& c : cases)
    {
        // Width 2 gives a DIB row of 6 pixel bytes and 2 padding bytes, and the padding must stay
        // unset.
        std::vector<unsigned char> vecDIB(8, s_uchUnset);
        GlobalFunction::PixelFormat_YUV422Packed_To_DIB(c.enumType, c.auchGroup, vecDIB.data(), 2, 1);
        const std::vector<unsigned char> vecColour = {c.auchFirst[0], c.auchFirst[1], c.auchFirst[2],
                                                      c.auchSecond[0], c.auchSecond[1], c.auchSecond[2],
                                                      s_uchUnset, s_uchUnset};
        EXPECT_EQ(vecDIB, vecColour) << "layout " << c.enumType;

        std::vector<unsigned char> vecGray(2, s_uchUnset);
        GlobalFunction::PixelFormat_YUV422Packed_To_Gray8(c.enumType, c.auchGroup, vecGray.data(), 2, 1);
        EXPECT_EQ(vecGray, std::vector<unsigned char>(c.auchGray, c.auchGray + 2)) << "layout " << c.enumType;
    }
}

TEST(YUV422, GroupsRunOnAcrossRowsWhenTheWidthIsOdd)
{
    // 3 x 2 pixels: the second group holds pixel (2, 0) and pixel (0, 1).
    const unsigned char auchYUV[12] = {20, 128, 30, 128, 40, 128, 50, 128, 60, 128, 70, 128};
    // The YUV input has no row padding, so the three groups cover the six pixels in order across
    // the row break.
    std::vector<unsigned char> vecGray(6, s_uchUnset);
    GlobalFunction::PixelFormat_YUV422Packed_To_Gray8(GlobalFunction::YUYV, auchYUV, vecGray.data(), 3, 2);
    // Gray is weighed from the colour in double precision: a neutral 4 gives 3.
    EXPECT_EQ(vecGray, (std::vector<unsigned char>{3, 15, 26, 38, 50, 62}));
    const std::vector<unsigned char> vecColour = {4, 16, 27, 39, 51, 62};

    std::vector<unsigned char> vecDIB(24, s_uchUnset);
    GlobalFunction::PixelFormat_YUV422Packed_To_DIB(GlobalFunction::YUYV, auchYUV, vecDIB.data(), 3, 2);
    for (int i = 0; i < 6; ++i)
    {
        // DIB rows of width 3 take 9 pixel bytes plus 3 padding, 12 in all: pixel 4 is row 1,
        // column 1, at offset 12 + 3 = 15.
        const int nOffset = (i / 3) * 12 + (i % 3) * 3;
        EXPECT_EQ(vecDIB[nOffset], vecColour[i]) << i;
        EXPECT_EQ(vecDIB[nOffset + 1], vecColour[i]) << i;
        EXPECT_EQ(vecDIB[nOffset + 2], vecColour[i]) << i;
    }
    // Row padding stays untouched.
    for (int i : {9, 10, 11, 21, 22, 23})
        EXPECT_EQ(vecDIB[i], s_uchUnset) << i;
}

TEST(YUV422, OddPixelCountNeitherReadsNorWritesBeyondThePicture)
{
    // 3 x 1 pixels: 6 bytes, a whole group and half of one.
    const std::vector<unsigned char> vecYUV = {20, 128, 30, 128, 40, 128};
    // Only the whole first group is converted; the third pixel, in the half group, keeps the fill
    // byte.
    std::vector<unsigned char> vecGray(3, s_uchUnset);
    GlobalFunction::PixelFormat_YUV422Packed_To_Gray8(GlobalFunction::YUYV, vecYUV.data(), vecGray.data(), 3, 1);
    EXPECT_EQ(vecGray[0], 3);
    EXPECT_EQ(vecGray[1], 15);
    EXPECT_EQ(vecGray[2], s_uchUnset);
}

TEST(YUV422, NothingHappensForEmptySizesOrUnknownLayouts)
{
    const unsigned char auchYUV[8] = {235, 128, 235, 128, 235, 128, 235, 128};
    std::vector<unsigned char> vecDIB(24, s_uchUnset);
    const std::vector<unsigned char> vecUnset(24, s_uchUnset);
    // Zero width, negative sizes, a layout value not among the named ones and zero height must
    // each return without writing. The gray call writes into the same buffer, so one comparison
    // covers all four calls.
    GlobalFunction::PixelFormat_YUV422Packed_To_DIB(GlobalFunction::YUYV, auchYUV, vecDIB.data(), 0, 2);
    GlobalFunction::PixelFormat_YUV422Packed_To_DIB(GlobalFunction::YUYV, auchYUV, vecDIB.data(), -2, -2);
    GlobalFunction::PixelFormat_YUV422Packed_To_DIB(static_cast<GlobalFunction::YUV422_Type>(4), auchYUV,
                                                    vecDIB.data(), 2, 2);
    GlobalFunction::PixelFormat_YUV422Packed_To_Gray8(GlobalFunction::YUYV, auchYUV, vecDIB.data(), 2, 0);
    EXPECT_EQ(vecDIB, vecUnset);
}

TEST(DIBToGray, NeutralPixelsLoseOneLevelWhereTheWeightsRoundDown)
{
    // One pixel per gray level x: 256 pixels, B = G = R = x.
    std::vector<unsigned char> vecDIB(256 * 3);
    for (int x = 0; x < 256; ++x)
        vecDIB[3 * x] = vecDIB[3 * x + 1] = vecDIB[3 * x + 2] = static_cast<unsigned char>(x);
    std::vector<unsigned char> vecGray(256);
    // Width 256 gives rows of 768 bytes, already a multiple of four, so this DIB has no padding.
    GlobalFunction::PixelFormat_DIB_To_Gray8(vecDIB.data(), vecGray.data(), 256, 1);
    int nLower = 0;
    for (int x = 0; x < 256; ++x)
    {
        // The weighted sum is truncated, so a level whose sum falls just below x reads as x − 1.
        EXPECT_TRUE(vecGray[x] == x || vecGray[x] == x - 1) << x;
        nLower += vecGray[x] == x - 1 ? 1 : 0;
    }
    EXPECT_EQ(nLower, 65);
    EXPECT_EQ(vecGray[255], 255);
    EXPECT_EQ(vecGray[0], 0);
}

TEST(DIBToGray, WeightsRedGreenAndBlueBytes)
{
    // 2 x 2: rows of 8 bytes (6 pixel bytes and 2 padding).
    const unsigned char auchDIB[16] = {0, 0, 200, 0, 200, 0, 0xEE, 0xEE, 200, 0, 0, 10, 20, 30, 0xEE, 0xEE};
    std::vector<unsigned char> vecGray(4, s_uchUnset);
    // The first pixel is pure red and the third pure blue. Results are truncated, not rounded:
    // 59.8 gives 59 and 21.85 gives 21.
    GlobalFunction::PixelFormat_DIB_To_Gray8(auchDIB, vecGray.data(), 2, 2);
    // 0.299 x 200 = 59.8, 0.587 x 200 = 117.4, 0.114 x 200 = 22.8, 0.299 x 30 + 0.587 x 20 + 0.114 x 10 = 21.85
    EXPECT_EQ(vecGray, (std::vector<unsigned char>{59, 117, 22, 21}));

    // Aligned rows of 4 bytes: the two padding bytes stay.
    std::vector<unsigned char> vecAligned(8, s_uchUnset);
    // Width 2 gives aligned gray rows of 4 bytes, so bytes 2, 3, 6 and 7 are padding.
    GlobalFunction::PixelFormat_DIB_To_Gray8Aligned(auchDIB, vecAligned.data(), 2, 2);
    EXPECT_EQ(vecAligned, (std::vector<unsigned char>{59, 117, s_uchUnset, s_uchUnset, 22, 21, s_uchUnset, s_uchUnset}));
}

TEST(GrayToDIB, WritesTheGrayValueIntoAllThreeBytes)
{
    // Width 3: DIB rows of 12 bytes, aligned gray rows of 4.
    const unsigned char auchGray[6] = {1, 2, 3, 4, 5, 6};
    std::vector<unsigned char> vecDIB(24, s_uchUnset);
    GlobalFunction::PixelFormat_Gray8_To_DIB(auchGray, vecDIB.data(), 3, 2);
    const std::vector<unsigned char> vecExpected = {1, 1, 1, 2, 2, 2, 3, 3, 3, s_uchUnset, s_uchUnset, s_uchUnset,
                                                    4, 4, 4, 5, 5, 5, 6, 6, 6, s_uchUnset, s_uchUnset, s_uchUnset};
    EXPECT_EQ(vecDIB, vecExpected);

    const unsigned char auchAligned[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    std::vector<unsigned char> vecFromAligned(24, s_uchUnset);
    // The 0xEE padding bytes of the aligned input are skipped, so both calls give the same DIB.
    GlobalFunction::PixelFormat_Gray8Aligned_To_DIB(auchAligned, vecFromAligned.data(), 3, 2);
    EXPECT_EQ(vecFromAligned, vecExpected);
}

TEST(GrayAligned, RowsMoveBetweenPackedAndAlignedStrides)
{
    // Width 5: aligned rows of 8 bytes, 3 of them padding that is never written.
    const unsigned char auchGray[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<unsigned char> vecAligned(16, s_uchUnset);
    GlobalFunction::PixelFormat_Gray8_To_Gray8Aligned(auchGray, vecAligned.data(), 5, 2);
    const std::vector<unsigned char> vecExpected = {1, 2, 3, 4, 5, s_uchUnset, s_uchUnset, s_uchUnset,
                                                    6, 7, 8, 9, 10, s_uchUnset, s_uchUnset, s_uchUnset};
    EXPECT_EQ(vecAligned, vecExpected);

    std::vector<unsigned char> vecBack(10, 0);
    // Reading back drops the padding and restores the packed rows exactly.
    GlobalFunction::PixelFormat_Gray8Aligned_To_Gray8(vecAligned.data(), vecBack.data(), 5, 2);
    EXPECT_EQ(vecBack, std::vector<unsigned char>(auchGray, auchGray + 10));

    std::vector<unsigned char> vecUntouched(16, s_uchUnset);
    GlobalFunction::PixelFormat_Gray8_To_Gray8Aligned(auchGray, vecUntouched.data(), 5, 0);
    GlobalFunction::PixelFormat_Gray8_To_Gray8Aligned(auchGray, vecUntouched.data(), -1, 2);
    EXPECT_EQ(vecUntouched, std::vector<unsigned char>(16, s_uchUnset));
}

TEST(ExgRB, SwapsRedAndBlueAndLeavesPaddingAlone)
{
    // A 1 x 1 DIB row is 4 bytes: pixel bytes 0 and 2 swap, and byte 3 is padding.
    std::vector<unsigned char> vecOne = {1, 2, 3, 4};
    GlobalFunction::Exg_RB(vecOne.data(), 1, 1);
    EXPECT_EQ(vecOne, (std::vector<unsigned char>{3, 2, 1, 4}));

    // 2 x 2: rows of 8 bytes.
    std::vector<unsigned char> vecDIB = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GlobalFunction::Exg_RB(vecDIB.data(), 2, 2);
    EXPECT_EQ(vecDIB, (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 7, 8, 11, 10, 9, 14, 13, 12, 15, 16}));
    // Swapping is its own inverse, so a second pass restores the input.
    GlobalFunction::Exg_RB(vecDIB.data(), 2, 2);
    EXPECT_EQ(vecDIB, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    GlobalFunction::Exg_RB(vecDIB.data(), 2, 0);
    EXPECT_EQ(vecDIB[0], 1);
}
