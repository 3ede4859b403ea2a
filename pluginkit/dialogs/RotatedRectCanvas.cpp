/*
 * Three clicks place A, B and C as float picture points, and geometryOf derives from them the
 * rectangle's length, height, centre and unit normal. getROI and getROIRotate turn that into an
 * unrotated rectangle and an angle, while setROI turns those back into three points.
 * completeRegion, run on the third click, chains the two, so the clicked shape snaps to
 * whole-pixel sizes. Painting draws the picture, then either the AB arrow while the first edge is
 * placed or the scan lines across the height in bands, together with the found points. The size of
 * the found-points buffer follows group count times lines per group.
 */
#include "RotatedRectCanvas.h"

#include "CanvasKit.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
const double gdPi = 3.14159265358979323846;

// Truncation toward zero that does not let a value a rounding error below a
// whole number fall to the number under it (a read-back of a turned
// rectangle gives its sizes back).
int truncSnap(double d)
{
    // Example: 29.9999999 gives 30 rather than 29; 2.5 gives 2 and -2.5 gives -2.
    const double r = std::round(d);
    if (std::fabs(d - r) < 1e-6)
        return static_cast<int>(r);
    return static_cast<int>(d);
}
} // namespace

RotatedRectCanvas::RotatedRectCanvas(QWidget* parent) : QWidget(parent)
{
    CanvasKit::setUp(this);
    setMouseTracking(true);
    // With the defaults, 20 groups x 1 line x 2 coordinates make 40 floats.
    m_vPoints.assign(static_cast<size_t>(m_nGroupNum * m_nLinesPerGroup) * 2, -1.0f);
}

void RotatedRectCanvas::setBackImage(QImage& cImage)
{
    CanvasKit::copyPicture(cImage, m_cImage, true);
}

void RotatedRectCanvas::setImgRatio(float fRatio)
{
    if (!(static_cast<double>(fRatio) > 0.01))
        return;
    m_fROIRatio = fRatio;
}

namespace
{
struct Geometry
{
    double len = 0, height = 0, cx = 0, cy = 0, nx = 0, ny = 0;
};

bool geometryOf(const QPointF& a, const QPointF& b, const QPointF& c, Geometry& g)
{
    const double abx = b.x() - a.x(), aby = b.y() - a.y();
    g.len = std::sqrt(abx * abx + aby * aby);
    // The negated test also rejects NaN lengths.
    if (!(g.len > 0))
        return false;
    const double acx = c.x() - a.x(), acy = c.y() - a.y();
    // Example: A (0, 0), B (10, 0), C (3, 4) give cross 40 > 0, normal (0, 1), height 4 and centre
    // (5, 2).
    const double cross = abx * acy - acx * aby;
    // AB turned by +90 degrees (y down: toward positive cross products) when
    // C lies on that side, else by -90 degrees.
    const double s = cross > 0 ? 1.0 : -1.0;
    g.nx = -aby / g.len * s;
    g.ny = abx / g.len * s;
    g.height = std::fabs(cross) / g.len;
    g.cx = (a.x() + b.x()) / 2 + g.nx * g.height / 2;
    g.cy = (a.y() + b.y()) / 2 + g.ny * g.height / 2;
    return true;
}
} // namespace

bool RotatedRectCanvas::normal(float& fNx, float& fNy) const
{
    Geometry g;
    if (!geometryOf(m_cA, m_cB, m_cC, g))
        return false;
    fNx = static_cast<float>(g.nx);
    fNy = static_cast<float>(g.ny);
    return true;
}

bool RotatedRectCanvas::getROI(QRect& cROI) const
{
    Geometry g;
    if (m_nState != 3 || !geometryOf(m_cA, m_cB, m_cC, g))
        return false;
    // With the example geometry above: x = trunc(5 - 5) = 0, y = trunc(2 - 2) = 0, 10 wide, 4
    // high.
    cROI = QRect(truncSnap(g.cx - g.len / 2), truncSnap(g.cy - g.height / 2), truncSnap(g.len), truncSnap(g.height));
    return true;
}

float RotatedRectCanvas::getROIRotate() const
{
    if (m_nState != 3)
        return 0.0f;
    // An angle set as a float comes back as that float (the double
    // rounding error is far below its precision).
    return static_cast<float>(std::atan2(m_cB.y() - m_cA.y(), m_cB.x() - m_cA.x()) / gdPi * 180.0);
}

