// The data-source dialog offscreen, through its widgets, and from a task's
// source button.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "DesignerTestUtil.h"
#include "StepDataHub.h"
#include "datasource.h"
#include "dlgdatasource.h"
#include "mainwindow.h"
#include "taskmgr.h"

namespace {

// Drives the data-source dialog offscreen by setting its widgets and clicking its buttons, then
// checks the recorded prompts and the config string and instance the dialog hands back. Each test
// gets a fresh StepDataHub in SetUp and opens the dialog on a config string through open().
// TearDown deletes the dialog before freeing the hub the dialog was built with. DataSourceButton
// instead builds a main window with one task and reaches the dialog through that task's source
// button, with a ModalDriver answering the modal dialog.
class DlgDataSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh hub per test; TearDown hands this same pointer back to deleteInstance.
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        // The dialog goes first, while the hub it was given still exists; deleting nullptr does
        // nothing when a test never opened a dialog.
        delete m_pcDlg;
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    void open(const QString& strConfig)
    {
        // The dialog is built from the current DataSource info map, the hub and strConfig, with no
        // parent; an empty strConfig opens it for a new source. A test that opens twice deletes
        // m_pcDlg first, since TearDown deletes only the last dialog.
        m_pcDlg = new DlgDataSource(DataSource::getInstance()->getDataSourceInfoMap(), m_pcRAZ, strConfig, nullptr);
        m_pcDlg->show();
    }
    void selectKind(const QString& strKind)
    {
        QListWidget* pcList = child<QListWidget>(m_pcDlg, "lbSourceNames");
        const QList<QListWidgetItem*> lst = pcList->findItems(strKind, Qt::MatchExactly);
        // ASSERT_EQ in a void helper returns from the helper, not from the test; exactly one list
        // entry must carry that kind name.
        ASSERT_EQ(1, lst.size());
        pcList->setCurrentItem(lst.first());
    }

    StepDataHub* m_pcRAZ = nullptr;
    DlgDataSource* m_pcDlg = nullptr;
    // Records every message box shown; tests compare its m_lstSeen with the expected title|text
    // entries.
    PromptRecorder m_cPrompts;
};

// A saved source with OutputID 42 and a nested Config block; several tests open it as an existing
// source.
const char* const s_pchOld =
    "<DSName>Test Source</DSName><OutputName>img</OutputName><OutputDescribe>d</OutputDescribe>"
    "<OutputType>Gray8</OutputType><OutputID>42</OutputID><Config><Mode>gray</Mode></Config>";

