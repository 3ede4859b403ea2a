// Hosts that connect and close at once, over and over (health checks,
// probes, reconnecting hosts): every connection's thread and descriptors go
// with it, and the server keeps answering, with few descriptors to spare.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "TcpServer.h"
#include "TestServer.h"

namespace
{
// Lowers this process's soft descriptor limit for the life of the object.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t nLimit)
    {
        m_bSaved = getrlimit(RLIMIT_NOFILE, &m_stSaved) == 0;
        rlimit stNew = m_stSaved;
        stNew.rlim_cur = nLimit < m_stSaved.rlim_max ? nLimit : m_stSaved.rlim_max;
        m_bSet = m_bSaved && setrlimit(RLIMIT_NOFILE, &stNew) == 0;
    }
    ~DescriptorLimit() { restore(); }
    void restore()
    {
        if (m_bSaved)
        {
            setrlimit(RLIMIT_NOFILE, &m_stSaved);
        }
    }
    bool isSet() const { return m_bSet; }

private:
    rlimit m_stSaved;
    bool m_bSaved;
    bool m_bSet;
};

sockaddr_in serverAddress(quint16 nPort)
{
    sockaddr_in stAddr = {};
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(nPort);
    stAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return stAddr;
}

// Connects to the server with a plain socket and closes at once, with a
// reset in place of the orderly close when bReset. While the server's queue
// of connections not yet accepted is full the system drops the attempt and
// would try again only after a second: the attempt is given up after a few
// milliseconds and made anew, so the host goes as fast as the server takes
// connections. The attempts made are added to *pnAttempts.
bool connectAndClose(quint16 nPort, bool bReset, int* pnAttempts)
{
    sockaddr_in stAddr = serverAddress(nPort);
    for (int nTry = 0; nTry < 2000; ++nTry)
    {
        ++*pnAttempts;
        int nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (nFd < 0)
        {
            return false;
        }
        bool bConnected = ::connect(nFd, reinterpret_cast<sockaddr*>(&stAddr), sizeof(stAddr)) == 0;
        if (!bConnected && errno != EINPROGRESS)
        {
            ::close(nFd);
            return false;
        }
        if (!bConnected)
        {
            pollfd stPoll = {nFd, POLLOUT, 0};
            if (::poll(&stPoll, 1, 5) == 1)
            {
                int nError = 0;
                socklen_t nSize = sizeof(nError);
                if (getsockopt(nFd, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0 || nError != 0)
                {
                    ::close(nFd);
                    return false;
                }
                bConnected = true;
            }
        }
        if (bConnected && bReset)
        {
            linger stLinger = {1, 0};
            setsockopt(nFd, SOL_SOCKET, SO_LINGER, &stLinger, sizeof(stLinger));
        }
        ::close(nFd);
        if (bConnected)
        {
            return true;
        }
    }
    return false;
}

// A host socket made while descriptors are plenty, numbered above any limit
// the test sets, so that it needs no free number later.
class HighSocket
{
public:
    HighSocket() : m_nFd(-1)
    {
        int nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (nFd >= 0)
        {
            m_nFd = fcntl(nFd, F_DUPFD_CLOEXEC, 1000);
            ::close(nFd);
        }
    }
    ~HighSocket()
    {
        if (m_nFd >= 0)
        {
            ::close(m_nFd);
        }
    }
    bool isValid() const { return m_nFd >= 0; }
    bool connectTo(quint16 nPort)
    {
        sockaddr_in stAddr = serverAddress(nPort);
        return ::connect(m_nFd, reinterpret_cast<sockaddr*>(&stAddr), sizeof(stAddr)) == 0;
    }
    bool send(const QByteArray& baBytes)
    {
        return ::send(m_nFd, baBytes.constData(), baBytes.size(), MSG_NOSIGNAL) == baBytes.size();
    }
    // Reads one reply without payload: its name; "<closed>" when the server
    // closed the connection, "<none>" when nothing came within nMs.
    QByteArray readReplyName(int nMs)
    {
        char achPkg[40];
        int nGot = 0;
        QElapsedTimer cTimer;
        cTimer.start();
        while (nGot < 40)
        {
            int nLeft = nMs - static_cast<int>(cTimer.elapsed());
            pollfd stPoll = {m_nFd, POLLIN, 0};
            if (nLeft <= 0 || ::poll(&stPoll, 1, nLeft) != 1)
            {
                return "<none>";
            }
            ssize_t nRead = ::recv(m_nFd, achPkg + nGot, sizeof(achPkg) - nGot, 0);
            if (nRead <= 0)
            {
                return "<closed>";
            }
            nGot += static_cast<int>(nRead);
        }
        return QByteArray(achPkg + 10, static_cast<int>(strnlen(achPkg + 10, 30)));
    }

private:
    int m_nFd;
};

// Takes every free descriptor number below the current limit.
class DescriptorFiller
{
public:
    DescriptorFiller()
    {
        for (;;)
        {
            int nFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (nFd < 0)
            {
                break;
            }
            m_vecFds.push_back(nFd);
        }
    }
    ~DescriptorFiller() { release(static_cast<int>(m_vecFds.size())); }
    // Frees nCount of them.
    void release(int nCount)
    {
        for (int i = 0; i < nCount && !m_vecFds.empty(); ++i)
        {
            ::close(m_vecFds.back());
            m_vecFds.pop_back();
        }
    }

private:
    std::vector<int> m_vecFds;
};

struct Usage
{
    int nThreads;
    int nDescriptors;
};

Usage usage()
{
    return Usage{threadCount(), openDescriptorCount()};
}

// Waits until the server holds no connection and the process is back within
// nSlack threads and descriptors of cBase; the usage reached.
Usage settle(const TestServer& cServer, const Usage& cBase, int nSlack, int nMs)
{
    QElapsedTimer cTimer;
    cTimer.start();
    EXPECT_TRUE(cServer.waitForClientCount(0, nMs));
    Usage cNow = usage();
    while ((cNow.nThreads > cBase.nThreads + nSlack || cNow.nDescriptors > cBase.nDescriptors + nSlack) &&
           cTimer.elapsed() < nMs)
    {
        QThread::msleep(20);
        cNow = usage();
    }
    return cNow;
}

class DeviceServerChurnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcServer.reset(new TestServer(m_cDir.path() + "/FileData/"));
        ASSERT_NE(m_pcServer->port(), 0);
        // What a connection sets up once in the process is there before
        // the count.
        TestClient cFirst;
        ASSERT_TRUE(cFirst.connectTo(m_pcServer->port()));
        ASSERT_EQ(cFirst.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
        cFirst.disconnect();
        ASSERT_TRUE(m_pcServer->waitForClientCount(0, 5000));
        QThread::msleep(100);
        m_cBase = usage();
        ASSERT_GT(m_cBase.nThreads, 0);
        ASSERT_GT(m_cBase.nDescriptors, 0);
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<TestServer> m_pcServer;
    Usage m_cBase;
};
}