void RotatedRectCanvas::setROI(QRect cROI, float fAngle)
{
    const int x = cROI.x(), y = cROI.y(), w = cROI.width(), h = cROI.height();
    const double ox = x + w / 2, oy = y + h / 2; // integer halves
    const double t = static_cast<double>(fAngle) / 180.0 * gdPi;
    const double c = std::cos(t), s = std::sin(t);
    auto turned = [&](double px, double py) {
        const double dx = px - ox, dy = py - oy;
        return QPointF(ox + dx * c - dy * s, oy + dx * s + dy * c);
    };
    m_cA = turned(x, y);
    m_cB = turned(x + w, y);
    m_cC = turned(x, y + h);
    // The centre of a rectangle with an odd side is half a pixel off the
    // turning point: move the three points so that the rectangle's own
    // centre lies where the unturned one's did, and it reads back as set.
    Geometry g;
    if (geometryOf(m_cA, m_cB, m_cC, g))
    {
        // Example: QRect(0, 0, 5, 4) at 90 degrees turns about (2, 2). The turned centre comes out
        // near (2, 2.5) against the wanted (2.5, 2), so all three points move by about (0.5, -0.5)
        // and getROI gives 0, 0, 5, 4 again.
        const double ex = x + w / 2.0, ey = y + h / 2.0;
        const double dx = ex - g.cx, dy = ey - g.cy;
        if (std::fabs(dx) > 1e-9 || std::fabs(dy) > 1e-9)
        {
            m_cA += QPointF(dx, dy);
            m_cB += QPointF(dx, dy);
            m_cC += QPointF(dx, dy);
        }
    }
    m_nState = 3;
    // Tracking goes off so that later moves leave C where it was set.
    m_bTracking = false;
}

void RotatedRectCanvas::setGroupNum(int nGroups)
{
    // The count is clamped to 1 .. m_nMaxGroups, and the buffer is reallocated even for an
    // unchanged count, so earlier found points are dropped.
    m_nGroupNum = std::max(1, std::min(m_nMaxGroups, nGroups));
    m_vPoints.assign(static_cast<size_t>(m_nGroupNum) * static_cast<size_t>(m_nLinesPerGroup) * 2, -1.0f);
}

void RotatedRectCanvas::setDetectLineNumPerGroup(int nLines)
{
    m_nLinesPerGroup = std::max(1, std::min(10, nLines));
    m_vPoints.assign(static_cast<size_t>(m_nGroupNum) * static_cast<size_t>(m_nLinesPerGroup) * 2, -1.0f);
}

void RotatedRectCanvas::setMaxGroups(int nMax)
{
    m_nMaxGroups = std::max(1, nMax);
    // Only a maximum lowered below the current count reallocates the points.
    if (m_nGroupNum > m_nMaxGroups)
        setGroupNum(m_nGroupNum);
}

void RotatedRectCanvas::clearPoints()
{
    std::fill(m_vPoints.begin(), m_vPoints.end(), -1.0f);
}

void RotatedRectCanvas::drawArcLine(int x1, int y1, int x2, int y2, QPainter& cPainter) const
{
    // This is the reverse direction scaled to 10 picture pixels. For a zero-length arrow it stays
    // 0, and both barbs collapse onto (x2, y2).
    double vx = x1 - x2, vy = y1 - y2;
    const double len = std::sqrt(vx * vx + vy * vy);
    if (len > 0)
    {
        vx = vx / len * 10.0;
        vy = vy / len * 10.0;
    }
    const double t = 30.0 / 180.0 * gdPi;
    const double c = std::cos(t), s = std::sin(t);
    const float r = m_fROIRatio;
    auto v = [r](double d) { return static_cast<int>(static_cast<float>(d) * r); };
    const double ax = vx * c - vy * s, ay = vx * s + vy * c;
    const double bx = vx * c + vy * s, by = -vx * s + vy * c;
    cPainter.drawLine(QPoint(v(x2), v(y2)), QPoint(v(x2 + ax), v(y2 + ay)));
    cPainter.drawLine(QPoint(v(x2), v(y2)), QPoint(v(x2 + bx), v(y2 + by)));
    cPainter.drawLine(QPoint(v(x1), v(y1)), QPoint(v(x2), v(y2)));
}

