/*
 * Holds one task: its steps, data source, view and kernel choice and the widgets that edit them,
 * and writes and reads them as tagged project text. A run starts a detached pthread worker that
 * starts the source, repeats runOnce until an error or a stop request, runs the end-of-task steps,
 * stops the source and emits threadFinished, which threadFinishedArrived receives on the task's
 * own thread. The flags m_bRunning, m_bExit and m_bExited and the run number m_nRunNo are shared
 * with the worker and order starting, stopping and destruction. The table's context menu adds,
 * reconfigures, deletes and trial-runs steps, first running the steps before the chosen one so its
 * dialog sees what they leave in the store.
 */
#include "taskinfo.h"

#include <sched.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QThread>

#include "StepDataHub.h"
#include "arithmmgr.h"
#include "drawing.h"
#include "globalfunction.h"
#include "itemcursor.h"
#include "prompt.h"

namespace {

const char* const s_pchNoDataSource = "No datasource assigned.";
const char* const s_pchTimeOut =
    "Execute time out, there is a infinite loop or have a long waiting event, continue to wait?.";

QString notExistedMessage(const QString& strName)
{
    return QStringLiteral("Arithm\"") + strName + QStringLiteral("\"is not existed.");
}

// Error text of a step whose result holds more than commands.
QString stepErrorMessage(const QString& strName, const QString& strText)
{
    return QStringLiteral("算法\"") + strName + QStringLiteral("\"出错, 错误信息:") + strText;
}

// The same for an end-of-task step of a single run.
QString endStepErrorMessage(const QString& strName, const QString& strText)
{
    return QStringLiteral("Arithm \"") + strName + QStringLiteral("\" error, message:") + strText;
}

// Removes the one line break the writer puts on each side of a multi-line value.
void stripWriterBreaks(QString& strText)
{
    // Only one break per side goes: "\r\nabc\n" becomes "abc", while a value that itself starts
    // with an empty line keeps that line.
    if (strText.startsWith(QLatin1String("\r\n")))
        strText.remove(0, 2);
    else if (strText.startsWith(QLatin1Char('\n')))
        strText.remove(0, 1);
    if (strText.endsWith(QLatin1String("\r\n")))
        strText.chop(2);
    else if (strText.endsWith(QLatin1Char('\n')))
        strText.chop(1);
}

// One line such as <-View->2</-View-> and a newline; the value goes in as it is.
QString tagLine(const char* pchTag, const QString& strValue)
{
    const QString strTag = QLatin1String(pchTag);
    return QLatin1String("<-") + strTag + QLatin1String("->") + strValue + QLatin1String("</-") + strTag +
           QLatin1String("->\n");
}

// The trimmed value sits on lines of its own between the tags; the breaks added here are what
// stripWriterBreaks takes off on reading.
QString blockLines(const char* pchTag, QString strValue)
{
    GlobalFunction::trimString(strValue);
    const QString strTag = QLatin1String(pchTag);
    return QLatin1String("<-") + strTag + QLatin1String("->\n") + strValue + QLatin1String("\n</-") + strTag +
           QLatin1String("->\n");
}

// Cuts the first <-Tag-> ... </-Tag-> out of strText and returns its value, so a later read of the
// same text sees only what is left.
QString takeItem(QString& strText, const char* pchTag)
{
    const QString strTag = QLatin1String(pchTag);
    return GlobalFunction::getAndRemoveBody(strText, QLatin1String("<-") + strTag + QLatin1String("->"),
                                            QLatin1String("</-") + strTag + QLatin1String("->"));
}

} // namespace

// m_bExited starts true because no worker exists yet, so neither waitForWorker nor startTask
// waits. threadFinished is emitted on the worker thread, so the automatic connection delivers it
// as a queued call on this object's thread.
TaskInfo::TaskInfo(QString strName, FnHaveMessage fnHaveErrorMessage)
    : QObject(nullptr),
      m_strName(strName),
      m_pcRunTask(nullptr),
      m_pcViewSelect(nullptr),
      m_pcThreadSelect(nullptr),
      m_pcDataSource(nullptr),
      m_pcTaskFlow(nullptr),
      m_pcRAZ(StepDataHub::newInstance()),
      m_pcDS(nullptr),
      m_nWhichKernel(-1),
      m_nWhichView(0),
      m_bRunning(false),
      m_bExit(false),
      m_bExited(true),
      m_fnHaveErrorMessage(fnHaveErrorMessage),
      m_fnHavePrintMessage(nullptr),
      m_hThread(0),
      m_nRunNo(0),
      m_pcMenu(nullptr),
      m_pcLastSelectedItem(nullptr)
{
    connect(this, &TaskInfo::threadFinished, this, &TaskInfo::threadFinishedArrived, Qt::AutoConnection);
}

TaskInfo::~TaskInfo()
{
    // Widgets are disconnected first so no click or index change reaches the task while it is torn
    // down; the worker is then stopped and waited for before the source and store it uses are
    // freed.
    disconnectEvents();
    waitForWorker();
    m_hThread = 0;
    delete m_pcDS;
    m_pcDS = nullptr;
    StepDataHub::deleteInstance(m_pcRAZ);
    m_pcRAZ = nullptr;
}

QString TaskInfo::getName()
{
    return m_strName;
}

const QList<TaskItem>* TaskInfo::getTaskItem()
{
    // Points into the task itself; the list changes with every add, delete or read of project
    // text.
    return &m_lstArithm;
}

