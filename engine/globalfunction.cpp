#include "globalfunction.h"

namespace {

// Start and length of the value of the first item, or false.
bool findItem(const QString& strText, const QString& strStartTag, const QString& strEndTag, int& nValueStart,
              int& nValueEnd)
{
    const int s = strText.indexOf(strStartTag, 0, Qt::CaseInsensitive);
    const int e = strText.indexOf(strEndTag, 0, Qt::CaseInsensitive);
    if (s < 0 || s >= e)
        return false;
    nValueStart = s + strStartTag.length();
    nValueEnd = e;
    return nValueStart <= nValueEnd;
}

bool isTrimmed(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QString GlobalFunction::getBody(QString strText, QString strStartTag, QString strEndTag)
{
    int nStart = 0;
    int nEnd = 0;
    if (!findItem(strText, strStartTag, strEndTag, nStart, nEnd))
        return QString();
    return strText.mid(nStart, nEnd - nStart);
}

QString GlobalFunction::getAndRemoveBody(QString& strText, QString strStartTag, QString strEndTag)
{
    int nStart = 0;
    int nEnd = 0;
    if (!findItem(strText, strStartTag, strEndTag, nStart, nEnd))
        return QString();
    const QString strValue = strText.mid(nStart, nEnd - nStart);
    const int nItemStart = nStart - strStartTag.length();
    strText.remove(nItemStart, nEnd + strEndTag.length() - nItemStart);
    return strValue;
}

void GlobalFunction::trimString(QString& strText)
{
    int nFirst = 0;
    while (nFirst < strText.length() && isTrimmed(strText.at(nFirst)))
        ++nFirst;
    int nLast = strText.length();
    while (nLast > nFirst && isTrimmed(strText.at(nLast - 1)))
        --nLast;
    if (nFirst > 0 || nLast < strText.length())
        strText = strText.mid(nFirst, nLast - nFirst);
}
