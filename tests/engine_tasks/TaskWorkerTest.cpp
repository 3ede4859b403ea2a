// Started tasks: the worker thread, its end report through the owner's event
// loop, stopping, restarting, deleting, CPU binding and the designer widgets.

#include "TaskTestUtil.h"

#include <sched.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

using namespace tasktest;

namespace {

// Builds the error text the task reports for a failing step. For example, stepError("a", "bad")
// embeds the step name a and the text bad.
QString stepError(const QString& strName, const QString& strText)
{
    return u8("算法\"") + strName + u8("\"出错, 错误信息:") + strText;
}

QString cycles(int nInst)
{
    // Each cycle adds one such entry to the source log, so counting it measures cycles. For
    // example, instance 3 gives "request(3,RGB);".
    return QStringLiteral("request(%1,RGB);").arg(nInst);
}

// Waits without processing events, so a queued end report stays queued.
bool waitQuietly(const std::function<bool()>& fnDone, int nTimeOutMs = 10000)
{
    QElapsedTimer cClock;
    cClock.start();
    while (!fnDone())
    {
        if (cClock.elapsed() > nTimeOutMs)
            return false;
        // Sleeps without touching the event loop, so a report posted to this thread stays queued
        // until a later processEvents call.
        QThread::msleep(2);
    }
    return true;
}

// Removes the task under key 0 before the widgets it points to go.
struct RemoveTaskAtEnd
{
    // A reference to the fixture's pointer, so a manager replaced during the test is still the one
    // used. The object is declared after the widgets, so it is destroyed, and removes the task,
    // before them.
    TaskMgr*& m_rpcMgr;
    ~RemoveTaskAtEnd()
    {
        m_rpcMgr->removeTask(0);
    }
};

void processEventsFor(int nMs)
{
    QElapsedTimer cClock;
    cClock.start();
    // Unlike waitFor, this always runs the full time, so late reports get a chance to arrive. The
    // tests use it to check that no error report comes.
    while (cClock.elapsed() < nMs)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

TEST_F(TaskFixture, WorkerWithoutDataSourceEndsAtOnceAndReports)
{
    // Without a source, the cycle step a never runs; only the end step e does, which the call log
    // shows.
    TaskInfo* pcTask = makeTask({step("a", ""), step("e", "", TaskItem::END_OF_TASK)}, nullptr);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return !errors().isEmpty() && !TaskInfoTestAccess::hasThread(pcTask); }));
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_EQ(QStringList({"No datasource assigned."}), errors());
    EXPECT_EQ(QStringList({"e"}), callLog(pcTask));
}

TEST_F(TaskFixture, SourceThatFailsToStartEndsTheTaskWithItsError)
{
    TaskInfo* pcTask = makeTask({step("a", ""), step("e", "", TaskItem::END_OF_TASK)}, "failstart");
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return !errors().isEmpty() && !TaskInfoTestAccess::hasThread(pcTask); }));
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_EQ(QStringList({"Test source start failed."}), errors());
    // No cycle ran; the end steps ran and the source was stopped.
    EXPECT_EQ(QStringList({"e"}), callLog(pcTask));
    // A failed start still ends with a stop call to the source.
    EXPECT_TRUE(SourceLog::text().contains(QStringLiteral("stop(%1);").arg(nInst)));
}

TEST_F(TaskFixture, SingleRunWithASourceThatFailsToStartReportsItsError)
{
    TaskInfo* pcTask = makeTask({step("a", ""), step("e", "", TaskItem::END_OF_TASK)}, "failstart");
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({"Test source start failed."}), errors());
    EXPECT_EQ(QStringList({"e"}), callLog(pcTask));
}

TEST_F(TaskFixture, RunCountsRestartWithEveryStart)
{
    // Step a may run twice per start. Over at least five cycles it prints "a" exactly twice, and a
    // second start prints twice more, for a total of 4.
    TaskInfo* pcTask = makeTask({step("a", "<CMD>print:a</CMD>", 2), step("b", "")});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    EXPECT_TRUE(pcTask->IsRunning());
    // Waiting for five cycles guarantees that more cycles ran than a's limit of 2.
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 5; }));
    pcTask->stopTask();
    EXPECT_EQ(QStringList({"a", "a"}), prints());

    const int nFirstCycles = SourceLog::count(cycles(nInst));
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= nFirstCycles + 5; }));
    pcTask->stopTask();
    EXPECT_EQ(4, prints().size());
    processEventsFor(200);
    EXPECT_TRUE(errors().isEmpty());
    // One start and one stop per startTask/stopTask pair: 2 each after two runs.
    EXPECT_EQ(2, SourceLog::count(QStringLiteral("start(%1);").arg(nInst)));
    EXPECT_EQ(2, SourceLog::count(QStringLiteral("stop(%1);").arg(nInst)));
}

