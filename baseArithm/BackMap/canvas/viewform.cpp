/*
 * Canvas for the dialog: drawing clamped to the picture, Gray8 display, and a blank state that
 * skips base painting and shrinks to 1 x 1.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : RoiListCanvas(parent)
{
    setClampToPicture(true);
}

void Form::showGray(const unsigned char* puchGray, int nWidth, int nHeight)
{
    setBackImage(puchGray, nWidth, nHeight);
    m_bBlank = false;
}

void Form::clearPicture()
{
    m_bBlank = true;
    setGeometry(0, 0, 1, 1);
}

void Form::paintEvent(QPaintEvent* pEvent)
{
    // Blank: only the background shows.
    if (!m_bBlank)
        RoiListCanvas::paintEvent(pEvent);
}
