// Serial ports (on pseudo-terminal pairs) and TCP connections (to a peer on
// 127.0.0.1) of the script step, used from the threads that run the scripts.
// Any Qt warning fails the test: ports and sockets must move between threads
// cleanly.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "ScriptTestUtil.h"

namespace
{

// ---------------------------------------------------------------- Qt messages

QMutex s_cMessageMutex;
// Warning-level and higher Qt messages collect here until takeMessages empties the list; the mutex
// guards it because scripts log from many threads.
QStringList s_lstMessages;

// Installed as the Qt message handler in main, so every warning, critical or fatal from any thread
// lands in the list that TearDown checks, while debug and info output is dropped.
void recordMessage(QtMsgType eType, const QMessageLogContext&, const QString& strText)
{
    if (eType == QtDebugMsg || eType == QtInfoMsg)
        return;
    QMutexLocker cLocker(&s_cMessageMutex);
    s_lstMessages.append(strText);
}

QStringList takeMessages()
{
    // Swapping under the lock empties the shared list in one step, so a message logged at the same
    // moment goes either into the returned list or into the next one, never neither.
    QMutexLocker cLocker(&s_cMessageMutex);
    QStringList lst;
    lst.swap(s_lstMessages);
    return lst;
}

// ---------------------------------------------------------------- pseudo-terminals

// A pseudo-terminal pair: the script opens the slave by its name below /dev
// ("pts/N"), the test reads and writes the master.
class Pty
{
public:
    Pty()
    {
        // On failure both descriptors stay -1 and the name stays empty, so isValid returns false
        // and each test stops at its ASSERT before any script runs.
        if (openpty(&m_nMaster, &m_nSlave, nullptr, nullptr, nullptr) != 0)
            return;
        // ptsname gives "/dev/pts/N", and dropping the five characters "/dev/" leaves the "pts/N"
        // form that the scripts pass to openCOM.
        m_strName = QString::fromLocal8Bit(ptsname(m_nMaster)).mid(5);
        // The slave side raw, so bytes pass unchanged before the port is set up.
        termios stTio;
        tcgetattr(m_nSlave, &stTio);
        cfmakeraw(&stTio);
        tcsetattr(m_nSlave, TCSANOW, &stTio);
    }
    ~Pty()
    {
        if (m_nMaster >= 0)
            ::close(m_nMaster);
        if (m_nSlave >= 0)
            ::close(m_nSlave);
    }
    bool isValid() const
    {
        return m_nMaster >= 0 && !m_strName.isEmpty();
    }
    const QString& name() const
    {
        return m_strName;
    }
    termios slaveSettings() const
    {
        // Read after a script's openCOM, so the tests see the attributes the port code actually
        // wrote to the terminal.
        termios stTio{};
        tcgetattr(m_nSlave, &stTio);
        return stTio;
    }
    // What the master reads until nothing comes for nQuietMs.
    QByteArray readMaster(int nQuietMs = 200) const
    {
        QByteArray baData;
        // Each poll waits a full nQuietMs again, so collection ends only after one quiet period;
        // every call that expects nothing therefore takes at least that long, 200 ms by default.
        pollfd stPoll{m_nMaster, POLLIN, 0};
        while (poll(&stPoll, 1, nQuietMs) > 0 && (stPoll.revents & POLLIN))
        {
            char achBuff[4096];
            const ssize_t n = ::read(m_nMaster, achBuff, sizeof(achBuff));
            // End of file or a read error ends collection with whatever was gathered so far.
            if (n <= 0)
                break;
            baData.append(achBuff, static_cast<int>(n));
        }
        return baData;
    }
    void writeMaster(const QByteArray& baData) const
    {
        // ASSERT inside a void helper returns only from the helper, not from the calling test, but
        // a short write still records a fatal failure.
        ASSERT_EQ(baData.size(), ::write(m_nMaster, baData.constData(), static_cast<size_t>(baData.size())));
    }
    int master() const
    {
        return m_nMaster;
    }

private:
    int m_nMaster = -1;
    int m_nSlave = -1;
    QString m_strName;
};

QString printed(const QString& strText)
{
    // The exact text that runScript returns for a script calling outputMessage(strText), as the
    // comparisons in every test rely on.
    return "<CMD>print:" + strText + "</CMD>";
}

// Runs fn on a thread of its own: a plain thread or a QThread.
void onThread(bool bQThread, const std::function<void()>& fn)
{
    // Both branches join before returning, so fn may capture the caller's locals by reference; one
    // kind of thread is created by Qt and the other is not.
    if (bQThread)
    {
        std::unique_ptr<QThread> pcThread(QThread::create(fn));
        pcThread->start();
        pcThread->wait();
    }
    else
    {
        std::thread cThread(fn);
        cThread.join();
    }
}

class ScriptPorts : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Drops messages left by the fixture's setup or earlier tests, so TearDown judges only
        // this test.
        takeMessages();
    }
    void TearDown() override
    {
        ScriptFixture::TearDown();
        // Collected after the fixture's own teardown, so warnings raised while scripts and ports
        // are torn down fail the test too.
        const QStringList lstMessages = takeMessages();
        EXPECT_TRUE(lstMessages.isEmpty()) << lstMessages.join('\n').toStdString();
    }
    QString openScript(const QString& strName, const QString& strSettings = "9600, 8, 0, 0, 0")
    {
        // The settings are baud, data-bit, parity, stop-bit and flow codes, defaulting to the
        // recommended 9600, 8, 0, 0, 0.
        return "outputMessage(tostring(openCOM('" + strName + "', " + strSettings + ")))";
    }
};

