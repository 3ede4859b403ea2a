/*
 * Extends RotatedRectCanvas into the grasp dialog's canvas. It keeps the region either as a
 * rotated rectangle for the line type or as a ring sector around point A for circle and ellipse,
 * and paints the preview's points and fitted figure. A region set from a config string is held as
 * a record (m_eHeld), and the getters return it unchanged until the mouse starts a new region.
 * While drawing, the getters derive the region from points A, B and C instead. completeRegion
 * turns a finished drawing into such a record, and the right button flips the sector's sweep to
 * the other way round.
 */
#include "viewform.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "GeometryArith.h"

namespace
{
const double gdPi = 3.14159265358979323846;

int whole(double d)
{
    return static_cast<int>(d);
}

// Rounded to the nearest integer, halves upward.
int rounded(double d)
{
    return static_cast<int>(std::floor(d + 0.5));
}

// The sweep the other way round the circle.
float otherWay(float fSweep)
{
    // Moves the sweep by one full turn of 6.28 toward the other sign: 1.0 becomes -5.28, and -1.0
    // becomes 5.28.
    return fSweep > 0.0f ? fSweep - 6.28f : fSweep + 6.28f;
}
} // namespace

Form::Form(QWidget* parent) : RotatedRectCanvas(parent)
{
    setMaxGroups(s_nMaxGroups);
    setRestartAtPoint(true);
}

Form::LineROI Form::getLineROI() const
{
    // A held record is returned exactly as set, with no rounding through the drawn points.
    if (m_eHeld == Held::Line)
        return m_stLine;
    LineROI stROI;
    // Only a finished drawing (state 3) yields a region; earlier states return the default.
    if (m_nState != 3)
        return stROI;
    const float dx = static_cast<float>(m_cB.x() - m_cA.x());
    const float dy = static_cast<float>(m_cB.y() - m_cA.y());
    // The angle of edge A to B in degrees, e.g. dx 0, dy 10 gives about 90.
    stROI.fAngle = static_cast<float>(std::atan2(dy, dx) / 3.14159 * 180.0);
    QRect cROI;
    if (getROI(cROI))
    {
        stROI.nLeft = cROI.x();
        stROI.nTop = cROI.y();
        stROI.nRight = cROI.x() + cROI.width() - 1;
        stROI.nBottom = cROI.y() + cROI.height() - 1;
    }
    return stROI;
}

void Form::setLineROI(LineROI stROI)
{
    // Width and height from inclusive edges, e.g. left 5, right 14 gives 10.
    const QRect cROI(stROI.nLeft, stROI.nTop, stROI.nRight - stROI.nLeft + 1, stROI.nBottom - stROI.nTop + 1);
    // Degrees of a half turn of 3.14159 radians, as the angle is read back.
    setROI(cROI, static_cast<float>(static_cast<double>(stROI.fAngle) * 3.14159 / gdPi));
    m_stLine = stROI;
    m_eHeld = Held::Line;
}

