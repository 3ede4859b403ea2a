/*
 * Keeps a display copy of the picture, a zoom ratio and two rectangles in picture pixels, and
 * turns mouse events into rectangle edits. Press, move and release share m_bLDown and m_cPress.
 * The press records the start point (or edits a corner in drag-order mode), moves reshape the
 * rectangle, and release emits roiDrawn. paintEvent draws the picture, then up to m_nRectNum
 * rectangles in view pixels, then paintOver.
 */
#include "PictureCanvas.h"

#include "CanvasKit.h"
#include "DlgStyle.h"
#include "stepkit.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QStringList>
#include <QPainter>

#include <algorithm>
#include <climits>

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent)
{
    CanvasKit::setUp(this);
}

void PictureCanvas::setBackImage(QImage& cImage, bool bSwapRB)
{
    // Labels are kept first. Then the label view, the two-valued view and the plain copy are tried
    // in that order, each later one only when the earlier one declines.
    if (m_bLabelView)
        m_cPick.keepLabels(cImage);
    if (m_bLabelView && CanvasKit::copyLabels(cImage, m_cImage))
        return;
    if (m_bTwoValuedView && CanvasKit::copyTwoValued(cImage, m_cImage))
        return;
    CanvasKit::copyPicture(cImage, m_cImage, bSwapRB);
}

void PictureCanvas::setImgRatio(float fRatio)
{
    // Written as !(r > 0.01) so NaN, zero and negative ratios are all refused and the old ratio
    // stays.
    if (!(static_cast<double>(fRatio) > 0.01))
        return;
    m_fROIRatio = fRatio;
}

void PictureCanvas::setROI(QRect cROI)
{
    // Normalised here, unlike setROI1, which stores the corners as given for drag-order mode.
    m_acROI[0] = cROI.normalized();
}

void PictureCanvas::delROI()
{
    m_acROI[0] = QRect(QPoint(0, 0), QPoint(0, 0));
}

void PictureCanvas::setDrawROI(bool bOn)
{
    m_bCanDrawROI = bOn;
}

void PictureCanvas::setKeepDragOrder(bool bOn)
{
    m_bKeepDragOrder = bOn;
}

void PictureCanvas::setDrawingWhichROI(int nWhich)
{
    // Any other value means no drawing: 3 becomes 0.
    m_nDrawingWhichROI = (nWhich == 1 || nWhich == 2) ? nWhich : 0;
}

void PictureCanvas::setRectNum(int nCount)
{
    // The count is held to 0..2 because only two rectangles exist.
    m_nRectNum = std::max(0, std::min(2, nCount));
    update();
}

void PictureCanvas::toggleDrawing(int nWhich, QAbstractButton* pcButton1, QAbstractButton* pcButton2)
{
    // Pressing the button of the rectangle being drawn turns drawing off. While drawing 1,
    // toggleDrawing(2) switches to 2.
    setDrawingWhichROI(m_nDrawingWhichROI == nWhich ? 0 : nWhich);
    if (pcButton1 != nullptr)
        DlgStyle::markActive(pcButton1, m_nDrawingWhichROI == 1);
    if (pcButton2 != nullptr)
        DlgStyle::markActive(pcButton2, m_nDrawingWhichROI == 2);
}

bool PictureCanvas::readRect(const QString& strText, QRect& cRect)
{
    const QStringList lst = StepKit::splitKeep(strText, QLatin1Char(','));
    if (lst.size() < 4)
        return false;
    const qint64 x = StepKit::toIntOr(lst[0], 0);
    const qint64 y = StepKit::toIntOr(lst[1], 0);
    // The corner is computed in 64 bits and held to int range, so a huge width cannot overflow.
    // "10,20,5,3" gives (10,20)-(14,22).
    const qint64 x2 = qBound<qint64>(INT_MIN, x + StepKit::toIntOr(lst[2], 0) - 1, INT_MAX);
    const qint64 y2 = qBound<qint64>(INT_MIN, y + StepKit::toIntOr(lst[3], 0) - 1, INT_MAX);
    cRect = QRect(QPoint(int(x), int(y)), QPoint(int(x2), int(y2)));
    return true;
}

QString PictureCanvas::rectItem(const char* pchTag, const QRect& cRect)
{
    // Width and height are computed in 64 bits, so extreme corners cannot overflow int.
    return QString::asprintf("<%s>%d,%d,%lld,%lld</%s>", pchTag, cRect.left(), cRect.top(),
                             qint64(cRect.right()) - cRect.left() + 1, qint64(cRect.bottom()) - cRect.top() + 1, pchTag);
}

