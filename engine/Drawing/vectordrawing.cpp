// Drawing of points, lines, polygons, areas and texts: picture coordinates go
// into the view through the view's mapping, over what the canvas shows.

#include <cmath>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include "StepDataHub.h"
#include "drawing.h"
#include "drawinghelpers.h"

using namespace DrawingHelpers;

namespace {

// Largest font pixel size used; bigger sizes from a config string would only
// make the font engine render giant glyphs.
const int kMaxFontPixels = 4096;

// Endpoints of one segment already mapped into view pixels: sx, sy is the start and ex, ey the
// end.
struct ViewLine
{
    int sx;
    int sy;
    int ex;
    int ey;
};

// Each endpoint goes through toView with axis 0 (offset and scale) for x and axis 1 for y, the
// same mapping used for every other kind drawn here.
ViewLine lineToView(const ParamLines::Line& cLine, const Drawing::ViewScaleOpt& cVSO)
{
    ViewLine v;
    v.sx = toView(cLine.sx, cVSO.m_anOffset[0], cVSO.m_afScale[0]);
    v.sy = toView(cLine.sy, cVSO.m_anOffset[1], cVSO.m_afScale[1]);
    v.ex = toView(cLine.ex, cVSO.m_anOffset[0], cVSO.m_afScale[0]);
    v.ey = toView(cLine.ey, cVSO.m_anOffset[1], cVSO.m_afScale[1]);
    return v;
}

// Length in view pixels, written at the segment's middle.
Drawing::TextItem lengthItem(const ViewLine& v)
{
    // Differences are taken in qint64 before converting to double, so ends such as ex = INT_MAX
    // and sx = -1 cannot overflow int.
    const double dx = static_cast<double>(static_cast<qint64>(v.ex) - v.sx);
    const double dy = static_cast<double>(static_cast<qint64>(v.ey) - v.sy);
    Drawing::TextItem cItem;
    // The midpoint is summed in 64 bits, halved, then clamped back into int range. For example, sx
    // 10 and ex 21 give 15, since integer division truncates toward zero.
    cItem.m_nX = clampToInt((static_cast<qint64>(v.sx) + v.ex) / 2);
    cItem.m_nY = clampToInt((static_cast<qint64>(v.sy) + v.ey) / 2);
    // The length is printed with two decimals. A segment from (0,0) to (3,4) gives the text
    // "5.00".
    cItem.m_strText = QString::asprintf("%.2f", std::sqrt(dx * dx + dy * dy));
    return cItem;
}

// Vertex order is kept, so the edges and signed area computed from the result follow the source
// polygon's winding.
QVector<QPoint> polyToView(const QVector<ParamPolys::Point>& vecPoly, const Drawing::ViewScaleOpt& cVSO)
{
    QVector<QPoint> vec;
    vec.reserve(vecPoly.size());
    for (const ParamPolys::Point& p : vecPoly)
        vec.append(QPoint(toView(p.x, cVSO.m_anOffset[0], cVSO.m_afScale[0]),
                          toView(p.y, cVSO.m_anOffset[1], cVSO.m_afScale[1])));
    return vec;
}

// Signed area in view pixels, written at the mean of the vertices.
Drawing::TextItem areaItem(const QVector<QPoint>& vecView)
{
    // Callers pass only polygons with more than two vertices, so nNum is never zero in the
    // divisions below.
    const int nNum = vecView.size();
    // Coordinates are interleaved as x0, y0, x1, y1, and so on: the flat float layout
    // getPolyArea2D reads.
    QVector<float> vecPairs(2 * nNum);
    qint64 nSumX = 0;
    qint64 nSumY = 0;
    for (int i = 0; i < nNum; ++i)
    {
        vecPairs[2 * i] = static_cast<float>(vecView.at(i).x());
        vecPairs[2 * i + 1] = static_cast<float>(vecView.at(i).y());
        nSumX += vecView.at(i).x();
        nSumY += vecView.at(i).y();
    }
    // The area is computed from the view coordinates, so it is in view pixels and changes with the
    // view's scale.
    const float fArea = Drawing::PolysDrawingOpt::getPolyArea2D(vecPairs.data(), nNum);
    Drawing::TextItem cItem;
    // The label sits at the vertex mean, truncated. For example, (0,0), (4,0) and (4,4) give sums
    // of 8 and 4, so the label goes at (2,1).
    cItem.m_nX = clampToInt(nSumX / nNum);
    cItem.m_nY = clampToInt(nSumY / nNum);
    cItem.m_strText = QString::asprintf("%.2f", static_cast<double>(fArea));
    return cItem;
}

// Bounds of one area in view pixels: xs and xe bound it horizontally, ys and ye vertically, and
// sx, sy is its seed point.
struct ViewArea
{
    int xs;
    int xe;
    int ys;
    int ye;
    int sx;
    int sy;
};

ViewArea areaToView(const ParamAreas::Area& cArea, const Drawing::ViewScaleOpt& cVSO)
{
    ViewArea v;
    // bounds[2] and bounds[3] are mapped on the x axis and bounds[0] and bounds[1] on the y axis.
    v.xs = toView(cArea.bounds[2], cVSO.m_anOffset[0], cVSO.m_afScale[0]);
    v.xe = toView(cArea.bounds[3], cVSO.m_anOffset[0], cVSO.m_afScale[0]);
    v.ys = toView(cArea.bounds[0], cVSO.m_anOffset[1], cVSO.m_afScale[1]);
    v.ye = toView(cArea.bounds[1], cVSO.m_anOffset[1], cVSO.m_afScale[1]);
    v.sx = toView(cArea.seedx, cVSO.m_anOffset[0], cVSO.m_afScale[0]);
    v.sy = toView(cArea.seedy, cVSO.m_anOffset[1], cVSO.m_afScale[1]);
    return v;
}

// The name goes 3 pixels right of and 3 pixels above the (xs, ys) corner. The sum is done in 64
// bits and clamped, so corners near the int limits cannot overflow.
Drawing::TextItem nameItem(const ViewArea& v, const QString& strName)
{
    Drawing::TextItem cItem;
    cItem.m_nX = clampToInt(static_cast<qint64>(v.xs) + 3);
    cItem.m_nY = clampToInt(static_cast<qint64>(v.ys) - 3);
    cItem.m_strText = strName;
    return cItem;
}

// The text is drawn with the painter's current pen and font, so callers switch to the label pen
// before calling this.
void writeText(QPainter& cPainter, const Drawing::TextItem& cItem)
{
    cPainter.drawText(cItem.m_nX, cItem.m_nY, cItem.m_strText);
}

} // namespace

