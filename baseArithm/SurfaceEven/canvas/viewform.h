#ifndef SURFACEEVEN_VIEWFORM_H
#define SURFACEEVEN_VIEWFORM_H

// The evenness dialog's canvas: Gray8 bytes with the red byte mask and the
// ROI list where sample points may lie (a corner may be dragged past the
// picture).

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr) : RoiListCanvas(parent)
    {
    }
};

#endif
