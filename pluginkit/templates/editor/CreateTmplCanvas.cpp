/*
 * Turns outlines drawn over a picture into a two-valued Indexed8 template and lets region fills
 * edit it. setBackImage gives the RGB display and the template the same size and copies the
 * picture in, and mouse presses collect points into shapes. genMonoTemplate rasterises the shapes,
 * floods the background in from the corners and adds threshold pixels, writing 0 or 1 per pixel
 * into m_cTemplate. m_bStale records whether the shapes, threshold settings or picture changed
 * since the last generation, and saveMonoTmpl uses it to decide whether to regenerate. paintEvent
 * shows either the picture with its shapes and a crosshair, or the template view.
 */
#include "CreateTmplCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <vector>

#include "FlagProcess.h"
#include "FormatTransform.h"

namespace
{

// Colour table of the template: index 0 is opaque black and index 1 opaque white, so a saved
// template shows the background black and the template white.
QVector<QRgb> twoValuePalette()
{
    return {0xff000000u, 0xffffffffu};
}

// Fill stack of flagArea: 2 x w x h 16-bit values.
std::vector<short> fillStack(int nWidth, int nHeight)
{
    return std::vector<short>(2 * static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight));
}

} // namespace

CreateTmplCanvas::CreateTmplCanvas(QWidget* parent, bool bGrayPicture, const QColor& cOutline)
    : QWidget(parent), m_bGrayPicture(bGrayPicture), m_cOutline(cOutline)
{
    setObjectName("CreateTmplCanvas");
    resize(820, 539);
    setWindowTitle("Form");
}

void CreateTmplCanvas::setBackImage(QImage& image)
{
    // Both images are reallocated, and cleared to black and 0, only when the size changes; a
    // picture of the same size keeps the old template until the next generation, which m_bStale
    // below forces on save.
    if (image.size() != m_cDisplay.size())
    {
        m_cDisplay = QImage(image.size(), QImage::Format_RGB888);
        m_cDisplay.fill(0);
        m_cTemplate = QImage(image.size(), QImage::Format_Indexed8);
        m_cTemplate.setColorTable(twoValuePalette());
        m_cTemplate.fill(0);
        // Widget pixels are picture pixels.
        resize(image.size());
    }
    if (m_cDisplay.isNull())
        return;
    const int nWidth = m_cDisplay.width();
    const int nHeight = m_cDisplay.height();
    // A picture that does not match the mode (gray mode without depth 8, colour mode without
    // RGB888) copies nothing: the display keeps its earlier pixels, or black after a size change.
    if (m_bGrayPicture)
    {
        // An 8-bit picture, rows padded to 4 bytes as a QImage's are.
        if (image.depth() == 8)
            FormatTransform::Gray8_To_DIB(true, image.constBits(), m_cDisplay.bits(), nWidth, nHeight, false);
    }
    else if (image.format() == m_cDisplay.format())
    {
        // The caller's bytes are blue, green, red; the display holds red, green, blue.
        std::copy_n(image.constBits(), image.sizeInBytes(), m_cDisplay.bits());
        FormatTransform::Exg_RB(m_cDisplay.bits(), nWidth, nHeight);
    }
    // Marked stale even when nothing was copied, since the threshold pass reads the display.
    m_bStale = true;
}

void CreateTmplCanvas::setDrawGraphicType(int nType)
{
    m_nShapeKind = nType;
    // A half-made shape of the previous kind is dropped, so its points never join a shape of the
    // new kind.
    m_vPoints.clear();
}

void CreateTmplCanvas::setDeleteTmplArea(bool bOn)
{
    m_bDeleteMode = bOn;
}

void CreateTmplCanvas::setAddTmplArea(bool bOn)
{
    m_bAddMode = bOn;
}

void CreateTmplCanvas::setUseThreshold(bool bOn, bool bInverse, int nThreshold)
{
    // Only a changed setting makes the template stale; passing the same values again keeps fills
    // made since the last generation.
    if (bOn != m_bThreshold || bInverse != m_bInverse || nThreshold != m_nThreshold)
        m_bStale = true;
    m_bThreshold = bOn;
    m_bInverse = bInverse;
    m_nThreshold = nThreshold;
}