// ---------------------------------------------------------------- points

Drawing::PointsDrawingOpt::PointsDrawingOpt(int nDataID)
    : DrawingOpt(3, nDataID), m_nSize(0), m_nColor(0)
{
}

Drawing::PointsDrawingOpt::~PointsDrawingOpt()
{
}

// The list is cleared first, so a null source leaves nothing to draw. Points whose getPoint fails
// are skipped, so stored positions can differ from source indexes. qMax keeps a negative count
// from reaching reserve.
void Drawing::PointsDrawingOpt::copyData(ParamPoints* pcPoints)
{
    m_vecPoints.clear();
    if (pcPoints == nullptr)
        return;
    const int nNum = pcPoints->getPointNum();
    m_vecPoints.reserve(qMax(nNum, 0));
    for (int i = 0; i < nNum; ++i)
    {
        ParamPoints::Point p;
        if (pcPoints->getPoint(p, i))
            m_vecPoints.append(p);
    }
}

// Nothing is drawn for a null canvas or hub or an empty point list. The hub is only checked, not
// otherwise used here.
void Drawing::PointsDrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    if (pcCanvas == nullptr || pcRAZ == nullptr || m_vecPoints.isEmpty())
        return;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    // A size below 1 draws each point as a single pixel written straight into the image, without a
    // painter. The bounds check keeps every write inside the canvas.
    if (m_nSize < 1)
    {
        // QColor::rgb() gives an opaque value, so single pixels always replace what is under them.
        const QRgb nColor = itemColor(m_nColor).rgb();
        const int nW = pcCanvas->width();
        const int nH = pcCanvas->height();
        for (const ParamPoints::Point& p : m_vecPoints)
        {
            const int vx = toView(p.x, cVSO.m_anOffset[0], cVSO.m_afScale[0]);
            const int vy = toView(p.y, cVSO.m_anOffset[1], cVSO.m_afScale[1]);
            if (vx >= 0 && vy >= 0 && vx < nW && vy < nH)
                pcCanvas->setPixel(vx, vy, nColor);
        }
        return;
    }
    // For other sizes each point is a cross of m_nSize. If begin fails, nothing is drawn. The
    // painter ends when it goes out of scope.
    QPainter cPainter;
    if (!cPainter.begin(pcCanvas))
        return;
    cPainter.setPen(QPen(itemColor(m_nColor)));
    for (const ParamPoints::Point& p : m_vecPoints)
        drawCross(cPainter, toView(p.x, cVSO.m_anOffset[0], cVSO.m_afScale[0]),
                  toView(p.y, cVSO.m_anOffset[1], cVSO.m_afScale[1]), m_nSize);
}