bool Form::sectorOf(float& fR1, float& fR2, float& fStart, float& fSweep) const
{
    // A held circle record gives its sweep as end angle minus start angle.
    if (m_eHeld == Held::Circle)
    {
        fR1 = m_stCircle.fStartRadius;
        fR2 = m_stCircle.fEndRadius;
        fStart = m_stCircle.fStartAngle;
        fSweep = m_stCircle.fEndAngle - m_stCircle.fStartAngle;
        return true;
    }
    // Before A is placed there is no sector.
    if (m_nState < 1)
        return false;
    const float dx = static_cast<float>(m_cB.x() - m_cA.x()), dy = static_cast<float>(m_cB.y() - m_cA.y());
    const float ex = static_cast<float>(m_cC.x() - m_cA.x()), ey = static_cast<float>(m_cC.y() - m_cA.y());
    // The radii are the distances from A to B and from A to C, truncated to whole pixels; B 3
    // right and 4 down from A gives 5.
    fR1 = static_cast<float>(whole(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
    fR2 = static_cast<float>(whole(std::sqrt(static_cast<double>(ex * ex + ey * ey))));
    fStart = std::atan2(dy, dx);
    // The raw difference of two atan2 angles; when m_bSweepAsDrawn is false the other way round is
    // taken.
    fSweep = std::atan2(ey, ex) - fStart;
    if (!m_bSweepAsDrawn)
        fSweep = otherWay(fSweep);
    return true;
}

Form::CircleROI Form::getCircleROI() const
{
    if (m_eHeld == Held::Circle)
        return m_stCircle;
    CircleROI stROI;
    if (m_nState != 3)
        return stROI;
    float fR1 = 0, fR2 = 0, fStart = 0, fSweep = 0;
    sectorOf(fR1, fR2, fStart, fSweep);
    // The centre is truncated toward zero.
    stROI.nCenterX = whole(m_cA.x());
    stROI.nCenterY = whole(m_cA.y());
    stROI.fStartRadius = fR1;
    stROI.fEndRadius = fR2;
    stROI.fStartAngle = fStart;
    stROI.fEndAngle = fStart + fSweep;
    return stROI;
}

void Form::setCircleROI(CircleROI stROI)
{
    const double cx = stROI.nCenterX, cy = stROI.nCenterY;
    // The radius turned as the step scans it: radians to degrees with 3.14,
    // back with 3.14159.
    auto onRadius = [cx, cy](float fRadius, float fAngle) {
        double x = fRadius, y = 0.0;
        Nivo::GeometryArith::rotateVector2D(x, y, static_cast<double>(fAngle) / 3.14 * 180.0);
        return QPointF(whole(cx + x), whole(cy + y));
    };
    // A, B and C are rebuilt from the record so that painting and further drawing can work from
    // them.
    m_cA = QPointF(cx, cy);
    m_cB = onRadius(stROI.fStartRadius, stROI.fStartAngle);
    m_cC = onRadius(stROI.fEndRadius, stROI.fEndAngle);
    // State 3 marks the region as finished, as a completed drawing would.
    m_nState = 3;
    m_bTracking = false;
    const double dPoints = std::atan2(m_cC.y() - cy, m_cC.x() - cx) - std::atan2(m_cB.y() - cy, m_cB.x() - cx);
    const double dRecord = static_cast<double>(stROI.fEndAngle) - stROI.fStartAngle;
    // When the rebuilt points' angle difference and the recorded sweep differ in size by more than
    // one radian, e.g. 1.3 against 5, the sweep is taken the other way round.
    if (std::fabs(std::fabs(dPoints) - std::fabs(dRecord)) > 1.0)
        m_bSweepAsDrawn = false;
    m_stCircle = stROI;
    m_eHeld = Held::Circle;
}

void Form::mousePressEvent(QMouseEvent* pEvent)
{
    if (!m_bDrawing)
        return;
    // A right click flips the sweep direction. A held circle record gets its end angle moved a
    // full turn the other way, so the record and the flag agree.
    if (pEvent->button() == Qt::RightButton)
    {
        m_bSweepAsDrawn = !m_bSweepAsDrawn;
        if (m_eHeld == Held::Circle)
            m_stCircle.fEndAngle = m_stCircle.fStartAngle + otherWay(m_stCircle.fEndAngle - m_stCircle.fStartAngle);
        update();
        return;
    }
    // The mouse makes the region anew.
    m_eHeld = Held::None;
    RotatedRectCanvas::mousePressEvent(pEvent);
}

void Form::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Dragging while tracking drops the held record, so the getters follow the mouse again.
    if (m_bDrawing && m_bTracking)
        m_eHeld = Held::None;
    RotatedRectCanvas::mouseMoveEvent(pEvent);
}

void Form::completeRegion()
{
    // Stores the finished drawing as a record so that later reads return it unchanged.
    if (m_nBorderType == 0)
        setLineROI(getLineROI());
    else if (m_nBorderType == 1 || m_nBorderType == 2)
        setCircleROI(getCircleROI());
}

void Form::paintRegion(QPainter& cPainter)
{
    // States outside 1..3 have nothing drawn yet.
    if (m_nState < 1 || m_nState > 3)
        return;
    cPainter.setBrush(Qt::NoBrush);
    if (m_nBorderType == 0)
        paintLineROI(cPainter);
    else if (m_nBorderType == 1 || m_nBorderType == 2)
        paintCircleROI(cPainter, m_nBorderType == 2);
}

void Form::paintLineROI(QPainter& cPainter)
{
    const float z = m_fROIRatio;
    if (m_nState == 1)
    {
        paintPoints(cPainter);
        cPainter.setPen(Qt::red);
        drawArcLine(whole(m_cA.x()), whole(m_cA.y()), whole(m_cB.x()), whole(m_cB.y()), cPainter);
        // A guide at right angles to the first edge through A.
        const double dx = m_cB.x() - m_cA.x(), dy = m_cB.y() - m_cA.y();
        const double dLen = std::sqrt(dx * dx + dy * dy);
        // An edge of near-zero length has no direction, so the guide is skipped.
        if (dLen > 0.1)
        {
            const double nx = -dy / dLen * 1000.0, ny = dx / dLen * 1000.0;
            cPainter.drawLine(QPoint(whole((m_cA.x() - nx) * z), whole((m_cA.y() - ny) * z)),
                              QPoint(whole((m_cA.x() + nx) * z), whole((m_cA.y() + ny) * z)));
        }
    }
    else
        RotatedRectCanvas::paintRegion(cPainter);
    const float* af = m_afLineInfo;
    // The fitted line is painted only when all four coordinates are non-negative.
    if (af[0] >= 0 && af[1] >= 0 && af[2] >= 0 && af[3] >= 0)
    {
        cPainter.setPen(Qt::blue);
        cPainter.drawLine(QPoint(whole(af[0] * z), whole(af[1] * z)), QPoint(whole(af[2] * z), whole(af[3] * z)));
    }
}

void Form::paintCircleAboutA(QPainter& cPainter, float fR) const
{
    // The radius is scaled by the display ratio and truncated; the centre is rounded.
    const int rs = whole(m_fROIRatio * fR);
    cPainter.drawEllipse(rounded(m_fROIRatio * m_cA.x()) - rs, rounded(m_fROIRatio * m_cA.y()) - rs, 2 * rs, 2 * rs);
}

void Form::paintSmallPoints(QPainter& cPainter) const
{
    cPainter.setPen(Qt::yellow);
    const int n = pointPairs();
    for (int i = 0; i < n; ++i)
    {
        const float x = m_vPoints[2 * static_cast<size_t>(i)], y = m_vPoints[2 * static_cast<size_t>(i) + 1];
        // Pairs with a negative x are skipped. The first point is yellow and the rest are blue.
        if (x >= 0 && y > 0)
            cPainter.drawEllipse(whole(x * m_fROIRatio) - 2, whole(y * m_fROIRatio) - 2, 4, 4);
        if (i == 0)
            cPainter.setPen(Qt::blue);
    }
}

void Form::paintCircleROI(QPainter& cPainter, bool bEllipse)
{
    const float z = m_fROIRatio;
    float fR1 = 0, fR2 = 0, fStart = 0, fSweep = 0;
    sectorOf(fR1, fR2, fStart, fSweep);
    // The start direction: along the record's start angle, else toward B.
    double ux = std::cos(fStart), uy = std::sin(fStart);
    // While drawing, the direction comes from the vector A to B divided by its length fR1.
    if (m_eHeld != Held::Circle && fR1 > 0)
    {
        ux = (m_cB.x() - m_cA.x()) / fR1;
        uy = (m_cB.y() - m_cA.y()) / fR1;
    }
    if (m_nState >= 2)
    {
        cPainter.setPen(Qt::green);
        paintCircleAboutA(cPainter, fR2);
        // Without a start radius there is no direction for the scan arrows.
        if (fR1 > 0 && m_nGroupNum > 0)
        {
            // Each group takes an equal share of the sweep and spaces its lines lines + 1 steps
            // apart; sweep 1.0, 2 groups and 3 lines gives 0.5 and 0.125.
            const double dGroup = static_cast<double>(fSweep) / m_nGroupNum;
            const double dLine = dGroup / (m_nLinesPerGroup + 1);
            for (int g = 0; g < m_nGroupNum; ++g)
            {
                cPainter.setPen(g % 2 == 0 ? Qt::red : Qt::green);
                for (int k = 1; k <= m_nLinesPerGroup; ++k)
                {
                    double x = ux, y = uy;
                    Nivo::GeometryArith::rotateVector2D(x, y, (dGroup * g + k * dLine) / 3.14159 * 180.0);
                    drawArcLine(whole(m_cA.x() + fR1 * x), whole(m_cA.y() + fR1 * y), whole(m_cA.x() + fR2 * x),
                                whole(m_cA.y() + fR2 * y), cPainter);
                }
            }
        }
    }
    cPainter.setPen(Qt::red);
    // A start radius of 1 or less paints no inner circle and no direction line.
    if (fR1 > 1)
    {
        paintCircleAboutA(cPainter, fR1);
        // In state 1 the line reaches B; after that it reaches the outer radius.
        const double dLen = m_nState == 1 ? fR1 : fR2;
        drawArcLine(whole(m_cA.x()), whole(m_cA.y()), whole(m_cA.x()) + whole(ux * dLen),
                    whole(m_cA.y()) + whole(uy * dLen), cPainter);
    }
    paintSmallPoints(cPainter);

    cPainter.setPen(Qt::blue);
    if (!bEllipse)
    {
        const float* ac = m_afCircleInfo;
        // Radius 0 means nothing was fitted, so nothing is painted.
        if (ac[2] > 0)
        {
            const int cxs = whole(z * ac[0]), cys = whole(z * ac[1]), r = whole(ac[2] * z);
            cPainter.drawEllipse(cxs - 2, cys - 2, 4, 4);
            cPainter.drawEllipse(cxs - r, cys - r, 2 * r, 2 * r);
        }
        return;
    }
    const float* ae = m_afEllipseInfo;
    if (ae[2] > 0 && ae[3] > 0)
    {
        cPainter.save();
        cPainter.translate(whole(z * ae[0]), whole(z * ae[1]));
        // The record's angle is in degrees, and ae[2] and ae[3] are full axes, so their halves are
        // the radii.
        cPainter.rotate(ae[4]);
        cPainter.drawEllipse(0, 0, 2, 2);
        const double a = static_cast<double>(z) * ae[2] * 0.5, b = static_cast<double>(z) * ae[3] * 0.5;
        cPainter.drawEllipse(whole(-a), whole(-b), whole(2 * a), whole(2 * b));
        cPainter.restore();
    }
}
