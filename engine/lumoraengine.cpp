/*
 * Exposes the engine to programs without the designer, both as exported free functions and as the
 * LumoraEngine singleton whose methods forward to them. Every entry point first calls init, which
 * registers the error and print callbacks with TaskMgr once and then delivers the pending end
 * reports owed to the calling thread. Callback messages wait in two capped lists that getErrMsg
 * and getOutputMsg drain oldest first, and texts returned to the caller go through one shared,
 * growing buffer. Tasks are rewired so a failed run's end report is queued on the worker and
 * handed back on the task's own thread.
 */
#include "lumoraengine.h"

#include <cstring>

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QMutexLocker>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QTextCodec>
#include <QThread>

#include "arithmmgr.h"
#include "datasource.h"
#include "drawing.h"
#include "globalfunction.h"
#include "itemcursor.h"
#include "projectfile.h"
#include "taskinfo.h"
#include "taskmgr.h"

namespace {

// Holds a mutex for its own lifetime.
class QGuard
{
public:
    explicit QGuard(QMutex& cLock) : m_cLock(cLock)
    {
        m_cLock.lock();
    }
    ~QGuard()
    {
        m_cLock.unlock();
    }

private:
    QGuard(const QGuard&) = delete;
    QGuard& operator=(const QGuard&) = delete;

