#ifndef FINELOCATE_VIEWFORM_H
#define FINELOCATE_VIEWFORM_H

// The precise positioning dialog's canvas: the input picture with one red
// rectangle the mouse draws (the capture's area), and the template laid over
// the picture once, at a found position and angle, blended half and half.

#include <QImage>

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // The template, an 8-bit indexed picture shown as gray (other formats
    // leave the template as it was).
    void setTmplImage(QImage& cImage);
    const QImage& tmplImage() const
    {
        return m_cTmpl;
    }
    // The next paint lays the template over the picture with its centre at
    // picture pixel (x, y), turned by fAngle degrees; repaints.
    void renderTmplImageOnce(int x, int y, float fAngle);
    // The same with the last position and angle.
    void renderTmplImageOnce();
    bool rendersTmplOnce() const
    {
        return m_bRenderOnce;
    }
    // The picture with the template blended in at (x, y, angle): each
    // template pixel goes to one picture pixel, (picture + template) >> 1.
    QImage blended() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_cTmpl{0, 0, QImage::Format_RGB888};
    int m_nTmplX = 0;
    int m_nTmplY = 0;
    float m_fTmplAngle = 0.0f;
    bool m_bRenderOnce = false;
};

#endif