bool TaskInfo::IsRunning()
{
    return m_bRunning;
}

void TaskInfo::addRunTaskButton(QObject* pcRunTask)
{
    m_pcRunTask = pcRunTask;
}

bool TaskInfo::holdsProjectTag(const QString& strText)
{
    // Matches any opening or closing tag the project text uses for a task or step, in any letter
    // case; such a tag inside a config or description would be read as a tag of its own.
    static const QRegularExpression s_cTag(
        QStringLiteral("</?(=TaskInfo=|-(TaskName|Kernel|View|DataSource|TaskItem|MaxExeTimes|ArithmID|OptionStr|"
                       "ClassName|ArithmName|Describe)-)>"),
        QRegularExpression::CaseInsensitiveOption);
    return s_cTag.match(strText).hasMatch();
}

void TaskInfo::addViewSelectCombo(QObject* pcViewSelect)
{
    m_pcViewSelect = pcViewSelect;
    QComboBox* pcCombo = qobject_cast<QComboBox*>(m_pcViewSelect);
    // Index 0 is not pushed into the combo; it keeps whatever it shows.
    if (pcCombo != nullptr && m_nWhichView > 0)
        pcCombo->setCurrentIndex(m_nWhichView);
}

void TaskInfo::addThreadSelectCombo(QObject* pcThreadSelect)
{
    m_pcThreadSelect = pcThreadSelect;
    QComboBox* pcCombo = qobject_cast<QComboBox*>(m_pcThreadSelect);
    if (pcCombo != nullptr && m_nWhichKernel > 0)
        pcCombo->setCurrentIndex(m_nWhichKernel);
}

void TaskInfo::addSelectDataSourceButton(QObject* pcDataSource)
{
    m_pcDataSource = pcDataSource;
}

void TaskInfo::addTaskFlowListWidget(QObject* pcTaskFlow)
{
    m_pcTaskFlow = pcTaskFlow;
}

void TaskInfo::initTaskItemExeTimes()
{
    // The counts decide when a step has reached its run limit, so a run starts from zero.
    for (int i = 0; i < m_lstArithm.size(); ++i)
        m_lstArithm[i].m_nExeTimes = 0;
}

void TaskInfo::setMssageCallBack(FnHaveMessage fnHaveErrorMessage)
{
    m_fnHaveErrorMessage = fnHaveErrorMessage;
}

void TaskInfo::setPrintCallBack(FnHaveMessage fnHavePrintMessage)
{
    m_fnHavePrintMessage = fnHavePrintMessage;
}

void TaskInfo::printMessage(const QString& strText)
{
    if (m_fnHavePrintMessage != nullptr)
        m_fnHavePrintMessage(strText);
}

// Each exit of runOnce after the source check goes through here, so the counts are reset when
// asked whatever the result.
bool TaskInfo::finishRun(bool bResult, bool bInitExeTimes)
{
    if (bInitExeTimes)
        initTaskItemExeTimes();
    return bResult;
}

