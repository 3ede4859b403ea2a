/*
 * A region-list canvas that is set to clamp to the picture when constructed.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : RoiListCanvas(parent)
{
    setClampToPicture(true);
}