// ---------------------------------------------------------------- serial ports

TEST_F(ScriptPorts, OpenComAppliesTheSettingCodes)
{
    // Each row pairs the five codes with the termios values expected afterwards; e.g. "115200, 5,
    // 1, 2, 1" expects 115200 baud, PARODD, CSTOPB and CRTSCTS.
    const struct
    {
        const char* pchSettings; // baud, data bits, parity, stop bits, flow
        speed_t nSpeed;
        tcflag_t nParity; // PARODD and CMSPAR as set (a pseudo-terminal clears PARENB)
        bool bTwoStop;
        tcflag_t nHardFlow;
        tcflag_t nSoftFlow;
    } astCases[] = {
        {"9600, 8, 0, 0, 0", B9600, 0, false, 0, 0},
        // Unknown codes give 9600 baud, 8 data bits, no parity, one stop bit, no flow control.
        {"14400, 9, 7, 5, 9", B9600, 0, false, 0, 0},
        {"115200, 5, 1, 2, 1", B115200, PARODD, true, CRTSCTS, 0},
        // One and a half stop bits become one.
        {"1200, 7, 2, 1, 2", B1200, 0, false, 0, IXON | IXOFF},
        {"4800, 6, 3, 0, 0", B4800, PARODD | CMSPAR, false, 0, 0},
        {"57600, 8, 4, 0, 0", B57600, CMSPAR, false, 0, 0},
    };
    for (const auto& stCase : astCases)
    {
        // A fresh pair for each row, so no row sees attributes left behind by the previous one.
        Pty cPty;
        ASSERT_TRUE(cPty.isValid());
        EXPECT_EQ(printed("true"), runScript(openScript(cPty.name(), stCase.pchSettings))) << stCase.pchSettings;
        const termios stTio = cPty.slaveSettings();
        EXPECT_EQ(stCase.nSpeed, cfgetospeed(&stTio)) << stCase.pchSettings;
        EXPECT_EQ(stCase.nSpeed, cfgetispeed(&stTio)) << stCase.pchSettings;
        // A pseudo-terminal keeps 8 data bits whatever it is asked, so only
        // the unknown code's 8 shows here.
        EXPECT_EQ(static_cast<tcflag_t>(CS8), stTio.c_cflag & CSIZE) << stCase.pchSettings;
        // Code 1 (odd) shows PARODD only, 3 (mark) both bits, 4 (space) CMSPAR only, and 2 (even)
        // neither, since the pseudo-terminal drops PARENB.
        EXPECT_EQ(stCase.nParity, stTio.c_cflag & (PARODD | CMSPAR)) << stCase.pchSettings;
        EXPECT_EQ(stCase.bTwoStop, (stTio.c_cflag & CSTOPB) != 0) << stCase.pchSettings;
        EXPECT_EQ(stCase.nHardFlow, stTio.c_cflag & CRTSCTS) << stCase.pchSettings;
        EXPECT_EQ(stCase.nSoftFlow, stTio.c_iflag & (IXON | IXOFF)) << stCase.pchSettings;
        // The port is closed before this row's Pty is destroyed at the end of the iteration.
        runScript("closeCOM('" + cPty.name() + "')");
    }
}