// One pass over steps 0..nPos after one execute of the source; a false execute ends the pass as a
// success with no step run. A step's result may carry <CMD> commands: skip:n moves relative to the
// step (skip:1 the next, skip:0 the same again), print: reports text, stop: ends the pass with
// false. Other result text is an error in strMsg. nTimeOut, in ms and off when negative, is
// checked before each step.
bool TaskInfo::runOnce(QString& strMsg, bool bInitExeTimes, int nPos, int nTimeOut)
{
    if (m_pcDS == nullptr)
    {
        strMsg = QLatin1String(s_pchNoDataSource);
        return false;
    }

    QElapsedTimer cRunClock;
    cRunClock.start();
    if (!m_pcDS->execute())
        return finishRun(true, bInitExeTimes);

    // A negative nPos means up to the last step.
    if (nPos < 0)
        nPos = m_lstArithm.size() - 1;
    const QString strDrawingID = QString::fromUtf8(Drawing::getID());
    // Wide enough for any sum of skips.
    qint64 i = 0;
    while (i <= nPos)
    {
        if (nTimeOut >= 0 && cRunClock.elapsed() > nTimeOut)
        {
            strMsg = QLatin1String(s_pchTimeOut);
            return finishRun(false, bInitExeTimes);
        }
        // A negative skip can point before the first step; the pass goes on from step 0.
        if (i < 0)
            i = 0;
        // A skip past the end, or a stop request set by waitForWorker, ends the pass as a success.
        if (i >= m_lstArithm.size() || m_bExit)
            break;

        const int nRan = static_cast<int>(i);
        const TaskItem& cItem = m_lstArithm.at(nRan);
        // END_OF_TASK steps run only in runEndSteps. A negative limit never stops a step, 0 always
        // does; as the worker resets counts only once per run, a step with limit 1 runs in its
        // first pass only.
        if (cItem.m_nMaxExeTimes == TaskItem::END_OF_TASK ||
            (cItem.m_nMaxExeTimes >= 0 && cItem.m_nExeTimes >= cItem.m_nMaxExeTimes))
        {
            ++i;
            continue;
        }

        Arithm* pcArithm = ArithmMgr::getInstance()->getArithm(cItem.m_strArithmID);
        if (pcArithm == nullptr)
        {
            strMsg = notExistedMessage(cItem.m_strArithmName);
            return finishRun(false, bInitExeTimes);
        }

        QElapsedTimer cStepClock;
        cStepClock.start();
        QString strConfig;
        if (cItem.m_strArithmID == strDrawingID)
        {
            // The view is kept in 0..3 and stored back clamped: a saved view of 5 runs and is
            // written as 3.
            const int nView = qBound(0, m_nWhichView, 3);
            if (nView != m_nWhichView)
                m_nWhichView = nView;
            strConfig = QLatin1String("<View>") + QString::number(m_nWhichView) + QLatin1String("</View>") +
                        cItem.m_strOptionStr;
        }
        else
        {
            strConfig = cItem.m_strOptionStr;
        }
        QString strResult = pcArithm->execute(strConfig, m_pcRAZ);
        const qint64 nStepMs = cStepClock.elapsed();

        // Results of up to 4 characters are not scanned for commands, but any non-empty one is
        // still an error below.
        if (strResult.length() > 4)
        {
            strMsg.clear();
            for (;;)
            {
                // Commands are taken in order; the loop ends at the first body that is none of the
                // three, including the empty text when none is left, and that body is already cut
                // out of the result.
                const QString strCmd =
                    GlobalFunction::getAndRemoveBody(strResult, QLatin1String("<CMD>"), QLatin1String("</CMD>"));
                if (strCmd.startsWith(QLatin1String("skip:"), Qt::CaseInsensitive))
                {
                    bool bOK = false;
                    const int nSkip = strCmd.mid(5).toInt(&bOK);
                    // Several skips add up: i ends as the step plus all their amounts, since ++i
                    // follows.
                    if (bOK)
                        i = i - 1 + nSkip;
                }
                else if (strCmd.startsWith(QLatin1String("print:"), Qt::CaseInsensitive))
                {
                    printMessage(strCmd.mid(6));
                }
                else if (strCmd.startsWith(QLatin1String("stop:"), Qt::CaseInsensitive))
                {
                    printMessage(strCmd.mid(5));
                    return finishRun(false, bInitExeTimes);
                }
                else
                {
                    break;
                }
            }
        }
        // What remains after the commands are cut out is the step's error text.
        if (!strResult.isEmpty())
        {
            strMsg = stepErrorMessage(cItem.m_strArithmName, strResult);
            qDebug().noquote() << strMsg;
            return finishRun(false, bInitExeTimes);
        }

        // The time belongs to the step that ran, wherever a skip moved the position.
        if (bInitExeTimes)
            writeStepTime(nRan, nStepMs);
        // The count of the step that ran, not of where a skip moved i.
        ++m_lstArithm[nRan].m_nExeTimes;
        ++i;
    }
    return finishRun(true, bInitExeTimes);
}

// Runs every END_OF_TASK step once, in list order, after the passes. Only print: commands are
// honoured; the first step that is not found or leaves other text ends the loop with its message,
// in the worker's or the single run's wording by bWorkerForm.
bool TaskInfo::runEndSteps(QString& strMsg, bool bWorkerForm)
{
    for (int i = 0; i < m_lstArithm.size(); ++i)
    {
        const TaskItem& cItem = m_lstArithm.at(i);
        if (cItem.m_nMaxExeTimes != TaskItem::END_OF_TASK)
            continue;

        Arithm* pcArithm = ArithmMgr::getInstance()->getArithm(cItem.m_strArithmID);
        if (pcArithm == nullptr)
        {
            strMsg = notExistedMessage(cItem.m_strArithmName);
            return false;
        }
        QString strConfig = cItem.m_strOptionStr;
        QString strResult = pcArithm->execute(strConfig, m_pcRAZ);
        if (strResult.length() > 4)
        {
            for (;;)
            {
                const QString strCmd =
                    GlobalFunction::getAndRemoveBody(strResult, QLatin1String("<CMD>"), QLatin1String("</CMD>"));
                if (!strCmd.startsWith(QLatin1String("print:"), Qt::CaseInsensitive))
                    break;
                printMessage(strCmd.mid(6));
            }
        }
        if (!strResult.isEmpty())
        {
            strMsg = bWorkerForm ? stepErrorMessage(cItem.m_strArithmName, strResult)
                                 : endStepErrorMessage(cItem.m_strArithmName, strResult);
            return false;
        }
    }
    return true;
}

// The worker's body. It is detached, so nobody joins it and its end is known only through
// m_bExited.
void* TaskInfo::threadTaskFunc(void* pvTask)
{
    TaskInfo* pcTask = static_cast<TaskInfo*>(pvTask);
    pthread_detach(pthread_self());

    // Kernel 0 leaves the thread unbound; kernel n binds it to CPU n alone.
    const int nKernel = pcTask->m_nWhichKernel;
    if (nKernel > 0)
    {
        cpu_set_t cSet;
        CPU_ZERO(&cSet);
        if (nKernel < CPU_SETSIZE)
            CPU_SET(nKernel, &cSet);
        // A refused binding leaves the thread unbound.
        pthread_setaffinity_np(pthread_self(), sizeof(cSet), &cSet);
    }

    // Copied at start so that threadFinishedArrived can tell the report of an older run from that
    // of the latest.
    const uint nRunNo = pcTask->m_nRunNo;
    QString strMsg;
    pcTask->initTaskItemExeTimes();
    // A source that failed to start ends the task with its error.
    bool bOK = pcTask->startDataSource(strMsg);

    // Counts are reset once above and not per pass, so run limits hold across all passes of this
    // run.
    while (bOK && !pcTask->m_bExit)
    {
        if (!pcTask->runOnce(strMsg, false, -1, -1))
        {
            bOK = false;
            break;
        }
    }

    QString strEndMsg;
    // End steps run after an error or a stop too; their message follows the first one.
    if (!pcTask->runEndSteps(strEndMsg, true))
        strMsg = strMsg.isEmpty() ? strEndMsg : strMsg + QLatin1Char('\n') + strEndMsg;

    if (pcTask->m_pcDS != nullptr)
        pcTask->m_pcDS->stop();

    // Cleared before the report so that the task already reads as stopped when the queued signal
    // arrives.
    pcTask->m_bRunning = false;
    emit pcTask->threadFinished(strMsg, bOK, nRunNo);
    // Last access: from here on the owner may free the task.
    pcTask->m_bExited = true;
    return nullptr;
}

