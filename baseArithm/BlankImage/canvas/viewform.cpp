/*
 * Turns clamping on, keeping dragged region corners inside the picture.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    setClampToPicture(true);
}
