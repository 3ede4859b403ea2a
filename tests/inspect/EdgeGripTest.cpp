// The border grasping step: line, circle and ellipse, the points output and
// the refusals.

#include <cmath>

#include "InspectTestUtil.h"

using namespace inspecttest;

namespace {

// Binds the fixture to the EdgeGrip plugin. run, putGray8 and doubles come from StepFixture.
class EdgeGripStep : public StepFixture
{
protected:
    EdgeGripStep() : StepFixture("EdgeGrip")
    {
    }

    // The arg calls fill %1..%5 in order: segment info, polarity, border type, scan type, ROI.
    // Points go to id 2 and the figure to id 3. With the default "20,1" the tests get 20 points.
    static QString config(int nType, const QString& strROI, int nPolarity, int nScanType,
                          const QString& strSeg = QStringLiteral("20,1"))
    {
        return QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><OutVertName>pts</OutVertName>"
                              "<OutVertDescribe>p</OutVertDescribe><OutVertID>2</OutVertID>"
                              "<OutGraphicName>fig</OutGraphicName><OutGraphicDescribe>f</OutGraphicDescribe>"
                              "<OutGraphicID>3</OutGraphicID><SegInfo>%1</SegInfo><Threshold>30</Threshold>"
                              "<DarkToBright>%2</DarkToBright><DenoiseWidth>3</DenoiseWidth>"
                              "<BorderType>%3</BorderType><ScanType>%4</ScanType><ROI>%5</ROI>")
            .arg(strSeg)
            .arg(nPolarity)
            .arg(nType)
            .arg(nScanType)
            .arg(strROI);
    }
    std::vector<ParamPoints::Point> points()
    {
        std::vector<ParamPoints::Point> v;
        // A missing points value gives an empty vector, so a run that wrote none is checked by
        // emptiness.
        ParamPoints* pc = m_pcRAZ->requestParamPointsMap()->value(2, nullptr);
        if (pc != nullptr)
            for (int i = 0; i < pc->getPointNum(); ++i)
            {
                ParamPoints::Point p;
                pc->getPoint(p, i);
                v.push_back(p);
            }
        return v;
    }
    std::vector<ParamLines::Line> lines()
    {
        std::vector<ParamLines::Line> v;
        ParamLines* pc = m_pcRAZ->requestParamLinesMap()->value(3, nullptr);
        if (pc != nullptr)
            for (int i = 0; i < pc->getLineNum(); ++i)
            {
                ParamLines::Line l;
                pc->getLine(l, i);
                v.push_back(l);
            }
        return v;
    }
    void edge()
    {
        Bytes img = flat(100, 100, 0);
        // 100 x 100: columns 50..99 at 200, the rest 0, so the step from dark to bright lies
        // between columns 49 and 50.
        fillRect(img, 100, 50, 0, 50, 100, 200);
        putGray8(1, 100, 100, img);
    }
    // Disc of radius 40 at 200 around (100, 100) on 0, 200 x 200.
    void disc()
    {
        Bytes img = flat(200, 200, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if ((x - 100) * (x - 100) + (y - 100) * (y - 100) <= 1600)
                    img[static_cast<size_t>(y) * 200 + x] = 200;
        putGray8(1, 200, 200, img);
    }
};

TEST_F(EdgeGripStep, Identity)
{
    EXPECT_EQ(QStringLiteral("Nivo_EdgeGrip"), plugin().id());
    EXPECT_EQ(QString::fromUtf8("边界处理"), plugin().arithmClass());
    EXPECT_EQ(QString::fromUtf8("抓边"), plugin().arithmName());
}

TEST_F(EdgeGripStep, LineAcrossTheStepAndScanTypes)
{
    edge();
    const QString strROI = QStringLiteral("20,10,61,80,0.00");
    struct Case
    {
        int nScanType;
        int nX;
    } aCases[] = {{0, 49}, {-1, 47}, {1, 51}};
    for (const Case& c : aCases)
    {
        ASSERT_EQ(QString(), run(config(0, strROI, 1, c.nScanType)));
        const std::vector<ParamPoints::Point> v = points();
        ASSERT_EQ(20u, v.size()) << c.nScanType;
        for (const ParamPoints::Point& p : v)
            EXPECT_EQ(c.nX, p.x) << c.nScanType;
    }
    ASSERT_EQ(QString(), run(config(0, strROI, 1, 0)));
    const std::vector<ParamLines::Line> vl = lines();
    ASSERT_EQ(1u, vl.size());
    // The fitted line runs down column 49 from y 12 to y 88.
    EXPECT_EQ(49, vl[0].sx);
    EXPECT_EQ(12, vl[0].sy);
    EXPECT_EQ(49, vl[0].ex);
    EXPECT_EQ(88, vl[0].ey);
    EXPECT_EQ(QStringLiteral("pts"), m_pcRAZ->requestParamPointsMap()->value(2)->getName());
    EXPECT_EQ(QStringLiteral("fig"), m_pcRAZ->requestParamLinesMap()->value(3)->getName());

    // Bright to dark finds nothing on a dark-to-bright step.
    ASSERT_EQ(QString(), run(config(0, strROI, -1, 0)));
    EXPECT_TRUE(points().empty());
    // Even with no points, one line is still written, with zero coordinates.
    ASSERT_EQ(1u, lines().size());
    EXPECT_EQ(0, lines()[0].sx);
    EXPECT_EQ(0, lines()[0].ey);
}

TEST_F(EdgeGripStep, LinePointsAboveThePictureStayInTheOutput)
{
    // Scan lines above the picture sample its top row: their edge points have
    // a negative y and still belong to the fitted line.
    edge();
    // The ROI starts at y -30, above the picture.
    ASSERT_EQ(QString(), run(config(0, QStringLiteral("20,-30,61,80,0.00"), 1, 0)));
    const std::vector<ParamPoints::Point> v = points();
    ASSERT_EQ(20u, v.size());
    EXPECT_LT(v.front().y, 0);
    EXPECT_GT(v.back().y, 0);
    for (const ParamPoints::Point& p : v)
        EXPECT_EQ(49, p.x);
}

TEST_F(EdgeGripStep, CircleOfADisc)
{
    disc();
    // Polarity -1 on a bright disc over a dark ground. The test reads the circle from the line as
    // centre (sx, sy) and radius ex - sx.
    ASSERT_EQ(QString(), run(config(1, QStringLiteral("100,100,20.00,60.00,0.00,6.28"), -1, 0)));
    const std::vector<ParamLines::Line> vl = lines();
    ASSERT_EQ(1u, vl.size());
    EXPECT_NEAR(100, vl[0].sx, 1);
    EXPECT_NEAR(100, vl[0].sy, 1);
    EXPECT_NEAR(40, vl[0].ex - vl[0].sx, 1);
    EXPECT_EQ(20u, points().size());

    // A quarter: every point right of and below the centre.
    ASSERT_EQ(QString(), run(config(1, QStringLiteral("100,100,20.00,60.00,0.00,1.57"), -1, 0)));
    const std::vector<ParamPoints::Point> v = points();
    ASSERT_FALSE(v.empty());
    for (const ParamPoints::Point& p : v)
    {
        EXPECT_GE(p.x, 100);
        EXPECT_GE(p.y, 100);
    }
}

TEST_F(EdgeGripStep, EllipseKeepsFurtherElementsAndCollinearPointsGiveZeros)
{
    disc();
    // Seven values are set before the run. The step overwrites the leading ones, and the checks
    // show the last two (5 and 6) left as they were.
    ParamDoubles* pc = m_pcRAZ->getParamDoubles(3);
    for (double d : {9.0, 9.0, 9.0, 9.0, 9.0, 5.0, 6.0})
        pc->addDouble(d);
    ASSERT_EQ(QString(), run(config(2, QStringLiteral("100,100,20.00,60.00,0.00,6.28"), -1, 0)));
    std::vector<double> v = doubles(3);
    ASSERT_EQ(7u, v.size());
    EXPECT_NEAR(100.0, v[0], 1.0);
    EXPECT_NEAR(100.0, v[1], 1.0);
    // The axes come out near 80, twice the disc's radius of 40.
    EXPECT_NEAR(80.0, v[2], 2.0);
    EXPECT_NEAR(80.0, v[3], 2.0);
    EXPECT_EQ(5.0, v[5]);
    EXPECT_EQ(6.0, v[6]);

    // A sector of no width: every ray meets the border at one point, which
    // fixes no ellipse.
    edge();
    // The angle span is 0.00, so every point lies on one ray.
    ASSERT_EQ(QString(), run(config(2, QStringLiteral("30,50,5.00,40.00,0.00,0.00"), 1, 0)));
    EXPECT_EQ(20u, points().size());
    v = doubles(3);
    ASSERT_EQ(7u, v.size());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(std::isfinite(v[i]));
        EXPECT_EQ(0.0, v[i]) << i;
    }
}

