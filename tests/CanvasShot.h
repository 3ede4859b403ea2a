#ifndef CANVASSHOT_H
#define CANVASSHOT_H

// A dialog canvas's paint read back, for the step dialogs' tests (drags:
// DlgMouse.h).

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include "DlgMouse.h"

// What the widget paints now, as RGB32.
inline QImage grabbedRGB32(QWidget* pcWidget)
{
    return pcWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What a canvas paints once a first paint has sized it to its picture.
inline QImage canvasShot(QWidget* pcCanvas)
{
    pcCanvas->grab();
    return grabbedRGB32(pcCanvas);
}

// A pixel of a red outline (QPen Qt::red) or a green one (Qt::green), as a
// scaled or antialiased paint may leave it.
inline bool isOutlineRed(const QImage& c, int x, int y)
{
    const QRgb v = c.pixel(x, y);
    return qRed(v) > 200 && qGreen(v) < 60 && qBlue(v) < 60;
}
inline bool isOutlineGreen(const QImage& c, int x, int y)
{
    const QRgb v = c.pixel(x, y);
    return qGreen(v) > 100 && qRed(v) < 60 && qBlue(v) < 60;
}

#endif