TEST_F(ScriptPorts, AnOpenPortKeepsItsSettings)
{
    Pty cPty;
    ASSERT_TRUE(cPty.isValid());
    EXPECT_EQ(printed("true"), runScript(openScript(cPty.name())));
    // A second openCOM on a port already open still prints true but applies none of its codes:
    // speed and size stay as the first call set them.
    EXPECT_EQ(printed("true"), runScript(openScript(cPty.name(), "115200, 5, 1, 2, 0")));
    const termios stTio = cPty.slaveSettings();
    EXPECT_EQ(B9600, cfgetospeed(&stTio));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), stTio.c_cflag & CSIZE);
    // A name with no device behind it fails and prints false.
    EXPECT_EQ(printed("false"), runScript(openScript("no-such-port")));
}

TEST_F(ScriptPorts, SendAndReceiveBytes)
{
    Pty cPty;
    ASSERT_TRUE(cPty.isValid());
    const QString strName = "'" + cPty.name() + "'";
    ASSERT_EQ(printed("true"), runScript(openScript(cPty.name())));

    // Each row is sendCOM(name, data, offset, length, timeout): offset 2 with length 10 of "abcde"
    // sends "cde", the length clipped to what is left; offset 5 or -1 and length 0 send nothing;
    // the last row shows a zero byte passing.
    const struct
    {
        const char* pchCall;
        QByteArray baExpected;
    } astCases[] = {
        {"'abcde', 2, 10, 1000", "cde"},
        {"'abcde', 5, 1, 1000", ""},
        {"'abcde', -1, 3, 1000", ""},
        {"'abcde', 0, 0, 1000", ""},
        {"'a\\0b', 0, 3, -1", QByteArray("a\0b", 3)},
    };
    for (const auto& stCase : astCases)
    {
        // sendCOM itself prints nothing, and readMaster then gathers what reached the master
        // within its quiet period.
        EXPECT_EQ("", runScript("sendCOM(" + strName + ", " + stCase.pchCall + ")")) << stCase.pchCall;
        EXPECT_EQ(stCase.baExpected, cPty.readMaster()) << stCase.pchCall;
    }

    // The zero byte in the middle shows recvCOM returns a Lua string with embedded zeros: length
    // 3, bytes 120, 0, 121.
    cPty.writeMaster(QByteArray("x\0y", 3));
    EXPECT_EQ(printed("3,120,0,121"), runScript("local s = recvCOM(" + strName + ", 1000) "
                                                "outputMessage(#s .. ',' .. table.concat({s:byte(1, -1)}, ','))"));
    QElapsedTimer cTimer;
    cTimer.start();
    // With nothing written, recvCOM waits its whole 100 ms and still returns an empty string, not
    // nil; the 90 ms bound leaves room for timer slack.
    EXPECT_EQ(printed("string,0"),
              runScript("local s = recvCOM(" + strName + ", 100) outputMessage(type(s) .. ',' .. #s)"));
    EXPECT_GE(cTimer.elapsed(), 90);
    // A name never opened also gives an empty string, and sending to or closing it raises no
    // script error.
    EXPECT_EQ(printed("string,0"), runScript("local s = recvCOM('never', 100) outputMessage(type(s) .. ',' .. #s)"));
    EXPECT_EQ("", runScript("sendCOM('never', 'x', 0, 1, 100) closeCOM('never') closeCOM(" + strName + ")"));
    // After closeCOM this send goes nowhere, so the master reads nothing.
    EXPECT_EQ("", runScript("sendCOM(" + strName + ", 'x', 0, 1, 100)"));
    EXPECT_EQ(QByteArray(), cPty.readMaster());
}

TEST_F(ScriptPorts, ANegativeTimeOutWaitsThirtySecondsNotForever)
{
    Pty cPty;
    ASSERT_TRUE(cPty.isValid());
    ASSERT_EQ(printed("true"), runScript(openScript(cPty.name())));
    QElapsedTimer cTimer;
    cTimer.start();
    // Nothing is ever written, so the call returns only when its wait runs out; the bounds allow
    // slack below thirty seconds and show the wait ends.
    EXPECT_EQ(printed("0"), runScript("outputMessage(#recvCOM('" + cPty.name() + "', -1))"));
    EXPECT_GE(cTimer.elapsed(), 29000);
    EXPECT_LT(cTimer.elapsed(), 60000);
}

