#ifndef BACKMAP_VIEWFORM_H
#define BACKMAP_VIEWFORM_H

// The back-projection dialog's canvases: the input with the region list and
// the rectangle being drawn (its dragged corner held inside the picture), and
// the preview map, which can also be emptied.

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // Shows a Gray8 map (w x h bytes, rows packed); no repaint.
    void showGray(const unsigned char* puchGray, int nWidth, int nHeight);
    // Shows no picture until the next one (back to 1 x 1); no repaint.
    void clearPicture();
    bool isBlank() const
    {
        return m_bBlank;
    }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    bool m_bBlank = false;
};

#endif
