// The border grasping canvas: the region placed with three clicks as a
// turned rectangle or a ring sector, the sweep flipped by a right click, the
// scan-line counts kept within their limits, the zoom, regions set from
// records, and what it paints.

#include "EdgeGripDialogUtil.h"

#include <cmath>
#include <memory>

#include <QImage>

#include "CanvasShot.h"

using namespace gripdlg;

namespace
{

class EdgeGripCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pForm.reset(new Form);
        QImage cPicture(400, 300, QImage::Format_Indexed8);
        cPicture.fill(128);
        m_pForm->setBackImage(cPicture);
        m_pForm->show();
        m_pForm->grab(); // sized to the picture
    }
    void click(QPoint p, Qt::MouseButton eButton = Qt::LeftButton)
    {
        QTest::mouseMove(m_pForm.get(), p);
        QTest::mouseClick(m_pForm.get(), eButton, Qt::NoModifier, p);
    }
    void clicks(std::initializer_list<QPoint> lst)
    {
        for (QPoint p : lst)
            click(p);
    }
    static QString lineText(const Form::LineROI& r)
    {
        return QString::asprintf("%d,%d,%d,%d,%.4f", r.nLeft, r.nTop, r.nRight, r.nBottom,
                                 static_cast<double>(r.fAngle));
    }
    // Pixels of the shot in a colour (pure red, green, blue or yellow).
    static int count(const QImage& c, QRgb v, const QRect& cArea = QRect())
    {
        const QRect r = cArea.isNull() ? c.rect() : cArea.intersected(c.rect());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (c.pixel(x, y) & 0xFFFFFF) == (v & 0xFFFFFF);
        return n;
    }

    std::unique_ptr<Form> m_pForm;
};

const QRgb s_uRed = qRgb(255, 0, 0), s_uGreen = qRgb(0, 255, 0), s_uBlue = qRgb(0, 0, 255);

} // namespace