void Drawing::PointsDrawingOpt::setSize(int nSize)
{
    m_nSize = nSize;
}

void Drawing::PointsDrawingOpt::setColor(int nColor)
{
    m_nColor = nColor;
}

int Drawing::PointsDrawingOpt::getSize()
{
    return m_nSize;
}

int Drawing::PointsDrawingOpt::getColor()
{
    return m_nColor;
}

// ---------------------------------------------------------------- lines

Drawing::LinesDrawingOpt::LinesDrawingOpt(int nDataID)
    : DrawingOpt(4, nDataID), m_nSize(1), m_nColor(0), m_bDspLength(false)
{
}

Drawing::LinesDrawingOpt::~LinesDrawingOpt()
{
}

// Same copy rule as for points: cleared first, and lines that fail to read are dropped.
void Drawing::LinesDrawingOpt::copyData(ParamLines* pcLines)
{
    m_vecLines.clear();
    if (pcLines == nullptr)
        return;
    const int nNum = pcLines->getLineNum();
    m_vecLines.reserve(qMax(nNum, 0));
    for (int i = 0; i < nNum; ++i)
    {
        ParamLines::Line l;
        if (pcLines->getLine(l, i))
            m_vecLines.append(l);
    }
}

// Gives one length label per stored line whenever lengths are shown. It does not check
// canDrawText, unlike draw. The positions match those draw writes.
QVector<Drawing::TextItem> Drawing::LinesDrawingOpt::getTextItems()
{
    QVector<TextItem> vec;
    if (!m_bDspLength)
        return vec;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    for (const ParamLines::Line& l : m_vecLines)
        vec.append(lengthItem(lineToView(l, cVSO)));
    return vec;
}

// Lines are drawn with m_nColor at width m_nSize. Labels are written only when lengths are shown
// and canDrawText allows it.
void Drawing::LinesDrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    if (pcCanvas == nullptr || pcRAZ == nullptr || m_vecLines.isEmpty())
        return;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    QPainter cPainter;
    if (!cPainter.begin(pcCanvas))
        return;
    const QPen cLinePen = widthPen(itemColor(m_nColor), m_nSize);
    const QPen cLabelPen(labelColor(m_nColor));
    const bool bLabels = m_bDspLength && canDrawText();
    cPainter.setPen(cLinePen);
    for (const ParamLines::Line& l : m_vecLines)
    {
        const ViewLine v = lineToView(l, cVSO);
        cPainter.drawLine(v.sx, v.sy, v.ex, v.ey);
        if (bLabels)
        {
            // The pen is swapped for each label and then restored, so the next segment is again
            // drawn with the line pen.
            cPainter.setPen(cLabelPen);
            writeText(cPainter, lengthItem(v));
            cPainter.setPen(cLinePen);
        }
    }
}

void Drawing::LinesDrawingOpt::setSize(int nSize)
{
    m_nSize = nSize;
}

void Drawing::LinesDrawingOpt::setColor(int nColor)
{
    m_nColor = nColor;
}

void Drawing::LinesDrawingOpt::setDisplayLength(bool bDsp)
{
    m_bDspLength = bDsp;
}

int Drawing::LinesDrawingOpt::getSize()
{
    return m_nSize;
}

int Drawing::LinesDrawingOpt::getColor()
{
    return m_nColor;
}

bool Drawing::LinesDrawingOpt::getDisplayLength()
{
    return m_bDspLength;
}

// ---------------------------------------------------------------- polygons

