// The mailbox: order, expiry, bound and texts, over the network and direct.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include "CmdQueue.h"
#include "TestServer.h"

namespace
{
// Tests the numbered mailbox behind ExtCmd_Add and ExtCmd_Get. A fixture starts a fresh server and
// connects two clients: a host that only adds and a peer that only fetches, so every text also
// crosses connections. The CmdQueue tests call the singleton directly. They check its bound in
// entries and in characters, how fetches and expiry give room back, and that a fetch removes
// expired texts of its number. Every test clears the queue first, because the singleton outlives
// each server.
class MailboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CmdQueue::getInstance()->clear();
        ASSERT_TRUE(m_cDir.isValid());
        m_pcServer.reset(new TestServer(m_cDir.path() + "/FileData/"));
        ASSERT_TRUE(m_cHost.connectTo(m_pcServer->port()));
        ASSERT_TRUE(m_cPeer.connectTo(m_pcServer->port()));
    }
    void TearDown() override
    {
        m_cHost.disconnect();
        m_cPeer.disconnect();
        m_pcServer.reset();
    }
    // Sends without reading, since ExtCmd_Add produces no reply that could be read.
    void add(const QByteArray& baName, const QByteArray& baText)
    {
        ASSERT_TRUE(m_cHost.send(TestClient::package(baName, baText)));
    }
    // An empty or unknown mailbox still answers ExtCmd_Response, with an empty payload, as the
    // fetches of 3 after two texts and of 99 show.
    QByteArray get(int nNumber)
    {
        Reply cReply = m_cPeer.call("ExtCmd_Get " + QByteArray::number(nNumber));
        EXPECT_EQ(cReply.baName, QByteArray("ExtCmd_Response"));
        return cReply.baPayload;
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<TestServer> m_pcServer;
    TestClient m_cHost;
    TestClient m_cPeer;
};
}