bool TaskInfo::startDataSource(QString& strMsg)
{
    // No source is no error.
    if (m_pcDS == nullptr)
        return true;
    m_pcDS->start();
    // The source's last error right after its start tells a failed start.
    strMsg = m_pcDS->getLastError();
    return strMsg.isEmpty();
}

void TaskInfo::showRunState(bool bRunning)
{
    // While running the button reads as stop and the editing widgets are disabled; otherwise it
    // reads as run and they are enabled.
    QAbstractButton* pcButton = qobject_cast<QAbstractButton*>(m_pcRunTask);
    if (pcButton != nullptr)
        pcButton->setText(bRunning ? QStringLiteral("停止任务") : QStringLiteral("执行任务"));
    QObject* apcEdit[] = {m_pcDataSource, m_pcViewSelect, m_pcThreadSelect, m_pcTaskFlow};
    for (QObject* pcObject : apcEdit)
    {
        QWidget* pcWidget = qobject_cast<QWidget*>(pcObject);
        if (pcWidget != nullptr)
            pcWidget->setEnabled(!bRunning);
    }
}

// Asks the worker to stop through m_bExit and polls every 100 ms until it is past its last access;
// returns at once when none is live. It blocks the caller's thread, so a queued threadFinished is
// handled only afterwards.
void TaskInfo::waitForWorker()
{
    if (m_bExited)
        return;
    m_bExit = true;
    while (!m_bExited)
        QThread::msleep(100);
}

void TaskInfo::startTask()
{
    if (m_bRunning)
        return;
    // A worker that ended by itself may still be sending its report.
    while (!m_bExited)
        QThread::msleep(1);

    m_bExit = false;
    m_bExited = false;
    // A new number makes reports still queued from earlier runs stale.
    ++m_nRunNo;
    // Set before the thread exists: a worker that ends at once clears it itself.
    m_bRunning = true;
    pthread_t hThread;
    // A thread that cannot be created leaves the task as if never started.
    if (pthread_create(&hThread, nullptr, &TaskInfo::threadTaskFunc, this) != 0)
    {
        m_bRunning = false;
        m_bExited = true;
        return;
    }
    m_hThread = hThread;
    showRunState(true);
}

void TaskInfo::stopTask()
{
    // Resets flags and widgets itself: a worker stopped through m_bExit reports bOK true, which
    // threadFinishedArrived ignores.
    if (!m_bRunning)
        return;
    waitForWorker();
    m_hThread = 0;
    m_bExit = false;
    m_bRunning = false;
    showRunState(false);
}

void TaskInfo::RunClicked()
{
    if (m_bRunning)
        stopTask();
    else
        startTask();
}

void TaskInfo::threadFinishedArrived(QString strMsg, bool bOK, uint nRunNo)
{
    // A task stopped from outside was reset by stopTask and reports nothing.
    if (bOK)
        return;
    // An error is reported whatever became of the task since; only the report
    // of the latest start resets the task.
    if (m_fnHaveErrorMessage != nullptr && !strMsg.isEmpty())
        m_fnHaveErrorMessage(strMsg);
    // Stale report of an earlier run: the current run's state is left alone.
    if (nRunNo != m_nRunNo)
        return;
    m_hThread = 0;
    m_bRunning = false;
    showRunState(false);
}

// Runs the task once on the caller's thread: one pass, then the end steps, then the source stops.
// An error of the pass is reported at once and cleared, so an end-step error is reported on its
// own.
void TaskInfo::runTaskOnce()
{
    // Never beside a live worker.
    if (m_bRunning || !m_bExited)
        return;

    QString strMsg;
    initTaskItemExeTimes();
    // A source that fails to start skips the pass.
    if (!startDataSource(strMsg) || !runOnce(strMsg, false, -1, -1))
    {
        if (m_fnHaveErrorMessage != nullptr && !strMsg.isEmpty())
            m_fnHaveErrorMessage(strMsg);
        strMsg.clear();
    }
    runEndSteps(strMsg, false);
    if (m_pcDS != nullptr)
        m_pcDS->stop();
    if (m_fnHaveErrorMessage != nullptr && !strMsg.isEmpty())
        m_fnHaveErrorMessage(strMsg);
}

void TaskInfo::writeStepTime(int nRow, qint64 nMs)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    // Column 2 holds the time in ms of the step's last run in a pass with counts reset.
    if (pcTable == nullptr || nRow < 0 || nRow >= pcTable->rowCount())
        return;
    QTableWidgetItem* pcCell = pcTable->item(nRow, 2);
    if (pcCell != nullptr)
        pcCell->setText(QString::number(nMs));
}

