/*
 * Sets up the colour canvas without drawing or rectangles and wraps a plain callback as its pick
 * handler.
 */
#include "viewform.h"

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    disableDrawing(true);
    setRectNum(0);
}

void Form::setGetColorCallBack(void (*pfnCallback)(int))
{
    if (pfnCallback == nullptr)
    {
        setPickCallback(nullptr);
        return;
    }
    setPickCallback([this, pfnCallback](const QPoint& cPixel) {
        pfnCallback(static_cast<int>(backImage().pixel(cPixel)));
    });
}
