// The designer's main window offscreen: project commands, tabs and keys, the
// output line and closing.

#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include "DesignerTestUtil.h"
#include "mainwindow.h"
#include "taskmgr.h"
#include "viewform.h"

namespace {

// Drives the designer's main window offscreen: its menu actions, task tabs, layout combo, output
// line and close. Each test starts with a new shown window and a temporary folder for project
// files, and TearDown clears the TaskMgr singleton before deleting the window, so tasks do not
// carry into the next test. Tasks are added through the name dialog answered by a ModalDriver, and
// file dialogs take paths queued in the PromptRecorder, so each path is queued before the action
// that asks for it. Checks compare tab texts, task names, the title, saved bytes and recorded
// warnings.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary directory writeFile has no folder, so the test stops here.
        ASSERT_TRUE(m_cDir.isValid());
        m_pcWindow = new MainWindow(nullptr);
        m_pcWindow->show();
        m_pcTabs = child<QTabWidget>(m_pcWindow, "tabWidget");
    }
    void TearDown() override
    {
        TaskMgr::getInstance()->clear();
        delete m_pcWindow;
    }

    void trigger(const char* pchAction)
    {
        QAction* pcAction = child<QAction>(m_pcWindow, pchAction);
        // An unknown action name does nothing, so a misspelt name surfaces as a failed expectation
        // later instead of a crash.
        if (pcAction != nullptr)
            pcAction->trigger();
    }
    // Adds a task through the name dialog.
    void addTask(const QString& strName)
    {
        // The driver answers the name dialog with strName and OK while trigger runs; it is
        // destroyed when addTask returns.
        ModalDriver cDriver([strName](QWidget* pcDlg) {
            typeInto(pcDlg, "edtName", strName);
            click(pcDlg, "btnOK");
        });
        trigger("addProcess");
    }
    QString writeFile(const QString& strName, const QByteArray& baData)
    {
        const QString strPath = m_cDir.filePath(strName);
        QFile cFile(strPath);
        // EXPECT rather than ASSERT because the helper returns a value; the path is returned even
        // when the write failed.
        EXPECT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(baData);
        return strPath;
    }
    static QByteArray readFile(const QString& strPath)
    {
        QFile cFile(strPath);
        // A missing or unreadable file reads as an empty array.
        return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
    }
    QStringList tabTexts()
    {
        QStringList lst;
        for (int i = 0; i < m_pcTabs->count(); ++i)
            lst << m_pcTabs->tabText(i);
        return lst;
    }
    QStringList taskNames()
    {
        QStringList lst;
        TaskMgr* pcMgr = TaskMgr::getInstance();
        for (int i = 0; i < pcMgr->getTaskNum(); ++i)
            lst << (pcMgr->getTask(i) != nullptr ? pcMgr->getTask(i)->getName() : QStringLiteral("<none>"));
        return lst;
    }

    QTemporaryDir m_cDir;
    MainWindow* m_pcWindow = nullptr;
    QTabWidget* m_pcTabs = nullptr;
    PromptRecorder m_cPrompts;
};

TEST_F(MainWindowTest, StartsWithTitleFourBlackViewsAndNoTabs)
{
    // A new window has the bare title, no task tabs, four visible view forms each labelled with
    // its 1-based number, and three menus.
    EXPECT_EQ(QStringLiteral("Lumora"), m_pcWindow->windowTitle());
    EXPECT_EQ(0, m_pcTabs->count());
    for (int n = 0; n < 4; ++n)
    {
        ASSERT_NE(nullptr, ViewForm::s_apcViewForms[n]);
        EXPECT_TRUE(ViewForm::s_apcViewForms[n]->isVisibleTo(m_pcWindow));
        EXPECT_EQ(QStringLiteral("视窗%1").arg(n + 1), child<QLabel>(ViewForm::s_apcViewForms[n], "lblName")->text());
    }
    QStringList lstMenus;
    for (QAction* pcAction : m_pcWindow->menuBar()->actions())
        lstMenus << pcAction->text();
    EXPECT_EQ(QStringList({"设定", "处理过程", "视窗"}), lstMenus);
}

