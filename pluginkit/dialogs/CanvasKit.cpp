/*
 * Helpers shared by the dialogs' canvases, plus CanvasPick, which holds a pick callback and a
 * packed copy of an 8-bit picture. The copy functions fill an RGB888 display buffer that the
 * caller keeps between calls, and paintPicture draws such a buffer scaled by the ratio. Points go
 * from view to picture by rounding and toPicture, rectangles go back by toView, and coveredArea
 * widens a dragged rectangle's far edges when the ratio is below 1.
 */
#include "CanvasKit.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

void CanvasKit::setUp(QWidget* pcCanvas)
{
    if (pcCanvas->objectName().isEmpty())
        pcCanvas->setObjectName("Form");
    pcCanvas->resize(788, 503);
    pcCanvas->setWindowTitle("Form");
    pcCanvas->setAutoFillBackground(true);
    pcCanvas->setStyleSheet(QString());
    QPalette cPalette = pcCanvas->palette();
    cPalette.setBrush(QPalette::Window, Qt::white);
    pcCanvas->setPalette(cPalette);
}

bool CanvasKit::copyPicture(const QImage& cImage, QImage& cDisplay, bool bSwapRB)
{
    if (cImage.format() != QImage::Format_RGB888 && cImage.format() != QImage::Format_Indexed8)
        return false;
    // A display copy of matching size and format is reused, so copying same-sized pictures again
    // does not reallocate it.
    if (cImage.size() != cDisplay.size() || cDisplay.format() != QImage::Format_RGB888)
        cDisplay = QImage(cImage.size(), QImage::Format_RGB888);
    const int w = cImage.width();
    for (int y = 0; y < cImage.height(); ++y)
    {
        const uchar* p = cImage.constScanLine(y);
        uchar* q = cDisplay.scanLine(y);
        if (cImage.format() == QImage::Format_RGB888)
        {
            // Rows are copied one at a time, w * 3 bytes each, because Qt pads every scan line to
            // four bytes: width 5 has 15 bytes of pixels in a 16-byte line.
            std::memcpy(q, p, static_cast<size_t>(w) * 3);
            // The swap touches only the copy: (10, 20, 30) shows as (30, 20, 10).
            if (bSwapRB)
                for (int x = 0; x < w; ++x)
                    std::swap(q[3 * x], q[3 * x + 2]);
        }
        else
            for (int x = 0; x < w; ++x)
                q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = p[x];
    }
    return true;
}

QPoint CanvasKit::roundedView(const QPointF& cView)
{
    // floor(v + 0.5) sends halves upward on both sides of 0: 2.5 gives 3, -2.5 gives -2, -2.6
    // gives -3.
    return QPoint(static_cast<int>(std::floor(cView.x() + 0.5)), static_cast<int>(std::floor(cView.y() + 0.5)));
}

QPoint CanvasKit::toPicture(const QPoint& cView, float fRatio)
{
    // The int cast truncates toward zero: at ratio 0.5 view 21 is picture 42, at ratio 2 it is 10,
    // and view -1 at ratio 2 becomes 0, not -1.
    return QPoint(static_cast<int>(static_cast<float>(cView.x()) / fRatio),
                  static_cast<int>(static_cast<float>(cView.y()) / fRatio));
}

QPoint CanvasKit::heldInPicture(const QPoint& cCorner, const QSize& cPicture)
{
    if (cPicture.isEmpty())
        return cCorner;
    // Only the upper bound is applied: (700, -3) in a 640 x 480 picture becomes (639, -3).
    return QPoint(std::min(cCorner.x(), cPicture.width() - 1), std::min(cCorner.y(), cPicture.height() - 1));
}

QRect CanvasKit::toView(const QRect& cPicture, float fRatio)
{
    // Both corners are inclusive, so at 0.5 picture 40..119 maps to view 20..59 (119 * 0.5 = 59.5,
    // truncated).
    auto v = [fRatio](int n) { return static_cast<int>(static_cast<float>(n) * fRatio); };
    return QRect(QPoint(v(cPicture.left()), v(cPicture.top())), QPoint(v(cPicture.right()), v(cPicture.bottom())));
}

namespace
{

int pictureOf(qint64 nView, float fRatio)
{
    return static_cast<int>(static_cast<float>(nView) / fRatio);
}

// The last picture pixel that the view pixel showing picture pixel nFar shows.
int lastCovered(int nNear, int nFar, float fRatio)
{
    // Left as it is: an axis dragged back, a corner off the picture's side of
    // the origin, or one too far out for a float to hold every integer.
    if (nFar < nNear || nFar < 0 || nFar > (1 << 22) || !(fRatio < 1.0f))
        return nFar;
    // The view pixel of nFar: the last one whose picture pixel is not past it.
    qint64 nView = static_cast<qint64>(static_cast<float>(nFar) * fRatio);
    // The float product can land a pixel off, so at most four steps forward, then at most four
    // back (never below view 0), settle on the right view pixel.
    for (int i = 0; i < 4 && pictureOf(nView + 1, fRatio) <= nFar; ++i)
        ++nView;
    for (int i = 0; i < 4 && nView > 0 && pictureOf(nView, fRatio) > nFar; ++i)
        --nView;
    // The next view pixel's first picture pixel, less one, ends this view pixel: at 0.5 with nFar
    // 118, nView is 59 and pictureOf(60) is 120, so the result is 119. The max keeps nFar when the
    // loops stopped early.
    return std::max(nFar, pictureOf(nView + 1, fRatio) - 1);
}

} // namespace

