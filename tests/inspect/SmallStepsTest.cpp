// The two whole-picture steps: findFlatZone and BoundBox.

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

// Fixture for findFlatZone. The source and result ids and the ArithmParam change per test; the
// output name is flat and the description d.
class FlatZoneStep : public StepFixture
{
protected:
    FlatZoneStep() : StepFixture("findFlatZone")
    {
    }
    QString config(int nSrc, int nDst, const QString& strParam)
    {
        return QStringLiteral("<SrcPicID>%1</SrcPicID><OutputName>flat</"
                              "OutputName><OutputDescribe>d</OutputDescribe>"
                              "<ResultPicID>%2</ResultPicID><ArithmParam>%3</ArithmParam>")
            .arg(nSrc)
            .arg(nDst)
            .arg(strParam);
    }
};

TEST_F(FlatZoneStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_findFlatZone"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("图像操作"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("查找光滑区域"), plugin().arithmName());
}

TEST_F(FlatZoneStep, MinimumAreaAndParameterReading)
{
    // A 20 x 20 picture of one value is one flat zone of 400 pixels.
    putGray8(1, 20, 20, flat(20, 20, 80));
    struct Case
    {
        const char* pchParam;
        unsigned char uchExpected;
    } aCases[] = {{"1,100", 1}, {"1,401", 0}, {"5,abc", 1}, {"1,400", 1}, {"5", 1}};
    for (const Case& c : aCases)
    {
        EXPECT_EQ(QString(), run(config(1, 2, QLatin1String(c.pchParam)))) << c.pchParam;
        EXPECT_EQ(flat(20, 20, c.uchExpected), gray8(2)) << c.pchParam;
    }
    ParamGray8* pcDst = m_pcRAZ->requestParamGray8Map()->value(2);
    EXPECT_EQ(QStringLiteral("flat"), pcDst->getName());
    EXPECT_EQ(QStringLiteral("d"), pcDst->getDescribe());
}

TEST_F(FlatZoneStep, Refusals)
{
    putGray8(1, 20, 20, flat(20, 20, 80));
    putGray8(3, 1, 20, flat(1, 20, 80));
    const QString strErr = QStringLiteral("Format of config string are invalid.");
    // One picture as source and result: the library would clear the source first.
    EXPECT_EQ(strErr, run(config(1, 1, QStringLiteral("1,100"))));
    // The refusal leaves the source pixels as they were.
    EXPECT_EQ(flat(20, 20, 80), gray8(1));
    // Picture 3 is one column wide and is refused. -1 names no picture. A non-numeric ResultPicID
    // and an empty config get the same text.
    EXPECT_EQ(strErr, run(config(3, 2, QStringLiteral("1,1"))));
    EXPECT_EQ(strErr, run(config(-1, 2, QStringLiteral("1,1"))));
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicID>1</SrcPicID><ResultPicID>x</ResultPicID>")));
    EXPECT_EQ(strErr, run(QString()));
}

// Fixture for BoundBox. DstVal is passed as text so that unreadable values can be tried.
class BoundBoxStep : public StepFixture
{
protected:
    BoundBoxStep() : StepFixture("BoundBox")
    {
    }
    QString config(int nSrc, int nArea, const QString& strDstVal)
    {
        return QStringLiteral("<SrcPicID>%1</SrcPicID><AreaID>%2</"
                              "AreaID><AreaName>box</AreaName><DstVal>%3</DstVal>")
            .arg(nSrc)
            .arg(nArea)
            .arg(strDstVal);
    }
};

TEST_F(BoundBoxStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_BoundBox"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("区域处理"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("计算最小外包框"), plugin().arithmName());
}

