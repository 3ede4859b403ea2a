// The region search step: areas, order, limits and regions of interest.

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

// Fixture for the RegionSeek plug-in. Every test writes its source to id 1 and reads its areas
// from id 2.
class RegionSeekStep : public StepFixture
{
protected:
    RegionSeekStep() : StepFixture("RegionSeek")
    {
    }

    // The base config keeps gray range 128..255, at least 10 pixels and no upper area limit.
    // strExtra goes after it, and ROIs are added only for a non-null string. Items found first
    // win: RegionsAreCutToThePicture puts its own StartY and EndY before these, and they take
    // effect.
    static QString config(const QString& strExtra, const QString& strROIs = QString())
    {
        QString str = QStringLiteral("<SrcPicID>1</SrcPicID><AreaID>2</AreaID><AreaName>found</AreaName>"
                                     "<StartY>128</StartY><EndY>255</EndY><MinArea>10</"
                                     "MinArea><MaxArea>-1</MaxArea>") +
                      strExtra;
        if (!strROIs.isNull())
            str += QStringLiteral("<ROIs>") + strROIs + QStringLiteral("</ROIs>");
        return str;
    }
    // Copies all areas of id 2 in the step's order; the vector is empty when the step wrote
    // nothing.
    std::vector<ParamAreas::Area> areas()
    {
        std::vector<ParamAreas::Area> v;
        ParamAreas* pc = m_pcRAZ->requestParamAreasMap()->value(2, nullptr);
        if (pc != nullptr)
            for (int i = 0; i < pc->getAreaNum(); ++i)
            {
                ParamAreas::Area a;
                pc->getArea(a, i);
                v.push_back(a);
            }
        return v;
    }
    // A 10 x 10 square at (10, 10) of 100 pixels and a 5 x 4 block at (50, 60) of 20 pixels, both
    // 255 on 0.
    void twoSquares()
    {
        Bytes img = flat(100, 100, 0);
        fillRect(img, 100, 10, 10, 10, 10, 255);
        fillRect(img, 100, 50, 60, 5, 4, 255);
        putGray8(1, 100, 100, img);
    }
};

// The argument order follows the bounds array (max y, min y, min x, max x), then the seed.
void expectArea(const ParamAreas::Area& a, int nSize, int nMaxY, int nMinY, int nMinX, int nMaxX, int cx, int cy)
{
    EXPECT_EQ(nSize, a.size);
    EXPECT_EQ(nMaxY, a.bounds[0]);
    EXPECT_EQ(nMinY, a.bounds[1]);
    EXPECT_EQ(nMinX, a.bounds[2]);
    EXPECT_EQ(nMaxX, a.bounds[3]);
    EXPECT_EQ(cx, a.seedx);
    EXPECT_EQ(cy, a.seedy);
}

TEST_F(RegionSeekStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_RegionSeek"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("区域处理"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("查找区域"), plugin().arithmName());
}

TEST_F(RegionSeekStep, TwoSquaresLargeFirstAndOrderFlag)
{
    twoSquares();
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>999</MaxAreaNum><ToLarge>0</ToLarge>"))));
    std::vector<ParamAreas::Area> v = areas();
    ASSERT_EQ(2u, v.size());
    // The square spans rows and columns 10..19, so its centroid 14.5 is cut to 14. The block's
    // columns 50..54 give 52, and its rows 60..63 give 61.5, cut to 61.
    expectArea(v[0], 100, 19, 10, 10, 19, 14, 14);
    expectArea(v[1], 20, 63, 60, 50, 54, 52, 61);
    EXPECT_EQ(QStringLiteral("found"), m_pcRAZ->requestParamAreasMap()->value(2)->getName());

    // ToLarge 1 lists the smallest area first.
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>999</MaxAreaNum><ToLarge>1</ToLarge>"))));
    v = areas();
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(20, v[0].size);
    EXPECT_EQ(100, v[1].size);

    // ToLarge 2 puts the larger area first, as 0 does.
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>999</MaxAreaNum><ToLarge>2</ToLarge>"))));
    v = areas();
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(100, v[0].size);
}