TEST_F(MailboxTest, TextsComeBackInOrderOnAnyConnection)
{
    add("ExtCmd_Add 3 0", "first");
    add("ExtCmd_Add 3 0", "second");
    add("ExtCmd_Add 4 0", "other number");
    // The host's adds have no reply: a round trip on its connection makes
    // sure they ran before the peer fetches.
    ASSERT_EQ(m_cHost.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    EXPECT_EQ(get(3), QByteArray("first"));
    EXPECT_EQ(get(3), QByteArray("second"));
    // A fetched text is gone: the third fetch finds mailbox 3 empty.
    EXPECT_EQ(get(3), QByteArray());
    EXPECT_EQ(get(4), QByteArray("other number"));
    EXPECT_EQ(get(99), QByteArray());
}

TEST_F(MailboxTest, NumbersThatAreNoNumbersReadZero)
{
    // Both "x" and "zero" read as number 0, so a text added under one is fetched under the other.
    add("ExtCmd_Add x 0", "under zero");
    ASSERT_EQ(m_cHost.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    Reply cReply = m_cPeer.call("ExtCmd_Get zero");
    EXPECT_EQ(cReply.baPayload, QByteArray("under zero"));
}

TEST_F(MailboxTest, ExpiredTextsArePassedOver)
{
    // The second number is a lifetime in ms. 200 has passed after the 600 ms sleep, while the
    // texts given 0 and 60000 are still fetched, in order.
    add("ExtCmd_Add 5 200", "expires");
    add("ExtCmd_Add 5 0", "stays");
    add("ExtCmd_Add 5 60000", "long");
    ASSERT_EQ(m_cHost.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    QThread::msleep(600);
    EXPECT_EQ(get(5), QByteArray("stays"));
    EXPECT_EQ(get(5), QByteArray("long"));
    // The fetch that returned "stays" also removed the expired text before it, so nothing is left.
    EXPECT_EQ(CmdQueue::getInstance()->getCount(), 0);
}

TEST_F(MailboxTest, TextsAreUtf8AndEndAtTheirFirstZeroByte)
{
    QByteArray baText = QString::fromUtf8("检测结果: OK ✓ ÄÖÜ").toUtf8();
    add("ExtCmd_Add 6 0", baText);
    // Everything from the first zero byte on is not kept, so only "cut here" comes back.
    add("ExtCmd_Add 6 0", QByteArray("cut here") + '\0' + "lost");
    ASSERT_EQ(m_cHost.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    EXPECT_EQ(get(6), baText);
    EXPECT_EQ(get(6), QByteArray("cut here"));
}

TEST(CmdQueueTest, BoundedAndFreedByExpiry)
{
    CmdQueue* pcQueue = CmdQueue::getInstance();
    pcQueue->clear();
    QString strText = QStringLiteral("t");
    // Fills the queue to ten short of s_nMaxEntries with lasting texts spread over numbers 0 to 6.
    // It then adds ten under number 100 that expire after 50 ms, which reaches the bound exactly,
    // so one more push is refused.
    for (int i = 0; i < CmdQueue::s_nMaxEntries - 10; ++i)
    {
        ASSERT_TRUE(pcQueue->pushString(strText, i % 7, 0));
    }
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(pcQueue->pushString(strText, 100, 50));
    }
    EXPECT_FALSE(pcQueue->pushString(strText, 1, 0));
    EXPECT_EQ(pcQueue->getCount(), CmdQueue::s_nMaxEntries);

    // Once the ten have expired, a push finds room again.
    QThread::msleep(200);
    QString strNew = QStringLiteral("new");
    EXPECT_TRUE(pcQueue->pushString(strNew, 100, 0));
    // The push first removed the ten expired entries and then added one: s_nMaxEntries - 10 + 1 =
    // s_nMaxEntries - 9.
    EXPECT_EQ(pcQueue->getCount(), CmdQueue::s_nMaxEntries - 9);
    EXPECT_EQ(pcQueue->popString(100), strNew);

    // A fetch frees a place.
    EXPECT_EQ(pcQueue->popString(0), strText);
    EXPECT_TRUE(pcQueue->pushString(strNew, 1, 0));
}

TEST(CmdQueueTest, BoundedInCharactersToo)
{
    // A package may carry 100 MB: a thousand of them must not be kept.
    CmdQueue* pcQueue = CmdQueue::getInstance();
    pcQueue->clear();
    // Four texts of a quarter of s_nMaxChars each fill the character bound exactly, so even a
    // single further character is refused.
    QString strBig(static_cast<int>(CmdQueue::s_nMaxChars / 4), QLatin1Char('x'));
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(pcQueue->pushString(strBig, 1, 0));
    }
    QString strOne = QStringLiteral("y");
    EXPECT_FALSE(pcQueue->pushString(strOne, 2, 0));
    QString strTooLong(static_cast<int>(CmdQueue::s_nMaxChars + 1), QLatin1Char('z'));
    pcQueue->clear();
    // A text over the bound on its own is refused even into an empty queue.
    EXPECT_FALSE(pcQueue->pushString(strTooLong, 2, 0));
    strTooLong.clear();

    // Fetched and expired texts give their room back.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(pcQueue->pushString(strBig, 1, 0));
    }
    ASSERT_TRUE(pcQueue->pushString(strBig, 3, 50));
    EXPECT_FALSE(pcQueue->pushString(strOne, 2, 0));
    // Fetching one of the three lasting quarters frees room that the one-character text then
    // takes. After the sleep, the expired quarter under number 3 gives its room to a new big text,
    // leaving two quarters, "y" and the new one: 4 entries.
    EXPECT_EQ(pcQueue->popString(1).size(), strBig.size());
    EXPECT_TRUE(pcQueue->pushString(strOne, 2, 0));
    QThread::msleep(200);
    EXPECT_TRUE(pcQueue->pushString(strBig, 4, 0));
    EXPECT_EQ(pcQueue->getCount(), 4);
    pcQueue->clear();
}

TEST(CmdQueueTest, FetchDropsEveryExpiredTextOfItsNumber)
{
    CmdQueue* pcQueue = CmdQueue::getInstance();
    pcQueue->clear();
    QString strA = QStringLiteral("a"), strB = QStringLiteral("b"), strC = QStringLiteral("c");
    pcQueue->pushString(strA, 8, 0);
    pcQueue->pushString(strB, 8, 30);
    pcQueue->pushString(strC, 8, 0);
    QThread::msleep(100);
    EXPECT_EQ(pcQueue->popString(8), strA);
    // Fetching "a" also removed the expired "b" behind it, so only "c" is still counted.
    EXPECT_EQ(pcQueue->getCount(), 1);
    EXPECT_EQ(pcQueue->popString(8), strC);
    EXPECT_EQ(pcQueue->popString(8), QString());
}
