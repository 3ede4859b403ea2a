// One run of a task on the caller's thread: run limits, step command tags,
// error texts, end-of-task steps and the designer's time limit.

#include "TaskTestUtil.h"

#include "drawing.h"
#include "globalfunction.h"

using namespace tasktest;

namespace {

// runOnce returns this message when a designer run passes its time limit. The comparison is exact,
// so the text must stay as it is.
const char* const kTimeOut =
    "Execute time out, there is a infinite loop or have a long waiting event, continue to wait?.";

// Error text for a step that fails during a run: the step's name in quotes, then the text it left
// over. For example, stepError("a", "x") gives 算法"a"出错, 错误信息:x.
QString stepError(const char* pchName, const char* pchText)
{
    return u8("算法\"") + u8(pchName) + u8("\"出错, 错误信息:") + u8(pchText);
}

// The English form used for a failing end-of-task step in a single run.
QString endStepError(const char* pchName, const char* pchText)
{
    return u8("Arithm \"") + u8(pchName) + u8("\" error, message:") + u8(pchText);
}

// One table row gives the steps and the expected return value and message. A null m_strMsg skips
// the message check. The row also gives the expected call order, the prints and each step's run
// count afterwards.
struct RunCase
{
    const char* m_pchName;
    QList<TaskItem> m_lstSteps;
    bool m_bResult;
    QString m_strMsg;
    QStringList m_lstCalls;
    QStringList m_lstPrints;
    QList<int> m_lstCounts;
};

// Lets gtest name a row by its name when printing it.
void PrintTo(const RunCase& cCase, std::ostream* pOut)
{
    *pOut << cCase.m_pchName;
}

class RunOnceTable : public TaskFixture, public ::testing::WithParamInterface<RunCase>
{
};

// Runs the task once on the caller's thread outside the designer (false, -1, -1). Outcomes reach
// the caller only through the return value and strMsg, never through the error callback.
TEST_P(RunOnceTable, OneRunOfTheWorker)
{
    const RunCase& cCase = GetParam();
    TaskInfo* pcTask = makeTask(cCase.m_lstSteps);
    // A non-empty start value checks that runOnce clears the message; rows expecting kEmpty depend
    // on this.
    QString strMsg = QStringLiteral("untouched");
    const bool bResult = TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1);
    EXPECT_EQ(cCase.m_bResult, bResult);
    if (!cCase.m_strMsg.isNull())
    {
        EXPECT_EQ(cCase.m_strMsg, strMsg);
    }
    EXPECT_EQ(cCase.m_lstCalls, callLog(pcTask));
    EXPECT_EQ(cCase.m_lstPrints, prints());
    EXPECT_EQ(cCase.m_lstCounts, runCounts(pcTask));
    EXPECT_TRUE(errors().isEmpty());
}

// An empty but non-null string, so a row using it checks that the message was cleared, while
// QString() skips the check.
const QString kEmpty = QStringLiteral("");

