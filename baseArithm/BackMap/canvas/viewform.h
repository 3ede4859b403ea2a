#ifndef BACKMAP_VIEWFORM_H
#define BACKMAP_VIEWFORM_H

// The back-projection dialog's canvases: the input with the region list and
// the rectangle being drawn, and the preview map.

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
