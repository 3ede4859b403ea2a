/*
 * Serves the mailbox commands on the shared CmdQueue and forwards every name without the ExtCmd_
 * prefix to the subclass's parserCommand. Arguments follow the name, separated by spaces.
 * "ExtCmd_Get <number>" pops one text and replies with it as ExtCmd_Response; "ExtCmd_Add <number>
 * <timeout>" stores the payload's text.
 */
#include "CommandParserOfServer.h"

#include <QStringList>

#include "ClientServer.h"
#include "CmdQueue.h"

namespace
{
int numberOf(const QString& strPart)
{
    bool bOK = false;
    int nValue = strPart.toInt(&bOK, 10);
    // A part that does not parse becomes 0, so "ExtCmd_Get x" reads number 0.
    return bOK ? nValue : 0;
}

// Text of a mailbox payload: UTF-8 up to the first zero byte.
QString mailText(const char* pchData, int nLength)
{
    int nLen = 0;
    while (pchData && nLen < nLength && pchData[nLen] != '\0')
    {
        ++nLen;
    }
    return QString::fromUtf8(pchData, nLen);
}
}

void CommandParserOfServer::parserCommandMain(QString& strName, char* pchData, int nLength,
                                              ClientServer* pcConnection)
{
    if (!strName.startsWith(QLatin1String("ExtCmd_")))
    {
        parserCommand(strName, pchData, nLength, pcConnection);
        return;
    }
    if (strName.startsWith(QLatin1String("ExtCmd_Get")))
    {
        QStringList lstParts = strName.split(QLatin1Char(' '));
        if (lstParts.size() < 2)
        {
            return;
        }
        QByteArray baText = CmdQueue::getInstance()->popString(numberOf(lstParts.at(1))).toUtf8();
        // The reply ends at the first zero character, just as mailText cuts the stored texts.
        int nZero = baText.indexOf('\0');
        if (nZero >= 0)
        {
            baText.truncate(nZero);
        }
        // An empty mailbox still gets a reply: an empty ExtCmd_Response.
        pcConnection->sendCommand(QStringLiteral("ExtCmd_Response"), baText.constData(), baText.size());
        return;
    }
    // Any other ExtCmd_ name matches neither prefix and is neither answered nor passed on.
    if (strName.startsWith(QLatin1String("ExtCmd_Add")))
    {
        QString strText = mailText(pchData, nLength);
        QStringList lstParts = strName.split(QLatin1Char(' '));
        // Too few parts store nothing. A refusal from pushString sends no reply either.
        if (lstParts.size() >= 3)
        {
            CmdQueue::getInstance()->pushString(strText, numberOf(lstParts.at(1)), numberOf(lstParts.at(2)));
        }
    }
}