TEST_F(ScriptPorts, RunsOnOtherThreadsUseThePort)
{
    Pty cPty;
    ASSERT_TRUE(cPty.isValid());
    const QString strName = "'" + cPty.name() + "'";
    ASSERT_EQ(printed("true"), runScript(openScript(cPty.name())));
    for (int i = 0; i < 4; ++i)
    {
        // Even passes send from a std::thread and receive on a QThread, odd passes the reverse, so
        // the port opened on the test thread moves both ways; any Qt warning about thread affinity
        // fails the test in TearDown.
        const bool bQThread = (i % 2) != 0;
        QString strResult;
        onThread(bQThread, [&] { strResult = runScript("sendCOM(" + strName + ", 'ping', 0, 4, 1000)"); });
        EXPECT_EQ("", strResult);
        EXPECT_EQ(QByteArray("ping"), cPty.readMaster()) << i;
        // Written before the receiving run starts, so recvCOM finds "pong" already waiting.
        cPty.writeMaster("pong");
        onThread(!bQThread, [&] { strResult = runScript("outputMessage(recvCOM(" + strName + ", 1000))"); });
        EXPECT_EQ(printed("pong"), strResult) << i;
    }
}

TEST_F(ScriptPorts, APortOpensAgainAfterItsInstanceIsGone)
{
    Pty cPty;
    ASSERT_TRUE(cPty.isValid());
    // Runs given this store get their own instance, separate from the one behind the fixture's
    // runScript, as the false result below shows.
    StepDataHub* pcOther = StepDataHub::newInstance();
    ASSERT_EQ(printed("true"), runScript(openScript(cPty.name())));
    // Held by the first store's instance.
    EXPECT_EQ(printed("false"), lib().runScript(openScript(cPty.name()), pcOther));

    // Evicted by twenty newer instances.
    std::vector<StepDataHub*> vecStores;
    // An empty script on a new store is enough to bring up an instance for it; after twenty, the
    // one holding the port is gone and pcOther can open it.
    for (int i = 0; i < 20; ++i)
    {
        vecStores.push_back(StepDataHub::newInstance());
        lib().runScript("", vecStores.back());
    }
    EXPECT_EQ(printed("true"), lib().runScript(openScript(cPty.name()), pcOther));

    // Deleted with its store.
    StepDataHub::deleteInstance(pcOther);
    EXPECT_EQ(printed("true"), runScript(openScript(cPty.name())));
    for (StepDataHub* pcRAZ : vecStores)
        StepDataHub::deleteInstance(pcRAZ);
}

// ---------------------------------------------------------------- TCP

// A peer on 127.0.0.1 that accepts one connection on its own thread and hands
// it to fnServe.
class Peer
{
public:
    explicit Peer(std::function<void(QTcpServer&, QTcpSocket*)> fnServe, quint16 nPort = 0)
    {
        // The port travels back through a promise, so the constructor returns only once the server
        // listens and its port, chosen by the system when nPort is 0, is known; cPort is captured
        // by reference, and the thread touches it only before get returns.
        std::promise<quint16> cPort;
        std::future<quint16> cPortFuture = cPort.get_future();
        m_cThread = std::thread([this, fnServe, nPort, &cPort]() {
            // Server and accepted socket are made, used and deleted on this one thread, so no Qt
            // object crosses threads here.
            QTcpServer cServer;
            cServer.listen(QHostAddress::LocalHost, nPort);
            cPort.set_value(cServer.serverPort());
            QTcpSocket* pcSocket = nullptr;
            // If no client comes within five seconds, fnServe gets a null socket.
            if (cServer.waitForNewConnection(5000))
                pcSocket = cServer.nextPendingConnection();
            fnServe(cServer, pcSocket);
            delete pcSocket;
        });
        m_nPort = cPortFuture.get();
    }
    ~Peer()
    {
        // Blocks until fnServe returns, so each serving function must end by itself, through a
        // timeout or the client's disconnect.
        m_cThread.join();
    }
    QString port() const
    {
        return QString::number(m_nPort);
    }

private:
    std::thread m_cThread;
    quint16 m_nPort = 0;
};

// A port where nothing listens.
quint16 freePort()
{
    // The server closes when it leaves scope, leaving a port nothing listens on unless something
    // else binds it meanwhile.
    QTcpServer cServer;
    cServer.listen(QHostAddress::LocalHost, 0);
    return cServer.serverPort();
}

