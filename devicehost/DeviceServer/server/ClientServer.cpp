/*
 * Runs one connection on its own thread. run adopts the descriptor into a socket, wires readyRead
 * and disconnected to the PackageDataHandler living on this thread, and stays in the event loop
 * until the handler quits it. Replies go through writePackage, which writes under
 * m_cMutexForSender and holds back while too many bytes are pending. sendCommand and sendStreamed
 * call writePackage directly on this thread; from any other thread they queue a copy of the
 * payload to the handler. The mutex also guards setting and clearing m_pcTcpSocket.
 */
#include "ClientServer.h"

#include <unistd.h>

#include <vector>

#include <QDebug>
#include <QIODevice>
#include <QMutexLocker>
#include <QTcpSocket>

#include "CommandParserOfServer.h"
#include "PackageDataHandler.h"
#include "RecvPackage.h"
#include "SendPackage.h"

namespace
{
// Qt keeps at most this much unread input per connection; beyond it the
// peer waits (TCP flow control) until the commands before have run.
const qint64 s_nSocketReadBuffer = 1024 * 1024;
const char s_achIdleHead[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

ClientServer::ClientServer(int nSocketDescriptor, CommandParserOfServer* pcParser, int nMaxPackageSize,
                           QObject* pcParent)
    : QThread(pcParent),
      m_pcPDH(nullptr),
      m_nMaxPackageSize(nMaxPackageSize),
      m_nSocketDescriptor(nSocketDescriptor),
      m_pcTcpSocket(nullptr),
      m_pcPkg(new RecvPackage(s_achIdleHead)),
      m_pcParser(pcParser)
{
    // The handler is moved to the connection's thread, so its slots and the queued replies run
    // there. It is deleted in the destructor, after wait().
    m_pcPDH = new PackageDataHandler(this);
    m_pcPDH->moveToThread(this);
}

ClientServer::~ClientServer()
{
    // Joins the thread before freeing the handler and package it uses.
    wait();
    delete m_pcPDH;
    delete m_pcPkg;
}

bool ClientServer::waitUntilRunning()
{
    // A thread that was never started has nothing to wait for. Otherwise this takes the semaphore
    // that run releases first.
    if (!isRunning() && !isFinished())
    {
        return false;
    }
    m_cRunning.acquire();
    return true;
}

void ClientServer::run()
{
    // Released before anything else, so waitUntilRunning returns even when adopting the descriptor
    // fails below.
    m_cRunning.release();
    QTcpSocket* pcSocket = new QTcpSocket();
    if (!pcSocket->setSocketDescriptor(m_nSocketDescriptor))
    {
        delete pcSocket;
        ::close(m_nSocketDescriptor);
        emit finished(m_nSocketDescriptor);
        return;
    }
    pcSocket->setReadBufferSize(s_nSocketReadBuffer);
    {
        QMutexLocker cLocker(&m_cMutexForSender);
        m_pcTcpSocket = pcSocket;
    }
    connect(pcSocket, &QTcpSocket::disconnected, m_pcPDH, &PackageDataHandler::ClientFinished);
    connect(pcSocket, &QTcpSocket::readyRead, m_pcPDH, &PackageDataHandler::receiveData);
    // Bytes that came before the connections were made.
    QMetaObject::invokeMethod(m_pcPDH, "receiveData", Qt::QueuedConnection);

    // Runs until ClientFinished quits the loop on disconnect.
    exec();

    closeConnection();
    {
        QMutexLocker cLocker(&m_cMutexForSender);
        m_pcTcpSocket = nullptr;
    }
    delete pcSocket;
}

void ClientServer::writePackage(const QByteArray& baHead, qint64 nLength, const PieceSource& fnSource)
{
    QMutexLocker cLocker(&m_cMutexForSender);
    // A connection dropped by an earlier reply takes no more.
    if (!m_pcTcpSocket || !m_pcTcpSocket->isWritable())
    {
        return;
    }
    // The head leaves together with the first piece: a package in one write
    // when it is small, as the peer may expect.
    QByteArray baFirst = baHead;
    qint64 nLeft = nLength;
    // The loop runs at least once, so a zero-length payload still sends its head. A 600 KiB
    // payload goes out in pieces of 256, 256 and 88 KiB.
    for (bool bFirst = true; bFirst || nLeft > 0; bFirst = false)
    {
        const char* pchPiece = nullptr;
        qint64 nPiece = 0;
        if (nLeft > 0)
        {
            nPiece = fnSource(qMin(nLeft, s_nWritePiece), &pchPiece);
            if (nPiece <= 0 || nPiece > nLeft)
            {
                qWarning().noquote() << QStringLiteral("A reply's payload ended %1 bytes early: connection closed.")
                                            .arg(nLeft);
                m_pcTcpSocket->abort();
                return;
            }
        }
        qint64 nWritten = -1;
        if (bFirst)
        {
            baFirst.append(pchPiece, static_cast<int>(nPiece));
            // Subtracting the head size compares only the payload part against nPiece. For an
            // empty payload, a full write gives 0, which equals nPiece.
            nWritten = m_pcTcpSocket->write(baFirst) - baHead.size();
        }
        else
        {
            nWritten = m_pcTcpSocket->write(pchPiece, nPiece);
        }
        if (nWritten != nPiece)
        {
            return;
        }
        nLeft -= nPiece;
        // The wait happens only between pieces; after the last piece, the final wait below covers
        // the tail.
        if (nLeft > 0 && !waitForRoomToWrite())
        {
            m_pcTcpSocket->abort();
            return;
        }
    }
    if (m_pcTcpSocket->state() == QAbstractSocket::ConnectedState)
    {
        // Gives the last bytes up to 30000 ms to leave before returning.
        m_pcTcpSocket->waitForBytesWritten(30000);
    }
}

bool ClientServer::waitForRoomToWrite()
{
    // The loop repeats because one waitForBytesWritten may free too few bytes to fall under
    // s_nWritePending.
    while (m_pcTcpSocket->bytesToWrite() > s_nWritePending)
    {
        if (m_pcTcpSocket->state() != QAbstractSocket::ConnectedState || !m_pcTcpSocket->waitForBytesWritten(30000))
        {
            return false;
        }
    }
    return true;
}

namespace
{
// The payload from memory: pieces point into it, nothing is copied.
std::function<qint64(qint64, const char**)> piecesOf(const char* pchData)
{
    // Each call hands out nMax bytes from the captured pointer and advances it, so successive
    // pieces tile the payload. The bounds rely on writePackage asking for at most nLeft.
    return [pchData](qint64 nMax, const char** ppchPiece) mutable {
        *ppchPiece = pchData;
        pchData += nMax;
        return nMax;
    };
}
}

void ClientServer::sendCommand(QString strName, const char* pchData, int nLength)
{
    if (nLength < 0 || !pchData)
    {
        nLength = 0;
    }
    const QByteArray baHead = SendPackage::head(strName, nLength);
    // On this thread, the payload is written straight from the caller's memory while that memory
    // is still alive.
    if (QThread::currentThread() == this)
    {
        writePackage(baHead, nLength, piecesOf(pchData));
        return;
    }
    // From another thread, the caller's buffer may be gone before the queued call runs, so the
    // bytes are copied into the lambda.
    const QByteArray baPayload(pchData, nLength);
    QMetaObject::invokeMethod(
        m_pcPDH, [this, baHead, baPayload]() { writePackage(baHead, baPayload.size(), piecesOf(baPayload.constData())); },
        Qt::QueuedConnection);
}

void ClientServer::sendText(const QString& strName, const QString& strText)
{
    QByteArray baText = strText.toUtf8();
    sendCommand(strName, baText.constData(), baText.size());
}

void ClientServer::sendStreamed(const QString& strName, QIODevice* pcSource, int nLength)
{
    if (nLength < 0 || !pcSource)
    {
        nLength = 0;
    }
    if (QThread::currentThread() != this)
    {
        // Read on the calling thread before queueing, because the queued call carries only bytes.
        const QByteArray baPayload = nLength > 0 ? pcSource->read(nLength) : QByteArray();
        sendCommand(strName, baPayload.constData(), baPayload.size());
        return;
    }
    // One buffer is reused for every piece; a payload under 256 KiB gets a buffer of just its own
    // length.
    std::vector<char> vecPiece(static_cast<size_t>(qMin<qint64>(nLength, s_nWritePiece)));
    writePackage(SendPackage::head(strName, nLength), nLength, [&](qint64 nMax, const char** ppchPiece) {
        *ppchPiece = vecPiece.data();
        qint64 nRead = 0;
        while (nRead < nMax)
        {
            const qint64 nGot = pcSource->read(vecPiece.data() + nRead, nMax - nRead);
            // Stops at end of data or on an error. A source that comes up short ends with
            // writePackage aborting the connection.
            if (nGot <= 0)
            {
                break;
            }
            nRead += nGot;
        }
        return nRead;
    });
}

void ClientServer::parserCommand(QString strName, char* pchData, int nLength)
{
    // Without a parser, the package is dropped.
    if (m_pcParser)
    {
        m_pcParser->parserCommandMain(strName, pchData, nLength, this);
    }
}

void ClientServer::closeConnection()
{
    QTcpSocket* pcSocket = m_pcTcpSocket;
    // Only the owning thread touches the socket; calls from any other thread do nothing.
    if (!pcSocket || QThread::currentThread() != this)
    {
        return;
    }
    pcSocket->disconnectFromHost();
    if (pcSocket->state() != QAbstractSocket::UnconnectedState)
    {
        // Waits at most 1000 ms for an orderly shutdown before closing.
        pcSocket->waitForDisconnected(1000);
    }
    pcSocket->close();
}
