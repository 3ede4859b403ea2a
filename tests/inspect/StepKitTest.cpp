// The run helpers the step plug-ins share: region copies by the centre rule,
// the region list, item readers and the store lookup that creates nothing.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "StepDataHub.h"
#include "stepkit.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// w x h picture whose pixel in column x is x + 1.
Bytes columns(int w, int h)
{
    // Starting at 1 leaves 0 to mark pixels that a region copy fills from outside the picture.
    Bytes v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(x + 1);
    return v;
}

TEST(StepKitRegions, NegativeLeftWithEvenWidthStartsOneColumnLater)
{
    const Bytes img = columns(10, 10);
    Bytes sub(8, 0xAA);
    // The region is 4 wide from column -3, yet the result is what it would be starting at -2:
    // columns -2 and -1 read as 0, then columns 0 and 1 read as 1 and 2, in both rows.
    StepKit::getSubPic(img.data(), 10, 10, QRect(-3, 0, 4, 2), sub.data());
    EXPECT_EQ((Bytes{0, 0, 1, 2, 0, 0, 1, 2}), sub);
}

TEST(StepKitRegions, OnePixelRegionIsNeitherReadNorWritten)
{
    Bytes img = columns(10, 10);
    const Bytes before = img;
    Bytes sub(10, 0xAA);
    // A width of 1 leaves sub untouched, and below a height of 1 leaves the picture untouched.
    StepKit::getSubPic(img.data(), 10, 10, QRect(2, 2, 1, 5), sub.data());
    EXPECT_EQ(Bytes(10, 0xAA), sub);
    StepKit::setSubPic(img.data(), 10, 10, QRect(2, 2, 5, 1), sub.data());
    EXPECT_EQ(before, img);
}

TEST(StepKitRegions, GetThenSetLeavesThePictureUnchanged)
{
    Bytes img = columns(10, 10);
    const Bytes before = img;
    // The regions lie partly outside at the top left, partly past the bottom right, wholly inside
    // and wholly outside. Copying each one out and back must change nothing.
    for (const QRect& cArea : {QRect(-3, -2, 6, 5), QRect(4, 4, 9, 9), QRect(1, 1, 3, 3), QRect(20, 20, 4, 4)})
    {
        Bytes sub(static_cast<size_t>(cArea.width()) * cArea.height());
        StepKit::getSubPic(img.data(), 10, 10, cArea, sub.data());
        StepKit::setSubPic(img.data(), 10, 10, cArea, sub.data());
        EXPECT_EQ(before, img);
    }
}

TEST(StepKitRegions, DibRegionsKeepTheRowPadding)
{
    // 5 x 3 DIB: rows of 16 bytes; pixel (x, y) = (x, y, x + y) in B, G, R.
    const int w = 5;
    const int h = 3;
    // Rows take 3 bytes per pixel, rounded up to 4: 5 pixels need 15 bytes and are stored in 16, 3
    // pixels need 9 and are stored in 12.
    ASSERT_EQ(16, StepKit::dibStride(w));
    // The padding bytes hold 0xEE so that the round trip below shows they are kept.
    Bytes dib(static_cast<size_t>(StepKit::dibStride(w)) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            unsigned char* p = &dib[static_cast<size_t>(y) * 16 + 3 * x];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x + y + 1);
        }
    // 3 x 2 at (3, 2): columns 3, 4 of row 2, the rest zero; rows of 12 bytes.
    Bytes sub(static_cast<size_t>(StepKit::dibStride(3)) * 2, 0xAA);
    StepKit::getSubPicDIB(dib.data(), w, h, QRect(3, 2, 3, 2), sub.data());
    // Only columns 3 and 4 of row 2 lie inside; the third column and the second row, row 3, are
    // outside and read as zero.
    Bytes expected(24, 0);
    expected[0] = 3;
    expected[1] = 2;
    expected[2] = 6;
    expected[3] = 4;
    expected[4] = 2;
    expected[5] = 7;
    EXPECT_EQ(expected, sub);
    Bytes copy = dib;
    StepKit::setSubPicDIB(copy.data(), w, h, QRect(3, 2, 3, 2), sub.data());
    // Writing the region back leaves the padding and every other byte as it was.
    EXPECT_EQ(dib, copy);
}

