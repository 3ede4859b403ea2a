#ifndef MARKALIGN_VIEWFORM_H
#define MARKALIGN_VIEWFORM_H

// The mark alignment dialog's canvas: the shared picture canvas with its two
// search rectangles kept in drag order (ROI 1 red, ROI 2 green). The input
// canvas draws them with the mouse; the result canvas only shows them over
// the trial's picture.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    // bResult: the result canvas, which ignores the mouse.
    explicit Form(QWidget* parent = nullptr, bool bResult = false);
};

#endif
