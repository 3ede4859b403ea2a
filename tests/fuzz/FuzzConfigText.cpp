// Fuzz target: the config-text readers every step plug-in carries
// (GlobalFunction::getBody and getAndRemoveBody) and the step frame's return
// buffer (transConfigStr).
//
// Input: tag head, a zero byte, tag tail, a zero byte, the text (each UTF-8);
// with fewer zero bytes the whole input is the text, read with the tags
// "<SrcPicID>" and "</SrcPicID>".
//
// Checked against the rule the readers follow: both tags are found from the
// start of the text, letter case ignored; the value lies between them when the
// head tag comes first and ends before the tail tag; getAndRemoveBody gives
// the same value and cuts exactly that item out; repeated takes end.

#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QList>
#include <QString>

#include "FuzzSupport.h"
#include "globalfunction.h"
#include "stepframe.h"

namespace
{

// The item's value by the rule; nItemStart and nItemEnd bound the whole item.
bool expectedItem(const QString& str, const QString& strHead, const QString& strTail, QString& strValue,
                  int& nItemStart, int& nItemEnd)
{
    const int nStart = str.indexOf(strHead, 0, Qt::CaseInsensitive);
    const int nEnd = str.indexOf(strTail, 0, Qt::CaseInsensitive);
    if (nStart < 0 || nStart >= nEnd || nEnd >= str.length())
        return false;
    const int nValueStart = nStart + strHead.length();
    if (nValueStart > nEnd)
        return false;
    strValue = str.mid(nValueStart, nEnd - nValueStart);
    nItemStart = nStart;
    nItemEnd = nEnd + strTail.length();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const QByteArray baInput(reinterpret_cast<const char*>(pData), static_cast<int>(nSize));
    QList<QByteArray> lstParts = baInput.split('\0');
    QString strHead = QStringLiteral("<SrcPicID>");
    QString strTail = QStringLiteral("</SrcPicID>");
    QString strText = QString::fromUtf8(baInput);
    if (lstParts.size() >= 3)
    {
        strHead = QString::fromUtf8(lstParts.at(0));
        strTail = QString::fromUtf8(lstParts.at(1));
        strText = QString::fromUtf8(baInput.mid(lstParts.at(0).size() + lstParts.at(1).size() + 2));
    }

    QString strExpected;
    int nItemStart = 0;
    int nItemEnd = 0;
    const bool bFound = expectedItem(strText, strHead, strTail, strExpected, nItemStart, nItemEnd);
    const QString strValue = GlobalFunction::getBody(strText, strHead, strTail);
    if (strValue != (bFound ? strExpected : QString()))
        FuzzSupport::fail("getBody does not follow the rule");

    QString strRest = strText;
    const QString strTaken = GlobalFunction::getAndRemoveBody(strRest, strHead, strTail);
    if (strTaken != strValue)
        FuzzSupport::fail("getAndRemoveBody gives another value than getBody");
    const QString strExpectedRest = bFound ? strText.left(nItemStart) + strText.mid(nItemEnd) : strText;
    if (strRest != strExpectedRest)
        FuzzSupport::fail("getAndRemoveBody cut out something else than the item");

    // Taking items one after another shortens the text each time and ends.
    int nTakes = 0;
    for (;;)
    {
        const int nBefore = strRest.length();
        QString strProbe;
        int nA = 0;
        int nB = 0;
        const bool bMore = expectedItem(strRest, strHead, strTail, strProbe, nA, nB);
        GlobalFunction::getAndRemoveBody(strRest, strHead, strTail);
        if (!bMore)
        {
            if (strRest.length() != nBefore)
                FuzzSupport::fail("getAndRemoveBody changed a text without an item");
            break;
        }
        if (strRest.length() >= nBefore)
            FuzzSupport::fail("getAndRemoveBody took an item without shortening the text");
        if (++nTakes > 100000)
            FuzzSupport::fail("taking items does not end");
    }

    // The return buffer holds the text's UTF-8 form whole.
    const QByteArray baUtf8 = strText.toUtf8();
    const char* pchBuffer = transConfigStr(strText);
    if (std::strlen(pchBuffer) > static_cast<size_t>(baUtf8.size()) ||
        std::memcmp(pchBuffer, baUtf8.constData(), static_cast<size_t>(baUtf8.size())) != 0 ||
        StepFrame::returnBufferSize() <= baUtf8.size())
        FuzzSupport::fail("transConfigStr did not hand out the text whole");
    return 0;
}
