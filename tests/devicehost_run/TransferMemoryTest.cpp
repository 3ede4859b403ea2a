// Memory of the device controller around large file transfers: several
// connections store and fetch files of 10 to 50 MB at the same time; every
// reply must be right, and once they are done the program's resident memory
// must be back near where it was before.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "HostRunUtil.h"

// A sanitizer that brings its own allocator and shadow memory (address,
// thread, memory), as GCC and clang tell it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define LUMO_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) \
    || __has_feature(hwaddress_sanitizer)
#define LUMO_TEST_UNDER_SANITIZER 1
#endif
#endif

namespace
{

const qint64 s_nMB = 1024 * 1024;
const int s_nNameField = 1024;

// VmRSS of a process in kB, or -1.
qint64 residentKB(qint64 nPid)
{
    QFile cFile(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!cFile.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& baLine : cFile.readAll().split('\n'))
    {
        if (baLine.startsWith("VmRSS:"))
            return baLine.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A blocking client on a plain socket that sends and checks payloads of many
// megabytes piece by piece, so that the test itself holds no copies of them.
// Every send and receive gives up after 60 s without progress.
class BulkClient
{
public:
    ~BulkClient()
    {
        if (m_nSocket >= 0)
            ::close(m_nSocket);
    }

    bool connectTo(const QString& strIP)
    {
        m_nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_nSocket < 0)
            return false;
        timeval stTimeOut{60, 0};
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &stTimeOut, sizeof(stTimeOut));
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_SNDTIMEO, &stTimeOut, sizeof(stTimeOut));
        sockaddr_in stAddr{};
        stAddr.sin_family = AF_INET;
        stAddr.sin_port = htons(9090);
        return ::inet_pton(AF_INET, strIP.toLatin1().constData(), &stAddr.sin_addr) == 1 &&
               ::connect(m_nSocket, reinterpret_cast<const sockaddr*>(&stAddr), sizeof(stAddr)) == 0;
    }

    // One package: its head, baPrefix and nContent bytes from pchContent.
    bool sendPackage(const QByteArray& baName, const QByteArray& baPrefix, const char* pchContent, qint64 nContent)
    {
        const QByteArray baHead = packageHead(baName, baPrefix.size() + nContent) + baPrefix;
        return sendAll(baHead.constData(), baHead.size()) && sendAll(pchContent, nContent);
    }

    // The next reply's name, and its payload when it is not longer than
    // nKeepMax; a longer one is compared with pchExpected (nExpected bytes)
    // instead, *pbMatches telling the result.
    bool receive(QByteArray* pbaName, QByteArray* pbaPayload, const char* pchExpected, qint64 nExpected,
                 bool* pbMatches)
    {
        char achHead[40];
        if (!receiveAll(achHead, sizeof(achHead)))
            return false;
        const qint64 nLength = QByteArray(achHead, 10).trimmed().toLongLong() - 30;
        *pbaName = QByteArray(achHead + 10, static_cast<int>(qstrnlen(achHead + 10, 30)));
        pbaPayload->clear();
        *pbMatches = nLength == nExpected;
        const qint64 nKeepMax = 4096;
        if (nLength < 0)
            return false;
        if (nLength <= nKeepMax)
        {
            pbaPayload->resize(static_cast<int>(nLength));
            return receiveAll(pbaPayload->data(), nLength);
        }
        std::vector<char> vecChunk(s_nMB);
        for (qint64 nDone = 0; nDone < nLength;)
        {
            const qint64 nTake = qMin<qint64>(nLength - nDone, s_nMB);
            if (!receiveAll(vecChunk.data(), nTake))
                return false;
            if (*pbMatches && std::memcmp(vecChunk.data(), pchExpected + nDone, nTake) != 0)
                *pbMatches = false;
            nDone += nTake;
        }
        return true;
    }

private:
    bool sendAll(const char* pchData, qint64 nLength)
    {
        while (nLength > 0)
        {
            const ssize_t nSent = ::send(m_nSocket, pchData, static_cast<size_t>(nLength), MSG_NOSIGNAL);
            if (nSent <= 0)
                return false;
            pchData += nSent;
            nLength -= nSent;
        }
        return true;
    }

    bool receiveAll(char* pchData, qint64 nLength)
    {
        while (nLength > 0)
        {
            const ssize_t nRead = ::recv(m_nSocket, pchData, static_cast<size_t>(nLength), 0);
            if (nRead <= 0)
                return false;
            pchData += nRead;
            nLength -= nRead;
        }
        return true;
    }

