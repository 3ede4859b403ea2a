/*
 * Builds the designer's main window: four ViewForm views in a 2x2 grid, each registered with
 * GlobalFunction, one tab page per task whose widgets are handed to its TaskInfo, and the project
 * commands new, open, save and save as. Tasks live in the TaskMgr singleton keyed by number, and
 * the code keeps tab index i and task key i aligned through add, delete and open. Error and print
 * messages from the task manager arrive through callbacks, and print text reaches lblOutputMsg
 * through the static s_pcCur pointer. Closing asks first, then calls TaskMgr::deleteThis and quits
 * the application.
 */
#include "mainwindow.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dlgmemorydiskstatus.h"
#include "dlgnameinput.h"
#include "globalfunction.h"
#include "projectfile.h"
#include "prompt.h"
#include "taskinfo.h"
#include "taskmgr.h"
#include "ui_mainwindow.h"
#include "viewform.h"

// Configured CPU count, set in the constructor and never below 1; addTaskPage offers one binding
// entry per CPU past the first.
int g_nCPUNumber = 1;
// The live window's form, read by the static HavePrintMessage; null before a window is built and
// after the window that set it is destroyed.
Ui_MainWindow* MainWindow::s_pcCur = nullptr;

namespace
{

const char* const s_pchWarning = "警告";

// Error callback given to TaskMgr: shows a warning box with no parent window.
void HaveErrorMessage(QString strText)
{
    Prompt::message(nullptr, QString::fromUtf8(s_pchWarning), strText, true);
}

QString warningTitle()
{
    return QString::fromUtf8(s_pchWarning);
}

} // namespace

MainWindow::MainWindow(QWidget* pcParent)
    : QMainWindow(pcParent), m_pcMemDiskStatusDlg(nullptr), ui(new Ui_MainWindow)
{
    s_pcCur = ui;
    ui->setupUi(this);
    m_strProjectPath.clear();

    // The views are created without a parent; adding them to the grid layout below reparents them
    // into the window.
    for (int n = 0; n < 4; ++n)
        ViewForm::s_apcViewForms[n] = new ViewForm(n, nullptr);
    ui->gridLayout_2->addWidget(ViewForm::s_apcViewForms[0], 0, 0, 1, 1);
    ui->gridLayout_2->addWidget(ViewForm::s_apcViewForms[1], 0, 1, 1, 1);
    ui->gridLayout_2->addWidget(ViewForm::s_apcViewForms[2], 1, 0, 1, 1);
    ui->gridLayout_2->addWidget(ViewForm::s_apcViewForms[3], 1, 1, 1, 1);
    // GlobalFunction learns each view under the same number the view later passes to
    // requestViewDrawOption.
    for (int n = 0; n < 4; ++n)
        GlobalFunction::getInstance()->addView(n, ViewForm::s_apcViewForms[n]);

    // Drops any tab pages setupUi created, so tab indexes start at 0 together with task keys.
    removeAllTabs();
    // sysconf returns -1 on failure, hence the floor of 1 below.
    g_nCPUNumber = static_cast<int>(sysconf(_SC_NPROCESSORS_CONF));
    if (g_nCPUNumber < 1)
        g_nCPUNumber = 1;
    setWindowTitle(QStringLiteral("Lumora"));

    TaskMgr* pcMgr = TaskMgr::getInstance();
    pcMgr->setMssageCallBack(HaveErrorMessage);
    pcMgr->setPrintCallBack(MainWindow::HavePrintMessage);
}

MainWindow::~MainWindow()
{
    for (int n = 0; n < 4; ++n)
        ViewForm::s_apcViewForms[n] = nullptr;
    // Clears the shared pointer only if this window is the one that set it.
    if (s_pcCur == ui)
        s_pcCur = nullptr;
    delete ui;
}

void MainWindow::HavePrintMessage(QString strText)
{
    // Read once, so the label comes from one form even if the pointer changes meanwhile.
    Ui_MainWindow* pcForm = s_pcCur;
    if (pcForm == nullptr)
        return;
    QLabel* pcLabel = pcForm->lblOutputMsg;
    // Workers print too: the label is only touched on its own thread. It
    // shows what fits (its width does not follow the text, so a long message
    // never widens the window) and the whole message in its tooltip.
    QMetaObject::invokeMethod(
        pcLabel,
        [pcLabel, strText]() {
            pcLabel->setText(strText);
            pcLabel->setToolTip(strText);
        },
        Qt::AutoConnection);
}

