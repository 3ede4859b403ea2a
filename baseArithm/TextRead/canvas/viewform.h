#ifndef TEXTREAD_VIEWFORM_H
#define TEXTREAD_VIEWFORM_H

// The text reading dialog's canvas: the chosen gray picture at the zoom
// ratio, the regions to read (kept in picture pixels, so a zoom change never
// alters them) and the rectangle being drawn.

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
