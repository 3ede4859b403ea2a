/*
 * Serves the file-area commands: reading the base path, listing folders and files, and fetching,
 * saving and deleting files or folders. Each path comes from the payload and goes through
 * resolveInFileArea against the base path before the disk is touched. A path it rejects gets an
 * error text or an empty answer. Replies go back on the calling connection under the command's
 * name. For save and delete, an empty payload means success. deleteDir removes a folder tree depth
 * first and reports whether every part went.
 */
#include <climits>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "ClientServer.h"
#include "CommandParser.h"
#include "FileArea.h"

namespace
{
// SaveFile's payload starts with a name field of this many bytes, and the file's content follows
// it; e.g. a 1100-byte payload saves 76 bytes.
const int s_nNameField = 1024;

// Items of a folder of the area, relative to the root; links that lead out
// of the area are left out.
QString listFolder(const QString& strBasePath, const QString& strRel, bool bDirs)
{
    QString strFolder;
    // A rejected folder gives an empty string, which goes out as an empty list.
    if (!resolveInFileArea(strBasePath, strRel, &strFolder))
    {
        return QString();
    }
    QString strRoot = QDir::cleanPath(strBasePath);
    QDir cDir(strFolder);
    const QFileInfoList lstInfo = cDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QStringList lstItems;
    for (const QFileInfo& cInfo : lstInfo)
    {
        if (cInfo.isDir() != bDirs)
        {
            continue;
        }
        // Drops the cleaned root plus one separator, e.g. root "/data" and "/data/logs/a.txt" give
        // "logs/a.txt".
        QString strItem = cInfo.filePath().mid(strRoot.size() + 1);
        // The item is checked again only when it is a link, since only a link can lead out of the
        // area.
        if (cInfo.isSymLink() && !resolveInFileArea(strBasePath, strItem, nullptr))
        {
            continue;
        }
        if (!bDirs)
        {
            // Files carry their byte size after a colon, and items are joined by '|', e.g.
            // "logs/a.txt:120|logs/b.txt:0".
            strItem += QLatin1Char(':') + QString::number(cInfo.size());
        }
        lstItems.append(strItem);
    }
    return lstItems.join(QLatin1Char('|'));
}
}

