#include "ClientServer.h"

#include <unistd.h>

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
    m_pcPDH = new PackageDataHandler(this);
    m_pcPDH->moveToThread(this);
}

ClientServer::~ClientServer()
{
    wait();
    delete m_pcPDH;
    delete m_pcPkg;
}

bool ClientServer::waitUntilRunning()
{
    if (!isRunning() && !isFinished())
    {
        return false;
    }
    m_cRunning.acquire();
    return true;
}

void ClientServer::run()
{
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

    exec();

    closeConnection();
    {
        QMutexLocker cLocker(&m_cMutexForSender);
        m_pcTcpSocket = nullptr;
    }
    delete pcSocket;
}

void ClientServer::writePackage(const QByteArray& baPkg)
{
    QMutexLocker cLocker(&m_cMutexForSender);
    if (!m_pcTcpSocket)
    {
        return;
    }
    m_pcTcpSocket->write(baPkg);
    if (m_pcTcpSocket->state() == QAbstractSocket::ConnectedState)
    {
        m_pcTcpSocket->waitForBytesWritten(30000);
    }
}

void ClientServer::sendCommand(QString strName, const char* pchData, int nLength)
{
    SendPackage cPkg(strName, pchData, nLength);
    QByteArray baPkg = cPkg.toByteArray();
    if (QThread::currentThread() == this)
    {
        writePackage(baPkg);
        return;
    }
    QMetaObject::invokeMethod(m_pcPDH, [this, baPkg]() { writePackage(baPkg); }, Qt::QueuedConnection);
}

void ClientServer::sendText(const QString& strName, const QString& strText)
{
    QByteArray baText = strText.toUtf8();
    sendCommand(strName, baText.constData(), baText.size());
}

void ClientServer::parserCommand(QString strName, char* pchData, int nLength)
{
    if (m_pcParser)
    {
        m_pcParser->parserCommandMain(strName, pchData, nLength, this);
    }
}

void ClientServer::closeConnection()
{
    QTcpSocket* pcSocket = m_pcTcpSocket;
    if (!pcSocket || QThread::currentThread() != this)
    {
        return;
    }
    pcSocket->disconnectFromHost();
    if (pcSocket->state() != QAbstractSocket::UnconnectedState)
    {
        pcSocket->waitForDisconnected(1000);
    }
    pcSocket->close();
}
