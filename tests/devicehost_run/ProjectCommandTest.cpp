// The project commands against a running program: run reports, missing and
// refused paths, continuous runs with "Running.txt", end reports after the
// connection has gone, and runs of several connections at once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "HostRunUtil.h"

namespace
{

QByteArray u8(const char* pchText)
{
    return QByteArray(pchText);
}

// Fixture for the project-command tests. Each test first calls startProgram with an address index
// of its own (10 to 15), so that no two test programs share an address on port 9090. TearDown
// closes the client before it stops the program.
class ProjectCommands : public ::testing::Test
{
protected:
    void startProgram(bool bAutoRun, int nAddress)
    {
        // The program is owned here and stays null until this call. The true/false flag picks the
        // auto-run program or the plain device host, which are the two programs the other tests
        // compare.
        m_pcProgram.reset(new HostProgram(bAutoRun));
        ASSERT_TRUE(m_pcProgram->isValid());
        m_strIP = testAddress(nAddress);
        ASSERT_TRUE(m_pcProgram->start({m_strIP})) << m_pcProgram->err().constData();
        ASSERT_TRUE(m_cClient.connectTo(m_strIP));
    }
    // When a test never reached startProgram, m_pcProgram is null; then only the client is closed
    // and no exit code is checked.
    void TearDown() override
    {
        m_cClient.close();
        if (m_pcProgram)
        {
            EXPECT_EQ(0, m_pcProgram->stop()) << m_pcProgram->err().constData();
        }
    }
    // strRel is taken relative to the FileData area. The project holds one task named "t" with the
    // given step items. An empty strItems gives a project without steps, whose single run only
    // returns the messages still queued.
    void writeProject(const QString& strRel, const QString& strItems)
    {
        ASSERT_TRUE(m_pcProgram->writeFile(QStringLiteral("FileData/") + strRel,
                                           taskBlock(QStringLiteral("t"), testSourceConfig(), strItems).toUtf8()));
    }
    // Joins name and payload with ':' so that one comparison checks both. For example, a run that
    // leaves nothing in the queues gives "ExecuteLumoOnceOK:".
    QByteArray runOnce(const QByteArray& baRel)
    {
        const Reply cReply = m_cClient.call("ExecuteLumoOnce", baRel);
        return cReply.m_baName + ":" + cReply.m_baPayload;
    }

    std::unique_ptr<HostProgram> m_pcProgram;
    QString m_strIP;
    HostClient m_cClient;
};

} // namespace

TEST_F(ProjectCommands, RunOnceReportsMessagesThenErrors)
{
    startProgram(false, 10);
    writeProject(QStringLiteral("two/p.lumo"), printStep(QStringLiteral("a"), QStringLiteral("一")) +
                                                   printStep(QStringLiteral("b"), QStringLiteral("two")) +
                                                   failStep(QStringLiteral("c"), QStringLiteral("bad")));
    // Messages come in step order, and the failing step's error follows them in the same report.
    EXPECT_EQ(u8("ExecuteLumoOnceOK:<Msg>一</Msg><Msg>two</Msg><Err>算法\"c\"出错, 错误信息:bad</Err>"),
              runOnce("two/p.lumo"));

    // Nothing left: an empty report.
    writeProject(QStringLiteral("quiet.lumo"), QString());
    EXPECT_EQ(u8("ExecuteLumoOnceOK:"), runOnce("quiet.lumo"));
}

TEST_F(ProjectCommands, ProjectsThatCannotBeOpened)
{
    startProgram(false, 11);
    ASSERT_TRUE(m_pcProgram->writeFile(QStringLiteral("outside.lumo"),
                                       taskBlock(QStringLiteral("o"), testSourceConfig(), QString()).toUtf8()));
    // The file exists but has a head and no end, so it gets "invalid project file." rather than
    // the missing-file reply.
    ASSERT_TRUE(m_pcProgram->writeFile(QStringLiteral("FileData/sub/broken.lumo"), "<=TaskInfo=> no end"));
    // A link inside the area that leads out of it.
    ASSERT_TRUE(QFile::link(m_pcProgram->dir() + QStringLiteral("/outside.lumo"),
                            m_pcProgram->fileData() + QStringLiteral("escape.lumo")));
    const struct
    {
        const char* pchPath;
        const char* pchError;
    } astCases[] = {
        {"missing.lumo", "File is not exists."},
        {"../outside.lumo", "File is not exists."},
        {"escape.lumo", "File is not exists."},
        {"", "File is not exists."},
        {"sub", "File is not exists."},
        {"sub/broken.lumo", "invalid project file."},
    };
    // Every path must be refused the same way by the single run and by the continuous run.
    for (const auto& stCase : astCases)
    {
        const Reply cOnce = m_cClient.call("ExecuteLumoOnce", stCase.pchPath);
        EXPECT_EQ(u8("ExecuteLumoOnceNG"), cOnce.m_baName) << stCase.pchPath;
        EXPECT_EQ(u8(stCase.pchError), cOnce.m_baPayload) << stCase.pchPath;
        const Reply cRun = m_cClient.call("ExecuteLumo", stCase.pchPath);
        EXPECT_EQ(u8("ExecuteLumoNG"), cRun.m_baName) << stCase.pchPath;
        EXPECT_EQ(u8(stCase.pchError), cRun.m_baPayload) << stCase.pchPath;
    }
}

