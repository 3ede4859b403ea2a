#include "PackageDataHandler.h"

#include <cstring>

#include <QTcpSocket>

#include "ClientServer.h"
#include "RecvPackage.h"

namespace
{
const int s_nReadChunk = 64 * 1024;
}

PackageDataHandler::PackageDataHandler(ClientServer* pcCS)
    : m_pcCS(pcCS), m_nHeadLen(0), m_nSkipLen(0), m_bInReceive(false)
{
    std::memset(m_achHead, 0, sizeof(m_achHead));
}

void PackageDataHandler::receiveData()
{
    // A reply's wait for its bytes to leave may deliver readyRead again;
    // the outer pass reads those bytes.
    if (m_bInReceive)
    {
        return;
    }
    QTcpSocket* pcSocket = m_pcCS->getSocket();
    if (!pcSocket)
    {
        return;
    }
    m_bInReceive = true;
    if (m_baReadBuf.size() != s_nReadChunk)
    {
        m_baReadBuf.resize(s_nReadChunk);
    }
    // A reply that dropped the connection (its peer stopped reading) closed
    // the socket: nothing more is read from it.
    while (pcSocket->isReadable())
    {
        qint64 nRead = pcSocket->read(m_baReadBuf.data(), s_nReadChunk);
        if (nRead <= 0)
        {
            break;
        }
        consume(m_baReadBuf.constData(), static_cast<int>(nRead));
    }
    m_bInReceive = false;
}

void PackageDataHandler::consume(const char* pchData, int nLen)
{
    RecvPackage* pcPkg = m_pcCS->getPackage();
    while (nLen > 0)
    {
        if (m_nSkipLen > 0)
        {
            int nTake = static_cast<int>(qMin<qint64>(m_nSkipLen, nLen));
            m_nSkipLen -= nTake;
            pchData += nTake;
            nLen -= nTake;
            continue;
        }
        if (pcPkg->getNeedDataLen() > 0)
        {
            int nTake = pcPkg->addData(pchData, nLen);
            pchData += nTake;
            nLen -= nTake;
            if (pcPkg->getNeedDataLen() == 0)
            {
                packageComplete();
            }
            continue;
        }
        int nTake = qMin(10 - m_nHeadLen, nLen);
        std::memcpy(m_achHead + m_nHeadLen, pchData, nTake);
        m_nHeadLen += nTake;
        pchData += nTake;
        nLen -= nTake;
        if (m_nHeadLen < 10)
        {
            break;
        }
        m_nHeadLen = 0;
        int nMax = m_pcCS->getMaxPackageSize();
        pcPkg->init(m_achHead, nMax);
        int nDataLen = pcPkg->getDataLen();
        if (nDataLen > nMax)
        {
            // No buffer for it: its bytes are passed over as they come.
            m_nSkipLen = nDataLen;
            pcPkg->clear();
        }
        else if (nDataLen < 0)
        {
            pcPkg->clear();
        }
        else if (nDataLen == 0)
        {
            packageComplete();
        }
    }
}

void PackageDataHandler::packageComplete()
{
    RecvPackage* pcPkg = m_pcCS->getPackage();
    int nCount = pcPkg->getPackageDataLen();
    // A package that could not be stored whole is dropped without a reply,
    // as one over the size limit is.
    if (nCount >= 30 && !pcPkg->isLost())
    {
        char* pchData = pcPkg->getPackageData();
        int nNameLen = 0;
        while (nNameLen < 30 && pchData[nNameLen] != '\0')
        {
            ++nNameLen;
        }
        QString strName = QString::fromUtf8(pchData, nNameLen);
        m_pcCS->parserCommand(strName, pchData + 30, nCount - 30);
    }
    pcPkg->clear();
}

void PackageDataHandler::ClientFinished()
{
    // The connection's thread ends with its socket; the server joins and
    // deletes it then.
    emit m_pcCS->finished(m_pcCS->getSocketDescriptor());
    m_pcCS->quit();
}