Drawing::PolysDrawingOpt::PolysDrawingOpt(int nDataID)
    : DrawingOpt(5, nDataID), m_nBorderSize(0), m_nBorderColor(0), m_bDspArea(false)
{
}

Drawing::PolysDrawingOpt::~PolysDrawingOpt()
{
}

// Each polygon is appended even when it is empty or some vertices fail to read, so polygon indexes
// match the source. Only failed vertices are dropped.
void Drawing::PolysDrawingOpt::copyData(ParamPolys* pcPolys)
{
    m_vecPolys.clear();
    if (pcPolys == nullptr)
        return;
    const int nNum = pcPolys->getPolyNum();
    m_vecPolys.reserve(qMax(nNum, 0));
    for (int i = 0; i < nNum; ++i)
    {
        QVector<ParamPolys::Point> vecPoly;
        const int nVerts = pcPolys->getPolyVertNum(i);
        vecPoly.reserve(qMax(nVerts, 0));
        for (int j = 0; j < nVerts; ++j)
        {
            ParamPolys::Point p;
            if (pcPolys->getPolyVert(p, i, j))
                vecPoly.append(p);
        }
        m_vecPolys.append(vecPoly);
    }
}

// The magnitude comes from Heron's formula and the sign from the cross product of P1P2 and P1P3.
// For (0,0), (4,0), (0,3): a=4, b=3, c=5, s=6, q=2*6*3*1=36, root 6; the cross product is 12, so
// the result is +6.
float Drawing::PolysDrawingOpt::getTriangleArea2D(float* afP1, float* afP2, float* afP3)
{
    auto side = [](const float* afA, const float* afB) {
        const float dx = afA[0] - afB[0];
        const float dy = afA[1] - afB[1];
        const float fSq = dx * dx + dy * dy;
        return static_cast<float>(std::sqrt(static_cast<double>(fSq)));
    };
    const float a = side(afP1, afP2);
    const float b = side(afP1, afP3);
    const float c = side(afP2, afP3);
    const float s = (a + b + c) / 2;
    float q = (s - a) * s * (s - b) * (s - c);
    if (static_cast<double>(q) > 0.0001)
        q = static_cast<float>(std::sqrt(static_cast<double>(q)));
    const float fCross = (afP2[0] - afP1[0]) * (afP3[1] - afP1[1]) - (afP3[0] - afP1[0]) * (afP2[1] - afP1[1]);
    return fCross < 0 ? -q : q;
}

// The polygon is split into a fan of triangles (0, k, k+1) for k = 1..n-2 and their signed areas
// are summed, so concave polygons net out correctly. A square gives two triangles. A null pointer
// or fewer than three vertices gives 0.
float Drawing::PolysDrawingOpt::getPolyArea2D(float* afVert2f, int nVertNum)
{
    if (afVert2f == nullptr || nVertNum <= 2)
        return 0;
    float fArea = 0;
    for (int k = 1; k <= nVertNum - 2; ++k)
        fArea += getTriangleArea2D(afVert2f, afVert2f + 2 * k, afVert2f + 2 * (k + 1));
    return fArea;
}

// Polygons with two or fewer vertices get no label, the same ones draw skips.
QVector<Drawing::TextItem> Drawing::PolysDrawingOpt::getTextItems()
{
    QVector<TextItem> vec;
    if (!m_bDspArea)
        return vec;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    for (const QVector<ParamPolys::Point>& vecPoly : m_vecPolys)
        if (vecPoly.size() > 2)
            vec.append(areaItem(polyToView(vecPoly, cVSO)));
    return vec;
}

// Only outlines are drawn, with no fill. Polygons of two or fewer vertices are skipped.
void Drawing::PolysDrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    if (pcCanvas == nullptr || pcRAZ == nullptr || m_vecPolys.isEmpty())
        return;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    QPainter cPainter;
    if (!cPainter.begin(pcCanvas))
        return;
    const QPen cBorderPen = widthPen(itemColor(m_nBorderColor), m_nBorderSize);
    const QPen cLabelPen(labelColor(m_nBorderColor));
    const bool bLabels = m_bDspArea && canDrawText();
    cPainter.setPen(cBorderPen);
    for (const QVector<ParamPolys::Point>& vecPoly : m_vecPolys)
    {
        const int nNum = vecPoly.size();
        if (nNum <= 2)
            continue;
        const QVector<QPoint> vecView = polyToView(vecPoly, cVSO);
        for (int j = 0; j < nNum; ++j)
            cPainter.drawLine(vecView.at(j), vecView.at((j + 1) % nNum));
        if (bLabels)
        {
            cPainter.setPen(cLabelPen);
            writeText(cPainter, areaItem(vecView));
            cPainter.setPen(cBorderPen);
        }
    }
}