TEST_F(RegionSeekStep, OutputHoldsExactlyTheAreasFoundAndKeepsItsDescription)
{
    twoSquares();
    // The output is filled beforehand with five zero areas and a description. The step must
    // replace the areas rather than append, and must leave the description.
    ParamAreas* pcOld = m_pcRAZ->getParamAreas(2);
    pcOld->setDescribe(QStringLiteral("kept"));
    ParamAreas::Area stZero = {};
    for (int i = 0; i < 5; ++i)
        pcOld->addArea(stZero);
    // MaxAreaNum 1 keeps only the largest area, the 100-pixel square.
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>1</MaxAreaNum>"))));
    std::vector<ParamAreas::Area> v = areas();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(100, v[0].size);
    EXPECT_EQ(QStringLiteral("kept"), m_pcRAZ->requestParamAreasMap()->value(2)->getDescribe());
    // A limit of 0 reports none.
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>0</MaxAreaNum>"))));
    EXPECT_TRUE(areas().empty());
}

TEST_F(RegionSeekStep, RegionsAreCutToThePicture)
{
    // A white picture: a region past the right edge, gray range 0..10: the
    // part outside the picture never forms an area of zeros.
    putGray8(1, 50, 40, flat(50, 40, 255));
    // With range 0..10 and MinArea 0, only dark pixels could form an area, and a white picture has
    // none.
    const QString strRange = QStringLiteral("<StartY>0</StartY><EndY>10</EndY><MinArea>0</MinArea>"
                                            "<MaxAreaNum>999</MaxAreaNum>");
    EXPECT_EQ(QString(), run(strRange + config(QString(), QStringLiteral("40,10,30,10"))));
    EXPECT_TRUE(areas().empty());

    // In range: the area is the part inside, in picture coordinates.
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>999</MaxAreaNum>"), QStringLiteral("40,10,30,10"))));
    std::vector<ParamAreas::Area> v = areas();
    ASSERT_EQ(1u, v.size());
    // ROI 40,10,30,10 on a 50-wide picture keeps columns 40..49 and rows 10..19: 100 pixels, with
    // centre 44.5, 14.5 cut to 44, 14.
    expectArea(v[0], 100, 19, 10, 40, 49, 44, 14);

    // Regions all outside the picture: none; regions all without area: the whole
    // picture.
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>999</MaxAreaNum>"), QStringLiteral("60,0,5,5"))));
    EXPECT_TRUE(areas().empty());
    EXPECT_EQ(QString(), run(config(QStringLiteral("<MaxAreaNum>999</MaxAreaNum>"), QStringLiteral("5,5,0,10"))));
    v = areas();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(2000, v[0].size);
}

TEST_F(RegionSeekStep, Refusals)
{
    // A width of 32768 is past 16-bit coordinates; a picture one column wide is refused as well.
    putGray8(1, 32768, 2, flat(32768, 2, 255));
    EXPECT_EQ(QStringLiteral("Error input picture."), run(config(QString())));
    putGray8(1, 1, 10, flat(1, 10, 255));
    EXPECT_EQ(QStringLiteral("Error input picture."), run(config(QString())));
    putGray8(1, 10, 10, flat(10, 10, 255));
    // A non-numeric AreaID refuses the output and SrcPicID -1 refuses the input; none of these
    // refusals creates an area list under id 2.
    EXPECT_EQ(QStringLiteral("Error output areas info."),
              run(QStringLiteral("<SrcPicID>1</SrcPicID><AreaID>x</AreaID>")));
    EXPECT_EQ(QStringLiteral("Error input picture."), run(QStringLiteral("<SrcPicID>-1</SrcPicID><AreaID>2</AreaID>")));
    EXPECT_EQ(nullptr, m_pcRAZ->requestParamAreasMap()->value(2, nullptr));
}

} // namespace
