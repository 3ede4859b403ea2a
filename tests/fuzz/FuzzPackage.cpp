// Fuzz target: the bytes a peer sends to the device controller, cut into
// command packages by a connection's receiver and dispatched by the command
// parser (mailbox, base, transaction and file-access commands) over a real
// file area in a temporary folder.
//
// Input: the first byte chooses how the rest arrives (whole, or in pieces of
// 1 to 64 bytes); the rest is the byte stream of one connection.
//
// Checked besides crashes: nothing outside the file area is created, changed
// or deleted, whatever the paths in the payloads say (the area holds links
// that lead out of it).

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "ClientServer.h"
#include "CmdQueue.h"
#include "CommandParser.h"
#include "FuzzSupport.h"
#include "PackageDataHandler.h"

namespace
{

const int s_nMaxPackageSize = 100000000;

struct Area
{
    QString strTop;      // holds everything the target checks
    QString strOuter;    // top/outer: things the payloads must not reach
    QString strBase;     // top/outer/inner/FileData/
    QStringList lstOutside;
};

Area& area()
{
    static Area s_stArea;
    return s_stArea;
}

// Everything below the top folder except the file area, as "path:size".
QStringList outsideState()
{
    const Area& stArea = area();
    QStringList lstState;
    QDirIterator cIt(stArea.strTop, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    const QString strArea = QDir::cleanPath(stArea.strBase);
    while (cIt.hasNext())
    {
        const QString strPath = cIt.next();
        if (strPath == strArea || strPath.startsWith(strArea + QLatin1Char('/')))
            continue;
        const QFileInfo cInfo = cIt.fileInfo();
        lstState.append(strPath + QLatin1Char(':') + QString::number(cInfo.isSymLink() ? -1 : cInfo.size()) +
                        QLatin1Char(':') + QString::number(static_cast<int>(cInfo.permissions())));
    }
    lstState.sort();
    return lstState;
}

void resetFileArea()
{
    const Area& stArea = area();
    QDir cArea(stArea.strBase);
    if (cArea.exists() && !cArea.removeRecursively())
        FuzzSupport::fail("the file area could not be emptied");
    if (!QDir().mkpath(stArea.strBase + QLatin1String("sub/deeper")))
        FuzzSupport::fail("the file area could not be made");
    FuzzSupport::writeFile(stArea.strBase + QLatin1String("sub/a.txt"), QByteArray("hello"));
    FuzzSupport::writeFile(stArea.strBase + QLatin1String("sub/deeper/b.bin"), QByteArray(300, 'b'));
    FuzzSupport::writeFile(stArea.strBase + QLatin1String("top.txt"), QByteArray("top"));
    // Links that lead out of the area, to a folder and to a file.
    QFile::link(stArea.strOuter + QLatin1String("/keep"), stArea.strBase + QLatin1String("outdir"));
    QFile::link(stArea.strOuter + QLatin1String("/keep/keep.txt"), stArea.strBase + QLatin1String("sub/outfile"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::ensureApplication();
    Area& stArea = area();
    stArea.strTop = FuzzSupport::scratchFolder() + QLatin1String("/top");
    stArea.strOuter = stArea.strTop + QLatin1String("/outer");
    stArea.strBase = stArea.strOuter + QLatin1String("/inner/FileData/");
    QDir().mkpath(stArea.strOuter + QLatin1String("/keep"));
    FuzzSupport::writeFile(stArea.strOuter + QLatin1String("/keep/keep.txt"), QByteArray("keep"));
    FuzzSupport::writeFile(stArea.strOuter + QLatin1String("/sentinel.txt"), QByteArray("sentinel"));
    FuzzSupport::writeFile(stArea.strTop + QLatin1String("/top-sentinel.txt"), QByteArray("sentinel"));
    resetFileArea();
    stArea.lstOutside = outsideState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const Area& stArea = area();
    resetFileArea();
    CmdQueue::getInstance()->clear();

    CommandParser cParser(stArea.strBase);
    ClientServer* pcConnection = new ClientServer(-1, &cParser, s_nMaxPackageSize);
    PackageDataHandler cHandler(pcConnection);

    // The handler reads its buffer only through consume; the stream is
    // copied into pieces of their own so that an overread shows.
    const uint8_t uchMode = pData[0];
    const char* pchStream = reinterpret_cast<const char*>(pData + 1);
    const size_t nStream = nSize - 1;
    size_t nDone = 0;
    unsigned nStep = 0;
    while (nDone < nStream)
    {
        size_t nPiece = nStream - nDone;
        if (uchMode & 1)
            nPiece = std::min<size_t>(nPiece, 1 + ((uchMode >> 1) + 7 * nStep++) % 64);
        QByteArray baPiece(pchStream + nDone, static_cast<int>(nPiece));
        cHandler.consume(baPiece.constData(), baPiece.size());
        nDone += nPiece;
    }

    delete pcConnection;

    if (outsideState() != stArea.lstOutside)
        FuzzSupport::fail("a command changed something outside the file area");
    if (FuzzSupport::readFile(stArea.strOuter + QLatin1String("/keep/keep.txt")) != "keep")
        FuzzSupport::fail("a command changed a file outside the file area");
    return 0;
}
