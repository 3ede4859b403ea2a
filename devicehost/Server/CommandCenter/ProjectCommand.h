#ifndef PROJECTCOMMAND_H
#define PROJECTCOMMAND_H

#include <QString>

#include "CommandGroup.h"

// The project commands: "SnapImageMain", "ExecuteLumo", "ExecuteLumoOnce"
// and "StopLumo", carried out by LumoraCaller. With bRecordRunning (the
// auto-run program) the folder of the project started last is kept in
// "Running.txt" of the file area until "StopLumo".
class ProjectCommand : public CommandGroup
{
public:
    explicit ProjectCommand(bool bRecordRunning);

    int parserCommand(CommandParser* pcParser, QString& strName, char* pchData, int nLength,
                      ClientServer* pcConnection) override;

    // The folder part of a relative project path: up to its last "/", or
    // "." without one.
    static QString folderPart(const QString& strRelPath);

private:
    bool m_bRecordRunning;
};

#endif
