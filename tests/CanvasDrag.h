#ifndef CANVASDRAG_H
#define CANVASDRAG_H

// A mouse drag on a dialog canvas as the tests make it: a press, a move with
// the button held and a release, sent to the widget (QTest's mouseMove
// carries no button and reaches no widget offscreen, and its press takes the
// point (0, 0) for the widget's centre).

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

inline void dragOnCanvas(QWidget* pWidget, const QPoint& cFrom, const QPoint& cTo)
{
    QMouseEvent cPress(QEvent::MouseButtonPress, cFrom, pWidget->mapToGlobal(cFrom), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cPress);
    QMouseEvent cMove(QEvent::MouseMove, cTo, pWidget->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cMove);
    QMouseEvent cRelease(QEvent::MouseButtonRelease, cTo, pWidget->mapToGlobal(cTo), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cRelease);
}

#endif
