#ifndef DRAWNPARTS_H
#define DRAWNPARTS_H

// Drawn parts at known poses on a light scene, and the pose table the
// matcher is measured on: three parts (an arrow, a bracket with holes, an L
// of axis-parallel edges) turned every 15 degrees over the full turn at two
// sub-pixel offsets. Shared by the tests and the benchmark (Qt Gui only).

#include "algorithmimpl.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QVector>

#include <cmath>
#include <cstring>
#include <vector>

namespace shapetest
{

typedef std::vector<unsigned char> Bytes;

// A gray picture (Indexed8 with the gray palette).
inline QImage grayPicture(int w, int h, int nFill)
{
    QImage c(w, h, QImage::Format_Indexed8);
    QVector<QRgb> v(256);
    for (int i = 0; i < 256; ++i)
        v[i] = qRgb(i, i, i);
    c.setColorTable(v);
    c.fill(nFill);
    return c;
}

// A bracket with two holes and a notch (about 100 x 70), centred on pixel
// (cx, cy) and turned by fAngle degrees (y down, clockwise on screen); the
// benchmark draws it larger (dScale) and taller (half height and hole row).
inline void drawBracket(QPainter& p, double cx, double cy, double fAngle, int nGray = 40, double dScale = 1.0,
                        double dHalfHeight = 35, double dHoleY = -18)
{
    p.save();
    p.translate(cx + 0.5, cy + 0.5);
    p.rotate(fAngle);
    p.scale(dScale, dScale);
    QPainterPath path;
    path.moveTo(-50, -dHalfHeight);
    path.lineTo(50, -dHalfHeight);
    path.lineTo(50, -5);
    path.lineTo(10, -5);
    path.lineTo(10, dHalfHeight);
    path.lineTo(-50, dHalfHeight);
    path.closeSubpath();
    path.addEllipse(QPointF(-30, dHoleY), 8, 8);
    path.addRect(-35, 10, 20, 12);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(nGray, nGray, nGray));
    p.drawPath(path);
    p.restore();
}

// An arrow (about 90 x 40) centred on pixel (cx, cy).
inline void drawArrow(QPainter& p, double cx, double cy, double fAngle, int nGray = 60)
{
    p.save();
    p.translate(cx + 0.5, cy + 0.5);
    p.rotate(fAngle);
    const QPointF pts[7] = {{-45, -8}, {15, -8}, {15, -20}, {45, 0}, {15, 20}, {15, 8}, {-45, 8}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(nGray, nGray, nGray));
    p.drawPolygon(pts, 7);
    p.restore();
}

// Gray pixels of an 8-bit picture drawn through a 32-bit one.
inline QImage toGray(const QImage& cRgb)
{
    QImage c = grayPicture(cRgb.width(), cRgb.height(), 0);
    for (int y = 0; y < cRgb.height(); ++y)
        for (int x = 0; x < cRgb.width(); ++x)
            c.scanLine(y)[x] = static_cast<uchar>(qGray(cRgb.pixel(x, y)));
    return c;
}

// A scene: light background with a soft gradient, the drawing function
// called with an antialiased painter.
template <class F>
QImage scene(int w, int h, F fnDraw)
{
    QImage c(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int v = 190 + (x * 30) / w + (y * 20) / h;
            c.setPixel(x, y, qRgb(v, v, v));
        }
    QPainter p(&c);
    p.setRenderHint(QPainter::Antialiasing);
    fnDraw(p);
    p.end();
    return toGray(c);
}

inline Bytes bytesOf(const QImage& c)
{
    Bytes v(static_cast<size_t>(c.width()) * c.height());
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(v.data() + static_cast<size_t>(y) * c.width(), c.constScanLine(y), c.width());
    return v;
}

// An L (80 x 70, arms 24 wide) of axis-parallel edges centred on pixel
// (cx, cy): its outer corner at the top left.
inline void drawL(QPainter& p, double cx, double cy, double fAngle, int nGray = 50)
{
    p.save();
    p.translate(cx + 0.5, cy + 0.5);
    p.rotate(fAngle);
    const QPointF pts[6] = {{-40, -35}, {-16, -35}, {-16, 11}, {40, 11}, {40, 35}, {-40, 35}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(nGray, nGray, nGray));
    p.drawPolygon(pts, 6);
    p.restore();
}

enum class Part
{
    Arrow,
    Bracket,
    L
};

inline const char* partName(Part e)
{
    return e == Part::Arrow ? "arrow" : e == Part::Bracket ? "bracket" : "L";
}