TEST_F(DeviceServerChurnTest, QuicklyClosedConnectionsLeaveNothingBehind)
{
    const int nSlack = 3;
    DescriptorLimit cLimit(256);
    ASSERT_TRUE(cLimit.isSet());
    const Usage& cBase = m_cBase;
    TestServer& cServer = *m_pcServer;
    QElapsedTimer cTimer;
    cTimer.start();

    // Back to back, every third one reset rather than closed.
    int nRefused = 0;
    int nAttempts = 0;
    for (int i = 0; i < 3000; ++i)
    {
        if (!connectAndClose(cServer.port(), i % 3 == 2, &nAttempts))
        {
            ++nRefused;
        }
    }
    EXPECT_EQ(nRefused, 0);
    Usage cAfterChurn = settle(cServer, cBase, nSlack, 10000);
    EXPECT_LE(cAfterChurn.nThreads, cBase.nThreads + nSlack);
    EXPECT_LE(cAfterChurn.nDescriptors, cBase.nDescriptors + nSlack);
    qint64 nChurnMs = cTimer.elapsed();

    // One command each; every fourth host leaves without reading the reply.
    int nWrong = 0;
    for (int i = 0; i < 500; ++i)
    {
        TestClient cClient;
        if (!cClient.connectTo(cServer.port()))
        {
            ++nWrong;
            continue;
        }
        if (i % 4 == 3)
        {
            if (!cClient.send(TestClient::package("CheckConnection")))
            {
                ++nWrong;
            }
        }
        else if (cClient.call(i % 2 ? "CheckConnection" : "NoSuchCommand").baName !=
                 QByteArray(i % 2 ? "CheckConnectionOK" : "InvalidCommand"))
        {
            ++nWrong;
        }
        cClient.m_cSocket.abort();
    }
    EXPECT_EQ(nWrong, 0);
    qint64 nOneCommandMs = cTimer.elapsed() - nChurnMs;

    // Fifty hosts held open, each with twenty commands in one write.
    const int nHeld = 50;
    std::vector<std::unique_ptr<TestClient>> vecHeld;
    for (int c = 0; c < nHeld; ++c)
    {
        vecHeld.emplace_back(new TestClient);
        ASSERT_TRUE(vecHeld.back()->connectTo(cServer.port())) << "connection " << c;
    }
    EXPECT_TRUE(cServer.waitForClientCount(nHeld, 10000));
    QByteArray baBurst;
    for (int i = 0; i < 10; ++i)
    {
        baBurst += TestClient::package("CheckConnection") + TestClient::package("NoSuchCommand");
    }
    for (auto& pcClient : vecHeld)
    {
        ASSERT_TRUE(pcClient->send(baBurst));
    }
    nWrong = 0;
    for (auto& pcClient : vecHeld)
    {
        for (int i = 0; i < 20; ++i)
        {
            Reply cReply;
            if (!pcClient->readReply(&cReply) ||
                cReply.baName != QByteArray(i % 2 ? "InvalidCommand" : "CheckConnectionOK"))
            {
                ++nWrong;
            }
        }
    }
    EXPECT_EQ(nWrong, 0);
    for (auto& pcClient : vecHeld)
    {
        pcClient->disconnect();
    }
    vecHeld.clear();

    // The server still answers, and what the connections used is given back.
    TestClient cLast;
    ASSERT_TRUE(cLast.connectTo(cServer.port()));
    EXPECT_EQ(cLast.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    cLast.disconnect();
    Usage cEnd = settle(cServer, cBase, nSlack, 10000);
    EXPECT_LE(cEnd.nThreads, cBase.nThreads + nSlack);
    EXPECT_LE(cEnd.nDescriptors, cBase.nDescriptors + nSlack);
    qint64 nTotalMs = cTimer.elapsed();
    EXPECT_LT(nTotalMs, 45000);
    std::printf("threads %d -> %d -> %d, descriptors %d -> %d -> %d; churn %lld ms (%d attempts), one command "
                "%lld ms, all %lld ms\n",
                cBase.nThreads, cAfterChurn.nThreads, cEnd.nThreads, cBase.nDescriptors, cAfterChurn.nDescriptors,
                cEnd.nDescriptors, static_cast<long long>(nChurnMs), nAttempts, static_cast<long long>(nOneCommandMs),
                static_cast<long long>(nTotalMs));
}

TEST_F(DeviceServerChurnTest, RunningOutOfDescriptorsNeitherAbortsNorStopsListening)
{
    const Usage& cBase = m_cBase;
    TestServer& cServer = *m_pcServer;
    const QByteArray baCheck = TestClient::package("CheckConnection");

    // Not a descriptor left: the connection waits in the system's queue
    // and is served once descriptors are free again.
    {
        HighSocket cHost;
        ASSERT_TRUE(cHost.isValid());
        {
            DescriptorLimit cLimit(cBase.nDescriptors + 16);
            ASSERT_TRUE(cLimit.isSet());
            DescriptorFiller cFiller;
            ASSERT_TRUE(cHost.connectTo(cServer.port()));
            ASSERT_TRUE(cHost.send(baCheck));
            EXPECT_EQ(cHost.readReplyName(300), QByteArray("<none>"));
            cLimit.restore();
        }
        EXPECT_EQ(cHost.readReplyName(5000), QByteArray("CheckConnectionOK"));
    }
    ASSERT_TRUE(cServer.waitForClientCount(0, 5000));

    // A few left: some hosts are served, the rest closed at once, and the
    // program goes on.
    {
        const int nHosts = 40;
        std::vector<std::unique_ptr<HighSocket>> vecHosts;
        for (int i = 0; i < nHosts; ++i)
        {
            vecHosts.emplace_back(new HighSocket);
            ASSERT_TRUE(vecHosts.back()->isValid());
        }
        int nServed = 0;
        int nClosed = 0;
        {
            DescriptorLimit cLimit(cBase.nDescriptors + 64);
            ASSERT_TRUE(cLimit.isSet());
            DescriptorFiller cFiller;
            cFiller.release(24);
            for (auto& pcHost : vecHosts)
            {
                ASSERT_TRUE(pcHost->connectTo(cServer.port()));
                pcHost->send(baCheck);
            }
            QElapsedTimer cTimer;
            cTimer.start();
            for (auto& pcHost : vecHosts)
            {
                QByteArray baName = pcHost->readReplyName(qMax(100, 10000 - static_cast<int>(cTimer.elapsed())));
                if (baName == "CheckConnectionOK")
                {
                    ++nServed;
                }
                else if (baName == "<closed>")
                {
                    ++nClosed;
                }
            }
            vecHosts.clear();
            cLimit.restore();
        }
        EXPECT_GE(nServed, 1);
        EXPECT_LE(nServed, 12);
        EXPECT_EQ(nServed + nClosed, nHosts);
    }
    TestClient cLast;
    ASSERT_TRUE(cLast.connectTo(cServer.port()));
    EXPECT_EQ(cLast.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    cLast.disconnect();
    Usage cEnd = settle(cServer, cBase, 3, 10000);
    EXPECT_LE(cEnd.nThreads, cBase.nThreads + 3);
    EXPECT_LE(cEnd.nDescriptors, cBase.nDescriptors + 3);
}

TEST_F(DeviceServerChurnTest, AcceptingResumesAfterAnAcceptError)
{
    TestServer& cServer = *m_pcServer;
    // What the listening socket does when accepting fails for a reason it
    // does not take as passing.
    TcpServer* pcServer = TcpServer::getInstance(nullptr);
    ASSERT_NE(pcServer, nullptr);
    QMetaObject::invokeMethod(
        pcServer,
        [pcServer]() {
            pcServer->pauseAccepting();
            emit pcServer->acceptError(QAbstractSocket::SocketResourceError);
        },
        Qt::BlockingQueuedConnection);
    TestClient cClient;
    ASSERT_TRUE(cClient.connectTo(cServer.port()));
    EXPECT_EQ(cClient.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    cClient.disconnect();
}