void TaskInfo::showStepRows()
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable == nullptr)
        return;
    // Written as they are: not edits of the steps.
    const QSignalBlocker cBlock(pcTable);
    // Rebuilds the table from the list, one row per step in the same order.
    pcTable->setRowCount(0);
    for (const TaskItem& cItem : qAsConst(m_lstArithm))
        appendTableRow(cItem);
}

// Column 0 shows the description, or the step name when it is empty, with the name as tooltip;
// column 1 the run limit; column 2 is read-only for writeStepTime.
void TaskInfo::appendTableRow(const TaskItem& cItem)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable == nullptr)
        return;
    const int nRow = pcTable->rowCount();
    pcTable->insertRow(nRow);
    QTableWidgetItem* pcName =
        new QTableWidgetItem(cItem.m_strDescribe.isEmpty() ? cItem.m_strArithmName : cItem.m_strDescribe);
    pcName->setToolTip(cItem.m_strArithmName);
    pcTable->setItem(nRow, 0, pcName);
    pcTable->setItem(nRow, 1, new QTableWidgetItem(QString::number(cItem.m_nMaxExeTimes)));
    QTableWidgetItem* pcTime = new QTableWidgetItem(QString());
    pcTime->setFlags(pcTime->flags() & ~Qt::ItemIsEditable);
    pcTable->setItem(nRow, 2, pcTime);
}

// Writes name, kernel and view as single lines, the source's config only when a source exists,
// then one <-TaskItem-> block per step in list order; fromString reads the same layout.
QString TaskInfo::toString()
{
    QString strText = tagLine("TaskName", m_strName);
    strText += tagLine("Kernel", QString::number(m_nWhichKernel));
    strText += tagLine("View", QString::number(m_nWhichView));
    if (m_pcDS != nullptr)
    {
        // The stored config is trimmed in place, so it matches the text written.
        GlobalFunction::trimString(m_strDataSourceConfigString);
        strText += blockLines("DataSource", m_strDataSourceConfigString);
    }
    for (const TaskItem& cItem : qAsConst(m_lstArithm))
    {
        strText += QLatin1String("<-TaskItem->\n");
        strText += tagLine("MaxExeTimes", QString::number(cItem.m_nMaxExeTimes));
        strText += tagLine("ArithmID", cItem.m_strArithmID);
        strText += blockLines("OptionStr", cItem.m_strOptionStr);
        strText += tagLine("ClassName", cItem.m_strClassName);
        strText += tagLine("ArithmName", cItem.m_strArithmName);
        strText += tagLine("Describe", cItem.m_strDescribe);
        strText += QLatin1String("</-TaskItem->\n");
    }
    return strText;
}

void TaskInfo::fromString(QString strText)
{
    // The task is filled anew; a worker of it is ended first.
    stopTask();
    waitForWorker();

    // holdsProjectTag keeps these tags out of configs and descriptions, so the first match of each
    // tag is the task's own; each read cuts it, leaving the step blocks for the cursor.
    m_strName = takeItem(strText, "TaskName");
    m_nWhichKernel = takeItem(strText, "Kernel").toInt();
    m_nWhichView = takeItem(strText, "View").toInt();
    QComboBox* pcThreadCombo = qobject_cast<QComboBox*>(m_pcThreadSelect);
    if (pcThreadCombo != nullptr)
        pcThreadCombo->setCurrentIndex(m_nWhichKernel);
    QComboBox* pcViewCombo = qobject_cast<QComboBox*>(m_pcViewSelect);
    if (pcViewCombo != nullptr)
        pcViewCombo->setCurrentIndex(m_nWhichView);

    // The old source is freed before the new one is made from the read config; an empty config
    // leaves the task without a source.
    delete m_pcDS;
    m_pcDS = nullptr;
    m_strDataSourceConfigString = takeItem(strText, "DataSource");
    stripWriterBreaks(m_strDataSourceConfigString);
    if (!m_strDataSourceConfigString.isEmpty())
        m_pcDS = DataSource::getInstance()->createDataSourceFromConfigString(m_pcRAZ, m_strDataSourceConfigString);

    // List and table are emptied together so that the rows appended below keep the same indexes as
    // the steps.
    m_lstArithm.clear();
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable != nullptr)
        pcTable->setRowCount(0);
    // The cursor reads the step blocks in linear time; the first empty value, or none found, ends
    // the reading.
    ItemCursor cSteps(strText, QStringLiteral("<-TaskItem->"), QStringLiteral("</-TaskItem->"));
    for (;;)
    {
        QString strItem = cSteps.take();
        if (strItem.isEmpty())
            break;
        TaskItem cItem;
        // A missing or non-numeric limit reads as 0.
        cItem.m_nMaxExeTimes = takeItem(strItem, "MaxExeTimes").toInt();
        cItem.m_strArithmID = takeItem(strItem, "ArithmID");
        cItem.m_strOptionStr = takeItem(strItem, "OptionStr");
        stripWriterBreaks(cItem.m_strOptionStr);
        cItem.m_strClassName = takeItem(strItem, "ClassName");
        cItem.m_strArithmName = takeItem(strItem, "ArithmName");
        cItem.m_strDescribe = takeItem(strItem, "Describe");
        m_lstArithm.append(cItem);
        appendTableRow(cItem);
    }
}

// ---------------------------------------------------------------- tab editing

