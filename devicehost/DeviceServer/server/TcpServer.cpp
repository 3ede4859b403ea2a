#include "TcpServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>

#include "ClientServer.h"

QMutex TcpServer::s_cMutexForInstance;
TcpServer* TcpServer::s_pcThis = nullptr;

TcpServer::TcpServer(CommandParserOfServer* pcParser)
    : m_pcParser(pcParser), m_nMaxPackageSize(s_nMaxPackageSize)
{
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
        lstClients = m_mapClients.values() + m_lstRetired;
        m_mapClients.clear();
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

void TcpServer::incomingConnection(qintptr nSocketDescriptor)
{
    int nID = static_cast<int>(nSocketDescriptor);
    ClientServer* pcClient = new ClientServer(nID, m_pcParser, m_nMaxPackageSize);
    connect(pcClient, QOverload<int>::of(&ClientServer::finished), this, &TcpServer::clientFinished,
            Qt::QueuedConnection);
    connect(pcClient, &QThread::finished, this, &TcpServer::clientThreadFinished, Qt::QueuedConnection);
    pushClientServer(nID, pcClient);
    pcClient->start();
}

void TcpServer::clientFinished(int nSocketDescriptor)
{
    ClientServer* pcSender = qobject_cast<ClientServer*>(sender());
    ClientServer* pcClient = nullptr;
    {
        QMutexLocker cLocker(&m_cMutex);
        // A descriptor is reused by the system once closed: only the
        // connection that reported may be taken out.
        if (m_mapClients.value(nSocketDescriptor) == pcSender)
        {
            pcClient = popClientServer(nSocketDescriptor);
            m_lstRetired.append(pcClient);
        }
    }
    if (pcClient)
    {
        pcClient->quit();
    }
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
        int nID = pcClient->getSocketDescriptor();
        if (m_mapClients.value(nID) == pcClient)
        {
            m_mapClients.remove(nID);
            bOwned = true;
        }
        if (!bOwned)
        {
            return;
        }
    }
    delete pcClient;
}

void TcpServer::pushClientServer(int nID, ClientServer* pcClient)
{
    QMutexLocker cLocker(&m_cMutex);
    // An entry under a reused descriptor belongs to a connection on its way out.
    ClientServer* pcOld = m_mapClients.value(nID, nullptr);
    if (pcOld)
    {
        m_lstRetired.append(pcOld);
    }
    m_mapClients.insert(nID, pcClient);
}

ClientServer* TcpServer::popClientServer(int nID)
{
    // Called with m_cMutex held.
    return m_mapClients.take(nID);
}

void TcpServer::sendCommand(int nID, QString strName, const char* pchData, int nLength)
{
    QMutexLocker cLocker(&m_cMutex);
    ClientServer* pcClient = m_mapClients.value(nID, nullptr);
    if (pcClient)
    {
        pcClient->sendCommand(strName, pchData, nLength);
    }
}

int TcpServer::getClientServerID(ClientServer* pcClient)
{
    QMutexLocker cLocker(&m_cMutex);
    for (auto it = m_mapClients.constBegin(); it != m_mapClients.constEnd(); ++it)
    {
        if (it.value() == pcClient)
        {
            return it.key();
        }
    }
    return -1;
}

int TcpServer::getClientCount()
{
    QMutexLocker cLocker(&m_cMutex);
    return m_mapClients.size();
}
