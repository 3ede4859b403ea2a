/*
 * Edits the areas of a contour template over a zoomed picture and writes the template files. Mouse
 * presses add outline areas (kept or cut out), select and drag areas, or pick the main key point,
 * depending on which mode flag is on. Areas live in a map by id in picture pixels, while
 * unfinished clicks stay in widget pixels until the outline closes. saveTmpl writes a mask and its
 * source crop around all areas, the whole picture in gray, and a text file naming them with the
 * areas and parameters. readTmpl loads the picture first, because setBackImage clears the areas,
 * and then the areas.
 */
#include "createtmplcanvas.h"

#include "DlgPrompt.h"
#include "globalfunction.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <vector>

namespace
{
// An 8-bit indexed picture with the gray palette (index = gray level).
QImage grayIndexed(int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_Indexed8);
    // Palette entry i is opaque gray i in each of R, G and B, so a saved pixel index equals its
    // gray level.
    QVector<QRgb> vTable(256);
    for (int i = 0; i < 256; ++i)
        vTable[i] = 0xff000000u + static_cast<QRgb>(i) * 0x010101u;
    cImage.setColorTable(vTable);
    // Row padding is written too: the files come out the same every time.
    cImage.fill(0);
    return cImage;
}

// A coordinate computed in float, truncated and held to the int range (areas
// of a hand-edited file may lie anywhere).
int heldInt(double v)
{
    // The negated test also sends NaN to INT_MIN; other values truncate toward zero, so 3.9 gives
    // 3 and -3.9 gives -3.
    if (!(v > INT_MIN))
        return INT_MIN;
    return v < INT_MAX ? static_cast<int>(v) : INT_MAX;
}
} // namespace

QString CreateTmplCanvas::GraphicInfo::toStr() const
{
    QStringList lstPts;
    for (int v : points)
        lstPts << QString::number(v);
    // Serialises as id;x1,y1,x2,y2,...;type, for example 4;10,20,30,20,30,40;1.
    return QString::number(id) + ";" + lstPts.join(",") + ";" + QString::number(type);
}

void CreateTmplCanvas::GraphicInfo::fromStr(QString strText)
{
    // Anything other than exactly three ';' fields leaves the record untouched; an empty id or
    // type keeps its current value, and text that is not a number reads as 0.
    const QStringList lst = strText.split(';', Qt::KeepEmptyParts);
    if (lst.size() != 3)
        return;
    if (!lst[0].isEmpty())
        id = lst[0].toInt(nullptr, 10);
    if (!lst[2].isEmpty())
        type = lst[2].toInt(nullptr, 10);
    points.clear();
    // Empty items between commas are skipped, so '1,,2' gives two values.
    for (const QString& s : lst[1].split(',', Qt::SkipEmptyParts))
        points.push_back(s.toInt(nullptr, 10));
}

CreateTmplCanvas::CreateTmplCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName("CreateTmplCanvas");
    resize(820, 539);
    setWindowTitle(tr("Form"));
    setMouseTracking(true);
}

void CreateTmplCanvas::setAddTmplArea(bool bOn)
{
    m_bAddArea = bOn;
}

void CreateTmplCanvas::setInverseTmplArea(bool bOn)
{
    m_bInverseArea = bOn;
}

void CreateTmplCanvas::setSelectArea(bool bOn)
{
    m_bSelectArea = bOn;
}

void CreateTmplCanvas::setChangeMainPos(bool bOn)
{
    m_bChangeMainPos = bOn;
}

void CreateTmplCanvas::restDrawState()
{
    // Turns every mode off; clicks already collected for an outline are kept.
    m_bAddArea = m_bInverseArea = m_bSelectArea = m_bChangeMainPos = false;
}

void CreateTmplCanvas::setImgRatio(float fRatio)
{
    // Zooms of 0.01 and below are ignored, which keeps the divisions by m_fRatio in the mouse
    // handlers away from zero.
    if (static_cast<double>(fRatio) <= 0.01)
        return;
    m_fRatio = fRatio;
    fitToPicture();
}

