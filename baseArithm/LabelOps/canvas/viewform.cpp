/*
 * Keeps the target positions and the position mode for the label dialog's canvas, adds or removes
 * a position on a press before the base canvas handles the same press, paints each position as a
 * cross scaled to the view, and wraps a plain function as the base canvas's pick callback.
 */
#include "viewform.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

Form::Form(QWidget* parent) : RoiListCanvas(parent)
{
    setLabelView(true);
}

void Form::setGetColorCallBack(void (*pfnCallback)(int))
{
    if (pfnCallback == nullptr)
    {
        setPickCallback(nullptr);
        return;
    }
    // The lambda reads the label at the picked pixel; a negative result is not reported.
    setPickCallback([this, pfnCallback](const QPoint& cPixel) {
        const int nLabel = labelAt(cPixel);
        if (nLabel >= 0)
            pfnCallback(nLabel);
    });
}

void Form::addPos()
{
    m_nPosMode = 1;
}

void Form::removePos()
{
    m_nPosMode = -1;
}

void Form::nopPos()
{
    m_nPosMode = 0;
}

void Form::setPos(const QList<QPoint>& lstPos)
{
    m_lstPos = lstPos;
}

void Form::clearPos()
{
    m_lstPos.clear();
    update();
}

void Form::mousePressEvent(QMouseEvent* pEvent)
{
    const QPoint cPixel = toPicture(pEvent->localPos());
    if (m_nPosMode == 1)
    {
        m_lstPos.append(cPixel);
        update();
    }
    else if (m_nPosMode == -1)
    {
        for (int i = 0; i < m_lstPos.size(); ++i)
        {
            const QPoint& c = m_lstPos.at(i);
            // Removes the first position less than 3 pixels away on both axes: a click at (10,10)
            // removes (12,8) but not (13,10).
            if (std::abs(c.x() - cPixel.x()) < 3 && std::abs(c.y() - cPixel.y()) < 3)
            {
                m_lstPos.removeAt(i);
                break;
            }
        }
        update();
    }
    // Value picking and the rectangle being drawn.
    RoiListCanvas::mousePressEvent(pEvent);
}

void Form::mouseDoubleClickEvent(QMouseEvent*)
{
}

void Form::paintOver(QPainter& cPainter)
{
    const float z = imgRatio();
    cPainter.setPen(Qt::red);
    for (const QPoint& c : m_lstPos)
    {
        // Picture pixels to view pixels by imgRatio: at 0.5, (40,20) is drawn at (20,10); the
        // cross arms stay 3 view pixels at any zoom.
        const int x = static_cast<int>(static_cast<float>(c.x()) * z);
        const int y = static_cast<int>(static_cast<float>(c.y()) * z);
        cPainter.drawLine(x - 3, y, x + 3, y);
        cPainter.drawLine(x, y - 3, x, y + 3);
    }
}
