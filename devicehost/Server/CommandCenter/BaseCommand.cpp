/*
 * Handles the basic commands: a connection check, and setting or clearing the parser's lock flag,
 * each answered with its name plus "OK" and an empty payload; any other name returns 0.
 */
#include "ClientServer.h"
#include "CommandParser.h"

int CommandParser::parserCommand_Base(QString& strName, char*, int, ClientServer* pcConnection)
{
    if (strName == QLatin1String("CheckConnection"))
    {
        pcConnection->sendCommand(QStringLiteral("CheckConnectionOK"), nullptr, 0);
        return 1;
    }
    if (strName == QLatin1String("Lock"))
    {
        m_bLockParser.store(true);
        pcConnection->sendCommand(QStringLiteral("LockOK"), nullptr, 0);
        return 1;
    }
    if (strName == QLatin1String("Unlock"))
    {
        m_bLockParser.store(false);
        pcConnection->sendCommand(QStringLiteral("UnlockOK"), nullptr, 0);
        return 1;
    }
    return 0;
}

int CommandParser::parserCommand_TransactionCCD(QString& strName, char*, int, ClientServer*)
{
    // Only this one name counts as handled, and it sends no reply; anything else gives 0.
    return strName == QLatin1String("PleaseAddYourCommand") ? 1 : 0;
}
