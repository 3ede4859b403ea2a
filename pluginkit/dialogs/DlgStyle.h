#ifndef DLGSTYLE_H
#define DLGSTYLE_H

// Looks the step dialogs share.

#include <QString>

class QAbstractButton;

namespace DlgStyle
{
// Style sheet of a tool button whose mode is on (blue, framed, rounded): the
// three declarations with nGap blanks between them.
QString activeButton(int nGap = 39);
// The gap of the buttons that read a value or colour off the picture.
const int gnPickButtonGap = 40;
// Gives the button the style of an active mode, or the empty style sheet.
void markActive(QAbstractButton* pcButton, bool bOn, int nGap = 39);
} // namespace DlgStyle

#endif