TEST_F(EdgeGripStep, Refusals)
{
    edge();
    // Compared character for character with the step's own text.
    const QString strErr = QStringLiteral("Invlid config string.");
    // Refused, in turn: border type 3, a zero-width ROI, a line ROI of four values, a circle with
    // inner radius 0, a negative segment value, a segment of 65536,65536, and an empty config.
    EXPECT_EQ(strErr, run(config(3, QStringLiteral("20,10,61,80,0.00"), 1, 0)));
    EXPECT_EQ(strErr, run(config(0, QStringLiteral("20,10,0,80,0.00"), 1, 0)));
    EXPECT_EQ(strErr, run(config(0, QStringLiteral("20,10,61,80"), 1, 0)));
    EXPECT_EQ(strErr, run(config(1, QStringLiteral("50,50,0.00,30.00,0.00,6.28"), 1, 0)));
    EXPECT_EQ(strErr, run(config(0, QStringLiteral("20,10,61,80,0.00"), 1, 0, QStringLiteral("-4,5"))));
    EXPECT_EQ(strErr, run(config(0, QStringLiteral("20,10,61,80,0.00"), 1, 0, QStringLiteral("65536,65536"))));
    EXPECT_EQ(strErr, run(QString()));
    // A missing source is the input error; nothing is created.
    EXPECT_EQ(strErr, run(QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>1</SrcPicID>")));
    // None of the three output kinds may be created by a refused run.
    EXPECT_TRUE(m_pcRAZ->requestParamDIBMap()->isEmpty());
    EXPECT_TRUE(m_pcRAZ->requestParamPointsMap()->isEmpty());
    EXPECT_TRUE(m_pcRAZ->requestParamLinesMap()->isEmpty());
}

TEST_F(EdgeGripStep, ColourSourceIsScannedAsGray)
{
    ParamDIB* pc = m_pcRAZ->getParamDIB(1);
    pc->resize(100, 100);
    // Rows of a 24-bit picture are padded to 4 bytes. (300 + 3) & ~3 = 300, since 300 is already a
    // multiple of 4.
    const int nStride = (100 * 3 + 3) & ~3;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            pc->getDIB()[y * nStride + x] = x >= 150 ? 200 : 0;
    QString str = config(0, QStringLiteral("20,10,61,80,0.00"), 1, 0);
    str.replace(QStringLiteral("<SrcPicType>1</SrcPicType>"), QStringLiteral("<SrcPicType>0</SrcPicType>"));
    ASSERT_EQ(QString(), run(str));
    ASSERT_EQ(20u, points().size());
    EXPECT_EQ(49, points()[0].x);
}

} // namespace
