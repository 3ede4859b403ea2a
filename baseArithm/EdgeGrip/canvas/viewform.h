#ifndef EDGEGRIP_VIEWFORM_H
#define EDGEGRIP_VIEWFORM_H

// The canvas of the border grasping dialog: the chosen picture at the zoom,
// the one region placed with three clicks, read as a turned rectangle (line
// type) or as a ring sector (circle and ellipse types), the scan lines as
// arrows in group bands, the edge points a preview found and the fitted
// line, circle or ellipse.
//
// Ring sector: A the centre, B the start radius and direction, C the end
// radius and direction. The sweep from B's direction to C's is the measured
// difference of their angles while the sweep flag is set, else the other
// way round the circle (6.28 apart); a right click while drawing flips it.
//
// A region set from a record (setLineROI / setCircleROI) reads back as that
// record until the mouse changes the region; a right click turns a held
// ring sector's sweep the other way round.

#include "RotatedRectCanvas.h"
#include "arithm.h"

class Form : public RotatedRectCanvas
{
    Q_OBJECT

public:
    // At most this many groups of scan lines.
    static const int s_nMaxGroups = Arithm::gnMaxGroups;

    // The turned rectangle: before rotation, right and bottom inclusive;
    // the rotation about its centre in degrees.
    struct LineROI
    {
        int nLeft = 0;
        int nTop = 0;
        int nRight = -1;
        int nBottom = -1;
        float fAngle = 0.0f;
    };
    // The ring sector: centre, where each radial scan starts and ends,
    // start angle and start angle plus the signed sweep (radians).
    struct CircleROI
    {
        int nCenterX = 0;
        int nCenterY = 0;
        float fStartRadius = 0.0f;
        float fEndRadius = 0.0f;
        float fStartAngle = 0.0f;
        float fEndAngle = 0.0f;
    };

    explicit Form(QWidget* parent = nullptr);

    // 0 line, 1 circle, 2 ellipse. No repaint.
    void setBorderType(int nType)
    {
        m_nBorderType = nType;
    }
    int borderType() const
    {
        return m_nBorderType;
    }
    bool sweepAsDrawn() const
    {
        return m_bSweepAsDrawn;
    }

    // The rectangle of the three points (incomplete or A on B: 0, 0, -1, -1).
    LineROI getLineROI() const;
    // The three points of the rectangle turned by fAngle degrees; complete.
    void setLineROI(LineROI stROI);
    // The ring sector of the three points (incomplete: radii 0).
    CircleROI getCircleROI() const;
    // The three points of the ring sector; complete. A record whose sweep
    // runs the other way round than its points' angles clears the sweep flag.
    void setCircleROI(CircleROI stROI);

    // The fitted shapes a preview found (line: negative coordinates paint
    // nothing; circle and ellipse: sizes 0 paint nothing).
    float* getLineInfo()
    {
        return m_afLineInfo;
    }
    float* getCircleInfo()
    {
        return m_afCircleInfo;
    }
    float* getEllipseInfo()
    {
        return m_afEllipseInfo;
    }

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void completeRegion() override;
    void paintRegion(QPainter& cPainter) override;

private:
    enum class Held
    {
        None,
        Line,
        Circle
    };
    // Radii, start angle and sweep of the ring sector (the held record, or
    // the points with the sweep flag); false while B is not placed.
    bool sectorOf(float& fR1, float& fR2, float& fStart, float& fSweep) const;
    void paintLineROI(QPainter& cPainter);
    void paintCircleROI(QPainter& cPainter, bool bEllipse);
    // The found points in 4 x 4 boxes (ring sector painters).
    void paintSmallPoints(QPainter& cPainter) const;
    // A circle of radius fR about A.
    void paintCircleAboutA(QPainter& cPainter, float fR) const;

    int m_nBorderType = 0;
    bool m_bSweepAsDrawn = true;
    Held m_eHeld = Held::None;
    LineROI m_stLine;
    CircleROI m_stCircle;
    float m_afEllipseInfo[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_afCircleInfo[3] = {0.0f, 0.0f, 0.0f};
    float m_afLineInfo[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
};

#endif