// Worked traces: in SkipItemsAddUp, step a at position 0 gets +2 from skip:3 and -1 from SKIP:0,
// then its own +1, reaching 2, so c follows a. In NegativeSkipClampsToFirstStep, b at 1 gets -4
// then +1, reaching -2, which restarts at step 0. b has then hit its limit of 1 and is passed
// over. skip:0 repeats a step until its limit ends it. A stopped or failed run leaves every count
// at 0.
INSTANTIATE_TEST_SUITE_P(
    Runner, RunOnceTable,
    ::testing::Values(
        RunCase{"PlainStepsRunInOrder", {step("a", ""), step("b", "")}, true, QString(), {"a", "b"}, {}, {1, 1}},
        RunCase{"PrintInAnyCase",
                {step("a", "<CMD>PRINT:Hello</CMD>"), step("b", "")},
                true,
                kEmpty,
                {"a", "b"},
                {"Hello"},
                {1, 1}},
        RunCase{"PrintsInOrder",
                {step("a", "<cmd>Print:first</cmd><CMD>print:second</CMD>")},
                true,
                kEmpty,
                {"a"},
                {"first", "second"},
                {1}},
        RunCase{"SkipZeroWithLimitRunsLimitTimes",
                {step("a", "<CMD>skip:0</CMD>", 3), step("b", "")},
                true,
                kEmpty,
                {"a", "a", "a", "b"},
                {},
                {3, 1}},
        RunCase{"NegativeSkipClampsToFirstStep",
                {step("a", ""), step("b", "<CMD>skip:-3</CMD>", 1), step("c", "")},
                true,
                kEmpty,
                {"a", "b", "a", "c"},
                {},
                {2, 1, 1}},
        RunCase{"SkipPastTheEndEndsSuccessfully",
                {step("a", "<CMD>skip:100</CMD>"), step("b", "")},
                true,
                kEmpty,
                {"a"},
                {},
                {1, 0}},
        // Each skip item moves the position by N - 1 before the step's own + 1.
        RunCase{"SkipItemsAddUp",
                {step("a", "<CMD>skip:3</CMD><CMD>SKIP:0</CMD>"), step("b", ""), step("c", ""), step("d", "")},
                true,
                kEmpty,
                {"a", "c", "d"},
                {},
                {1, 0, 1, 1}},
        RunCase{"NonNumericSkipKeepsTheOrder",
                {step("a", "<CMD>skip:two</CMD>"), step("b", "")},
                true,
                kEmpty,
                {"a", "b"},
                {},
                {1, 1}},
        RunCase{"StopPrintsAndEndsWithoutMessage",
                {step("a", "<CMD>print:p</CMD><CMD>Stop:bye</CMD><CMD>print:never</CMD>"), step("b", "")},
                false,
                kEmpty,
                {"a"},
                {"p", "bye"},
                {0, 0}},
        RunCase{"LeftoverTextIsAnError",
                {step(u8("检测"), "<CMD>print:p</CMD>tail"), step("b", "")},
                false,
                stepError("检测", "tail"),
                {u8("检测")},
                {"p"},
                {0, 0}},
        RunCase{"UnknownCommandAloneIsSuccess",
                {step("a", "<CMD>jump:1</CMD>"), step("b", "")},
                true,
                kEmpty,
                {"a", "b"},
                {},
                {1, 1}},
        RunCase{"UnknownCommandEndsReadingAndRestIsError",
                {step("a", "<CMD>jump:1</CMD><CMD>print:x</CMD>")},
                false,
                stepError("a", "<CMD>print:x</CMD>"),
                {"a"},
                {},
                {0}},
        RunCase{"OneCharacterIsAnError", {step("a", "x")}, false, stepError("a", "x"), {"a"}, {}, {0}},
        RunCase{"FourCharactersAreAnError", {step("a", "abcd")}, false, stepError("a", "abcd"), {"a"}, {}, {0}},
        RunCase{"FiveCharactersWithoutCommandAreAnError",
                {step("a", "abcde")},
                false,
                stepError("a", "abcde"),
                {"a"},
                {},
                {0}},
        RunCase{"RunLimitZeroNeverRuns", {step("a", "", 0), step("b", "")}, true, QString(), {"b"}, {}, {0, 1}},
        RunCase{"EndOfTaskStepSkippedInARun",
                {step("a", "", TaskItem::END_OF_TASK), step("b", "")},
                true,
                QString(),
                {"b"},
                {},
                {0, 1}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.m_pchName); });

// An unknown ArithmID ends the run at that step with an error naming it by its ArithmName. Steps
// before it have run, later ones have not.
TEST_F(TaskFixture, UnknownStepIdNamesTheStep)
{
    TaskItem cUnknown = step("x", "");
    cUnknown.m_strArithmID = QStringLiteral("Nivo_NoSuchStep");
    cUnknown.m_strArithmName = u8("未知");
    TaskInfo* pcTask = makeTask({step("a", ""), cUnknown, step("c", "")});
    QString strMsg;
    EXPECT_FALSE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1));
    EXPECT_EQ(u8("Arithm\"未知\"is not existed."), strMsg);
    EXPECT_EQ(QStringList({"a"}), callLog(pcTask));
}

// Without a source, the run fails before any step is called.
TEST_F(TaskFixture, NoDataSourceRunsNoStep)
{
    TaskInfo* pcTask = makeTask({step("a", "")}, nullptr);
    QString strMsg;
    EXPECT_FALSE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1));
    EXPECT_EQ(QStringLiteral("No datasource assigned."), strMsg);
    EXPECT_TRUE(callLog(pcTask).isEmpty());
}

// With the "none" mode no picture arrives. The run still succeeds and calls no step, and the
// source log shows exactly one request and one release for this instance.
TEST_F(TaskFixture, SourceWithoutPictureRunsNoStepAndSucceeds)
{
    TaskInfo* pcTask = makeTask({step("a", "")}, "none");
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    QString strMsg;
    EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1));
    EXPECT_TRUE(strMsg.isEmpty());
    EXPECT_TRUE(callLog(pcTask).isEmpty());
    EXPECT_EQ(QList<int>({0}), runCounts(pcTask));
    EXPECT_EQ(1, SourceLog::count(QStringLiteral("request(%1,RGB);release(%1);").arg(nInst)));
}

