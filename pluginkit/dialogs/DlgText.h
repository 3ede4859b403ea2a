#ifndef DLGTEXT_H
#define DLGTEXT_H

// Texts a user types that go into a config string as they are (names,
// identifiers, separators, paths): "<", ">", "[|]" and "[:]" would cut the
// config string, so such texts are refused.

#include <QString>

class QWidget;

namespace DlgText
{
// True when the text holds none of "<", ">", "[|]", "[:]".
bool isSafe(const QString& strText);
// False, after the box "警告" / "文本中不能包含 <、>、[|] 或 [:]" on pcParent,
// when the text is not safe.
bool checkSafe(QWidget* pcParent, const QString& strText);
// The box's text.
QString unsafeMessage();
} // namespace DlgText

#endif