void CreateTmplCanvas::drawShape(QPainter& painter, const QVector<QPoint>& vPoints, int nType) const
{
    // Rectangles and ellipses span the box from the first point to the second; any further points
    // are ignored.
    if ((nType == 1 || nType == 2) && vPoints.size() >= 2)
    {
        const QPoint& a = vPoints[0];
        const QPoint& b = vPoints[1];
        const QRect r(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
        if (nType == 1)
            painter.drawRect(r);
        else
            painter.drawEllipse(r);
    }
    else if (nType == 3 && !vPoints.isEmpty())
    {
        // The modulo closes the polygon: three points draw 0-1, 1-2 and 2-0.
        for (int i = 0; i < vPoints.size(); ++i)
            painter.drawLine(vPoints[i], vPoints[(i + 1) % vPoints.size()]);
    }
}

void CreateTmplCanvas::genMonoTemplate()
{
    const int nWidth = m_cDisplay.width();
    const int nHeight = m_cDisplay.height();
    // Cleared before the size test, so an empty canvas is not regenerated on every save.
    m_bStale = false;
    if (nWidth <= 0 || nHeight <= 0)
        return;
    QImage cDrawn(nWidth, nHeight, QImage::Format_RGB888);
    cDrawn.fill(0);
    {
        // Outlines only, one pixel wide and without antialiasing, so every drawn pixel is pure
        // white and the red-channel test below sees exactly the outlines.
        QPainter painter(&cDrawn);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const GraphicInfo& st : m_vShapes)
            drawShape(painter, st.vPoints, st.nType);
    }
    // Packed one byte per pixel with no row padding, the form flagArea and the threshold pass work
    // on.
    std::vector<unsigned char> vRaster(static_cast<size_t>(nWidth) * nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* pRow = cDrawn.constScanLine(y);
        unsigned char* pOut = vRaster.data() + static_cast<size_t>(y) * nWidth;
        for (int x = 0; x < nWidth; ++x)
            pOut[x] = pRow[3 * x] != 0 ? 1 : 0;
    }
    // The background is what a corner reaches through 0-pixels; outlines and
    // everything they enclose are the template.
    std::vector<short> vStack = fillStack(nWidth, nHeight);
    // A corner already on an outline is skipped, and so is a corner that an earlier fill has
    // already set to 2 (a 1 x 1 picture fills once). When all four corners lie on outlines nothing
    // becomes 2, and the whole picture ends up as template.
    const int anCorners[4][2] = {{0, 0}, {nWidth - 1, 0}, {0, nHeight - 1}, {nWidth - 1, nHeight - 1}};
    for (const auto& c : anCorners)
    {
        if (vRaster[static_cast<size_t>(c[1]) * nWidth + c[0]] == 0)
            Nivo::FlagProcess::flagArea<unsigned char>(vStack.data(), vRaster.data(), nWidth, nHeight, c[0], c[1], 2,
                                                       nullptr);
    }
    // Background (2) becomes 0; outlines (1) and the 0-pixels they enclose become 1.
    for (unsigned char& v : vRaster)
        v = v == 2 ? 0 : 1;
    if (m_bThreshold)
    {
        for (int y = 0; y < nHeight; ++y)
        {
            const unsigned char* pRow = m_cDisplay.constScanLine(y);
            unsigned char* pOut = vRaster.data() + static_cast<size_t>(y) * nWidth;
            for (int x = 0; x < nWidth; ++x)
            {
                // Green and red are truncated before blue is added, and the
                // sum again: a gray value v gives v or v - 1 (128 and 129 give
                // 127 and 128).
                const unsigned char* p = pRow + 3 * x; // red, green, blue
                int g = static_cast<int>(static_cast<int>(0.587 * p[1] + 0.299 * p[0]) + 0.114 * p[2]);
                if (m_bInverse)
                    g = 255 - g;
                // The threshold only adds pixels: a pixel at or below it keeps what the shapes
                // gave it. With threshold 128, gray 129 computes to 128 and is not added.
                if (g > m_nThreshold)
                    pOut[x] = 1;
            }
        }
    }
    // Repacked into the QImage's 4-byte-aligned rows; m_cTemplate always has the display's size
    // because setBackImage sets both together.
    FormatTransform::Gray8_To_Gray8Aligned(vRaster.data(), m_cTemplate.bits(), nWidth, nHeight);
}

void CreateTmplCanvas::showMonoTmpl()
{
    // Always regenerates, so fills made since the last generation are lost; the flag makes the
    // next paint show the template.
    genMonoTemplate();
    m_bShowTemplateOnce = true;
    update();
}

bool CreateTmplCanvas::saveMonoTmpl(const QString& strPath)
{
    // Fills alone do not make the template stale, so the saved file keeps them; after a shape or
    // setting change the regeneration starts over without them.
    if (m_bStale)
        genMonoTemplate();
    return m_cTemplate.save(strPath);
}

void CreateTmplCanvas::drawTemplate(QPainter& painter)
{
    // Works on a copy of the display: template 0 shows black, and template 1 shows the picture,
    // inverted when m_bInverse is set.
    QImage cView = m_cDisplay.copy();
    for (int y = 0; y < cView.height(); ++y)
    {
        unsigned char* pRow = cView.scanLine(y);
        const unsigned char* pTmpl = m_cTemplate.constScanLine(y);
        for (int x = 0; x < cView.width(); ++x)
        {
            unsigned char* p = pRow + 3 * x;
            if (pTmpl[x] == 0)
                p[0] = p[1] = p[2] = 0;
            else if (m_bInverse)
            {
                p[0] = 255 - p[0];
                p[1] = 255 - p[1];
                p[2] = 255 - p[2];
            }
        }
    }
    painter.drawImage(0, 0, cView);
}

