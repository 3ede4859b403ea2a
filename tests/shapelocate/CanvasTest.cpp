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
