#ifndef PICTURECANVAS_H
#define PICTURECANVAS_H

// The step dialogs' picture canvas: a display copy of a picture (RGB888; an
// 8-bit indexed picture shows its index bytes as gray), a zoom ratio (view
// pixels per picture pixel) and up to two rectangles the mouse draws.
//
// Rectangles are kept in picture pixels, so a zoom change never moves or
// shrinks them; a view position becomes a picture pixel by rounding it to the
// nearest view pixel, dividing by the ratio and truncating toward zero.
//
// Two ways of drawing:
// - normalised (the default, one rectangle): a drag from the press point in
//   any direction gives the rectangle between the two points (both
//   inclusive); emits roiDrawn on release.
// - drag order kept (setKeepDragOrder(true)): the press sets the first corner
//   (x1, y1), each move the second (x2, y2), as dragged; a rectangle dragged
//   up or to the left is not painted (x2 < x1 or y2 - y1 + 1 == 0) and the
//   dialogs' checks refuse it. setDrawingWhichROI chooses the rectangle the
//   mouse draws (0 none, 1 the first, 2 the second); setRectCount how many
//   are painted (first red, second green). With setPressStartsEmpty(true)
//   the press also puts the second corner one pixel above and left of the
//   first, so a press without a move leaves an empty (unpainted, unusable)
//   rectangle instead of one reaching back to the previous second corner.
//
// With drawing disabled (disableDrawing(true)) the canvas ignores the mouse:
// a picture-only canvas, or a result canvas that only shows rectangles.
// Subclasses paint their own things over the picture (paintOver) in view
// pixels.

#include "CanvasKit.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QAbstractButton;

class PictureCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit PictureCanvas(QWidget* parent = nullptr);

    // Copies the picture: RGB888 byte for byte (with bSwapRB red and blue
    // exchanged, for pictures stored blue, green, red), Indexed8 as gray (or
    // through the label palette / two-valued, as the views below say);
    // other formats are not copied. The caller repaints.
    void setBackImage(QImage& cImage, bool bSwapRB = false);
    const QImage& backImage() const
    {
        return m_cImage;
    }
    // Ignored unless r > 0.01; the rectangles keep their place on the picture.
    void setImgRatio(float fRatio);
    float imgRatio() const
    {
        return m_fROIRatio;
    }

    // --- one normalised rectangle (the default way) ---
    // The rectangle in picture pixels (inclusive corners).
    QRect getROI() const
    {
        return m_acROI[0];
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
        m_acColor[0] = cColor;
    }

    // --- rectangles kept in drag order ---
    void setKeepDragOrder(bool bOn);
    // A press starts an empty rectangle (drag order kept only).
    void setPressStartsEmpty(bool bOn)
    {
        m_bPressStartsEmpty = bOn;
    }
    // Which rectangle the mouse draws: 0 none, 1 the first, 2 the second.
    void setDrawingWhichROI(int nWhich);
    int drawingWhichROI() const
    {
        return m_nDrawingWhichROI;
    }
    // How many rectangles are painted (0 to 2); repaints.
    void setRectNum(int nCount);
    int getRectNum() const
    {
        return m_nRectNum;
    }
    // Corners as stored (x1, y1) = topLeft, (x2, y2) = bottomRight, not
    // normalised; picture pixels. At start (0, 0)-(0, 0).
    QRect getROI1() const
    {
        return m_acROI[0];
    }
    QRect getROI2() const
    {
        return m_acROI[1];
    }
    void setROI1(QRect cROI);
    void setROI2(QRect cROI);

    // The draw buttons of the two rectangles: drawing of rectangle nWhich
    // (1, 2) switched on, or off when it is on; the other is off then. The
    // button of the rectangle being drawn is marked active, the other not.
    void toggleDrawing(int nWhich, QAbstractButton* pcButton1, QAbstractButton* pcButton2);

    // Rectangles in config strings, "x,y,w,h" in picture pixels:
    // the corners (x, y) and (x + w - 1, y + h - 1); false for fewer than
    // four fields (a field that is not a number reads 0).
    static bool readRect(const QString& strText, QRect& cRect);
    // "<tag>x1,y1,x2 - x1 + 1,y2 - y1 + 1</tag>".
    static QString rectItem(const char* pchTag, const QRect& cRect);
    // Dragged down and to the right, at least 2 x 2 picture pixels.
    static bool usableRect(const QRect& cRect);

    // The dragged corner is held inside the picture
    // (CanvasKit::heldInPicture), in either way of drawing, so a drag that
    // leaves the canvas past the far edges ends on the picture's last column
    // and row.
    void setClampToPicture(bool bOn)
    {
        m_bClamp = bOn;
    }

    // The mouse is ignored (true) or draws (false, the default).
    void disableDrawing(bool bDisable);
    bool drawingDisabled() const
    {
        return m_bDisableDrawing;
    }

    // A rectangle as it is painted on the view (corners times the ratio,
    // truncated).
    QRect toView(const QRect& cPicture) const;
    // A view position as a picture pixel.
    QPoint toPicture(const QPoint& cView) const;
    // The picture pixels the view pixels of a drawn rectangle show at the
    // zoom (CanvasKit::coveredArea): what a capture of it cuts.
    QRect coveredArea(const QRect& cPicture) const
    {
        return CanvasKit::coveredArea(cPicture, m_fROIRatio);
    }

    // --- labels and value picking ---
    // With the label view on, an Indexed8 picture shows through the label
    // palette (CanvasKit::labelColours) and its bytes are kept for labelAt.
    void setLabelView(bool bOn)
    {
        m_bLabelView = bOn;
    }
    // With the two-valued view on, an Indexed8 picture shows every non-zero
    // byte white and 0 black (a 0/1 result as black and white); the label
    // view, when on as well, comes first.
    void setTwoValuedView(bool bOn)
    {
        m_bTwoValuedView = bOn;
    }
    bool twoValuedView() const
    {
        return m_bTwoValuedView;
    }
    // While set, a press inside the picture reports the picture pixel under
    // it (before anything else the press does); null switches picking off.
    void setPickCallback(CanvasKit::CanvasPick::Callback fnPick)
    {
        m_cPick.setCallback(std::move(fnPick));
    }
    // The kept label byte at a picture pixel; -1 outside or without one.
    int labelAt(const QPoint& cPicture) const
    {
        return m_cPick.labelAt(cPicture);
    }

signals:
    // The mouse finished a rectangle (normalised way).
    void roiDrawn(QRect cROI);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    // Painted after the picture and the rectangles, in view pixels.
    virtual void paintOver(QPainter& cPainter);

private:
    QImage m_cImage{0, 0, QImage::Format_RGB888};
    float m_fROIRatio = 1.0f;
    QRect m_acROI[2] = {QRect(QPoint(0, 0), QPoint(0, 0)), QRect(QPoint(0, 0), QPoint(0, 0))};
    QColor m_acColor[2] = {Qt::red, Qt::green};
    QPoint m_cPress;
    bool m_bLDown = false;
    bool m_bCanDrawROI = false;
    bool m_bKeepDragOrder = false;
    bool m_bPressStartsEmpty = false;
    bool m_bDisableDrawing = false;
    bool m_bClamp = false;
    int m_nDrawingWhichROI = 0;
    int m_nRectNum = 1;
    bool m_bLabelView = false;
    bool m_bTwoValuedView = false;
    CanvasKit::CanvasPick m_cPick;
};

#endif
