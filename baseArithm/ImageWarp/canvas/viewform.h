#ifndef IMAGEWARP_VIEWFORM_H
#define IMAGEWARP_VIEWFORM_H

// The transform dialog's canvases: the picture only. The mouse draws nothing
// and no rectangle is painted.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
