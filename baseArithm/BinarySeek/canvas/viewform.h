#ifndef BINARYSEEK_VIEWFORM_H
#define BINARYSEEK_VIEWFORM_H

// The binary pattern dialog's input canvas: the picture, one red rectangle
// that any mouse press starts, and after a preview, once, the regions'
// foreground: every pixel of a checked region the step counts as object
// (its gray, stretched and inverted as set, above the threshold) drawn red.
// The next repaint shows the plain picture again.

#include <QList>
#include <QRect>

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // The picture shown is a gray one (its bytes are the step's gray) or a
    // colour one.
    void setGrayPicture(bool bGray)
    {
        m_bGrayPicture = bGray;
    }

    void addROIForCheck(const QRect& cROI);
    void clearROIForCheck();
    const QList<QRect>& roisForCheck() const
    {
        return m_lstCheck;
    }
    // The next paint draws the foreground of the check regions; repaints.
    void drawMonoROIForCheckOnce(int nThreshold, int nStretch, bool bInverse);
    bool overlayPending() const
    {
        return m_bDrawOnce;
    }

protected:
    void paintOver(QPainter& cPainter) override;

private:
    QList<QRect> m_lstCheck;
    bool m_bGrayPicture = false;
    bool m_bDrawOnce = false;
    int m_nThreshold = 128;
    bool m_bStretch = false;
    bool m_bInverse = false;
};

#endif
