/*
 * Handles the four project commands by name, reads each payload as UTF-8 text, resolves any path
 * inside the file area, and passes the work to the LumoraCaller singleton. Replies go back on the
 * same connection. A failure reply carries either a fixed text or the caller's last error for this
 * thread. Only when m_bRecordRunning is set does a successful start write the project's folder to
 * Running.txt, and StopLumo remove that file.
 */
#include "ProjectCommand.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "ClientServer.h"
#include "CommandParser.h"
#include "FileArea.h"
#include "LumoraCaller.h"

namespace
{

const char* const s_pchBadCommand = "Bad command string.";
const char* const s_pchFileNotExists = "File is not exists.";
const char* const s_pchSaveFailed = "Save file failed.";
const char* const s_pchRunningFile = "Running.txt";

} // namespace

ProjectCommand::ProjectCommand(bool bRecordRunning)
    : m_bRecordRunning(bRecordRunning)
{
}

QString ProjectCommand::folderPart(const QString& strRelPath)
{
    // Example: "proj/a/main.lumo" gives "proj/a" and "main.lumo" gives "."; a path whose only
    // slash is its first character gives an empty text.
    const int nSlash = strRelPath.lastIndexOf(QLatin1Char('/'));
    return nSlash < 0 ? QStringLiteral(".") : strRelPath.left(nSlash);
}

int ProjectCommand::parserCommand(CommandParser* pcParser, QString& strName, char* pchData, int nLength,
                                  ClientServer* pcConnection)
{
    const QString strBase = pcParser->getBasePath();
    LumoraCaller* pcCaller = LumoraCaller::getInstance();

    if (strName == QLatin1String("SnapImageMain"))
    {
        // The payload is "path|timeout", e.g. "Pics/a.png|500" gives path "Pics/a.png" and 500 ms;
        // parts after the second are ignored.
        const QStringList lstPart = payloadText(pchData, nLength).split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (lstPart.size() < 2)
        {
            pcConnection->sendText(strName, QLatin1String(s_pchBadCommand));
            return 1;
        }
        QString strPath;
        // A path that leaves the file area is answered with the save failure text, not a separate
        // message.
        if (!resolveInFileArea(strBase, lstPart.at(0), &strPath))
        {
            pcConnection->sendText(strName, QLatin1String(s_pchSaveFailed));
            return 1;
        }
        // A timeout that is not a decimal number becomes 0.
        const int nTimeOut = lstPart.at(1).toInt(nullptr, 10);
        if (pcCaller->snapImageMain(strPath, nTimeOut))
            pcConnection->sendCommand(strName, nullptr, 0);
        else
            pcConnection->sendText(strName, pcCaller->getLastError());
        return 1;
    }

    if (strName == QLatin1String("ExecuteLumo"))
    {
        const QString strRel = payloadText(pchData, nLength);
        QString strPath;
        if (!resolveInFileArea(strBase, strRel, &strPath))
        {
            // This command replies under the names ExecuteLumoNG and ExecuteLumoOK rather than its
            // own name.
            pcConnection->sendText(QStringLiteral("ExecuteLumoNG"), QLatin1String(s_pchFileNotExists));
            return 1;
        }
        if (!pcCaller->executeLumo(strPath))
        {
            pcConnection->sendText(QStringLiteral("ExecuteLumoNG"), pcCaller->getLastError());
            return 1;
        }
        // Running.txt is written only after the project started, so a failed start leaves the
        // previous record. A failed write is ignored and the reply is still OK.
        if (m_bRecordRunning)
        {
            QFile cFile(strBase + QLatin1String(s_pchRunningFile));
            if (cFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            {
                // Only the project's relative folder is stored, e.g. "proj/main.lumo" stores
                // "proj".
                cFile.write(folderPart(strRel).toUtf8());
                cFile.close();
            }
        }
        pcConnection->sendCommand(QStringLiteral("ExecuteLumoOK"), nullptr, 0);
        return 1;
    }

    if (strName == QLatin1String("ExecuteLumoOnce"))
    {
        QString strPath;
        if (!resolveInFileArea(strBase, payloadText(pchData, nLength), &strPath))
        {
            pcConnection->sendText(QStringLiteral("ExecuteLumoOnceNG"), QLatin1String(s_pchFileNotExists));
            return 1;
        }
        QString strReport;
        if (pcCaller->executeLumoOnce(strPath, strReport))
            pcConnection->sendText(QStringLiteral("ExecuteLumoOnceOK"), strReport);
        else
            pcConnection->sendText(QStringLiteral("ExecuteLumoOnceNG"), pcCaller->getLastError());
        return 1;
    }

    if (strName == QLatin1String("StopLumo"))
    {
        // stopLumo returns only after the tasks have ended, so the record is removed after the
        // tasks have stopped.
        pcCaller->stopLumo();
        if (m_bRecordRunning)
        {
            const QString strRunning = strBase + QLatin1String(s_pchRunningFile);
            const QFileInfo cInfo(strRunning);
            // Only a regular file is removed; a folder named Running.txt is left.
            if (cInfo.exists() && cInfo.isFile())
                QFile::remove(strRunning);
        }
        pcConnection->sendCommand(QStringLiteral("StopLumoOK"), nullptr, 0);
        return 1;
    }
    // Any other name is not this group's, so the parser moves on.
    return 0;
}