void MainWindow::removeAllTabs()
{
    // Each page is removed and then deleted, since removeTab alone does not delete the widget.
    while (ui->tabWidget->count() > 0)
    {
        QWidget* pcPage = ui->tabWidget->widget(0);
        ui->tabWidget->removeTab(0);
        delete pcPage;
    }
}

QWidget* MainWindow::addTaskPage(TaskInfo* pcTask, const QString& strName, bool bOpened)
{
    QWidget* pcPage = new QWidget();
    QVBoxLayout* pcLayout = new QVBoxLayout();
    QPushButton* pcRun = new QPushButton(QStringLiteral("执行任务"));
    pcRun->setObjectName(QStringLiteral("btnRunTask"));
    pcLayout->addWidget(pcRun);

    QComboBox* pcThread = new QComboBox();
    pcThread->setObjectName(QStringLiteral("cbThread"));
    // Entry k binds the task's thread to CPU k; CPU 0 stays with "自动线程".
    pcThread->addItem(QStringLiteral("自动线程"));
    // Example: with 4 CPUs the entries are 自动线程, 绑定线程1, 绑定线程2, 绑定线程3, so entry index k is CPU k.
    for (int i = 1; i < g_nCPUNumber; ++i)
        pcThread->addItem(QStringLiteral("绑定线程") + QString::number(i));
    pcLayout->addWidget(pcThread);

    QComboBox* pcView = new QComboBox();
    pcView->setObjectName(QStringLiteral("cbView"));
    // Entries 0 to 3 read 视窗1 to 视窗4, the same labels ViewForm numbers 0 to 3 show.
    for (int i = 1; i <= 4; ++i)
        pcView->addItem(QStringLiteral("视窗") + QString::number(i));
    pcLayout->addWidget(pcView);

    QPushButton* pcSource = new QPushButton(QStringLiteral("图片来源"));
    pcSource->setObjectName(QStringLiteral("btnDataSource"));
    pcLayout->addWidget(pcSource);

    QTableWidget* pcTable = new QTableWidget();
    pcTable->setObjectName(QStringLiteral("tblTaskFlow"));
    pcTable->setColumnCount(3);
    pcTable->setHorizontalHeaderLabels(
        {QStringLiteral("功能名称"), QStringLiteral("次数"), QStringLiteral("耗时")});
    pcTable->setColumnWidth(0, 150);
    pcTable->setColumnWidth(1, 35);
    pcTable->setColumnWidth(2, 35);
    pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Opened projects keep row numbers and get a header tooltip; new tasks hide the row numbers.
    if (bOpened)
        pcTable->horizontalHeader()->setToolTip(QStringLiteral("次数999999999(9个9)表示任务结束时才执行的算法"));
    else
        pcTable->verticalHeader()->setVisible(false);
    pcLayout->addWidget(pcTable);
    pcPage->setLayout(pcLayout);

    // An empty name gets the default title 任务.
    ui->tabWidget->addTab(pcPage, strName.isEmpty() ? QStringLiteral("任务") : strName);

    // The task receives each widget of the page; connectEvents is called only after all five have
    // been handed over.
    pcTask->addRunTaskButton(pcRun);
    pcTask->addSelectDataSourceButton(pcSource);
    pcTask->addTaskFlowListWidget(pcTable);
    // A stored binding without an entry here is kept: the combo only shows it.
    pcTask->addThreadSelectCombo(pcThread);
    pcTask->addViewSelectCombo(pcView);
    pcTask->connectEvents();
    return pcPage;
}

void MainWindow::on_newOption_triggered()
{
    if (!Prompt::question(this, warningTitle(), QStringLiteral("当前所有任务将被清除, 是否确定?")))
        return;
    TaskMgr::getInstance()->clear();
    removeAllTabs();
    m_strProjectPath.clear();
    setWindowTitle(QStringLiteral("Lumora"));
}

