#ifndef IMAGECLARIFY_VIEWFORM_H
#define IMAGECLARIFY_VIEWFORM_H

// The denoise and enhance dialog's canvases: the input (colour or gray)
// with the region list and the rectangle being drawn (its dragged corner
// held inside the picture), and the preview of the operation.

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
