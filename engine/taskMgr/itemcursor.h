#ifndef ITEMCURSOR_H
#define ITEMCURSOR_H

#include <QString>

// Takes the items of one tag pair out of a text one after another, exactly
// as repeated GlobalFunction::getAndRemoveBody calls with the same tags
// would (first head and first tail tag of what is left, letter case
// ignored; a taken item is cut out and the texts around it joined), in time
// linear in the text: the rest is not moved after every item. A project text
// of many small items would otherwise take hours to read.
//
// What is left is the text kept before the items taken so far (it never holds
// a whole head or tail tag) followed by the untaken rest of the text.
class ItemCursor
{
public:
    ItemCursor(const QString& strText, const QString& strHeadTag, const QString& strTailTag);

    // The value of the next item, or an empty text when there is none (what
    // is left then stays as it was). nHeadPos and nTailPos, when given, get
    // the positions of the first head and tail tag in what was left (-1 when
    // missing), as GlobalFunction::getBody finds them.
    QString take(int* pnHeadPos = nullptr, int* pnTailPos = nullptr);

    // What is left, whole.
    QString remaining() const;

private:
    // First occurrence of strTag in what is left, or -1.
    int find(const QString& strTag) const;

    QString m_strText;
    QString m_strHeadTag;
    QString m_strTailTag;
    QString m_strKept;
    int m_nPos;
};

#endif
