/*
 * Sets up the input canvas to draw one red rectangle.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    setDrawROI(true);
    setROIColor(Qt::red);
}