TEST(StepKitRegions, MaxPixNumAndClipping)
{
    EXPECT_EQ(0, StepKit::getMaxPixNum({}));
    // The largest width x height wins: 10 x 20 = 200 beats 30 x 5 = 150. Zero and negative sizes
    // count as 0.
    EXPECT_EQ(200, StepKit::getMaxPixNum({QRect(0, 0, 10, 20), QRect(0, 0, 30, 5)}));
    EXPECT_EQ(0, StepKit::getMaxPixNum({QRect(0, 0, 0, 20), QRect(5, 5, -3, 4)}));

    bool bHad = true;
    // bHad reports whether any region was given with a positive area.
    EXPECT_TRUE(StepKit::clipROIs({QRect(0, 0, 0, 4)}, 10, 10, &bHad).isEmpty());
    EXPECT_FALSE(bHad); // written areas all <= 0: the whole picture is meant
    const QList<QRect> lst =
        StepKit::clipROIs({QRect(-5, -5, 8, 8), QRect(9, 0, 4, 4), QRect(20, 0, 4, 4)}, 10, 10, &bHad);
    EXPECT_TRUE(bHad);
    ASSERT_EQ(1, lst.size()); // (9,0) keeps one column, (20,0) nothing
    EXPECT_EQ(QRect(0, 0, 3, 3), lst.at(0));
}

TEST(StepKitItems, RegionListKeepsEmptyFieldsAndSkipsShortRecords)
{
    // The records are 1,2,3,4, an empty one, 5,6,7 and a,b,c,d. The empty and three-field records
    // are skipped. The letters read as 0, giving the empty rectangle with bottom-right (-1, -1).
    // The first record's bottom-right is x + w - 1 = 3 and y + h - 1 = 5.
    const QList<QRect> lst = StepKit::readROIs(QStringLiteral("1,2,3,4||5,6,7|a,b,c,d"));
    ASSERT_EQ(2, lst.size());
    EXPECT_EQ(QPoint(1, 2), lst.at(0).topLeft());
    EXPECT_EQ(QPoint(3, 5), lst.at(0).bottomRight());
    EXPECT_EQ(QPoint(0, 0), lst.at(1).topLeft());
    EXPECT_EQ(QPoint(-1, -1), lst.at(1).bottomRight());
    EXPECT_TRUE(StepKit::readROIs(QString()).isEmpty());
    // A far edge past the integer range is dropped.
    EXPECT_TRUE(StepKit::readROIs(QStringLiteral("2147483647,0,5,5")).isEmpty());
}

TEST(StepKitItems, IntegerReaders)
{
    const QString str = QStringLiteral("<A>12</A><b>x</b><C></C><D>-3</D>");
    int n = 99;
    // B, C and E all fail (lowercase b holding x, an empty item, no item), and each failure leaves
    // n at 12.
    EXPECT_TRUE(StepKit::intItem(str, "A", n));
    EXPECT_EQ(12, n);
    EXPECT_FALSE(StepKit::intItem(str, "B", n));
    EXPECT_FALSE(StepKit::intItem(str, "C", n));
    EXPECT_FALSE(StepKit::intItem(str, "E", n));
    EXPECT_EQ(12, n);
    // intItemOr gives the default wherever intItem would fail.
    EXPECT_EQ(-3, StepKit::intItemOr(str, "D", 7));
    EXPECT_EQ(7, StepKit::intItemOr(str, "B", 7));
    // Empty parts are kept: ,a,, gives four parts.
    EXPECT_EQ(QStringList({"", "a", "", ""}), StepKit::splitKeep(QStringLiteral(",a,,"), QLatin1Char(',')));
}

TEST(StepKitStore, LookupCreatesNothing)
{
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    // Looking up a missing id, including -1, returns null and adds no entry, unlike getParamGray8.
    EXPECT_EQ(nullptr, StepKit::findGray8(pcRAZ, 5));
    EXPECT_EQ(nullptr, StepKit::findDIB(pcRAZ, 5));
    EXPECT_EQ(nullptr, StepKit::findGray8(pcRAZ, -1));
    EXPECT_TRUE(pcRAZ->requestParamGray8Map()->isEmpty());
    EXPECT_TRUE(pcRAZ->requestParamDIBMap()->isEmpty());
    const QString strConfig = QStringLiteral("<SrcPicID>5</SrcPicID><MaskPicID>5</MaskPicID>");
    // An id the store does not hold is no input and gains nothing.
    EXPECT_EQ(nullptr, StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 1, 100));
    EXPECT_TRUE(pcRAZ->requestParamGray8Map()->isEmpty());
    // An empty picture is no input either.
    ParamGray8* pc = pcRAZ->getParamGray8(5);
    EXPECT_EQ(nullptr, StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 1, 100));
    pc->resize(3, 2);
    // A 3 x 2 picture passes the bounds 2..3. It fails 3..100, because its height of 2 is too
    // small, and 1..2, because its width of 3 is too large.
    EXPECT_EQ(pc, StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 2, 3));
    EXPECT_EQ(nullptr, StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 3, 100));
    EXPECT_EQ(nullptr, StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 1, 2));
    // findMask returns the mask pixels only when MaskPicID names a gray picture of exactly the
    // given width and height; MaskPicType 1 gives no gray mask.
    EXPECT_EQ(pc->getGray8(), StepKit::findMask(pcRAZ, strConfig, 3, 2));
    EXPECT_EQ(nullptr, StepKit::findMask(pcRAZ, strConfig, 2, 3));
    EXPECT_EQ(nullptr, StepKit::findMask(pcRAZ, strConfig + QStringLiteral("<MaskPicType>1</MaskPicType>"), 3, 2));
    StepDataHub::deleteInstance(pcRAZ);
}

