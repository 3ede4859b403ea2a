/*
 * Draws the last preview's areas over the ROI canvas picture, scaling picture pixels by imgRatio.
 * Each area gets its bounds, a three-pixel cross at its centre and an "index:pixels" label.
 */
#include "viewform.h"

#include <QPainter>

#include <cstdlib>

Form::Form(QWidget* parent) : RoiListCanvas(parent)
{
}

void Form::setBackImage(QImage& cImage)
{
    // Only RGB888 pictures are shown with red and blue exchanged.
    RoiListCanvas::setBackImage(cImage, cImage.format() == QImage::Format_RGB888);
}

void Form::setAreaInfo(QList<Arithm::AreaInfo> lstAreas)
{
    m_lstAreas = lstAreas;
}

void Form::paintOver(QPainter& cPainter)
{
    const float r = imgRatio();
    // r x value in single precision, truncated toward zero.
    auto v = [r](float f) { return static_cast<int>(r * f); };
    cPainter.setBrush(Qt::NoBrush);
    cPainter.setPen(Qt::yellow);
    for (int k = 0; k < m_lstAreas.size(); ++k)
    {
        const Arithm::AreaInfo& a = m_lstAreas.at(k);
        // The left edge is the halved centre minus half the width. For nMinX 2 and nMaxX 9, the
        // centre is 5, the half width 3 and the left edge 2.
        const int nHalfW = std::abs(a.nMaxX - a.nMinX) / 2;
        const int nHalfH = std::abs(a.nMaxY - a.nMinY) / 2;
        const int nLeft = v(float((a.nMinX + a.nMaxX) / 2 - nHalfW));
        const int nTop = v(float((a.nMinY + a.nMaxY) / 2 - nHalfH));
        cPainter.drawRect(nLeft, nTop, v(float(std::abs(a.nMaxX - a.nMinX))), v(float(std::abs(a.nMaxY - a.nMinY))));
        const int cx = v(float(a.nCenterX)), cy = v(float(a.nCenterY));
        // The cross arms are three screen pixels each side, computed in float before truncation.
        cPainter.drawLine(static_cast<int>(r * a.nCenterX - 3), cy, static_cast<int>(r * a.nCenterX + 3), cy);
        cPainter.drawLine(cx, static_cast<int>(r * a.nCenterY - 3), cx, static_cast<int>(r * a.nCenterY + 3));
        // The label is the list index and the pixel count, drawn at the centre.
        cPainter.drawText(cx, cy, QString::asprintf("%d:%d", k, a.nArea));
    }
}