void MainWindow::on_cbLayout_currentIndexChanged(int nIndex)
{
    // Index 0 shows all four views and index k in 1..4 shows only view k-1; example: index 3
    // leaves only 视窗3 visible.
    if (nIndex < 0 || nIndex > 4)
        return;
    for (int n = 0; n < 4; ++n)
    {
        ViewForm* pcView = ViewForm::s_apcViewForms[n];
        if (pcView != nullptr)
            pcView->setVisible(nIndex == 0 || nIndex - 1 == n);
    }
}

void MainWindow::on_addProcess_triggered()
{
    dlgNameInput* pcDlg = new dlgNameInput(this);
    // The dialog is deleted on both paths, after its name has been read.
    if (pcDlg->exec() != QDialog::Accepted)
    {
        delete pcDlg;
        return;
    }
    TaskInfo* pcTask = new TaskInfo(pcDlg->m_strInputName, nullptr);
    QWidget* pcPage = addTaskPage(pcTask, pcDlg->m_strInputName, false);
    // addTab appends, so the new page's index is the last one, and that index becomes the task's
    // key.
    ui->tabWidget->setCurrentWidget(pcPage);
    TaskMgr::getInstance()->addTask(pcTask, ui->tabWidget->indexOf(pcPage));
    delete pcDlg;
}

void MainWindow::on_delProcess_triggered()
{
    // k is both the current tab's index and its task's key; -1 means there are no tabs.
    const int k = ui->tabWidget->currentIndex();
    if (k < 0)
        return;
    if (!Prompt::question(this, warningTitle(), QStringLiteral("是否确定要删除当前显示的任务.")))
        return;
    TaskMgr* pcMgr = TaskMgr::getInstance();
    pcMgr->removeTask(k);
    // The later tasks move one key down, so tab i stays key i.
    const int nTabs = ui->tabWidget->count();
    // nTabs still counts the page being deleted. Example: tabs 0..3, delete 1: task 2 moves to key
    // 1 and task 3 to key 2, then tab 1 goes, so tabs 0..2 match keys 0..2.
    for (int i = k + 1; i < nTabs; ++i)
    {
        TaskInfo* pcTask = pcMgr->takeTask(i);
        if (pcTask != nullptr)
            pcMgr->addTask(pcTask, i - 1);
    }
    // The page is removed only after the keys are shifted.
    QWidget* pcPage = ui->tabWidget->widget(k);
    ui->tabWidget->removeTab(k);
    delete pcPage;
}

void MainWindow::on_openOption_triggered()
{
    const QString strPath =
        Prompt::openFileName(this, QStringLiteral("打开文件"), QStringLiteral("."), QStringLiteral("项目文件(*.lumo)"));
    // An empty path means the dialog was cancelled.
    if (strPath.isEmpty())
        return;
    QString strText;
    const ProjectFile::Status eStatus = ProjectFile::read(strPath, strText);
    // Only these two statuses stop the load; any other status goes on to replace the current
    // tasks.
    if (eStatus == ProjectFile::OpenFailed)
    {
        Prompt::message(this, warningTitle(), QStringLiteral("打开文件失败."), true);
        return;
    }
    if (eStatus == ProjectFile::Invalid)
    {
        Prompt::message(this, warningTitle(), QStringLiteral("无效的项目文件."), true);
        return;
    }

    // The tabs go first: the old tasks' widgets must not outlive them.
    TaskMgr* pcMgr = TaskMgr::getInstance();
    pcMgr->clear();
    removeAllTabs();
    // The new tasks come from the text; their pages are built below.
    pcMgr->fromString(strText);
    m_strProjectPath = strPath;
    setWindowTitle(QStringLiteral("Lumora - ") + strPath);

    // Pages are added in key order, so each appended tab lands at its task's key; keys with no
    // task get no page.
    for (int nKey = 0; nKey < pcMgr->getTaskNum(); ++nKey)
    {
        TaskInfo* pcTask = pcMgr->getTask(nKey);
        if (pcTask == nullptr)
            continue;
        addTaskPage(pcTask, pcTask->getName(), true);
        // Called after addTaskPage, once the task has its table.
        pcTask->showStepRows();
    }
}

