/*
 * Shows the input picture with one dragged rectangle, and can lay a gray template over it for a
 * single paint. setTmplImage turns the template into an RGB copy. renderTmplImageOnce stores the
 * pose, raises the one-shot flag and asks for a repaint. paintEvent clears the flag, so only the
 * paint that follows shows the blended copy and the red rectangle; any later paint falls back to
 * the plain canvas.
 */
#include "viewform.h"

#include <QPainter>

#include <cmath>
#include <cstring>

#include "CanvasKit.h"

Form::Form(QWidget* parent) : PictureCanvas(parent)
{
    // One rectangle, its corners as dragged: the press gives the first, each
    // move the second; one dragged up or to the left is not painted.
    setKeepDragOrder(true);
    setRectNum(1);
    setDrawingWhichROI(1);
}

void Form::setTmplImage(QImage& cImage)
{
    if (cImage.format() != QImage::Format_Indexed8)
        return;
    // The RGB buffer is reallocated only when the size changes; otherwise it is overwritten in
    // place. Each index byte goes into all three channels, whatever the colour table holds.
    if (m_cTmpl.size() != cImage.size())
        m_cTmpl = QImage(cImage.size(), QImage::Format_RGB888);
    for (int y = 0; y < cImage.height(); ++y)
    {
        const uchar* puchSrc = cImage.constScanLine(y);
        uchar* puchDst = m_cTmpl.scanLine(y);
        for (int x = 0; x < cImage.width(); ++x)
            std::memset(puchDst + 3 * x, puchSrc[x], 3);
    }
}

void Form::renderTmplImageOnce(int x, int y, float fAngle)
{
    m_nTmplX = x;
    m_nTmplY = y;
    m_fTmplAngle = fAngle;
    renderTmplImageOnce();
}

void Form::renderTmplImageOnce()
{
    m_bRenderOnce = true;
    update();
}

QImage Form::blended() const
{
    QImage cCopy = backImage().copy();
    const int w = cCopy.width();
    const int h = cCopy.height();
    const int tw = m_cTmpl.width();
    const int th = m_cTmpl.height();
    // Each template pixel is turned about the template's centre and moved to (x, y). At 90
    // degrees, c is about 0 and s about 1, so the pixel 10 to the right of the centre lands at (x,
    // y + 10).
    const double dRad = m_fTmplAngle / 180.0 * 3.14159;
    const double c = std::cos(dRad);
    const double s = std::sin(dRad);
    for (int j = 0; j < th; ++j)
    {
        const uchar* puchT = m_cTmpl.constScanLine(j);
        for (int i = 0; i < tw; ++i)
        {
            const int u = static_cast<int>((i - tw * 0.5) * c - (j - th * 0.5) * s + m_nTmplX);
            const int v = static_cast<int>((i - tw * 0.5) * s + (j - th * 0.5) * c + m_nTmplY);
            if (u < 0 || u >= w || v < 0 || v >= h)
                continue;
            uchar* puchP = cCopy.scanLine(v) + 3 * u;
            for (int k = 0; k < 3; ++k)
                puchP[k] = static_cast<uchar>((puchP[k] + puchT[3 * i + k]) >> 1);
        }
    }
    return cCopy;
}

void Form::paintEvent(QPaintEvent* pEvent)
{
    // With no pending request or an empty template, the normal painting runs, and any stale flag
    // is cleared.
    if (!m_bRenderOnce || m_cTmpl.width() < 1 || m_cTmpl.height() < 1)
    {
        m_bRenderOnce = false;
        PictureCanvas::paintEvent(pEvent);
        return;
    }
    // Once: the blended copy in place of the picture; the next paint shows
    // the picture alone again.
    m_bRenderOnce = false;
    QPainter cPainter(this);
    CanvasKit::paintPicture(this, cPainter, backImage(), blended(), imgRatio());
    const QRect r = getROI1();
    // A rectangle whose corners were dragged up or to the left is inverted and is skipped here.
    if (r.right() >= r.left() && r.bottom() >= r.top())
    {
        cPainter.setBrush(Qt::NoBrush);
        cPainter.setPen(Qt::red);
        cPainter.drawRect(toView(r));
    }
}
