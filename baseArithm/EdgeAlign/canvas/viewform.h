#ifndef EDGEALIGN_VIEWFORM_H
#define EDGEALIGN_VIEWFORM_H

// The canvases of the border alignment dialog: the input picture with the
// turned rectangle placed by three clicks, its scan lines in group bands and
// the edge points a trial found; and the trial's result picture.

#include "RotatedRectCanvas.h"

class Form : public RotatedRectCanvas
{
    Q_OBJECT

public:
    // At most this many groups of scan lines.
    static const int s_nMaxGroups = 50;

    explicit Form(QWidget* parent = nullptr);
};

#endif