TEST_F(TaskFixture, StopReturnsAfterEndStepsAndSourceStop)
{
    TaskInfo* pcTask = makeTask({step("a", "", -1, QStringLiteral("<SleepMs>30</SleepMs>")),
                                 step("e", "<CMD>print:end</CMD>", TaskItem::END_OF_TASK)});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 2; }));
    pcTask->stopTask();
    // Everything below was done before stopTask returned.
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_FALSE(TaskInfoTestAccess::hasThread(pcTask));
    EXPECT_TRUE(TaskInfoTestAccess::exited(pcTask));
    EXPECT_EQ(QStringList({"end"}), prints());
    // The log must end with the frame release followed by the source stop, showing the last frame
    // is released before the source stops.
    EXPECT_TRUE(SourceLog::text().endsWith(QStringLiteral("release(%1);stop(%1);").arg(nInst))) << qPrintable(SourceLog::text());
    processEventsFor(200);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(TaskFixture, StopCommandEndsTaskWithoutErrorReport)
{
    // The stop command's text goes to the print callback, not the error one, and step b is never
    // called.
    TaskInfo* pcTask = makeTask({step("a", "<CMD>stop:halt</CMD>"), step("b", "")});
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return !TaskInfoTestAccess::hasThread(pcTask); }));
    EXPECT_FALSE(pcTask->IsRunning());
    processEventsFor(100);
    EXPECT_EQ(QStringList({"halt"}), prints());
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(QStringList({"a"}), callLog(pcTask));
}

struct EndCase
{
    const char* m_pchName;
    QList<TaskItem> m_lstSteps;
    QStringList m_lstErrors;
};

// Lets gtest print an EndCase by its name instead of dumping its bytes.
void PrintTo(const EndCase& cCase, std::ostream* pOut)
{
    *pOut << cCase.m_pchName;
}

class WorkerEndTable : public TaskFixture, public ::testing::WithParamInterface<EndCase>
{
};

// A task that ends by itself: one report, the run's message first.
TEST_P(WorkerEndTable, OneReportPerEnd)
{
    TaskInfo* pcTask = makeTask(GetParam().m_lstSteps);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return !TaskInfoTestAccess::hasThread(pcTask); }));
    processEventsFor(100);
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_EQ(GetParam().m_lstErrors, errors());
}

// When both a cycle step and an end step fail, one report is sent: the two errors joined by a
// newline, the cycle's first. After a stop command, only the end step's error is reported. Unknown
// arithm IDs produce their own message for both steps.
INSTANTIATE_TEST_SUITE_P(
    Worker, WorkerEndTable,
    ::testing::Values(
        EndCase{"StepErrorThenGoodEndStep",
                {step("a", "bad"), step("e", "", TaskItem::END_OF_TASK)},
                {stepError("a", "bad")}},
        EndCase{"StepErrorThenFailingEndStep",
                {step("a", "bad"), step(u8("收尾"), "worse", TaskItem::END_OF_TASK)},
                {stepError("a", "bad") + QLatin1Char('\n') + stepError(u8("收尾"), "worse")}},
        EndCase{"StopCommandThenFailingEndStep",
                {step("a", "<CMD>stop:s</CMD>"), step("e", "worse", TaskItem::END_OF_TASK)},
                {stepError("e", "worse")}},
        EndCase{"UnknownStepThenUnknownEndStep",
                {[] {
                     TaskItem c = step("x", "");
                     c.m_strArithmID = QStringLiteral("Nivo_Gone");
                     return c;
                 }(),
                 [] {
                     TaskItem c = step("y", "", TaskItem::END_OF_TASK);
                     c.m_strArithmID = QStringLiteral("Nivo_Gone");
                     return c;
                 }()},
                {u8("Arithm\"x\"is not existed.\nArithm\"y\"is not existed.")}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.m_pchName); });

TEST_F(TaskFixture, EndStepFailureAfterOutsideStopIsNotReported)
{
    TaskInfo* pcTask = makeTask({step("a", "", -1, QStringLiteral("<SleepMs>10</SleepMs>")),
                                 step("e", "worse", TaskItem::END_OF_TASK)});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 2; }));
    pcTask->stopTask();
    // The end step ran (its call is logged), but a stop from outside reports nothing.
    EXPECT_FALSE(waitFor([&] { return !errors().isEmpty(); }, 500));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_FALSE(pcTask->IsRunning());
}

