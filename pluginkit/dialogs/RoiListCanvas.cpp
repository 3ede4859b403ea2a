/*
 * Holds one picture as RGB888 in m_cImage, filled either from a QImage or from raw gray bytes. The
 * raw path keeps the gray bytes and any byte mask, and compose rebuilds the picture from them
 * whenever either changes, painting red where the mask or one-off marks say. The QImage path
 * empties the gray bytes, so the byte-mask and one-off calls do nothing until raw gray is set
 * again. Mouse presses and moves keep the dragged rectangle in picture pixels, and paintEvent
 * draws the picture, the ROI list, paintOver and that rectangle in turn.
 */
#include "RoiListCanvas.h"

#include "CanvasKit.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

RoiListCanvas::RoiListCanvas(QWidget* parent) : QWidget(parent)
{
    CanvasKit::setUp(this);
}

void RoiListCanvas::setBackImage(QImage& cImage, bool bSwapRB)
{
    const QSize cOld = m_cImage.size();
    if (m_bLabelView)
        m_cPick.keepLabels(cImage);
    // With the label view on, copyLabels is tried first and copyPicture only when it fails; when
    // neither copies, the method returns before touching the masks or the held gray bytes.
    if (!(m_bLabelView && CanvasKit::copyLabels(cImage, m_cImage)) &&
        !CanvasKit::copyPicture(cImage, m_cImage, bSwapRB))
        return;
    if (m_cImage.size() != cOld)
    {
        m_cMask = QImage();
        m_vMask.clear();
    }
    m_vGray.clear(); // a QImage picture is not held as raw gray bytes
}

void RoiListCanvas::setBackImage(const unsigned char* puchGray, int nWidth, int nHeight)
{
    if (puchGray == nullptr || nWidth <= 0 || nHeight <= 0)
        return;
    if (nWidth != m_cImage.width() || nHeight != m_cImage.height())
    {
        m_cImage = QImage(nWidth, nHeight, QImage::Format_RGB888);
        m_cMask = QImage();
        m_vMask.clear();
    }
    // The sizes are widened to size_t before multiplying because 50000 x 50000 is 2.5e9, beyond
    // int.
    const size_t nBytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    m_vGray.assign(puchGray, puchGray + nBytes);
    compose(nullptr);
}

bool RoiListCanvas::setMaskImage(QImage& cMask)
{
    if (cMask.format() != QImage::Format_Indexed8 || cMask.size() != m_cImage.size())
        return false;
    m_cMask = QImage(cMask.size(), QImage::Format_Indexed8);
    // Copied row by row because QImage rows are padded to 4 bytes: a 5-wide mask has 8-byte scan
    // lines, and only the 5 pixel bytes are copied. The palette is not copied, since painting
    // reads only index bytes.
    for (int y = 0; y < cMask.height(); ++y)
        std::memcpy(m_cMask.scanLine(y), cMask.constScanLine(y), static_cast<size_t>(cMask.width()));
    return true;
}

void RoiListCanvas::setMaskImage(const unsigned char* puchMask, int nWidth, int nHeight)
{
    if (puchMask == nullptr || m_vGray.empty() || nWidth != m_cImage.width() || nHeight != m_cImage.height())
        return;
    const size_t nBytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    m_vMask.assign(puchMask, puchMask + nBytes);
    compose(nullptr);
}

void RoiListCanvas::removeMaskImage()
{
    m_cMask = QImage();
    if (!m_vMask.empty())
    {
        m_vMask.clear();
        // A QImage mask needs no recomposing, because it is applied only at paint time.
        if (!m_vGray.empty())
            compose(nullptr);
    }
}

void RoiListCanvas::setMaskImageOnce(const unsigned char* puchMarks, int nWidth, int nHeight)
{
    if (puchMarks == nullptr || m_vGray.empty() || nWidth != m_cImage.width() || nHeight != m_cImage.height())
        return;
    compose(puchMarks);
}

