// The kit's canvases offscreen: the picture canvas's two rectangles in drag
// order, the ROI-list canvas's masks, marks and dragged corner, and the
// rotated-rectangle canvas's clicks, read-back, scan arrows and limits. Paint
// checks on grab().

#include "KitTestUtil.h"

#include <QSignalSpy>

using namespace kittest;

namespace
{
const QRgb gRed = qRgb(255, 0, 0);
const QRgb gGreen = qRgb(0, 255, 0);
const QRgb gBlue = qRgb(0, 0, 255);
} // namespace

// ---- PictureCanvas ----------------------------------------------------------

TEST(PictureCanvasKit, TwoRectanglesInDragOrder)
{
    PictureCanvas cCanvas;
    QImage cGray = grayImage(200, 100, 128);
    cCanvas.setBackImage(cGray);
    cCanvas.setKeepDragOrder(true);
    cCanvas.setRectNum(2);
    cCanvas.show();
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(0, 0), QPoint(0, 0)));
    // Which rectangle 0: a drag draws nothing.
    drag(&cCanvas, QPoint(10, 10), QPoint(40, 30));
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(0, 0), QPoint(0, 0)));
    cCanvas.setDrawingWhichROI(1);
    QSignalSpy cSpy(&cCanvas, &PictureCanvas::roiDrawn);
    drag(&cCanvas, QPoint(10, 10), QPoint(40, 30));
    cCanvas.setDrawingWhichROI(2);
    drag(&cCanvas, QPoint(100, 50), QPoint(150, 80));
    EXPECT_EQ(cSpy.count(), 2);
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(10, 10), QPoint(40, 30)));
    EXPECT_EQ(cCanvas.getROI2(), QRect(QPoint(100, 50), QPoint(150, 80)));
    QImage c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(25, 10), gRed);
    EXPECT_EQ(c.pixel(125, 50), gGreen);
    EXPECT_EQ(c.pixel(125, 60), qRgb(128, 128, 128));
    // One rectangle painted only.
    cCanvas.setRectNum(1);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(25, 10), gRed);
    EXPECT_EQ(c.pixel(125, 50), qRgb(128, 128, 128));
    // Drawing disabled: the mouse is ignored.
    cCanvas.disableDrawing(true);
    cCanvas.setDrawingWhichROI(1);
    drag(&cCanvas, QPoint(60, 60), QPoint(70, 70));
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(10, 10), QPoint(40, 30)));
    // The press sets the first corner; the second stays until a move.
    cCanvas.disableDrawing(false);
    QTest::mousePress(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(5, 6), QPoint(40, 30)));
    QTest::mouseRelease(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
}

// Asked to, a press starts an empty rectangle (second corner one pixel above
// and left of the first): nothing is painted and nothing usable is left
// until the mouse moves.
TEST(PictureCanvasKit, PressStartsAnEmptyRectangleWhenAsked)
{
    PictureCanvas cCanvas;
    QImage cGray = grayImage(200, 100, 128);
    cCanvas.setBackImage(cGray);
    cCanvas.setKeepDragOrder(true);
    cCanvas.setPressStartsEmpty(true);
    cCanvas.setDrawingWhichROI(1);
    cCanvas.setImgRatio(0.5f);
    cCanvas.show();
    drag(&cCanvas, QPoint(10, 10), QPoint(40, 30));
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(20, 20), QPoint(80, 60)));
    EXPECT_EQ(painted(&cCanvas).pixel(25, 10), gRed);
    QTest::mousePress(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(10, 12), QPoint(9, 11)));
    EXPECT_FALSE(PictureCanvas::usableRect(cCanvas.getROI1()));
    const QImage c = painted(&cCanvas);
    for (const QPoint& p : {QPoint(25, 10), QPoint(10, 20), QPoint(5, 6), QPoint(4, 5)})
        EXPECT_EQ(c.pixel(p), qRgb(128, 128, 128)) << p.x() << "," << p.y();
    QTest::mouseRelease(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
}