TEST_F(ScriptPorts, TcpSendReceiveAndDisconnect)
{
    std::atomic<bool> bSecondConnection(false);
    QByteArray baReceived;
    std::promise<void> cSent;
    Peer cPeer([&](QTcpServer& cServer, QTcpSocket* pcSocket) {
        ASSERT_NE(nullptr, pcSocket);
        // The script's ten bytes may arrive in pieces; reading stops once all ten are in or after
        // five silent seconds.
        while (baReceived.size() < 10 && pcSocket->waitForReadyRead(5000))
            baReceived += pcSocket->readAll();
        // More than one recvTCP returns, so the script below has to loop to get all 3000.
        pcSocket->write(QByteArray(3000, 'r'));
        pcSocket->waitForBytesWritten(5000);
        // Listening 300 ms for another client shows that the second connectTCP reused the open
        // connection instead of dialing again.
        bSecondConnection = cServer.waitForNewConnection(300);
        pcSocket->waitForDisconnected(5000);
    });
    const QString strPeer = "'127.0.0.1', " + cPeer.port();
    EXPECT_EQ(printed("true,true,true"),
              runScript("outputMessage(tostring(connectTCP(" + strPeer + ", 2000)) .. ',' .. "
                        "tostring(connectTCP(" + strPeer + ", 2000)) .. ',' .. tostring(IsConnected(" + strPeer +
                        ")))"));
    // sendTCP returns bytes sent: 10 for "0123", two zero bytes and "6789"; -1 for an empty
    // string; -1 toward port 1, where nothing was connected.
    EXPECT_EQ(printed("10,-1,-1"), runScript("outputMessage(sendTCP(" + strPeer + ", '0123\\0\\0' .. '6789', 2000) .. "
                                             "',' .. sendTCP(" + strPeer + ", '', 2000) .. ',' .. "
                                             "sendTCP('127.0.0.1', 1, 'x', 2000))"));
    // 3000 bytes come at most 1024 at a time.
    EXPECT_EQ(printed("1024,3000"), runScript("local n = #recvTCP(" + strPeer + ", 2000) local t = n "
                                              "for i = 1, 20 do if t >= 3000 then break end "
                                              "t = t + #recvTCP(" + strPeer + ", 2000) end "
                                              "outputMessage(n .. ',' .. t)"));
    // A connection never made gives an empty string after its 100 ms.
    EXPECT_EQ(printed("0"), runScript("outputMessage(#recvTCP('127.0.0.1', 1, 100))"));
    // Disconnecting an unknown connection is silent; after the real one is closed, IsConnected is
    // false and the next send returns -1.
    EXPECT_EQ(printed("false"), runScript("disconnectTCP('127.0.0.1', 1, 100) disconnectTCP(" + strPeer +
                                          ", 2000) outputMessage(tostring(IsConnected(" + strPeer + ")))"));
    EXPECT_EQ(printed("-1"), runScript("outputMessage(sendTCP(" + strPeer + ", 'x', 100))"));
    EXPECT_EQ(QByteArray("0123\0\0" "6789", 10), baReceived);
    EXPECT_FALSE(bSecondConnection);
}

TEST_F(ScriptPorts, AFailedConnectionIsTriedAgain)
{
    // Nothing listens here, so connectTCP fails; the 1500 ms bound shows it gives up within about
    // its 1000 ms timeout, and the failed link then reports not connected, sends -1 and receives
    // nothing.
    const quint16 nPort = freePort();
    const QString strPeer = "'127.0.0.1', " + QString::number(nPort);
    QElapsedTimer cTimer;
    cTimer.start();
    EXPECT_EQ(printed("false,false,-1,0"),
              runScript("outputMessage(tostring(connectTCP(" + strPeer + ", 1000)) .. ',' .. tostring(IsConnected(" +
                        strPeer + ")) .. ',' .. sendTCP(" + strPeer + ", 'x', 100) .. ',' .. #recvTCP(" + strPeer +
                        ", 100))"));
    EXPECT_LT(cTimer.elapsed(), 1500);
    // Now a peer listens on the same port, so a new connectTCP must dial again rather than
    // remember the earlier failure.
    Peer cPeer([](QTcpServer&, QTcpSocket* pcSocket) {
        // A null socket means no client came within the peer's five seconds.
        if (pcSocket != nullptr)
            pcSocket->waitForDisconnected(5000);
    },
               nPort);
    EXPECT_EQ(printed("true"), runScript("outputMessage(tostring(connectTCP(" + strPeer + ", 2000)))"));
    EXPECT_EQ("", runScript("disconnectTCP(" + strPeer + ", 2000)"));
}

