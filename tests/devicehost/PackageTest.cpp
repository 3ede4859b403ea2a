// Cutting the byte stream into command packages, and the reply format.

#include <gtest/gtest.h>

#include <cstring>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "ClientServer.h"
#include "CommandGroup.h"
#include "CommandParser.h"
#include "MessageLog.h"
#include "PackageBuffer.h"
#include "RecvPackage.h"
#include "SendPackage.h"
#include "TcpServer.h"
#include "TestServer.h"

namespace
{
// Tests how the server cuts its byte stream into packages, each a ten-byte decimal length L
// followed by a 30-byte zero-padded name and L-30 payload bytes, and how replies are laid out. A
// fixture starts a server with the limit from a virtual override and connects one client.
// replyNames reads a fixed number of replies and then demands silence, so both a surplus reply and
// a missing one fail. Other tests drive RecvPackage, PackageBuffer, SendPackage and TcpServer
// directly. Two tests plug in a command group that streams replies, then watch the connection, the
// thread count and the warnings.
class PackageTest : public ::testing::Test
{
protected:
    // maxPackageSize is virtual and is read here, not in a constructor, so a subclass override
    // takes effect. A value of 0 makes TestServer leave the server's limit as it is.
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcServer.reset(new TestServer(m_cDir.path() + "/FileData/", maxPackageSize()));
        ASSERT_NE(m_pcServer->port(), 0);
        ASSERT_TRUE(m_cClient.connectTo(m_pcServer->port()));
    }
    void TearDown() override
    {
        m_cClient.disconnect();
        m_pcServer.reset();
    }
    virtual int maxPackageSize() const { return 0; }

    // Reads replies until nothing more comes; their names in order.
    QList<QByteArray> replyNames(int nExpected)
    {
        // Stops at the first reply that does not arrive within 5 s. The following 300 ms of
        // silence makes an extra reply fail too.
        QList<QByteArray> lstNames;
        for (int i = 0; i < nExpected; ++i)
        {
            Reply cReply;
            if (!m_cClient.readReply(&cReply, 5000))
            {
                break;
            }
            lstNames.append(cReply.baName);
        }
        EXPECT_TRUE(m_cClient.silentFor(300));
        return lstNames;
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<TestServer> m_pcServer;
    TestClient m_cClient;
};

class SmallLimitPackageTest : public PackageTest
{
protected:
    // Half of the 2000-byte package sent in OverLimitPackageIsPassedOverUnread.
    int maxPackageSize() const override { return 1000; }
};

// Byte i is i*7 + i/2048, cut to a char. The high part shifts the pattern every 2048 bytes, so a
// block landing at the wrong offset does not match.
QByteArray patternBytes(int nLength)
{
    QByteArray baBytes(nLength, Qt::Uninitialized);
    for (int i = 0; i < nLength; ++i)
    {
        baBytes[i] = static_cast<char>(i * 7 + (i >> 11));
    }
    return baBytes;
}

// "Streamed" with the payload "announced,available[,replies]": a reply
// announcing that many payload bytes, read from a source holding the
// available ones (that many replies, one by default).
class StreamingGroup : public CommandGroup
{
public:
    // Returns 0 for every other name and 1 after sending. For example, the payload "100,50,2"
    // sends two replies, each announcing 100 bytes from a 50-byte source.
    int parserCommand(CommandParser*, QString& strName, char* pchData, int nLength,
                      ClientServer* pcConnection) override
    {
        if (strName != QLatin1String("Streamed"))
        {
            return 0;
        }
        // value() gives an empty part where one is missing, and its toInt() is 0. So "5" alone
        // announces 5 bytes from an empty source.
        const QList<QByteArray> lstParts = QByteArray(pchData, nLength).split(',');
        const int nReplies = lstParts.size() > 2 ? lstParts.value(2).toInt() : 1;
        for (int i = 0; i < nReplies; ++i)
        {
            // A fresh source for each reply, so every reply starts at pattern byte 0.
            QByteArray baSource = patternBytes(lstParts.value(1).toInt());
            QBuffer cSource(&baSource);
            cSource.open(QIODevice::ReadOnly);
            pcConnection->sendStreamed(strName, &cSource, lstParts.value(0).toInt());
        }
        return 1;
    }
};
}

