// The binary template alignment step: a two-valued template of an L shape
// placed at the region centre plus (9, -5) is brought back to the centre by
// binary matching and by maximum containment, gray and colour.

#include "AlignTestUtil.h"

using namespace aligntest;

namespace {

const int s_nW = 320;
const int s_nH = 240;
const int s_nCentreX = 160; // region (100, 60, 120, 120)
const int s_nCentreY = 120;

// The L shape in a 28 x 38 template (object 1, background 0).
Picture shapeTemplate()
{
    Picture t = blank(28, 38, false, 0);
    fillRect(t, 3, 3, 10, 32, 1);
    fillRect(t, 3, 27, 22, 8, 1);
    return t;
}

// The shape drawn with its template's top-left at (x0, y0): v on bg.
Picture shapeScene(bool bColour, int x0, int y0, unsigned char bg, unsigned char v)
{
    Picture p = blank(s_nW, s_nH, bColour, bg);
    const Picture t = shapeTemplate();
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x)
            if (t.at(x, y) != 0)
                for (int c = 0; c < p.channels(); ++c)
                    p.at(x0 + x, y0 + y, c) = v;
    // A distractor outside the region.
    fillRect(p, 10, 10, 30, 30, v);
    return p;
}

} // namespace

class BinaryAlignTest : public StoreFixture
{
};

TEST_F(BinaryAlignTest, BringsTheShapeToTheRegionCentre)
{
    const Picture cTmpl = shapeTemplate();
    const QString strTmpl = saveTemplate(m_cDir, QStringLiteral("l.bmp"), cTmpl, true);
    // Where the shape lies after the run: the template centre on the region centre.
    const int nX0 = s_nCentreX - cTmpl.w / 2;
    const int nY0 = s_nCentreY - cTmpl.h / 2;
    double dWantX = 0;
    double dWantY = 0;
    int nWant = 0;
    blobCentre(shapeScene(false, nX0, nY0, 30, 220), false, 60, 60, 200, 160, dWantX, dWantY, nWant);

    struct Case
    {
        const char* pchArithm;
        const char* pchMatch;
        bool bDarkShape; // drawn dark on bright, found with inverse
    };
    const Case aCases[] = {
        {"0", "0,0,128,2", false}, {"0", "0,0,128,0", false}, {"1", "0,0,128,2", false}, {"5", "0,0,128,1", false},
        {"0", "1,0,128,2", true},  {"1", "1,1,128,2", true},  {"x", "0,1,100,3", false},
    };
    for (bool bColour : {false, true})
        for (const Case& c : aCases)
        {
            const Picture cScene = c.bDarkShape ? shapeScene(bColour, nX0 + 9, nY0 - 5, 220, 30)
                                                : shapeScene(bColour, nX0 + 9, nY0 - 5, 30, 220);
            put(1, cScene);
            const QString strConfig =
                QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><TmplFilePath>%2</TmplFilePath>"
                               "<ROI>100,60,120,120</ROI><UseCUDA>0</UseCUDA><Arithm>%3</Arithm>"
                               "<Transform>0,0,0.00</Transform><MatchParam>%4</MatchParam>")
                    .arg(bColour ? 0 : 1)
                    .arg(strTmpl, QLatin1String(c.pchArithm), QLatin1String(c.pchMatch));
            const std::string strWhat = std::string(bColour ? "colour" : "gray") + " arithm " + c.pchArithm +
                                        " match " + c.pchMatch;
            ASSERT_EQ(run("BinaryAlign", strConfig), QString()) << strWhat;
            double dX = 0;
            double dY = 0;
            int n = 0;
            blobCentre(get(1, bColour), c.bDarkShape, 60, 60, 200, 160, dX, dY, n);
            EXPECT_NEAR(dX, dWantX, 1.0) << strWhat;
            EXPECT_NEAR(dY, dWantY, 1.0) << strWhat;
            EXPECT_NEAR(n, nWant, nWant / 20) << strWhat;
        }
}

TEST_F(BinaryAlignTest, TemplateThatCannotBeLoaded)
{
    const Picture cScene = shapeScene(false, 140, 90, 30, 220);
    put(1, cScene);
    // A colour file is no binary template; nor is a missing one or no path.
    const QString strColour = saveTemplate(m_cDir, QStringLiteral("c.png"), blank(20, 20, true, 9));
    for (const QString& strPath : {strColour, m_cDir.filePath(QStringLiteral("none.bmp")), QString()})
    {
        EXPECT_EQ(run("BinaryAlign", QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><TmplFilePath>") +
                                         strPath + QStringLiteral("</TmplFilePath><ROI>100,60,120,120</ROI>")),
                  QStringLiteral("Load template file failed, bad format(only 8bit supported) or file is not exists."))
            << strPath.toStdString();
        EXPECT_EQ(get(1, false).px, cScene.px);
    }
}