// Asked to, the dragged corner is held inside the picture in either way of
// drawing (at zoom 0.5 the 200 x 100 picture is 100 x 50 view pixels).
TEST(PictureCanvasKit, DraggedCornerHeldInsideThePictureWhenAsked)
{
    PictureCanvas cCanvas;
    QImage cGray = grayImage(200, 100, 128);
    cCanvas.setBackImage(cGray);
    cCanvas.setImgRatio(0.5f);
    cCanvas.setDrawROI(true);
    cCanvas.show();
    drag(&cCanvas, QPoint(10, 10), QPoint(130, 70));
    EXPECT_EQ(cCanvas.getROI(), QRect(QPoint(20, 20), QPoint(260, 140)));
    cCanvas.setClampToPicture(true);
    drag(&cCanvas, QPoint(10, 10), QPoint(130, 70));
    EXPECT_EQ(cCanvas.getROI(), QRect(QPoint(20, 20), QPoint(199, 99)));
    cCanvas.setKeepDragOrder(true);
    cCanvas.setDrawingWhichROI(1);
    drag(&cCanvas, QPoint(90, 5), QPoint(101, 40));
    EXPECT_EQ(cCanvas.getROI1(), QRect(QPoint(180, 10), QPoint(199, 80)));
}

TEST(PictureCanvasKit, ViewAndPicturePixels)
{
    PictureCanvas cCanvas;
    cCanvas.setImgRatio(0.3f);
    EXPECT_EQ(cCanvas.toPicture(QPoint(10, 60)), QPoint(33, 199));
    EXPECT_EQ(cCanvas.toView(QRect(QPoint(33, 199), QPoint(100, 200))), QRect(QPoint(9, 59), QPoint(30, 60)));
    cCanvas.setImgRatio(0.01f);
    EXPECT_FLOAT_EQ(cCanvas.imgRatio(), 0.3f);
}

// The picture pixels the view pixels of a drawn rectangle show: below zoom 1
// a view pixel shows several, and the far corners reach to the last of them;
// at zoom 1 and above the rectangle itself. One dragged back stays as it is.
TEST(PictureCanvasKit, AreaADrawnRectangleCovers)
{
    const struct Case
    {
        float fZoom;
        QRect cDrawn, cCovered;
    } aCases[] = {
        {0.5f, QRect(QPoint(40, 20), QPoint(118, 98)), QRect(QPoint(40, 20), QPoint(119, 99))},
        {2.0f, QRect(QPoint(10, 5), QPoint(29, 24)), QRect(QPoint(10, 5), QPoint(29, 24))},
        {1.0f, QRect(QPoint(10, 5), QPoint(29, 24)), QRect(QPoint(10, 5), QPoint(29, 24))},
        {0.3f, QRect(QPoint(66, 33), QPoint(196, 163)), QRect(QPoint(66, 33), QPoint(198, 165))},
        {0.1f, QRect(QPoint(200, 100), QPoint(590, 490)), QRect(QPoint(200, 100), QPoint(599, 499))},
        {0.5f, QRect(QPoint(80, 80), QPoint(20, 20)), QRect(QPoint(80, 80), QPoint(20, 20))},
        {0.5f, QRect(QPoint(4, 6), QPoint(4, 6)), QRect(QPoint(4, 6), QPoint(5, 7))},
    };
    PictureCanvas cCanvas;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fZoom);
        cCanvas.setImgRatio(c.fZoom);
        EXPECT_EQ(cCanvas.coveredArea(c.cDrawn), c.cCovered);
    }
}

// ---- RoiListCanvas ----------------------------------------------------------

TEST(RoiListCanvasKit, BlackMaskPixelsFromAQImageMask)
{
    RoiListCanvas cCanvas;
    QImage cPicture = grayImage(7, 5, 200); // a width that is not a multiple of 4
    cCanvas.setBackImage(cPicture);
    QImage cMask = grayImage(7, 5, 255);
    cMask.scanLine(2)[3] = 0;
    cMask.scanLine(4)[6] = 0;
    QImage cRgb(7, 5, QImage::Format_RGB888);
    EXPECT_FALSE(cCanvas.setMaskImage(cRgb));
    QImage cOther = grayImage(8, 5, 0);
    EXPECT_FALSE(cCanvas.setMaskImage(cOther));
    QImage c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(3, 2), qRgb(200, 200, 200));
    ASSERT_TRUE(cCanvas.setMaskImage(cMask));
    c = painted(&cCanvas);
    EXPECT_EQ(cCanvas.size(), QSize(7, 5));
    EXPECT_EQ(c.pixel(3, 2), qRgb(0, 0, 0));
    EXPECT_EQ(c.pixel(6, 4), qRgb(0, 0, 0));
    EXPECT_EQ(c.pixel(4, 2), qRgb(200, 200, 200));
    cCanvas.removeMaskImage();
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(3, 2), qRgb(200, 200, 200));
    // A picture of another size drops the mask.
    ASSERT_TRUE(cCanvas.setMaskImage(cMask));
    QImage cBigger = grayImage(9, 5, 200);
    cCanvas.setBackImage(cBigger);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(3, 2), qRgb(200, 200, 200));
}