TEST_F(MainWindowTest, AddTakesTheNameAndCancelAddsNothing)
{
    {
        // Cancel on the name dialog; the inner block ends this driver before addTask installs its
        // own.
        ModalDriver cDriver([](QWidget* pcDlg) { click(pcDlg, "btnCancel"); });
        trigger("addProcess");
    }
    EXPECT_EQ(0, m_pcTabs->count());
    addTask(QStringLiteral("producer"));
    ASSERT_EQ(1, m_pcTabs->count());
    EXPECT_EQ(QStringList({"producer"}), tabTexts());
    EXPECT_EQ(QStringList({"producer"}), taskNames());
    // The thread combo: entry index = stored binding = CPU bound.
    QComboBox* pcThread = child<QComboBox>(m_pcTabs->widget(0), "cbThread");
    EXPECT_EQ(g_nCPUNumber, pcThread->count());
    EXPECT_EQ(QStringLiteral("自动线程"), pcThread->itemText(0));
    // Entry 1 exists only on machines with more than one CPU, hence the guard.
    if (pcThread->count() > 1)
    {
        EXPECT_EQ(QStringLiteral("绑定线程1"), pcThread->itemText(1));
    }
}

TEST_F(MainWindowTest, NameHoldingAProjectTagIsRefused)
{
    int nStep = 0;
    ModalDriver cDriver([&nStep](QWidget* pcDlg) {
        // First a name that would cut the project, then a plain one.
        typeInto(pcDlg, "edtName", nStep++ == 0 ? QStringLiteral("a</=taskinfo=>b") : QStringLiteral("ok"));
        click(pcDlg, "btnOK");
        if (pcDlg->isVisible())
        {
            // The refused name leaves the dialog open; clearing lumoHandled lets the driver act on
            // it a second time, now typing ok.
            pcDlg->setProperty("lumoHandled", false);
        }
    });
    trigger("addProcess");
    // Only the warning title is checked, not the message text.
    EXPECT_TRUE(m_cPrompts.m_lstSeen.join('\n').contains(QStringLiteral("警告|")));
    EXPECT_EQ(QStringList({"ok"}), taskNames());
}

TEST_F(MainWindowTest, DeletingAMiddleTabMovesTheLaterKeysDown)
{
    addTask("a");
    addTask("b");
    addTask("c");
    m_pcTabs->setCurrentIndex(1);
    // Each queued Yes answers one delete question.
    m_cPrompts.m_lstYes << true;
    trigger("delProcess");
    EXPECT_EQ(QStringList({"a", "c"}), tabTexts());
    EXPECT_EQ(QStringList({"a", "c"}), taskNames());

    // Add never takes a live key.
    addTask("d");
    EXPECT_EQ(QStringList({"a", "c", "d"}), taskNames());
    // Delete hits the task of the current tab.
    m_pcTabs->setCurrentIndex(1);
    m_cPrompts.m_lstYes << true;
    trigger("delProcess");
    EXPECT_EQ(QStringList({"a", "d"}), tabTexts());
    EXPECT_EQ(QStringList({"a", "d"}), taskNames());

    // Start all reaches every task: each one, without a data source, ends
    // with its own report.
    m_cPrompts.m_lstSeen.clear();
    click(m_pcWindow, "btnStartAll");
    // Tasks run off the GUI thread, so the test waits up to five seconds for two reports before
    // counting them.
    EXPECT_TRUE(QTest::qWaitFor([this]() { return m_cPrompts.m_lstSeen.size() >= 2; }, 5000));
    EXPECT_EQ(2, m_cPrompts.m_lstSeen.count(QStringLiteral("警告|No datasource assigned.")));
}

TEST_F(MainWindowTest, DeleteAnsweredNoKeepsTheTask)
{
    addTask("a");
    // No Yes is queued, so the delete question is answered No and task a remains.
    trigger("delProcess");
    EXPECT_EQ(QStringList({"a"}), taskNames());
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("警告|是否确定要删除当前显示的任务.")));
}

