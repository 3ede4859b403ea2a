// The step's region helper: region copies by the centre rule, the fill value,
// overlapping regions and the order of work.

#include <gtest/gtest.h>

#include <vector>

#include "arithm.h"

class ArithmTestAccess
{
public:
    static void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
    {
        Arithm::getSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
    }
    static void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, const unsigned char* puchData)
    {
        Arithm::setSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
    }
    static qint64 maxBuffLen(Arithm::DataInfo cDI)
    {
        return Arithm::getMaxBuffLen(cDI);
    }
};

namespace {

typedef std::vector<unsigned char> Bytes;

// w x h image with pixel (x, y) = 10 y + x + 1 (never 0).
Bytes numbered(int w, int h)
{
    Bytes v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(10 * y + x + 1);
    return v;
}

Arithm::DataInfo info(Bytes& img, int w, int h, const QList<QRect>& lstROIs, Bytes* pMask = nullptr)
{
    Arithm::DataInfo cDI;
    cDI.m_puchData = img.data();
    cDI.m_puchMask = pMask != nullptr ? pMask->data() : nullptr;
    cDI.m_nWidth = w;
    cDI.m_nHeight = h;
    cDI.m_lstROIs = lstROIs;
    return cDI;
}

struct SubPicCase
{
    QRect cArea;
    Bytes expected; // the sub-image, rows packed
};

void PrintTo(const SubPicCase& c, std::ostream* os)
{
    *os << "region " << c.cArea.x() << "," << c.cArea.y() << "," << c.cArea.width() << "," << c.cArea.height();
}

class SubPic : public ::testing::TestWithParam<SubPicCase>
{
};

TEST_P(SubPic, CopiesTheRegionByItsCentreAndReadsOutsideAsZero)
{
    const SubPicCase& c = GetParam();
    const Bytes img = numbered(6, 4);
    Bytes sub(c.expected.size(), 99);
    ArithmTestAccess::getSubPic(img.data(), 6, 4, c.cArea, sub.data());
    EXPECT_EQ(c.expected, sub);

    // Writing back touches only the part inside the image.
    Bytes target(24, 0);
    ArithmTestAccess::setSubPic(target.data(), 6, 4, c.cArea, sub.data());
    for (int i = 0; i < 24; ++i)
    {
        const bool bWritten = target[i] != 0;
        bool bInside = false;
        for (unsigned char v : c.expected)
            bInside = bInside || (v != 0 && v == img[i]);
        ASSERT_EQ(bInside, bWritten) << i;
        if (bWritten)
        {
            ASSERT_EQ(img[i], target[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RegionHelper, SubPic,
    ::testing::Values(
        // Inside: the region's own corner, even and odd sizes alike.
        SubPicCase{QRect(1, 1, 2, 2), Bytes{12, 13, 22, 23}},
        SubPicCase{QRect(1, 1, 3, 2), Bytes{12, 13, 14, 22, 23, 24}},
        // x = -3, width 4 covers columns -2..1: image columns 0 and 1 land in sub columns 2 and 3.
        SubPicCase{QRect(-3, 0, 4, 2), Bytes{0, 0, 1, 2, 0, 0, 11, 12}},
        // x = -3, width 5 covers columns -3..1.
        SubPicCase{QRect(-3, 0, 5, 2), Bytes{0, 0, 0, 1, 2, 0, 0, 0, 11, 12}},
        // Past the right and the bottom edge.
        SubPicCase{QRect(4, 2, 3, 3), Bytes{25, 26, 0, 35, 36, 0, 0, 0, 0}},
        // Above the image: y = -3, height 4 covers rows -2..1.
        SubPicCase{QRect(0, -3, 2, 4), Bytes{0, 0, 0, 0, 1, 2, 11, 12}},
        // Wholly outside: all 0.
        SubPicCase{QRect(10, 10, 2, 2), Bytes{0, 0, 0, 0}}));

TEST(RegionHelper, ThinRegionsAreNeitherReadNorWritten)
{
    const Bytes img = numbered(6, 4);
    Bytes sub(4, 99);
    ArithmTestAccess::getSubPic(img.data(), 6, 4, QRect(0, 0, 1, 4), sub.data());
    EXPECT_EQ(Bytes(4, 99), sub);
    Bytes target(24, 0);
    ArithmTestAccess::setSubPic(target.data(), 6, 4, QRect(0, 0, 4, 1), sub.data());
    EXPECT_EQ(Bytes(24, 0), target);
}

TEST(RegionHelper, LargestBufferCountsOnlyRegionsWithPositiveArea)
{
    Bytes img = numbered(6, 4);
    EXPECT_EQ(0, ArithmTestAccess::maxBuffLen(info(img, 6, 4, {})));
    EXPECT_EQ(0, ArithmTestAccess::maxBuffLen(info(img, 6, 4, {QRect(0, 0, 0, 5), QRect(0, 0, -4, -4)})));
    EXPECT_EQ(12, ArithmTestAccess::maxBuffLen(info(img, 6, 4, {QRect(0, 0, 2, 5), QRect(1, 1, 4, 3)})));
}

TEST(RegionHelper, WithoutRegionsTheWholeImageIsProcessedAndTheFillUnused)
{
    Bytes img = numbered(6, 4);
    const Bytes input = img;
    ASSERT_TRUE(Arithm::doInverse(info(img, 6, 4, {QRect(0, 0, 0, 0)}), 0, false));
    for (size_t i = 0; i < img.size(); ++i)
        ASSERT_EQ(255 - input[i], img[i]) << i;
}

TEST(RegionHelper, OverlapWithFillStartsEachRegionFromTheInput)
{
    Bytes img = numbered(10, 2);
    const Bytes input = img;
    // Columns 0..5 and 3..8; with a fill each region inverts the input once.
    ASSERT_TRUE(Arithm::doInverse(info(img, 10, 2, {QRect(0, 0, 6, 2), QRect(3, 0, 6, 2)}), 7, false));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const size_t i = static_cast<size_t>(y) * 10 + x;
            ASSERT_EQ(x <= 8 ? 255 - input[i] : 7, img[i]) << x << "," << y;
        }
}

TEST(RegionHelper, OverlapWithoutFillWorksInPlaceOneRegionAfterTheOther)
{
    for (int nFill : {-1, 256})
    {
        Bytes img = numbered(10, 2);
        const Bytes input = img;
        ASSERT_TRUE(Arithm::doInverse(info(img, 10, 2, {QRect(0, 0, 6, 2), QRect(3, 0, 6, 2)}), nFill, false));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
            {
                const size_t i = static_cast<size_t>(y) * 10 + x;
                // The overlap is inverted twice; column 9 is outside both.
                const bool bTwice = x >= 3 && x <= 5;
                ASSERT_EQ(bTwice || x == 9 ? input[i] : 255 - input[i], img[i]) << nFill << ":" << x << "," << y;
            }
    }
}

TEST(RegionHelper, ThinRegionNextToANormalOneTakesTheFill)
{
    Bytes img = numbered(6, 4);
    const Bytes input = img;
    ASSERT_TRUE(Arithm::doInverse(info(img, 6, 4, {QRect(0, 0, 1, 4), QRect(2, 0, 2, 2)}), 0, false));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const size_t i = static_cast<size_t>(y) * 6 + x;
            const bool bIn = x >= 2 && x <= 3 && y <= 1;
            ASSERT_EQ(bIn ? 255 - input[i] : 0, img[i]) << x << "," << y;
        }
}

TEST(RegionHelper, RegionMaskIsCutLikeTheImage)
{
    // Threshold 50 in one region: the masked-out pixel keeps its gray value.
    Bytes img(16, 100);
    img[5] = 10;
    Bytes mask(16, 1);
    mask[6] = 0;
    ASSERT_TRUE(Arithm::doThreshold(info(img, 4, 4, {QRect(1, 1, 2, 2)}, &mask), 50, 3, false));
    const Bytes expected = {3, 3, 3, 3, 3, 0, 100, 3, 3, 255, 255, 3, 3, 3, 3, 3};
    EXPECT_EQ(expected, img);
}

TEST(RegionHelper, PartOutsideTheImageEntersTheStatisticsAsBlack)
{
    // All 200; the region's right half lies outside. With the outside zeros
    // the ratio threshold is 0 and the inside becomes 255 (alone it would be 200 -> 0).
    Bytes img(100, 200);
    ASSERT_TRUE(Arithm::doAutoThresholdWithRatio(info(img, 10, 10, {QRect(5, 0, 10, 10)}), 0.5f, -1, false));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(x >= 5 ? 255 : 200, img[static_cast<size_t>(y) * 10 + x]) << x << "," << y;

    Bytes alone(100, 200);
    ASSERT_TRUE(Arithm::doAutoThresholdWithRatio(info(alone, 10, 10, {QRect(5, 0, 5, 10)}), 0.5f, -1, false));
    EXPECT_EQ(0, alone[9]);
    EXPECT_EQ(200, alone[0]);
}

TEST(RegionHelper, EachRegionStretchesItsOwnHistogram)
{
    // Left half levels 10/20, right half 100/150: each half spreads to 0/255.
    Bytes img(40);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            img[static_cast<size_t>(y) * 10 + x] =
                static_cast<unsigned char>(x < 5 ? (x % 2 ? 20 : 10) : (x % 2 ? 150 : 100));
    ASSERT_TRUE(Arithm::doFitHistogram(info(img, 10, 4, {QRect(0, 0, 5, 4), QRect(5, 0, 5, 4)}), 0.005f, 0.005f,
                                       -1, false));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
        {
            ASSERT_EQ(x % 2 == 0 ? 0 : 255, img[static_cast<size_t>(y) * 10 + x]) << x << "," << y;
        }
}

TEST(RegionHelper, GammaIgnoresMaskAndFill)
{
    Bytes img(16, 128);
    Bytes mask(16, 0);
    ASSERT_TRUE(Arithm::doGamma(info(img, 4, 4, {QRect(0, 0, 2, 2)}, &mask), 2.0f, false));
    const Bytes expected = {64, 64, 128, 128, 64, 64, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
    EXPECT_EQ(expected, img);
}

TEST(RegionHelper, MultiplyWithoutMaskDoesNothingAtAll)
{
    Bytes img = numbered(6, 4);
    const Bytes input = img;
    ASSERT_TRUE(Arithm::doMultiply(info(img, 6, 4, {QRect(0, 0, 2, 2)}), 0, false));
    EXPECT_EQ(input, img);
}

TEST(RegionHelper, HugeRegionIsRefusedAndChangesNothing)
{
    // Beyond the int range, just inside it (a 4 GB work buffer, which wraps
    // around on a 32-bit board), and regions that cover more than 8192 x 8192
    // pixels alone or together (each would take seconds).
    const QList<QRect> alstHuge[] = {{QRect(0, 0, 100000, 100000)},
                                     {QRect(0, 0, 46340, 46340)},
                                     {QRect(-8, -8, 8193, 8192)},
                                     {QRect(0, 0, 2, 2), QRect(0, 0, 6000, 6000), QRect(1, 1, 6000, 6000)}};
    for (const QList<QRect>& lstHuge : alstHuge)
    {
        Bytes img = numbered(6, 4);
        const Bytes input = img;
        EXPECT_FALSE(Arithm::doInverse(info(img, 6, 4, lstHuge), 0, false));
        EXPECT_FALSE(Arithm::doGamma(info(img, 6, 4, lstHuge), 2.0f, false));
        EXPECT_EQ(input, img);
    }
}

} // namespace
