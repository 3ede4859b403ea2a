#include "TestServer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include "CommandParser.h"
#include "TcpServer.h"

namespace
{
QCoreApplication* s_pcApp = nullptr;

void ensureApp()
{
    // A QCoreApplication is created only when the process has none. Its static argc and argv live
    // as long as Qt may use them.
    if (!QCoreApplication::instance())
    {
        static int s_nArgc = 1;
        static char s_achName[] = "DeviceServerTest";
        static char* s_apchArgv[] = {s_achName, nullptr};
        s_pcApp = new QCoreApplication(s_nArgc, s_apchArgv);
    }
}
}

TestServer::TestServer(const QString& strBasePath, int nMaxPackageSize)
    : m_pcAnchor(new QObject()), m_pcParser(new CommandParser(strBasePath)), m_nPort(0)
{
    ensureApp();
    // Calls queued to the anchor run in the server thread, so the TcpServer and its sockets are
    // created there.
    m_pcAnchor->moveToThread(&m_cThread);
    m_cThread.start();
    CommandParser* pcParser = m_pcParser;
    quint16* pnPort = &m_nPort;
    // BlockingQueuedConnection makes the constructor wait until the lambda has run. m_nPort is
    // then set, or still 0 if start failed, which tests check with port() != 0.
    QMetaObject::invokeMethod(
        m_pcAnchor,
        [pcParser, pnPort, nMaxPackageSize]() {
            TcpServer* pcServer = TcpServer::getInstance(pcParser);
            if (nMaxPackageSize > 0)
            {
                pcServer->setMaxPackageSize(nMaxPackageSize);
            }
            if (pcServer->start(QStringLiteral("127.0.0.1"), 0))
            {
                *pnPort = pcServer->serverPort();
            }
        },
        Qt::BlockingQueuedConnection);
}

TestServer::~TestServer()
{
    // The singleton is destroyed in the thread that created it, and only then is the thread
    // stopped. The parser is deleted after the server that used it is gone.
    QMetaObject::invokeMethod(m_pcAnchor, []() { TcpServer::destroyInstance(); }, Qt::BlockingQueuedConnection);
    m_cThread.quit();
    m_cThread.wait();
    delete m_pcAnchor;
    delete m_pcParser;
}

int TestServer::clientCount() const
{
    TcpServer* pcServer = TcpServer::getInstance(nullptr);
    // -1 when no server exists, which no wanted count matches, so waiting then lasts until its
    // timeout.
    return pcServer ? pcServer->getClientCount() : -1;
}

