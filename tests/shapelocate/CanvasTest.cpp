// The preview canvas offscreen: picture copies, ROI drawing at several
// zooms, and the found objects painted over the picture.

#include "ShapeLocateTestUtil.h"

#include "viewform.h"

#include <QSignalSpy>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace shapetest;


TEST(Canvas, CopiesRgbAndGrayPictures)
{
    Form cForm;
    QImage cGray = grayPicture(4, 3, 77);
    cGray.setColor(77, qRgb(255, 0, 0)); // the palette is ignored
    cForm.setBackImage(cGray);
    ASSERT_EQ(cForm.backImage().size(), QSize(4, 3));
    EXPECT_EQ(cForm.backImage().format(), QImage::Format_RGB888);
    EXPECT_EQ(cForm.backImage().pixel(2, 1), qRgb(77, 77, 77));
    QImage cRgb(2, 2, QImage::Format_RGB888);
    cRgb.fill(QColor(10, 20, 30));
    cForm.setBackImage(cRgb);
    EXPECT_EQ(cForm.backImage().pixel(1, 1), qRgb(10, 20, 30));
    cForm.setBackImage(cRgb, true);
    EXPECT_EQ(cForm.backImage().pixel(1, 1), qRgb(30, 20, 10));
    QImage cArgb(5, 5, QImage::Format_ARGB32);
    cForm.setBackImage(cArgb);
    EXPECT_EQ(cForm.backImage().size(), QSize(2, 2));
}

TEST(Canvas, DragsKeepTheROIInPicturePixels)
{
    struct Case
    {
        float ratio;
        QPoint press, move;
        QRect roi;
    } cases[] = {{1.0f, {10, 20}, {60, 45}, QRect(QPoint(10, 20), QPoint(60, 45))},
                 {0.5f, {10, 20}, {60, 45}, QRect(QPoint(20, 40), QPoint(120, 90))},
                 {0.3f, {10, 20}, {60, 45}, QRect(QPoint(33, 66), QPoint(199, 150))},
                 // toward the upper left: the same rectangle, normalised
                 {1.0f, {60, 45}, {10, 20}, QRect(QPoint(10, 20), QPoint(60, 45))},
                 {0.5f, {60, 45}, {10, 20}, QRect(QPoint(20, 40), QPoint(120, 90))}};
    for (const Case& c : cases)
    {
        Form cForm;
        QImage cGray = grayPicture(400, 300, 100);
        cForm.setBackImage(cGray);
        cForm.setImgRatio(c.ratio);
        cForm.show();
        QSignalSpy cSpy(&cForm, &PictureCanvas::roiDrawn);
        // Without drawing switched on the mouse does nothing.
        drag(&cForm, c.press, c.move);
        EXPECT_EQ(cForm.getROI(), QRect(QPoint(0, 0), QPoint(0, 0)));
        cForm.setDrawROI(true);
        drag(&cForm, c.press, c.move);
        EXPECT_EQ(cForm.getROI(), c.roi) << c.ratio;
        EXPECT_EQ(cSpy.count(), 1);
        // Zooming never moves it; a ratio of 0.01 or less is ignored.
        cForm.setImgRatio(0.7f);
        EXPECT_EQ(cForm.getROI(), c.roi);
        cForm.setImgRatio(0.01f);
        EXPECT_FLOAT_EQ(cForm.imgRatio(), 0.7f);
        cForm.delROI();
        EXPECT_EQ(cForm.getROI(), QRect(QPoint(0, 0), QPoint(0, 0)));
    }
}

