#ifndef BARREAD_VIEWFORM_H
#define BARREAD_VIEWFORM_H

// The dialog's canvas: the shared picture canvas with one region, drawn while
// the dialog's drawing switch is on, kept in drag order.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
