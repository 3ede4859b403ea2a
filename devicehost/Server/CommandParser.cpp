/*
 * Routes each command first through the base handler, then through the lock check, and then
 * through the groups in a fixed order, stopping at the first handler that returns non-zero. The
 * camera and project groups are reached through two plug-in pointers that stay null until
 * setCommandGroup fills them.
 */
#include "CommandParser.h"

#include "ClientServer.h"
#include "CommandGroup.h"

CommandParser::CommandParser(QString strBasePath)
    : m_bLockParser(false), m_strBasePath(strBasePath), m_pcMainCCD(nullptr), m_pcLumora(nullptr)
{
}

CommandParser::~CommandParser()
{
}

void CommandParser::setCommandGroup(GroupSlot eSlot, CommandGroup* pcGroup)
{
    if (eSlot == GroupMainCCD)
    {
        m_pcMainCCD = pcGroup;
    }
    else
    {
        // Any slot other than GroupMainCCD fills the project slot.
        m_pcLumora = pcGroup;
    }
}

int CommandParser::parserCommand(QString& strName, char* pchData, int nLength, ClientServer* pcConnection)
{
    // Base commands are tried before the lock check, so they are answered even while the parser is
    // locked.
    if (parserCommand_Base(strName, pchData, nLength, pcConnection))
    {
        return 1;
    }
    if (m_bLockParser.load())
    {
        static const char s_achLocked[] = "Send \"Unlock\" command to unlock.";
        // sizeof minus one leaves the terminating zero out of the payload.
        pcConnection->sendCommand(QStringLiteral("Locked"), s_achLocked, sizeof(s_achLocked) - 1);
        return 1;
    }
    if (parserCommand_MainCCD(strName, pchData, nLength, pcConnection)
        || parserCommand_TransactionCCD(strName, pchData, nLength, pcConnection)
        || parserCommand_FileAccess(strName, pchData, nLength, pcConnection)
        || parserCommand_Lumora(strName, pchData, nLength, pcConnection))
    {
        return 1;
    }
    pcConnection->sendCommand(QStringLiteral("InvalidCommand"), nullptr, 0);
    // The client has already had its reply; 0 only reports that no handler took the name.
    return 0;
}

int CommandParser::parserCommand_MainCCD(QString& strName, char* pchData, int nLength, ClientServer* pcConnection)
{
    // An empty slot returns 0, so the next group is tried.
    return m_pcMainCCD ? m_pcMainCCD->parserCommand(this, strName, pchData, nLength, pcConnection) : 0;
}

int CommandParser::parserCommand_Lumora(QString& strName, char* pchData, int nLength, ClientServer* pcConnection)
{
    return m_pcLumora ? m_pcLumora->parserCommand(this, strName, pchData, nLength, pcConnection) : 0;
}