void RoiListCanvas::compose(const unsigned char* puchMarks)
{
    const int w = m_cImage.width(), h = m_cImage.height();
    // After a QImage picture m_vGray is empty, so this returns without touching the picture.
    if (m_vGray.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return;
    // One-off marks replace the held mask for this composition; the mask is used only when it
    // matches the gray bytes in size.
    const bool bMask = puchMarks == nullptr && m_vMask.size() == m_vGray.size();
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* g = m_vGray.data() + static_cast<size_t>(y) * w;
        const unsigned char* m = bMask ? m_vMask.data() + static_cast<size_t>(y) * w : nullptr;
        const unsigned char* k = puchMarks != nullptr ? puchMarks + static_cast<size_t>(y) * w : nullptr;
        uchar* q = m_cImage.scanLine(y);
        for (int x = 0; x < w; ++x)
        {
            // Example: a mask byte of 0 turns the pixel (255, 0, 0); any other byte leaves the
            // gray value g in all three channels.
            const bool bRed = k != nullptr ? k[x] != 0 : (m != nullptr && m[x] == 0);
            if (bRed)
            {
                q[3 * x] = 255;
                q[3 * x + 1] = q[3 * x + 2] = 0;
            }
            else
                q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = g[x];
        }
    }
}

void RoiListCanvas::setImgRatio(float fRatio)
{
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(static_cast<double>(fRatio) > 0.01))
        return;
    m_fROIRatio = fRatio;
}

void RoiListCanvas::addROI(QRect cROI)
{
    m_lstROIs.append(cROI);
}

void RoiListCanvas::delROI(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_lstROIs.size())
        return;
    m_lstROIs.removeAt(nIndex);
}

void RoiListCanvas::clearROIs()
{
    m_lstROIs.clear();
}

void RoiListCanvas::setActiveROI(int nIndex)
{
    m_nActiveROI = nIndex;
}

void RoiListCanvas::delCurROI()
{
    // Width and height become 0, so outlined() fails and addCurrent's size check refuses it.
    m_cCurROI.setBottomRight(QPoint(m_cCurROI.left() - 1, m_cCurROI.top() - 1));
}

QRect RoiListCanvas::toView(const QRect& cPicture) const
{
    return CanvasKit::toView(cPicture, m_fROIRatio);
}

QPoint RoiListCanvas::toPicture(const QPointF& cView) const
{
    return CanvasKit::toPicture(CanvasKit::roundedView(cView), m_fROIRatio);
}

void RoiListCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    m_cPick.press(pEvent->localPos(), m_fROIRatio, m_cImage.size());
    m_bLDown = true;
    m_cCurROI.setTopLeft(toPicture(pEvent->localPos()));
}

void RoiListCanvas::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_bLDown)
        return;
    const QPoint c = toPicture(pEvent->localPos());
    m_cCurROI.setBottomRight(m_bClamp ? CanvasKit::heldInPicture(c, m_cImage.size()) : c);
    update();
}

void RoiListCanvas::mouseReleaseEvent(QMouseEvent*)
{
    m_bLDown = false;
}

namespace
{
// Example: top 10 and bottom 8 give 8 - 10 + 1 = -1, so the rectangle is still outlined; left 10
// and right 8 give -2, so it is not.
bool outlined(const QRect& r)
{
    return r.right() - r.left() >= 0 && r.bottom() - r.top() + 1 != 0;
}
} // namespace

void RoiListCanvas::paintEvent(QPaintEvent*)
{
    QPainter cPainter(this);
    if (!m_cMask.isNull() && m_cMask.size() == m_cImage.size())
    {
        // Mask pixels 0 shown black, on a copy.
        QImage cShown = m_cImage.copy();
        for (int y = 0; y < cShown.height(); ++y)
        {
            const uchar* m = m_cMask.constScanLine(y);
            uchar* q = cShown.scanLine(y);
            for (int x = 0; x < cShown.width(); ++x)
                if (m[x] == 0)
                    q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = 0;
        }
        CanvasKit::paintPicture(this, cPainter, m_cImage, cShown, m_fROIRatio);
    }
    else
        CanvasKit::paintPicture(this, cPainter, m_cImage, m_cImage, m_fROIRatio);
    cPainter.setBrush(Qt::NoBrush);
    for (int i = 0; i < m_lstROIs.size(); ++i)
    {
        const QRect& r = m_lstROIs.at(i);
        if (!outlined(r))
            continue;
        // An m_nActiveROI of -1, or any index past the list, leaves every ROI green.
        cPainter.setPen(i == m_nActiveROI ? Qt::blue : Qt::green);
        cPainter.drawRect(toView(r));
    }
    paintOver(cPainter);
    if (outlined(m_cCurROI))
    {
        cPainter.setBrush(Qt::NoBrush);
        cPainter.setPen(Qt::red);
        cPainter.drawRect(toView(m_cCurROI));
    }
}

void RoiListCanvas::paintOver(QPainter&)
{
}

#include "moc_RoiListCanvas.cpp"
