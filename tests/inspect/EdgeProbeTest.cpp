// The border picture step: operators, fill value outside the regions and
// regions cut to the picture.

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

// Binds the fixture to the EdgeProbe plugin. The step's result is read back from picture 1, the
// source itself.
class EdgeProbeStep : public StepFixture
{
protected:
    EdgeProbeStep() : StepFixture("EdgeProbe")
    {
    }

    static QString config(int nType, const QString& strParam, const QString& strROIs = QString(), int nMask = -1)
    {
        QString str = QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>1</SrcPicID><MaskPicType>0</MaskPicType>"
                                     "<MaskPicID>%1</MaskPicID><UseCUDA>0</UseCUDA><ArithmType>%2</ArithmType>"
                                     "<ArithmParam>%3</ArithmParam>")
                          .arg(nMask)
                          .arg(nType)
                          .arg(strParam);
        // QString() is null and adds no ROIs tag, while an empty non-null string would add an
        // empty one.
        if (!strROIs.isNull())
            str += QStringLiteral("<ROIs>") + strROIs + QStringLiteral("</ROIs>");
        return str;
    }
    // 100 x 100: columns 50..99 at 200, the rest 0.
    void edge()
    {
        Bytes img = flat(100, 100, 0);
        fillRect(img, 100, 50, 0, 50, 100, 200);
        putGray8(1, 100, 100, img);
    }
    // Columns and rows holding 255.
    static void extent(const Bytes& img, int w, int h, int& x0, int& x1, int& y0, int& y1, int& n)
    {
        // The minima start at 1 << 30 so the first 255 lowers them. With no 255 at all, x1 and y1
        // stay -1 and n stays 0.
        x0 = y0 = 1 << 30;
        x1 = y1 = -1;
        n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const unsigned char v = img[static_cast<size_t>(y) * w + x];
                // A failure here returns from extent only. The caller goes on with whatever
                // extents were reached.
                ASSERT_TRUE(v == 0 || v == 255);
                if (v == 255)
                {
                    ++n;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
    }
};

TEST_F(EdgeProbeStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_EdgeProbe"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("边界处理"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("边界侦测"), plugin().arithmName());
}

TEST_F(EdgeProbeStep, SimpleAndSobelFindTheStep)
{
    int x0, x1, y0, y1, n;
    edge();
    ASSERT_EQ(QString(), run(config(0, QStringLiteral("20,0.000,0"))));
    extent(gray8(1), 100, 100, x0, x1, y0, y1, n);
    EXPECT_EQ(49, x0);
    EXPECT_EQ(49, x1);
    EXPECT_EQ(0, y0);
    EXPECT_EQ(98, y1);
    // The simple operator marks column 49 on rows 0..98, which is 99 pixels; row 99 stays 0.
    EXPECT_EQ(99, n);

    // Without a GPU the setting changes nothing: there is no GPU form.
    edge();
    // Sobel (type 1) marks columns 49 and 50 on rows 1..98.
    QString str = config(1, QStringLiteral("20,0.000,0"));
    str.replace(QStringLiteral("<UseCUDA>0</UseCUDA>"), QStringLiteral("<UseCUDA>1</UseCUDA>"));
    ASSERT_EQ(QString(), run(str));
    extent(gray8(1), 100, 100, x0, x1, y0, y1, n);
    EXPECT_EQ(49, x0);
    EXPECT_EQ(50, x1);
    EXPECT_EQ(1, y0);
    EXPECT_EQ(98, y1);
}

TEST_F(EdgeProbeStep, FlatPictureHasNoBorderWithAnyOperator)
{
    for (int nType = 0; nType < 4; ++nType)
    {
        // The picture is put again each round because the run overwrites picture 1 with its
        // result.
        putGray8(1, 40, 30, flat(40, 30, 90));
        ASSERT_EQ(QString(), run(config(nType, QStringLiteral("20,0.500,0"))));
        EXPECT_EQ(flat(40, 30, 0), gray8(1)) << nType;
    }
}

TEST_F(EdgeProbeStep, FillValueOutsideTheRegions)
{
    struct Case
    {
        int nFill;
        unsigned char uchOutside; // value of a pixel outside the region after the run
    } aCases[] = {{0, 0}, {77, 77}, {-1, 200}, {256, 200}};
    for (const Case& c : aCases)
    {
        edge();
        // The region is 40,10,20,20. Pixel (49, 15) lies inside it on the border, and (80, 5) lies
        // outside it.
        ASSERT_EQ(QString(), run(config(0, QStringLiteral("20,0.000,%1").arg(c.nFill), QStringLiteral("40,10,20,20"))));
        const Bytes img = gray8(1);
        EXPECT_EQ(c.uchOutside, img[5 * 100 + 80]) << c.nFill;
        EXPECT_EQ(255, img[15 * 100 + 49]) << c.nFill; // the border inside the region
        EXPECT_EQ(0, img[15 * 100 + 45]) << c.nFill;
    }
}

TEST_F(EdgeProbeStep, RegionsPastTheEdgeFindNoBorderAlongIt)
{
    // A flat bright picture: a region past the right edge would see the
    // zeros outside as a step if it were not cut to the picture.
    putGray8(1, 60, 40, flat(60, 40, 200));
    // The region reaches column 79 on a picture 60 wide.
    ASSERT_EQ(QString(), run(config(1, QStringLiteral("20,0.000,-1"), QStringLiteral("40,5,40,20"))));
    const Bytes img = gray8(1);
    for (int y = 5; y < 25; ++y)
        for (int x = 40; x < 60; ++x)
            ASSERT_EQ(0, img[static_cast<size_t>(y) * 60 + x]) << x << "," << y;
    // Pixel (0, 0) is outside the region and keeps 200 under fill -1.
    EXPECT_EQ(200, img[0]);
}

TEST_F(EdgeProbeStep, MaskAndRefusals)
{
    edge();
    Bytes mask = flat(100, 100, 0);
    // The mask is 1 on rows 0..49 only. The border is kept at row 10 and cleared at row 60.
    fillRect(mask, 100, 0, 0, 100, 50, 1);
    putGray8(2, 100, 100, mask);
    ASSERT_EQ(QString(), run(config(0, QStringLiteral("20,0.000,0"), QString(), 2)));
    const Bytes img = gray8(1);
    EXPECT_EQ(255, img[10 * 100 + 49]);
    EXPECT_EQ(0, img[60 * 100 + 49]);

    const QString strErr = QStringLiteral("Format of config string are invalid.");
    // Refused in turn: a source 1 pixel wide, a non-numeric id, and source type 1.
    putGray8(3, 1, 10, flat(1, 10, 0));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>3</SrcPicID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>x</SrcPicID>")));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID>")));
}

} // namespace
