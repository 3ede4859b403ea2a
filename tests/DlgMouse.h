#ifndef DLGMOUSE_H
#define DLGMOUSE_H

// Driving a dialog's mouse in a test: a drag on a canvas, and (ModalWatch.h)
// a watch that hands over a modal window once exec() has shown it.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "ModalWatch.h"

// A mouse drag on a canvas from one view point to another, button held.
inline void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
{
    QTest::mousePress(pcCanvas, Qt::LeftButton, Qt::NoModifier, cFrom);
    QMouseEvent cMove(QEvent::MouseMove, QPointF(cTo), pcCanvas->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cMove);
    QTest::mouseRelease(pcCanvas, Qt::LeftButton, Qt::NoModifier, cTo);
}

#endif