TEST_F(ProjectCommands, RunningProjectIsRecordedUntilStopped)
{
    startProgram(true, 12);
    writeProject(QStringLiteral("line1/prog.lumo"), printStep(QStringLiteral("s"), QStringLiteral("one")));
    writeProject(QStringLiteral("prog.lumo"), printStep(QStringLiteral("s"), QStringLiteral("two")));
    writeProject(QStringLiteral("empty.lumo"), QString());

    EXPECT_EQ(u8("ExecuteLumoOK"), m_cClient.call("ExecuteLumo", "line1/prog.lumo").m_baName);
    // Running.txt holds the directory of the running project relative to FileData. Here that is
    // "line1"; a project at the top level gives "." (see below).
    EXPECT_EQ(u8("line1"), m_pcProgram->readFile(QStringLiteral("FileData/Running.txt")));
    // A failed start keeps the record, and the tasks go on.
    EXPECT_EQ(u8("ExecuteLumoNG"), m_cClient.call("ExecuteLumo", "nothing.lumo").m_baName);
    EXPECT_EQ(u8("line1"), m_pcProgram->readFile(QStringLiteral("FileData/Running.txt")));
    // Gives the continuous task time for more than ten cycles, so the queue's limit of ten
    // messages is reached.
    QThread::msleep(300);
    // The queue keeps the first ten messages; a single run takes them out.
    EXPECT_EQ(u8("ExecuteLumoOnceOK:") + u8("<Msg>one</Msg>").repeated(10), runOnce("empty.lumo"));

    EXPECT_EQ(u8("ExecuteLumoOK"), m_cClient.call("ExecuteLumo", "prog.lumo").m_baName);
    EXPECT_EQ(u8("."), m_pcProgram->readFile(QStringLiteral("FileData/Running.txt")));
    QThread::msleep(300);
    // StopLumo ignores its payload. Stopping removes Running.txt but leaves the queued messages
    // for the next single run.
    EXPECT_EQ(u8("StopLumoOK"), m_cClient.call("StopLumo", "ignored").m_baName);
    EXPECT_FALSE(QFileInfo::exists(m_pcProgram->fileData() + QStringLiteral("Running.txt")));
    EXPECT_EQ(u8("ExecuteLumoOnceOK:") + u8("<Msg>two</Msg>").repeated(10), runOnce("empty.lumo"));
}

TEST_F(ProjectCommands, DeviceHostKeepsNoRunningFile)
{
    startProgram(false, 13);
    writeProject(QStringLiteral("line1/prog.lumo"), QString());
    EXPECT_EQ(u8("ExecuteLumoOK"), m_cClient.call("ExecuteLumo", "line1/prog.lumo").m_baName);
    // The program started with false does not write Running.txt, even while a project runs.
    EXPECT_FALSE(QFileInfo::exists(m_pcProgram->fileData() + QStringLiteral("Running.txt")));
    EXPECT_EQ(u8("StopLumoOK"), m_cClient.call("StopLumo").m_baName);
}

TEST_F(ProjectCommands, EndReportsOutliveTheConnection)
{
    startProgram(false, 14);
    // The third cycle fails and ends the task on its worker thread.
    writeProject(QStringLiteral("late.lumo"),
                 stepItem(QStringLiteral("f"), QStringLiteral("<Name>f</Name><FromCall>3</FromCall><Result>late</Result>")));
    writeProject(QStringLiteral("empty.lumo"), QString());
    EXPECT_EQ(u8("ExecuteLumoOK"), m_cClient.call("ExecuteLumo", "late.lumo").m_baName);
    // The connection closes before the failure on the third cycle. The wait of 1000 ms lets that
    // cycle happen, and its error must still reach a later connection.
    m_cClient.close();
    QThread::msleep(1000);

    HostClient cOther;
    ASSERT_TRUE(cOther.connectTo(m_strIP));
    const Reply cReply = cOther.call("ExecuteLumoOnce", "empty.lumo");
    EXPECT_EQ(u8("ExecuteLumoOnceOK"), cReply.m_baName);
    EXPECT_EQ(u8("<Err>算法\"f\"出错, 错误信息:late</Err>"), cReply.m_baPayload);
    cOther.close();
}

TEST_F(ProjectCommands, RunsOfSeveralConnectionsTakeTurns)
{
    startProgram(false, 15);
    // Each step sleeps 100 ms, so runs from the three connections overlap unless the program
    // serves them one after another.
    const char* const apchName[] = {"A", "B", "C"};
    for (const char* pchName : apchName)
    {
        writeProject(QStringLiteral("%1.lumo").arg(QLatin1String(pchName)),
                     stepItem(QStringLiteral("s"), QStringLiteral("<Name>s</Name><SleepMs>100</SleepMs>"
                                                                  "<Result><CMD>print:%1</CMD></Result>")
                                                       .arg(QLatin1String(pchName))));
    }
    // Atomic, since all three threads increment it.
    std::atomic<int> nGood(0);
    std::vector<std::thread> vecThreads;
    for (const char* pchName : apchName)
    {
        // this is captured only to read m_strIP. pchName points to a string literal, so it stays
        // valid in the thread.
        vecThreads.emplace_back([this, pchName, &nGood] {
            HostClient cClient;
            if (!cClient.connectTo(m_strIP))
                return;
            const QByteArray baPath = QByteArray(pchName) + ".lumo";
            const QByteArray baExpected = "<Msg>" + QByteArray(pchName) + "</Msg>";
            for (int i = 0; i < 6; ++i)
            {
                const Reply cReply = cClient.call("ExecuteLumoOnce", baPath);
                // A reply counts only when it carries its own project's single message and nothing
                // from another connection's run. With 3 connections times 6 runs, the total is 18.
                if (cReply.m_baName == "ExecuteLumoOnceOK" && cReply.m_baPayload == baExpected)
                    ++nGood;
            }
            cClient.close();
        });
    }
    for (std::thread& cThread : vecThreads)
        cThread.join();
    EXPECT_EQ(18, nGood.load());
}