TEST(RoiListCanvasKit, RedMaskPixelsFromBytesAndOneOffMarks)
{
    RoiListCanvas cCanvas;
    std::vector<unsigned char> vGray(6 * 4, 90), vMask(6 * 4, 1), vMarks(6 * 4, 0);
    vMask[1 * 6 + 1] = 0;
    vMarks[2 * 6 + 4] = 7;
    // Before any picture a mask does nothing.
    cCanvas.setMaskImage(vMask.data(), 6, 4);
    cCanvas.setBackImage(vGray.data(), 6, 4);
    QImage c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(1, 1), qRgb(90, 90, 90));
    cCanvas.setMaskImage(vMask.data(), 6, 4);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(1, 1), gRed);
    EXPECT_EQ(c.pixel(2, 1), qRgb(90, 90, 90));
    // One-off marks: red where non-zero, the held mask not used.
    cCanvas.setMaskImageOnce(vMarks.data(), 6, 4);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(4, 2), gRed);
    EXPECT_EQ(c.pixel(1, 1), qRgb(90, 90, 90));
    // Not kept: the next picture composes without them, with the mask.
    cCanvas.setBackImage(vGray.data(), 6, 4);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(4, 2), qRgb(90, 90, 90));
    EXPECT_EQ(c.pixel(1, 1), gRed);
    // A mask of another size does nothing; a picture of another size drops it.
    std::vector<unsigned char> vSmall(4, 0);
    cCanvas.setMaskImage(vSmall.data(), 2, 2);
    std::vector<unsigned char> vOther(5 * 4, 90);
    cCanvas.setBackImage(vOther.data(), 5, 4);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(1, 1), qRgb(90, 90, 90));
}

TEST(RoiListCanvasKit, DraggedCornerAndPainting)
{
    RoiListCanvas cCanvas;
    std::vector<unsigned char> vGray(100 * 50, 60);
    cCanvas.setBackImage(vGray.data(), 100, 50);
    cCanvas.show();
    drag(&cCanvas, QPoint(80, 10), QPoint(130, 70));
    EXPECT_EQ(cCanvas.getCurrentROI(), QRect(QPoint(80, 10), QPoint(130, 70)));
    cCanvas.setClampToPicture(true);
    drag(&cCanvas, QPoint(80, 10), QPoint(130, 70));
    EXPECT_EQ(cCanvas.getCurrentROI(), QRect(QPoint(80, 10), QPoint(99, 49)));
    drag(&cCanvas, QPoint(80, 10), QPoint(-5, 20)); // nothing limits it below 0
    EXPECT_EQ(cCanvas.getCurrentROI(), QRect(QPoint(80, 10), QPoint(-5, 20)));

    // Painting: the active ROI blue, the others green, the drawn one red.
    cCanvas.addROI(QRect(QPoint(5, 5), QPoint(20, 20)));
    cCanvas.addROI(QRect(QPoint(30, 5), QPoint(45, 20)));
    cCanvas.setActiveROI(1);
    drag(&cCanvas, QPoint(60, 30), QPoint(90, 40));
    QImage c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(10, 5), gGreen);
    EXPECT_EQ(c.pixel(35, 5), gBlue);
    EXPECT_EQ(c.pixel(70, 30), gRed);
    EXPECT_EQ(c.pixel(70, 35), qRgb(60, 60, 60));
    // At zoom 0.5 the rectangles are painted at half their coordinates and
    // kept in picture pixels.
    cCanvas.setImgRatio(0.5f);
    c = painted(&cCanvas);
    EXPECT_EQ(cCanvas.size(), QSize(50, 25));
    EXPECT_EQ(c.pixel(17, 2), gBlue);
    EXPECT_EQ(cCanvas.getROIs().value(1), QRect(QPoint(30, 5), QPoint(45, 20)));
    cCanvas.setImgRatio(1.0f);
    // Dragged leftward: not painted; delCurROI: not painted.
    drag(&cCanvas, QPoint(90, 30), QPoint(60, 40));
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(70, 30), qRgb(60, 60, 60));
    drag(&cCanvas, QPoint(60, 30), QPoint(90, 40));
    cCanvas.delCurROI();
    EXPECT_EQ(cCanvas.getCurrentROI().width(), 0);
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(70, 30), qRgb(60, 60, 60));
}