TEST_F(MainWindowTest, SaveAsNewOpenRoundTripAndSaveWritesTheSameBytes)
{
    // A config string with an empty line inside: Save must keep it.
    const QString strText = taskBlock("one", testSourceConfig(), {"<A>1</A>\n\n<B>2</B>", "<C>3</C>"}, 0) +
                            taskBlock("two", QString(), {"<D>4</D>"}, 0);
    const QString strSource = writeFile("source.lumo", strText.toUtf8());
    m_cPrompts.m_lstPaths << strSource;
    trigger("openOption");
    EXPECT_EQ(QStringList({"one", "two"}), tabTexts());
    EXPECT_EQ(QStringLiteral("Lumora - ") + strSource, m_pcWindow->windowTitle());
    // Row 0 of the first task's flow shows its step name s0 with the tooltip Answer, and row 1
    // shows -1 in column 1.
    QTableWidget* pcTable = child<QTableWidget>(m_pcTabs->widget(0), "tblTaskFlow");
    ASSERT_EQ(2, pcTable->rowCount());
    EXPECT_EQ(QStringLiteral("s0"), pcTable->item(0, 0)->text());
    EXPECT_EQ(QStringLiteral("Answer"), pcTable->item(0, 0)->toolTip());
    EXPECT_EQ(QStringLiteral("-1"), pcTable->item(1, 1)->text());

    const QString strAs = m_cDir.filePath("as.txt");
    m_cPrompts.m_lstPaths << strAs;
    trigger("saveOptionAs");
    // Save as appends .lumo to a path without it, and the title follows the new path.
    const QString strSaved = strAs + ".lumo";
    EXPECT_EQ(QStringLiteral("Lumora - ") + strSaved, m_pcWindow->windowTitle());
    const QByteArray baAs = readFile(strSaved);
    // The empty line inside a step's config survives saving.
    EXPECT_TRUE(baAs.contains("<A>1</A>\n\n<B>2</B>"));

    // Yes answers New's question; the project empties and the title loses its path.
    m_cPrompts.m_lstYes << true;
    trigger("newOption");
    EXPECT_EQ(0, m_pcTabs->count());
    EXPECT_EQ(0, TaskMgr::getInstance()->getTaskNum());
    EXPECT_EQ(QStringLiteral("Lumora"), m_pcWindow->windowTitle());

    m_cPrompts.m_lstPaths << strSaved;
    trigger("openOption");
    EXPECT_EQ(QStringList({"one", "two"}), tabTexts());
    EXPECT_EQ(2, child<QTableWidget>(m_pcTabs->widget(0), "tblTaskFlow")->rowCount());
    EXPECT_EQ(QStringLiteral("Lumora - ") + strSaved, m_pcWindow->windowTitle());

    // Save over the current file: the question, then the same bytes.
    m_cPrompts.m_lstSeen.clear();
    m_cPrompts.m_lstYes << true;
    trigger("saveOption");
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("警告|是否覆盖当前文件?")));
    // Saving what was just opened from the save-as file writes identical bytes.
    EXPECT_EQ(baAs, readFile(strSaved));
}

TEST_F(MainWindowTest, SaveAppendsTheExtensionUnlessItIsThereInAnyCase)
{
    addTask("a");
    const QString strUpper = m_cDir.filePath("P.LUMO");
    m_cPrompts.m_lstPaths << strUpper;
    trigger("saveOption");
    // A name ending in .LUMO is kept as it is, since the extension check ignores case.
    EXPECT_TRUE(QFile::exists(strUpper));
    EXPECT_FALSE(QFile::exists(strUpper + ".lumo"));
    // Save answered No at the overwrite question asks for a path again.
    const QString strOther = m_cDir.filePath("q.txt");
    // No at the overwrite question leads to a second path request, answered by strOther, which
    // gets .lumo appended.
    m_cPrompts.m_lstYes << false;
    m_cPrompts.m_lstPaths << strOther;
    trigger("saveOption");
    EXPECT_TRUE(QFile::exists(strOther + ".lumo"));
    EXPECT_EQ(QStringLiteral("Lumora - ") + strOther + ".lumo", m_pcWindow->windowTitle());
}

TEST_F(MainWindowTest, OpenReadsUpToTheFirstZeroByte)
{
    QByteArray baData = taskBlock("cut", QString(), {"<A>1</A>"}).toUtf8();
    // Everything after the zero byte, a whole second task included, is ignored on open.
    baData.append('\0');
    baData.append("<=TaskInfo=>\n<-TaskName->after</-TaskName->\n</=TaskInfo=>\n");
    m_cPrompts.m_lstPaths << writeFile("zero.lumo", baData);
    trigger("openOption");
    EXPECT_EQ(QStringList({"cut"}), tabTexts());
}

