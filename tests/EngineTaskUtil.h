#ifndef ENGINETASKUTIL_H
#define ENGINETASKUTIL_H

// For tests that run steps in a task of the engine: the task's store, and the
// error texts the engine reports through its message callback.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include "taskinfo.h"

class StepDataHub;

class TaskInfoTestAccess
{
public:
    static StepDataHub* store(TaskInfo* pcTask)
    {
        return pcTask->m_pcRAZ;
    }
};

namespace enginetest {

inline QMutex& errorMutex()
{
    static QMutex s_cMutex;
    return s_cMutex;
}

inline QStringList& errorList()
{
    static QStringList s_lst;
    return s_lst;
}

// The message callback to hand to TaskMgr::setMssageCallBack.
inline void onError(QString strMsg)
{
    QMutexLocker cLock(&errorMutex());
    errorList().append(strMsg);
}

inline QStringList errors()
{
    QMutexLocker cLock(&errorMutex());
    return errorList();
}

inline void clearErrors()
{
    QMutexLocker cLock(&errorMutex());
    errorList().clear();
}

} // namespace enginetest

#endif
