#ifndef TASKMGR_H
#define TASKMGR_H

#include <QMap>
#include <QMutex>
#include <QString>

#include "taskinfo.h"

// The process-wide task manager: every task under an integer key, and the
// host's error and print callbacks that each task added later receives.
class TaskMgr
{
public:
    static TaskMgr* getInstance();
    static void deleteThis();

    // Reach only tasks added afterwards.
    void setMssageCallBack(FnHaveMessage fnHaveErrorMessage);
    void setPrintCallBack(FnHaveMessage fnHavePrintMessage);

    // Takes ownership; a task under the same key is replaced, not deleted.
    void addTask(TaskInfo* pcTask, int nIndex);
    TaskInfo* getTask(int nIndex);
    int getTaskNum();
    void removeTask(int nIndex);
    // Drops the key and hands its task to the caller (null when none).
    TaskInfo* takeTask(int nIndex);
    void clear();

    // The project text of all tasks, and replacing all tasks by one.
    QString toString();
    void fromString(QString strText);

protected:
    TaskMgr();
    ~TaskMgr();

private:
    TaskMgr(const TaskMgr&) = delete;
    TaskMgr& operator=(const TaskMgr&) = delete;

    QMap<int, TaskInfo*> m_mapTask;
    FnHaveMessage m_fnHaveErrorMessage;
    FnHaveMessage m_fnHavePrintMessage;

    static QMutex s_cMutex;
    static TaskMgr* s_pcInstance;
};

#endif
