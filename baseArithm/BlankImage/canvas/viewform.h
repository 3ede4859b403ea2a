#ifndef BLANKIMAGE_VIEWFORM_H
#define BLANKIMAGE_VIEWFORM_H

// The dialog's canvas: the shared picture canvas with one region, drawn while
// the dialog's drawing switch is on, kept in drag order, its dragged corner
// held inside the picture.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
