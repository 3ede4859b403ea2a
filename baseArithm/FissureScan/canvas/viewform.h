#ifndef FISSURESCAN_VIEWFORM_H
#define FISSURESCAN_VIEWFORM_H

// The crack dialog's canvases: Gray8 bytes with the red byte mask, the ROI
// list, the dragged corner held inside the picture.

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
