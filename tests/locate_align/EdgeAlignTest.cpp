// The border alignment step: a border at 95 degrees (5 degrees off upright)
// is turned to the target angle with its middle on the rectangle centre plus
// the offset; scan line counts (group count x lines per group) over and under
// the fixed point buffer; no border leaves the picture as it was.

#include "AlignTestUtil.h"

using namespace aligntest;

namespace {

const int s_nW = 320;
const int s_nH = 240;

QString config(bool bColour, const char* pchROI, const char* pchSegInfo, int nThreshold, const char* pchTransform)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><DstType>0</DstType>"
                          "<ROI>%2</ROI><UseCUDA>0</UseCUDA><SegInfo>%3</SegInfo><Threshold>%4</Threshold>"
                          "<DarkToBright>0</DarkToBright><DenoiseWidth>2</DenoiseWidth><Transform>%5</Transform>")
        .arg(bColour ? 0 : 1)
        .arg(QLatin1String(pchROI), QLatin1String(pchSegInfo))
        .arg(nThreshold)
        .arg(QLatin1String(pchTransform));
}

} // namespace

class EdgeAlignTest : public StoreFixture
{
};

// Rectangle (100, 40, 120, 160): centre (160, 120).
TEST_F(EdgeAlignTest, TurnsTheBorderToTheTargetAngle)
{
    struct Case
    {
        bool bColour;
        const char* pchROI;
        const char* pchSegInfo;
        const char* pchTransform;
        double dAngle; // target, as a line direction 0..180
        int nOffX;
        int nOffY;
    };
    const Case aCases[] = {
        {false, "100,40,120,160,0.00", "20,1", "0,0,90.000", 90, 0, 0},
        {false, "100,40,120,160,0.00", "50,1", "10,-5,90.000", 90, 10, -5}, // fixed buffer, full
        {false, "100,40,120,160,0.00", "51,1", "0,0,90.000", 90, 0, 0},     // heap buffer
        {false, "100,40,120,160,0.00", "20,3", "0,0,80.000", 80, 0, 0},     // 60 lines: heap
        {false, "100,40,120,160,0.00", "20", "0,0,90.000", 90, 0, 0},       // one value: 20, 1
        {false, "100,40,120,160,8.00", "30,2", "0,0,-90.000", 90, 0, 0},    // turned rectangle
        {true, "100,40,120,160,0.00", "20,1", "0,0,90.000", 90, 0, 0},
        {true, "100,40,120,160,0.00", "60,1", "-8,6,100.000", 100, -8, 6},
    };
    for (const Case& c : aCases)
    {
        const Picture cScene = edgeScene(s_nW, s_nH, c.bColour, 95.0, 160.0, 120.0);
        put(1, cScene);
        const std::string strWhat = std::string(c.bColour ? "colour" : "gray") + " ROI " + c.pchROI + " SegInfo " +
                                    c.pchSegInfo + " Transform " + c.pchTransform;
        ASSERT_EQ(run("EdgeAlign", config(c.bColour, c.pchROI, c.pchSegInfo, 30, c.pchTransform)), QString())
            << strWhat;
        double dAngle = 0;
        double dX = 0;
        measureBorder(get(1, c.bColour), 70, 170, 120.5 + c.nOffY, dAngle, dX);
        EXPECT_NEAR(dAngle, c.dAngle, 0.5) << strWhat;
        // The border's middle lands on the centre plus the offset: within a
        // pixel and a half (the midpoint comes from the edge points found,
        // the warp turns about pixel indices, the measure uses pixel centres).
        EXPECT_NEAR(dX, 160.0 + c.nOffX, 1.5) << strWhat;
    }
}

// No border: no scan line (group count or lines per group below 1), no edge
// over the threshold, or no rectangle. The picture is kept as it was.
TEST_F(EdgeAlignTest, NoBorderLeavesThePictureAsItWas)
{
    struct Case
    {
        const char* pchROI;
        const char* pchSegInfo;
        int nThreshold;
    };
    const Case aCases[] = {
        {"100,40,120,160,0.00", "0,1", 30},   {"100,40,120,160,0.00", "-4,3", 30},
        {"100,40,120,160,0.00", "5,0", 30},   {"100,40,120,160,0.00", "20,1", 200},
        {"100,40,120,160", "20,1", 30},       {"0,0,0,0,0.00", "20,1", 30},
        {"10,10,50,50,0.00", "20,1", 30}, // only flat picture inside
    };
    for (const Case& c : aCases)
    {
        const Picture cScene = edgeScene(s_nW, s_nH, false, 95.0, 160.0, 120.0);
        put(1, cScene);
        EXPECT_EQ(run("EdgeAlign", config(false, c.pchROI, c.pchSegInfo, c.nThreshold, "0,0,90.000")), QString())
            << c.pchROI << " " << c.pchSegInfo;
        EXPECT_EQ(get(1, false).px, cScene.px) << c.pchROI << " " << c.pchSegInfo;
    }
}

// Numbers past what the library can cut out are refused before any work.
TEST_F(EdgeAlignTest, OversizedScansAreConfigErrors)
{
    const Picture cScene = edgeScene(s_nW, s_nH, false, 95.0, 160.0, 120.0);
    put(1, cScene);
    for (const char* pchCase : {"100,40,120,160,0.00|2000000000,1", "0,0,2000000000,100,0.00|20,1",
                                "100,40,120,160,0.00|50000,50000"})
    {
        const QStringList lst = QString::fromLatin1(pchCase).split(QLatin1Char('|'));
        EXPECT_EQ(run("EdgeAlign", config(false, lst.at(0).toLatin1().constData(), lst.at(1).toLatin1().constData(),
                                          30, "0,0,90.000")),
                  QStringLiteral("Format of config string are invalid."))
            << pchCase;
        EXPECT_EQ(get(1, false).px, cScene.px);
    }
}
