#ifndef COMMANDPARSEROFSERVER_H
#define COMMANDPARSEROFSERVER_H

#include <QString>

class ClientServer;

// What a connection hands its complete command packages to. Runs on the
// thread of the connection that sent the package; shared by all connections.
class CommandParserOfServer
{
public:
    virtual ~CommandParserOfServer() {}

    // Serves the mailbox commands ("ExtCmd_...") and passes every other
    // name to parserCommand.
    void parserCommandMain(QString& strName, char* pchData, int nLength, ClientServer* pcConnection);

    // Non-zero when the name was handled.
    virtual int parserCommand(QString& strName, char* pchData, int nLength, ClientServer* pcConnection) = 0;
};

#endif
