#include "PictureCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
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
    m_cROI = cROI.normalized();
}

void PictureCanvas::delROI()
{
    m_cROI = QRect(QPoint(0, 0), QPoint(0, 0));
}

void PictureCanvas::setDrawROI(bool bOn)
{
    m_bCanDrawROI = bOn;
}

QPoint PictureCanvas::toPicture(const QPoint& cView) const
{
    return QPoint(static_cast<int>(cView.x() / m_fROIRatio), static_cast<int>(cView.y() / m_fROIRatio));
}

void PictureCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    if (!m_bCanDrawROI)
        return;
    m_bLDown = true;
    m_cPress = toPicture(pEvent->localPos().toPoint());
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bCanDrawROI || !m_bLDown)
        return;
    m_cROI = QRect(m_cPress, toPicture(pEvent->localPos().toPoint())).normalized();
    update();
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_bLDown)
        return;
    m_bLDown = false;
    emit roiDrawn(m_cROI);
}

void PictureCanvas::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    if (m_cImage.width() > 0 && m_cImage.height() > 0)
    {
        const int dw = static_cast<int>(m_cImage.width() * m_fROIRatio);
        const int dh = static_cast<int>(m_cImage.height() * m_fROIRatio);
        if (width() != dw || height() != dh)
            setGeometry(0, 0, dw, dh);
        cPainter.drawImage(QRect(0, 0, dw, dh), m_cImage);
    }
    cPainter.setPen(m_cROIColor);
    cPainter.setBrush(Qt::NoBrush);
    const QRect cView(QPoint(static_cast<int>(m_cROI.left() * m_fROIRatio), static_cast<int>(m_cROI.top() * m_fROIRatio)),
                      QPoint(static_cast<int>(m_cROI.right() * m_fROIRatio),
                             static_cast<int>(m_cROI.bottom() * m_fROIRatio)));
    cPainter.drawRect(cView);
    paintOver(cPainter);
}

void PictureCanvas::paintOver(QPainter&)
{
}

#include "moc_PictureCanvas.cpp"
