// The mark alignment step: one mark (a dark 12 x 12 square in a 100 x 100
// rectangle) moved by each reference point, thresholds past the gray range,
// offsets past the picture; two marks turned, scaled and shifted, and the
// cases without a defined pose.

#include "AlignTestUtil.h"

using namespace aligntest;

namespace {

// White 160 x 120 picture, dark square columns 20..31, rows 30..41.
Picture squareScene(bool bColour)
{
    Picture p = blank(160, 120, bColour, 220);
    fillRect(p, 20, 30, 12, 12, 40);
    return p;
}

QString oneMark(bool bColour, int nThreshold, int nBlack, const char* pchPosType, const char* pchTransform)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><DstType>0</DstType>"
                          "<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1><ROI2>50,50,10,10</ROI2><UseCUDA>0</UseCUDA>"
                          "<Scale>1</Scale><BlackObj>%2</BlackObj><ObjPosType>%3</ObjPosType>"
                          "<Threshold>%4</Threshold><Transform>%5</Transform>")
        .arg(bColour ? 0 : 1)
        .arg(nBlack)
        .arg(QLatin1String(pchPosType))
        .arg(nThreshold)
        .arg(QLatin1String(pchTransform));
}

QString twoMarks(bool bColour, const char* pchROI1, const char* pchROI2, int nScale, const char* pchTransform)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><DstType>0</DstType>"
                          "<ROINum>2</ROINum><ROI1>%2</ROI1><ROI2>%3</ROI2><UseCUDA>0</UseCUDA><Scale>%4</Scale>"
                          "<BlackObj>1</BlackObj><ObjPosType>0</ObjPosType><Threshold>128</Threshold>"
                          "<Transform>%5</Transform>")
        .arg(bColour ? 0 : 1)
        .arg(QLatin1String(pchROI1), QLatin1String(pchROI2))
        .arg(nScale)
        .arg(QLatin1String(pchTransform));
}

} // namespace

class MarkAlignTest : public StoreFixture
{
};

// The rectangle centre is (50.5, 50.5); the square's mean centre (26.5, 36.5)
// in the step's pixel-centre measure, its rows 30..41, columns 20..31.
TEST_F(MarkAlignTest, OneMarkShiftsByItsReferencePoint)
{
    struct Case
    {
        const char* pchPosType;
        int nThreshold;
        int nBlack;
        const char* pchTransform;
        int dx;
        int dy;
        bool bAllZero;
    };
    const Case aCases[] = {
        {"0", 128, 1, "0,0,0.000", 24, 14, false},
        {"1", 128, 1, "0,0,0.000", 0, 9, false},   // lowest row 41 to the centre row
        {"2", 128, 1, "0,0,0.000", 0, 20, false},  // top row 30
        {"3", 128, 1, "0,0,0.000", 30, 0, false},  // leftmost column 20
        {"4", 128, 1, "0,0,0.000", 19, 0, false},  // rightmost column 31
        {"7", 128, 1, "0,0,0.000", 24, 14, false}, // outside 1..4: mean centre
        {"x", 128, 1, "0,0,0.000", 24, 14, false},
        {"0", 128, 1, "3,-4,45.000", 27, 10, false}, // offsets; the angle takes no part
        {"1", 128, 1, "3,-4,0.000", 0, 5, false},    // rows: offset x takes no part
        {"3", 128, 1, "3,-4,0.000", 33, 0, false},   // columns: offset y takes no part
        // Threshold 300: a dark mark is the whole rectangle (lowest row 99),
        // a bright one is nothing.
        {"1", 300, 1, "0,0,0.000", 0, -49, false},
        {"1", 300, 0, "0,0,0.000", 0, 0, false},
        {"0", 300, 0, "0,0,0.000", 0, 0, false},
        // Offsets past the picture: everything shifted out, except where the
        // offset takes no part.
        {"0", 128, 1, "5000,0,0.000", 0, 0, true},
        {"1", 128, 1, "5000,0,0.000", 0, 9, false},
        {"2", 128, 1, "0,-5000,0.000", 0, 0, true},
    };
    for (bool bColour : {false, true})
        for (const Case& c : aCases)
        {
            const Picture cScene = squareScene(bColour);
            put(1, cScene);
            const std::string strWhat = std::string(bColour ? "colour" : "gray") + " type " + c.pchPosType +
                                        " threshold " + std::to_string(c.nThreshold) + " black " +
                                        std::to_string(c.nBlack) + " transform " + c.pchTransform;
            ASSERT_EQ(run("MarkAlign", oneMark(bColour, c.nThreshold, c.nBlack, c.pchPosType, c.pchTransform)),
                      QString())
                << strWhat;
            const Picture cOut = get(1, bColour);
            if (c.bAllZero)
                EXPECT_TRUE(allZero(cOut)) << strWhat;
            else
                EXPECT_EQ(cOut.px, shifted(cScene, c.dx, c.dy).px) << strWhat;
        }
}

