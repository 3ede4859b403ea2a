#ifndef CANVASDRAG_H
#define CANVASDRAG_H

// The canvas drag (DlgMouse.h) under the name some dialog tests use.

#include "DlgMouse.h"

inline void dragOnCanvas(QWidget* pWidget, const QPoint& cFrom, const QPoint& cTo)
{
    drag(pWidget, cFrom, cTo);
}

#endif
