// The border alignment step's reading of its rectangle and scan lines, and
// its point buffer: fixed up to 50 scan lines, on the heap above.

#include <gtest/gtest.h>

#include <QString>

#include "arithm.h"

TEST(EdgeAlignParams, RectangleAndScanLines)
{
    const Arithm::Params st =
        Arithm::readParams(QStringLiteral("<ROI>10,20,101,50,30.00</ROI><SegInfo>20,3</SegInfo>"));
    EXPECT_EQ(st.nHalfWidth, 50);
    EXPECT_EQ(st.nHalfHeight, 25);
    EXPECT_EQ(st.nCenterX, 60);
    EXPECT_EQ(st.nCenterY, 45);
    EXPECT_FLOAT_EQ(st.fRoiAngle, 30.0f);
    EXPECT_EQ(st.scanLines(), 60);

    // Four values: the empty rectangle; one <SegInfo> value: 20 lines, 1 a group.
    const Arithm::Params stShort = Arithm::readParams(QStringLiteral("<ROI>10,20,101,50</ROI><SegInfo>7</SegInfo>"));
    EXPECT_EQ(stShort.nHalfWidth, 0);
    EXPECT_EQ(stShort.nCenterX, 0);
    EXPECT_EQ(stShort.scanLines(), 20);

    struct Case
    {
        const char* pchSegInfo;
        int nLines;
        bool bWithin;
    };
    const Case aCases[] = {
        {"50,1", 50, true},   {"51,1", 51, true},   {"0,1", 0, true},       {"-2,5", 0, true},
        {"5,0", 0, true},     {"5,-1", 0, true},    {"2000000000,1", 2000000000, false}, {"50000,50000", 0, false},
    };
    for (const Case& c : aCases)
    {
        const Arithm::Params s = Arithm::readParams(QStringLiteral("<ROI>100,40,120,160,0</ROI><SegInfo>") +
                                                    QLatin1String(c.pchSegInfo) + QStringLiteral("</SegInfo>"));
        EXPECT_EQ(s.scanLines(), c.nLines) << c.pchSegInfo;
        EXPECT_EQ(s.withinLimits(), c.bWithin) << c.pchSegInfo;
    }
}

TEST(EdgeAlignParams, PointBufferFixedUpToFiftyLines)
{
    for (int nLines : {0, 1, 50})
    {
        Arithm::PointBuffer c(nLines);
        ASSERT_NE(c.data(), nullptr);
        EXPECT_FALSE(c.onHeap()) << nLines;
        c.data()[2 * Arithm::PointBuffer::s_nFixedLines - 1] = 1.0f;
    }
    for (int nLines : {51, 60, 500})
    {
        Arithm::PointBuffer c(nLines);
        ASSERT_NE(c.data(), nullptr);
        EXPECT_TRUE(c.onHeap()) << nLines;
        c.data()[2 * nLines - 1] = 1.0f; // the whole array is there
    }
}