    QMutex& m_cLock;
};

// Fixed texts handed to the caller through transConfigStr, and so through the shared return
// buffer.
const char* const s_pchOpenFailed = "open file failed.";
const char* const s_pchInvalidProject = "invalid project file.";
const char* const s_pchSaveFailed = "save file failed.";
const char* const s_pchTaskPosInvalid = "nTaskPos must less than task quantity.";
const char* const s_pchTaskNotExist = "Task is not exist.";
const char* const s_pchTaskRunning = "Task is running.";
const char* const s_pchNoGuiThread = "Config window needs a QApplication in the calling thread.";


// Set by the first init, so the callbacks are registered with TaskMgr only once.
bool gbInited = false;
QList<QString> glstErrMsg;
QList<QString> glstOutputMsg;
QMutex gMtxErr;
QMutex gMtxOutput;
// At most 10 messages wait in each list; while 10 wait, new ones are dropped, not the oldest.
const int gMaxMsgNum = 10;
// The shared return buffer, 1024 zeroed bytes at first; transConfigStr grows it, never shrinks it,
// and keeps gnBuffLenForStandAlone equal to its size.
char* gpchConfigStrForStandAlone = new char[1024]();
int gnBuffLenForStandAlone = 1024;
// The "" returned on success; it lies apart from the shared buffer, so a success leaves an earlier
// returned text intact.
char gszBlank[1] = {0};

void FuncHaveErrorMessage(QString strMsg)
{
    QGuard cGuard(gMtxErr);
    if (glstErrMsg.size() < gMaxMsgNum)
        glstErrMsg.append(strMsg);
}

void FuncHavePrintMessage(QString strMsg)
{
    QGuard cGuard(gMtxOutput);
    if (glstOutputMsg.size() < gMaxMsgNum)
        glstOutputMsg.append(strMsg);
}

// The text in the shared return buffer, local 8-bit encoded.
char* transConfigStr(const QString& strText)
{
    const QByteArray baText = strText.toLocal8Bit();
    const int nLen = baText.size();
    int nSize = gnBuffLenForStandAlone;
    // Grows by half until the text and its zero byte fit: for 2000 bytes, 1024 becomes 1536, then
    // 2304.
    while (nLen >= nSize)
    {
        nSize = static_cast<int>(nSize * 1.5);
        // Keeps the loop from staying at a zero size.
        if (nSize == 0)
            nSize = 1024;
    }
    if (nSize != gnBuffLenForStandAlone)
    {
        delete[] gpchConfigStrForStandAlone;
        gpchConfigStrForStandAlone = new char[nSize];
        gnBuffLenForStandAlone = nSize;
    }
    memcpy(gpchConfigStrForStandAlone, baText.constData(), static_cast<size_t>(nLen));
    // nLen < nSize holds after the loop, so the zero byte always fits.
    gpchConfigStrForStandAlone[nLen] = 0;
    return gpchConfigStrForStandAlone;
}

char* transConfigStr(const char* pchText)
{
    // The fixed texts are read as Latin-1 before the local 8-bit encoding.
    return transConfigStr(QString::fromLatin1(pchText));
}

int takeMessage(QList<QString>& lstMsg, QMutex& cMutex, char* szBuff, int nBuffLen)
{
    QGuard cGuard(cMutex);
    // Returns -1 with the buffer untouched.
    if (lstMsg.isEmpty())
        return -1;
    if (nBuffLen >= 1 && szBuff != nullptr)
    {
        const QByteArray baMsg = lstMsg.first().toLocal8Bit();
        // Cuts to nBuffLen - 1 bytes: "hello world" with nBuffLen 5 gives "hell" and a zero byte.
        const int nCopy = qMin(baMsg.size(), nBuffLen - 1);
        memcpy(szBuff, baMsg.constData(), static_cast<size_t>(nCopy));
        szBuff[nCopy] = 0;
    }
    // The message is removed even when no buffer was given, so a null buffer discards it.
    lstMsg.removeFirst();
    return lstMsg.isEmpty() ? 0 : 1;
}

// ---------------------------------------------------------------- end reports

// A started task's end report, caught on its worker thread and handed to the
// task on its own thread: by that thread's event loop when it runs one, else
// by that thread's next call of this interface.
struct EndReport
{
    // Turns null when the task is deleted, which deliverReports checks before calling it.
    QPointer<TaskInfo> m_pcTask;
    QString m_strMsg;
    uint m_nRunNo;
};

QMutex gMtxReport;
QList<EndReport> glstReport;
// Property set on each task already rewired, so relayTask connects it once.
const char* const s_pchRelayed = "lumoraEndReportRelayed";

// Hands queued reports to tasks living in the calling thread, and those of deleted tasks to any
// thread; reports of tasks in other threads stay queued.
void deliverReports()
{
    QList<EndReport> lstDue;
    {
        QGuard cGuard(gMtxReport);
        if (glstReport.isEmpty())
            return;
        QThread* pcThread = QThread::currentThread();
        for (int i = 0; i < glstReport.size();)
        {
            TaskInfo* pcTask = glstReport.at(i).m_pcTask.data();
            if (pcTask == nullptr || pcTask->thread() == pcThread)
                lstDue.append(glstReport.takeAt(i));
            else
                ++i;
        }
    }
    // Delivered after the lock is released, so task code runs without it and workers can keep
    // queueing meanwhile.
    for (const EndReport& cReport : qAsConst(lstDue))
    {
        if (!cReport.m_pcTask.isNull())
            cReport.m_pcTask->threadFinishedArrived(cReport.m_strMsg, false, cReport.m_nRunNo);
        else if (!cReport.m_strMsg.isEmpty())
            // The task was replaced before its report arrived; its error is kept.
            FuncHaveErrorMessage(cReport.m_strMsg);
    }
}

// Runs on the worker thread while the task is still alive.
void relayReport(TaskInfo* pcTask, const QString& strMsg, bool bOK, uint nRunNo)
{
    // A task stopped from outside was reset by stopTask and reports nothing.
    if (bOK)
        return;
    {
        QGuard cGuard(gMtxReport);
        glstReport.append(EndReport{QPointer<TaskInfo>(pcTask), strMsg, nRunNo});
    }
    // Without an application object there is no event loop; the report waits for the next
    // interface call on the task's thread.
    if (QCoreApplication::instance() != nullptr)
        QMetaObject::invokeMethod(pcTask, &deliverReports, Qt::QueuedConnection);
}

// Routes the task's end report through the relay instead of a queued signal.
void relayTask(TaskInfo* pcTask)
{
    if (pcTask == nullptr || pcTask->property(s_pchRelayed).toBool())
        return;
    pcTask->setProperty(s_pchRelayed, true);
    // Drops the task's own connection of threadFinished to threadFinishedArrived, so each report
    // arrives once, through the relay.
    QObject::disconnect(pcTask, &TaskInfo::threadFinished, pcTask, &TaskInfo::threadFinishedArrived);
    QObject::connect(
        pcTask, &TaskInfo::threadFinished, pcTask,
        [pcTask](QString strMsg, bool bOK, uint nRunNo) { relayReport(pcTask, strMsg, bOK, nRunNo); },
        Qt::DirectConnection);
}

// ---------------------------------------------------------------- helpers

void init()
{
    if (!gbInited)
    {
        TaskMgr* pcMgr = TaskMgr::getInstance();
        pcMgr->setMssageCallBack(&FuncHaveErrorMessage);
        pcMgr->setPrintCallBack(&FuncHavePrintMessage);
        gbInited = true;
    }
    // Runs on every interface call, so a thread without an event loop still gets its reports.
    deliverReports();
}

// The task under key nPos when nPos lies in 0 .. number of tasks - 1.
TaskInfo* taskAt(int nPos)
{
    TaskMgr* pcMgr = TaskMgr::getInstance();
    // A valid position may still give a null task; startOne, stopOne and runOne skip null.
    if (nPos < 0 || nPos >= pcMgr->getTaskNum())
        return nullptr;
    return pcMgr->getTask(nPos);
}

void startOne(TaskInfo* pcTask)
{
    if (pcTask == nullptr || pcTask->IsRunning())
        return;
    // Rewired before starting, so this run's end report already goes through the relay.
    relayTask(pcTask);
    pcTask->startTask();
}

void stopOne(TaskInfo* pcTask)
{
    if (pcTask != nullptr && pcTask->IsRunning())
        pcTask->stopTask();
}

void runOne(TaskInfo* pcTask)
{
    if (pcTask != nullptr && !pcTask->IsRunning())
        pcTask->runTaskOnce();
}

// The check of a task for a dialog; null with the error text, or the task.
TaskInfo* taskForDialog(int nTaskPos, char*& pchError)
{
    TaskMgr* pcMgr = TaskMgr::getInstance();
    pchError = nullptr;
    // Checks in order: position, existence, not running, GUI thread; the first failure's text lies
    // in the shared buffer.
    if (nTaskPos < 0 || nTaskPos >= pcMgr->getTaskNum())
    {
        pchError = transConfigStr(s_pchTaskPosInvalid);
        return nullptr;
    }
    TaskInfo* pcTask = pcMgr->getTask(nTaskPos);
    if (pcTask == nullptr)
    {
        pchError = transConfigStr(s_pchTaskNotExist);
        return nullptr;
    }
    if (pcTask->IsRunning())
    {
        pchError = transConfigStr(s_pchTaskRunning);
        return nullptr;
    }
    // Widgets need the application object and its thread.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
    {
        pchError = transConfigStr(s_pchNoGuiThread);
        return nullptr;
    }
    return pcTask;
}

} // namespace