QRect CanvasKit::coveredArea(const QRect& cPicture, float fRatio)
{
    return QRect(cPicture.topLeft(), QPoint(lastCovered(cPicture.left(), cPicture.right(), fRatio),
                                            lastCovered(cPicture.top(), cPicture.bottom(), fRatio)));
}

void CanvasKit::paintPicture(QWidget* pcCanvas, QPainter& cPainter, const QImage& cPicture, const QImage& cShown,
                             float fRatio)
{
    if (cPicture.width() <= 0 || cPicture.height() <= 0)
        return;
    const int dw = static_cast<int>(static_cast<float>(cPicture.width()) * fRatio);
    const int dh = static_cast<int>(static_cast<float>(cPicture.height()) * fRatio);
    // Geometry is set only on a mismatch, so painting again at an unchanged ratio does not resize
    // the canvas; 333 x 201 at 0.5 gives 166 x 100.
    if (pcCanvas->width() != dw || pcCanvas->height() != dh)
        pcCanvas->setGeometry(0, 0, dw, dh);
    cPainter.drawImage(QRect(0, 0, dw, dh), cShown);
}

const QRgb* CanvasKit::labelColours()
{
    static const std::array<QRgb, 256> s_anColours = [] {
        std::array<QRgb, 256> a{};
        a[0] = qRgb(0, 0, 0);
        a[1] = qRgb(255, 255, 255);
        size_t n = 2;
        // The grid holds 6 x 10 x 7 = 420 colours, but the loops stop once all 256 entries are
        // filled, partway through the blue 168 layer.
        for (int b = 0; b <= 252 && n < a.size(); b += 42)
            for (int g = 0; g <= 252 && n < a.size(); g += 28)
                for (int r = 0; r <= 255 && n < a.size(); r += 51)
                {
                    // Green and blue never reach 255 here, so only (0, 0, 0) and (255, 0, 0) are
                    // skipped, and black does not appear twice.
                    auto extreme = [](int v) { return v == 0 || v == 255; };
                    if (extreme(r) && extreme(g) && extreme(b))
                        continue;
                    a[n++] = qRgb(r, g, b);
                }
        return a;
    }();
    return s_anColours.data();
}

bool CanvasKit::copyLabels(const QImage& cImage, QImage& cDisplay)
{
    if (cImage.format() != QImage::Format_Indexed8)
        return false;
    if (cImage.size() != cDisplay.size() || cDisplay.format() != QImage::Format_RGB888)
        cDisplay = QImage(cImage.size(), QImage::Format_RGB888);
    const QRgb* pColours = labelColours();
    for (int y = 0; y < cImage.height(); ++y)
    {
        const uchar* p = cImage.constScanLine(y);
        uchar* q = cDisplay.scanLine(y);
        for (int x = 0; x < cImage.width(); ++x, q += 3)
        {
            const QRgb c = pColours[p[x]];
            q[0] = static_cast<uchar>(qRed(c));
            q[1] = static_cast<uchar>(qGreen(c));
            q[2] = static_cast<uchar>(qBlue(c));
        }
    }
    return true;
}

bool CanvasKit::copyTwoValued(const QImage& cImage, QImage& cDisplay)
{
    if (cImage.format() != QImage::Format_Indexed8)
        return false;
    if (cImage.size() != cDisplay.size() || cDisplay.format() != QImage::Format_RGB888)
        cDisplay = QImage(cImage.size(), QImage::Format_RGB888);
    for (int y = 0; y < cImage.height(); ++y)
    {
        const uchar* p = cImage.constScanLine(y);
        uchar* q = cDisplay.scanLine(y);
        for (int x = 0; x < cImage.width(); ++x)
            q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = p[x] != 0 ? 255 : 0;
    }
    return true;
}

bool CanvasKit::CanvasPick::press(const QPointF& cView, float fRatio, const QSize& cPicture) const
{
    if (!m_fnPick || fRatio <= 0.0f)
        return false;
    const QPoint cRounded(qRound(cView.x()), qRound(cView.y()));
    // Negatives are refused before dividing, since truncation toward zero would turn view -1 at
    // ratio 2 into picture 0.
    if (cRounded.x() < 0 || cRounded.y() < 0)
        return false;
    const QPoint cPixel = toPicture(cRounded, fRatio);
    if (cPixel.x() >= cPicture.width() || cPixel.y() >= cPicture.height())
        return false;
    m_fnPick(cPixel);
    return true;
}

void CanvasKit::CanvasPick::keepLabels(const QImage& cImage)
{
    // Cleared first, so after a refused or null picture labelAt answers -1 everywhere.
    m_vLabels.clear();
    m_nWidth = m_nHeight = 0;
    if (cImage.format() != QImage::Format_Indexed8 || cImage.isNull())
        return;
    m_nWidth = cImage.width();
    m_nHeight = cImage.height();
    m_vLabels.resize(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight));
    // Each row is packed to width bytes without Qt's padding, so a pixel sits at y * width + x.
    for (int y = 0; y < m_nHeight; ++y)
        std::memcpy(m_vLabels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nWidth), cImage.constScanLine(y),
                    static_cast<size_t>(m_nWidth));
}

int CanvasKit::CanvasPick::labelAt(const QPoint& cPicture) const
{
    if (cPicture.x() < 0 || cPicture.y() < 0 || cPicture.x() >= m_nWidth || cPicture.y() >= m_nHeight)
        return -1;
    return m_vLabels[static_cast<size_t>(cPicture.y()) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(cPicture.x())];
}