    int m_nSocket = -1;
};

QByteArray nameField(const QByteArray& baPath)
{
    return baPath + QByteArray(s_nNameField - baPath.size(), '\0');
}

// What one connection did: its failures and the time its transfers took.
struct ConnectionRun
{
    QStringList lstFailures;
    qint64 nSaveBytes = 0;
    qint64 nSaveNs = 0;
    qint64 nGetBytes = 0;
    qint64 nGetNs = 0;
};

// nCycles times: "SaveFile" of a file of 10 to 50 MB, "GetFile" of it
// (compared byte for byte) and "DelFile".
void runTransfers(const QString& strIP, int nConnection, int nCycles, const QByteArray& baSource, ConnectionRun* pcRun)
{
    BulkClient cClient;
    if (!cClient.connectTo(strIP))
    {
        pcRun->lstFailures << QStringLiteral("connection %1: no connection").arg(nConnection);
        return;
    }
    const auto fail = [&](const QString& strWhat) {
        pcRun->lstFailures << QStringLiteral("connection %1: %2").arg(nConnection).arg(strWhat);
    };
    QElapsedTimer cClock;
    for (int nCycle = 0; nCycle < nCycles; ++nCycle)
    {
        const qint64 nSize = 10 * s_nMB * (1 + (nConnection + nCycle) % 5);
        // Each connection's files start at a place of their own in the source.
        const char* pchContent = baSource.constData() + 4099 * nConnection + 13 * nCycle;
        const QByteArray baPath = QStringLiteral("bulk/c%1/f%2.bin").arg(nConnection).arg(nCycle).toUtf8();
        QByteArray baName;
        QByteArray baPayload;
        bool bMatches = false;

        cClock.start();
        if (!cClient.sendPackage("SaveFile", nameField(baPath), pchContent, nSize) ||
            !cClient.receive(&baName, &baPayload, nullptr, 0, &bMatches))
            return fail(QStringLiteral("SaveFile %1: no reply").arg(QString::fromUtf8(baPath)));
        pcRun->nSaveNs += cClock.nsecsElapsed();
        pcRun->nSaveBytes += nSize;
        if (baName != "SaveFile" || !baPayload.isEmpty())
            fail(QStringLiteral("SaveFile %1: %2 \"%3\"").arg(QString::fromUtf8(baPath), baName, baPayload));

        cClock.start();
        if (!cClient.sendPackage("GetFile", baPath, nullptr, 0) ||
            !cClient.receive(&baName, &baPayload, pchContent, nSize, &bMatches))
            return fail(QStringLiteral("GetFile %1: no reply").arg(QString::fromUtf8(baPath)));
        pcRun->nGetNs += cClock.nsecsElapsed();
        pcRun->nGetBytes += nSize;
        if (baName != "GetFile" || !bMatches)
            fail(QStringLiteral("GetFile %1: %2 not the stored bytes").arg(QString::fromUtf8(baPath), baName));

        if (!cClient.sendPackage("DelFile", baPath, nullptr, 0) ||
            !cClient.receive(&baName, &baPayload, nullptr, 0, &bMatches))
            return fail(QStringLiteral("DelFile %1: no reply").arg(QString::fromUtf8(baPath)));
        if (baName != "DelFile" || !baPayload.isEmpty())
            fail(QStringLiteral("DelFile %1: %2 \"%3\"").arg(QString::fromUtf8(baPath), baName, baPayload));
    }
}

double megabytesPerSecond(qint64 nBytes, qint64 nNs)
{
    return nNs > 0 ? (double(nBytes) / s_nMB) / (double(nNs) / 1e9) : 0.0;
}

} // namespace

