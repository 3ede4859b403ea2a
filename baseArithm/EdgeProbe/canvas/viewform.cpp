/*
 * Form wraps RoiListCanvas so it knows whether a mask is held. The flag is set by a successful
 * setMaskImage and cleared by removal or by a back picture of a different size.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : RoiListCanvas(parent)
{
}

void Form::setBackImage(QImage& cImage)
{
    const QSize cOld = backImage().size();
    RoiListCanvas::setBackImage(cImage, false);
    // A picture of another size drops the mask.
    if (backImage().size() != cOld)
        m_bMask = false;
}

bool Form::setMaskImage(QImage& cMask)
{
    if (!RoiListCanvas::setMaskImage(cMask))
        return false;
    m_bMask = true;
    return true;
}

void Form::removeMaskImage()
{
    RoiListCanvas::removeMaskImage();
    m_bMask = false;
}