bool PictureCanvas::usableRect(const QRect& cRect)
{
    // (0,0)-(1,1) passes. The start rectangle (0,0)-(0,0) fails, and so does any rectangle dragged
    // up or left.
    return qint64(cRect.right()) - cRect.left() >= 1 && qint64(cRect.bottom()) - cRect.top() >= 1;
}

void PictureCanvas::setROI1(QRect cROI)
{
    m_acROI[0] = cROI;
}

void PictureCanvas::setROI2(QRect cROI)
{
    m_acROI[1] = cROI;
}

void PictureCanvas::disableDrawing(bool bDisable)
{
    m_bDisableDrawing = bDisable;
    // An unfinished drag is dropped, so a later move or release is not taken as part of it.
    if (bDisable)
        m_bLDown = false;
}

QRect PictureCanvas::toView(const QRect& cPicture) const
{
    return CanvasKit::toView(cPicture, m_fROIRatio);
}

QPoint PictureCanvas::toPicture(const QPoint& cView) const
{
    return CanvasKit::toPicture(cView, m_fROIRatio);
}

void PictureCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    // Picking runs on every press, even with drawing disabled.
    m_cPick.press(pEvent->localPos(), m_fROIRatio, m_cImage.size());
    if (m_bDisableDrawing)
        return;
    // The press point is not held in the picture; only moves are clamped.
    const QPoint cPoint = toPicture(CanvasKit::roundedView(pEvent->localPos()));
    if (m_bKeepDragOrder)
    {
        m_bLDown = true;
        if (m_nDrawingWhichROI == 1 || m_nDrawingWhichROI == 2)
        {
            QRect& r = m_acROI[m_nDrawingWhichROI - 1];
            if (m_bPressStartsEmpty)
            {
                // Putting the second corner one pixel up and left gives width and height 0, which
                // paintEvent skips.
                r = QRect(cPoint, cPoint - QPoint(1, 1));
                update();
            }
            else
                r.setTopLeft(cPoint); // the second corner stays until the mouse moves
        }
        return;
    }
    if (!m_bCanDrawROI)
        return;
    m_bLDown = true;
    m_cPress = cPoint;
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (m_bDisableDrawing || !m_bLDown)
        return;
    QPoint cPoint = toPicture(CanvasKit::roundedView(pEvent->localPos()));
    // The dragged corner is held inside the picture in both ways of drawing.
    if (m_bClamp)
        cPoint = CanvasKit::heldInPicture(cPoint, m_cImage.size());
    if (m_bKeepDragOrder)
    {
        if (m_nDrawingWhichROI == 1 || m_nDrawingWhichROI == 2)
            m_acROI[m_nDrawingWhichROI - 1].setBottomRight(cPoint);
        update();
        return;
    }
    if (!m_bCanDrawROI)
        return;
    // The press and current points may come in any order; normalising makes the rectangle span
    // both.
    m_acROI[0] = QRect(m_cPress, cPoint).normalized();
    update();
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent*)
{
    // A release with no tracked press (drawing disabled, or the press ignored) emits nothing.
    if (m_bDisableDrawing || !m_bLDown)
        return;
    m_bLDown = false;
    if (m_bKeepDragOrder)
    {
        if (m_nDrawingWhichROI == 1 || m_nDrawingWhichROI == 2)
            emit roiDrawn(m_acROI[m_nDrawingWhichROI - 1]);
        return;
    }
    emit roiDrawn(m_acROI[0]);
}

void PictureCanvas::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    CanvasKit::paintPicture(this, cPainter, m_cImage, m_cImage, m_fROIRatio);
    cPainter.setBrush(Qt::NoBrush);
    // The loop is capped at two because m_acROI has only two entries.
    for (int i = 0; i < m_nRectNum && i < 2; ++i)
    {
        const QRect& r = m_acROI[i];
        // Drag order kept: a rectangle dragged leftward or upward is not painted.
        if (r.right() < r.left() || r.bottom() < r.top())
            continue;
        cPainter.setPen(m_acColor[i]);
        // Stored in picture pixels and converted to view pixels at the current ratio for painting.
        cPainter.drawRect(toView(r));
    }
    paintOver(cPainter);
}

void PictureCanvas::paintOver(QPainter&)
{
}

#include "moc_PictureCanvas.cpp"
