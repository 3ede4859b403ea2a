// The editor's test run: real Lua on the task's store and the store's script
// instance, its debug lines and error shown, the browser refreshed; the
// instance is held for the run only, so a task running its script is waited
// for and an instance evicted meanwhile is made again.

#include "ScriptDialogUtil.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace scriptdlg;

namespace
{
class ScriptTestRun : public ScriptDialogFixture
{
protected:
    // A run of the step's script on the store, as a task thread makes it.
    static QString taskRun(StepDataHub* pcRAZ, const QString& strScript)
    {
        ScriptLUA::Use cUse(pcRAZ);
        QString strErr;
        if (!cUse->executeScript(strScript, strErr))
            return strErr;
        return cUse->popReturnMsg();
    }
};
} // namespace

TEST_F(ScriptTestRun, ShowsTheDebugLinesAndListsWhatTheScriptMade)
{
    open(QString());
    EXPECT_EQ(ids(8), QStringList());
    testRun("DebugMessage(\"a\")\nDebugMessage(\"b\")\nnewLongs(5, \"n\", \"d\")\naddLong(5, 3)");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(debugText(), QString("a\nb\n"));
    EXPECT_EQ(ids(8), QStringList({"5"}));
    EXPECT_EQ(m_pDlg->table(8)->item(0, 0)->text(), QString("n"));
    // The debug read-out shows the latest run only.
    testRun("DebugMessage(\"c\")");
    EXPECT_EQ(debugText(), QString("c\n"));
}

TEST_F(ScriptTestRun, AnErrorIsShownWithTheLinesWrittenBeforeIt)
{
    open(QString());
    testRun("DebugMessage(\"before\")\nnewBools(9, \"b\", \"\")\nerror(\"boom\")");
    const QStringList lstSeen = m_cPrompts.take();
    ASSERT_EQ(lstSeen.size(), 1);
    EXPECT_TRUE(lstSeen[0].startsWith("警告/Error: ")) << lstSeen[0].toStdString();
    EXPECT_TRUE(lstSeen[0].endsWith("boom.")) << lstSeen[0].toStdString();
    EXPECT_EQ(debugText(), QString("before\n"));
    EXPECT_EQ(ids(10), QStringList({"9"}));
}

TEST_F(ScriptTestRun, AnEmptyScriptOnlyRefreshesTheBrowser)
{
    open(QString());
    testRun("DebugMessage(\"kept\")");
    m_pcRAZ->getParamPoints(4);
    testRun(QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(debugText(), QString("kept\n"));
    EXPECT_EQ(ids(3), QStringList({"4"}));
}

TEST_F(ScriptTestRun, GlobalsValuesAndTagsStayWithTheStoresInstance)
{
    // A task's run before the editor opens: its global, its debug line.
    EXPECT_EQ(taskRun(m_pcRAZ, "g = 1\nDebugMessage(\"task\")"), QString());
    open(config("x = 1"));
    testRun("g = g + 1\nDebugMessage(tostring(g))\noutputMessage(\"from test\")");
    EXPECT_EQ(debugText(), QString("task\n2\n"));
    press("btnCancel");
    // The next task run sees the test run's global and returns its tag first.
    EXPECT_EQ(taskRun(m_pcRAZ, "g = g * 10\noutputMessage(tostring(g))"),
              QString("<CMD>print:from test</CMD><CMD>print:20</CMD>"));
}

TEST_F(ScriptTestRun, WaitsForATaskRunningTheScript)
{
    open(QString());
    std::promise<void> cStarted;
    std::thread cTask([&] {
        ScriptLUA::Use cUse(m_pcRAZ);
        cStarted.set_value();
        QString strErr;
        cUse->executeScript("sleep(400000)\nx = 42\nDebugMessage(\"task done\")", strErr);
    });
    cStarted.get_future().wait();
    QElapsedTimer cTimer;
    cTimer.start();
    testRun("DebugMessage(tostring(x))");
    const qint64 nWaited = cTimer.elapsed();
    cTask.join();
    EXPECT_EQ(debugText(), QString("task done\n42\n"));
    EXPECT_GE(nWaited, 200);
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

TEST_F(ScriptTestRun, AnInstanceEvictedWhileTheEditorIsOpenIsMadeAgain)
{
    open(QString());
    testRun("g = 5\nDebugMessage(tostring(g))");
    EXPECT_EQ(debugText(), QString("5\n"));
    // Twenty other stores take the twenty instances.
    std::vector<StepDataHub*> vOthers;
    for (int i = 0; i < 20; ++i)
    {
        vOthers.push_back(StepDataHub::newInstance());
        taskRun(vOthers.back(), "y = 1");
    }
    EXPECT_FALSE(ScriptLUA::IsExist(m_pcRAZ));
    testRun("DebugMessage(tostring(g))");
    EXPECT_EQ(debugText(), QString("nil\n"));
    EXPECT_TRUE(ScriptLUA::IsExist(m_pcRAZ));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    for (StepDataHub* pc : vOthers)
    {
        ScriptLUA::destroyInstance(pc);
        StepDataHub::deleteInstance(pc);
    }
}
