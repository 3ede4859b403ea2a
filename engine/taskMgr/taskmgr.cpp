/*
 * Keeps the process's tasks under integer keys in one lazily created manager and gives each task
 * the host's error and print callbacks as it is added. toString frames each task's own text in
 * TaskInfo markers; fromString splits that text again and rebuilds the tasks under keys 0, 1, 2 in
 * block order.
 */
#include "taskmgr.h"

#include "arithmfactory.h"
#include "globalfunction.h"
#include "itemcursor.h"

QMutex TaskMgr::s_cMutex;
TaskMgr* TaskMgr::s_pcInstance = nullptr;

TaskMgr::TaskMgr() : m_fnHaveErrorMessage(nullptr), m_fnHavePrintMessage(nullptr)
{
    // Registers the built-in steps and loads the step plug-ins once per process.
    ArithmFactory::getInstance();
}

TaskMgr::~TaskMgr()
{
    clear();
}

TaskMgr* TaskMgr::getInstance()
{
    // The lock makes concurrent first calls build a single instance; the pointer stays valid until
    // deleteThis.
    QMutexLocker cLock(&s_cMutex);
    if (s_pcInstance == nullptr)
        s_pcInstance = new TaskMgr();
    return s_pcInstance;
}

void TaskMgr::deleteThis()
{
    // Deleting runs clear, so every task is deleted too; the next getInstance starts empty and
    // without callbacks.
    QMutexLocker cLock(&s_cMutex);
    delete s_pcInstance;
    s_pcInstance = nullptr;
}

void TaskMgr::setMssageCallBack(FnHaveMessage fnHaveErrorMessage)
{
    m_fnHaveErrorMessage = fnHaveErrorMessage;
}

void TaskMgr::setPrintCallBack(FnHaveMessage fnHavePrintMessage)
{
    m_fnHavePrintMessage = fnHavePrintMessage;
}

void TaskMgr::addTask(TaskInfo* pcTask, int nIndex)
{
    // A null task is still stored under the key; toString skips it.
    if (pcTask != nullptr)
    {
        pcTask->setMssageCallBack(m_fnHaveErrorMessage);
        pcTask->setPrintCallBack(m_fnHavePrintMessage);
    }
    m_mapTask.insert(nIndex, pcTask);
}

TaskInfo* TaskMgr::getTask(int nIndex)
{
    return m_mapTask.value(nIndex, nullptr);
}

int TaskMgr::getTaskNum()
{
    return m_mapTask.size();
}

void TaskMgr::removeTask(int nIndex)
{
    QMap<int, TaskInfo*>::iterator it = m_mapTask.find(nIndex);
    if (it == m_mapTask.end())
        return;
    TaskInfo* pcTask = it.value();
    // Erased before the delete, so the map never holds the freed pointer.
    m_mapTask.erase(it);
    delete pcTask;
}

TaskInfo* TaskMgr::takeTask(int nIndex)
{
    return m_mapTask.take(nIndex);
}

void TaskMgr::clear()
{
    // Taken out of the map first: a task's destructor may wait for its worker.
    QMap<int, TaskInfo*> mapTask;
    mapTask.swap(m_mapTask);
    for (TaskInfo* pcTask : mapTask)
        delete pcTask;
}

QString TaskMgr::toString()
{
    QString strText;
    for (QMap<int, TaskInfo*>::const_iterator it = m_mapTask.constBegin(); it != m_mapTask.constEnd(); ++it)
    {
        if (it.value() == nullptr)
            continue;
        strText += QLatin1String("<=TaskInfo=>\n");
        strText += it.value()->toString();
        strText += QLatin1String("\n</=TaskInfo=>\n");
    }
    return strText;
}

void TaskMgr::fromString(QString strText)
{
    // Existing tasks are deleted first; reading ends at the first empty block.
    clear();
    ItemCursor cBlocks(strText, QStringLiteral("<=TaskInfo=>"), QStringLiteral("</=TaskInfo=>"));
    for (int nIndex = 0;; ++nIndex)
    {
        const QString strBlock = cBlocks.take();
        if (strBlock.isEmpty())
            break;
        TaskInfo* pcTask = new TaskInfo(QString(), m_fnHaveErrorMessage);
        pcTask->fromString(strBlock);
        addTask(pcTask, nIndex);
    }
}