// Outside the designer, run counts carry over between runs. Step a with limit 2 runs only in the
// first two runs, b in all three, leaving {2, 3}.
TEST_F(TaskFixture, LimitedStepRunsOnlyWhileBelowItsLimit)
{
    TaskInfo* pcTask = makeTask({step("a", "", 2), step("b", "")});
    QString strMsg;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1));
    EXPECT_EQ(QStringList({"a", "b", "a", "b", "b"}), callLog(pcTask));
    EXPECT_EQ(QList<int>({2, 3}), runCounts(pcTask));
}

// A designer run (true) to position 1 stops after step b, and afterwards every count is back at 0.
// 10000 is the time limit in milliseconds.
TEST_F(TaskFixture, DesignerRunStopsAtPositionAndResetsCounts)
{
    TaskInfo* pcTask = makeTask({step("a", ""), step("b", ""), step("c", "")});
    QString strMsg;
    EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, true, 1, 10000));
    EXPECT_EQ(QStringList({"a", "b"}), callLog(pcTask));
    EXPECT_EQ(QList<int>({0, 0, 0}), runCounts(pcTask));
}

// skip:0 with no limit sends the loop step back to itself forever, so the designer run must end
// with kTimeOut once 10000 ms have passed. It must take at least the limit and finish within 20500
// ms. b is never reached.
TEST_F(TaskFixture, DesignerRunTimesOutInAnEndlessSkipLoop)
{
    TaskInfo* pcTask =
        makeTask({step("loop", "<CMD>skip:0</CMD>", -1, QStringLiteral("<SleepMs>5</SleepMs>")), step("b", "")});
    QString strMsg;
    QElapsedTimer cClock;
    cClock.start();
    EXPECT_FALSE(TaskInfoTestAccess::runOnce(pcTask, strMsg, true, -1, 10000));
    const qint64 nMs = cClock.elapsed();
    EXPECT_EQ(QLatin1String(kTimeOut), strMsg);
    EXPECT_GE(nMs, 10000);
    EXPECT_LT(nMs, 20500);
    EXPECT_EQ(QList<int>({0, 0}), runCounts(pcTask));
    EXPECT_FALSE(callLog(pcTask).contains(QStringLiteral("b")));
}

// Number of jobs waiting in each of the views 0 to 3, which are then emptied.
QList<int> takeViewJobs()
{
    QList<int> lst;
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    for (int nView = 0; nView < 4; ++nView)
    {
        int nJobs = 0;
        GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nView);
        if (pcVDO != nullptr)
        {
            while (Drawing::DrawingOpt* pcDO = pcVDO->popDrawingOpt())
            {
                delete pcDO;
                ++nJobs;
            }
            pcGF->releaseViewDrawOption(nView, pcVDO);
        }
        lst.append(nJobs);
    }
    return lst;
}

// Views 0 to 3 exist. A task view of 7 is clamped to 3 and -2 to 0, the clamped value is written
// back into the task, and the step puts one drawing job into that view.
TEST_F(TaskFixture, DrawingStepDrawsIntoTheClampedView)
{
    for (int nView = 0; nView < 4; ++nView)
        GlobalFunction::getInstance()->addView(nView, 64, 48);
    TaskItem cDraw;
    cDraw.m_strArithmID = QStringLiteral("Nivo_Drawing");
    cDraw.m_strArithmName = u8("绘制对象");
    cDraw.m_strOptionStr = QStringLiteral("<DataType>3</DataType><DataID>5</DataID>");
    TaskInfo* pcTask = makeTask({cDraw});
    QString strMsg;

    TaskInfoTestAccess::view(pcTask) = 7;
    EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1)) << strMsg.toStdString();
    EXPECT_EQ(3, TaskInfoTestAccess::view(pcTask));
    EXPECT_EQ(QList<int>({0, 0, 0, 1}), takeViewJobs());

    TaskInfoTestAccess::view(pcTask) = -2;
    EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1));
    EXPECT_EQ(0, TaskInfoTestAccess::view(pcTask));
    EXPECT_EQ(QList<int>({1, 0, 0, 0}), takeViewJobs());

    // As an end-of-task step it gets no view item: view 0, and the task's view stays.
    TaskInfoTestAccess::steps(pcTask)[0].m_nMaxExeTimes = TaskItem::END_OF_TASK;
    TaskInfoTestAccess::view(pcTask) = 2;
    pcTask->runTaskOnce();
    EXPECT_EQ(2, TaskInfoTestAccess::view(pcTask));
    EXPECT_EQ(QList<int>({1, 0, 0, 0}), takeViewJobs());
    EXPECT_TRUE(errors().isEmpty());
}

// A step other than drawing receives its option string exactly as set, line breaks at both ends
// included, even when a view is set.
TEST_F(TaskFixture, OtherStepsGetTheirConfigUnchanged)
{
    TaskItem cItem = step("a", "", -1, QStringLiteral("\r\n<X>1</X>\n\n"));
    TaskInfo* pcTask = makeTask({cItem});
    TaskInfoTestAccess::view(pcTask) = 2;
    QString strMsg;
    EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, false, -1, -1));
    EXPECT_EQ(QStringList({cItem.m_strOptionStr}), storeStrings(TaskInfoTestAccess::store(pcTask), 903));
}