void CreateTmplCanvas::fitToPicture()
{
    // The painting keeps the size too, but a canvas of no size is never
    // painted: it takes the zoomed picture's size at once.
    if (m_cImage.width() > 0 && m_cImage.height() > 0)
        resize(static_cast<int>(m_cImage.width() * m_fRatio), static_cast<int>(m_cImage.height() * m_fRatio));
}

void CreateTmplCanvas::SetCharactors(int* pnPoints, int nNum)
{
    // The key points are in the coordinates of the template picture, whose
    // top-left corner in the edited picture is the mask box's (the areas'
    // smallest vertex less the 2-pixel margin, not below 0).
    long long nOffX = 1000000, nOffY = 1000000;
    // The smallest x and the smallest y are taken separately over all vertices of all areas, the
    // same way saveMaskImage finds the left and top of its box.
    for (const GraphicInfo& g : m_mapGraphics)
        for (int i = 0; i + 1 < g.points.size(); i += 2)
        {
            nOffX = std::min<long long>(nOffX, g.points[i]);
            nOffY = std::min<long long>(nOffY, g.points[i + 1]);
        }
    if (!m_mapGraphics.isEmpty() && nOffX < 1000000)
    {
        // For example, areas whose smallest vertex values are x 10 and y 20 give the offset (8,
        // 18), so key point (5, 5) lands at (13, 23).
        nOffX = std::max(nOffX - 2, 0LL);
        nOffY = std::max(nOffY - 2, 0LL);
    }
    m_vKeyPoints.clear();
    // nNum (x, y) pairs are read from pnPoints; a null array just clears the key points.
    if (pnPoints != nullptr)
        for (int i = 0; i < nNum; ++i)
            m_vKeyPoints << heldInt(static_cast<double>(pnPoints[2 * i] + nOffX))
                         << heldInt(static_cast<double>(pnPoints[2 * i + 1] + nOffY));
    update();
}

void CreateTmplCanvas::delCurrentSelectedArea()
{
    // Does nothing when no area is selected or the selected id is no longer in the map.
    if (m_nSelected < 0 || !m_mapGraphics.contains(m_nSelected))
        return;
    m_mapGraphics.remove(m_nSelected);
    m_nSelected = -1;
    update();
}

float CreateTmplCanvas::CrossProduct(float x1, float y1, float x2, float y2)
{
    return x1 * y2 - y1 * x2;
}

bool CreateTmplCanvas::isInTriangle(float* P, float* A, float* B, float* C)
{
    // Each cross product tells which side of one edge P lies on; P is inside when all three agree
    // in sign, and a zero, meaning P is on an edge or a corner, counts as inside for either
    // winding.
    const float c1 = CrossProduct(B[0] - A[0], B[1] - A[1], P[0] - A[0], P[1] - A[1]);
    const float c2 = CrossProduct(C[0] - B[0], C[1] - B[1], P[0] - B[0], P[1] - B[1]);
    const float c3 = CrossProduct(A[0] - C[0], A[1] - C[1], P[0] - C[0], P[1] - C[1]);
    return (c1 >= 0 && c2 >= 0 && c3 >= 0) || (c1 <= 0 && c2 <= 0 && c3 <= 0);
}

bool CreateTmplCanvas::isInPoly(QVector<int> vPoints, float* pfP)
{
    // Fewer than three values gives false; for n vertices the n-2 triangles fanning out from the
    // first vertex are tested, and a trailing unpaired value is not used.
    if (vPoints.size() < 3)
        return false;
    const int n = vPoints.size() / 2;
    float a[2] = {static_cast<float>(vPoints[0]), static_cast<float>(vPoints[1])};
    for (int i = 1; i + 1 < n; ++i)
    {
        float b[2] = {static_cast<float>(vPoints[2 * i]), static_cast<float>(vPoints[2 * i + 1])};
        float c[2] = {static_cast<float>(vPoints[2 * i + 2]), static_cast<float>(vPoints[2 * i + 3])};
        if (isInTriangle(pfP, a, b, c))
            return true;
    }
    return false;
}

