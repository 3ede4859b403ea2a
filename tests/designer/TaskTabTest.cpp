// A task driving its tab: the step table's context menu, cell edits,
// selection toggling, and the runs in front of a step's dialog.

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "DesignerTestUtil.h"
#include "StepDataHub.h"
#include "mainwindow.h"
#include "taskmgr.h"

namespace {

// Fixture that writes a one-task project into a temporary directory, opens it through the main
// window's open action, and drives that task's step table; a test step's dialog answer comes from
// LUMO_TESTSTEP_ANSWER, an empty answer cancelling.
class TaskTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcWindow = new MainWindow(nullptr);
        m_pcWindow->show();
        m_pcTabs = child<QTabWidget>(m_pcWindow, "tabWidget");
    }
    void TearDown() override
    {
        // Unsetting the answer stops it reaching the next test, and clearing the task manager
        // makes getTask(0) return the next test's freshly opened task.
        qunsetenv("LUMO_TESTSTEP_ANSWER");
        TaskMgr::getInstance()->clear();
        delete m_pcWindow;
    }

    // Opens a project of one task with the given step configs.
    void openTask(const QString& strSource, const QStringList& lstSteps)
    {
        const QString strPath = m_cDir.filePath("t.lumo");
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(taskBlock("t", strSource, lstSteps).toUtf8());
        cFile.close();
        // The path is queued for the file-open prompt raised by the open action.
        m_cPrompts.m_lstPaths << strPath;
        child<QAction>(m_pcWindow, "openOption")->trigger();
        m_pcTask = TaskMgr::getInstance()->getTask(0);
        ASSERT_NE(nullptr, m_pcTask);
        m_pcTable = child<QTableWidget>(m_pcTabs->widget(0), "tblTaskFlow");
        // Prompts raised while opening are dropped so each test checks only its own.
        m_cPrompts.m_lstSeen.clear();
    }

    bool pickFromMenu(const QStringList& lstPath)
    {
        // The global scope prefix is needed because this member hides the free function of the
        // same name.
        return ::pickFromMenu(m_pcTable, lstPath);
    }
    void addStep(const QString& strAnswer)
    {
        qputenv("LUMO_TESTSTEP_ANSWER", strAnswer.toUtf8());
        // Walks the context menu: add algorithm, then the test group, then its Answer entry.
        EXPECT_TRUE(pickFromMenu({"添加算法", "测试", "Answer"}));
    }
    QStringList stepConfigs()
    {
        QStringList lst;
        // Config strings in the order of the task's items, which matches the table's rows.
        for (const TaskItem& cItem : *m_pcTask->getTaskItem())
            lst << cItem.m_strOptionStr;
        return lst;
    }
    void pressRow(int nRow)
    {
        ::pressRow(m_pcTable, nRow);
    }

    QTemporaryDir m_cDir;
    MainWindow* m_pcWindow = nullptr;
    QTabWidget* m_pcTabs = nullptr;
    TaskInfo* m_pcTask = nullptr;
    QTableWidget* m_pcTable = nullptr;
    PromptRecorder m_cPrompts;
};

TEST_F(TaskTabTest, SelectedRowInsertsInFrontAndPressingAgainAppends)
{
    openTask(testSourceConfig(), {"<N>0</N>", "<N>1</N>", "<N>2</N>"});
    // A selected row makes the new step go in front of it: 0, 1, new, 2, and the table grows to 4
    // rows.
    pressRow(2);
    ASSERT_FALSE(m_pcTable->selectedItems().isEmpty());
    addStep("<N>new</N>");
    EXPECT_EQ(QStringList({"<N>0</N>", "<N>1</N>", "<N>new</N>", "<N>2</N>"}), stepConfigs());
    EXPECT_EQ(4, m_pcTable->rowCount());
    EXPECT_EQ(QStringLiteral("Answer"), m_pcTable->item(2, 0)->text());
    // The filled cells became the step's description and run limit.
    EXPECT_EQ(QStringLiteral("Answer"), m_pcTask->getTaskItem()->at(2).m_strDescribe);

    // The selected step moved to row 3; pressing it again deselects it.
    ASSERT_EQ(1, m_pcTable->selectedItems().size());
    // The selection follows the moved step to row 3; pressing a selected row deselects it, so the
    // next added step is appended as the fifth.
    EXPECT_EQ(3, m_pcTable->selectedItems().first()->row());
    pressRow(3);
    EXPECT_TRUE(m_pcTable->selectedItems().isEmpty());
    addStep("<N>end</N>");
    EXPECT_EQ(QStringLiteral("<N>end</N>"), stepConfigs().last());
    EXPECT_EQ(5, m_pcTable->rowCount());
}