// ---------------------------------------------------------------- interface

char* openTasksFile(char* szTaskFilePath)
{
    init();
    // This path is read in the local 8-bit encoding, unlike the UTF-8 path of saveTasksFile.
    const QString strPath = szTaskFilePath != nullptr ? QString::fromLocal8Bit(szTaskFilePath) : QString();
    if (strPath.isEmpty())
        return transConfigStr(s_pchOpenFailed);
    QString strText;
    // Any failure returns before fromString, so the loaded tasks stay unchanged.
    const ProjectFile::Status eStatus = ProjectFile::read(strPath, strText);
    if (eStatus == ProjectFile::OpenFailed)
        return transConfigStr(s_pchOpenFailed);
    if (eStatus == ProjectFile::Invalid)
        return transConfigStr(s_pchInvalidProject);

    TaskMgr* pcMgr = TaskMgr::getInstance();
    pcMgr->fromString(strText);
    for (int i = 0; i < pcMgr->getTaskNum(); ++i)
        relayTask(pcMgr->getTask(i));
    return gszBlank;
}

char* saveTasksFile(char* szTaskFilePath)
{
    init();
    const QString strPath = szTaskFilePath != nullptr ? QString::fromUtf8(szTaskFilePath) : QString();
    if (strPath.isEmpty())
        return transConfigStr(s_pchSaveFailed);
    if (!ProjectFile::write(strPath, TaskMgr::getInstance()->toString()))
        return transConfigStr(s_pchSaveFailed);
    return gszBlank;
}

int getErrMsg(char* szBuff, int nBuffLen)
{
    init();
    return takeMessage(glstErrMsg, gMtxErr, szBuff, nBuffLen);
}

int getOutputMsg(char* szBuff, int nBuffLen)
{
    init();
    return takeMessage(glstOutputMsg, gMtxOutput, szBuff, nBuffLen);
}