void TaskInfo::warn(const QString& strText)
{
    // A plain warning box without parent, answered through Prompt in tests.
    Prompt::message(nullptr, QStringLiteral("Warning"), strText);
}

void TaskInfo::connectEvents()
{
    // A widget that goes away first is forgotten, so nothing later reaches it.
    auto forget = [this](QObject* pcWidget, QObject** ppcMember) {
        if (pcWidget != nullptr)
            connect(pcWidget, &QObject::destroyed, this, [ppcMember]() { *ppcMember = nullptr; });
    };
    if (QAbstractButton* pcRun = qobject_cast<QAbstractButton*>(m_pcRunTask))
    {
        connect(pcRun, &QAbstractButton::clicked, this, &TaskInfo::RunClicked);
        forget(pcRun, &m_pcRunTask);
    }
    if (QComboBox* pcView = qobject_cast<QComboBox*>(m_pcViewSelect))
    {
        connect(pcView, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TaskInfo::ViewSelected);
        forget(pcView, &m_pcViewSelect);
    }
    if (QComboBox* pcThread = qobject_cast<QComboBox*>(m_pcThreadSelect))
    {
        connect(pcThread, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TaskInfo::ThreadSelected);
        forget(pcThread, &m_pcThreadSelect);
    }
    if (QAbstractButton* pcSource = qobject_cast<QAbstractButton*>(m_pcDataSource))
    {
        connect(pcSource, &QAbstractButton::clicked, this, &TaskInfo::DataSourceClicked);
        forget(pcSource, &m_pcDataSource);
    }
    if (QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow))
    {
        pcTable->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pcTable, &QWidget::customContextMenuRequested, this, &TaskInfo::showContextmenu);
        connect(pcTable, &QTableWidget::cellChanged, this, &TaskInfo::TaskFlowTblCellChanged);
        connect(pcTable, &QTableWidget::itemPressed, this, &TaskInfo::TableItemClicked);
        // The menu is a child of the table and goes with it; the selected item and the action map,
        // whose keys are that menu's actions, would otherwise point at freed objects.
        connect(pcTable, &QObject::destroyed, this, [this]() {
            m_pcTaskFlow = nullptr;
            m_pcMenu = nullptr;
            m_pcLastSelectedItem = nullptr;
            m_mapArithm.clear();
        });
    }
}

void TaskInfo::disconnectEvents()
{
    // Only widgets still known are disconnected; forgotten ones took their connections with them.
    QObject* apcWidget[] = {m_pcRunTask, m_pcViewSelect, m_pcThreadSelect, m_pcDataSource, m_pcTaskFlow};
    for (QObject* pcWidget : apcWidget)
    {
        if (pcWidget != nullptr)
            disconnect(pcWidget, nullptr, this, nullptr);
    }
}

void TaskInfo::showContextmenu(QPoint cPos)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    // No step editing while a worker exists or a run is on.
    if (m_hThread != 0 || m_bRunning || pcTable == nullptr)
        return;
    // The menu is built once on first use and reused: steps loaded after that do not show in it.
    if (m_pcMenu == nullptr)
    {
        m_pcMenu = new QMenu(pcTable);
        QMenu* pcBase = m_pcMenu->addMenu(QStringLiteral("添加算法"));
        QMenu* pcExt = m_pcMenu->addMenu(QStringLiteral("添加扩展算法"));
        QMap<QString, QMenu*> mapBase;
        QMap<QString, QMenu*> mapExt;
        ArithmMgr* pcMgr = ArithmMgr::getInstance();
        const QList<QString> lstClasses = pcMgr->getArithmClassNames();
        for (const QString& strClass : lstClasses)
        {
            const QList<QString> lstNames = pcMgr->getArithmNames(strClass);
            for (const QString& strName : lstNames)
            {
                TaskItem cTemplate;
                cTemplate.m_strClassName = strClass;
                cTemplate.m_strArithmName = strName;
                cTemplate.m_strArithmID = pcMgr->getArithm(strClass, strName);
                Arithm* pcArithm = pcMgr->getArithm(cTemplate.m_strArithmID);
                if (pcArithm == nullptr)
                    continue;
                // Extension steps and built-in ones get separate submenus, one per class within
                // each.
                QMap<QString, QMenu*>& mapSub = pcArithm->IsExtLib() ? mapExt : mapBase;
                QMenu* pcSub = mapSub.value(strClass, nullptr);
                if (pcSub == nullptr)
                {
                    pcSub = (pcArithm->IsExtLib() ? pcExt : pcBase)->addMenu(strClass);
                    mapSub.insert(strClass, pcSub);
                    connect(pcSub, &QMenu::triggered, this, &TaskInfo::addArithm);
                }
                // Each action maps to a template step with class, name and id but no config yet.
                m_mapArithm.insert(pcSub->addAction(strName), cTemplate);
            }
        }
        m_pcMenu->addSeparator();
        connect(m_pcMenu->addAction(QStringLiteral("修改配置")), &QAction::triggered, this, &TaskInfo::modifyOption);
        connect(m_pcMenu->addAction(QStringLiteral("删除")), &QAction::triggered, this, &TaskInfo::delArithm);
        m_pcMenu->addSeparator();
        connect(m_pcMenu->addAction(QStringLiteral("执行到选中算法")), &QAction::triggered, this, &TaskInfo::runHere);
    }
    // Shown 20 pixels below the click point.
    m_pcMenu->exec(pcTable->mapToGlobal(cPos + QPoint(0, 20)));
}

