#ifndef DLGMOUSE_H
#define DLGMOUSE_H

// Driving a dialog's mouse in a test: a drag on a canvas, and (ModalWatch.h)
// a watch that hands over a modal window once exec() has shown it.

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QWidget>

#include "ModalWatch.h"

// One mouse event of the left button at a view point, sent to the widget.
inline void sendMouse(QWidget* pcCanvas, QEvent::Type eType, QPoint cAt, Qt::MouseButton eButton,
                      Qt::MouseButtons eButtons)
{
    QMouseEvent cEvent(eType, cAt, pcCanvas->mapToGlobal(cAt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cEvent);
}

// A mouse drag on a canvas from one view point to another: a press, a move
// with the button held and a release, sent to the widget (QTest's mouseMove
// carries no button and reaches no widget offscreen, and its press takes the
// point (0, 0) for the widget's centre).
inline void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
{
    sendMouse(pcCanvas, QEvent::MouseButtonPress, cFrom, Qt::LeftButton, Qt::LeftButton);
    sendMouse(pcCanvas, QEvent::MouseMove, cTo, Qt::NoButton, Qt::LeftButton);
    sendMouse(pcCanvas, QEvent::MouseButtonRelease, cTo, Qt::LeftButton, Qt::NoButton);
}

// A click (press and release, no move) at a view point of a canvas.
inline void clickAt(QWidget* pcCanvas, QPoint cAt)
{
    sendMouse(pcCanvas, QEvent::MouseButtonPress, cAt, Qt::LeftButton, Qt::LeftButton);
    sendMouse(pcCanvas, QEvent::MouseButtonRelease, cAt, Qt::LeftButton, Qt::NoButton);
}

// A canvas's zoom as the user sets it: the dialog's cmbScale item of that
// text where there is one, else set on the canvas (a zoom the box does not
// offer, as 2).
template <class Canvas>
inline void zoomTo(QWidget* pcDialog, Canvas* pcCanvas, float fZoom)
{
    QComboBox* pcScale = pcDialog->findChild<QComboBox*>(QStringLiteral("cmbScale"));
    const int nItem = pcScale != nullptr ? pcScale->findText(QString::number(double(fZoom))) : -1;
    if (nItem >= 0)
        pcScale->setCurrentIndex(nItem);
    else
        pcCanvas->setImgRatio(fZoom);
}

#endif
