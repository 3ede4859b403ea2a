#ifndef COMMANDPARSER_H
#define COMMANDPARSER_H

#include <atomic>

#include <QString>

#include "CommandParserOfServer.h"

class CommandGroup;

// The device controller's command parser, shared by all connections: the
// base group, the lock, then the camera, transaction, file-access and
// project groups in this order; "InvalidCommand" for a name no group knows.
class CommandParser : public CommandParserOfServer
{
public:
    enum GroupSlot
    {
        GroupMainCCD,   // camera commands
        GroupLumora     // project commands
    };

    // strBasePath: absolute path of "FileData/", ending in "/".
    explicit CommandParser(QString strBasePath);
    virtual ~CommandParser();

    int parserCommand(QString& strName, char* pchData, int nLength, ClientServer* pcConnection) override;

    // Plugs a group into its place (not owned; set before the server starts).
    void setCommandGroup(GroupSlot eSlot, CommandGroup* pcGroup);

    QString getBasePath() const { return m_strBasePath; }
    bool IsLocked() const { return m_bLockParser.load(); }

    // Deletes a folder tree; true when everything went or it did not exist.
    // Symbolic links are removed themselves, their targets stay untouched.
    bool deleteDir(const QString& strFolder);

    int parserCommand_Base(QString& strName, char* pchData, int nLength, ClientServer* pcConnection);
    int parserCommand_MainCCD(QString& strName, char* pchData, int nLength, ClientServer* pcConnection);
    int parserCommand_TransactionCCD(QString& strName, char* pchData, int nLength, ClientServer* pcConnection);
    int parserCommand_FileAccess(QString& strName, char* pchData, int nLength, ClientServer* pcConnection);
    int parserCommand_Lumora(QString& strName, char* pchData, int nLength, ClientServer* pcConnection);

private:
    CommandParser(const CommandParser&) = delete;
    CommandParser& operator=(const CommandParser&) = delete;

    std::atomic<bool> m_bLockParser;
    QString m_strBasePath;
    CommandGroup* m_pcMainCCD;
    CommandGroup* m_pcLumora;
};

#endif
