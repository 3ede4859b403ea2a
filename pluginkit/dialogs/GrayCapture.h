#ifndef GRAYCAPTURE_H
#define GRAYCAPTURE_H

// Gray templates cut out of a dialog's input picture and saved as files that
// the template readers take (8-bit indexed, 256 opaque grays).

#include <QRect>
#include <QString>

#include <vector>

class ArithmParam;

namespace GrayCapture
{
// The area (inclusive corners, picture pixels) of the input of kind nKind (0
// colour ParamDIB, else ParamGray8) as gray rows padded to (w + 3) & ~3
// bytes: the w x h patch centred at (x1 + w/2, y1 + h/2), angle 0, on the
// processor, parts outside the picture 0; colour turned gray with the
// library's weights. False (nothing cut) when the picture has no pixels.
bool cutGray(ArithmParam* pcInput, int nKind, const QRect& cArea, std::vector<unsigned char>& vAligned);
// Saves such rows (w x h) as an 8-bit indexed picture whose palette entry i
// is the opaque gray (i, i, i); the format follows the name's suffix.
bool saveGray(const std::vector<unsigned char>& vAligned, int nWidth, int nHeight, const QString& strPath);
} // namespace GrayCapture

#endif
