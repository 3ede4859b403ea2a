#ifndef ROTATEDRECTCANVAS_H
#define ROTATEDRECTCANVAS_H

// The step dialogs' rotated-rectangle canvas: a picture at the zoom ratio, a
// turned rectangle placed with three clicks (A and B the ends of its first
// edge, the scan direction A to B; C fixes its height on C's side), the scan
// lines of a border search drawn as arrows in group bands of alternating
// colour (red even, green odd), and the edge points a preview found.
//
// The points are kept in picture pixels as floats, so neither the zoom nor a
// read-back of the rectangle moves them: a rectangle set with setROI reads
// back exactly as set. A view position becomes a picture point by rounding it
// to the nearest view pixel, dividing by the ratio and truncating.
//
// Clicks (any button, only while drawing is on; mouse tracking is on):
// state 0 (none) A = B = point, tracking, state 1; state 1: B = point,
// state 2; state 2: C = point, state 3 (complete, completeRegion()); state
// 3: A = point (and B = point with setRestartAtPoint(true)), tracking,
// state 1. Moves while tracking move B (state 1) or C (state 2).

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <vector>

class RotatedRectCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit RotatedRectCanvas(QWidget* parent = nullptr);

    // RGB888 byte for byte with red and blue exchanged (store pictures hold
    // blue, green, red), Indexed8 as gray. No repaint.
    void setBackImage(QImage& cImage);
    const QImage& backImage() const
    {
        return m_cImage;
    }
    // Ignored unless r > 0.01 (as double). No repaint.
    void setImgRatio(float fRatio);
    float imgRatio() const
    {
        return m_fROIRatio;
    }
    void setDrawingROI(bool bOn)
    {
        m_bDrawing = bOn;
    }
    bool drawingROI() const
    {
        return m_bDrawing;
    }

    // 0 none, 1 first edge being placed, 2 height being placed, 3 complete.
    int state() const
    {
        return m_nState;
    }
    QPointF pointA() const
    {
        return m_cA;
    }
    QPointF pointB() const
    {
        return m_cB;
    }
    QPointF pointC() const
    {
        return m_cC;
    }

    // The rectangle before rotation, centred where the turned one is: x =
    // trunc(cx - L/2), y = trunc(cy - d/2), width trunc(L), height trunc(d)
    // (L = |AB|, d = distance of C from the line AB). Only when complete and
    // |AB| > 0.
    bool getROI(QRect& cROI) const;
    // The rotation, atan2(By - Ay, Bx - Ax) in degrees; 0 unless complete.
    float getROIRotate() const;
    // Complete rectangle from the unrotated one: A = (x, y), B = (x + w, y),
    // C = (x, y + h), each turned by fAngle degrees about (x + w / 2,
    // y + h / 2) (integer halves), kept as floats: getROI gives the rectangle
    // back and getROIRotate the angle.
    void setROI(QRect cROI, float fAngle);
    // Unit normal of AB toward C's side; false when |AB| is 0.
    bool normal(float& fNx, float& fNy) const;

    // Group count kept within 1 .. maxGroups(), lines per group within 1 ..
    // 10; each replaces the point buffer (all -1.0).
    void setGroupNum(int nGroups);
    void setDetectLineNumPerGroup(int nLines);
    int getGroupNum() const
    {
        return m_nGroupNum;
    }
    int getDetectLineNumPerGroup() const
    {
        return m_nLinesPerGroup;
    }
    void setMaxGroups(int nMax);
    // A click that starts a new region over a complete one puts B on the
    // point as well (as the first region's first click does); off (the
    // default): B stays where it was until the next move or click.
    void setRestartAtPoint(bool bOn)
    {
        m_bRestartAtPoint = bOn;
    }
    int maxGroups() const
    {
        return m_nMaxGroups;
    }
    // Group count x lines per group (x, y) pairs; a preview writes the edge
    // points into it. Invalid after setGroupNum / setDetectLineNumPerGroup.
    float* getVertsBuff()
    {
        return m_vPoints.data();
    }
    int pointPairs() const
    {
        return static_cast<int>(m_vPoints.size() / 2);
    }
    // All points back to -1.0.
    void clearPoints();

    // An arrow from (x1, y1) to (x2, y2), picture pixels: two 10-pixel barbs
    // at (x2, y2) along the reverse direction turned by +-30 degrees, then the
    // shaft; every end times the zoom, truncated.
    void drawArcLine(int x1, int y1, int x2, int y2, QPainter& cPainter) const;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    // The region and its points; a derived canvas paints other shapes.
    virtual void paintRegion(QPainter& cPainter);
    // The third click has placed C (state 3): the rectangle is made whole
    // (setROI of getROI; A on B puts all three points at the origin). A
    // derived canvas with other shapes completes them its own way.
    virtual void completeRegion();
    // The found points: circles in 5 x 5 boxes at (trunc(x*zoom - 2),
    // trunc(y*zoom - 2)) for pairs with x >= 0 and y > 0; yellow for the
    // first pair, blue after it.
    void paintPoints(QPainter& cPainter) const;
    QPointF toPicture(const QPointF& cView) const;

    QImage m_cImage{0, 0, QImage::Format_RGB888};
    float m_fROIRatio = 1.0f;
    bool m_bDrawing = false;
    int m_nState = 0;
    bool m_bTracking = false;
    QPointF m_cA, m_cB, m_cC;
    int m_nGroupNum = 20;
    int m_nLinesPerGroup = 1;
    int m_nMaxGroups = 50;
    bool m_bRestartAtPoint = false;
    std::vector<float> m_vPoints;
};

#endif
