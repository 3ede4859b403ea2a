#ifndef COLORTOOLS_VIEWFORM_H
#define COLORTOOLS_VIEWFORM_H

// The colour dialog's canvases: a picture at a zoom, without rectangles; a
// click on the input picture can report the colour shown under it.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // While set, a click inside the picture reports the shown colour under
    // it (0xAARRGGBB, alpha 255); null switches colour picking off.
    void setGetColorCallBack(void (*pfnCallback)(int));
};

#endif