void startAllTasks()
{
    init();
    // The count is read once; taskAt still checks each index.
    const int nNum = TaskMgr::getInstance()->getTaskNum();
    for (int i = 0; i < nNum; ++i)
        startOne(taskAt(i));
}

void stopAllTasks()
{
    init();
    const int nNum = TaskMgr::getInstance()->getTaskNum();
    for (int i = 0; i < nNum; ++i)
        stopOne(taskAt(i));
}

void startTask(int nPos)
{
    init();
    startOne(taskAt(nPos));
}

void stopTask(int nPos)
{
    init();
    stopOne(taskAt(nPos));
}

void runAllTasksOnce()
{
    init();
    const int nNum = TaskMgr::getInstance()->getTaskNum();
    for (int i = 0; i < nNum; ++i)
        runOne(taskAt(i));
}

void runTaskOnce(int nPos)
{
    init();
    runOne(taskAt(nPos));
}

bool IsTaskRunning(bool& bRunning, int nPos)
{
    init();
    // false means an invalid position, with bRunning left false.
    bRunning = false;
    TaskInfo* pcTask = taskAt(nPos);
    if (pcTask == nullptr)
        return false;
    bRunning = pcTask->IsRunning();
    return true;
}

char* showConfigWindow(int nTaskPos, int nArithmPos)
{
    init();
    char* pchError = nullptr;
    TaskInfo* pcTask = taskForDialog(nTaskPos, pchError);
    if (pcTask == nullptr)
        return pchError;
    // Its return value is not used; the task reports problems through its error callback.
    pcTask->showConfigWindow(nArithmPos);
    return gszBlank;
}

char* selectDataSource(int nTaskPos)
{
    init();
    char* pchError = nullptr;
    TaskInfo* pcTask = taskForDialog(nTaskPos, pchError);
    if (pcTask == nullptr)
        return pchError;
    pcTask->selectDataSource();
    return gszBlank;
}

void useDrawingWindow(int nPos, int nWidth, int nHeight)
{
    init();
    // Only views 0..3 of GlobalFunction's six are reachable here, and only with a positive size.
    if (nPos < 0 || nPos > 3 || nWidth < 1 || nHeight < 1)
        return;
    GlobalFunction::getInstance()->addView(nPos, nWidth, nHeight);
}

int getDrawingWindow(int nPos, unsigned char* puchDIB, int nWidth, int nHeight)
{
    init();
    // Sizes outside 1..10000 and an invalid view or buffer return -1 before any queue is touched.
    if (nWidth < 1 || nWidth > 10000 || nHeight < 1 || nHeight > 10000)
        return -1;
    if (nPos < 0 || nPos > 3 || puchDIB == nullptr)
        return -1;

    GlobalFunction* pcGF = GlobalFunction::getInstance();
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nPos);
    if (pcVDO == nullptr)
        return -1;
    Drawing::DrawingOpt* pcDO = pcVDO->popDrawingOpt();
    // Checked while the view lock is held; the lock is released before drawing, so the queue stays
    // usable during the draw.
    const bool bMore = pcVDO->haveDrawingOpt();
    pcGF->releaseViewDrawOption(nPos, pcVDO);
    if (pcDO == nullptr)
        return -1;

    // The caller's buffer itself is the canvas.
    QImage cCanvas(puchDIB, nWidth, nHeight, ((3 * nWidth + 3) / 4) * 4, QImage::Format_RGB888);
    pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
    // popDrawingOpt handed ownership to this call.
    delete pcDO;
    return bMore ? 1 : 0;
}

// ---------------------------------------------------------------- LumoraEngine

std::atomic<LumoraEngine*> LumoraEngine::s_pcThis{nullptr};
QMutex LumoraEngine::s_cMtx;

LumoraEngine::LumoraEngine()
{
}

LumoraEngine::~LumoraEngine()
{
}

// Double-checked creation: the atomic spares the lock once the instance exists, and the mutex lets
// only one thread create it. The instance is never deleted.
LumoraEngine* LumoraEngine::getInstance()
{
    LumoraEngine* pcThis = s_pcThis.load();
    if (pcThis != nullptr)
        return pcThis;
    QGuard cGuard(s_cMtx);
    if (s_pcThis.load() == nullptr)
        s_pcThis.store(new LumoraEngine());
    return s_pcThis.load();
}

