#ifndef ROILISTCANVAS_H
#define ROILISTCANVAS_H

// The step dialogs' ROI-list canvas: a picture scaled by the zoom ratio, a
// rectangle the mouse drags (any button), the list of ROIs the dialog adds
// from such rectangles, one of them highlighted, and optionally a mask over
// the picture.
//
// Every coordinate, inside and across the interface, is in picture pixels,
// so the ROIs and the rectangle being drawn survive any zoom unchanged. A
// view position becomes a picture pixel by rounding it to the nearest view
// pixel (halves upward, also below 0), dividing by the ratio and truncating
// toward zero. The rectangle being drawn keeps the corner order in which it
// was dragged: (x1, y1) = press, (x2, y2) = the latest move.
//
// Painting: the picture (mask pixels applied), then the ROIs in list order
// (blue the active one, green the others), then paintOver(), then the
// rectangle being drawn in red; a rectangle is outlined only when
// x2 - x1 >= 0 and y2 - y1 + 1 != 0 (dragged leftward: not shown).

#include "CanvasKit.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

#include <vector>

class RoiListCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit RoiListCanvas(QWidget* parent = nullptr);

    // --- the picture ---
    // A QImage: RGB888 byte for byte (bSwapRB: red and blue exchanged, for
    // store pictures held blue, green, red), Indexed8 as gray (index bytes,
    // palette ignored); other formats copy nothing. A picture of another size
    // drops the mask. No repaint.
    void setBackImage(QImage& cImage, bool bSwapRB = false);
    // Raw Gray8 bytes (w x h, packed rows), copied; a held byte mask shows red
    // where it is 0. A picture of another size drops the mask.
    void setBackImage(const unsigned char* puchGray, int nWidth, int nHeight);
    const QImage& backImage() const
    {
        return m_cImage;
    }

    // --- masks ---
    // An 8-bit indexed mask of the picture's size, shown black where 0; false
    // (nothing changed) for another size or format.
    bool setMaskImage(QImage& cMask);
    // Raw mask bytes of the picture's size, shown red where 0; nothing when no
    // picture is held or the size differs.
    void setMaskImage(const unsigned char* puchMask, int nWidth, int nHeight);
    // Drops either kind of mask.
    void removeMaskImage();
    // One-off red marks (red where non-zero) over the held gray picture, not
    // kept: the next picture or mask composes without them.
    void setMaskImageOnce(const unsigned char* puchMarks, int nWidth, int nHeight);

    // --- zoom ---
    // Ignored unless r > 0.01 (as double). No repaint.
    void setImgRatio(float fRatio);
    float imgRatio() const
    {
        return m_fROIRatio;
    }

    // --- the ROI list (picture pixels) ---
    void addROI(QRect cROI);
    void delROI(int nIndex);            // out of range: nothing; the active index is kept
    QList<QRect> getROIs() const
    {
        return m_lstROIs;
    }
    void clearROIs();
    void setActiveROI(int nIndex);      // unchecked, no repaint
    int activeROI() const
    {
        return m_nActiveROI;
    }

    // --- the rectangle being drawn (picture pixels, drag order) ---
    QRect getCurrentROI() const
    {
        return m_cCurROI;
    }
    // x2 = x1 - 1, y2 = y1 - 1: empty, not drawn.
    void delCurROI();
    // The dragged corner is held inside the picture
    // (CanvasKit::heldInPicture), so a drag that leaves the canvas past the
    // far edges ends on the picture's last column and row.
    void setClampToPicture(bool bOn)
    {
        m_bClamp = bOn;
    }

    // --- labels and value picking ---
    // With the label view on, an Indexed8 picture shows through the label
    // palette (CanvasKit::labelColours) and its bytes are kept for labelAt.
    void setLabelView(bool bOn)
    {
        m_bLabelView = bOn;
    }
    // While set, a press inside the picture reports the picture pixel under
    // it (before anything else the press does); null switches picking off.
    void setPickCallback(CanvasKit::CanvasPick::Callback fnPick)
    {
        m_cPick.setCallback(std::move(fnPick));
    }
    // The kept label byte at a picture pixel; -1 outside or without one.
    int labelAt(const QPoint& cPicture) const
    {
        return m_cPick.labelAt(cPicture);
    }

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    // Painted after the ROIs and before the rectangle being drawn, in view
    // pixels (toView maps a picture rectangle).
    virtual void paintOver(QPainter& cPainter);
    QRect toView(const QRect& cPicture) const;
    QPoint toPicture(const QPointF& cView) const;

private:
    void compose(const unsigned char* puchMarks);

    QImage m_cImage{0, 0, QImage::Format_RGB888};
    QImage m_cMask;                        // Indexed8 mask (black where 0), or null
    std::vector<unsigned char> m_vGray;    // held gray bytes (raw pictures)
    std::vector<unsigned char> m_vMask;    // held mask bytes (red where 0)
    float m_fROIRatio = 1.0f;
    QList<QRect> m_lstROIs;
    QRect m_cCurROI{QPoint(0, 0), QPoint(-1, -1)};
    int m_nActiveROI = -1;
    bool m_bLDown = false;
    bool m_bClamp = false;
    bool m_bLabelView = false;
    CanvasKit::CanvasPick m_cPick;
};

#endif