TEST_F(TaskTabTest, CancelledDialogAddsNothing)
{
    openTask(testSourceConfig(), {"<N>0</N>"});
    // An empty answer cancels the dialog, so neither the task nor the table changes.
    addStep(QString());
    EXPECT_EQ(QStringList({"<N>0</N>"}), stepConfigs());
    EXPECT_EQ(1, m_pcTable->rowCount());
}

TEST_F(TaskTabTest, AnswerHoldingAProjectTagIsRefused)
{
    openTask(testSourceConfig(), {"<N>0</N>"});
    // The answer holds a closing task-item tag of the project format; it is refused with a warning
    // and no step is added.
    addStep(QStringLiteral("<N>1</N></-TASKITEM->"));
    EXPECT_EQ(QStringList({"<N>0</N>"}), stepConfigs());
    EXPECT_TRUE(m_cPrompts.m_lstSeen.join('\n').contains(QStringLiteral("警告|")));
}

TEST_F(TaskTabTest, ConfiguringStepThreeWithoutASourceReportsThenOpensTheDialog)
{
    // Without a source config, configuring step 3 warns that no data source is assigned but still
    // opens the dialog and stores the new answer.
    openTask(QString(), {"<N>0</N>", "<N>1</N>", "<N>2</N>", "<N>3</N>"});
    pressRow(3);
    qputenv("LUMO_TESTSTEP_ANSWER", "<N>changed</N>");
    EXPECT_TRUE(pickFromMenu({"修改配置"}));
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("Warning|No datasource assigned.")));
    EXPECT_EQ(QStringLiteral("<N>changed</N>"), stepConfigs().at(3));

    // A cancelled dialog keeps the config string.
    qputenv("LUMO_TESTSTEP_ANSWER", "");
    EXPECT_TRUE(pickFromMenu({"修改配置"}));
    EXPECT_EQ(QStringLiteral("<N>changed</N>"), stepConfigs().at(3));
}

TEST_F(TaskTabTest, ConfiguringFillsTheStoreWithTheStepsInFront)
{
    // Configuring step 2 first runs only the steps in front of it, rows 0 and 1, so only they get
    // a time in column 2.
    openTask(testSourceConfig(), {"<Name>a</Name>", "<Name>b</Name>", "<Name>c</Name>"});
    pressRow(2);
    qputenv("LUMO_TESTSTEP_ANSWER", "");
    EXPECT_TRUE(pickFromMenu({"修改配置"}));
    // Passes when no prompt at all, or no warning, was raised while the steps in front ran.
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty() || !m_cPrompts.m_lstSeen.join('\n').contains("Warning"));
    // Only the steps in front ran; their times are in column 2.
    EXPECT_FALSE(m_pcTable->item(0, 2)->text().isEmpty());
    EXPECT_FALSE(m_pcTable->item(1, 2)->text().isEmpty());
    EXPECT_TRUE(m_pcTable->item(2, 2)->text().isEmpty());
}