// Single runs: one run, then the end-of-task steps, errors to the error callback.

TEST_F(TaskFixture, SingleRunRunsEndStepsOnceAfterTheRun)
{
    // End-of-task steps run after the run, in list order, wherever they stand. Step a, limited to
    // 1, runs in both single runs, so the second run reset its count. Each single run starts the
    // source, requests and releases one picture, and stops the source.
    TaskInfo* pcTask = makeTask({step("end1", "<CMD>print:bye</CMD>", TaskItem::END_OF_TASK), step("a", "", 1),
                                 step("end2", "", TaskItem::END_OF_TASK)});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    // Cleared so that the log holds only what the two runs do.
    SourceLog::reset();
    pcTask->runTaskOnce();
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({"a", "end1", "end2", "a", "end1", "end2"}), callLog(pcTask));
    EXPECT_EQ(QStringList({"bye", "bye"}), prints());
    EXPECT_TRUE(errors().isEmpty());
    // End-of-task steps keep their run counts; the limited step was reset by the second run.
    EXPECT_EQ(QList<int>({0, 1, 0}), runCounts(pcTask));
    const QString strOne = QStringLiteral("start(%1);request(%1,RGB);release(%1);stop(%1);").arg(nInst);
    EXPECT_EQ(strOne + strOne, SourceLog::text());
}

TEST_F(TaskFixture, SingleRunEndStepErrorUsesEnglishForm)
{
    TaskInfo* pcTask = makeTask({step("a", ""), step(u8("收尾"), "bad", TaskItem::END_OF_TASK),
                                 step("later", "", TaskItem::END_OF_TASK)});
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({endStepError("收尾", "bad")}), errors());
    // No end-of-task step runs after a failed one.
    EXPECT_EQ(QStringList({"a", u8("收尾")}), callLog(pcTask));
}

TEST_F(TaskFixture, SingleRunReportsRunAndEndStepErrorsInOrder)
{
    // A failed run does not keep the end-of-task steps from running. The run's error is reported
    // first, then the end step's in the English form.
    TaskInfo* pcTask = makeTask({step("a", "oops"), step("e", "worse", TaskItem::END_OF_TASK)});
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({stepError("a", "oops"), endStepError("e", "worse")}), errors());
}

TEST_F(TaskFixture, EndStepReadsOnlyPrints)
{
    // The first item that is not a print ends the reading and is dropped;
    // skip and stop mean nothing at the end of a task.
    TaskInfo* pcTask =
        makeTask({step("e1", "<CMD>print:one</CMD><CMD>stop:gone</CMD>", TaskItem::END_OF_TASK),
                  step("e2", "<CMD>skip:-5</CMD>", TaskItem::END_OF_TASK),
                  step("e3", "<CMD>print:x</CMD><CMD>skip:1</CMD><CMD>print:y</CMD>", TaskItem::END_OF_TASK)});
    pcTask->runTaskOnce();
    // Trace: e1 prints "one", then stop:gone ends its reading and is dropped without error. e2's
    // skip is dropped. e3 prints "x", and skip:1 ends the reading, so the print after it is
    // leftover text and reported.
    EXPECT_EQ(QStringList({"one", "x"}), prints());
    EXPECT_EQ(QStringList({endStepError("e3", "<CMD>print:y</CMD>")}), errors());
    EXPECT_EQ(QStringList({"e1", "e2", "e3"}), callLog(pcTask));
}

TEST_F(TaskFixture, SingleRunUnknownEndStep)
{
    TaskItem cUnknown = step("x", "", TaskItem::END_OF_TASK);
    cUnknown.m_strArithmID = QStringLiteral("Nivo_Gone");
    // An end-of-task step with an unknown ID is reported and no later end-of-task step runs, so
    // neither x nor e is called.
    TaskInfo* pcTask = makeTask({cUnknown, step("e", "", TaskItem::END_OF_TASK)});
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({u8("Arithm\"x\"is not existed.")}), errors());
    EXPECT_TRUE(callLog(pcTask).isEmpty());
}

TEST_F(TaskFixture, SingleRunWithoutDataSourceStillRunsEndSteps)
{
    // With no source the run fails and is reported, but the end-of-task step e still runs, while a
    // does not.
    TaskInfo* pcTask = makeTask({step("a", ""), step("e", "", TaskItem::END_OF_TASK)}, nullptr);
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({"No datasource assigned."}), errors());
    EXPECT_EQ(QStringList({"e"}), callLog(pcTask));
}

} // namespace