QPointF RotatedRectCanvas::toPicture(const QPointF& cView) const
{
    return QPointF(CanvasKit::toPicture(CanvasKit::roundedView(cView), m_fROIRatio));
}

void RotatedRectCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    if (!m_bDrawing)
        return;
    const QPointF p = toPicture(pEvent->localPos());
    switch (m_nState)
    {
    case 0:
        // A = B, so the first arrow starts with zero length and follows the mouse from the first
        // move.
        m_cA = m_cB = p;
        m_bTracking = true;
        m_nState = 1;
        break;
    case 1:
        m_cB = p;
        m_nState = 2;
        break;
    case 2:
    {
        m_cC = p;
        m_bTracking = false;
        m_nState = 3;
        completeRegion();
        break;
    }
    // State 3 reaches here. Without the restart flag, B keeps its old place, so the arrow runs
    // from the new A to the old B until the mouse moves.
    default:
        m_cA = p;
        if (m_bRestartAtPoint)
            m_cB = p;
        m_bTracking = true;
        m_nState = 1;
        break;
    }
    update();
}

void RotatedRectCanvas::completeRegion()
{
    QRect cROI;
    if (getROI(cROI))
        setROI(cROI, getROIRotate());
    else
        setROI(QRect(), 0.0f); // A on B: all three points at the origin, not defined
}

void RotatedRectCanvas::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bDrawing || !m_bTracking)
        return;
    const QPointF p = toPicture(pEvent->localPos());
    if (m_nState == 1)
        m_cB = p;
    else if (m_nState == 2)
        m_cC = p;
    else
        return;
    update();
}

void RotatedRectCanvas::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    CanvasKit::paintPicture(this, cPainter, m_cImage, m_cImage, m_fROIRatio);
    paintRegion(cPainter);
}

void RotatedRectCanvas::paintPoints(QPainter& cPainter) const
{
    cPainter.setBrush(Qt::NoBrush);
    cPainter.setPen(Qt::yellow);
    const int n = pointPairs();
    for (int i = 0; i < n; ++i)
    {
        const float x = m_vPoints[2 * static_cast<size_t>(i)], y = m_vPoints[2 * static_cast<size_t>(i) + 1];
        // Entries still at -1 are skipped; the pen turns blue after the first pair whether or not
        // that pair was drawn.
        if (x >= 0 && y > 0)
            cPainter.drawEllipse(static_cast<int>(x * m_fROIRatio - 2), static_cast<int>(y * m_fROIRatio - 2), 5, 5);
        if (i == 0)
            cPainter.setPen(Qt::blue);
    }
}

void RotatedRectCanvas::paintRegion(QPainter& cPainter)
{
    // State 0 draws nothing, not even found points.
    if (m_nState < 1 || m_nState > 3)
        return;
    paintPoints(cPainter);
    auto whole = [](double d) { return static_cast<int>(d); };
    if (m_nState == 1)
    {
        cPainter.setPen(Qt::red);
        drawArcLine(whole(m_cA.x()), whole(m_cA.y()), whole(m_cB.x()), whole(m_cB.y()), cPainter);
        return;
    }
    Geometry g;
    if (!geometryOf(m_cA, m_cB, m_cC, g) || m_nGroupNum <= 0)
        return;
    // Example: height 40 and 20 groups give bands of 2. With one line per group, u = 1, 3, 5, and
    // so on, so each line runs through the middle of its band, shifted from AB along the normal.
    const double band = g.height / m_nGroupNum;
    for (int t = 0; t < m_nGroupNum; ++t)
    {
        cPainter.setPen(t % 2 == 0 ? Qt::red : Qt::green);
        for (int i = 1; i <= m_nLinesPerGroup; ++i)
        {
            const double u = i * band / (m_nLinesPerGroup + 1) + t * band;
            drawArcLine(whole(m_cA.x() + u * g.nx), whole(m_cA.y() + u * g.ny), whole(m_cB.x() + u * g.nx),
                        whole(m_cB.y() + u * g.ny), cPainter);
        }
    }
}

#include "moc_RotatedRectCanvas.cpp"