void Drawing::PolysDrawingOpt::setBorderSize(int nSize)
{
    m_nBorderSize = nSize;
}

void Drawing::PolysDrawingOpt::setBorderColor(int nColor)
{
    m_nBorderColor = nColor;
}

void Drawing::PolysDrawingOpt::setDisplayArea(bool bDsp)
{
    m_bDspArea = bDsp;
}

int Drawing::PolysDrawingOpt::getBorderSize()
{
    return m_nBorderSize;
}

int Drawing::PolysDrawingOpt::getBorderColor()
{
    return m_nBorderColor;
}

bool Drawing::PolysDrawingOpt::getDisplayArea()
{
    return m_bDspArea;
}

// ---------------------------------------------------------------- areas

Drawing::AreasDrawingOpt::AreasDrawingOpt(int nDataID)
    : DrawingOpt(6, nDataID), m_nColor(0), m_bDspArea(false)
{
}

Drawing::AreasDrawingOpt::~AreasDrawingOpt()
{
}

// All areas share one name, taken from the source as a whole. The name is cleared with the list,
// so a null source leaves both empty.
void Drawing::AreasDrawingOpt::copyData(ParamAreas* pcAreas)
{
    m_vecAreas.clear();
    m_strName.clear();
    if (pcAreas == nullptr)
        return;
    m_strName = pcAreas->getName();
    const int nNum = pcAreas->getAreaNum();
    m_vecAreas.reserve(qMax(nNum, 0));
    for (int i = 0; i < nNum; ++i)
    {
        ParamAreas::Area a;
        if (pcAreas->getArea(a, i))
            m_vecAreas.append(a);
    }
}

// Each area gets the same label text, placed where draw puts it.
QVector<Drawing::TextItem> Drawing::AreasDrawingOpt::getTextItems()
{
    QVector<TextItem> vec;
    if (!m_bDspArea)
        return vec;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    for (const ParamAreas::Area& a : m_vecAreas)
        vec.append(nameItem(areaToView(a, cVSO), m_strName));
    return vec;
}

// Each area is drawn as the rectangle of its bounds plus a 3-pixel cross at its seed point, and
// the optional name label.
void Drawing::AreasDrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    if (pcCanvas == nullptr || pcRAZ == nullptr || m_vecAreas.isEmpty())
        return;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    QPainter cPainter;
    if (!cPainter.begin(pcCanvas))
        return;
    const QPen cPen(itemColor(m_nColor));
    const QPen cLabelPen(labelColor(m_nColor));
    const bool bLabels = m_bDspArea && canDrawText();
    for (const ParamAreas::Area& a : m_vecAreas)
    {
        // The pen is set inside the loop because the previous area may have left the label pen
        // active.
        cPainter.setPen(cPen);
        const ViewArea v = areaToView(a, cVSO);
        cPainter.drawLine(v.xs, v.ys, v.xe, v.ys);
        cPainter.drawLine(v.xe, v.ys, v.xe, v.ye);
        cPainter.drawLine(v.xe, v.ye, v.xs, v.ye);
        cPainter.drawLine(v.xs, v.ye, v.xs, v.ys);
        drawCross(cPainter, v.sx, v.sy, 3);
        if (bLabels)
        {
            cPainter.setPen(cLabelPen);
            writeText(cPainter, nameItem(v, m_strName));
        }
    }
}

void Drawing::AreasDrawingOpt::setColor(int nColor)
{
    m_nColor = nColor;
}

void Drawing::AreasDrawingOpt::setDisplayArea(bool bDsp)
{
    m_bDspArea = bDsp;
}

int Drawing::AreasDrawingOpt::getColor()
{
    return m_nColor;
}

bool Drawing::AreasDrawingOpt::getDisplayArea()
{
    return m_bDspArea;
}

// ---------------------------------------------------------------- texts

