#ifndef BINARYALIGN_VIEWFORM_H
#define BINARYALIGN_VIEWFORM_H

// The binary alignment dialog's canvas: the shared picture canvas with two
// rectangles kept in drag order, the template region (ROI 1, red) and the
// search region (ROI 2, green). After a trial the input canvas paints once,
// in place of everything else, the search region with the pixels the step
// counts as foreground in red.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    // bResult: the result canvas, which ignores the mouse.
    explicit Form(QWidget* parent = nullptr, bool bResult = false);

    // The next paint shows only the search region made two-valued as the
    // step does it (threshold, histogram stretch, inverse): foreground red.
    void drawMonoROIOnce(int nThreshold, bool bFitHistogram, bool bInverse);
    bool overlayPending() const
    {
        return m_bMonoPending;
    }
    // The picture shown is a gray one (its bytes are the gray values the
    // step uses) or a colour one (converted to gray as the step does).
    void setGrayPicture(bool bGray)
    {
        m_bGrayPicture = bGray;
    }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    // The overlay into the view rectangle of ROI 2; false when there is
    // nothing to cut (no picture, a region too large).
    bool paintMonoROI();

    bool m_bMonoPending = false;
    int m_nMonoThreshold = 128;
    bool m_bMonoFitHistogram = false;
    bool m_bMonoInverse = false;
    bool m_bGrayPicture = false;
};

#endif
