#ifndef GRAYSEEK_VIEWFORM_H
#define GRAYSEEK_VIEWFORM_H

// The gray pattern dialog's input canvas: the picture and one red rectangle
// that any mouse drag draws (templates are cut out of it and regions taken
// from it).

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);
};

#endif
