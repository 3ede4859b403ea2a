/*
 * Keeps what is left as a kept prefix plus an offset into the untouched text. Taking an item
 * appends only the text before it to the prefix and moves the offset past the item's tail tag.
 * find locates a tag across the seam between prefix and rest, and take turns the two positions it
 * finds into the value, the new prefix and the new offset.
 */
#include "itemcursor.h"

#include <QStringRef>

#include "globalfunction.h"

ItemCursor::ItemCursor(const QString& strText, const QString& strHeadTag, const QString& strTailTag)
    : m_strText(strText), m_strHeadTag(strHeadTag), m_strTailTag(strTailTag), m_nPos(0)
{
}

int ItemCursor::find(const QString& strTag) const
{
    const int nKept = m_strKept.length();
    const int nRest = m_strText.length() - m_nPos;
    if (strTag.isEmpty())
        return 0;
    // The kept text holds no whole tag: a tag found there starts in its last
    // characters and reaches into the rest.
    if (nKept > 0)
    {
        // Only a tag that starts in the last tag-length-minus-one kept characters can reach into
        // the rest, so just those are joined with as many leading rest characters.
        const int nBack = qMin(nKept, strTag.length() - 1);
        const QString strJoin =
            m_strKept.right(nBack) + QStringRef(&m_strText, m_nPos, qMin(nRest, strTag.length() - 1)).toString();
        const int nAt = strJoin.indexOf(strTag, 0, Qt::CaseInsensitive);
        if (nAt >= 0 && nAt < nBack)
            return nKept - nBack + nAt;
    }
    const int nAt = QStringRef(&m_strText, m_nPos, nRest).indexOf(strTag, 0, Qt::CaseInsensitive);
    return nAt < 0 ? -1 : nKept + nAt;
}

QString ItemCursor::take(int* pnHeadPos, int* pnTailPos)
{
    // Falls back to the plain cut on the whole text and restarts the cursor on the result, with
    // nothing kept.
    if (m_strHeadTag.isEmpty() || m_strTailTag.isEmpty())
    {
        // An empty tag is found everywhere: no shortcut, the plain rule.
        QString strLeft = remaining();
        if (pnHeadPos != nullptr)
            *pnHeadPos = strLeft.indexOf(m_strHeadTag, 0, Qt::CaseInsensitive);
        if (pnTailPos != nullptr)
            *pnTailPos = strLeft.indexOf(m_strTailTag, 0, Qt::CaseInsensitive);
        const QString strValue = GlobalFunction::getAndRemoveBody(strLeft, m_strHeadTag, m_strTailTag);
        m_strText = strLeft;
        m_strKept.clear();
        m_nPos = 0;
        return strValue;
    }
    const int nStart = find(m_strHeadTag);
    const int nEnd = find(m_strTailTag);
    if (pnHeadPos != nullptr)
        *pnHeadPos = nStart;
    if (pnTailPos != nullptr)
        *pnTailPos = nEnd;
    const int nValueStart = nStart + m_strHeadTag.length();
    // No head, a tail that is missing or not after the head, or a tail that overlaps the head:
    // nothing is taken.
    if (nStart < 0 || nStart >= nEnd || nValueStart > nEnd)
        return QString();

    // Example with head <h>, tail </t>, nothing kept and text a<h>x</t>b: nStart 1, nEnd 5,
    // nValueStart 4, value x; the prefix becomes a and m_nPos 9, so what is left is ab.
    const int nKept = m_strKept.length();
    // The value begins behind the head tag, which ends in the rest.
    const QString strValue = m_strText.mid(m_nPos + (nValueStart - nKept), nEnd - nValueStart);
    // A head that starts in the kept text cuts the prefix back to its start; otherwise the rest up
    // to the head joins the prefix.
    if (nStart < nKept)
        m_strKept.truncate(nStart);
    else
        m_strKept += QStringRef(&m_strText, m_nPos, nStart - nKept);
    m_nPos += nEnd + m_strTailTag.length() - nKept;
    return strValue;
}

QString ItemCursor::remaining() const
{
    return m_strKept + m_strText.mid(m_nPos);
}