int CommandParser::parserCommand_FileAccess(QString& strName, char* pchData, int nLength, ClientServer* pcConnection)
{
    if (strName == QLatin1String("GetBasePath"))
    {
        pcConnection->sendText(strName, m_strBasePath);
        return 1;
    }
    if (strName == QLatin1String("GetDirList") || strName == QLatin1String("GetFileList"))
    {
        bool bDirs = strName == QLatin1String("GetDirList");
        pcConnection->sendText(strName, listFolder(m_strBasePath, payloadText(pchData, nLength), bDirs));
        return 1;
    }
    if (strName == QLatin1String("GetFile"))
    {
        QString strPath;
        QFile cFile;
        qint64 nSize = 0;
        // Anything that is not a regular file, or that cannot be opened, leaves nSize at 0 and
        // gets the empty reply.
        if (resolveInFileArea(m_strBasePath, payloadText(pchData, nLength), &strPath) && QFileInfo(strPath).isFile())
        {
            cFile.setFileName(strPath);
            // A file too large for one package gets the empty reply.
            if (cFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && cFile.size() <= INT_MAX - 40)
            {
                nSize = cFile.size();
            }
        }
        // The bytes go from the file to the socket a piece at a time.
        pcConnection->sendStreamed(strName, &cFile, static_cast<int>(nSize));
        return 1;
    }
    if (strName == QLatin1String("SaveFile"))
    {
        // A payload shorter than the name field has no room for a name, so nothing is resolved.
        if (nLength < s_nNameField)
        {
            pcConnection->sendText(strName, QStringLiteral("Bad command string."));
            return 1;
        }
        QString strPath;
        // Only the first s_nNameField bytes form the name.
        if (!resolveInFileArea(m_strBasePath, payloadText(pchData, s_nNameField), &strPath))
        {
            pcConnection->sendText(strName, QStringLiteral("Save file failed."));
            return 1;
        }
        QFileInfo cInfo(strPath);
        // A dangling link also counts: exists() follows links and reports false for it, while
        // writing would go through to the link's target.
        if (cInfo.exists() || cInfo.isSymLink())
        {
            pcConnection->sendText(strName, QStringLiteral("File exists."));
            return 1;
        }
        QString strFolder = cInfo.absolutePath() + QLatin1Char('/');
        if (!QDir(strFolder).exists())
        {
            // mkpath's result is not used; the folder's existence is checked again instead.
            QDir().mkpath(strFolder);
            if (!QDir(strFolder).exists())
            {
                pcConnection->sendText(strName, QStringLiteral("Create directory failed."));
                return 1;
            }
        }
        QFile cFile(strPath);
        // NewOnly: a file made meanwhile by another connection stays as it is.
        if (!cFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        {
            pcConnection->sendText(strName, QFile::exists(strPath) ? QStringLiteral("File exists.")
                                                                   : QStringLiteral("Save file failed."));
            return 1;
        }
        // The content may be zero bytes, which saves an empty file.
        qint64 nContent = nLength - s_nNameField;
        bool bOK = cFile.write(pchData + s_nNameField, nContent) == nContent;
        // flush comes first in the && so it runs even after a short write.
        bOK = cFile.flush() && bOK;
        cFile.close();
        // close can itself fail and leave an error on the device.
        bOK = bOK && cFile.error() == QFileDevice::NoError;
        if (!bOK)
        {
            // A half-written file would block the next try with "File exists.".
            QFile::remove(strPath);
            pcConnection->sendText(strName, QStringLiteral("Save file failed."));
            return 1;
        }
        pcConnection->sendCommand(strName, nullptr, 0);
        return 1;
    }
    if (strName == QLatin1String("DelFile"))
    {
        QString strRel = payloadText(pchData, nLength);
        QString strPath;
        // Any name ending in a dot is refused, which covers "." and ".." as well as names like
        // "a.", and so is the area's root.
        if (strRel.endsWith(QLatin1Char('.')) || !resolveInFileArea(m_strBasePath, strRel, &strPath)
            || isFileAreaRoot(m_strBasePath, strPath))
        {
            pcConnection->sendText(strName, QStringLiteral(".. or . can not be delete."));
            return 1;
        }
        QFileInfo cInfo(strPath);
        if (cInfo.isSymLink() || cInfo.isFile())
        {
            // A link is removed itself, whatever it leads to.
            if (!QFile::remove(strPath))
            {
                pcConnection->sendText(strName, QStringLiteral("Delete file failed."));
                return 1;
            }
        }
        else if (cInfo.isDir())
        {
            // A folder tree goes through deleteDir, which keeps going after a failure and reports
            // whether everything went.
            if (!deleteDir(strPath))
            {
                pcConnection->sendText(strName, QStringLiteral("Delete folder failed."));
                return 1;
            }
        }
        else if (cInfo.exists() && !QFile::remove(strPath))
        {
            pcConnection->sendText(strName, QStringLiteral("Delete file failed."));
            return 1;
        }
        pcConnection->sendCommand(strName, nullptr, 0);
        return 1;
    }
    return 0;
}

bool CommandParser::deleteDir(const QString& strFolder)
{
    QFileInfo cFolderInfo(strFolder);
    // A link to a folder is removed as a link, and the tree it leads to is left alone.
    if (cFolderInfo.isSymLink())
    {
        return QFile::remove(strFolder);
    }
    QDir cDir(strFolder);
    // A missing folder counts as already deleted.
    if (!cDir.exists())
    {
        return true;
    }
    bool bResult = true;
    QString strBase = strFolder.endsWith(QLatin1Char('/')) ? strFolder : strFolder + QLatin1Char('/');
    const QFileInfoList lstInfo =
        cDir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& cInfo : lstInfo)
    {
        QString strPath = strBase + cInfo.fileName();
        // Only real folders recurse; links to folders fall through and are removed as links.
        if (!cInfo.isSymLink() && cInfo.isDir())
        {
            if (!deleteDir(strPath))
            {
                bResult = false;
            }
            continue;
        }
        // Links go themselves; their targets keep their permissions.
        if (!cInfo.isSymLink())
        {
            // Sets the file's permissions to owner-write only before removing it.
            QFile::setPermissions(strPath, QFileDevice::WriteOwner);
        }
        if (!QFile::remove(strPath))
        {
            qDebug() << "remove file" << strPath << " faild!";
            bResult = false;
        }
    }
    // Runs even after a child failed; rmdir then fails on the non-empty folder, and the result
    // stays false.
    if (!QDir().rmdir(strFolder))
    {
        qDebug() << "remove dir" << strFolder << " faild!";
        bResult = false;
    }
    return bResult;
}
