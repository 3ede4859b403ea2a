// Configuring steps and data sources through the interface: the refusals,
// the run of the steps in front of a step before its dialog opens, and the
// dialog's answer kept or dropped. Dialogs are answered by a timer.

#include "EmbedTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "taskmgr.h"

using namespace embedtest;

namespace {

// Engine dialogs open inside the calls under test, so a polling timer started beforehand finds and
// answers them.
class ConfigTest : public EmbedFixture
{
protected:
    // Answers the next visible dialog named strDialog: sets the output name
    // when given, then presses the button. Counts the dialogs answered.
    void answerDialog(const QString& strDialog, const QString& strOutputName, const char* pchButton)
    {
        // The timer is parented to the application, so it outlives this call. It is started before
        // the dialog opens, and its 10 ms ticks run inside the dialog's own event loop.
        QTimer* pcTimer = new QTimer(qApp);
        QObject::connect(pcTimer, &QTimer::timeout, pcTimer, [=]() {
            for (QWidget* pcWidget : QApplication::topLevelWidgets())
            {
                QDialog* pcDialog = qobject_cast<QDialog*>(pcWidget);
                // Hidden dialogs and dialogs with another name are skipped, so the timer waits
                // only for the one named strDialog.
                if (pcDialog == nullptr || !pcDialog->isVisible() || pcDialog->objectName() != strDialog)
                    continue;
                // On the first match the timer stops and is deleted later, so each answerDialog
                // answers exactly one dialog.
                pcTimer->stop();
                pcTimer->deleteLater();
                ++m_nAnswered;
                QLineEdit* pcName = pcDialog->findChild<QLineEdit*>(QStringLiteral("edtOutputName"));
                if (!strOutputName.isEmpty() && pcName != nullptr)
                    pcName->setText(strOutputName);
                // If the named button is missing, the dialog is rejected, so the call under test
                // still returns.
                QPushButton* pcButton = pcDialog->findChild<QPushButton*>(QLatin1String(pchButton));
                if (pcButton != nullptr)
                    pcButton->click();
                else
                    pcDialog->reject();
                return;
            }
        });
        pcTimer->start(10);
    }

    QString configure(int nTaskPos, int nArithmPos)
    {
        // The engine hands back a local-8-bit C string: empty on success, otherwise the refusal or
        // error text.
        return QString::fromLocal8Bit(LumoraEngine::getInstance()->showConfigWindow(nTaskPos, nArithmPos));
    }

    QString selectSource(int nTaskPos)
    {
        return QString::fromLocal8Bit(LumoraEngine::getInstance()->selectDataSource(nTaskPos));
    }

    QByteArray savedProject()
    {
        // Saving must succeed with an empty message. The saved bytes stand for the project's whole
        // state, which tests compare before and after a dialog.
        EXPECT_EQ(save(path(QStringLiteral("saved.lumo"))), QString());
        return readFile(path(QStringLiteral("saved.lumo")));
    }

