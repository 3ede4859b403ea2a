/*
 * A picture canvas with mouse drawing switched off and no rectangles.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    disableDrawing(true);
    setRectNum(0);
}