TEST(Canvas, PaintsThePictureTheROIAndTheFoundObjects)
{
    Form cForm;
    QImage cGray = grayPicture(100, 80, 128);
    cForm.setBackImage(cGray);
    cForm.setImgRatio(1.0f);
    cForm.setROI(QRect(QPoint(70, 60), QPoint(90, 75)));
    Form::BoundInfo b;
    b.x = 40;
    b.y = 40;
    b.angle = 0;
    b.width = 20;
    b.height = 10;
    cForm.setBounds({b});
    QImage cOut(cForm.size(), QImage::Format_RGB32);
    cOut.fill(Qt::black);
    cForm.render(&cOut);
    EXPECT_EQ(cForm.size(), QSize(100, 80)); // sized to the zoomed picture
    const QRgb red = qRgb(255, 0, 0), gray = qRgb(128, 128, 128);
    EXPECT_EQ(cOut.pixel(5, 5), gray);
    EXPECT_EQ(cOut.pixel(80, 60), red); // ROI top edge
    EXPECT_EQ(cOut.pixel(91, 70), red); // ROI right edge (QPainter's outline of a QRect)
    EXPECT_EQ(cOut.pixel(80, 68), gray);
    EXPECT_EQ(cOut.pixel(35, 35), red); // box top edge (y = 40 - 5)
    EXPECT_EQ(cOut.pixel(30, 40), red); // box left edge
    EXPECT_EQ(cOut.pixel(50, 42), red); // box right edge
    EXPECT_EQ(cOut.pixel(40, 42), red); // line from the centre to (0, h / 4)
    EXPECT_EQ(cOut.pixel(45, 40), gray);

    // At zoom 0.5 everything is drawn at half the coordinates.
    cForm.setImgRatio(0.5f);
    QImage cHalf(100, 80, QImage::Format_RGB32);
    cHalf.fill(Qt::black);
    cForm.render(&cHalf);
    EXPECT_EQ(cForm.size(), QSize(50, 40));
    EXPECT_EQ(cHalf.pixel(15, 20), red);  // box left edge at x = 30 / 2
    EXPECT_EQ(cHalf.pixel(40, 30), red); // ROI top edge at y = 60 / 2
}

// An object turned by 90 degrees stands upright, its orientation line
// pointing left: x' = x cos - y sin, y' = y cos + x sin with y down.
TEST(Canvas, TurnedObjectIsDrawnUpright)
{
    Form cForm;
    QImage cGray = grayPicture(200, 120, 128);
    cForm.setBackImage(cGray);
    cForm.setROI(QRect(QPoint(150, 100), QPoint(140, 90))); // normalised: still drawn
    Form::BoundInfo b;
    b.x = 100;
    b.y = 50;
    b.angle = 90;
    b.width = 40;
    b.height = 20;
    cForm.setBounds({b});
    QImage cOut(200, 120, QImage::Format_RGB32);
    cOut.fill(Qt::black);
    cForm.render(&cOut);
    const QRgb red = qRgb(255, 0, 0), gray = qRgb(128, 128, 128);
    // cos 90 comes out a little above 0, and corners are truncated: an edge
    // lies within a pixel of its exact place.
    auto redNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (cOut.pixel(x + dx, y + dy) == red)
                    return true;
        return false;
    };
    EXPECT_TRUE(redNear(110, 50)); // right edge at x = 100 + 10
    EXPECT_TRUE(redNear(90, 50));  // left edge
    EXPECT_TRUE(redNear(100, 30)); // top edge at y = 50 - 20
    EXPECT_TRUE(redNear(100, 70)); // bottom edge
    EXPECT_EQ(cOut.pixel(96, 50), red); // orientation line toward (95, 50)
    EXPECT_EQ(cOut.pixel(100, 55), gray); // not downward as at angle 0
    EXPECT_EQ(cOut.pixel(105, 50), gray);
    EXPECT_EQ(cOut.pixel(115, 50), gray); // nothing beyond the box
    EXPECT_EQ(cOut.pixel(145, 90), red);  // the ROI's top edge
    // An empty list removes the object; picture and ROI stay.
    cForm.setBounds({});
    cOut.fill(Qt::black);
    cForm.render(&cOut);
    EXPECT_FALSE(redNear(110, 50));
    EXPECT_EQ(cOut.pixel(145, 90), red);
}