TEST_F(TaskFixture, StaleEndReportDoesNotResetRestartedTask)
{
    // Declared before cRemove, so it outlives the task that points to it.
    QPushButton cRun;
    RemoveTaskAtEnd cRemove{m_pcMgr};
    TaskInfo* pcTask = makeTask({step("a", "abc")});
    pcTask->addRunTaskButton(&cRun);
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    // Ended by itself; its report waits in the event queue.
    ASSERT_TRUE(waitQuietly([&] { return !pcTask->IsRunning() && TaskInfoTestAccess::exited(pcTask); }));
    EXPECT_TRUE(errors().isEmpty());

    TaskInfoTestAccess::steps(pcTask) = {step("b", "", -1, QStringLiteral("<SleepMs>5</SleepMs>"))};
    // The restart happens before the old report is delivered. Processing it afterwards must
    // neither stop the new run nor reset the button.
    pcTask->startTask();
    ASSERT_TRUE(pcTask->IsRunning());
    processEventsFor(300);
    // The old run's error still reaches the host, but the new run goes on.
    EXPECT_EQ(QStringList({stepError("a", "abc")}), errors());
    EXPECT_TRUE(pcTask->IsRunning());
    EXPECT_TRUE(TaskInfoTestAccess::hasThread(pcTask));
    EXPECT_FALSE(TaskInfoTestAccess::exited(pcTask));
    EXPECT_EQ(u8("停止任务"), cRun.text());
    const int nCycles = SourceLog::count(cycles(nInst));
    // Proves the new run is still cycling, not merely marked as running.
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) > nCycles + 2; }));

    pcTask->stopTask();
    processEventsFor(100);
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_EQ(u8("执行任务"), cRun.text());
    // Only the first run's error is reported; stopping from outside adds none.
    EXPECT_EQ(1, errors().size());
}

TEST_F(TaskFixture, RestartRightAfterSelfEndWorks)
{
    // Restarting while the previous worker may still be sending its report.
    TaskInfo* pcTask = makeTask({step("a", "<CMD>stop:s</CMD>")});
    // Twenty back-to-back restarts, each ending by the stop command, with reports left queued.
    // Each one must print "s" once, giving 20 prints.
    for (int i = 0; i < 20; ++i)
    {
        pcTask->startTask();
        ASSERT_TRUE(waitQuietly([&] { return !pcTask->IsRunning(); }));
    }
    ASSERT_TRUE(waitQuietly([&] { return TaskInfoTestAccess::exited(pcTask); }));
    processEventsFor(200);
    EXPECT_FALSE(TaskInfoTestAccess::hasThread(pcTask));
    EXPECT_EQ(20, prints().size());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(TaskFixture, StartAndSingleRunAreIgnoredWhileRunning)
{
    TaskInfo* pcTask = makeTask({step("a", "", -1, QStringLiteral("<SleepMs>5</SleepMs>"))});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    pcTask->startTask();
    pcTask->runTaskOnce();
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 2; }));
    pcTask->stopTask();
    pcTask->stopTask();
    // The second startTask and runTaskOnce are ignored, and the second stopTask does nothing, so
    // the source was started and stopped once each.
    EXPECT_EQ(1, SourceLog::count(QStringLiteral("start(%1);").arg(nInst)));
    EXPECT_EQ(1, SourceLog::count(QStringLiteral("stop(%1);").arg(nInst)));
}

// Removing, clearing or replacing tasks ends their workers before anything is freed.
class DeleteRunningTask : public TaskFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(DeleteRunningTask, WorkerEndsBeforeTheSourceIsRemoved)
{
    TaskInfo* pcTask = makeTask({step("a", "", -1, QStringLiteral("<SleepMs>20</SleepMs>")),
                                 step("e", "<CMD>print:end</CMD>", TaskItem::END_OF_TASK)});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 2; }));
    // 0 removes the task, 1 clears the manager, 2 loads an empty project, and the default destroys
    // the manager. In every case the worker must run the end step and stop the source before the
    // source is removed.
    switch (GetParam())
    {
    case 0:
        m_pcMgr->removeTask(0);
        break;
    case 1:
        m_pcMgr->clear();
        break;
    case 2:
        m_pcMgr->fromString(QString());
        break;
    default:
        TaskMgr::deleteThis();
        // The fixture's pointer is updated, so getTask and TearDown use the new, empty manager.
        m_pcMgr = TaskMgr::getInstance();
        break;
    }
    EXPECT_EQ(nullptr, m_pcMgr->getTask(0));
    EXPECT_EQ(QStringList({"end"}), prints());
    EXPECT_TRUE(SourceLog::text().endsWith(QStringLiteral("release(%1);stop(%1);remove(%1);").arg(nInst)))
        << qPrintable(SourceLog::text());
    processEventsFor(100);
    EXPECT_TRUE(errors().isEmpty());
}