Drawing::StringsDrawingOpt::StringsDrawingOpt(int nDataID)
    : DrawingOpt(7, nDataID), m_nColor(0), m_nX(0), m_nY(0), m_nFontSize(12)
{
}

Drawing::StringsDrawingOpt::~StringsDrawingOpt()
{
}

// Every string is kept, empty ones included, so string i keeps text slot i. The returned length is
// bounded to 0..1023, so a negative or oversized return never reads past the buffer.
void Drawing::StringsDrawingOpt::copyData(ParamStrings* pcStrings)
{
    m_vecTexts.clear();
    if (pcStrings == nullptr)
        return;
    const int nNum = pcStrings->getStringNum();
    m_vecTexts.reserve(qMax(nNum, 0));
    char achBuff[1024];
    for (int i = 0; i < nNum; ++i)
    {
        // At most 1023 bytes, as a NUL-terminated buffer of 1024 holds.
        const int nLen = pcStrings->getString(achBuff, 1023, i);
        m_vecTexts.append(QByteArray(achBuff, qBound(0, nLen, 1023)));
    }
}

// A font size of 4 or less counts as 5. x goes through toView, and y is mapped inline and pushed
// down by one font height so the first baseline sits below the anchor. Line i is placed at nY0 +
// i*(font+10). With font 12 and nY0 100, lines fall at 100, 122 and 144. Empty strings are skipped
// but keep their slot.
QVector<Drawing::TextItem> Drawing::StringsDrawingOpt::getTextItems()
{
    QVector<TextItem> vec;
    const int nFont = m_nFontSize <= 4 ? 5 : m_nFontSize;
    const ViewScaleOpt cVSO = getViewScaleOpt(m_nViewID);
    const int nX = toView(m_nX, cVSO.m_anOffset[0], cVSO.m_afScale[0]);
    const float fY = static_cast<float>(static_cast<qint64>(m_nY) - cVSO.m_anOffset[1]) / cVSO.m_afScale[1] +
                     static_cast<float>(nFont);
    const qint64 nY0 = truncToInt(fY);
    for (int i = 0; i < m_vecTexts.size(); ++i)
    {
        const QByteArray& baText = m_vecTexts.at(i);
        if (baText.isEmpty())
            continue;
        TextItem cItem;
        cItem.m_nX = nX;
        cItem.m_nY = clampToInt(nY0 + static_cast<qint64>(i) * (static_cast<qint64>(nFont) + 10));
        cItem.m_strText = QString::fromUtf8(baText);
        vec.append(cItem);
    }
    return vec;
}

// Raising the member to 5 is stored, so getFontSize reports 5 afterwards. kMaxFontPixels caps only
// the glyph size; line spacing still comes from m_nFontSize in getTextItems.
void Drawing::StringsDrawingOpt::draw(QImage* pcCanvas, StepDataHub* pcRAZ)
{
    if (pcCanvas == nullptr || pcRAZ == nullptr || m_vecTexts.isEmpty())
        return;
    if (m_nFontSize <= 4)
        m_nFontSize = 5;
    if (!canDrawText())
        return;
    // The items are computed before the painter opens. A failing begin then leaves the canvas
    // untouched.
    const QVector<TextItem> vecItems = getTextItems();
    QPainter cPainter;
    if (!cPainter.begin(pcCanvas))
        return;
    QFont cFont;
    cFont.setPixelSize(qMin(m_nFontSize, kMaxFontPixels));
    cPainter.setFont(cFont);
    cPainter.setPen(QPen(itemColor(m_nColor)));
    for (const TextItem& cItem : vecItems)
        writeText(cPainter, cItem);
}

void Drawing::StringsDrawingOpt::setColor(int nColor)
{
    m_nColor = nColor;
}

void Drawing::StringsDrawingOpt::setPos(int nX, int nY)
{
    m_nX = nX;
    m_nY = nY;
}

void Drawing::StringsDrawingOpt::setFontSize(int nSize)
{
    // No range is enforced here; sizes of 4 or less are lifted to 5 when drawn.
    m_nFontSize = nSize;
}

int Drawing::StringsDrawingOpt::getColor()
{
    return m_nColor;
}

void Drawing::StringsDrawingOpt::getPos(int& nX, int& nY)
{
    nX = m_nX;
    nY = m_nY;
}

int Drawing::StringsDrawingOpt::getFontSize()
{
    return m_nFontSize;
}
