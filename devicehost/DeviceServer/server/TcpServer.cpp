#include "TcpServer.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTimer>

#include "ClientServer.h"

QMutex TcpServer::s_cMutexForInstance;
TcpServer* TcpServer::s_pcThis = nullptr;

TcpServer::TcpServer(CommandParserOfServer* pcParser)
    : m_pcParser(pcParser), m_nMaxPackageSize(s_nMaxPackageSize), m_bRefusing(false), m_bResumePending(false)
{
    connect(this, &QTcpServer::acceptError, this, &TcpServer::onAcceptError);
}

TcpServer* TcpServer::getInstance(CommandParserOfServer* pcParser)
{
    QMutexLocker cLocker(&s_cMutexForInstance);
    if (!s_pcThis && pcParser)
    {
        s_pcThis = new TcpServer(pcParser);
    }
    return s_pcThis;
}

void TcpServer::destroyInstance()
{
    QMutexLocker cLocker(&s_cMutexForInstance);
    if (s_pcThis)
    {
        s_pcThis->deleteLater();
        s_pcThis = nullptr;
    }
}

TcpServer::~TcpServer()
{
    close();
    QList<ClientServer*> lstClients;
    {
        QMutexLocker cLocker(&m_cMutex);
        lstClients = m_lstClients + m_lstRetired;
        m_lstClients.clear();
        m_lstRetired.clear();
    }
    // Each connection closes its socket when its event loop ends; a command
    // still running gets up to 3000 ms in all to finish.
    for (ClientServer* pcClient : lstClients)
    {
        pcClient->quit();
    }
    QElapsedTimer cTimer;
    cTimer.start();
    for (ClientServer* pcClient : lstClients)
    {
        qint64 nLeft = qMax<qint64>(0, 3000 - cTimer.elapsed());
        if (!pcClient->wait(static_cast<unsigned long>(nLeft)))
        {
            pcClient->terminate();
            pcClient->wait();
        }
        delete pcClient;
    }
}

bool TcpServer::start(QString strIP, int nPort)
{
    // An address that does not parse would listen on every interface.
    QHostAddress cAddress(strIP);
    if (cAddress.isNull())
    {
        m_strLastError = QStringLiteral("Invalid address \"%1\".").arg(strIP);
        return false;
    }
    if (!listen(cAddress, static_cast<quint16>(nPort)))
    {
        m_strLastError = errorString();
        return false;
    }
    return true;
}

void TcpServer::stop()
{
    close();
}

namespace
{
// Descriptor numbers below the process's limit that are free; -1 when that
// cannot be told.
long freeDescriptors()
{
    rlimit stLimit;
    if (getrlimit(RLIMIT_NOFILE, &stLimit) != 0 || stLimit.rlim_cur == RLIM_INFINITY)
    {
        return -1;
    }
    const long nLimit = static_cast<long>(stLimit.rlim_cur);
    DIR* pDir = opendir("/proc/self/fd");
    if (!pDir)
    {
        return errno == EMFILE || errno == ENFILE ? 0 : -1;
    }
    // The listing's own descriptor is counted too, which errs on the safe side.
    long nUsed = 0;
    while (const dirent* pEntry = readdir(pDir))
    {
        if (pEntry->d_name[0] >= '0' && pEntry->d_name[0] <= '9' && std::atol(pEntry->d_name) < nLimit)
        {
            ++nUsed;
        }
    }
    closedir(pDir);
    return nLimit - nUsed;
}
}

bool TcpServer::haveDescriptorsForConnection()
{
    // The accepted socket is open already; the connection's thread adds one
    // for its event loop.
    const long nFree = freeDescriptors();
    const bool bEnough = nFree < 0 || nFree > s_nSpareDescriptors;
    if (bEnough == m_bRefusing)
    {
        m_bRefusing = !bEnough;
        if (m_bRefusing)
        {
            qWarning().noquote() << QStringLiteral("Too few descriptors left (%1): new connections are closed.")
                                        .arg(nFree);
        }
        else
        {
            qWarning().noquote() << QStringLiteral("Descriptors free again: new connections are served.");
        }
    }
    return bEnough;
}

void TcpServer::onAcceptError(QAbstractSocket::SocketError eError)
{
    // The listening socket stops accepting after an error it does not take
    // as passing; it is made to try again shortly, so that the port never
    // goes deaf.
    if (m_bResumePending)
    {
        return;
    }
    m_bResumePending = true;
    qWarning().noquote() << QStringLiteral("Accepting a connection failed (%1: %2); retrying.")
                                .arg(static_cast<int>(eError))
                                .arg(errorString());
    QTimer::singleShot(100, this, [this]() {
        m_bResumePending = false;
        if (isListening())
        {
            resumeAccepting();
        }
    });
}

void TcpServer::incomingConnection(qintptr nSocketDescriptor)
{
    int nID = static_cast<int>(nSocketDescriptor);
    if (!haveDescriptorsForConnection())
    {
        ::close(nID);
        return;
    }
    ClientServer* pcClient = new ClientServer(nID, m_pcParser, m_nMaxPackageSize);
    connect(pcClient, QOverload<int>::of(&ClientServer::finished), this, &TcpServer::clientFinished,
            Qt::QueuedConnection);
    connect(pcClient, &QThread::finished, this, &TcpServer::clientThreadFinished, Qt::QueuedConnection);
    pushClientServer(pcClient);
    pcClient->start();
    if (!pcClient->waitUntilRunning())
    {
        // No thread could be made for it.
        {
            QMutexLocker cLocker(&m_cMutex);
            popClientServer(pcClient);
        }
        ::close(nID);
        delete pcClient;
    }
}

void TcpServer::clientFinished(int)
{
    ClientServer* pcClient = qobject_cast<ClientServer*>(sender());
    if (!pcClient)
    {
        return;
    }
    {
        QMutexLocker cLocker(&m_cMutex);
        if (!popClientServer(pcClient))
        {
            return;
        }
        m_lstRetired.append(pcClient);
    }
    // It ends its event loop itself; this is for a socket that closed before
    // the loop ran.
    pcClient->quit();
}

void TcpServer::clientThreadFinished()
{
    ClientServer* pcClient = qobject_cast<ClientServer*>(sender());
    if (!pcClient)
    {
        return;
    }
    {
        QMutexLocker cLocker(&m_cMutex);
        bool bOwned = m_lstRetired.removeOne(pcClient);
        bOwned = popClientServer(pcClient) || bOwned;
        if (!bOwned)
        {
            return;
        }
    }
    pcClient->wait();
    delete pcClient;
}

void TcpServer::pushClientServer(ClientServer* pcClient)
{
    QMutexLocker cLocker(&m_cMutex);
    m_lstClients.append(pcClient);
}

bool TcpServer::popClientServer(ClientServer* pcClient)
{
    // Called with m_cMutex held.
    return m_lstClients.removeOne(pcClient);
}

void TcpServer::sendCommand(int nID, QString strName, const char* pchData, int nLength)
{
    QMutexLocker cLocker(&m_cMutex);
    for (int i = m_lstClients.size() - 1; i >= 0; --i)
    {
        if (m_lstClients.at(i)->getSocketDescriptor() == nID)
        {
            m_lstClients.at(i)->sendCommand(strName, pchData, nLength);
            return;
        }
    }
}

int TcpServer::getClientServerID(ClientServer* pcClient)
{
    QMutexLocker cLocker(&m_cMutex);
    return m_lstClients.contains(pcClient) ? pcClient->getSocketDescriptor() : -1;
}

int TcpServer::getClientCount()
{
    QMutexLocker cLocker(&m_cMutex);
    return m_lstClients.size();
}
