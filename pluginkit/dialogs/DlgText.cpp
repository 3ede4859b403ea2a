/*
 * Refuses typed text that holds any config-string separator, warning through DlgPrompt so a test
 * handler can answer the box.
 */
#include "DlgText.h"

#include "DlgPrompt.h"

bool DlgText::isSafe(const QString& strText)
{
    // Literal substring tests: "[|" without "]" passes.
    return !strText.contains(QLatin1Char('<')) && !strText.contains(QLatin1Char('>')) &&
           !strText.contains(QLatin1String("[|]")) && !strText.contains(QLatin1String("[:]"));
}

QString DlgText::unsafeMessage()
{
    return QStringLiteral("文本中不能包含 <、>、[|] 或 [:]");
}

bool DlgText::checkSafe(QWidget* pcParent, const QString& strText)
{
    if (isSafe(strText))
        return true;
    DlgPrompt::about(pcParent, QStringLiteral("警告"), unsafeMessage());
    return false;
}