TEST_F(ScriptPorts, SocketsFollowTheThreadThatRuns)
{
    Peer cPeer([](QTcpServer&, QTcpSocket* pcSocket) {
        ASSERT_NE(nullptr, pcSocket);
        // Echoes each chunk while connected; a five-second silence with the link still up ends the
        // loop, and a disconnect ends it through the state check.
        while (pcSocket->state() == QAbstractSocket::ConnectedState)
        {
            if (pcSocket->waitForReadyRead(5000))
            {
                pcSocket->write(pcSocket->readAll());
                pcSocket->waitForBytesWritten(5000);
            }
            else if (pcSocket->state() == QAbstractSocket::ConnectedState)
                break;
        }
    });
    const QString strPeer = "'127.0.0.1', " + cPeer.port();
    ASSERT_EQ(printed("true"), runScript("outputMessage(tostring(connectTCP(" + strPeer + ", 2000)))"));
    // The connection made on the test thread is used from a std::thread and a QThread in turn, and
    // finally closed on a QThread; a warning from Qt on any move fails the test.
    for (int i = 0; i < 4; ++i)
    {
        QString strResult;
        onThread(i % 2 != 0, [&] {
            strResult = runScript("sendTCP(" + strPeer + ", 'echo" + QString::number(i) + "', 2000) "
                                  "outputMessage(recvTCP(" + strPeer + ", 2000))");
        });
        EXPECT_EQ(printed("echo" + QString::number(i)), strResult);
    }
    onThread(true, [&] { runScript("disconnectTCP(" + strPeer + ", 2000)"); });
}

// ---------------------------------------------------------------- many threads

// A peer on its own thread's event loop that echoes what every connection sends.
class EchoServer
{
public:
    EchoServer()
    {
        // Same handshake as Peer: the constructor waits until the server listens and its port is
        // known.
        std::promise<quint16> cPort;
        std::future<quint16> cPortFuture = cPort.get_future();
        m_pcThread.reset(QThread::create([&cPort]() {
            QTcpServer cServer;
            // Connected before listen, so no incoming connection is missed; each accepted socket
            // echoes everything it reads and is deleted by this thread's loop once the client
            // disconnects.
            QObject::connect(&cServer, &QTcpServer::newConnection, [&cServer]() {
                while (QTcpSocket* pcSocket = cServer.nextPendingConnection())
                {
                    QObject::connect(pcSocket, &QTcpSocket::readyRead,
                                     [pcSocket]() { pcSocket->write(pcSocket->readAll()); });
                    QObject::connect(pcSocket, &QTcpSocket::disconnected, pcSocket, &QObject::deleteLater);
                }
            });
            cServer.listen(QHostAddress::LocalHost, 0);
            cPort.set_value(cServer.serverPort());
            QEventLoop cLoop;
            // The destructor's quit() ends this loop, after which the server is destroyed on its
            // own thread.
            cLoop.exec();
        }));
        m_pcThread->start();
        m_nPort = cPortFuture.get();
    }
    ~EchoServer()
    {
        m_pcThread->quit();
        m_pcThread->wait();
    }
    quint16 port() const
    {
        return m_nPort;
    }

private:
    std::unique_ptr<QThread> m_pcThread;
    quint16 m_nPort = 0;
};

