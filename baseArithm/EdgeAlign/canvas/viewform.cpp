/*
 * Limits the border alignment canvas to s_nMaxGroups scan groups.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : RotatedRectCanvas(parent)
{
    setMaxGroups(s_nMaxGroups);
}
