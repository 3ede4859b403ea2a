#ifndef DLGMOUSE_H
#define DLGMOUSE_H

// Driving a dialog's mouse in a test: a drag on a canvas, and (ModalWatch.h)
// a watch that hands over a modal window once exec() has shown it.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "ModalWatch.h"

// A mouse drag on a canvas from one view point to another: a press, a move
// with the button held and a release, sent to the widget (QTest's mouseMove
// carries no button and reaches no widget offscreen, and its press takes the
// point (0, 0) for the widget's centre).
inline void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
{
    QMouseEvent cPress(QEvent::MouseButtonPress, cFrom, pcCanvas->mapToGlobal(cFrom), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cPress);
    QMouseEvent cMove(QEvent::MouseMove, cTo, pcCanvas->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cMove);
    QMouseEvent cRelease(QEvent::MouseButtonRelease, cTo, pcCanvas->mapToGlobal(cTo), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cRelease);
}

#endif