TEST_F(PackageTest, PackageSplitAtEveryByteIsAssembled)
{
    QByteArray baPkg = TestClient::package("CheckConnection");
    // Splits after every byte from 1 to size-1. The server must stay silent until the rest
    // arrives, then answer exactly once.
    for (int nSplit = 1; nSplit < baPkg.size(); ++nSplit)
    {
        ASSERT_TRUE(m_cClient.send(baPkg.left(nSplit)));
        ASSERT_TRUE(m_cClient.silentFor(20)) << "answered before complete, split " << nSplit;
        ASSERT_TRUE(m_cClient.send(baPkg.mid(nSplit)));
        Reply cReply;
        ASSERT_TRUE(m_cClient.readReply(&cReply)) << "split " << nSplit;
        EXPECT_EQ(cReply.baName, QByteArray("CheckConnectionOK"));
        EXPECT_TRUE(cReply.baPayload.isEmpty());
    }
}

TEST_F(PackageTest, PackageSentByteByByteIsAssembled)
{
    // Only the Get answers, so a single reply is read after the last byte.
    QByteArray baPkg = TestClient::package("ExtCmd_Add 4 0", "abc") + TestClient::package("ExtCmd_Get 4");
    for (char ch : baPkg)
    {
        ASSERT_TRUE(m_cClient.send(QByteArray(1, ch)));
        QThread::usleep(200);
    }
    Reply cReply;
    ASSERT_TRUE(m_cClient.readReply(&cReply));
    EXPECT_EQ(cReply.baName, QByteArray("ExtCmd_Response"));
    EXPECT_EQ(cReply.baPayload, QByteArray("abc"));
}

TEST_F(PackageTest, PackagesInOneWriteAreAllAnswered)
{
    QByteArray baBytes = TestClient::package("CheckConnection") + TestClient::package("NoSuchCommand")
                         + TestClient::package("ExtCmd_Add 2 0", "x") + TestClient::package("ExtCmd_Get 2");
    ASSERT_TRUE(m_cClient.send(baBytes));
    // Four packages but three replies, because the Add answers nothing.
    EXPECT_EQ(replyNames(3),
              (QList<QByteArray>{"CheckConnectionOK", "InvalidCommand", "ExtCmd_Response"}));
}

TEST_F(PackageTest, LengthFieldCases)
{
    struct Case
    {
        const char* pchLabel;
        QByteArray baLead;          // sent first, in the same write as a CheckConnection
        QList<QByteArray> lstNames; // replies expected, in order
    };
    // A full 30-byte name field for the hand-built heads below. Each case is sent together with a
    // normal CheckConnection, whose answer shows that the stream is still in step.
    QByteArray baName30 = QByteArray("CheckConnection") + QByteArray(15, '\0');
    const Case acCases[] = {
        {"L = 30, empty payload", QByteArray("        30") + baName30, {"CheckConnectionOK", "CheckConnectionOK"}},
        {"L < 30 is dropped", QByteArray("        29") + baName30.left(29), {"CheckConnectionOK"}},
        {"L = 0 is dropped", QByteArray("         0"), {"CheckConnectionOK"}},
        {"non-numeric length reads 0", QByteArray("abcdefghij"), {"CheckConnectionOK"}},
        {"negative length reads nothing more", QByteArray("        -7"), {"CheckConnectionOK"}},
        {"atoi-style length", QByteArray("  +30xyzab") + baName30, {"CheckConnectionOK", "CheckConnectionOK"}},
        {"payload after a name", TestClient::package("NoSuchCommand", QByteArray(500, 'p')),
         {"InvalidCommand", "CheckConnectionOK"}},
    };
    for (const Case& cCase : acCases)
    {
        // Puts the case label on every failure reported in this iteration.
        SCOPED_TRACE(cCase.pchLabel);
        ASSERT_TRUE(m_cClient.send(cCase.baLead + TestClient::package("CheckConnection")));
        EXPECT_EQ(replyNames(cCase.lstNames.size()), cCase.lstNames);
    }
}