void CreateTmplCanvas::fillAt(const QPoint& pt)
{
    const int nWidth = m_cTemplate.width();
    const int nHeight = m_cTemplate.height();
    // A press beside the picture (the canvas can be larger for a moment) fills nothing.
    if (pt.x() < 0 || pt.y() < 0 || pt.x() >= nWidth || pt.y() >= nHeight)
        return;
    // Unpacked, filled and repacked because flagArea takes packed rows; the region it reaches from
    // the pressed pixel takes 0 in delete mode and 1 in add mode. m_bStale is left as it is, so a
    // save keeps the fill.
    std::vector<unsigned char> vRaster(static_cast<size_t>(nWidth) * nHeight);
    FormatTransform::Gray8Aligned_To_Gray8(m_cTemplate.constBits(), vRaster.data(), nWidth, nHeight);
    std::vector<short> vStack = fillStack(nWidth, nHeight);
    Nivo::FlagProcess::flagArea<unsigned char>(vStack.data(), vRaster.data(), nWidth, nHeight, pt.x(), pt.y(),
                                               m_bDeleteMode ? 0 : 1, nullptr);
    FormatTransform::Gray8_To_Gray8Aligned(vRaster.data(), m_cTemplate.bits(), nWidth, nHeight);
    update();
}

void CreateTmplCanvas::addShape(const QVector<QPoint>& vPoints, int nType)
{
    GraphicInfo st;
    st.vPoints = vPoints;
    st.nType = nType;
    m_vShapes.append(st);
    m_bStale = true;
}

void CreateTmplCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->localPos().toPoint();
    // Fill modes take the press before shape drawing does, whatever shape kind is set.
    if (m_bDeleteMode || m_bAddMode)
    {
        fillAt(pt);
        return;
    }
    m_nMouseX = pt.x();
    m_nMouseY = pt.y();
    // For a rectangle or ellipse the first press anchors a corner and the second completes the
    // shape and starts afresh; for a polygon each press adds a vertex.
    if (m_nShapeKind == 1 || m_nShapeKind == 2)
    {
        if (m_vPoints.isEmpty())
            m_vPoints.append(pt);
        else
        {
            addShape({m_vPoints[0], pt}, m_nShapeKind);
            m_vPoints.clear();
        }
    }
    else if (m_nShapeKind == 3)
        m_vPoints.append(pt);
}

void CreateTmplCanvas::mouseReleaseEvent(QMouseEvent*)
{
}

void CreateTmplCanvas::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click closes the polygon, and fewer than three points are thrown away; the first
    // click of the double click already arrived as a press and added its vertex.
    if (m_nShapeKind != 3)
        return;
    if (m_vPoints.size() >= 3)
        addShape(m_vPoints, 3);
    m_vPoints.clear();
}

void CreateTmplCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->localPos().toPoint();
    m_nMouseX = pt.x();
    m_nMouseY = pt.y();
    // Repaints only for positive coordinates and outside fill modes, the same test paintEvent uses
    // for the crosshair; in a fill mode the view does not follow the mouse.
    if (m_nMouseX > 0 && m_nMouseY > 0 && !m_bDeleteMode && !m_bAddMode)
        update();
}

void CreateTmplCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fill modes always show the template so each fill can be seen; m_bShowTemplateOnce shows it
    // for one paint only, and the next repaint (a mouse move, say) returns to the picture.
    if (m_bDeleteMode || m_bAddMode)
    {
        drawTemplate(painter);
        return;
    }
    if (m_bShowTemplateOnce)
    {
        m_bShowTemplateOnce = false;
        drawTemplate(painter);
        return;
    }
    if (!m_cDisplay.isNull())
    {
        if (size() != m_cDisplay.size())
            setGeometry(0, 0, m_cDisplay.width(), m_cDisplay.height());
        painter.drawImage(0, 0, m_cDisplay);
    }
    painter.setPen(QPen(m_cOutline, 1));
    painter.setBrush(Qt::NoBrush);
    if (m_nMouseX > 0 && m_nMouseY > 0)
    {
        painter.drawLine(m_nMouseX, 0, m_nMouseX, height());
        painter.drawLine(0, m_nMouseY, width(), m_nMouseY);
    }
    for (const GraphicInfo& st : m_vShapes)
        drawShape(painter, st.vPoints, st.nType);
    const QPoint ptMouse(m_nMouseX, m_nMouseY);
    // Preview of the shape in progress: a box from the anchor to the mouse, or the open polygon
    // with lines from the mouse to its last and first vertices.
    if ((m_nShapeKind == 1 || m_nShapeKind == 2) && !m_vPoints.isEmpty())
        drawShape(painter, {m_vPoints[0], ptMouse}, m_nShapeKind);
    else if (m_nShapeKind == 3 && !m_vPoints.isEmpty())
    {
        for (int i = 0; i + 1 < m_vPoints.size(); ++i)
            painter.drawLine(m_vPoints[i], m_vPoints[i + 1]);
        painter.drawLine(ptMouse, m_vPoints.last());
        painter.drawLine(ptMouse, m_vPoints.first());
    }
}

void CreateTmplCanvas::resizeEvent(QResizeEvent*)
{
}