// Cleans the store and runs steps 0..nPos-1 once, so a step configured for position nPos sees what
// the steps before it leave. nPos 0 runs only the source's execute; a negative nPos runs all
// steps, as for adding at the end. The pass has 10 s, resets counts and shows step times; the
// source is started and stopped around it.
void TaskInfo::fillStoreFor(int nPos)
{
    m_pcRAZ->clean();
    if (m_pcDS != nullptr)
        m_pcDS->start();
    QString strMsg;
    if (nPos == 0)
    {
        if (m_pcDS != nullptr)
            m_pcDS->execute();
    }
    else if (!runOnce(strMsg, true, nPos < 0 ? -1 : nPos - 1, 10000) && !strMsg.isEmpty())
    {
        warn(strMsg);
    }
    if (m_pcDS != nullptr)
        m_pcDS->stop();
}

QString TaskInfo::askStepConfig(const TaskItem& cItem)
{
    Arithm* pcArithm = ArithmMgr::getInstance()->getArithm(cItem.m_strArithmID);
    if (pcArithm == nullptr)
        return QString();
    // An empty answer is treated as cancelled by every caller.
    const QString strAnswer = pcArithm->showConfigWindow(cItem.m_strOptionStr, m_pcRAZ);
    // Tags of the project text inside a config would corrupt reading; such an answer is dropped as
    // if cancelled.
    if (holdsProjectTag(strAnswer))
    {
        Prompt::message(nullptr, QStringLiteral("警告"), QStringLiteral("配置文本中不能包含项目文件的标记."), true);
        return QString();
    }
    return strAnswer;
}

void TaskInfo::insertTableRow(int nRow, const TaskItem& cItem)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable == nullptr)
        return;
    // Filling the cells counts as editing them: column 0 gives the
    // description, column 1 the run limit again.
    pcTable->insertRow(nRow);
    QTableWidgetItem* pcName = new QTableWidgetItem(cItem.m_strArithmName);
    pcName->setToolTip(cItem.m_strArithmName);
    pcTable->setItem(nRow, 0, pcName);
    pcTable->setItem(nRow, 1, new QTableWidgetItem(QString::number(cItem.m_nMaxExeTimes)));
    QTableWidgetItem* pcTime = new QTableWidgetItem(QString());
    pcTime->setFlags(pcTime->flags() & ~Qt::ItemIsEditable);
    pcTable->setItem(nRow, 2, pcTime);
}

void TaskInfo::addArithm(QAction* pcAction)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    // A new step goes before the first selected row, or at the end when nothing is selected.
    if (pcTable != nullptr && !pcTable->selectedItems().isEmpty())
        insertArithm(pcTable->selectedItems().first()->row(), pcAction);
    else
        addStepAt(-1, pcAction);
}

void TaskInfo::insertArithm(int nPos, QAction* pcAction)
{
    // An out-of-range position adds nothing; it only warns when the action's step is unknown.
    if (nPos >= 0 && nPos < m_lstArithm.size())
        addStepAt(nPos, pcAction);
    else if (m_mapArithm.contains(pcAction) &&
             ArithmMgr::getInstance()->getArithm(m_mapArithm.value(pcAction).m_strArithmID) == nullptr)
        warn(QStringLiteral("Arithm is not finded."));
}

void TaskInfo::addStepAt(int nPos, QAction* pcAction)
{
    if (!m_mapArithm.contains(pcAction))
        return;
    TaskItem cItem = m_mapArithm.value(pcAction);
    if (ArithmMgr::getInstance()->getArithm(cItem.m_strArithmID) == nullptr)
    {
        warn(QStringLiteral("Arithm is not finded."));
        return;
    }
    // Runs the earlier steps only after the step is known to exist, so an unknown step starts no
    // run.
    fillStoreFor(nPos);
    const QString strAnswer = askStepConfig(cItem);
    if (strAnswer.isEmpty())
        return;
    cItem.m_strOptionStr = strAnswer;
    const int nRow = nPos < 0 ? m_lstArithm.size() : nPos;
    // The step enters the list before its row, so the cellChanged calls from filling the row find
    // it at the same index.
    m_lstArithm.insert(nRow, cItem);
    insertTableRow(nRow, cItem);
}

int TaskInfo::selectedRow(const QString& strNone)
{
    // Without a table -1 comes back silently; with nothing selected the caller's warning is shown
    // first.
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable == nullptr)
        return -1;
    const QList<QTableWidgetItem*> lstSelected = pcTable->selectedItems();
    if (lstSelected.isEmpty())
    {
        warn(strNone);
        return -1;
    }
    return lstSelected.first()->row();
}

void TaskInfo::modifyOption()
{
    const int nRow = selectedRow(QStringLiteral("No arithm have been selected."));
    if (nRow < 0)
        return;
    // Table and list should have the same row count; a row beyond the list is refused.
    if (nRow >= m_lstArithm.size())
    {
        warn(QStringLiteral("Serious error, arithm num is not equal with arithm list\uFF0Cplease reconfig this task."));
        return;
    }
    if (ArithmMgr::getInstance()->getArithm(m_lstArithm.at(nRow).m_strArithmID) == nullptr)
    {
        warn(QStringLiteral("No arithm have been selected, please delete it."));
        return;
    }
    // Runs the steps before the row so the dialog sees the store as this step would; a cancelled
    // dialog keeps the old config.
    fillStoreFor(nRow);
    const QString strAnswer = askStepConfig(m_lstArithm.at(nRow));
    if (!strAnswer.isEmpty())
        m_lstArithm[nRow].m_strOptionStr = strAnswer;
}

