// Many hosts at once: every reply arrives, in order, memory stays bounded.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "CmdQueue.h"
#include "TestServer.h"

// Fifty threads each open their own connection to one in-process server and run fifty windows, one
// write per window, then read that window's replies. Shared atomics count replies and faults, and
// a thread that cannot connect, send or read counts a fault and stops at once. After all threads
// are joined, the test checks the reply total, a one-minute limit, that the server dropped every
// connection, that the mailbox is empty and that memory growth stayed below a bound. It ends by
// proving that a fresh connection is still answered.
TEST(DeviceServerLoadTest, FiftyConnectionsThousandCommandsEach)
{
    const int nConnections = 50;
    // Each window sends five triples (CheckConnection, ExtCmd_Add, NoSuchCommand) and then five
    // ExtCmd_Get. Adds answer nothing, so 5 × 2 + 5 = 15 replies come back.
    const int nWindows = 50;   // 20 commands a window, 15 of them answered
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    // The mailbox is a process-wide singleton: texts left by an earlier test would be fetched here
    // and would break the empty-queue check at the end.
    CmdQueue::getInstance()->clear();
    TestServer cServer(cDir.path() + "/FileData/");
    ASSERT_NE(cServer.port(), 0);
    long nRssBefore = residentKiB();

    QElapsedTimer cTimer;
    cTimer.start();
    std::atomic<int> nReplies(0);
    std::atomic<int> nFaults(0);
    std::vector<std::thread> vecThreads;
    for (int c = 0; c < nConnections; ++c)
    {
        vecThreads.emplace_back([&, c]() {
            TestClient cClient;
            if (!cClient.connectTo(cServer.port()))
            {
                ++nFaults;
                return;
            }
            // Every connection uses its own mailbox number, 1000 + c. Each Get can then only
            // return this thread's own next text.
            QByteArray baMailbox = QByteArray::number(1000 + c);
            for (int w = 0; w < nWindows; ++w)
            {
                QByteArray baBytes;
                for (int i = 0; i < 5; ++i)
                {
                    baBytes += TestClient::package("CheckConnection");
                    // Texts are numbered across the whole run as w*5+i. For example, window 3 with
                    // i 2 gives m17, so a text from another window or out of order fails the
                    // payload check.
                    baBytes += TestClient::package("ExtCmd_Add " + baMailbox + " 0",
                                                   "m" + QByteArray::number(w * 5 + i));
                    baBytes += TestClient::package("NoSuchCommand");
                }
                for (int i = 0; i < 5; ++i)
                {
                    baBytes += TestClient::package("ExtCmd_Get " + baMailbox);
                }
                if (!cClient.send(baBytes))
                {
                    ++nFaults;
                    return;
                }
                for (int i = 0; i < 15; ++i)
                {
                    Reply cReply;
                    if (!cClient.readReply(&cReply, 30000))
                    {
                        ++nFaults;
                        return;
                    }
                    ++nReplies;
                    QByteArray baWant;
                    if (i < 10)
                    {
                        baWant = i % 2 == 0 ? "CheckConnectionOK" : "InvalidCommand";
                    }
                    else
                    {
                        baWant = "ExtCmd_Response";
                        // Reply i (10 to 14) answers the (i-10)th Get and must carry the text
                        // added in that place. For example, w=2 and i=12 expect m12.
                        if (cReply.baPayload != "m" + QByteArray::number(w * 5 + i - 10))
                        {
                            ++nFaults;
                        }
                    }
                    if (cReply.baName != baWant)
                    {
                        ++nFaults;
                    }
                }
            }
            cClient.disconnect();
        });
    }
    for (std::thread& cThread : vecThreads)
    {
        cThread.join();
    }
    qint64 nElapsed = cTimer.elapsed();

    EXPECT_EQ(nFaults.load(), 0);
    // 50 × 50 × 15 = 37500. A thread that stopped early leaves this short as well as raising
    // nFaults.
    EXPECT_EQ(nReplies.load(), nConnections * nWindows * 15);
    EXPECT_LT(nElapsed, 60000);
    // Disconnects reach the server asynchronously, so the client count is polled for up to ten
    // seconds.
    EXPECT_TRUE(cServer.waitForClientCount(0, 10000));
    EXPECT_EQ(CmdQueue::getInstance()->getCount(), 0);
    long nRssAfter = residentKiB();
    // The bound is 200 × 1024 KiB, that is 200 MiB of resident growth.
    EXPECT_LT(nRssAfter - nRssBefore, 200 * 1024) << "RSS " << nRssBefore << " -> " << nRssAfter << " KiB";

    // The server still serves.
    TestClient cLast;
    ASSERT_TRUE(cLast.connectTo(cServer.port()));
    EXPECT_EQ(cLast.call("CheckConnection").baName, QByteArray("CheckConnectionOK"));
    cLast.disconnect();
}
