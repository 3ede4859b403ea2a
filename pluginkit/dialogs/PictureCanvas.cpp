#include "PictureCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName("Form");
    resize(788, 503);
    setWindowTitle("Form");
    setAutoFillBackground(true);
    QPalette cPalette = palette();
    cPalette.setBrush(QPalette::Window, Qt::white);
    setPalette(cPalette);
}

void PictureCanvas::setBackImage(QImage& cImage, bool bSwapRB)
{
    if (cImage.format() != QImage::Format_RGB888 && cImage.format() != QImage::Format_Indexed8)
        return;
    if (cImage.size() != m_cImage.size())
        m_cImage = QImage(cImage.size(), QImage::Format_RGB888);
    const int w = cImage.width();
    for (int y = 0; y < cImage.height(); ++y)
    {
        const uchar* p = cImage.constScanLine(y);
        uchar* q = m_cImage.scanLine(y);
        if (cImage.format() == QImage::Format_RGB888)
        {
            std::memcpy(q, p, static_cast<size_t>(w) * 3);
            if (bSwapRB)
                for (int x = 0; x < w; ++x)
                    std::swap(q[3 * x], q[3 * x + 2]);
        }
        else
            for (int x = 0; x < w; ++x)
                q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = p[x];
    }
}

void PictureCanvas::setImgRatio(float fRatio)
{
    if (!(static_cast<double>(fRatio) > 0.01))
        return;
    m_fROIRatio = fRatio;
}

void PictureCanvas::setROI(QRect cROI)
{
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
    m_nDrawingWhichROI = (nWhich == 1 || nWhich == 2) ? nWhich : 0;
}

void PictureCanvas::setRectNum(int nCount)
{
    m_nRectNum = std::max(0, std::min(2, nCount));
    update();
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
    if (bDisable)
        m_bLDown = false;
}

QRect PictureCanvas::toView(const QRect& cPicture) const
{
    auto v = [this](int n) { return static_cast<int>(static_cast<float>(n) * m_fROIRatio); };
    return QRect(QPoint(v(cPicture.left()), v(cPicture.top())), QPoint(v(cPicture.right()), v(cPicture.bottom())));
}

QPoint PictureCanvas::toPicture(const QPoint& cView) const
{
    return QPoint(static_cast<int>(static_cast<float>(cView.x()) / m_fROIRatio),
                  static_cast<int>(static_cast<float>(cView.y()) / m_fROIRatio));
}

namespace
{
// The event's position rounded to the nearest view pixel (halves upward).
QPoint roundedPosition(const QMouseEvent* pEvent)
{
    const QPointF c = pEvent->localPos();
    return QPoint(static_cast<int>(std::floor(c.x() + 0.5)), static_cast<int>(std::floor(c.y() + 0.5)));
}
} // namespace

void PictureCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    if (m_bDisableDrawing)
        return;
    const QPoint cPoint = toPicture(roundedPosition(pEvent));
    if (m_bKeepDragOrder)
    {
        m_bLDown = true;
        if (m_nDrawingWhichROI == 1 || m_nDrawingWhichROI == 2)
        {
            QRect& r = m_acROI[m_nDrawingWhichROI - 1];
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
    const QPoint cPoint = toPicture(roundedPosition(pEvent));
    if (m_bKeepDragOrder)
    {
        if (m_nDrawingWhichROI == 1 || m_nDrawingWhichROI == 2)
            m_acROI[m_nDrawingWhichROI - 1].setBottomRight(cPoint);
        update();
        return;
    }
    if (!m_bCanDrawROI)
        return;
    m_acROI[0] = QRect(m_cPress, cPoint).normalized();
    update();
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent*)
{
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
    if (m_cImage.width() > 0 && m_cImage.height() > 0)
    {
        const int dw = static_cast<int>(static_cast<float>(m_cImage.width()) * m_fROIRatio);
        const int dh = static_cast<int>(static_cast<float>(m_cImage.height()) * m_fROIRatio);
        if (width() != dw || height() != dh)
            setGeometry(0, 0, dw, dh);
        cPainter.drawImage(QRect(0, 0, dw, dh), m_cImage);
    }
    cPainter.setBrush(Qt::NoBrush);
    for (int i = 0; i < m_nRectNum && i < 2; ++i)
    {
        const QRect& r = m_acROI[i];
        // Drag order kept: a rectangle dragged leftward or upward is not painted.
        if (r.right() < r.left() || r.bottom() < r.top())
            continue;
        cPainter.setPen(m_acColor[i]);
        cPainter.drawRect(toView(r));
    }
    paintOver(cPainter);
}

void PictureCanvas::paintOver(QPainter&)
{
}

#include "moc_PictureCanvas.cpp"