// A rectangle without any object pixel (a dark mark under threshold -1, a
// bright one over 255), or no rectangle: nothing moves.
TEST_F(MarkAlignTest, OneMarkWithoutObjectKeepsThePicture)
{
    for (bool bColour : {false, true})
        for (const char* pchPosType : {"0", "1", "2", "3", "4"})
        {
            const Picture cScene = squareScene(bColour);
            put(1, cScene);
            ASSERT_EQ(run("MarkAlign", oneMark(bColour, -1, 1, pchPosType, "4,4,0.000")), QString());
            EXPECT_EQ(get(1, bColour).px, cScene.px) << pchPosType;
            ASSERT_EQ(run("MarkAlign", oneMark(bColour, 256, 0, pchPosType, "4,4,0.000")), QString());
            EXPECT_EQ(get(1, bColour).px, cScene.px) << pchPosType;
            QString strConfig = oneMark(bColour, 128, 1, pchPosType, "4,4,0.000");
            strConfig.replace(QStringLiteral("0,0,100,100"), QStringLiteral("0,0,100"));
            ASSERT_EQ(run("MarkAlign", strConfig), QString());
            EXPECT_EQ(get(1, bColour).px, cScene.px) << pchPosType;
        }
}

// Two 10 x 10 squares at columns 20..29 and x2..x2 + 9, rows 20..29. The
// step takes a mark's point one pixel past its mean pixel index (both halves
// of its pixel-centre rule), so the first mark's mean index lands on the
// first rectangle's centre (30.5, 30.5) less that pixel, turned and scaled
// about the centre with the rest of the picture.
// Cosine and sine of the turn -atan(20 / 90).
const double s_dC = 90.0 / std::sqrt(90.0 * 90.0 + 20.0 * 20.0);
const double s_dS = -20.0 / std::sqrt(90.0 * 90.0 + 20.0 * 20.0);