int CreateTmplCanvas::freeAreaID(int nFloor) const
{
    // Returns one above the highest id in use but never below nFloor, so ids {1, 5} with floor 1
    // give 6; an empty map, or a highest id of INT_MAX, gives nFloor itself.
    if (m_mapGraphics.isEmpty() || m_mapGraphics.lastKey() == INT_MAX)
        return nFloor;
    return std::max(nFloor, m_mapGraphics.lastKey() + 1);
}

void CreateTmplCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    // Every press first drops the selection; it stays dropped unless select mode finds an area
    // under the cursor.
    const int nPrevSelected = m_nSelected;
    m_nSelected = -1;
    const QPoint cPos = pEvent->pos();
    if (m_bChangeMainPos)
    {
        const int n = m_vKeyPoints.size() / 2;
        if (n < 1)
            return;
        // The cursor and the catch radius are turned into picture pixels, so at zoom 2 the
        // 10-pixel screen radius becomes 5 picture pixels. A key point must lie within that box on
        // both axes, and the nearest by squared distance wins.
        const long long px = static_cast<int>(cPos.x() / m_fRatio), py = static_cast<int>(cPos.y() / m_fRatio);
        const long long b = static_cast<int>(10.0 / m_fRatio);
        long long nBest = 1000000;
        int nWinner = -1;
        for (int i = 0; i < n; ++i)
        {
            const long long dx = m_vKeyPoints[2 * i] - px, dy = m_vKeyPoints[2 * i + 1] - py;
            if (std::llabs(dx) < b && std::llabs(dy) < b && dx * dx + dy * dy < nBest)
            {
                nBest = dx * dx + dy * dy;
                nWinner = i;
            }
        }
        // A press away from every key point, or on the current main one, changes nothing and emits
        // nothing.
        if (nWinner < 0 || nWinner == m_nMainPos)
            return;
        m_nMainPos = nWinner;
        emit ChangeMainPos(nWinner);
        update();
        return;
    }
    if (!m_bAddArea && !m_bInverseArea)
    {
        if (!m_bSelectArea)
            return;
        float afP[2] = {cPos.x() / m_fRatio, cPos.y() / m_fRatio};
        // Areas are visited in id order and every hit overwrites the last, so where areas overlap
        // the one with the highest id is selected.
        for (auto it = m_mapGraphics.constBegin(); it != m_mapGraphics.constEnd(); ++it)
            if (isInPoly(it.value().points, afP))
            {
                m_nSelected = it.key();
                m_bDragging = true;
                m_nRefX = cPos.x();
                m_nRefY = cPos.y();
            }
        if (m_nSelected != nPrevSelected)
            update();
        return;
    }
    // Add and cut-out modes collect clicks in widget pixels; they become picture pixels only when
    // the outline closes.
    m_vClicks << cPos.x() << cPos.y();
    const int nClicks = m_vClicks.size() / 2;
    const double dx = cPos.x() - m_vClicks[0], dy = cPos.y() - m_vClicks[1];
    // The outline closes on the fourth or a later click that lands within 5 widget pixels of the
    // first. That closing click is dropped, so an area gets at least three vertices.
    if (nClicks < 4 || std::sqrt(dx * dx + dy * dy) >= 5.0)
    {
        update();
        return;
    }
    GraphicInfo stInfo;
    // A drawn area's id is never below any id drawn before, so drawing does not hand out again an
    // id freed by deletion.
    stInfo.id = freeAreaID(m_nIDCounter);
    m_nIDCounter = stInfo.id + 1;
    for (int i = 0; i + 1 < nClicks; ++i)
        stInfo.points << static_cast<int>(m_vClicks[2 * i] / m_fRatio)
                      << static_cast<int>(m_vClicks[2 * i + 1] / m_fRatio);
    // Type 0 is a cut-out area and type 1 a kept one; saveMaskImage and the fill colours read them
    // the same way.
    stInfo.type = m_bInverseArea ? 0 : 1;
    m_mapGraphics[stInfo.id] = stInfo;
    m_vClicks.clear();
    update();
}

