// The output and error queues: what runs put into them, the order and exact
// texts they hand out, the cap of ten, cutting to the caller's buffer, and
// their use from task threads while the host reads.

#include "EmbedTestUtil.h"

#include <cstring>

#include <QSet>

using namespace embedtest;

namespace {

class MessageQueueTest : public EmbedFixture
{
};

// With nothing queued both getters answer -1; filling the buffer with 'Z' shows that they write no
// byte at all, not even a zero terminator.
TEST_F(MessageQueueTest, EmptyQueuesLeaveTheBufferAlone)
{
    char achBuff[16];
    memset(achBuff, 'Z', sizeof achBuff);
    EXPECT_EQ(LumoraEngine::getInstance()->getErrMsg(achBuff, sizeof achBuff), -1);
    EXPECT_EQ(LumoraEngine::getInstance()->getOutputMsg(achBuff, sizeof achBuff), -1);
    for (char ch : achBuff)
        EXPECT_EQ(ch, 'Z');
}

TEST_F(MessageQueueTest, SingleRunQueuesPrintsAndErrorsWithExactTexts)
{
    Task cTask{QStringLiteral("T"), testSource(), {}};
    // Step A prints two messages through its CMD lines and E fails with "boom". Never sits after
    // the failing step, and its print must not appear. L, with a run limit of 999999999, is
    // expected to report its result in the English endStepError form, not the stepError form.
    cTask.m_lstSteps << testStep(QStringLiteral("A"), u8("<CMD>print:first</CMD><CMD>PRINT:第二</CMD>"))
                     << testStep(QStringLiteral("E"), QStringLiteral("boom"))
                     << testStep(QStringLiteral("Never"), QStringLiteral("<CMD>print:not reached</CMD>"))
                     << testStep(QStringLiteral("L"), QStringLiteral("late"), 999999999);
    openProject({cTask});

    LumoraEngine::getInstance()->runAllTasksOnce();

    QList<int> lstOutResults;
    // Prints come out in the order written, converted to the local 8-bit encoding. A result of 1
    // means more messages follow and 0 marks the last, so two messages give {1, 0}.
    EXPECT_EQ(outputs(&lstOutResults), local8List({QStringLiteral("first"), u8("第二")}));
    EXPECT_EQ(lstOutResults, (QList<int>{1, 0}));
    QList<int> lstErrResults;
    EXPECT_EQ(errors(&lstErrResults), local8List({stepError(QStringLiteral("E"), QStringLiteral("boom")),
                                                  endStepError(QStringLiteral("L"), QStringLiteral("late"))}));
    EXPECT_EQ(lstErrResults, (QList<int>{1, 0}));
    // drain appends the -1 from its first call and stops, so once both queues are empty lstAfter
    // collects exactly one -1 per queue.
    QList<int> lstAfter;
    EXPECT_TRUE(outputs(&lstAfter).isEmpty());
    EXPECT_TRUE(errors(&lstAfter).isEmpty());
    EXPECT_EQ(lstAfter, (QList<int>{-1, -1}));
}

TEST_F(MessageQueueTest, EachQueueKeepsTheFirstTenAndDropsTheEleventh)
{
    QList<Task> lstTasks;
    QStringList lstPrints;
    QStringList lstErrors;
    // Eleven tasks each have one step that prints p<i> and fails with e<i>, so one run sends
    // eleven messages to each queue.
    for (int i = 0; i < 11; ++i)
    {
        const QString strNo = QString::number(i);
        Task cTask{QStringLiteral("T") + strNo, testSource(), {}};
        cTask.m_lstSteps << testStep(QStringLiteral("E") + strNo,
                                     QStringLiteral("<CMD>print:p%1</CMD>e%1").arg(i));
        lstTasks << cTask;
        lstPrints << QStringLiteral("p") + strNo;
        lstErrors << stepError(QStringLiteral("E") + strNo, QStringLiteral("e") + strNo);
    }
    openProject(lstTasks);

    LumoraEngine::getInstance()->runAllTasksOnce();

    QList<int> lstResults;
    EXPECT_EQ(outputs(&lstResults), local8List(lstPrints.mid(0, 10)));
    // Only ten come back, and the tenth answers 0. The cap therefore keeps the oldest ten and
    // drops p10, rather than pushing out p0.
    EXPECT_EQ(lstResults, (QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(errors(), local8List(lstErrors.mid(0, 10)));

    // Emptied queues take messages again.
    LumoraEngine::getInstance()->runTaskOnce(10);
    // runTaskOnce(10) runs only the eleventh task. Its messages arrive now, which shows the cap
    // counts queued messages, not messages ever sent.
    EXPECT_EQ(outputs(), local8List({lstPrints.at(10)}));
    EXPECT_EQ(errors(), local8List({lstErrors.at(10)}));
}

// One print message together with the buffer length passed to getOutputMsg for it.
struct CutCase
{
    const char* m_pchMessage;
    int m_nBuffLen;
    // The bytes before the zero byte; null: nothing written.
    const char* m_pchExpected;
    // Number of bytes of m_pchExpected to compare; a zero byte must follow them.
    int m_nExpectedLen;
};

TEST_F(MessageQueueTest, MessagesAreCutToTheBufferAndEndWithAZeroByte)
{
    const QByteArray baChinese = u8("中文").toLocal8Bit();
    // A 20-byte message cut at buffer 8 keeps 7 bytes plus the zero, and at buffer 21 it fits
    // whole with its zero. Buffer 1 holds only the zero; 0 and -5 write nothing. The Chinese text
    // in local 8-bit keeps at most 4 bytes at buffer 5.
    const CutCase acCases[] = {
        {"abcdefghijklmnopqrst", 8, "abcdefg", 7},
        {"abcdefghijklmnopqrst", 20, "abcdefghijklmnopqrs", 19},
        {"abcdefghijklmnopqrst", 21, "abcdefghijklmnopqrst", 20},
        {"xyz", 1, "", 0},
        {"xyz", 0, nullptr, 0},
        {"xyz", -5, nullptr, 0},
        // A cut may fall inside a character.
        {"中文", 5, baChinese.constData(), qMin(4, baChinese.size())},
        {"", 8, "", 0},
        {"tail", 100, "tail", 4},
    };
    const int nCases = sizeof acCases / sizeof acCases[0];
    QString strResult;
    for (const CutCase& cCase : acCases)
        strResult += QStringLiteral("<CMD>print:") + u8(cCase.m_pchMessage) + QStringLiteral("</CMD>");
    // A single step prints every case, so the queue hands them out in the order of acCases.
    Task cTask{QStringLiteral("T"), testSource(), {testStep(QStringLiteral("P"), strResult)}};
    openProject({cTask});
    LumoraEngine::getInstance()->runAllTasksOnce();

    for (int i = 0; i < nCases; ++i)
    {
        const CutCase& cCase = acCases[i];
        SCOPED_TRACE(QStringLiteral("message %1, buffer %2").arg(u8(cCase.m_pchMessage)).arg(cCase.m_nBuffLen).toStdString());
        char achBuff[64];
        memset(achBuff, 'Z', sizeof achBuff);
        const int nResult = LumoraEngine::getInstance()->getOutputMsg(achBuff, cCase.m_nBuffLen);
        // Each call takes one message off the queue even when it writes nothing (length 0 or -5):
        // the result is 1 while later cases remain and 0 for the last.
        EXPECT_EQ(nResult, i + 1 < nCases ? 1 : 0);
        // Index from which the buffer must still hold 'Z'. It stays 0 when nothing may be written,
        // so the whole buffer is checked.
        int nUntouchedFrom = 0;
        if (cCase.m_pchExpected != nullptr)
        {
            EXPECT_EQ(QByteArray(achBuff, cCase.m_nExpectedLen), QByteArray(cCase.m_pchExpected, cCase.m_nExpectedLen));
            EXPECT_EQ(achBuff[cCase.m_nExpectedLen], '\0');
            nUntouchedFrom = cCase.m_nExpectedLen + 1;
        }
        for (int j = nUntouchedFrom; j < static_cast<int>(sizeof achBuff); ++j)
            ASSERT_EQ(achBuff[j], 'Z') << "byte " << j;
    }
    // Nine reads have consumed all nine messages, so the queue is now empty.
    char achBuff[8];
    EXPECT_EQ(LumoraEngine::getInstance()->getOutputMsg(achBuff, sizeof achBuff), -1);
}

TEST_F(MessageQueueTest, TaskThreadsFillTheQueueWhileTheHostReads)
{
    QList<Task> lstTasks;
    QSet<QByteArray> setKnown;
    for (int i = 0; i < 3; ++i)
    {
        const QString strText = QStringLiteral("task %1 says hello from its worker").arg(i);
        lstTasks << Task{QStringLiteral("T%1").arg(i), testSource(),
                         {testStep(QStringLiteral("P"), QStringLiteral("<CMD>print:") + strText + QStringLiteral("</CMD>"))}};
        setKnown.insert(strText.toLocal8Bit());
    }
    openProject(lstTasks);

    LumoraEngine::getInstance()->startAllTasks();
    int nRead = 0;
    QElapsedTimer cClock;
    cClock.start();
    // The host polls for 700 ms without processing events while three tasks run continuously.
    // Every read must be exactly one known message, so a message torn or mixed from two writers
    // fails.
    while (cClock.elapsed() < 700)
    {
        char achBuff[128];
        if (LumoraEngine::getInstance()->getOutputMsg(achBuff, sizeof achBuff) >= 0)
        {
            ASSERT_TRUE(setKnown.contains(QByteArray(achBuff))) << achBuff;
            ++nRead;
        }
    }
    LumoraEngine::getInstance()->stopAllTasks();

    // More than ten reads shows the workers kept refilling the queue while it was drained, beyond
    // one cap's worth.
    EXPECT_GT(nRead, 10);
    const QList<QByteArray> lstRest = outputs();
    // Whatever is left after stopping still obeys the cap of ten.
    EXPECT_LE(lstRest.size(), 10);
    for (const QByteArray& ba : lstRest)
        EXPECT_TRUE(setKnown.contains(ba)) << ba.constData();
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