TEST(RoiListCanvasKit, ViewPositionsRoundHalvesUpward)
{
    RoiListCanvas cCanvas;
    QMouseEvent cPress(QEvent::MouseButtonPress, QPointF(10.5, 4.49), QPointF(10.5, 4.49), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cCanvas, &cPress);
    EXPECT_EQ(cCanvas.getCurrentROI().topLeft(), QPoint(11, 4));
    QMouseEvent cPress2(QEvent::MouseButtonPress, QPointF(-1.5, 0), QPointF(-1.5, 0), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&cCanvas, &cPress2);
    EXPECT_EQ(cCanvas.getCurrentROI().topLeft(), QPoint(-1, 0));
}

// ---- RotatedRectCanvas ------------------------------------------------------

TEST(RotatedRectCanvasKit, ThreeClicksPlaceTheRectangle)
{
    RotatedRectCanvas cCanvas;
    QImage cGray = grayImage(300, 200, 128);
    cCanvas.setBackImage(cGray);
    cCanvas.show();
    QTest::mouseClick(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(cCanvas.state(), 0); // drawing is off
    cCanvas.setDrawingROI(true);
    QTest::mouseClick(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(cCanvas.state(), 1);
    hover(&cCanvas, QPoint(80, 10));
    EXPECT_EQ(cCanvas.pointB(), QPointF(80, 10));
    QTest::mouseClick(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(110, 10));
    EXPECT_EQ(cCanvas.state(), 2);
    hover(&cCanvas, QPoint(60, 40));
    EXPECT_EQ(cCanvas.pointC(), QPointF(60, 40));
    QRect r;
    EXPECT_FALSE(cCanvas.getROI(r));
    QTest::mouseClick(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(cCanvas.state(), 3);
    ASSERT_TRUE(cCanvas.getROI(r));
    EXPECT_EQ(r, QRect(10, 10, 100, 50));
    EXPECT_EQ(QString::asprintf("%.2f", cCanvas.getROIRotate()), "0.00");
    float nx = 0, ny = 0;
    ASSERT_TRUE(cCanvas.normal(nx, ny));
    EXPECT_FLOAT_EQ(nx, 0.0f);
    EXPECT_FLOAT_EQ(ny, 1.0f);
    // Moves after completion change nothing; the next click starts again.
    hover(&cCanvas, QPoint(200, 150));
    EXPECT_EQ(cCanvas.pointB(), QPointF(110, 10));
    QTest::mouseClick(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    EXPECT_EQ(cCanvas.state(), 1);
    EXPECT_EQ(cCanvas.pointA(), QPointF(20, 30));
    EXPECT_EQ(cCanvas.pointB(), QPointF(110, 10));

    // At zoom 0.5 clicks are picture pixels twice the view's.
    RotatedRectCanvas cHalf;
    cHalf.setImgRatio(0.5f);
    cHalf.setDrawingROI(true);
    cHalf.show();
    for (const QPoint& p : {QPoint(10, 10), QPoint(60, 10), QPoint(30, 35)})
        QTest::mouseClick(&cHalf, Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_TRUE(cHalf.getROI(r));
    EXPECT_EQ(r, QRect(20, 20, 100, 50));
    // A on B at the third click: not defined.
    RotatedRectCanvas cSame;
    cSame.setDrawingROI(true);
    cSame.show();
    for (const QPoint& p : {QPoint(10, 10), QPoint(10, 10), QPoint(30, 35)})
        QTest::mouseClick(&cSame, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_FALSE(cSame.getROI(r));
    EXPECT_EQ(cSame.pointA(), QPointF(0, 0));
}

// With the restart option a click over a complete rectangle puts B on the
// point as well, as the first rectangle's first click does.
TEST(RotatedRectCanvasKit, RestartAtPointMovesBToo)
{
    RotatedRectCanvas cCanvas;
    cCanvas.setRestartAtPoint(true);
    cCanvas.setDrawingROI(true);
    cCanvas.show();
    for (const QPoint& p : {QPoint(10, 10), QPoint(110, 10), QPoint(60, 60), QPoint(20, 30)})
        QTest::mouseClick(&cCanvas, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(cCanvas.state(), 1);
    EXPECT_EQ(cCanvas.pointA(), QPointF(20, 30));
    EXPECT_EQ(cCanvas.pointB(), QPointF(20, 30));
}

TEST(RotatedRectCanvasKit, SetROIReadsBackExactly)
{
    struct Case
    {
        QRect r;
        float fAngle;
    } aCases[] = {{QRect(10, 20, 100, 50), 30.0f},
                  {QRect(10, 20, 100, 50), 0.0f},
                  {QRect(11, 21, 101, 51), 30.0f},
                  {QRect(200, 150, 77, 33), -45.5f},
                  {QRect(40, 40, 60, 20), 90.0f},
                  {QRect(40, 40, 60, 20), 179.0f}};
    for (const Case& c : aCases)
    {
        RotatedRectCanvas cCanvas;
        cCanvas.setROI(c.r, c.fAngle);
        EXPECT_EQ(cCanvas.state(), 3);
        QRect r;
        ASSERT_TRUE(cCanvas.getROI(r));
        EXPECT_EQ(r, c.r) << c.fAngle;
        EXPECT_EQ(cCanvas.getROIRotate(), c.fAngle);
        EXPECT_EQ(QString::asprintf("%.2f", cCanvas.getROIRotate()), QString::asprintf("%.2f", c.fAngle));
        // Zoom does not move it.
        cCanvas.setImgRatio(0.3f);
        ASSERT_TRUE(cCanvas.getROI(r));
        EXPECT_EQ(r, c.r);
    }
    // Integer halves: A of (10, 20, 100, 50) turned by 90 degrees about (60, 45).
    RotatedRectCanvas cCanvas;
    cCanvas.setROI(QRect(10, 20, 100, 50), 90.0f);
    EXPECT_NEAR(cCanvas.pointA().x(), 85.0, 1e-9);
    EXPECT_NEAR(cCanvas.pointA().y(), -5.0, 1e-9);
}

TEST(RotatedRectCanvasKit, ScanArrowsInAlternatingBands)
{
    RotatedRectCanvas cCanvas;
    QImage cGray = grayImage(240, 160, 128);
    cCanvas.setBackImage(cGray);
    cCanvas.setGroupNum(20);
    cCanvas.setDetectLineNumPerGroup(3);
    // A = (10, 10), B = (210, 10), C = (10, 130): bands of 6 pixels, lines
    // at 1.5, 3 and 4.5 pixels into each band.
    cCanvas.setROI(QRect(10, 10, 200, 120), 0.0f);
    QImage c = painted(&cCanvas);
    int nArrows = 0;
    for (int y = 0; y < c.height(); ++y)
        if (c.pixel(100, y) != qRgb(128, 128, 128))
            ++nArrows;
    EXPECT_EQ(nArrows, 60);
    for (int t = 0; t < 20; ++t)
        for (double u : {1.5, 3.0, 4.5})
        {
            const int y = static_cast<int>(10 + u + 6 * t);
            EXPECT_EQ(c.pixel(100, y), t % 2 == 0 ? gRed : gGreen) << t << " " << u;
        }
    // The arrow heads at B: barbs back toward A.
    // The first line's upper barb ends at (210 - 10 cos 30, 11 - 10 sin 30).
    EXPECT_EQ(c.pixel(201, 6), gRed);
    // The outline itself is not drawn.
    EXPECT_EQ(c.pixel(100, 10), qRgb(128, 128, 128));
    EXPECT_EQ(c.pixel(100, 130), qRgb(128, 128, 128));

    // Found points: yellow for the first pair, blue after it.
    float* pf = cCanvas.getVertsBuff();
    pf[0] = 50;
    pf[1] = 100;
    pf[2] = 150;
    pf[3] = 100;
    c = painted(&cCanvas);
    EXPECT_EQ(c.pixel(48, 100), qRgb(255, 255, 0));
    EXPECT_EQ(c.pixel(148, 100), gBlue);
}

TEST(RotatedRectCanvasKit, GroupAndLineLimitsAndThePointBuffer)
{
    RotatedRectCanvas cCanvas;
    EXPECT_EQ(cCanvas.getGroupNum(), 20);
    EXPECT_EQ(cCanvas.getDetectLineNumPerGroup(), 1);
    EXPECT_EQ(cCanvas.pointPairs(), 20);
    EXPECT_EQ(cCanvas.maxGroups(), 50);
    auto allUnset = [&cCanvas]() {
        const float* pf = cCanvas.getVertsBuff();
        for (int i = 0; i < 2 * cCanvas.pointPairs(); ++i)
            if (pf[i] != -1.0f)
                return false;
        return true;
    };
    struct Case
    {
        bool bGroups;
        int nMax; // 0: the default limit
        int nValue, nExpected;
    } aCases[] = {{true, 0, 0, 1},      {true, 0, 80, 50},   {true, 0, -3, 1},  {true, 0, 35, 35},
                  {true, 500, 500, 500}, {true, 500, 600, 500}, {false, 0, 0, 1}, {false, 0, 15, 10},
                  {false, 0, 4, 4}};
    for (const Case& c : aCases)
    {
        cCanvas.setMaxGroups(c.nMax == 0 ? 50 : c.nMax);
        std::fill(cCanvas.getVertsBuff(), cCanvas.getVertsBuff() + 2 * cCanvas.pointPairs(), 3.0f);
        if (c.bGroups)
        {
            cCanvas.setGroupNum(c.nValue);
            EXPECT_EQ(cCanvas.getGroupNum(), c.nExpected) << c.nValue;
        }
        else
        {
            cCanvas.setDetectLineNumPerGroup(c.nValue);
            EXPECT_EQ(cCanvas.getDetectLineNumPerGroup(), c.nExpected) << c.nValue;
        }
        EXPECT_EQ(cCanvas.pointPairs(), cCanvas.getGroupNum() * cCanvas.getDetectLineNumPerGroup());
        EXPECT_TRUE(allUnset()) << c.nValue;
    }
    std::fill(cCanvas.getVertsBuff(), cCanvas.getVertsBuff() + 2 * cCanvas.pointPairs(), 3.0f);
    cCanvas.clearPoints();
    EXPECT_TRUE(allUnset());
}

// ---- label palette and value picking ------------------------------------------

TEST(LabelView, PaletteColoursAsShown)
{
    const struct
    {
        int nLabel;
        QRgb cShown;
    } aCases[] = {{0, qRgb(0, 0, 0)},   {1, qRgb(255, 255, 255)}, {2, qRgb(51, 0, 0)},      {5, qRgb(204, 0, 0)},
                  {6, qRgb(0, 28, 0)}, {60, qRgb(0, 0, 42)},     {255, qRgb(153, 56, 168)}};
    QImage cLabels(256, 3, QImage::Format_Indexed8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            cLabels.scanLine(y)[x] = static_cast<uchar>(x);
    for (auto* pCanvas : {static_cast<QWidget*>(new PictureCanvas), static_cast<QWidget*>(new RoiListCanvas)})
    {
        if (auto* p = qobject_cast<PictureCanvas*>(pCanvas))
        {
            p->setLabelView(true);
            p->setBackImage(cLabels);
        }
        else
        {
            auto* q = qobject_cast<RoiListCanvas*>(pCanvas);
            q->setLabelView(true);
            q->setBackImage(cLabels);
        }
        const QImage c = painted(pCanvas);
        for (const auto& k : aCases)
        {
            EXPECT_EQ(CanvasKit::labelColours()[k.nLabel], k.cShown) << k.nLabel;
            EXPECT_EQ(c.pixel(k.nLabel, 2), k.cShown) << pCanvas->metaObject()->className() << " label " << k.nLabel;
        }
        delete pCanvas;
    }
    // Without the label view an 8-bit picture shows as gray.
    PictureCanvas cGray;
    cGray.setBackImage(cLabels);
    EXPECT_EQ(painted(&cGray).pixel(2, 2), qRgb(2, 2, 2));
}

TEST(LabelView, PickReportsThePicturePixelUnderAPress)
{
    QImage cLabels = grayImage(40, 30, 0);
    cLabels.scanLine(20)[20] = 7;
    RoiListCanvas cCanvas;
    cCanvas.setLabelView(true);
    cCanvas.setBackImage(cLabels);
    cCanvas.setImgRatio(0.5f);
    painted(&cCanvas);
    QList<QPoint> lstPicked;
    cCanvas.setPickCallback([&](const QPoint& p) { lstPicked << p; });
    QTest::mousePress(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(lstPicked.size(), 1);
    EXPECT_EQ(lstPicked[0], QPoint(20, 20));
    EXPECT_EQ(cCanvas.labelAt(lstPicked[0]), 7);
    EXPECT_EQ(cCanvas.labelAt(QPoint(40, 0)), -1);
    // The press still starts the rectangle.
    EXPECT_EQ(cCanvas.getCurrentROI().topLeft(), QPoint(20, 20));
    // Switched off: presses report nothing.
    cCanvas.setPickCallback(nullptr);
    QTest::mousePress(&cCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(lstPicked.size(), 1);

    // Outside the picture (the widget may be larger than the picture shown).
    PictureCanvas cPicture;
    cPicture.resize(200, 200);
    cPicture.setBackImage(cLabels);
    cPicture.disableDrawing(true);
    cPicture.setPickCallback([&](const QPoint& p) { lstPicked << p; });
    QTest::mousePress(&cPicture, Qt::LeftButton, Qt::NoModifier, QPoint(45, 10));
    EXPECT_EQ(lstPicked.size(), 1);
    QTest::mousePress(&cPicture, Qt::LeftButton, Qt::NoModifier, QPoint(39, 29));
    ASSERT_EQ(lstPicked.size(), 2);
    EXPECT_EQ(lstPicked[1], QPoint(39, 29));
    // Without the label view no bytes are kept.
    EXPECT_EQ(cPicture.labelAt(QPoint(20, 20)), -1);
}

// ---- two-valued view ----------------------------------------------------------

// A 0/1 result shows black and white; any other non-zero byte is white too.
// Off again, the same bytes show as gray.
TEST(TwoValuedView, NonZeroWhiteZeroBlack)
{
    QImage cPicture = grayImage(5, 3, 0); // a width that is not a multiple of 4
    const struct
    {
        int x, y, nByte;
        QRgb cShown;
    } aCases[] = {{0, 0, 0, qRgb(0, 0, 0)},       {1, 0, 1, qRgb(255, 255, 255)}, {2, 1, 2, qRgb(255, 255, 255)},
                  {4, 2, 255, qRgb(255, 255, 255)}, {3, 2, 0, qRgb(0, 0, 0)}};
    for (const auto& k : aCases)
        cPicture.scanLine(k.y)[k.x] = static_cast<uchar>(k.nByte);

    PictureCanvas cCanvas;
    cCanvas.setRectNum(0);
    cCanvas.setTwoValuedView(true);
    cCanvas.setBackImage(cPicture);
    const QImage c = painted(&cCanvas);
    ASSERT_EQ(c.size(), QSize(5, 3));
    for (const auto& k : aCases)
        EXPECT_EQ(c.pixel(k.x, k.y), k.cShown) << k.x << "," << k.y;

    // The view is chosen when the picture is given.
    cCanvas.setTwoValuedView(false);
    EXPECT_EQ(painted(&cCanvas).pixel(2, 1), qRgb(255, 255, 255));
    cCanvas.setBackImage(cPicture);
    EXPECT_EQ(painted(&cCanvas).pixel(1, 0), qRgb(1, 1, 1));
    EXPECT_EQ(painted(&cCanvas).pixel(2, 1), qRgb(2, 2, 2));

    // Colour pictures are not two-valued: copied as they are.
    QImage cColour(2, 2, QImage::Format_RGB888);
    cColour.fill(qRgb(10, 20, 30));
    cCanvas.setTwoValuedView(true);
    cCanvas.setBackImage(cColour);
    EXPECT_EQ(painted(&cCanvas).pixel(1, 1), qRgb(10, 20, 30));
}
