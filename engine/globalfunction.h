#ifndef GLOBALFUNCTION_H
#define GLOBALFUNCTION_H

#include <QString>

// The engine's process-wide helpers: the tag text helpers every tagged text
// of the engine is read with. Plug-ins carry a class of the same name with
// the same helpers; both follow one rule, so a call binding to either copy
// behaves alike.
class __attribute__((visibility("default"))) GlobalFunction
{
public:
    // Value of the first item startTag..endTag (tags found from the start of
    // the text, letter case ignored); empty when missing or the end tag is
    // found first.
    static QString getBody(QString strText, QString strStartTag, QString strEndTag);
    // As getBody; on success the whole item is cut out of the text.
    static QString getAndRemoveBody(QString& strText, QString strStartTag, QString strEndTag);
    // Strips blanks, carriage returns and line feeds from both ends.
    static void trimString(QString& strText);
};

#endif
