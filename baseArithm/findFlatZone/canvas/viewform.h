#ifndef FINDFLATZONE_VIEWFORM_H
#define FINDFLATZONE_VIEWFORM_H

// The smooth-area dialog's canvases: the shared picture canvas without
// rectangles, ignoring the mouse. The input canvas shows the picture as
// gray; the result canvas shows the preview two-valued (marked pixels white,
// the others black).

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    // bTwoValued: the result canvas.
    explicit Form(QWidget* parent = nullptr, bool bTwoValued = false);
};

#endif
