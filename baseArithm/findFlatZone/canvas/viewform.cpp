/*
 * Builds a canvas with no rectangles and drawing turned off, shown two-valued when asked.
 */
#include "viewform.h"

Form::Form(QWidget* parent, bool bTwoValued) : PictureCanvas(parent)
{
    setRectNum(0);
    disableDrawing(true);
    setTwoValuedView(bTwoValued);
}