TEST_F(MainWindowTest, OpenOfANonProjectChangesNothing)
{
    addTask("kept");
    m_cPrompts.m_lstPaths << writeFile("notes.lumo", "just some notes\n");
    trigger("openOption");
    // A file without the project markers is refused with a warning, leaving tabs, tasks and title
    // as they were.
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("警告|无效的项目文件.")));
    EXPECT_EQ(QStringList({"kept"}), tabTexts());
    EXPECT_EQ(QStringList({"kept"}), taskNames());
    EXPECT_EQ(QStringLiteral("Lumora"), m_pcWindow->windowTitle());

    // A path that does not exist gives the open-failed warning instead and again changes no task.
    m_cPrompts.m_lstPaths << m_cDir.filePath("missing.lumo");
    trigger("openOption");
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("警告|打开文件失败.")));
    EXPECT_EQ(QStringList({"kept"}), taskNames());
}

TEST_F(MainWindowTest, AFailedWriteKeepsTheEarlierFilePathAndTitle)
{
    addTask(QString(1000, QLatin1Char('n')));
    const QString strPath = writeFile("old.lumo", taskBlock("old", QString(), {}).toUtf8());
    m_cPrompts.m_lstPaths << strPath;
    trigger("openOption");
    const QByteArray baOld = readFile(strPath);
    // The 4000-character name makes the project text larger than the 1 KiB limit set below.
    addTask(QString(4000, QLatin1Char('x')));
    const QString strTitle = m_pcWindow->windowTitle();

    // Files may not grow beyond 1 KiB for a moment.
    signal(SIGXFSZ, SIG_IGN);
    rlimit cOld;
    getrlimit(RLIMIT_FSIZE, &cOld);
    rlimit cSmall = cOld;
    // Only the soft limit is lowered, and the old limits are restored right after each save so the
    // rest of the run can write files again.
    cSmall.rlim_cur = 1024;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &cSmall));
    m_cPrompts.m_lstYes << true;
    trigger("saveOption");
    setrlimit(RLIMIT_FSIZE, &cOld);

    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("警告|保存文件失败.")));
    // The failed save leaves the earlier file's bytes and the window title untouched.
    EXPECT_EQ(baOld, readFile(strPath));
    EXPECT_EQ(strTitle, m_pcWindow->windowTitle());
    // Save as to another name fails alike and takes neither path nor title.
    m_cPrompts.m_lstPaths << m_cDir.filePath("new.lumo");
    setrlimit(RLIMIT_FSIZE, &cSmall);
    trigger("saveOptionAs");
    setrlimit(RLIMIT_FSIZE, &cOld);
    EXPECT_EQ(strTitle, m_pcWindow->windowTitle());
    // The failed save as leaves no new file behind.
    EXPECT_FALSE(QFile::exists(m_cDir.filePath("new.lumo")));
}

TEST_F(MainWindowTest, LayoutShowsOneViewOrAll)
{
    QComboBox* pcLayout = child<QComboBox>(m_pcWindow, "cbLayout");
    // Index 2 shows only the second view form; index 0 shows all four again.
    pcLayout->setCurrentIndex(2);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(n == 1, ViewForm::s_apcViewForms[n]->isVisibleTo(m_pcWindow)) << n;
    pcLayout->setCurrentIndex(0);
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(ViewForm::s_apcViewForms[n]->isVisibleTo(m_pcWindow)) << n;
}

