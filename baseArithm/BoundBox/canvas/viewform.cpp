/*
 * Draws the previewed box over the picture. setRect stores the five numbers, and paintOver draws
 * them at each paint in picture coordinates. setGetColorCallBack wraps a plain function as the
 * canvas's pick callback, handing it the label byte under the press.
 */
#include "viewform.h"

#include <QPainter>
#include <QPen>

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    setRectNum(0);
    disableDrawing(true);
    setLabelView(true);
}

void Form::setRect(float fCX, float fCY, float fWidth, float fHeight, float fAngle)
{
    m_fRectCX = fCX;
    m_fRectCY = fCY;
    m_fRectW = fWidth;
    m_fRectH = fHeight;
    m_fRectAngle = fAngle;
}

void Form::setGetColorCallBack(void (*pfnGetColor)(int))
{
    if (pfnGetColor == nullptr)
    {
        setPickCallback(nullptr);
        return;
    }
    setPickCallback([this, pfnGetColor](const QPoint& cPicture) { pfnGetColor(labelAt(cPicture)); });
}

void Form::paintOver(QPainter& cPainter)
{
    // A width or height of 0 (no region) draws nothing. So does a NaN, since both comparisons fail
    // for it.
    if (!(m_fRectW > 0.0f && m_fRectH > 0.0f))
        return;
    // In picture pixels: scaled by the zoom, about the box's centre; the
    // outline one view pixel wide at every zoom.
    cPainter.save();
    QPen cPen(Qt::red);
    cPen.setCosmetic(true);
    cPainter.setPen(cPen);
    cPainter.setBrush(Qt::NoBrush);
    cPainter.scale(imgRatio(), imgRatio());
    cPainter.translate(m_fRectCX, m_fRectCY);
    cPainter.rotate(m_fRectAngle);
    // Sizes are cut to whole pixels: a width of 10.6 starts at -5 (from -5.3) and is drawn 10
    // wide.
    cPainter.drawRect(QRect(static_cast<int>(-(m_fRectW / 2)), static_cast<int>(-(m_fRectH / 2)),
                            static_cast<int>(m_fRectW), static_cast<int>(m_fRectH)));
    cPainter.restore();
}
