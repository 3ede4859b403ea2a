#ifndef PICTURECANVAS_H
#define PICTURECANVAS_H

// The step dialogs' picture canvas: a display copy of a picture (RGB888; an
// 8-bit indexed picture shows its index bytes as gray), a zoom ratio (view
// pixels per picture pixel) and one rectangle the mouse draws.
//
// The rectangle is kept in picture pixels and normalised: a drag from the
// press point in any direction gives the rectangle between the two points
// (both inclusive), and a zoom change never moves it. Subclasses paint their
// own things over the picture (paintOver) in view pixels.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class PictureCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit PictureCanvas(QWidget* parent = nullptr);

    // Copies the picture: RGB888 byte for byte (with bSwapRB red and blue
    // exchanged, for pictures stored blue, green, red), Indexed8 as gray;
    // other formats are not copied. The caller repaints.
    void setBackImage(QImage& cImage, bool bSwapRB = false);
    const QImage& backImage() const
    {
        return m_cImage;
    }
    // Ignored unless r > 0.01; the rectangle keeps its place on the picture.
    void setImgRatio(float fRatio);
    float imgRatio() const
    {
        return m_fROIRatio;
    }
    // The rectangle in picture pixels (inclusive corners).
    QRect getROI() const
    {
        return m_cROI;
    }
    void setROI(QRect cROI);
    // Back to the 1 x 1 rectangle at the origin.
    void delROI();
    // The mouse draws the rectangle or not.
    void setDrawROI(bool bOn);
    bool canDrawROI() const
    {
        return m_bCanDrawROI;
    }
    void setROIColor(const QColor& cColor)
    {
        m_cROIColor = cColor;
    }

signals:
    // The mouse finished a rectangle.
    void roiDrawn(QRect cROI);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    // Painted after the picture and the rectangle, in view pixels.
    virtual void paintOver(QPainter& cPainter);
    // A view position as a picture pixel.
    QPoint toPicture(const QPoint& cView) const;

private:
    QImage m_cImage{0, 0, QImage::Format_RGB888};
    float m_fROIRatio = 1.0f;
    QRect m_cROI{QPoint(0, 0), QPoint(0, 0)};
    QPoint m_cPress;
    bool m_bLDown = false;
    bool m_bCanDrawROI = false;
    QColor m_cROIColor = Qt::red;
};

#endif