TEST(StepKitGpu, GateWithoutAGpu)
{
    // With UseCUDA 0 the GPU is not requested and computing may go ahead.
    const StepKit::GpuGate cOff(QStringLiteral("<UseCUDA>0</UseCUDA>"));
    EXPECT_FALSE(cOff.requested());
    EXPECT_TRUE(cOff.canCompute());
    const StepKit::GpuGate cOn(QStringLiteral("<UseCUDA>1</UseCUDA>"));
    EXPECT_TRUE(cOn.requested());
    EXPECT_FALSE(cOn.usable()); // no GPU on the build machines
    // When the GPU is requested but not usable, nothing is computed and errorText says why.
    EXPECT_FALSE(cOn.canCompute());
    EXPECT_TRUE(cOn.errorText().startsWith(QStringLiteral("GPU not available: ")));
}

} // namespace

// The two-valued picture of the inspection steps: the levels are stretched
// first (here 10 -> 0, 40 -> 51, 90 -> 136, 160 and 250 -> 255), then
// thresholded; pixels outside the mask stay 0.
TEST(StepKitMono, StretchedTwoValuedPicture)
{
    // Columns of 40, 90 and 160, one pixel of 10 and one of 250.
    Bytes img(30, 90);
    // The pixels cycle through 40, 90 and 160, and then the two ends are set to 10 and 250.
    for (int i = 0; i < 30; ++i)
        img[i] = i % 3 == 0 ? 40 : (i % 3 == 1 ? 90 : 160);
    img[0] = 10;
    img[29] = 250;
    // Only pixel 1 lies outside the mask.
    Bytes mask(30, 1);
    mask[1] = 0;
    // fnOne names the pixels that must come out 1. Up-to keeps stretched levels at or under the
    // threshold, from keeps those at or above, and invert swaps the two. Up to 51 keeps 40 because
    // it stretches to exactly 51, and from 136 keeps 90 the same way.
    const struct Case
    {
        const char* pchWhat;
        int nThreshold;
        bool bUpTo, bInvert, bMask;
        std::function<bool(int)> fnOne;
    } aCases[] = {
        {"up to 128", 128, true, false, false, [&](int i) { return img[i] <= 40; }},
        {"from 128", 128, false, false, false, [&](int i) { return img[i] >= 90; }},
        {"from 128, inverted", 128, false, true, false, [&](int i) { return img[i] < 90; }},
        {"up to 128, masked", 128, true, false, true, [&](int i) { return img[i] <= 40 && mask[i] != 0; }},
        {"up to 0", 0, true, false, false, [&](int i) { return img[i] == 10; }},
        {"up to 51", 51, true, false, false, [&](int i) { return img[i] <= 40; }},
        {"from 136", 136, false, false, false, [&](int i) { return img[i] >= 90; }},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        Bytes vMono;
        // The return value is the threshold used, here always the one given.
        EXPECT_EQ(StepKit::stretchedMono(img.data(), 30, 1, c.bMask ? mask.data() : nullptr, c.nThreshold, c.bUpTo,
                                         c.bInvert, vMono),
                  c.nThreshold);
        // vMono is resized to the picture, with one 0 or 1 per pixel.
        ASSERT_EQ(vMono.size(), img.size());
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(vMono[i], c.fnOne(i) ? 1 : 0) << i;
    }
    Bytes vMono(3, 7);
    // Width 0 returns -1 and leaves vMono empty, clearing the three bytes it held.
    EXPECT_EQ(StepKit::stretchedMono(img.data(), 0, 1, nullptr, 5, true, false, vMono), -1);
    EXPECT_TRUE(vMono.empty());
}
