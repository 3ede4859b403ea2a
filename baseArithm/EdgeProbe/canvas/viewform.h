#ifndef EDGEPROBE_VIEWFORM_H
#define EDGEPROBE_VIEWFORM_H

// The border dialog's canvases: the shared ROI-list canvas showing a QImage
// as given (no exchange of red and blue) with an 8-bit mask shown black where
// it is 0.

#include <QImage>

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // RGB888 byte for byte, Indexed8 as gray; no repaint.
    void setBackImage(QImage& cImage);
    // A mask is held.
    bool hasMask() const
    {
        return m_bMask;
    }
    bool setMaskImage(QImage& cMask);
    void removeMaskImage();

private:
    bool m_bMask = false;
};

#endif