TEST_F(DlgDataSourceTest, AnEmptyStringShowsAllKindsAndNeedsAName)
{
    open(QString());
    QListWidget* pcList = child<QListWidget>(m_pcDlg, "lbSourceNames");
    EXPECT_FALSE(pcList->findItems("Test Source", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(pcList->findItems("Memory Disk 0", Qt::MatchExactly).isEmpty());
    // With no config, no kind is preselected and the data type combo starts at RGB.
    EXPECT_TRUE(pcList->selectedItems().isEmpty());
    EXPECT_EQ(QStringLiteral("RGB"), child<QComboBox>(m_pcDlg, "cbDataType")->currentText());
    // OK with an empty name shows one warning and leaves the dialog open, so nothing is accepted.
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|数据名称不能为空"}), m_cPrompts.m_lstSeen);
    EXPECT_TRUE(m_pcDlg->isVisible());
}

TEST_F(DlgDataSourceTest, AnOldSourceNeedsTheSettingsButtonAndKeepsItsId)
{
    open(QString::fromUtf8(s_pchOld));
    EXPECT_EQ(QStringLiteral("Test Source"), child<QListWidget>(m_pcDlg, "lbSourceNames")->currentItem()->text());
    EXPECT_EQ(QStringLiteral("img"), child<QLineEdit>(m_pcDlg, "edtName")->text());
    EXPECT_EQ(QStringLiteral("Gray8"), child<QComboBox>(m_pcDlg, "cbDataType")->currentText());
    // Opening an old source restores its kind, name and type, but edtSelectedSource stays empty
    // until the settings button is pressed, so the first OK is refused with the no-source warning.
    EXPECT_TRUE(child<QLineEdit>(m_pcDlg, "edtSelectedSource")->text().isEmpty());
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|无数据源"}), m_cPrompts.m_lstSeen);

    // The settings button fills edtSelectedSource with the chosen kind; after it, OK gives back
    // the opening config string unchanged, OutputID 42 included.
    click(m_pcDlg, "btnSetting");
    EXPECT_EQ(QStringLiteral("Test Source"), child<QLineEdit>(m_pcDlg, "edtSelectedSource")->text());
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringLiteral("<DSName>Test Source</DSName><OutputName>img</OutputName><OutputDescribe>d"
                             "</OutputDescribe><OutputType>Gray8</OutputType><OutputID>42</OutputID><Config>"
                             "<Mode>gray</Mode></Config>"),
              m_pcDlg->getConfigString());
    // The test owns the returned instance and deletes it once checked.
    DataSource::DataSourceInstance* pcDSI = m_pcDlg->getDataSourceInstance();
    ASSERT_NE(nullptr, pcDSI);
    EXPECT_EQ(42, pcDSI->getDataID());
    EXPECT_EQ(QStringLiteral("Gray8"), pcDSI->getDataType());
    delete pcDSI;
}

TEST_F(DlgDataSourceTest, ANewSourceGetsAnAutomaticIdAndGray16BecomesRgb)
{
    open(QString());
    selectKind("Test Source");
    click(m_pcDlg, "btnSetting");
    typeInto(m_pcDlg, "edtName", "pic");
    click(m_pcDlg, "btnOK");
    DataSource::DataSourceInstance* pcDSI = m_pcDlg->getDataSourceInstance();
    ASSERT_NE(nullptr, pcDSI);
    // No OutputID was given, so one is chosen; the test checks only that it is not negative and
    // that the config string carries the same number.
    EXPECT_GE(pcDSI->getDataID(), 0);
    EXPECT_TRUE(m_pcDlg->getConfigString().contains(QStringLiteral("<OutputID>%1</OutputID>").arg(pcDSI->getDataID())));
    delete pcDSI;
    // Deleted here because open() replaces m_pcDlg and TearDown deletes only the last dialog.
    delete m_pcDlg;

    open(QStringLiteral("<DSName>Test Source</DSName><OutputName>n</OutputName><OutputType>Gray16</OutputType>"
                        "<OutputID>7</OutputID>"));
    // A stored Gray16 type shows as RGB in the combo, and the instance built on OK has type RGB
    // while keeping OutputID 7.
    EXPECT_EQ(QStringLiteral("RGB"), child<QComboBox>(m_pcDlg, "cbDataType")->currentText());
    click(m_pcDlg, "btnSetting");
    click(m_pcDlg, "btnOK");
    pcDSI = m_pcDlg->getDataSourceInstance();
    ASSERT_NE(nullptr, pcDSI);
    EXPECT_EQ(7, pcDSI->getDataID());
    EXPECT_EQ(QStringLiteral("RGB"), pcDSI->getDataType());
    delete pcDSI;
}

TEST_F(DlgDataSourceTest, EscapeFreesTheInstance)
{
    open(QString::fromUtf8(s_pchOld));
    click(m_pcDlg, "btnSetting");
    // Escape after the settings step hides the dialog, which then hands back no instance and keeps
    // the opening config string.
    QTest::keyClick(m_pcDlg, Qt::Key_Escape);
    EXPECT_FALSE(m_pcDlg->isVisible());
    EXPECT_EQ(nullptr, m_pcDlg->getDataSourceInstance());
    EXPECT_EQ(QString::fromUtf8(s_pchOld), m_pcDlg->getConfigString());
}

TEST_F(DlgDataSourceTest, ACancelledKindDialogLeavesTheInstanceItsText)
{
    // The memory-disk kinds' dialog answers nothing, as a cancel does.
    open(QStringLiteral("<DSName>Memory Disk 0</DSName><OutputName>m</OutputName><OutputType>RGB</OutputType>"
                        "<Config><Keep>1</Keep></Config>"));
    // The memory-disk kind's settings dialog returns nothing, so the instance keeps the Keep text
    // from the opening config and the dialog's string still ends with it inside Config.
    click(m_pcDlg, "btnSetting");
    click(m_pcDlg, "btnOK");
    DataSource::DataSourceInstance* pcDSI = m_pcDlg->getDataSourceInstance();
    ASSERT_NE(nullptr, pcDSI);
    EXPECT_EQ(QStringLiteral("<Keep>1</Keep>"), pcDSI->getConfigString());
    EXPECT_TRUE(m_pcDlg->getConfigString().endsWith(QStringLiteral("<Config><Keep>1</Keep></Config>")));
    delete pcDSI;
}

TEST_F(DlgDataSourceTest, ANameWithTagBracketsIsRefused)
{
    open(QString::fromUtf8(s_pchOld));
    click(m_pcDlg, "btnSetting");
    // A name holding a closing Config tag would break the config text it is embedded in; OK
    // refuses it with the bracket warning, stays open and makes no instance.
    typeInto(m_pcDlg, "edtName", "a</Config>");
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|文本中不能包含 <、>、[|] 或 [:]"}), m_cPrompts.m_lstSeen);
    EXPECT_TRUE(m_pcDlg->isVisible());
    EXPECT_EQ(nullptr, m_pcDlg->getDataSourceInstance());
}

// A window with one task "t"; its source button chooses the test source.
class DataSourceButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver types t into the name dialog opened by addProcess; it lives only until SetUp
        // returns.
        m_pcWindow = new MainWindow(nullptr);
        m_pcWindow->show();
        ModalDriver cDriver([](QWidget* pcDlg) {
            typeInto(pcDlg, "edtName", "t");
            click(pcDlg, "btnOK");
        });
        child<QAction>(m_pcWindow, "addProcess")->trigger();
        // The window starts with no tasks, so the task just added is task 0.
        m_pcTask = TaskMgr::getInstance()->getTask(0);
        ASSERT_NE(nullptr, m_pcTask);
    }
    void TearDown() override
    {
        // TaskMgr is a singleton that outlives each test; clearing it keeps task 0 meaning the
        // next test's own task.
        TaskMgr::getInstance()->clear();
        delete m_pcWindow;
    }
    void chooseTestSource(const QString& strName)
    {
        ModalDriver cDriver([strName](QWidget* pcDlg) {
            QListWidget* pcList = child<QListWidget>(pcDlg, "lbSourceNames");
            // value(0) gives nullptr instead of indexing an empty match list.
            pcList->setCurrentItem(pcList->findItems("Test Source", Qt::MatchExactly).value(0));
            click(pcDlg, "btnSetting");
            typeInto(pcDlg, "edtName", strName);
            click(pcDlg, "btnOK");
        });
        // Tab 0 is the page of task t; its btnDataSource opens the dialog, which the driver
        // answers before the click returns.
        click(child<QTabWidget>(m_pcWindow, "tabWidget")->widget(0), "btnDataSource");
    }

    PromptRecorder m_cPrompts;
    MainWindow* m_pcWindow = nullptr;
    TaskInfo* m_pcTask = nullptr;
};

TEST_F(DataSourceButton, TheTaskTakesTheChosenSource)
{
    chooseTestSource(QStringLiteral("cam"));
    EXPECT_TRUE(
        m_pcTask->toString().contains(QStringLiteral("<DSName>Test Source</DSName><OutputName>cam</OutputName>")));
}

TEST_F(DataSourceButton, ASettingsAnswerHoldingAProjectTagIsRefused)
{
    // The kind's settings dialog answers a config that would end the task's
    // block at the next Open.
    qputenv("LUMO_TESTSOURCE_ANSWER", "<Mode>rgb</Mode></-taskinfo-></=TaskInfo=>");
    chooseTestSource(QStringLiteral("cam"));
    qunsetenv("LUMO_TESTSOURCE_ANSWER");
    // The refused config leaves the task without Test Source, and the project text still holds
    // exactly one task end tag, the one of task t.
    EXPECT_TRUE(m_cPrompts.m_lstSeen.contains(QStringLiteral("警告|配置文本中不能包含项目文件的标记.")));
    EXPECT_FALSE(m_pcTask->toString().contains(QStringLiteral("Test Source")));
    EXPECT_EQ(1, TaskMgr::getInstance()->toString().count(QStringLiteral("</=TaskInfo=>")));
}

} // namespace