// Line type: A and B the first edge, C its extent; the third click makes the
// rectangle whole. Degenerate clicks leave an empty rectangle.
TEST_F(EdgeGripCanvas, ThreeClicksPlaceTheRectangle)
{
    struct Case
    {
        const char* pchWhat;
        QPoint a, b, c;
        QString strROI;
        QPoint cA, cB, cC; // the points after the third click
    };
    const Case aCases[] = {
        {"level", {10, 10}, {110, 10}, {10, 40}, "10,10,109,39,0.0000", {10, 10}, {110, 10}, {10, 40}},
        // The points become the rectangle's corners: A its top left.
        {"C above the edge", {10, 60}, {110, 60}, {30, 20}, "10,20,109,59,0.0000", {10, 20}, {110, 20}, {10, 60}},
        {"upright", {50, 10}, {50, 90}, {20, 10}, "-5,35,74,64,90.0001", {50, 10}, {50, 90}, {20, 10}},
        // C on the line through A and B: no height.
        {"C on the edge", {10, 10}, {110, 10}, {60, 10}, "10,10,109,9,0.0000", {10, 10}, {110, 10}, {10, 10}},
        // B on A: no edge, every point to the origin.
        {"B on A", {30, 30}, {30, 30}, {60, 80}, "0,0,-1,-1,0.0000", {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        m_pForm.reset(new Form);
        m_pForm->show();
        m_pForm->setDrawingROI(true);
        clicks({c.a, c.b, c.c});
        EXPECT_EQ(m_pForm->state(), 3);
        EXPECT_EQ(lineText(m_pForm->getLineROI()), c.strROI);
        EXPECT_EQ(m_pForm->pointA().toPoint(), c.cA);
        EXPECT_EQ(m_pForm->pointB().toPoint(), c.cB);
        EXPECT_EQ(m_pForm->pointC().toPoint(), c.cC);
    }
}

// Circle type: centre, start radius, end radius; the sweep is the measured
// one until a right click turns it the other way round (6.28 apart), and a
// second right click turns it back. Without drawing a right click does
// nothing.
TEST_F(EdgeGripCanvas, RingSectorAndItsSweep)
{
    m_pForm->setBorderType(1);
    m_pForm->setDrawingROI(true);
    clicks({{100, 100}, {150, 100}, {100, 180}});
    Form::CircleROI c = m_pForm->getCircleROI();
    EXPECT_EQ(c.nCenterX, 100);
    EXPECT_EQ(c.nCenterY, 100);
    EXPECT_FLOAT_EQ(c.fStartRadius, 50.0f);
    EXPECT_FLOAT_EQ(c.fEndRadius, 80.0f);
    EXPECT_FLOAT_EQ(c.fStartAngle, 0.0f);
    EXPECT_NEAR(c.fEndAngle, 1.5708f, 1e-4);

    click({300, 250}, Qt::RightButton);
    EXPECT_FALSE(m_pForm->sweepAsDrawn());
    EXPECT_NEAR(m_pForm->getCircleROI().fEndAngle, 1.5708f - 6.28f, 1e-4);
    EXPECT_EQ(m_pForm->state(), 3);
    click({300, 250}, Qt::RightButton);
    EXPECT_NEAR(m_pForm->getCircleROI().fEndAngle, 1.5708f, 1e-4);

    m_pForm->setDrawingROI(false);
    click({300, 250}, Qt::RightButton);
    EXPECT_TRUE(m_pForm->sweepAsDrawn());
    EXPECT_NEAR(m_pForm->getCircleROI().fEndAngle, 1.5708f, 1e-4);

    // A sector the other way round from the start: a right click before the
    // third point.
    m_pForm->setDrawingROI(true);
    clicks({{100, 100}, {150, 100}});
    click({0, 0}, Qt::RightButton);
    click({100, 180});
    EXPECT_NEAR(m_pForm->getCircleROI().fEndAngle, 1.5708f - 6.28f, 1e-4);
}

// A new region's first click puts both A and B on the point; until then the
// region half placed reads as no region.
TEST_F(EdgeGripCanvas, NewRegionStartsAtItsFirstClick)
{
    m_pForm->setDrawingROI(true);
    clicks({{10, 10}, {110, 10}, {10, 40}});
    QTest::mouseClick(m_pForm.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(m_pForm->state(), 1);
    EXPECT_EQ(m_pForm->pointA().toPoint(), QPoint(200, 150));
    EXPECT_EQ(m_pForm->pointB().toPoint(), QPoint(200, 150));
    EXPECT_EQ(lineText(m_pForm->getLineROI()), QString("0,0,-1,-1,0.0000"));
    m_pForm->setBorderType(2);
    EXPECT_FLOAT_EQ(m_pForm->getCircleROI().fEndRadius, 0.0f);
}

// Counts within 1..500 groups and 1..10 lines a group; each change makes the
// point buffer anew with every coordinate at -1.
TEST_F(EdgeGripCanvas, GroupCountsKeptWithinLimits)
{
    struct Case
    {
        int nGroups, nLines;
        int nKeptGroups, nKeptLines;
    } aCases[] = {{0, 1, 1, 1}, {900, 1, 500, 1}, {20, 15, 20, 10}, {-3, 0, 1, 1}, {500, 10, 500, 10}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.nGroups);
        std::fill(m_pForm->getVertsBuff(), m_pForm->getVertsBuff() + 2 * m_pForm->pointPairs(), 5.0f);
        m_pForm->setGroupNum(c.nGroups);
        m_pForm->setDetectLineNumPerGroup(c.nLines);
        EXPECT_EQ(m_pForm->getGroupNum(), c.nKeptGroups);
        EXPECT_EQ(m_pForm->getDetectLineNumPerGroup(), c.nKeptLines);
        ASSERT_EQ(m_pForm->pointPairs(), c.nKeptGroups * c.nKeptLines);
        const float* pf = m_pForm->getVertsBuff();
        EXPECT_EQ(std::count(pf, pf + 2 * m_pForm->pointPairs(), -1.0f), 2 * m_pForm->pointPairs());
    }
}

// Clicks are picture pixels: the view position divided by the zoom; a zoom
// of 0.01 or less is ignored; a region stays on its picture pixels when the
// zoom changes.
TEST_F(EdgeGripCanvas, ClicksAreTakenInPicturePixels)
{
    m_pForm->setImgRatio(0.5f);
    m_pForm->setImgRatio(0.005f);
    EXPECT_FLOAT_EQ(m_pForm->imgRatio(), 0.5f);
    m_pForm->setDrawingROI(true);
    click({101, 51});
    EXPECT_EQ(m_pForm->pointA().toPoint(), QPoint(202, 102));
    clicks({{151, 51}, {101, 71}});
    const QString strAtHalf = lineText(m_pForm->getLineROI());
    EXPECT_EQ(strAtHalf, QString("202,102,301,141,0.0000"));
    m_pForm->setImgRatio(0.8f);
    EXPECT_EQ(lineText(m_pForm->getLineROI()), strAtHalf);
}

// A region set from a record reads back as that record whatever rounding
// its points took; a record whose sweep runs the other way round than its
// points' angles clears the sweep flag; the mouse makes a new region.
TEST_F(EdgeGripCanvas, RecordsReadBackAsSet)
{
    Form::LineROI stLine;
    stLine.nLeft = 10;
    stLine.nTop = 20;
    stLine.nRight = 109;
    stLine.nBottom = 49;
    stLine.fAngle = 15.0f;
    m_pForm->setLineROI(stLine);
    EXPECT_EQ(m_pForm->state(), 3);
    EXPECT_EQ(lineText(m_pForm->getLineROI()), QString("10,20,109,49,15.0000"));

    Form::CircleROI stRing;
    stRing.nCenterX = 150;
    stRing.nCenterY = 120;
    stRing.fStartRadius = 30.5f;
    stRing.fEndRadius = 70.25f;
    stRing.fStartAngle = 0.5f;
    stRing.fEndAngle = 0.5f - 4.0f; // the long way round
    m_pForm->setCircleROI(stRing);
    EXPECT_FALSE(m_pForm->sweepAsDrawn());
    const Form::CircleROI c = m_pForm->getCircleROI();
    EXPECT_EQ(QString::asprintf("%d,%d,%.2f,%.2f,%.2f,%.2f", c.nCenterX, c.nCenterY, double(c.fStartRadius),
                                double(c.fEndRadius), double(c.fStartAngle), double(c.fEndAngle)),
              QString("150,120,30.50,70.25,0.50,-3.50"));

    m_pForm->setDrawingROI(true);
    clicks({{10, 10}, {110, 10}, {10, 40}});
    EXPECT_EQ(lineText(m_pForm->getLineROI()), QString("10,10,109,39,0.0000"));
}

// A fresh canvas paints the picture only; a rectangle paints its scan lines
// in red and green bands; the points a preview found are painted yellow
// (the first) and blue; the fitted shapes in blue, and none without a fit.
TEST_F(EdgeGripCanvas, PaintsRegionPointsAndFit)
{
    QImage cShot = canvasShot(m_pForm.get());
    EXPECT_EQ(cShot.size(), QSize(400, 300));
    EXPECT_EQ(count(cShot, qRgb(128, 128, 128)), 400 * 300);

    m_pForm->setGroupNum(2);
    m_pForm->setDrawingROI(true);
    clicks({{20, 20}, {220, 20}, {20, 120}});
    cShot = canvasShot(m_pForm.get());
    // Group 0 (red) fills the upper band, group 1 (green) the lower one.
    EXPECT_GT(count(cShot, s_uRed, QRect(30, 40, 150, 30)), 100);
    EXPECT_EQ(count(cShot, s_uGreen, QRect(30, 40, 150, 30)), 0);
    EXPECT_GT(count(cShot, s_uGreen, QRect(30, 90, 150, 30)), 100);

    float* pf = m_pForm->getVertsBuff();
    pf[0] = 300;
    pf[1] = 200; // yellow
    pf[2] = 340;
    pf[3] = 200; // blue
    float* pfLine = m_pForm->getLineInfo();
    pfLine[0] = 250, pfLine[1] = 250, pfLine[2] = 390, pfLine[3] = 250;
    cShot = canvasShot(m_pForm.get());
    EXPECT_GT(count(cShot, qRgb(255, 255, 0), QRect(296, 196, 9, 9)), 4);
    EXPECT_GT(count(cShot, s_uBlue, QRect(336, 196, 9, 9)), 4);
    EXPECT_GT(count(cShot, s_uBlue, QRect(250, 249, 140, 3)), 100);

    struct Case
    {
        const char* pchWhat;
        int nType;
        bool bFit;
    } aCases[] = {{"line, none", 0, false}, {"circle", 1, true}, {"circle, none", 1, false},
                  {"ellipse", 2, true},     {"ellipse, none", 2, false}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        m_pForm->setBorderType(c.nType);
        std::fill(pf, pf + 2 * m_pForm->pointPairs(), -1.0f);
        pfLine[0] = c.bFit ? 250 : -1;
        float* pfCircle = m_pForm->getCircleInfo();
        pfCircle[0] = 300, pfCircle[1] = 200, pfCircle[2] = c.bFit ? 40 : 0;
        float* pfEllipse = m_pForm->getEllipseInfo();
        pfEllipse[0] = 300, pfEllipse[1] = 200, pfEllipse[2] = c.bFit ? 40 : 0, pfEllipse[3] = 80;
        pfEllipse[4] = 0;
        cShot = canvasShot(m_pForm.get());
        // The circle of radius 40 and the ellipse of full axes 40 x 80 both
        // cross the row y = 200 at x = 260 (ellipse: 280).
        const int nBlue = count(cShot, s_uBlue, QRect(255, 150, 100, 100));
        if (c.bFit)
            EXPECT_GT(nBlue, 100);
        else
            EXPECT_EQ(nBlue, 0);
    }
}
