#ifndef BOUNDBOX_VIEWFORM_H
#define BOUNDBOX_VIEWFORM_H

// The box dialog's canvas: the shared picture canvas showing the picture
// through the label palette, ignoring the mouse except for picking, with
// the previewed box drawn as a red rotated rectangle over it.

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // The box to draw at the next paint: centre and size in picture pixels,
    // the angle in degrees (turning the width's direction clockwise on the
    // screen, y downward). Drawn while width and height are above 0.
    void setRect(float fCX, float fCY, float fWidth, float fHeight, float fAngle);
    // The box as set: centre x, centre y, width, height, angle.
    void getRect(float afBox[5]) const
    {
        afBox[0] = m_fRectCX;
        afBox[1] = m_fRectCY;
        afBox[2] = m_fRectW;
        afBox[3] = m_fRectH;
        afBox[4] = m_fRectAngle;
    }
    // While set, a press inside the picture hands the label byte under it
    // (0 to 255) to the function; null switches picking off.
    void setGetColorCallBack(void (*pfnGetColor)(int));

protected:
    void paintOver(QPainter& cPainter) override;

private:
    float m_fRectCX = 0.0f;
    float m_fRectCY = 0.0f;
    float m_fRectW = 0.0f;
    float m_fRectH = 0.0f;
    float m_fRectAngle = 0.0f;
};

#endif
