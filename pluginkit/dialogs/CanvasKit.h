#ifndef CANVASKIT_H
#define CANVASKIT_H

// What the step dialogs' canvases (PictureCanvas, RoiListCanvas,
// RotatedRectCanvas) do alike: their start-up look, the display copy of a
// picture, the view <-> picture pixel conversions and the sizing and drawing
// of the picture at the zoom.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace CanvasKit
{
// Object name "Form" (when it has none), 788 x 503, title "Form", a white
// auto-filled background, an empty style sheet.
void setUp(QWidget* pcCanvas);
// The display copy (RGB888) of an RGB888 picture (byte for byte; bSwapRB:
// red and blue exchanged) or an Indexed8 one (index bytes as gray, palette
// ignored); a display copy of another size is replaced. False, nothing
// changed, for other formats.
bool copyPicture(const QImage& cImage, QImage& cDisplay, bool bSwapRB);
// A view position rounded to the nearest view pixel (halves upward, also
// below 0).
QPoint roundedView(const QPointF& cView);
// A view pixel as a picture pixel: divided by the ratio, truncated toward zero.
QPoint toPicture(const QPoint& cView, float fRatio);
// A dragged corner (picture pixels) held inside a picture of that size: x at
// most width - 1, y at most height - 1; nothing limits it below 0 (a corner
// dragged back over the press point leaves a rectangle the dialogs refuse).
// Without a picture (an empty size) the corner is left as it is.
QPoint heldInPicture(const QPoint& cCorner, const QSize& cPicture);
// Each corner times the ratio, truncated.
QRect toView(const QRect& cPicture, float fRatio);
// The picture pixels the view pixels of a drawn rectangle (picture pixels,
// inclusive corners) show. Below ratio 1 a view pixel shows several, and a
// far corner (right, bottom) reaches to the last picture pixel of its view
// pixel: at 0.5 a drag over view 20..59 is picture 40..119. At ratio 1 and
// above, and on an axis dragged back (far before near), the rectangle as it
// is.
QRect coveredArea(const QRect& cPicture, float fRatio);
// With a picture of positive size: sizes the canvas to the picture times the
// ratio (truncated) when it differs, and draws cShown (the picture or a
// copy of it) scaled into that area.
void paintPicture(QWidget* pcCanvas, QPainter& cPainter, const QImage& cPicture, const QImage& cShown, float fRatio);

// The label palette, as shown: label 0 black, 1 white, 2 to 255 the colours
// of a fixed grid (red over 0, 51, .. 255 fastest, green over 0, 28, .. 252,
// blue over 0, 42, .. 252 slowest) without those whose every channel is 0 or
// 255: 2 is (51, 0, 0), 6 (0, 28, 0), 60 (0, 0, 42), 255 (153, 56, 168).
const QRgb* labelColours();
// The display copy (RGB888) of an Indexed8 label picture through the label
// palette; a display copy of another size is replaced. False, nothing
// changed, for other formats.
bool copyLabels(const QImage& cImage, QImage& cDisplay);

// The display copy (RGB888) of an Indexed8 picture shown two-valued: every
// non-zero byte white (255 in each channel), 0 black; a display copy of
// another size is replaced. False, nothing changed, for other formats.
bool copyTwoValued(const QImage& cImage, QImage& cDisplay);

// Value picking on a canvas: while a callback is set, a press reports the
// picture pixel under it (the view position rounded to the nearest view
// pixel, divided by the ratio, truncated) when that pixel lies inside the
// picture; presses outside report nothing. The canvas may keep the bytes of
// an 8-bit picture to read the value there.
class CanvasPick
{
public:
    using Callback = std::function<void(const QPoint& cPicture)>;

    void setCallback(Callback fnPick)
    {
        m_fnPick = std::move(fnPick);
    }
    bool active() const
    {
        return static_cast<bool>(m_fnPick);
    }
    // True when it reported a pixel.
    bool press(const QPointF& cView, float fRatio, const QSize& cPicture) const;

    // Keeps the bytes of an Indexed8 picture (other formats: none kept).
    void keepLabels(const QImage& cImage);
    // The kept byte at a picture pixel, -1 outside or without one.
    int labelAt(const QPoint& cPicture) const;

private:
    Callback m_fnPick;
    std::vector<unsigned char> m_vLabels;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
} // namespace CanvasKit

#endif
