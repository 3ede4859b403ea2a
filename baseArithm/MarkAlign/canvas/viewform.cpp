/*
 * Starts the canvas with one rectangle, keeping drag order; result canvases cannot draw.
 */
#include "viewform.h"

Form::Form(QWidget* parent, bool bResult) : PictureCanvas(parent)
{
    setKeepDragOrder(true);
    setRectNum(1);
    disableDrawing(bResult);
}