void CreateTmplCanvas::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint cPos = pEvent->pos();
    if (m_bAddArea || m_bInverseArea)
    {
        m_nMouseX = cPos.x();
        m_nMouseY = cPos.y();
        update();
        return;
    }
    auto it = m_mapGraphics.find(m_nSelected);
    if (!m_bSelectArea || !m_bDragging || it == m_mapGraphics.end())
        return;
    // Turns the widget-pixel move since the last event into picture pixels; each vertex is
    // truncated to an int after every move.
    const float fdx = (cPos.x() - m_nRefX) / m_fRatio, fdy = (cPos.y() - m_nRefY) / m_fRatio;
    QVector<int>& v = it.value().points;
    for (int i = 0; i + 1 < v.size(); i += 2)
    {
        v[i] = heldInt(v[i] + fdx);
        v[i + 1] = heldInt(v[i + 1] + fdy);
    }
    // The reference point moves with the cursor, so the next event adds only its own step.
    m_nRefX = cPos.x();
    m_nRefY = cPos.y();
    update();
}

void CreateTmplCanvas::mouseReleaseEvent(QMouseEvent* pEvent)
{
    m_bDragging = false;
    // A right-button release throws away the outline being drawn; a left release only ends a drag.
    if (pEvent->button() == Qt::RightButton)
        m_vClicks.clear();
    update();
}

void CreateTmplCanvas::resizeEvent(QResizeEvent*)
{
}