TEST_F(ScriptPorts, EightThreadsOverTwentyFiveStores)
{
    // 8 threads × 500 runs = 4000 runs spread over 25 stores, each with its own pseudo-terminal.
    const int nStores = 25;
    const int nThreads = 8;
    const int nRuns = 500;
    EchoServer cEcho;
    std::vector<std::unique_ptr<Pty>> vecPty;
    std::vector<StepDataHub*> vecStores;
    std::vector<QString> vecScripts;
    for (int i = 0; i < nStores; ++i)
    {
        vecPty.emplace_back(new Pty);
        ASSERT_TRUE(vecPty.back()->isValid());
        vecStores.push_back(StepDataHub::newInstance());
        const QString strPeer = "'127.0.0.1', " + QString::number(cEcho.port());
        // Each run opens the store's port (true again once open), writes 4 bytes, connects only on
        // the store's first run, sends a message carrying the store's counter, reads until the
        // whole echo is back, then bumps the counter in long 1 and the Lua global runs, and prints
        // "counter:echo:runs".
        vecScripts.push_back(
            "local name = '" + vecPty.back()->name() + "' "
            "if not openCOM(name, 9600, 8, 0, 0, 0) then error('open') end "
            "sendCOM(name, 'data', 0, 4, 1000) "
            "if not IsConnected(" + strPeer + ") and not connectTCP(" + strPeer + ", 5000) then error('connect') end "
            "local msg = 'm' .. ID .. '_' .. getLongNum(1) "
            "if sendTCP(" + strPeer + ", msg, 5000) ~= #msg then error('send') end "
            "local r = '' "
            "while #r < #msg do local part = recvTCP(" + strPeer + ", 5000) "
            "  if #part == 0 then break end r = r .. part end "
            "addLong(1, 1) "
            "runs = (runs or 0) + 1 "
            "outputMessage(getLongNum(1) .. ':' .. (r == msg and 'echo' or r) .. ':' .. runs)");
    }

    // The masters are read all the time, so writes never block.
    std::atomic<bool> bStop(false);
    std::thread cDrain([&]() {
        std::vector<pollfd> vecPoll;
        for (const auto& pcPty : vecPty)
            vecPoll.push_back(pollfd{pcPty->master(), POLLIN, 0});
        while (!bStop)
        {
            // The 50 ms timeout makes the loop see bStop at least that often even when nothing
            // arrives.
            if (poll(vecPoll.data(), vecPoll.size(), 50) <= 0)
                continue;
            for (pollfd& stPoll : vecPoll)
            {
                char achBuff[4096];
                if (stPoll.revents & POLLIN)
                    (void)::read(stPoll.fd, achBuff, sizeof(achBuff));
            }
        }
    });

    // Counts the runs of each store, to compare with long 1 in the store, which every run
    // increases by one.
    std::vector<std::atomic<int>> vecRuns(nStores);
    std::atomic<int> nBad(0);
    QMutex cBadMutex;
    QStringList lstBad;
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        vecThreads.emplace_back([&, t]() {
            for (int i = 0; i < nRuns; ++i)
            {
                // Spreads threads over stores so they collide: thread 0 walks 0, 1, 2…; thread 1
                // starts at 7 and steps by 2; thread 2 starts at 14 and steps by 3, all modulo 25.
                const int nStore = (t * 7 + i * (t + 1)) % nStores;
                const QString strResult = lib().runScript(vecScripts[nStore], vecStores[nStore]);
                ++vecRuns[nStore];
                // Cuts the 11-character "<CMD>print:" prefix and the 6-character "</CMD>" suffix,
                // 17 characters in all, leaving "counter:echo:runs".
                const QStringList lstParts = strResult.mid(11, strResult.size() - 17).split(':');
                if (!strResult.startsWith("<CMD>print:") || lstParts.size() != 3 || lstParts.at(1) != "echo" ||
                    lstParts.at(0).toInt() < 1 || lstParts.at(2).toInt() < 1)
                {
                    ++nBad;
                    QMutexLocker cLocker(&cBadMutex);
                    // Only the first five bad results are kept, to keep the failure message short.
                    if (lstBad.size() < 5)
                        lstBad.append(strResult);
                }
            }
        });
    }
    for (std::thread& cThread : vecThreads)
        cThread.join();
    EXPECT_EQ(0, nBad.load()) << lstBad.join('\n').toStdString();
    for (int i = 0; i < nStores; ++i)
        EXPECT_EQ(vecRuns[i].load(), vecStores[i]->getParamLongs(1)->getLongNum()) << i;

    // The stores go before the drain thread stops, so the masters are still being read while their
    // ports close.
    for (StepDataHub* pcRAZ : vecStores)
        StepDataHub::deleteInstance(pcRAZ);
    bStop = true;
    cDrain.join();
}

} // namespace

int main(int argc, char** argv)
{
    // The Qt network classes used here need a core application to exist first.
    QCoreApplication cApp(argc, argv);
    // Installed before any test runs, so every warning from every test is recorded.
    qInstallMessageHandler(&recordMessage);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