TEST_F(TaskTabTest, RunLimitTakesOnlyDecimalNumbers)
{
    openTask(testSourceConfig(), {"<N>0</N>"});
    // Column 1 holds the run limit: a non-decimal text leaves -1, while "5" sets 5.
    m_pcTable->item(0, 1)->setText(QStringLiteral("abc"));
    EXPECT_EQ(-1, m_pcTask->getTaskItem()->at(0).m_nMaxExeTimes);
    m_pcTable->item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(5, m_pcTask->getTaskItem()->at(0).m_nMaxExeTimes);
    // Column 0 edits become the step's description.
    m_pcTable->item(0, 0)->setText(QStringLiteral("描述"));
    EXPECT_EQ(QStringLiteral("描述"), m_pcTask->getTaskItem()->at(0).m_strDescribe);
    // A description that would cut the project is refused and shown back.
    m_pcTable->item(0, 0)->setText(QStringLiteral("x<-OptionStr->y"));
    EXPECT_EQ(QStringLiteral("描述"), m_pcTask->getTaskItem()->at(0).m_strDescribe);
    EXPECT_EQ(QStringLiteral("描述"), m_pcTable->item(0, 0)->text());
}

TEST_F(TaskTabTest, DeleteAsksAndNoKeepsTheStep)
{
    openTask(testSourceConfig(), {"<N>0</N>", "<N>1</N>"});
    // No yes is queued, so the delete question is answered no and both steps remain.
    pressRow(0);
    EXPECT_TRUE(pickFromMenu({"删除"}));
    EXPECT_EQ(2, stepConfigs().size());
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(
        QStringLiteral("Warning|Would you like to delete the arithm? It can not be recover after delete.")));
    m_cPrompts.m_lstYes << true;
    // With a yes queued, the selected row 0 is removed, leaving only the second step.
    EXPECT_TRUE(pickFromMenu({"删除"}));
    EXPECT_EQ(QStringList({"<N>1</N>"}), stepConfigs());
    EXPECT_EQ(1, m_pcTable->rowCount());
}

TEST_F(TaskTabTest, WithoutSelectionTheCommandsSayWhy)
{
    openTask(testSourceConfig(), {"<N>0</N>"});
    // With no row selected, each command raises its own warning, in the order the commands were
    // picked.
    EXPECT_TRUE(pickFromMenu({"修改配置"}));
    EXPECT_TRUE(pickFromMenu({"执行到选中算法"}));
    EXPECT_EQ(QStringList({"Warning|No arithm have been selected.", "Warning|No arithm is selected."}),
              m_cPrompts.m_lstSeen);
}

TEST_F(TaskTabTest, RunHereRunsUpToTheSelectedStep)
{
    openTask(testSourceConfig(), {"<Name>a</Name>", "<Name>b</Name>", "<Name>c</Name>"});
    pressRow(1);
    // Runs rows 0 and 1, the selected step included, and stops before row 2.
    EXPECT_TRUE(pickFromMenu({"执行到选中算法"}));
    EXPECT_FALSE(m_pcTable->item(1, 2)->text().isEmpty());
    EXPECT_TRUE(m_pcTable->item(2, 2)->text().isEmpty());
}

TEST_F(TaskTabTest, NoMenuWhileRunning)
{
    // A 5 ms sleep step keeps the task busy; RunClicked toggles running, and while it runs the
    // table offers no menu at all.
    openTask(testSourceConfig(), {"<SleepMs>5</SleepMs>"});
    m_pcTask->RunClicked();
    ASSERT_TRUE(m_pcTask->IsRunning());
    EXPECT_FALSE(pickFromMenu({}));
    m_pcTask->RunClicked();
    EXPECT_FALSE(m_pcTask->IsRunning());
}

TEST_F(TaskTabTest, CombosSetViewAndThreadBinding)
{
    openTask(testSourceConfig(), {});
    // View combo index 2 is written into the task text as its view number.
    child<QComboBox>(m_pcTabs->widget(0), "cbView")->setCurrentIndex(2);
    EXPECT_TRUE(m_pcTask->toString().contains(QStringLiteral("<-View->2</-View->")));
    QComboBox* pcThread = child<QComboBox>(m_pcTabs->widget(0), "cbThread");
    // The thread binding is only checked where the combo offers more than one choice.
    if (pcThread->count() > 1)
    {
        pcThread->setCurrentIndex(1);
        EXPECT_TRUE(m_pcTask->toString().contains(QStringLiteral("<-Kernel->1</-Kernel->")));
    }
}

} // namespace