std::string deleteWayName(const ::testing::TestParamInfo<int>& info)
{
    const char* const apch[] = {"removeTask", "clear", "fromString", "deleteThis"};
    // The index is valid only because the instantiation uses the values 0 to 3.
    return apch[info.param];
}

INSTANTIATE_TEST_SUITE_P(Worker, DeleteRunningTask, ::testing::Values(0, 1, 2, 3), deleteWayName);

TEST_F(TaskFixture, ReadingAProjectIntoARunningTaskStopsItFirst)
{
    TaskInfo* pcTask = makeTask({step("a", "", -1, QStringLiteral("<SleepMs>10</SleepMs>"))});
    const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
    pcTask->startTask();
    ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 2; }));
    // A project with only a task name stops the running task, then replaces the name and empties
    // the steps. The source is removed, as the end of the log shows.
    pcTask->fromString(QStringLiteral("<-TaskName->new</-TaskName->"));
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_TRUE(TaskInfoTestAccess::exited(pcTask));
    EXPECT_EQ(QStringLiteral("new"), pcTask->getName());
    EXPECT_TRUE(pcTask->getTaskItem()->isEmpty());
    EXPECT_TRUE(SourceLog::text().endsWith(QStringLiteral("stop(%1);remove(%1);").arg(nInst)));
}

// CPU binding, seen by the test step through its thread's affinity set.
TEST_F(TaskFixture, WorkerIsBoundToItsCpu)
{
    cpu_set_t cProcess;
    CPU_ZERO(&cProcess);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(cProcess), &cProcess));
    // Needs at least two online CPUs and CPU 1 in the process's affinity set; otherwise the test
    // is skipped.
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2 || !CPU_ISSET(1, &cProcess))
        GTEST_SKIP() << "needs CPU 1";
    long nLowest = 0;
    // Finds the first CPU in the process set. This terminates because CPU 1 is known to be in the
    // set.
    while (!CPU_ISSET(nLowest, &cProcess))
        ++nLowest;
    const long nAll = CPU_COUNT(&cProcess);

    struct
    {
        int m_nKernel;
        std::vector<long> m_vecExpected;
    } const aCase[] = {{1, {1, 1}}, {0, {nAll, nLowest}}, {-1, {nAll, nLowest}}, {1024, {nAll, nLowest}}};
    for (const auto& cCase : aCase)
    {
        SCOPED_TRACE(cCase.m_nKernel);
        // Removes the previous case's task, so makeTask can reuse key 0.
        m_pcMgr->removeTask(0);
        TaskInfo* pcTask = makeTask({step("a", "", 1, QStringLiteral("<Affinity>1</Affinity>"))});
        const int nInst = TaskInfoTestAccess::sourceInstance(pcTask);
        TaskInfoTestAccess::kernel(pcTask) = cCase.m_nKernel;
        pcTask->startTask();
        ASSERT_TRUE(waitFor([&] { return SourceLog::count(cycles(nInst)) >= 2; }));
        pcTask->stopTask();
        EXPECT_EQ(cCase.m_vecExpected, storeLongs(TaskInfoTestAccess::store(pcTask), 901));
    }
}