TEST_F(PackageTest, NameOfThirtyBytesIsReadWhole)
{
    // The number's last digit is the name's 30th byte.
    ASSERT_TRUE(m_cClient.send(TestClient::package("ExtCmd_Add 9 0", "whole")));
    // Leading zeros still read as 9. A name cut to 29 bytes would read number 0 and get an empty
    // payload.
    QByteArray baName = "ExtCmd_Get 0000000000000000009";
    ASSERT_EQ(baName.size(), 30);
    Reply cReply = m_cClient.call(baName);
    EXPECT_EQ(cReply.baName, QByteArray("ExtCmd_Response"));
    EXPECT_EQ(cReply.baPayload, QByteArray("whole"));

    // Thirty bytes with no zero after them are taken whole as one name, which matches no command.
    cReply = m_cClient.call("CheckConnectionCheckConnection");
    EXPECT_EQ(cReply.baName, QByteArray("InvalidCommand"));
}

TEST_F(SmallLimitPackageTest, OverLimitPackageIsPassedOverUnread)
{
    // Its bytes hold what looks like a package: none of it is executed.
    QByteArray baBody = TestClient::package("CheckConnection");
    // Pads the body to 2000 bytes, twice the limit. 700 bytes arrive first, and the rest comes
    // with a real CheckConnection. Only that one is answered, so the server passed over exactly
    // the announced 2000 bytes.
    baBody += QByteArray(2000 - baBody.size(), 'z');
    ASSERT_TRUE(m_cClient.send(QByteArray("      2000") + baBody.left(700)));
    ASSERT_TRUE(m_cClient.silentFor(100));
    ASSERT_TRUE(m_cClient.send(baBody.mid(700) + TestClient::package("CheckConnection")));
    EXPECT_EQ(replyNames(1), (QList<QByteArray>{"CheckConnectionOK"}));
}

TEST_F(PackageTest, LargePackageIsAssembled)
{
    // 3 MiB with a letter every 4099 bytes, so a shifted or repeated chunk does not compare equal.
    QByteArray baText(3 * 1024 * 1024, 'q');
    for (int i = 0; i < baText.size(); i += 4099)
    {
        baText[i] = static_cast<char>('a' + i % 26);
    }
    ASSERT_TRUE(m_cClient.send(TestClient::package("ExtCmd_Add 11 0", baText)));
    Reply cReply = m_cClient.call("ExtCmd_Get 11");
    EXPECT_EQ(cReply.baName, QByteArray("ExtCmd_Response"));
    // Comparing inside EXPECT_TRUE keeps gtest from printing two 3 MiB arrays when they differ.
    EXPECT_TRUE(cReply.baPayload == baText);
}

TEST_F(PackageTest, StreamedReplies)
{
    StreamingGroup cGroup;
    // The group is unset at the end of the test, before cGroup leaves scope, since the parser
    // keeps only the pointer.
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupMainCCD, &cGroup);
    struct Case
    {
        int nAnnounced;
        int nAvailable;
        bool bArrives;  // else the connection closes: the source ended early
    };
    // A source at least as long as announced yields exactly the announced bytes (5 of 9). A short
    // one (50 of 100, 1 MiB of 2 MiB) makes the server close that connection instead of sending a
    // reply.
    const Case acCases[] = {
        {0, 0, true},
        {5, 9, true},
        {3 * 1024 * 1024 + 5, 3 * 1024 * 1024 + 5, true},
        {100, 50, false},
        {2 * 1024 * 1024, 1024 * 1024, false},
    };
    for (const Case& cCase : acCases)
    {
        // Each case gets its own connection because a failing case closes it. The fixture's
        // connection, checked after the loop, shows that the server carries on.
        TestClient cClient;
        ASSERT_TRUE(cClient.connectTo(m_pcServer->port()));
        const QByteArray baAsk = QByteArray::number(cCase.nAnnounced) + ',' + QByteArray::number(cCase.nAvailable);
        ASSERT_TRUE(cClient.send(TestClient::package("Streamed", baAsk)));
        Reply cReply;
        EXPECT_EQ(cClient.readReply(&cReply, 10000), cCase.bArrives) << baAsk.constData();
        if (cCase.bArrives)
        {
            EXPECT_EQ(cReply.baName, QByteArray("Streamed"));
            EXPECT_TRUE(cReply.baPayload == patternBytes(cCase.nAnnounced)) << baAsk.constData();
            EXPECT_EQ(cClient.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
        }
        else
        {
            // The socket may already be unconnected when the failed read returns; otherwise the
            // close is awaited.
            EXPECT_TRUE(cClient.m_cSocket.state() == QAbstractSocket::UnconnectedState ||
                        cClient.m_cSocket.waitForDisconnected(5000))
                << baAsk.constData();
        }
        cClient.disconnect();
    }
    EXPECT_EQ(m_cClient.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupMainCCD, nullptr);
}