TEST_F(MarkAlignTest, TwoMarksTurnScaleAndShift)
{
    struct Case
    {
        int nX2;          // second square's left column (rows 40..49 for column 110)
        const char* pchROI2;
        int nScale;
        const char* pchTransform;
        double dX1, dY1;  // mean pixel index of the first mark afterwards
        double dX2, dY2;  // and of the second
        int nArea2;       // pixels of the second mark afterwards
    };
    const Case aCases[] = {
        // Parallel directions: a shift of the first mark onto the first centre.
        {120, "100,0,60,60", 0, "0,0,0.000", 29.5, 29.5, 129.5, 29.5, 100},
        // Offsets move the target as they do for one mark.
        {120, "100,0,60,60", 0, "3,-2,0.000", 32.5, 27.5, 132.5, 27.5, 100},
        // Marks 50 apart, centres (30.5 and 130.5) 100: twice as large with
        // scaling, not without.
        {70, "66,0,128,60", 1, "0,0,0.000", 28.5, 28.5, 128.5, 28.5, 400},
        {70, "66,0,128,60", 0, "0,0,0.000", 29.5, 29.5, 79.5, 29.5, 100},
        // A quarter turn further: the second mark below the first.
        {120, "100,0,60,60", 0, "0,0,90.000", 31.5, 29.5, 31.5, 129.5, 100},
        // Second mark lower right of the first, rectangle centres level: the
        // marks' line is turned back by atan(20 / 90) about the first centre.
        {110, "70,0,60,60", 0, "0,0,0.000", 30.5 + s_dC * -1 - s_dS * -1, 30.5 + s_dS * -1 + s_dC * -1,
         30.5 + s_dC * 89 - s_dS * 19, 30.5 + s_dS * 89 + s_dC * 19, 100},
    };
    for (bool bColour : {false, true})
        for (const Case& c : aCases)
        {
            Picture cScene = blank(300, 200, bColour, 220);
            fillRect(cScene, 20, 20, 10, 10, 40);
            fillRect(cScene, c.nX2, c.nX2 == 110 ? 40 : 20, 10, 10, 40);
            put(1, cScene);
            const std::string strWhat = std::string(bColour ? "colour" : "gray") + " ROI2 " + c.pchROI2 + " scale " +
                                        std::to_string(c.nScale) + " transform " + c.pchTransform;
            ASSERT_EQ(run("MarkAlign", twoMarks(bColour, "0,0,60,60", c.pchROI2, c.nScale, c.pchTransform)),
                      QString())
                << strWhat;
            const Picture cOut = get(1, bColour);
            double dX = 0;
            double dY = 0;
            int n = 0;
            blobCentre(cOut, true, int(c.dX1) - 20, int(c.dY1) - 20, 40, 40, dX, dY, n);
            EXPECT_NEAR(dX - 0.5, c.dX1, 0.5) << strWhat;
            EXPECT_NEAR(dY - 0.5, c.dY1, 0.5) << strWhat;
            blobCentre(cOut, true, int(c.dX2) - 25, int(c.dY2) - 25, 50, 50, dX, dY, n);
            EXPECT_NEAR(dX - 0.5, c.dX2, 0.5) << strWhat;
            EXPECT_NEAR(dY - 0.5, c.dY2, 0.5) << strWhat;
            EXPECT_NEAR(n, c.nArea2, c.nArea2 / 10) << strWhat;
        }
}

// No pose: an empty rectangle, a missing second rectangle, both marks in one
// place (the same rectangle twice), or no object pixel (threshold -1).
TEST_F(MarkAlignTest, TwoMarksWithoutAPoseKeepThePicture)
{
    struct Case
    {
        const char* pchROI2;
        int nThreshold;
    };
    const Case aCases[] = {{"100,0,0,60", 128}, {"100,0,60", 128}, {"0,0,60,60", 128}, {"100,0,60,60", -1}};
    for (bool bColour : {false, true})
        for (const Case& c : aCases)
        {
            Picture cScene = blank(300, 200, bColour, 220);
            fillRect(cScene, 20, 20, 10, 10, 40);
            fillRect(cScene, 120, 20, 10, 10, 40);
            put(1, cScene);
            QString strConfig = twoMarks(bColour, "0,0,60,60", c.pchROI2, 1, "5,5,10.000");
            strConfig.replace(QStringLiteral("<Threshold>128</Threshold>"),
                              QStringLiteral("<Threshold>%1</Threshold>").arg(c.nThreshold));
            ASSERT_EQ(run("MarkAlign", strConfig), QString()) << c.pchROI2;
            EXPECT_EQ(get(1, bColour).px, cScene.px) << c.pchROI2;
        }
    // No <ROINum> means two marks: without <ROI2> nothing moves.
    const Picture cScene = squareScene(false);
    put(1, cScene);
    ASSERT_EQ(run("MarkAlign", QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><ROI1>0,0,100,100</ROI1>"
                                              "<BlackObj>1</BlackObj><Threshold>128</Threshold>")),
              QString());
    EXPECT_EQ(get(1, false).px, cScene.px);
}
