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
// Each corner times the ratio, truncated.
QRect toView(const QRect& cPicture, float fRatio);
// With a picture of positive size: sizes the canvas to the picture times the
// ratio (truncated) when it differs, and draws cShown (the picture or a
// copy of it) scaled into that area.
void paintPicture(QWidget* pcCanvas, QPainter& cPainter, const QImage& cPicture, const QImage& cShown, float fRatio);
} // namespace CanvasKit

#endif