char* LumoraEngine::openTasksFile(char* szTaskFilePath)
{
    // Each member forwards to the free function of the same name, so both behave alike.
    return ::openTasksFile(szTaskFilePath);
}

char* LumoraEngine::saveTasksFile(char* szTaskFilePath)
{
    return ::saveTasksFile(szTaskFilePath);
}

int LumoraEngine::getErrMsg(char* szBuff, int nBuffLen)
{
    return ::getErrMsg(szBuff, nBuffLen);
}

int LumoraEngine::getOutputMsg(char* szBuff, int nBuffLen)
{
    return ::getOutputMsg(szBuff, nBuffLen);
}

void LumoraEngine::startAllTasks()
{
    ::startAllTasks();
}

void LumoraEngine::stopAllTasks()
{
    ::stopAllTasks();
}

void LumoraEngine::startTask(int nPos)
{
    ::startTask(nPos);
}

void LumoraEngine::stopTask(int nPos)
{
    ::stopTask(nPos);
}

void LumoraEngine::runAllTasksOnce()
{
    ::runAllTasksOnce();
}

void LumoraEngine::runTaskOnce(int nPos)
{
    ::runTaskOnce(nPos);
}

bool LumoraEngine::IsTaskRunning(bool& bRunning, int nPos)
{
    return ::IsTaskRunning(bRunning, nPos);
}

char* LumoraEngine::showConfigWindow(int nTaskPos, int nArithmPos)
{
    return ::showConfigWindow(nTaskPos, nArithmPos);
}

char* LumoraEngine::selectDataSource(int nTaskPos)
{
    return ::selectDataSource(nTaskPos);
}

void LumoraEngine::useDrawingWindow(int nPos, int nWidth, int nHeight)
{
    ::useDrawingWindow(nPos, nWidth, nHeight);
}

int LumoraEngine::getDrawingWindow(int nPos, unsigned char* puchDIB, int nWidth, int nHeight)
{
    return ::getDrawingWindow(nPos, puchDIB, nWidth, nHeight);
}

// ---------------------------------------------------------------- TaskInfo
// The task's configuration without widgets, which only this interface uses.

QString TaskInfo::showConfigWindow(int nArithmPos)
{
    // An out-of-range step returns without showing anything.
    if (nArithmPos < 0 || nArithmPos >= m_lstArithm.size())
        return QString();
    // Never beside a live worker.
    if (m_bRunning || !m_bExited)
        return QString();

    Arithm* pcArithm = ArithmMgr::getInstance()->getArithm(m_lstArithm.at(nArithmPos).m_strArithmID);
    if (pcArithm == nullptr)
    {
        if (m_fnHaveErrorMessage != nullptr)
            m_fnHaveErrorMessage(QStringLiteral("Arithm is not finded, please delete this arithm."));
        return QString();
    }

    // The store gets what the step will see when the task runs.
    if (m_pcDS != nullptr)
        m_pcDS->start();
    // Step 0 sees only the source's output; a later step gets runOnce up to step nArithmPos - 1,
    // and a failure with text goes to the error callback.
    if (nArithmPos == 0)
    {
        if (m_pcDS != nullptr)
            m_pcDS->execute();
    }
    else
    {
        QString strMsg;
        if (!runOnce(strMsg, true, nArithmPos - 1, 10000) && !strMsg.isEmpty() && m_fnHaveErrorMessage != nullptr)
            m_fnHaveErrorMessage(strMsg);
    }
    if (m_pcDS != nullptr)
        m_pcDS->stop();

    const QString strAnswer = pcArithm->showConfigWindow(m_lstArithm.at(nArithmPos).m_strOptionStr, m_pcRAZ);
    // An answer starting with "ERR:" is an error; an empty answer keeps the old options, and any
    // other replaces them.
    if (strAnswer.startsWith(QLatin1String("ERR:")))
    {
        if (m_fnHaveErrorMessage != nullptr)
            m_fnHaveErrorMessage(strAnswer);
    }
    else if (!strAnswer.isEmpty())
    {
        m_lstArithm[nArithmPos].m_strOptionStr = strAnswer;
    }
    // Always empty; results reach the caller only through the options and the error callback.
    return QString();
}
