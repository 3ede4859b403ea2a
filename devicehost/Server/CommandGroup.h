#ifndef COMMANDGROUP_H
#define COMMANDGROUP_H

#include <QString>

class ClientServer;
class CommandParser;

// A command group that plugs into the CommandParser (the camera and the
// project groups). Register it with CommandParser::setCommandGroup before the
// server starts; the parser does not own it.
//
// parserCommand runs on the thread of the connection that sent the command,
// several connections at a time. It returns non-zero when the name is the
// group's (the group has replied, or the command has no reply), 0 to let the
// parser try the next group. Replies go out with
// ClientServer::sendCommand(name, data, length), or sendText(name, text)
// for texts (UTF-8). Payload texts and paths arrive as UTF-8; a path from the
// network goes through resolveInFileArea (FileArea.h) before it is used.
class CommandGroup
{
public:
    virtual ~CommandGroup() {}
    virtual int parserCommand(CommandParser* pcParser, QString& strName, char* pchData, int nLength,
                              ClientServer* pcConnection) = 0;
};

#endif
