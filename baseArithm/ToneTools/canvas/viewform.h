#ifndef TONETOOLS_VIEWFORM_H
#define TONETOOLS_VIEWFORM_H

// The gray processing dialog's canvases: the input with its mask (black where
// the mask is 0), the region list and the rectangle being drawn, and the
// preview of the operation.

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