void CreateTmplCanvas::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    cPainter.setRenderHint(QPainter::Antialiasing);
    const float r = m_fRatio;
    if (m_cImage.width() > 0 && m_cImage.height() > 0)
    {
        // The canvas keeps itself at the zoomed picture size and at the top-left corner of its
        // parent.
        const int dw = static_cast<int>(m_cImage.width() * r), dh = static_cast<int>(m_cImage.height() * r);
        if (width() != dw || height() != dh)
            setGeometry(0, 0, dw, dh);
        cPainter.drawImage(QRect(0, 0, dw, dh), m_cImage);
    }
    const QPen cYellow(Qt::yellow, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    const QPen cGreen(Qt::green, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    const QPen cBlue(Qt::blue, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    auto scaled = [r](int v) { return heldInt(v * r); };
    for (auto it = m_mapGraphics.constBegin(); it != m_mapGraphics.constEnd(); ++it)
    {
        const GraphicInfo& g = it.value();
        const int n = g.points.size() / 2;
        if (n < 1)
            continue;
        QPolygonF cFill;
        QPolygon cEdges;
        for (int i = 0; i < n; ++i)
        {
            const QPoint p(scaled(g.points[2 * i]), scaled(g.points[2 * i + 1]));
            cEdges << p;
            // The fill's first vertex is placed unrounded; every other fill vertex, and the whole
            // outline, is truncated to whole pixels.
            cFill << (i == 0 ? QPointF(g.points[0] * r, g.points[1] * r) : QPointF(p));
        }
        cPainter.setPen(Qt::NoPen);
        // Cut-out areas are filled light gray and nearly opaque; kept areas get a faint teal.
        cPainter.setBrush(g.type == 0 ? QColor(200, 200, 200, 200) : QColor(0, 127, 127, 20));
        cPainter.drawPolygon(cFill);
        cPainter.setBrush(Qt::NoBrush);
        // Unselected areas get a green outline. The selected one is drawn yellow with red vertex
        // handles in select mode, and is not outlined at all otherwise.
        if (it.key() != m_nSelected)
        {
            cPainter.setPen(cGreen);
            cPainter.drawPolygon(cEdges);
        }
        else if (m_bSelectArea)
        {
            cPainter.setPen(cYellow);
            cPainter.drawPolygon(cEdges);
            for (const QPoint& p : cEdges)
                cPainter.fillRect(QRect(QPoint(p.x() - 2, p.y() - 2), QPoint(p.x() + 1, p.y() + 1)),
                                  QColor(255, 0, 0, 100));
        }
    }
    const int nKeys = m_vKeyPoints.size() / 2;
    if (nKeys > 0)
    {
        // Outlined with whatever pen the last area left set.
        cPainter.setBrush(Qt::blue);
        for (int i = 0; i < nKeys; ++i)
        {
            const int X = scaled(m_vKeyPoints[2 * i]), Y = scaled(m_vKeyPoints[2 * i + 1]);
            cPainter.drawEllipse(QRect(QPoint(X - 3, Y - 3), QPoint(X + 2, Y + 2)));
        }
        // The main key point gets a red square over its blue dot, but only when its index is in
        // range.
        if (m_nMainPos >= 0 && m_nMainPos < nKeys)
        {
            const int X = scaled(m_vKeyPoints[2 * m_nMainPos]), Y = scaled(m_vKeyPoints[2 * m_nMainPos + 1]);
            cPainter.fillRect(QRect(QPoint(X - 2, Y - 2), QPoint(X + 1, Y + 1)), Qt::red);
        }
    }
    const int nClicks = m_vClicks.size() / 2;
    if (nClicks >= 2)
    {
        cPainter.setPen(cBlue);
        for (int i = 0; i + 1 < nClicks; ++i)
            cPainter.drawLine(m_vClicks[2 * i], m_vClicks[2 * i + 1], m_vClicks[2 * i + 2], m_vClicks[2 * i + 3]);
    }
    if (nClicks >= 1)
    {
        cPainter.setPen(QPen(Qt::yellow));
        // A rubber band runs from the last click to the cursor; the red mark on the first click
        // shows that the cursor is within the 5-pixel closing distance.
        cPainter.drawLine(m_vClicks[2 * nClicks - 2], m_vClicks[2 * nClicks - 1], m_nMouseX, m_nMouseY);
        const double dx = m_nMouseX - m_vClicks[0], dy = m_nMouseY - m_vClicks[1];
        if (std::sqrt(dx * dx + dy * dy) < 5.0)
        {
            const int x = m_vClicks[0], y = m_vClicks[1];
            cPainter.fillRect(QRect(QPoint(x - 2, y - 2), QPoint(x + 1, y + 1)), Qt::red);
        }
    }
}

QString CreateTmplCanvas::getAllGraphicInfoStr() const
{
    QStringList lst;
    // Areas are joined with '|' in id order, for example 1;0,0,9,0,9,9;1|2;3,3,6,3,6,6;0.
    for (auto it = m_mapGraphics.constBegin(); it != m_mapGraphics.constEnd(); ++it)
        lst << it.value().toStr();
    return lst.join("|");
}

void CreateTmplCanvas::setAllGraphicInfoFromStr(QString strText)
{
    m_mapGraphics.clear();
    // Replaces every area; empty pieces are skipped, and so are records whose id is still -1 after
    // parsing.
    for (const QString& strPart : strText.split('|', Qt::KeepEmptyParts))
    {
        if (strPart.isEmpty())
            continue;
        GraphicInfo stInfo;
        stInfo.fromStr(strPart);
        if (stInfo.id != -1)
            m_mapGraphics[stInfo.id] = stInfo;
    }
}

int CreateTmplCanvas::addArea(const QVector<int>& vPoints, int nType)
{
    // Takes one above the highest id, at least 1, and does not repaint.
    const int nID = freeAreaID(1);
    GraphicInfo stInfo;
    stInfo.id = nID;
    stInfo.points = vPoints;
    stInfo.type = nType;
    m_mapGraphics[nID] = stInfo;
    return nID;
}

void CreateTmplCanvas::setBackImage(QImage& cImage)
{
    // The canvas picture is always RGB888 and is reallocated only when the size changes; all areas
    // are dropped either way.
    if (cImage.width() != m_cImage.width() || cImage.height() != m_cImage.height())
        m_cImage = QImage(cImage.width(), cImage.height(), QImage::Format_RGB888);
    m_mapGraphics.clear();
    if (cImage.format() == QImage::Format_RGB888)
    {
        for (int y = 0; y < cImage.height(); ++y)
            memcpy(m_cImage.scanLine(y), cImage.constScanLine(y), static_cast<size_t>(cImage.width()) * 3);
    }
    else if (cImage.format() == QImage::Format_Indexed8)
    {
        for (int y = 0; y < cImage.height(); ++y)
        {
            const uchar* p = cImage.constScanLine(y);
            uchar* q = m_cImage.scanLine(y);
            for (int x = 0; x < cImage.width(); ++x)
                q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = p[x];
        }
    }
    fitToPicture();
}

void CreateTmplCanvas::SetParam(QString strParam)
{
    m_strParam = strParam;
}

void CreateTmplCanvas::SetMainPos(int nPos)
{
    m_nMainPos = nPos;
}

void CreateTmplCanvas::flagArea(int* pnStack, char* pchRaster, int w, int h, int x, int y)
{
    // This is an iterative 4-neighbour flood fill that sets every 0 cell reachable from (x, y) to
    // 1. pnStack needs room for 2*w*h ints, because each cell is pushed at most once as an x, y
    // pair.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x >= w || y >= h)
        return;
    long long nTop = 0;
    pchRaster[static_cast<size_t>(y) * w + x] = 1;
    pnStack[nTop++] = x;
    pnStack[nTop++] = y;
    static const int anDx[4] = {0, -1, 1, 0}, anDy[4] = {1, 0, 0, -1};
    while (nTop > 0)
    {
        const int py = pnStack[--nTop];
        const int px = pnStack[--nTop];
        for (int k = 0; k < 4; ++k)
        {
            const int nx = px + anDx[k], ny = py + anDy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            char& c = pchRaster[static_cast<size_t>(ny) * w + nx];
            if (c != 0)
                continue;
            c = 1;
            pnStack[nTop++] = nx;
            pnStack[nTop++] = ny;
        }
    }
}

bool CreateTmplCanvas::saveMaskImage(QString strMaskPath, QString strMaskSourcePath)
{
    // No mask is written when there are no areas.
    if (m_mapGraphics.isEmpty())
        return false;
    const int W = m_cImage.width(), H = m_cImage.height();
    long long nMinX = 100000, nMaxX = 0, nMinY = 100000, nMaxY = 0;
    for (const GraphicInfo& g : m_mapGraphics)
        for (int i = 0; i + 1 < g.points.size(); i += 2)
        {
            nMinX = std::min<long long>(nMinX, g.points[i]);
            nMaxX = std::max<long long>(nMaxX, g.points[i]);
            nMinY = std::min<long long>(nMinY, g.points[i + 1]);
            nMaxY = std::max<long long>(nMaxY, g.points[i + 1]);
        }
    // The mask box is the areas' bounding box grown by 2 pixels on each side and clipped to the
    // picture; x from 10 to 50 in a 40-wide picture gives columns 8 to 39.
    const long long nLeft = std::max(nMinX - 2, 0LL), nTop = std::max(nMinY - 2, 0LL);
    long long nRight = nMaxX + 2, nBottom = nMaxY + 2;
    if (nRight >= W)
        nRight = W - 1;
    if (nBottom >= H)
        nBottom = H - 1;
    long long mw = nRight - nLeft + 1, mh = nBottom - nTop + 1;
    // No pixel of the picture within reach: nothing can be written.
    if (mw < 1 || mh < 1)
        return false;
    // An even side grows by one so both sides come out odd; the extra column or row can lie past
    // the picture, where the source crop is written as 0.
    if (mw % 2 == 0)
        ++mw;
    if (mh % 2 == 0)
        ++mh;
    // 125 marks a pixel that no area has set yet.
    std::vector<unsigned char> vMask(static_cast<size_t>(mw * mh), 125);
    for (const GraphicInfo& g : m_mapGraphics)
    {
        const int nPts = g.points.size() / 2; // a trailing unpaired value is ignored
        if (nPts < 1)
            continue;
        long long ax0 = 100000, ax1 = 0, ay0 = 100000, ay1 = 0;
        for (int i = 0; i < nPts; ++i)
        {
            ax0 = std::min<long long>(ax0, g.points[2 * i]);
            ax1 = std::max<long long>(ax1, g.points[2 * i]);
            ay0 = std::min<long long>(ay0, g.points[2 * i + 1]);
            ay1 = std::max<long long>(ay1, g.points[2 * i + 1]);
        }
        // The local raster covers the area's box plus one empty pixel on each side, so (0, 0)
        // always lies outside the outline and the fill can start there.
        const long long lw = ax1 - ax0 + 3, lh = ay1 - ay0 + 3;
        // An area larger than the picture (a file edited by hand) is skipped.
        if (lw < 1 || lh < 1 || lw > W + 3LL || lh > H + 3LL)
            continue;
        std::vector<char> vLocal(static_cast<size_t>(lw * lh), 0);
        std::vector<std::pair<int, int>> vPoly;
        // Shifts the vertices into the local raster and repeats the first one at the end to close
        // the outline.
        for (int i = 0; i <= nPts; ++i)
        {
            const int k = i % nPts;
            vPoly.emplace_back(static_cast<int>(g.points[2 * k] + 1 - ax0), static_cast<int>(g.points[2 * k + 1] + 1 - ay0));
        }
        for (size_t e = 0; e + 1 < vPoly.size(); ++e)
        {
            std::vector<std::pair<int, int>> vList{vPoly[e], vPoly[e + 1]};
            size_t i = 0;
            // Midpoints are inserted until neighbouring points are less than 2 apart, so each edge
            // is drawn without gaps; (0,0) to (4,0) becomes x = 0, 1, 2, 3, 4.
            while (i + 1 < vList.size())
            {
                const double dx = vList[i + 1].first - vList[i].first, dy = vList[i + 1].second - vList[i].second;
                if (std::sqrt(dx * dx + dy * dy) >= 2.0)
                    vList.insert(vList.begin() + static_cast<long>(i) + 1,
                                 {(vList[i].first + vList[i + 1].first) / 2, (vList[i].second + vList[i + 1].second) / 2});
                else
                    ++i;
            }
            for (const auto& p : vList)
                vLocal[static_cast<size_t>(p.second) * lw + p.first] = 1;
        }
        std::vector<int> vStack(static_cast<size_t>(2 * lw * lh));
        // Flooding from the outside corner marks everything outside the outline; cells still 0
        // afterwards are those the outline encloses, not counting the outline pixels themselves.
        flagArea(vStack.data(), vLocal.data(), static_cast<int>(lw), static_cast<int>(lh), 0, 0);
        for (long long y = 0; y < lh; ++y)
            for (long long x = 0; x < lw; ++x)
            {
                if (vLocal[static_cast<size_t>(y * lw + x)] != 0)
                    continue;
                // Maps the local (x, y) back to picture pixels (ax0 - 1 + x) and then into the
                // mask box.
                const long long mx = ax0 - 1 + x - nLeft, my = ay0 - 1 + y - nTop;
                if (mx < 0 || my < 0 || mx >= mw || my >= mh)
                    continue;
                unsigned char& m = vMask[static_cast<size_t>(my * mw + mx)];
                // A cut-out area always clears to 0, while a kept area sets 255 only where nothing
                // is set yet, so a cut-out wins over a kept area whatever their id order.
                if (g.type == 0)
                    m = 0;
                else if (g.type == 1 && m == 125)
                    m = 255;
            }
    }
    QImage cMask = grayIndexed(static_cast<int>(mw), static_cast<int>(mh));
    QImage cSource = grayIndexed(static_cast<int>(mw), static_cast<int>(mh));
    for (long long y = 0; y < mh; ++y)
    {
        uchar* q = cMask.scanLine(static_cast<int>(y));
        uchar* s = cSource.scanLine(static_cast<int>(y));
        for (long long x = 0; x < mw; ++x)
        {
            const unsigned char v = vMask[static_cast<size_t>(y * mw + x)];
            // Unset pixels are written as 0; the source crop takes the first byte of the RGB
            // picture at the same place.
            q[x] = v == 125 ? 0 : v;
            const long long px = nLeft + x, py = nTop + y;
            s[x] = (px < W && py < H) ? m_cImage.constScanLine(static_cast<int>(py))[3 * px] : 0;
        }
    }
    // The mask file is written first; if it fails, the source crop is not attempted.
    if (!cMask.save(strMaskPath))
        return false;
    return cSource.save(strMaskSourcePath);
}

bool CreateTmplCanvas::saveSourceImage(QString strPath)
{
    const int W = m_cImage.width(), H = m_cImage.height();
    if (W < 1 || H < 1)
        return false;
    QImage cGray = grayIndexed(W, H);
    for (int y = 0; y < H; ++y)
    {
        const uchar* p = m_cImage.constScanLine(y);
        uchar* q = cGray.scanLine(y);
        for (int x = 0; x < W; ++x)
        {
            // Colour pixels take the weights 0.299, 0.587 and 0.114 on the third, second and first
            // byte, and the sum is truncated.
            const uchar b0 = p[3 * x], b1 = p[3 * x + 1], b2 = p[3 * x + 2];
            // A gray pixel keeps its value, so saving again never darkens it.
            if (b0 == b1 && b1 == b2)
                q[x] = b0;
            else
                q[x] = static_cast<uchar>((0.587 * b1 + 0.299 * b2) + 0.114 * b0);
        }
    }
    return cGray.save(strPath);
}

bool CreateTmplCanvas::saveTmpl(QString strPath)
{
    const QFileInfo cInfo(strPath);
    // The three pictures go next to the template file and are named from its base name, so
    // a/t.tmpl gives t_mask.bmp, t_maskSource.bmp and t_source.bmp in a/; the file stores only
    // these names.
    const QString strBase = cInfo.baseName(), strFolder = cInfo.absolutePath();
    const QString strMask = strBase + "_mask.bmp", strMaskSource = strBase + "_maskSource.bmp",
                  strSource = strBase + "_source.bmp";
    // If any picture fails to save, the method stops before the template text file is touched.
    if (!saveMaskImage(strFolder + "/" + strMask, strFolder + "/" + strMaskSource) ||
        !saveSourceImage(strFolder + "/" + strSource))
    {
        DlgPrompt::about(this, "错误", "保存图片失败.");
        return false;
    }
    const QString strAreas = getAllGraphicInfoStr();
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        DlgPrompt::about(this, "错误", "文件失败.");
        return false;
    }
    QTextStream cStream(&cFile);
    // The text is one line of tags; the execute parameter is followed by a comma and the main key
    // point index.
    cStream << "<maskImageName>" << strMask << "</maskImageName>"
            << "<maskSourceImageName>" << strMaskSource << "</maskSourceImageName>"
            << "<sourceImageName>" << strSource << "</sourceImageName>"
            << "<DrawInfo>" << strAreas << "</DrawInfo>"
            << "<ExecuteParam>" << m_strParam << "," << m_nMainPos << "</ExecuteParam>";
    cStream.flush();
    cFile.close();
    return true;
}

bool CreateTmplCanvas::readTmpl(QString strPath)
{
    if (strPath.isEmpty())
        return false;
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
    {
        DlgPrompt::critical(this, tr("Error"), tr("Could not open file"), QMessageBox::Ok);
        return false;
    }
    QTextStream cStream(&cFile);
    const QString strText = cStream.readAll();
    cFile.close();
    const QString strFolder = QFileInfo(strPath).absolutePath();
    // Only the source picture name and the areas are read back; the mask pictures and the execute
    // parameters are not.
    const QString strSource = GlobalFunction::getBody(strText, "<sourceImageName>", "</sourceImageName>");
    const QString strAreas = GlobalFunction::getBody(strText, "<DrawInfo>", "</DrawInfo>");
    QImage cImage(strFolder + "/" + strSource);
    // The picture must come first, because setBackImage clears the areas that the next call fills
    // in. A missing picture gives an empty image, and the method still returns true.
    setBackImage(cImage);
    setAllGraphicInfoFromStr(strAreas);
    update();
    return true;
}