// Polls until the process runs at most nCount threads; false after nMs.
bool waitForThreadCount(int nCount, int nMs)
{
    // Polls every 10 ms, since a connection's thread may end a moment after its connection is
    // removed.
    QElapsedTimer cTimer;
    cTimer.start();
    while (threadCount() > nCount)
    {
        if (cTimer.elapsed() > nMs)
        {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

// A reply whose source ends early drops the connection in the middle of the
// reply, as a peer that takes nothing for 30000 ms is dropped: the command's
// further replies and the rest of the pass find the socket closed, and the
// server says nothing about it.
TEST_F(PackageTest, DroppedConnectionLeavesNoWordOnItsClosedSocket)
{
    StreamingGroup cGroup;
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupMainCCD, &cGroup);
    // The fixture's connection answers first, so that its thread is part of
    // the count (a connection is listed before its thread runs).
    ASSERT_TRUE(m_pcServer->waitForClientCount(1, 5000));
    ASSERT_EQ(m_cClient.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    // Taken only after the fixture's answer, so that its connection's thread is counted.
    const int nThreads = threadCount();
    const std::string strThreadsBefore = threadNames();
    MessageLog cLog;
    {
        TestClient cShort;
        ASSERT_TRUE(cShort.connectTo(m_pcServer->port()));
        // Two 100-byte replies from 50-byte sources. The first ends 50 bytes early and drops the
        // connection, and the second must then meet a closed socket without a warning about it.
        ASSERT_TRUE(cShort.send(TestClient::package("Streamed", "100,50,2")));
        EXPECT_TRUE(cShort.m_cSocket.waitForDisconnected(5000));
    }
    // Back to the fixture's single client and to the starting thread count, so the dropped
    // connection's thread has ended.
    EXPECT_TRUE(m_pcServer->waitForClientCount(1, 5000));
    EXPECT_TRUE(waitForThreadCount(nThreads, 5000)) << "before: " << strThreadsBefore << "\nafter: " << threadNames();
    EXPECT_EQ(m_cClient.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    const QStringList lstMessages = cLog.warnings();
    // Exactly one warning for the short source, and none about writing to the closed device.
    EXPECT_EQ(1, lstMessages.filter(QStringLiteral("ended 50 bytes early")).size());
    const QStringList lstClosed = lstMessages.filter(QStringLiteral("device not open"));
    EXPECT_TRUE(lstClosed.isEmpty()) << lstClosed.join(QLatin1Char('\n')).toStdString();
    m_pcServer->parser()->setCommandGroup(CommandParser::GroupMainCCD, nullptr);
}

TEST_F(PackageTest, DisconnectRemovesTheConnectionAndServerKeepsListening)
{
    ASSERT_EQ(m_cClient.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    EXPECT_TRUE(m_pcServer->waitForClientCount(1, 5000));
    m_cClient.disconnect();
    EXPECT_TRUE(m_pcServer->waitForClientCount(0, 5000));

    TestClient cOther;
    ASSERT_TRUE(cOther.connectTo(m_pcServer->port()));
    EXPECT_EQ(cOther.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    cOther.disconnect();
    EXPECT_TRUE(m_pcServer->waitForClientCount(0, 5000));
}

TEST_F(PackageTest, DisconnectWithUnfinishedPackage)
{
    // Announces 100000000 bytes but sends only 10. A disconnect halfway through a package must
    // still remove the connection.
    ASSERT_TRUE(m_cClient.send(QByteArray(" 100000000") + QByteArray(10, 'x')));
    EXPECT_TRUE(m_pcServer->waitForClientCount(1, 5000));
    m_cClient.disconnect();
    EXPECT_TRUE(m_pcServer->waitForClientCount(0, 5000));
}

TEST(RecvPackageTest, BufferGrowsWithTheBytes)
{
    // The ten zero bytes read as length 0, so no payload is wanted yet.
    RecvPackage cPkg(QByteArray(10, '\0').constData());
    EXPECT_EQ(cPkg.getNeedDataLen(), 0);
    // init takes a head and the largest allowed length. A 100000000-byte package must not reserve
    // its whole size up front, as the capacity check shows.
    cPkg.init(" 100000000", 100000000);
    EXPECT_EQ(cPkg.getNeedDataLen(), 100000000);
    EXPECT_EQ(cPkg.addData("0123456789", 10), 10);
    EXPECT_EQ(cPkg.getNeedDataLen(), 99999990);
    EXPECT_LT(cPkg.getBufferCapacity(), 1024 * 1024);

    QByteArray baChunk(1024 * 1024, 'c');
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cPkg.addData(baChunk.constData(), baChunk.size()), baChunk.size());
    }
    // After 10 + 4 MiB payload bytes, the lower bound also leaves room for the 10-byte head. The
    // upper bound keeps the growth far below the announced 100 MB.
    EXPECT_GE(cPkg.getBufferCapacity(), 4 * 1024 * 1024 + 20);
    EXPECT_LT(cPkg.getBufferCapacity(), 16 * 1024 * 1024);
}

TEST(RecvPackageTest, BytesOutliveTheBufferGrowingAndTheBufferIsHandedBack)
{
    // From the heap into pages of its own, then moved as it grows.
    const int nLength = 5 * 1024 * 1024 + 3;
    const QByteArray baBytes = patternBytes(nLength);
    RecvPackage cPkg(QByteArray(10, '\0').constData());
    // The head is the length right-justified to ten places, as a sender writes it.
    cPkg.init(QByteArray::number(nLength).rightJustified(10, ' ').constData(), 100000000);
    // Uneven piece sizes, cycled and clipped to what is left, make the buffer's growth steps fall
    // at different offsets.
    const int anPieces[] = {1, 4000, 70000, 300000, 1024 * 1024, 65536};
    for (int nDone = 0, i = 0; nDone < nLength; ++i)
    {
        nDone += cPkg.addData(baBytes.constData() + nDone, qMin(anPieces[i % 6], nLength - nDone));
    }
    EXPECT_EQ(cPkg.getNeedDataLen(), 0);
    EXPECT_FALSE(cPkg.isLost());
    EXPECT_EQ(QByteArray(cPkg.getHead(), 10), QByteArray::number(nLength).rightJustified(10, ' '));
    EXPECT_TRUE(QByteArray::fromRawData(cPkg.getPackageData(), nLength) == baBytes);
    cPkg.clear();
    // clear() gives the storage back: the capacity returns to 0.
    EXPECT_EQ(cPkg.getBufferCapacity(), 0);
}

// A package too large for the heap gets pages at once: its first bytes have
// nothing to be copied from.
TEST(PackageBufferTest, FirstStorageBeyondTheHeapLimitStartsEmpty)
{
    PackageBuffer cBuffer;
    // Ten bytes written after a first reserve beyond s_nHeapLimit must survive a second, larger
    // reserve.
    ASSERT_TRUE(cBuffer.reserve(PackageBuffer::s_nHeapLimit + 10, 10));
    EXPECT_GE(cBuffer.capacity(), PackageBuffer::s_nHeapLimit + 10);
    std::memcpy(cBuffer.data(), "0123456789", 10);
    ASSERT_TRUE(cBuffer.reserve(4 * PackageBuffer::s_nHeapLimit, 10));
    EXPECT_EQ(QByteArray(cBuffer.data(), 10), QByteArray("0123456789"));
}

TEST(RecvPackageTest, LengthFieldReadsLikeAtoi)
{
    struct Case
    {
        const char* pchHead;
        int nLength;
    };
    // Leading spaces and a sign are accepted, and reading stops at the first non-digit. No digits
    // gives 0, and 9999999999 is clamped to the int maximum, 2147483647.
    const Case acCases[] = {
        {"        30", 30}, {"30        ", 30}, {"  +42abcde", 42}, {"       -12", -12},
        {"abcdefghij", 0},  {"          ", 0},  {"9999999999", 2147483647}, {"-999999999", -999999999},
    };
    for (const Case& cCase : acCases)
    {
        EXPECT_EQ(RecvPackage::parseLength(cCase.pchHead), cCase.nLength) << cCase.pchHead;
    }
}

TEST(RecvPackageTest, OverLimitAndNegativeLengthsGetNoBuffer)
{
    RecvPackage cPkg(QByteArray(10, '\0').constData());
    // 2000000000 is above the 100000000 limit and -5 is negative. Neither gets more than a small
    // buffer, and no data is taken.
    cPkg.init("2000000000", 100000000);
    EXPECT_LT(cPkg.getBufferCapacity(), 64);
    cPkg.init("        -5", 100000000);
    EXPECT_LT(cPkg.getBufferCapacity(), 64);
    EXPECT_EQ(cPkg.addData("abc", 3), 0);
}

TEST(SendPackageTest, Layout)
{
    // 35 is the 30-byte name field plus 5 payload bytes, right-justified in ten places. The 7-byte
    // "GetFile" is padded with 23 zeros.
    SendPackage cPkg(QStringLiteral("GetFile"), "hello", 5);
    QByteArray baPkg(cPkg.getPackage(), cPkg.getPackageLen());
    EXPECT_EQ(baPkg, QByteArray("        35GetFile") + QByteArray(23, '\0') + "hello");

    SendPackage cEmpty(QStringLiteral("LockOK"), nullptr, 0);
    EXPECT_EQ(QByteArray(cEmpty.getPackage(), cEmpty.getPackageLen()),
              QByteArray("        30LockOK") + QByteArray(24, '\0'));

    // A name over 30 bytes keeps only its first 30, giving 10 + 30 + 1 = 41 bytes.
    SendPackage cLong(QStringLiteral("A_reply_name_longer_than_thirty_bytes"), "x", 1);
    QByteArray baLong(cLong.getPackage(), cLong.getPackageLen());
    EXPECT_EQ(baLong.size(), 41);
    EXPECT_EQ(baLong.mid(10, 30), QByteArray("A_reply_name_longer_than_thirt"));
    EXPECT_EQ(baLong.mid(40), QByteArray("x"));
}

TEST(TcpServerStartTest, OnlyAValidLocalAddressListens)
{
    QCoreApplication* pcApp = QCoreApplication::instance();
    // An application object is made only when none exists, and the unique_ptr destroys only that
    // one. argc and argv are static because Qt keeps referring to them.
    static int s_nArgc = 1;
    static char s_achName[] = "DeviceServerTest";
    static char* s_apchArgv[] = {s_achName, nullptr};
    std::unique_ptr<QCoreApplication> pcOwnApp(pcApp ? nullptr : new QCoreApplication(s_nArgc, s_apchArgv));
    CommandParser cParser(QStringLiteral("/nonexistent/FileData/"));
    TcpServer* pcServer = TcpServer::getInstance(&cParser);
    ASSERT_NE(pcServer, nullptr);
    EXPECT_EQ(TcpServer::getInstance(nullptr), pcServer);
    for (const char* pchIP : {"", "not-an-address", "999.1.1.1", "192.0.2.1"})
    {
        EXPECT_FALSE(pcServer->start(QString::fromLatin1(pchIP), 0)) << pchIP;
        EXPECT_FALSE(pcServer->isListening());
        EXPECT_FALSE(pcServer->getLastError().isEmpty());
    }
    EXPECT_TRUE(pcServer->start(QStringLiteral("127.0.0.1"), 0));
    EXPECT_EQ(pcServer->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    // After destroyInstance the singleton lookup returns null.
    TcpServer::destroyInstance();
    EXPECT_EQ(TcpServer::getInstance(nullptr), nullptr);
    delete pcServer;
}