TEST_F(BoundBoxStep, BlockGivesItsCentreAndExtents)
{
    Bytes img = flat(20, 10, 0);
    // A block of value 7 over columns 5..14 and rows 3..6 of a 20 x 10 picture of zeros.
    fillRect(img, 20, 5, 3, 10, 4, 7);
    putGray8(1, 20, 10, img);
    // -1, the block value 7 and an unreadable abc all box the same block here.
    for (const char* pchVal : {"-1", "7", "abc"})
    {
        EXPECT_EQ(QString(), run(config(1, 2, QLatin1String(pchVal))));
        const std::vector<double> v = doubles(2);
        ASSERT_EQ(5u, v.size());
        // The centre is (5 + 14) / 2 = 9.5 and (3 + 6) / 2 = 4.5. The sides span pixel centres: 14
        // - 5 = 9 and 6 - 3 = 3. The angle is 0 for an upright block.
        EXPECT_DOUBLE_EQ(9.5, v[0]);
        EXPECT_DOUBLE_EQ(4.5, v[1]);
        EXPECT_NEAR(9.0, v[2], 1e-4);
        EXPECT_NEAR(3.0, v[3], 1e-4);
        EXPECT_EQ(0.0, v[4]);
    }
    EXPECT_EQ(QStringLiteral("box"), m_pcRAZ->requestParamDoublesMap()->value(2)->getName());
    // No pixel of the value: zeros, and entries past the fifth stay.
    ParamDoubles* pc = m_pcRAZ->getParamDoubles(2);
    pc->addDouble(5.5);
    pc->addDouble(6.5);
    // Value 256 matches no pixel. The first five doubles become zero and the two added after them
    // stay, so the step overwrites its entries rather than clearing the list.
    EXPECT_EQ(QString(), run(config(1, 2, QStringLiteral("256"))));
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 0, 5.5, 6.5}), doubles(2));
}

TEST_F(BoundBoxStep, RowOfFiveLiesAtMinus90)
{
    Bytes img = flat(10, 10, 0);
    // One row of five pixels: columns 2..6 of row 5.
    fillRect(img, 10, 2, 5, 5, 1, 255);
    putGray8(1, 10, 10, img);
    EXPECT_EQ(QString(), run(config(1, 2, QStringLiteral("-1"))));
    const std::vector<double> v = doubles(2);
    ASSERT_EQ(5u, v.size());
    // The box of a row is reported at -90 degrees, with its length 6 - 2 = 4 as the second side
    // and a first side of about 0.
    EXPECT_NEAR(-90.0, v[4], 1e-3);
    EXPECT_NEAR(4.0, v[3], 1e-3);
    EXPECT_LT(v[2], 1e-3);
}

TEST_F(BoundBoxStep, SidesPastSixteenBitCoordinatesAreRefused)
{
    // The boundary and area searches keep 16-bit coordinates.
    putGray8(1, 32768, 2, flat(32768, 2, 1));
    // 32768 columns is refused, while 32767 still runs.
    EXPECT_EQ(QStringLiteral("Error input picture."), run(config(1, 2, "-1")));
    putGray8(1, 32767, 2, flat(32767, 2, 1));
    EXPECT_EQ(QString(), run(config(1, 2, "-1")));
}

TEST_F(FlatZoneStep, SidesPastSixteenBitCoordinatesAreRefused)
{
    putGray8(1, 2, 32768, flat(2, 32768, 1));
    // A picture 32768 rows tall is refused, and no result picture is created under id 2.
    EXPECT_EQ(QStringLiteral("Format of config string are invalid."), run(config(1, 2, QStringLiteral("1,1"))));
    EXPECT_EQ(nullptr, m_pcRAZ->requestParamGray8Map()->value(2, nullptr));
}

TEST_F(BoundBoxStep, Refusals)
{
    putGray8(1, 10, 10, flat(10, 10, 1));
    // Source id -1 and an id with no picture are input errors, and area id -2 is an output error;
    // none of them writes id 2.
    EXPECT_EQ(QStringLiteral("Error input picture."), run(config(-1, 2, "-1")));
    EXPECT_EQ(QStringLiteral("Error input picture."), run(config(5, 2, "-1")));
    EXPECT_EQ(QStringLiteral("Error output areas info."), run(config(1, -2, "-1")));
    EXPECT_EQ(nullptr, m_pcRAZ->requestParamDoublesMap()->value(2, nullptr));
}

} // namespace