bool TestServer::waitForClientCount(int nCount, int nMs) const
{
    QElapsedTimer cTimer;
    cTimer.start();
    // Polls every 10 ms until the count equals nCount exactly or more than nMs has passed.
    while (clientCount() != nCount)
    {
        if (cTimer.elapsed() > nMs)
        {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

bool TestClient::connectTo(quint16 nPort)
{
    m_cSocket.connectToHost(QStringLiteral("127.0.0.1"), nPort);
    return m_cSocket.waitForConnected(5000);
}

void TestClient::disconnect()
{
    m_cSocket.disconnectFromHost();
    if (m_cSocket.state() != QAbstractSocket::UnconnectedState)
    {
        m_cSocket.waitForDisconnected(2000);
    }
}

QByteArray TestClient::package(const QByteArray& baName, const QByteArray& baPayload)
{
    char achLen[16];
    // The length is 30 plus the payload size, right-justified in ten places. For example, a name
    // with no payload gives "        30". The name is cut to 30 bytes or zero-padded to 30 bytes.
    std::snprintf(achLen, sizeof(achLen), "%10d", 30 + baPayload.size());
    QByteArray baPkg(achLen, 10);
    QByteArray baField = baName.left(30);
    baField.append(QByteArray(30 - baField.size(), '\0'));
    baPkg += baField;
    baPkg += baPayload;
    return baPkg;
}

bool TestClient::send(const QByteArray& baBytes)
{
    if (m_cSocket.write(baBytes) != baBytes.size())
    {
        return false;
    }
    // write only buffers the bytes. Waiting until nothing is left to write makes send return after
    // every byte is handed to the socket, each wait allowed 10 s.
    while (m_cSocket.bytesToWrite() > 0)
    {
        if (!m_cSocket.waitForBytesWritten(10000))
        {
            return false;
        }
    }
    return true;
}

bool TestClient::readExact(char* pchBuf, qint64 nLen, int nMs)
{
    QElapsedTimer cTimer;
    cTimer.start();
    qint64 nGot = 0;
    while (nGot < nLen)
    {
        qint64 n = m_cSocket.read(pchBuf + nGot, nLen - nGot);
        if (n < 0)
        {
            return false;
        }
        nGot += n;
        if (nGot < nLen)
        {
            int nLeft = nMs - static_cast<int>(cTimer.elapsed());
            // The time left is what remains of nMs over all reads. A false from waitForReadyRead
            // with bytes already buffered still lets the loop read on.
            if (nLeft <= 0 || (!m_cSocket.waitForReadyRead(nLeft) && m_cSocket.bytesAvailable() == 0))
            {
                return false;
            }
        }
    }
    return true;
}

bool TestClient::readReply(Reply* pcReply, int nMs)
{
    // Ten length digits plus the 30-byte name field. The extra zero ends the string.
    char achHead[41] = {0};
    if (!readExact(achHead, 40, nMs))
    {
        return false;
    }
    int nLen = std::atoi(QByteArray(achHead, 10).constData());
    // Under 30 bytes cannot hold the name field, so such a head is rejected.
    if (nLen < 30)
    {
        return false;
    }
    pcReply->baRawName = QByteArray(achHead + 10, 30);
    // baName ends at the first zero of the field, or takes all 30 bytes. baRawName keeps the
    // padding.
    pcReply->baName = QByteArray(achHead + 10, static_cast<int>(strnlen(achHead + 10, 30)));
    pcReply->baPayload.resize(nLen - 30);
    // A length of exactly 30 has no payload to read.
    return nLen == 30 || readExact(pcReply->baPayload.data(), nLen - 30, nMs);
}

bool TestClient::silentFor(int nMs)
{
    // Bytes already waiting count as not silent, since waitForReadyRead only waits for new data.
    if (m_cSocket.bytesAvailable() > 0)
    {
        return false;
    }
    return !m_cSocket.waitForReadyRead(nMs) && m_cSocket.bytesAvailable() == 0;
}

Reply TestClient::call(const QByteArray& baName, const QByteArray& baPayload)
{
    Reply cReply;
    if (!send(package(baName, baPayload)) || !readReply(&cReply))
    {
        // A name no server reply carries, so a failed call shows up as a mismatched name in the
        // test.
        cReply.baName = "<no reply>";
    }
    return cReply;
}

long residentKiB()
{
    // VmRSS from /proc/self/status, in kB. The result is 0 when the file cannot be opened or has
    // no such line.
    FILE* pFile = std::fopen("/proc/self/status", "r");
    if (!pFile)
    {
        return 0;
    }
    char achLine[256];
    long nKiB = 0;
    while (std::fgets(achLine, sizeof(achLine), pFile))
    {
        if (std::strncmp(achLine, "VmRSS:", 6) == 0)
        {
            nKiB = std::strtol(achLine + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(pFile);
    return nKiB;
}

namespace
{
// Entries of a folder, without "." and ".."; -1 when it cannot be read.
int countEntries(const char* pchDir)
{
    DIR* pDir = opendir(pchDir);
    if (!pDir)
    {
        return -1;
    }
    int nCount = 0;
    while (const dirent* pEntry = readdir(pDir))
    {
        if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
        {
            ++nCount;
        }
    }
    closedir(pDir);
    return nCount;
}
}

int threadCount()
{
    // Each entry under /proc/self/task is one thread of this process.
    return countEntries("/proc/self/task");
}

std::string threadNames()
{
    std::string str;
    DIR* pDir = opendir("/proc/self/task");
    if (!pDir)
        return str;
    while (const dirent* pEntry = readdir(pDir))
    {
        if (pEntry->d_name[0] == '.')
            continue;
        char achPath[64];
        std::snprintf(achPath, sizeof achPath, "/proc/self/task/%s/comm", pEntry->d_name);
        if (FILE* pFile = std::fopen(achPath, "r"))
        {
            char achName[32] = {};
            if (std::fgets(achName, sizeof achName, pFile))
                str += std::string(pEntry->d_name) + ":" + std::string(achName, std::strcspn(achName, "\n")) + " ";
            std::fclose(pFile);
        }
    }
    closedir(pDir);
    return str;
}

int openDescriptorCount()
{
    int nCount = countEntries("/proc/self/fd");
    // The open folder listing itself holds one descriptor while counting, so it is subtracted. -1
    // and 0 pass through unchanged.
    return nCount > 0 ? nCount - 1 : nCount;
}