TEST(DeviceHostMemory, LargeFileTransfersLeaveNoMemoryBehind)
{
    const int nConnections = 8;
    const int nCycles = 3;
    const qint64 nAllowedGrowthKB = 16 * 1024;

    HostProgram cProgram(false);
    ASSERT_TRUE(cProgram.isValid());
    const QString strIP = testAddress(50);
    ASSERT_TRUE(cProgram.start({strIP})) << cProgram.err().constData();

    // Start-up and one small exchange of every kind first: what they leave is
    // the program's normal size.
    {
        HostClient cWarmUp;
        ASSERT_TRUE(cWarmUp.connectTo(strIP));
        const QByteArray baSmall(64 * 1024, 's');
        EXPECT_EQ(QByteArray("SaveFile"), cWarmUp.call("SaveFile", nameField("warm.bin") + baSmall).m_baName);
        EXPECT_EQ(baSmall, cWarmUp.call("GetFile", "warm.bin").m_baPayload);
        EXPECT_EQ(QByteArray("DelFile"), cWarmUp.call("DelFile", "warm.bin").m_baName);
        cWarmUp.close();
    }
    QThread::msleep(300);
    const qint64 nBeforeKB = residentKB(cProgram.pid());
    ASSERT_GT(nBeforeKB, 0);

    QByteArray baSource(static_cast<int>(50 * s_nMB + 4099 * nConnections + 13 * nCycles), Qt::Uninitialized);
    for (int i = 0; i < baSource.size(); ++i)
        baSource[i] = static_cast<char>((static_cast<unsigned>(i) * 131u + (i >> 13)) & 0xffu);

    // One connection alone first (a file of 50 MB): its speed each way.
    ConnectionRun cAlone;
    runTransfers(strIP, 4, 1, baSource, &cAlone);
    for (const QString& strFailure : cAlone.lstFailures)
        ADD_FAILURE() << strFailure.toStdString();

    std::vector<ConnectionRun> vecRuns(nConnections);
    std::vector<std::thread> vecThreads;
    QElapsedTimer cTotal;
    cTotal.start();
    for (int i = 0; i < nConnections; ++i)
        vecThreads.emplace_back(runTransfers, strIP, i, nCycles, std::cref(baSource), &vecRuns[i]);
    for (std::thread& cThread : vecThreads)
        cThread.join();
    const qint64 nTotalNs = cTotal.nsecsElapsed();

    ConnectionRun cSum;
    for (const ConnectionRun& cRun : vecRuns)
    {
        for (const QString& strFailure : cRun.lstFailures)
            ADD_FAILURE() << strFailure.toStdString();
        cSum.nSaveBytes += cRun.nSaveBytes;
        cSum.nSaveNs += cRun.nSaveNs;
        cSum.nGetBytes += cRun.nGetBytes;
        cSum.nGetNs += cRun.nGetNs;
    }
    EXPECT_EQ(nConnections * nCycles * 30 * s_nMB, cSum.nGetBytes);
    EXPECT_TRUE(QDir(cProgram.fileData() + QStringLiteral("bulk")).entryList(QDir::Files).isEmpty());

    // The connections' threads end shortly after their sockets close.
    qint64 nAfterKB = residentKB(cProgram.pid());
    QElapsedTimer cSettle;
    cSettle.start();
    while (nAfterKB - nBeforeKB > nAllowedGrowthKB && cSettle.elapsed() < 5000)
    {
        QThread::msleep(100);
        nAfterKB = residentKB(cProgram.pid());
    }
    std::cout << "[ figures  ] resident before " << nBeforeKB / 1024 << " MB, after " << nAfterKB / 1024
              << " MB; one connection alone: SaveFile " << megabytesPerSecond(cAlone.nSaveBytes, cAlone.nSaveNs)
              << " MB/s, GetFile " << megabytesPerSecond(cAlone.nGetBytes, cAlone.nGetNs) << " MB/s; "
              << nConnections << " at once: SaveFile " << megabytesPerSecond(cSum.nSaveBytes, cSum.nSaveNs)
              << " MB/s, GetFile " << megabytesPerSecond(cSum.nGetBytes, cSum.nGetNs) << " MB/s each, "
              << megabytesPerSecond(cSum.nSaveBytes + cSum.nGetBytes, nTotalNs) << " MB/s in all" << std::endl;
#ifdef LUMO_TEST_UNDER_SANITIZER
    // The sanitizers' allocators hold freed blocks back on purpose (the
    // address sanitizer's quarantine) and their own records of memory and
    // threads grow with the transfers (17 to 22 MB under the thread
    // sanitizer), so the program's size says nothing about its own buffers.
    std::cout << "[ figures  ] resident size not checked under a sanitizer" << std::endl;
#else
    EXPECT_LE(nAfterKB - nBeforeKB, nAllowedGrowthKB)
        << "resident " << nBeforeKB << " kB before the transfers, " << nAfterKB << " kB after";
#endif

    EXPECT_EQ(0, cProgram.stop()) << cProgram.err().constData();
}
