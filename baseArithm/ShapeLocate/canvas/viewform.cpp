/*
 * Draws each found object as a red rectangle over the picture, turned by its angle and scaled by
 * the canvas zoom, with a dot at its centre and a tick that shows which way it is turned.
 */
#include "viewform.h"

#include <QPainter>

#include <cmath>

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
}

void Form::setBounds(QList<BoundInfo> lstBounds)
{
    m_lstBounds = lstBounds;
}

void Form::paintOver(QPainter& cPainter)
{
    const float r = imgRatio();
    cPainter.setPen(Qt::red);
    cPainter.setBrush(Qt::NoBrush);
    for (const BoundInfo& b : m_lstBounds)
    {
        const float t = b.angle / 180.0f * 3.14159f;
        const float c = std::cos(t), s = std::sin(t);
        const float cx = b.x * r, cy = b.y * r;
        const float hw = b.width * r / 2, hh = b.height * r / 2;
        auto turned = [&](float x, float y) {
            // Rotates (x, y) by the angle and moves it to the object centre in canvas pixels;
            // since y points down on screen, a positive angle turns clockwise.
            return QPoint(static_cast<int>(x * c - y * s + cx), static_cast<int>(y * c + x * s + cy));
        };
        const QPoint p[4] = {turned(-hw, -hh), turned(hw, -hh), turned(hw, hh), turned(-hw, hh)};
        for (int i = 0; i < 4; ++i)
            cPainter.drawLine(p[i], p[(i + 1) % 4]);
        const QPoint cCentre(static_cast<int>(cx), static_cast<int>(cy));
        // The tick runs from the centre a quarter of the height along the object's own +y axis, so
        // at 0 degrees it points down and at 90 degrees it points left.
        cPainter.drawLine(cCentre, turned(0, b.height * r / 4));
        cPainter.drawEllipse(QRect(QPoint(cCentre.x() - 3, cCentre.y() - 3), QPoint(cCentre.x() + 2, cCentre.y() + 2)));
    }
}