void TaskInfo::prepareForRemoveArithm(TaskItem cItem)
{
    Q_UNUSED(cItem);
}

void TaskInfo::delArithm()
{
    const int nRow = selectedRow(QStringLiteral("No arithm have been selected."));
    if (nRow < 0)
        return;
    // Asks first; a No leaves the step in place.
    if (!Prompt::question(nullptr, QStringLiteral("Warning"),
                          QStringLiteral("Would you like to delete the arithm? It can not be recover after delete.")))
        return;
    if (nRow < m_lstArithm.size())
    {
        prepareForRemoveArithm(m_lstArithm.at(nRow));
        m_lstArithm.removeAt(nRow);
    }
    // The remembered item belongs to the removed row and goes with it.
    m_pcLastSelectedItem = nullptr;
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable != nullptr)
        pcTable->removeRow(nRow);
}

// Runs steps 0 through the selected one once, with 10 s, counts reset and times shown. Unlike
// fillStoreFor, the store is not cleaned first.
void TaskInfo::runHere()
{
    const int nRow = selectedRow(QStringLiteral("No arithm is selected."));
    if (nRow < 0)
        return;
    if (m_pcDS != nullptr)
        m_pcDS->start();
    QString strMsg;
    if (!runOnce(strMsg, true, nRow, 10000) && !strMsg.isEmpty())
        warn(strMsg);
    if (m_pcDS != nullptr)
        m_pcDS->stop();
}

void TaskInfo::TaskFlowTblCellChanged(int nRow, int nColumn)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable == nullptr || nRow < 0 || nRow >= m_lstArithm.size())
        return;
    QTableWidgetItem* pcCell = pcTable->item(nRow, nColumn);
    if (pcCell == nullptr)
        return;
    // Column 0 edits the description, column 1 the run limit; other columns change nothing.
    if (nColumn == 0)
    {
        // A name with project tags is undone with signals blocked, so the restore does not come
        // back here.
        if (holdsProjectTag(pcCell->text()))
        {
            const TaskItem& cItem = m_lstArithm.at(nRow);
            {
                const QSignalBlocker cBlock(pcTable);
                pcCell->setText(cItem.m_strDescribe.isEmpty() ? cItem.m_strArithmName : cItem.m_strDescribe);
            }
            Prompt::message(nullptr, QStringLiteral("警告"), QStringLiteral("名称中不能包含项目文件的标记."), true);
            return;
        }
        m_lstArithm[nRow].m_strDescribe = pcCell->text();
    }
    else if (nColumn == 1)
    {
        bool bOK = false;
        const int nLimit = pcCell->text().toInt(&bOK, 10);
        // Text that is no integer is ignored: the list keeps the old limit while the cell shows
        // what was typed.
        if (bOK)
            m_lstArithm[nRow].m_nMaxExeTimes = nLimit;
    }
}

void TaskInfo::TableItemClicked(QTableWidgetItem* pcItem)
{
    QTableWidget* pcTable = qobject_cast<QTableWidget*>(m_pcTaskFlow);
    if (pcTable == nullptr)
        return;
    // Pressing the item pressed last again clears the selection, so a second press on the same row
    // deselects it.
    if (pcItem != nullptr && pcItem == m_pcLastSelectedItem)
    {
        pcTable->clearSelection();
        m_pcLastSelectedItem = nullptr;
        return;
    }
    const QList<QTableWidgetItem*> lstSelected = pcTable->selectedItems();
    if (!lstSelected.isEmpty())
        m_pcLastSelectedItem = lstSelected.first();
}

void TaskInfo::ViewSelected(int nIndex)
{
    // The index is stored as it is; runOnce clamps it to 0..3 when a drawing step runs.
    m_nWhichView = nIndex;
}

void TaskInfo::ThreadSelected(int nIndex)
{
    // The index is taken as the CPU for the next run's worker; 0 means unbound.
    m_nWhichKernel = nIndex;
}

void TaskInfo::DataSourceClicked()
{
    runDataSourceDialog();
}

void TaskInfo::runDataSourceDialog()
{
    // No new source while a worker may still use the current one.
    if (m_bRunning || !m_bExited)
        return;
    QString strConfig = m_strDataSourceConfigString;
    // Gets a copy of the config, which the dialog may change; a null result leaves the task's
    // source as it was.
    DataSource::DataSourceInstance* pcDS = DataSource::getInstance()->newDataSource(m_pcRAZ, strConfig);
    if (pcDS == nullptr)
        return;
    // A config with project tags is refused and the new source freed, keeping the old one.
    if (holdsProjectTag(strConfig))
    {
        delete pcDS;
        Prompt::message(nullptr, QStringLiteral("警告"), QStringLiteral("配置文本中不能包含项目文件的标记."), true);
        return;
    }
    // Only an accepted source replaces the old one, together with its config.
    delete m_pcDS;
    m_pcDS = pcDS;
    m_strDataSourceConfigString = strConfig;
}

#ifndef LUMO_DESIGNER_BUILD
void TaskInfo::selectDataSource()
{
    // The same dialog as the data source button.
    runDataSourceDialog();
}
#endif
