#include "projectfile.h"

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

#include "itemcursor.h"

namespace
{

// A project file larger than this is not one.
const qint64 s_nMaxProjectBytes = 16 * 1024 * 1024;
// Nor is one with more tasks or steps (in all) than these: a file of many
// tiny blocks would otherwise make hundreds of thousands of tasks, each with
// its own store, and the memory of a board.
const int s_nMaxTasks = 1000;
const int s_nMaxSteps = 100000;

// Task blocks without anything else around them: each with a body, none
// nested, none open, and not more tasks and steps than a project holds. The
// reader would silently drop what breaks the first rules.
bool checkProjectText(const QString& strText, int& nBlocks)
{
    const QString strStart = QStringLiteral("<=TaskInfo=>");
    ItemCursor cBlocks(strText, strStart, QStringLiteral("</=TaskInfo=>"));
    nBlocks = 0;
    for (;;)
    {
        int s = -1;
        int e = -1;
        const QString strBody = cBlocks.take(&s, &e);
        if (s < 0 && e < 0)
            break;
        if (s < 0 || e < s)
            return false;
        if (strBody.trimmed().isEmpty() || strBody.contains(strStart, Qt::CaseInsensitive))
            return false;
        if (++nBlocks > s_nMaxTasks)
            return false;
    }
    return cBlocks.remaining().trimmed().isEmpty() &&
           strText.count(QStringLiteral("<-TaskItem->"), Qt::CaseInsensitive) <= s_nMaxSteps;
}

// The project text of the file's bytes; false when they are not UTF-8.
bool decodeProject(const QByteArray& baText, QString& strText)
{
    QTextCodec* pcCodec = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState cState;
    strText = pcCodec->toUnicode(baText.constData(), baText.size(), &cState);
    return cState.invalidChars == 0 && cState.remainingChars == 0;
}

} // namespace

ProjectFile::Status ProjectFile::read(const QString& strPath, QString& strText)
{
    strText.clear();
    if (strPath.isEmpty())
        return OpenFailed;
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return OpenFailed;

    QByteArray baText;
    QByteArray baChunk(64 * 1024, '\0');
    for (;;)
    {
        const qint64 nRead = cFile.read(baChunk.data(), baChunk.size());
        if (nRead < 0)
            return OpenFailed;
        if (nRead == 0)
            break;
        baText.append(baChunk.constData(), static_cast<int>(nRead));
        if (baText.size() > s_nMaxProjectBytes)
            return Invalid;
    }
    cFile.close();

    const int nZero = baText.indexOf('\0');
    if (nZero >= 0)
        baText.truncate(nZero);
    QString strDecoded;
    int nBlocks = 0;
    if (!decodeProject(baText, strDecoded) || !checkProjectText(strDecoded, nBlocks))
        return Invalid;
    strText = strDecoded;
    return Ok;
}

bool ProjectFile::write(const QString& strPath, const QString& strText)
{
    if (strPath.isEmpty())
        return false;
    const QByteArray baText = strText.toUtf8();
    // Written beside the file and renamed over it only when complete.
    QSaveFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly))
        return false;
    // Everything must be on the disk before the rename; the commit alone
    // misses a failure of its final flush. An unfinished save file is removed
    // when it goes out of scope.
    return cFile.write(baText) == baText.size() && cFile.flush() && fsync(cFile.handle()) == 0 && cFile.commit();
}