    // Counts every dialog answered in the test, so a test can show whether a dialog opened.
    int m_nAnswered = 0;
};

TEST_F(ConfigTest, BadPositionsMissingTasksAndRunningTasksAreRefused)
{
    QList<Task> lstTasks;
    for (int i = 0; i < 3; ++i)
        lstTasks << Task{QStringLiteral("T%1").arg(i), testSource(),
                         {testStep(QStringLiteral("S"), QString(), -1, QStringLiteral("<SleepMs>2</SleepMs>"))}};
    openProject(lstTasks);
    const QString strBadPos = QStringLiteral("nTaskPos must less than task quantity.");
    // The project has 3 tasks (valid positions 0 to 2). Positions 5, 3 and -1 all get the same
    // refusal text.
    EXPECT_EQ(configure(5, 0), strBadPos);
    EXPECT_EQ(configure(3, 0), strBadPos);
    EXPECT_EQ(configure(-1, 0), strBadPos);
    EXPECT_EQ(selectSource(3), strBadPos);

    // While task 0 runs, both calls refuse with "Task is running.". The task is then stopped
    // before the other checks.
    LumoraEngine::getInstance()->startTask(0);
    ASSERT_TRUE(running(0));
    EXPECT_EQ(configure(0, 0), QStringLiteral("Task is running."));
    EXPECT_EQ(selectSource(0), QStringLiteral("Task is running."));
    LumoraEngine::getInstance()->stopTask(0);

    // A step position outside the task does nothing.
    const QByteArray baBefore = savedProject();
    // Step positions 7 and -1 return empty, like success, but open no dialog: m_nAnswered reaches
    // only 1, from the data-source dialog.
    EXPECT_EQ(configure(2, 7), QString());
    EXPECT_EQ(configure(2, -1), QString());
    // A cancelled data-source dialog leaves the source.
    answerDialog(QStringLiteral("DlgDataSource"), QString(), "btnCancel");
    EXPECT_EQ(selectSource(2), QString());
    EXPECT_EQ(savedProject(), baBefore);
    EXPECT_EQ(m_nAnswered, 1);

    // Keys are not renumbered when a task is removed.
    TaskMgr::getInstance()->removeTask(1);
    // The position check compares against the task count, now 2, while lookup goes by key. So
    // position 1 is reported as missing, and position 2 is refused as out of range although task 2
    // still exists.
    EXPECT_EQ(configure(1, 0), QStringLiteral("Task is not exist."));
    EXPECT_EQ(selectSource(1), QStringLiteral("Task is not exist."));
    EXPECT_EQ(configure(2, 0), strBadPos);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ConfigTest, TheDataSourceDialogReplacesTheSourceOnOk)
{
    openProject({Task{QStringLiteral("T"), testSource(), {}}});
    QTimer* pcTimer = new QTimer(qApp);
    // This answerer looks only at the active modal widget, and it sets the name field before
    // pressing the settings and OK buttons.
    QObject::connect(pcTimer, &QTimer::timeout, pcTimer, [pcTimer]() {
        QWidget* pcDialog = QApplication::activeModalWidget();
        if (pcDialog == nullptr || pcDialog->objectName() != QLatin1String("DlgDataSource"))
            return;
        pcTimer->stop();
        pcTimer->deleteLater();
        // The old source is shown; the settings button confirms it.
        pcDialog->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("chosen"));
        pcDialog->findChild<QPushButton*>(QStringLiteral("btnSetting"))->click();
        pcDialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    pcTimer->start(10);
    EXPECT_EQ(selectSource(0), QString());
    // OK stores the name typed into edtName as the source's OutputName in the saved project.
    EXPECT_TRUE(savedProject().contains("<OutputName>chosen</OutputName>"));
}

TEST_F(ConfigTest, AnAcceptedDialogKeepsItsAnswerAfterTheStepsBeforeItRan)
{
    ASSERT_TRUE(testPicture(8, 6).save(path(QStringLiteral("in.png"))));
    // Step 0 prints "before", step 1 loads in.png as picture 50, and step 2 prints "after".
    // Configuring step 1 first runs only the steps in front of it, so "after" is never printed.
    openProject({Task{QStringLiteral("T"), testSource(),
                      {testStep(QStringLiteral("P"), QStringLiteral("<CMD>print:before</CMD>")),
                       loadingStep(path(QStringLiteral("in.png")), 50),
                       testStep(QStringLiteral("After"), QStringLiteral("<CMD>print:after</CMD>"))}}});

    answerDialog(QStringLiteral("DlgLoadFile"), QStringLiteral("renamed"), "btnOK");
    EXPECT_EQ(configure(0, 1), QString());

    EXPECT_EQ(m_nAnswered, 1);
    EXPECT_EQ(outputs(), local8List({QStringLiteral("before")}));
    EXPECT_TRUE(errors().isEmpty());
    const QByteArray baSaved = savedProject();
    // The loading step keeps its path and picture ID 50 but takes "renamed" from the dialog as its
    // output name.
    EXPECT_TRUE(baSaved.contains("<FilePath>" + path(QStringLiteral("in.png")).toUtf8() +
                                 "</FilePath><OutputName>renamed</OutputName><Describe>loaded</Describe>"
                                 "<BeGray>0</BeGray><PicType>0</PicType><PicID>50</PicID>"))
        << baSaved.constData();
}

TEST_F(ConfigTest, ACancelledDialogChangesNothingAndAFailedRunBeforeItIsReported)
{
    ASSERT_TRUE(testPicture(8, 6).save(path(QStringLiteral("in.png"))));
    // Step 0 fails with "bad". The run before the dialog reports that error, yet step 1's dialog
    // still opens, as m_nAnswered of 1 shows.
    openProject({Task{QStringLiteral("T"), testSource(),
                      {testStep(QStringLiteral("Bad"), QStringLiteral("bad")),
                       loadingStep(path(QStringLiteral("in.png")), 50)}}});
    const QByteArray baBefore = savedProject();

    answerDialog(QStringLiteral("DlgLoadFile"), QStringLiteral("renamed"), "btnCancel");
    EXPECT_EQ(configure(0, 1), QString());

    EXPECT_EQ(m_nAnswered, 1);
    EXPECT_EQ(errors(), local8List({stepError(QStringLiteral("Bad"), QStringLiteral("bad"))}));
    // Cancel leaves the saved project identical byte for byte.
    EXPECT_EQ(savedProject(), baBefore);
}

TEST_F(ConfigTest, AStepThatIsNotRegisteredIsReportedWithoutADialog)
{
    openProject({Task{QStringLiteral("T"), testSource(),
                      {Step{-1, QStringLiteral("Nivo_Unknown"), QStringLiteral("<X>1</X>"), u8("测试"), u8("未知")}}}});
    answerDialog(QStringLiteral("DlgLoadFile"), QString(), "btnCancel");
    EXPECT_EQ(configure(0, 0), QString());
    EXPECT_EQ(errors(), local8List({QStringLiteral("Arithm is not finded, please delete this arithm.")}));
    EXPECT_EQ(m_nAnswered, 0);
}

TEST_F(ConfigTest, TheBuiltInStepsOpenTheirDialogs)
{
    openProject({Task{QStringLiteral("T"), testSource(),
                      {Step{-1, QStringLiteral("Nivo_MemoryDisk"),
                            QStringLiteral("<MemDisk>2</MemDisk><InputID>1</InputID><InputType>RGB</InputType>"),
                            u8("系统"), u8("写内存盘")},
                       drawingStep(1)}}});
    // The memory-disk dialog shows the source's picture and takes another disk.
    QTimer* pcTimer = new QTimer(qApp);
    QString strShownName;
    // strShownName is captured by reference and read only after configure returns, by which time
    // the timer has already run.
    QObject::connect(pcTimer, &QTimer::timeout, pcTimer, [pcTimer, &strShownName]() {
        QWidget* pcDialog = QApplication::activeModalWidget();
        if (pcDialog == nullptr || pcDialog->objectName() != QLatin1String("DlgMemoryDiskConfig"))
            return;
        pcTimer->stop();
        pcTimer->deleteLater();
        strShownName = pcDialog->findChild<QLineEdit*>(QStringLiteral("edtName"))->text();
        // Choosing index 3 is saved as MemDisk 3, replacing disk 2.
        pcDialog->findChild<QComboBox*>(QStringLiteral("cmbMemDisk"))->setCurrentIndex(3);
        pcDialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    pcTimer->start(10);
    EXPECT_EQ(configure(0, 0), QString());
    EXPECT_EQ(strShownName, QStringLiteral("src"));
    EXPECT_TRUE(savedProject().contains("<MemDisk>3</MemDisk><InputID>1</InputID><InputType>RGB</InputType>"));

    // The drawing dialog, confirmed unchanged, gives the same config string.
    const QByteArray baBefore = savedProject();
    answerDialog(QStringLiteral("DlgDrawingConfig"), QString(), "btnOK");
    EXPECT_EQ(configure(0, 1), QString());
    EXPECT_EQ(m_nAnswered, 1);
    // Pressing OK on the unchanged drawing dialog leaves the project bytes equal.
    EXPECT_EQ(savedProject(), baBefore);
    EXPECT_TRUE(errors().isEmpty());
}

} // namespace
