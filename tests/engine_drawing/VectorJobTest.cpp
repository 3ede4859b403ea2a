// Points, lines, polygons, areas and texts: view coordinates, colours, pens
// and the texts the jobs write.

#include <gtest/gtest.h>

#include <memory>

#include "DrawingTestUtil.h"

namespace {

// The config takes colours as signed ints holding the 0xAARRGGBB bits, so opaque red is a negative
// number.
const int kRed = static_cast<int>(0xFFFF0000u);
const int kGreen = static_cast<int>(0xFF00FF00u);
// The default canvas fill, used to check pixels that were left untouched.
const QRgb kBack = qRgb(0, 0, 0);

class VectorJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // View mappings are global and some tests set them, so views 0 to 5 are reset before each
        // test.
        for (int n = 0; n < 6; ++n)
            Drawing::resetViewScaleOpt(n);
    }

    // Parses a job and checks it has the expected class; on a mismatch the job is deleted, the
    // config is reported as a failure and null is returned, otherwise the job gets the test's
    // store.
    template <class T> std::unique_ptr<T> make(const QString& strConfig)
    {
        Drawing::DrawingOpt* pcDO = Drawing::parseConfigString(strConfig, m_cStore.m_pcRAZ);
        // dynamic_cast also yields null when pcDO itself is null, so both cases take the failure
        // path, and deleting null does nothing.
        T* pcJob = dynamic_cast<T*>(pcDO);
        if (pcJob == nullptr)
        {
            delete pcDO;
            ADD_FAILURE() << strConfig.toStdString();
            return nullptr;
        }
        pcJob->m_pcRAZ = m_cStore.m_pcRAZ;
        return std::unique_ptr<T>(pcJob);
    }

    // Pixels of a colour inside a rectangle of the canvas.
    static int count(const QImage& cCanvas, const QRect& cRect, QRgb nColor)
    {
        int n = 0;
        // Clipping to the canvas lets callers pass rectangles that run past its edges.
        const QRect r = cRect.intersected(cCanvas.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (px(cCanvas, x, y) == nColor)
                    ++n;
        return n;
    }

    // Pixels of a text in a colour (antialiased edges count as long as the
    // colour dominates): here, near-cyan or near-red on black.
    static int textPixels(const QImage& cCanvas, const QRect& cRect, bool bCyan)
    {
        int n = 0;
        const QRect r = cRect.intersected(cCanvas.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
            {
                const QRgb c = px(cCanvas, x, y);
                // Cyan needs red below 40 with green and blue above 100, and red needs the
                // reverse, so neither the black background nor the other colour counts.
                const bool bHit = bCyan ? (qRed(c) < 40 && qGreen(c) > 100 && qBlue(c) > 100)
                                        : (qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40);
                if (bHit)
                    ++n;
            }
        return n;
    }

    // Reduces each text item to its position and string, so whole lists can be compared with one
    // EXPECT_EQ.
    static QList<QPair<QPoint, QString>> texts(const QVector<Drawing::TextItem>& vec)
    {
        QList<QPair<QPoint, QString>> lst;
        for (const Drawing::TextItem& c : vec)
            lst.append(qMakePair(QPoint(c.m_nX, c.m_nY), c.m_strText));
        return lst;
    }

    Store m_cStore;
};

using TextList = QList<QPair<QPoint, QString>>;

TEST_F(VectorJob, PointsOfSizeZeroSetSinglePixels)
{
    ParamPoints* pcPoints = m_cStore->getParamPoints(1);
    pcPoints->addPoint({300, 250});
    pcPoints->addPoint({100, 50});
    pcPoints->addPoint({100000, 50});
    pcPoints->addPoint({-1000, -1000});
    // With scale 2 and offset (100, 50), a point p lands at ((p.x - 100) / 2, (p.y - 50) / 2):
    // (300, 250) goes to (100, 100) and (100, 50) to (0, 0), while the other two fall outside the
    // canvas and are skipped.
    setMapping(2, 2.0f, 2.0f, 100, 50);
    auto pcJob = make<Drawing::PointsDrawingOpt>(
        QStringLiteral("<View>2</View><DataType>3</DataType><DataID>1</DataID><Config><Color>%1</Color></Config>")
            .arg(kRed));
    QImage cCanvas = canvas(120, 120);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    EXPECT_EQ(qRgb(255, 0, 0), px(cCanvas, 100, 100));
    EXPECT_EQ(qRgb(255, 0, 0), px(cCanvas, 0, 0));
    EXPECT_EQ(2, count(cCanvas, cCanvas.rect(), qRgb(255, 0, 0)));
}

// Size 3 gives arms of three pixels on each side: 7 across and 7 down, sharing the centre, for 13
// pixels in all.
TEST_F(VectorJob, PointsOfSizeThreeDrawSevenPixelCrosses)
{
    m_cStore->getParamPoints(1)->addPoint({20, 20});
    auto pcJob = make<Drawing::PointsDrawingOpt>(
        QStringLiteral("<DataType>3</DataType><DataID>1</DataID><Config><Size>3</Size><Color>%1</Color></Config>")
            .arg(kGreen));
    QImage cCanvas = canvas(40, 40);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    const QRgb g = qRgb(0, 255, 0);
    EXPECT_EQ(7, count(cCanvas, QRect(0, 20, 40, 1), g));
    EXPECT_EQ(7, count(cCanvas, QRect(20, 0, 1, 40), g));
    EXPECT_EQ(13, count(cCanvas, cCanvas.rect(), g));
    EXPECT_EQ(g, px(cCanvas, 17, 20));
    EXPECT_EQ(g, px(cCanvas, 23, 20));
    EXPECT_EQ(g, px(cCanvas, 20, 17));
    EXPECT_EQ(g, px(cCanvas, 20, 23));
}

TEST_F(VectorJob, LinesWithLengthsInTheComplementaryColour)
{
    ParamLines* pcLines = m_cStore->getParamLines(1);
    pcLines->addLine({0, 0, 3, 4});
    pcLines->addLine({20, 60, 80, 60});
    pcLines->addLine({100, 10, 100, 110});
    auto pcJob = make<Drawing::LinesDrawingOpt>(QStringLiteral("<DataType>4</DataType><DataID>1</DataID>"
                                                               "<Config><Size>3</Size><DspLen>1</DspLen>"
                                                               "<Color>%1</Color></Config>")
                                                    .arg(kRed));
    // Each label sits at the segment's middle, halved as an integer, with the length to two
    // decimals: (0,0)-(3,4) gives (1, 2) and 5, (20,60)-(80,60) gives (50, 60) and 60.
    EXPECT_EQ(TextList({{QPoint(1, 2), "5.00"}, {QPoint(50, 60), "60.00"}, {QPoint(100, 60), "100.00"}}),
              texts(pcJob->getTextItems()));

    QImage cCanvas = canvas(200, 140);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    const QRgb r = qRgb(255, 0, 0);
    // Width 3 with square caps: rows 59..61 along the second segment.
    for (int y : {59, 60, 61})
        EXPECT_EQ(r, px(cCanvas, 30, y)) << y;
    // Two rows beyond the stroke on either side stay black, which bounds its width to three rows.
    EXPECT_EQ(kBack, px(cCanvas, 30, 63));
    EXPECT_EQ(kBack, px(cCanvas, 30, 57));
    for (int x : {99, 100, 101})
        EXPECT_EQ(r, px(cCanvas, x, 20)) << x;
    // The labels are written in cyan, with their base lines at the middles.
    EXPECT_GT(textPixels(cCanvas, QRect(50, 40, 60, 22), true), 5);
    EXPECT_GT(textPixels(cCanvas, QRect(100, 40, 80, 22), true), 5);
    // Labels stand above their base lines, so no cyan shows from row 64 down.
    EXPECT_EQ(0, textPixels(cCanvas, QRect(0, 64, 200, 76), true));
}

TEST_F(VectorJob, LineLengthsAreMeasuredInTheView)
{
    m_cStore->getParamLines(1)->addLine({10, 20, 16, 28});
    // Under scale 2 and offset (10, 20), the line (10, 20)-(16, 28) becomes (0, 0)-(3, 4), so its
    // length is 5 view pixels rather than 10 and its label sits at (1, 2).
    setMapping(0, 2.0f, 2.0f, 10, 20);
    auto pcJob = make<Drawing::LinesDrawingOpt>(
        QStringLiteral("<DataType>4</DataType><DataID>1</DataID><Config><DspLen>1</DspLen></Config>"));
    EXPECT_EQ(TextList({{QPoint(1, 2), "5.00"}}), texts(pcJob->getTextItems()));
    // Turning lengths off empties getTextItems without the job being parsed again.
    pcJob->setDisplayLength(false);
    EXPECT_TRUE(pcJob->getTextItems().isEmpty());
    // Without lengths nothing cyan-like appears: the default colour is black,
    // the label would be white.
    pcJob->setColor(kRed);
    QImage cCanvas = canvas(20, 20);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    // (0, 0) is the mapped start of the line, now drawn in red.
    EXPECT_EQ(qRgb(255, 0, 0), px(cCanvas, 0, 0));
    EXPECT_EQ(0, textPixels(cCanvas, cCanvas.rect(), true));
}

TEST_F(VectorJob, PolygonOutlinesAndSignedAreas)
{
    ParamPolys* pcPolys = m_cStore->getParamPolys(1);
    ParamPolys::Poly cTwo;
    cTwo.verts = {{5, 5}, {50, 5}};
    pcPolys->addPoly(cTwo);
    ParamPolys::Poly cSquare;
    cSquare.verts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    pcPolys->addPoly(cSquare);
    ParamPolys::Poly cBack;
    cBack.verts = {{40, 40}, {40, 50}, {50, 50}, {50, 40}};
    pcPolys->addPoly(cBack);
    ParamPolys::Poly cTriangle;
    cTriangle.verts = {{60, 20}, {90, 20}, {60, 50}};
    pcPolys->addPoly(cTriangle);

    auto pcJob = make<Drawing::PolysDrawingOpt>(QStringLiteral("<DataType>5</DataType><DataID>1</DataID>"
                                                               "<Config><BorderSize>1</BorderSize>"
                                                               "<BorderColor>%1</BorderColor>"
                                                               "<DspArea>1</DspArea></Config>")
                                                    .arg(kRed));
    // Signed areas: 100 for the square, -100 for the same square traced the other way, and 450 for
    // the triangle with two 30-pixel legs. Each label sits at the vertex mean, for the triangle
    // ((60 + 90 + 60) / 3, (20 + 20 + 50) / 3) = (70, 30); the two-vertex polygon gets no label.
    EXPECT_EQ(TextList({{QPoint(5, 5), "100.00"}, {QPoint(45, 45), "-100.00"}, {QPoint(70, 30), "450.00"}}),
              texts(pcJob->getTextItems()));

    // Labels are turned off, so only the outlines reach the canvas.
    pcJob->setDisplayArea(false);
    QImage cCanvas = canvas(100, 60);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    const QRgb r = qRgb(255, 0, 0);
    // The two-vertex polygon is skipped.
    EXPECT_EQ(kBack, px(cCanvas, 30, 5));
    // The triangle is closed: all three edges.
    EXPECT_EQ(r, px(cCanvas, 75, 20));
    EXPECT_EQ(r, px(cCanvas, 60, 35));
    EXPECT_EQ(r, px(cCanvas, 75, 35));
    // (66, 30) lies inside the triangle, which is outlined but not filled.
    EXPECT_EQ(kBack, px(cCanvas, 66, 30));
    // The square's four sides.
    EXPECT_EQ(r, px(cCanvas, 5, 0));
    EXPECT_EQ(r, px(cCanvas, 10, 5));
    EXPECT_EQ(r, px(cCanvas, 5, 10));
    EXPECT_EQ(r, px(cCanvas, 0, 5));
    EXPECT_EQ(kBack, px(cCanvas, 5, 5));
}

TEST_F(VectorJob, PolygonAreaLabelsAreDrawnInCyan)
{
    ParamPolys::Poly cBig;
    cBig.verts = {{10, 10}, {110, 10}, {110, 90}, {10, 90}};
    m_cStore->getParamPolys(1)->addPoly(cBig);
    auto pcJob = make<Drawing::PolysDrawingOpt>(QStringLiteral("<DataType>5</DataType><DataID>1</DataID>"
                                                               "<Config><BorderColor>%1</BorderColor>"
                                                               "<DspArea>1</DspArea></Config>")
                                                    .arg(kRed));
    // The 100 x 80 square has area 8000, and its label sits at its centre (60, 50).
    EXPECT_EQ(TextList({{QPoint(60, 50), "8000.00"}}), texts(pcJob->getTextItems()));
    QImage cCanvas = canvas(140, 100);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    EXPECT_EQ(qRgb(255, 0, 0), px(cCanvas, 10, 50));
    EXPECT_GT(textPixels(cCanvas, QRect(60, 30, 60, 22), true), 5);
    // No cyan below row 55, because the label stands above its base line at row 50.
    EXPECT_EQ(0, textPixels(cCanvas, QRect(0, 55, 140, 45), true));
}

TEST_F(VectorJob, TriangleAndPolygonAreas)
{
    struct Case
    {
        float a[6];
        float fArea;
    };
    const Case acCases[] = {
        {{0, 0, 4, 0, 0, 3}, 6.0f},
        {{0, 0, 0, 3, 4, 0}, -6.0f},
        {{0, 0, 10, 0, 10, 10}, 50.0f},
        // Degenerate: the product stays at (or near) 0 and is returned unrooted.
        {{0, 0, 5, 5, 10, 10}, 0.0f},
    };
    for (const Case& c : acCases)
    {
        float a[6];
        std::copy(c.a, c.a + 6, a);
        // c.a is const inside the loop, so its vertices are first copied into a writable array for
        // the pointer arguments.
        EXPECT_NEAR(c.fArea, Drawing::PolysDrawingOpt::getTriangleArea2D(a, a + 2, a + 4), 1e-3);
    }
    float afSquare[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_NEAR(100.0f, Drawing::PolysDrawingOpt::getPolyArea2D(afSquare, 4), 1e-3);
    // With fewer than three vertices the area is exactly zero, including when there are none.
    EXPECT_EQ(0.0f, Drawing::PolysDrawingOpt::getPolyArea2D(afSquare, 2));
    EXPECT_EQ(0.0f, Drawing::PolysDrawingOpt::getPolyArea2D(afSquare, 0));
}

TEST_F(VectorJob, AreasDrawRectanglesSeedsAndTheValueName)
{
    ParamAreas* pcAreas = m_cStore->getParamAreas(1);
    pcAreas->setName(QStringLiteral("Blob"));
    // size, max y, min y, min x, max x, seed
    pcAreas->addArea({100, {60, 20, 10, 70}, 40, 40});
    pcAreas->addArea({5, {95, 80, 100, 150}, 120, 88});
    auto pcJob = make<Drawing::AreasDrawingOpt>(
        QStringLiteral("<DataType>6</DataType><DataID>1</DataID><Config><DspArea>1</DspArea><Color>%1</Color>"
                       "</Config>")
            .arg(kRed));
    // Names sit at (min x + 3, max y - 3): (10 + 3, 60 - 3) = (13, 57) for the first area and
    // (103, 92) for the second.
    EXPECT_EQ(TextList({{QPoint(13, 57), "Blob"}, {QPoint(103, 92), "Blob"}}), texts(pcJob->getTextItems()));

    pcJob->setDisplayArea(false);
    QImage cCanvas = canvas(160, 100);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    const QRgb r = qRgb(255, 0, 0);
    // These are the midpoints of the four sides of the first rectangle, which spans x 10..70 and y
    // 20..60.
    EXPECT_EQ(r, px(cCanvas, 40, 20));
    EXPECT_EQ(r, px(cCanvas, 40, 60));
    EXPECT_EQ(r, px(cCanvas, 10, 40));
    EXPECT_EQ(r, px(cCanvas, 70, 40));
    // A cross of 7 pixels each way at the seed.
    EXPECT_EQ(7, count(cCanvas, QRect(30, 40, 21, 1), r));
    EXPECT_EQ(7, count(cCanvas, QRect(40, 30, 1, 21), r));
    // (44, 40) lies just past the three-pixel arm of the cross at (40, 40).
    EXPECT_EQ(kBack, px(cCanvas, 44, 40));
    // (120, 85) is the top end of the cross at the second seed, (120, 88).
    EXPECT_EQ(r, px(cCanvas, 120, 85));

    // With names: cyan text above-right of each lower-left corner.
    pcJob->setDisplayArea(true);
    QImage cNamed = canvas(160, 100);
    pcJob->draw(&cNamed, pcJob->m_pcRAZ);
    EXPECT_GT(textPixels(cNamed, QRect(13, 38, 50, 20), true), 5);
    EXPECT_GT(textPixels(cNamed, QRect(103, 73, 57, 20), true), 5);
}

TEST_F(VectorJob, TextsStackTwentyTwoPixelsApart)
{
    ParamStrings* pcStrings = m_cStore->getParamStrings(1);
    pcStrings->addString(QStringLiteral("ABC"));
    pcStrings->addString(QString());
    pcStrings->addString(QString::fromUtf8("结果 OK"));
    // Scale 2 halves the position, so x 20 becomes 10; the lines fall at 17, 39 (the empty text)
    // and 61.
    setMapping(0, 2.0f, 2.0f, 0, 0);
    auto pcJob = make<Drawing::StringsDrawingOpt>(QStringLiteral("<DataType>7</DataType><DataID>1</DataID>"
                                                                 "<Config><Color>%1</Color><Pos>20,10</Pos>"
                                                                 "<FontSize>12</FontSize></Config>")
                                                      .arg(kRed));
    // Base lines at y0 = 10 / 2 + 12 = 17, then every 22 pixels; the empty
    // text keeps its line.
    EXPECT_EQ(TextList({{QPoint(10, 17), "ABC"}, {QPoint(10, 61), QString::fromUtf8("结果 OK")}}),
              texts(pcJob->getTextItems()));

    QImage cCanvas = canvas(120, 80);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    // The first line's red lies above its base line at 17, and rows 20 to 44 of the empty second
    // line stay free of red.
    EXPECT_GT(textPixels(cCanvas, QRect(10, 3, 60, 16), false), 5);
    EXPECT_EQ(0, textPixels(cCanvas, QRect(0, 20, 120, 25), false));
    EXPECT_GT(textPixels(cCanvas, QRect(10, 47, 100, 16), false), 5);
    // Texts start at x 10, so nothing red lies to the left of column 9.
    EXPECT_EQ(0, textPixels(cCanvas, QRect(0, 0, 9, 80), false));
}

TEST_F(VectorJob, SmallFontSizesBecomeFive)
{
    m_cStore->getParamStrings(1)->addString(QStringLiteral("x"));
    m_cStore->getParamStrings(1)->addString(QStringLiteral("y"));
    auto pcJob = make<Drawing::StringsDrawingOpt>(
        QStringLiteral("<DataType>7</DataType><DataID>1</DataID><Config><Pos>3,4</Pos><FontSize>0</FontSize>"
                       "</Config>"));
    EXPECT_EQ(0, pcJob->getFontSize());
    // The lines already use size 5: the first base line is 4 + 5 = 9 and the next comes 5 + 10 =
    // 15 lower, just as 22 = 12 + 10 in the previous test. The stored size stays 0 until draw
    // raises it.
    EXPECT_EQ(TextList({{QPoint(3, 9), "x"}, {QPoint(3, 24), "y"}}), texts(pcJob->getTextItems()));
    QImage cCanvas = canvas(20, 30);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
    EXPECT_EQ(5, pcJob->getFontSize());
}

TEST_F(VectorJob, LongTextsAreCutAt1023Bytes)
{
    m_cStore->getParamStrings(1)->addString(QString(2000, QLatin1Char('a')));
    auto pcJob = make<Drawing::StringsDrawingOpt>(QStringLiteral("<DataType>7</DataType><DataID>1</DataID>"));
    const QVector<Drawing::TextItem> vec = pcJob->getTextItems();
    ASSERT_EQ(1, vec.size());
    // Each 'a' is one byte in UTF-8, so the 1023-byte cut leaves 1023 characters.
    EXPECT_EQ(1023, vec.at(0).m_strText.size());
    QImage cCanvas = canvas(50, 50);
    pcJob->draw(&cCanvas, pcJob->m_pcRAZ);
}

TEST_F(VectorJob, EmptyOrMissingValuesDrawNothing)
{
    // Id 1 exists only as an empty point list and id 99 not at all; for each kind from 3 to 7 and
    // either id, all 100 pixels of the 10 x 10 canvas must keep their fill.
    m_cStore->getParamPoints(1);
    for (int nKind = 3; nKind <= 7; ++nKind)
        for (int nID : {1, 99})
        {
            // Parsed directly rather than through make, so the test does not set m_pcRAZ and
            // passes the store to draw instead.
            std::unique_ptr<Drawing::DrawingOpt> pcDO(Drawing::parseConfigString(
                QStringLiteral("<DataType>%1</DataType><DataID>%2</DataID><Config><Size>3</Size><Color>-1</Color>"
                               "<BorderColor>-1</BorderColor><DspLen>1</DspLen><DspArea>1</DspArea></Config>")
                    .arg(nKind)
                    .arg(nID),
                m_cStore.m_pcRAZ));
            ASSERT_NE(nullptr, pcDO);
            QImage cCanvas = canvas(10, 10, qRgb(1, 2, 3));
            pcDO->draw(&cCanvas, m_cStore.m_pcRAZ);
            EXPECT_EQ(100, count(cCanvas, cCanvas.rect(), qRgb(1, 2, 3))) << nKind << " " << nID;
        }
}

TEST_F(VectorJob, NullCanvasOrStoreDrawsNothing)
{
    m_cStore->getParamLines(1)->addLine({0, 0, 9, 9});
    auto pcJob = make<Drawing::LinesDrawingOpt>(
        QStringLiteral("<DataType>4</DataType><DataID>1</DataID><Config><Color>-1</Color></Config>"));
    QImage cCanvas = canvas(10, 10);
    pcJob->draw(&cCanvas, nullptr);
    pcJob->draw(nullptr, m_cStore.m_pcRAZ);
    // Both calls draw nothing, so all 100 pixels stay black.
    EXPECT_EQ(100, count(cCanvas, cCanvas.rect(), kBack));
}

// The jobs show the value of the moment the step ran: later changes to the
// store, and its deletion, do not reach them.
TEST_F(VectorJob, JobsDrawnAfterTheStoreChangedOrIsGone)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    // View 1 is added so runStep can queue its jobs there; it is removed once they have been taken
    // out.
    pcGF->addView(1, 64, 64);
    m_cStore->getParamPoints(1)->addPoint({5, 5});
    m_cStore->getParamLines(2)->addLine({0, 10, 63, 10});
    ParamPolys::Poly cPoly;
    cPoly.verts = {{20, 20}, {40, 20}, {40, 40}};
    m_cStore->getParamPolys(3)->addPoly(cPoly);
    m_cStore->getParamAreas(4)->addArea({1, {60, 50, 50, 60}, 55, 55});
    m_cStore->getParamStrings(5)->addString(QStringLiteral("T"));
    // Kinds 3 to 7 read ids 1 to 5 (kind minus 2), one job each; Color and BorderColor both get
    // red, and Pos places the text.
    for (int nKind = 3; nKind <= 7; ++nKind)
        runStep(QStringLiteral("<View>1</View><DataType>%1</DataType><DataID>%2</DataID>"
                               "<Config><Color>%3</Color><BorderColor>%3</BorderColor><Pos>2,30</Pos></Config>")
                    .arg(nKind)
                    .arg(nKind - 2)
                    .arg(kRed),
                m_cStore.m_pcRAZ);
    // Changed, then gone.
    ParamPoints::Point cMoved = {10, 50};
    m_cStore->getParamPoints(1)->setPoint(cMoved, 0);
    m_cStore->removeParamLines(2);
    m_cStore.drop();

    QList<Drawing::DrawingOpt*> lst = takeAll(1);
    ASSERT_EQ(5, lst.size());
    QImage cCanvas = canvas(64, 64);
    for (Drawing::DrawingOpt* pcDO : lst)
    {
        // Each job still holds a non-null m_pcRAZ after the store was dropped, and that is what
        // draw receives.
        EXPECT_NE(nullptr, pcDO->m_pcRAZ);
        pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
    }
    qDeleteAll(lst);
    pcGF->removeView(1);

    const QRgb r = qRgb(255, 0, 0);
    // (5, 5), where the point was when the step ran, is red, while (10, 50), where it was moved
    // afterwards, stays black.
    EXPECT_EQ(r, px(cCanvas, 5, 5));
    EXPECT_EQ(kBack, px(cCanvas, 10, 50));
    // (40, 10) is on the line that was later removed from the store, and (30, 20) is on the
    // polygon's top edge.
    EXPECT_EQ(r, px(cCanvas, 40, 10));
    EXPECT_EQ(r, px(cCanvas, 30, 20));
    // (55, 50) is on the area rectangle's top edge, which spans x 50..60 at y 50.
    EXPECT_EQ(r, px(cCanvas, 55, 50));
    // A threshold of 2 is enough for the single letter drawn at Pos (2, 30).
    EXPECT_GT(textPixels(cCanvas, QRect(2, 30, 20, 14), false), 2);
}

} // namespace