// The designer's widgets follow the run state when they are attached.
TEST_F(TaskFixture, AttachedWidgetsFollowTheRunState)
{
    QPushButton cRun;
    QPushButton cSource;
    QComboBox cView;
    QComboBox cThread;
    // The flow table starts with no rows and three columns, as the task's fill code expects.
    QTableWidget cTable(0, 3);
    cView.addItems({"0", "1", "2", "3"});
    cThread.addItems({"0", "1", "2", "3"});
    RemoveTaskAtEnd cRemove{m_pcMgr};
    TaskInfo* pcTask = makeTask({step("a", "", -1, QStringLiteral("<SleepMs>5</SleepMs>"))});
    pcTask->addRunTaskButton(&cRun);
    pcTask->addSelectDataSourceButton(&cSource);
    pcTask->addTaskFlowListWidget(&cTable);
    pcTask->addThreadSelectCombo(&cThread);
    pcTask->addViewSelectCombo(&cView);
    QList<QWidget*> lstEdit = {&cSource, &cView, &cThread, &cTable};

    // The first click starts the task: the button shows its running text and every editing widget
    // is disabled. The second click stops the task and restores them.
    pcTask->RunClicked();
    EXPECT_TRUE(pcTask->IsRunning());
    EXPECT_EQ(u8("停止任务"), cRun.text());
    for (QWidget* pcWidget : lstEdit)
        EXPECT_FALSE(pcWidget->isEnabled());

    pcTask->RunClicked();
    EXPECT_FALSE(pcTask->IsRunning());
    EXPECT_EQ(u8("执行任务"), cRun.text());
    for (QWidget* pcWidget : lstEdit)
        EXPECT_TRUE(pcWidget->isEnabled());

    // Ended by itself: reset when the report arrives.
    TaskInfoTestAccess::steps(pcTask) = {step("a", "bad")};
    pcTask->startTask();
    EXPECT_EQ(u8("停止任务"), cRun.text());
    // The task ended by itself. waitFor processes events, so the end report has arrived and reset
    // the button and widgets.
    ASSERT_TRUE(waitFor([&] { return !TaskInfoTestAccess::hasThread(pcTask); }));
    EXPECT_EQ(u8("执行任务"), cRun.text());
    for (QWidget* pcWidget : lstEdit)
        EXPECT_TRUE(pcWidget->isEnabled());
    EXPECT_EQ(QStringList({stepError("a", "bad")}), errors());
}

TEST_F(TaskFixture, ProjectFillsAttachedWidgetsAndDesignerRunWritesStepTimes)
{
    QComboBox cView;
    QComboBox cThread;
    QTableWidget cTable(0, 3);
    cView.addItems({"0", "1", "2", "3"});
    cThread.addItems({"0", "1", "2", "3"});
    RemoveTaskAtEnd cRemove{m_pcMgr};
    TaskInfo* pcTask = makeTask({}, nullptr);
    pcTask->addTaskFlowListWidget(&cTable);
    pcTask->addThreadSelectCombo(&cThread);
    pcTask->addViewSelectCombo(&cView);

    // A second task used only to build a project string with kernel 2, view 3 and three steps.
    // Loading that string fills the attached widgets.
    TaskInfo cSource(QStringLiteral("src"), nullptr);
    TaskInfoTestAccess::kernel(&cSource) = 2;
    TaskInfoTestAccess::view(&cSource) = 3;
    TaskItem cSlow = step("slow", "", 4, QStringLiteral("<SleepMs>40</SleepMs>"));
    cSlow.m_strDescribe = u8("慢步骤");
    TaskInfoTestAccess::steps(&cSource) = {step("a", "<CMD>skip:2</CMD>"), step("b", ""), cSlow};
    pcTask->fromString(cSource.toString());

    EXPECT_EQ(2, cThread.currentIndex());
    EXPECT_EQ(3, cView.currentIndex());
    ASSERT_EQ(3, cTable.rowCount());
    // Column 0 shows the step's description if it has one, otherwise its name; the tooltip keeps
    // the name. Column 1 shows the maximum run count, and column 2 holds a read-only time.
    EXPECT_EQ(QStringLiteral("a"), cTable.item(0, 0)->text());
    EXPECT_EQ(u8("慢步骤"), cTable.item(2, 0)->text());
    EXPECT_EQ(QStringLiteral("slow"), cTable.item(2, 0)->toolTip());
    EXPECT_EQ(QStringLiteral("4"), cTable.item(2, 1)->text());
    EXPECT_FALSE(cTable.item(2, 2)->flags().testFlag(Qt::ItemIsEditable));

    ASSERT_TRUE(TaskInfoTestAccess::setSource(pcTask, sourceConfig("rgb")));
    QString strMsg;
    // Designer-style single run with run counts reset, no start position and a 10 s timeout.
    EXPECT_TRUE(TaskInfoTestAccess::runOnce(pcTask, strMsg, true, -1, 10000));
    // Each time lands in the row of the step that ran.
    EXPECT_FALSE(cTable.item(0, 2)->text().isEmpty());
    // Step b's time cell stays empty after a's skip command, while slow's 40 ms sleep gives a time
    // of at least 40.
    EXPECT_TRUE(cTable.item(1, 2)->text().isEmpty());
    EXPECT_GE(cTable.item(2, 2)->text().toInt(), 40);
}

} // namespace