TEST_F(MainWindowTest, WorkerPrintReachesTheOutputLineOnTheGuiThread)
{
    const QString strPath = writeFile(
        "print.lumo",
        taskBlock("p", testSourceConfig(), {"<Result><CMD>print:hello</CMD></Result><SleepMs>5</SleepMs>"}).toUtf8());
    m_cPrompts.m_lstPaths << strPath;
    trigger("openOption");
    QLabel* pcLabel = child<QLabel>(m_pcWindow, "lblOutputMsg");
    click(m_pcWindow, "btnStartAll");
    EXPECT_TRUE(QTest::qWaitFor([pcLabel]() { return pcLabel->text() == QStringLiteral("hello"); }, 5000));
    // Stop all ends the run and resets the task's run button text.
    click(m_pcWindow, "btnStopAll");
    EXPECT_FALSE(TaskMgr::getInstance()->getTask(0)->IsRunning());
    EXPECT_EQ(QStringLiteral("执行任务"), child<QAbstractButton>(m_pcTabs->widget(0), "btnRunTask")->text());
    click(m_pcWindow, "btnClearMsg");
    EXPECT_TRUE(pcLabel->text().isEmpty());
}

// A long message does not widen the window: the output line shows what
// fits, and the whole message in its tooltip; Clear empties both. A short
// one shows whole.
TEST_F(MainWindowTest, LongMessageLeavesTheWindowsWidth)
{
    // Pending layout events are handled first so the widths measured are settled ones.
    QApplication::processEvents();
    const int nMinWidth = m_pcWindow->minimumSize().width();
    const int nWidth = m_pcWindow->width();
    QLabel* pcLabel = child<QLabel>(m_pcWindow, "lblOutputMsg");
    MainWindow::HavePrintMessage("cycle 12: done");
    QApplication::processEvents();
    // A short message fits whole in the label.
    EXPECT_GE(pcLabel->width(), pcLabel->fontMetrics().horizontalAdvance("cycle 12: done"));
    const QString strLong = QString("cycle 12: ").repeated(30);
    // Thirty repeats of a 10-character piece give 300 characters, far wider than the label.
    ASSERT_EQ(strLong.size(), 300);
    MainWindow::HavePrintMessage(strLong);
    QApplication::processEvents();
    EXPECT_EQ(pcLabel->text(), strLong);
    EXPECT_EQ(pcLabel->toolTip(), strLong);
    EXPECT_EQ(m_pcWindow->minimumSize().width(), nMinWidth);
    EXPECT_EQ(m_pcWindow->width(), nWidth);
    // The label holds the full text but is narrower than it, and neither the window's width nor
    // its minimum width grew.
    EXPECT_LT(pcLabel->width(), pcLabel->fontMetrics().horizontalAdvance(strLong));
    click(m_pcWindow, "btnClearMsg");
    EXPECT_TRUE(pcLabel->text().isEmpty());
    EXPECT_TRUE(pcLabel->toolTip().isEmpty());
}

TEST_F(MainWindowTest, CloseAnsweredNoKeepsTasksRunning)
{
    m_cPrompts.m_lstPaths << writeFile("run.lumo",
                                       taskBlock("r", testSourceConfig(), {"<SleepMs>5</SleepMs>"}).toUtf8());
    trigger("openOption");
    click(m_pcWindow, "btnStartAll");
    ASSERT_TRUE(TaskMgr::getInstance()->getTask(0)->IsRunning());
    // With a task running, close asks first; no Yes is queued, so close is refused, no quit is
    // requested and the task keeps running.
    EXPECT_FALSE(m_pcWindow->close());
    EXPECT_FALSE(takeQuitRequest());
    EXPECT_TRUE(m_pcWindow->isVisible());
    ASSERT_NE(nullptr, TaskMgr::getInstance()->getTask(0));
    EXPECT_TRUE(TaskMgr::getInstance()->getTask(0)->IsRunning());
    m_cPrompts.m_lstYes << true;
    // The queued Yes lets close go ahead and request that the application quit.
    EXPECT_TRUE(m_pcWindow->close());
    EXPECT_TRUE(takeQuitRequest());
}

} // namespace

namespace {

TEST_F(MainWindowTest, AThreadBindingWithoutAnEntryIsKept)
{
    // Binding 999 has no thread combo entry, yet the task keeps it in its project text.
    m_cPrompts.m_lstPaths << writeFile("k.lumo", taskBlock("k", QString(), {}, 999).toUtf8());
    trigger("openOption");
    ASSERT_EQ(1, m_pcTabs->count());
    EXPECT_TRUE(TaskMgr::getInstance()->toString().contains(QStringLiteral("<-Kernel->999</-Kernel->")));
}

} // namespace
