#ifndef LABELOPS_VIEWFORM_H
#define LABELOPS_VIEWFORM_H

// The label operations dialog's canvas: the label image through the label
// palette, the ROI list and the rectangle being drawn, the target positions
// (picture pixels, each marked by a red cross) that clicks add or remove,
// and the label value under a click reported to a callback.

#include <QList>
#include <QPoint>

#include "RoiListCanvas.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // While set, a click on the picture reports the label byte under it;
    // null switches value picking off.
    void setGetColorCallBack(void (*pfnCallback)(int));

    // What a click does with the positions: add one (1), remove the first
    // within 2 picture pixels in x and y (-1) or nothing (0).
    void addPos();
    void removePos();
    void nopPos();
    int posMode() const
    {
        return m_nPosMode;
    }
    QList<QPoint> getPos() const
    {
        return m_lstPos;
    }
    // No repaint.
    void setPos(const QList<QPoint>& lstPos);
    // Repaints.
    void clearPos();

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    // A double click is only its two presses.
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void paintOver(QPainter& cPainter) override;

private:
    int m_nPosMode = 0;
    QList<QPoint> m_lstPos;
};

#endif