void MainWindow::writeProject(QString strPath, const QString& strText)
{
    // Example: "proj" becomes "proj.lumo", while "A.LUMO" stays as it is because the check ignores
    // case.
    if (!strPath.endsWith(QLatin1String(".lumo"), Qt::CaseInsensitive))
        strPath += QLatin1String(".lumo");
    if (!ProjectFile::write(strPath, strText))
    {
        Prompt::message(this, warningTitle(), QStringLiteral("保存文件失败."), true);
        return;
    }
    // The project path and title change only after a successful write.
    m_strProjectPath = strPath;
    setWindowTitle(QStringLiteral("Lumora - ") + strPath);
}

void MainWindow::on_saveOption_triggered()
{
    QString strPath;
    // Overwriting is offered only when a project path exists; declining falls through to the save
    // dialog.
    if (!m_strProjectPath.isEmpty() &&
        Prompt::question(this, warningTitle(), QStringLiteral("是否覆盖当前文件?")))
        strPath = m_strProjectPath;
    if (strPath.isEmpty())
        strPath = Prompt::saveFileName(this, QStringLiteral("保存文件"), QStringLiteral("."),
                                       QStringLiteral("项目文件(*.lumo)"));
    // Empty here means the save dialog was cancelled.
    if (strPath.isEmpty())
        return;
    // The text as Save as writes it: empty lines inside config strings stay.
    writeProject(strPath, TaskMgr::getInstance()->toString());
}

void MainWindow::on_saveOptionAs_triggered()
{
    const QString strPath = Prompt::saveFileName(this, QStringLiteral("保存文件"), QStringLiteral("."),
                                                 QStringLiteral("项目文件(*.lumo)"));
    if (strPath.isEmpty())
        return;
    writeProject(strPath, TaskMgr::getInstance()->toString());
}

void MainWindow::on_viewMemoryWnd_triggered()
{
    // Created once without a parent, placed flush with the window's top right edge, and reused;
    // later calls only show it again.
    if (m_pcMemDiskStatusDlg == nullptr)
    {
        m_pcMemDiskStatusDlg = new DlgMemoryDiskStatus(nullptr);
        m_pcMemDiskStatusDlg->move(x() + width() - m_pcMemDiskStatusDlg->width(), y());
    }
    m_pcMemDiskStatusDlg->show();
}

void MainWindow::on_btnStartAll_clicked()
{
    TaskMgr* pcMgr = TaskMgr::getInstance();
    const int n = pcMgr->getTaskNum();
    for (int nKey = 0; nKey < n; ++nKey)
    {
        TaskInfo* pcTask = pcMgr->getTask(nKey);
        // RunClicked serves both start and stop, so only tasks not running are passed here, and
        // only running ones in stop all.
        if (pcTask != nullptr && !pcTask->IsRunning())
            pcTask->RunClicked();
    }
}

void MainWindow::on_btnStopAll_clicked()
{
    TaskMgr* pcMgr = TaskMgr::getInstance();
    const int n = pcMgr->getTaskNum();
    for (int nKey = 0; nKey < n; ++nKey)
    {
        TaskInfo* pcTask = pcMgr->getTask(nKey);
        if (pcTask != nullptr && pcTask->IsRunning())
            pcTask->RunClicked();
    }
}

void MainWindow::on_btnClearMsg_clicked()
{
    ui->lblOutputMsg->setText(QString());
    ui->lblOutputMsg->setToolTip(QString());
    // Repaints at once instead of waiting for the next event loop pass.
    ui->wgViewControl->repaint();
}

void MainWindow::closeEvent(QCloseEvent* pcEvent)
{
    // Declining ignores the event, so the window stays open.
    if (!Prompt::question(this, warningTitle(), QStringLiteral("是否确认退出?")))
    {
        pcEvent->ignore();
        return;
    }
    // The task manager is torn down before the event is accepted and the application quits.
    TaskMgr::deleteThis();
    pcEvent->accept();
    // The program ends with its main window, whatever other window is open.
    if (m_pcMemDiskStatusDlg != nullptr)
        m_pcMemDiskStatusDlg->close();
    QCoreApplication::quit();
}