inline void drawPart(QPainter& p, Part e, double cx, double cy, double fAngle)
{
    if (e == Part::Arrow)
        drawArrow(p, cx, cy, fAngle);
    else if (e == Part::Bracket)
        drawBracket(p, cx, cy, fAngle);
    else
        drawL(p, cx, cy, fAngle);
}

// Difference of two angles in degrees, folded into -180..180.
inline double angleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

// How far a found angle may lie from the drawn one. The pose search samples
// the turned template at whole pixels: for parts whose ends lie 45 to 60 px
// from their middle, a turn of half a degree moves few samples by a pixel,
// and next to an axis the score is flat over about +-0.6 degrees but for
// the axis angle itself, which the search's narrowing scans never meet.
const double POSE_ANGLE_TOLERANCE = 0.8;

// One pose of the table and what the one-object search made of it.
struct PoseCase
{
    Part ePart;
    double dAngle;
    double dOffset; // added to both coordinates of the part's centre
};

struct PoseResult
{
    float fConfidence = 0.0f;
    double dErrX = 0.0, dErrY = 0.0, dErrAngle = 0.0;
    bool within(double dPixels, double dDegrees) const
    {
        return std::fabs(dErrX) <= dPixels && std::fabs(dErrY) <= dPixels && std::fabs(dErrAngle) <= dDegrees;
    }
};

inline std::vector<PoseCase> poseTable()
{
    std::vector<PoseCase> v;
    for (Part e : {Part::Arrow, Part::Bracket, Part::L})
        for (int a = -165; a <= 180; a += 15)
            for (double dOffset : {0.0, 0.5})
                v.push_back(PoseCase{e, static_cast<double>(a), dOffset});
    return v;
}

// Templates of the three parts under ids nFirstID, nFirstID + 1 and
// nFirstID + 2, and searches of one part on a 220 x 200 scene. A template
// picture is 151 x 131 with the part upright on its centre (75, 65); its mask
// box (20, 15)-(140, 120) is off that centre, so the crop's middle (80, 67)
// lies (5, 2) from the picture's and the result turns that lever.
// The search drops border pieces smaller than 0.9 of the template's border
// (both counted at half scale). An L with its edges on the axes has the
// thinnest border: 300 px at three of four quarter-pixel places against
// 373 to 412 px when turned 45 degrees. This L template counts 313 px; an L
// template with a border a pixel wider (the same L on a 133 x 113 picture
// without mask: 390 px) loses the L at and near 0, 90 and 180 degrees.
class PoseTableRun
{
public:
    static const int W = 220, H = 200;
    static constexpr double CX = 109, CY = 97;

    explicit PoseTableRun(int nFirstID) : m_nFirstID(nFirstID)
    {
        const int tw = 151, th = 131;
        Bytes vMask(static_cast<size_t>(tw) * th, 0);
        for (int y = 15; y <= 120; ++y)
            std::memset(vMask.data() + static_cast<size_t>(y) * tw + 20, 1, 121);
        for (Part e : {Part::Arrow, Part::Bracket, Part::L})
        {
            const Bytes v = bytesOf(scene(tw, th, [&](QPainter& p) { drawPart(p, e, (tw - 1) / 2, (th - 1) / 2, 0); }));
            AlgorithmImpl::loadTemplate(id(e), v.data(), vMask.data(), tw, th, 50, 500, 50);
        }
    }

    Bytes picture(const PoseCase& c) const
    {
        return bytesOf(scene(W, H, [&](QPainter& p) { drawPart(p, c.ePart, CX + c.dOffset, CY + c.dOffset, c.dAngle); }));
    }

    PoseResult run(const PoseCase& c) const
    {
        return search(c, picture(c));
    }

    // The one-object search (turns up to 180 degrees) on the case's picture.
    PoseResult search(const PoseCase& c, const Bytes& v) const
    {
        float fAngle = 0.0f, fDx = 0.0f, fDy = 0.0f;
        PoseResult r;
        r.fConfidence = AlgorithmImpl::countMatchGray8(id(c.ePart), v.data(), W, H, 180.0f, 0.7f, &fAngle, &fDx, &fDy,
                                                       0, nullptr, false);
        r.dErrX = fDx + (W - 1) / 2.0 - (CX + c.dOffset);
        r.dErrY = fDy + (H - 1) / 2.0 - (CY + c.dOffset);
        r.dErrAngle = angleDiff(fAngle, c.dAngle);
        return r;
    }

private:
    int id(Part e) const
    {
        return m_nFirstID + static_cast<int>(e);
    }
    int m_nFirstID;
};

} // namespace shapetest

#endif
