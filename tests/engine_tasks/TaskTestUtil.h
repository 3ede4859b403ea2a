/*
 * Test helpers for task tests. TaskInfoTestAccess reads and overwrites a TaskInfo's private steps,
 * store, view, kernel, data source and callbacks. Free functions build test-step items and
 * test-source config strings, and decode the store's string and long lists. The recording
 * callbacks onError and onPrint append, under one mutex, to a single process-wide Received that
 * every test shares. TaskFixture resets those records and the source log in SetUp, installs the
 * callbacks on the TaskMgr singleton, and in TearDown destroys the singleton, so each test starts
 * with a fresh manager.
 */
#ifndef TASKTESTUTIL_H
#define TASKTESTUTIL_H

// Shared by the task tests: access to a task's private parts, host callbacks
// that record what they receive, the test step's records in a store and the
// test data source's call log.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include "ProgramDir.h"
#include "StepDataHub.h"
#include "datasource.h"
#include "taskinfo.h"
#include "taskmgr.h"

// The reference-returning members let a test assign the step list, view and kernel directly,
// bypassing the task's own setters and project parsing.
class TaskInfoTestAccess
{
public:
    static QList<TaskItem>& steps(TaskInfo* pcTask)
    {
        return pcTask->m_lstArithm;
    }
    static StepDataHub* store(TaskInfo* pcTask)
    {
        return pcTask->m_pcRAZ;
    }
    static int& view(TaskInfo* pcTask)
    {
        return pcTask->m_nWhichView;
    }
    static int& kernel(TaskInfo* pcTask)
    {
        return pcTask->m_nWhichKernel;
    }
    static bool hasSource(TaskInfo* pcTask)
    {
        return pcTask->m_pcDS != nullptr;
    }
    static int sourceInstance(TaskInfo* pcTask)
    {
        // Returns 0 when the task has no source, so compare it only against instance IDs of tasks
        // that do have one.
        return pcTask->m_pcDS != nullptr ? pcTask->m_pcDS->getInstanceID() : 0;
    }
    static QString sourceConfig(TaskInfo* pcTask)
    {
        return pcTask->m_strDataSourceConfigString;
    }
    // Gives the task the data source of a data-source config string.
    static bool setSource(TaskInfo* pcTask, const QString& strConfig)
    {
        // The old source is deleted first. If creation fails, the task is left with a null source,
        // but the new config string is still stored.
        delete pcTask->m_pcDS;
        pcTask->m_strDataSourceConfigString = strConfig;
        pcTask->m_pcDS = DataSource::getInstance()->createDataSourceFromConfigString(pcTask->m_pcRAZ, strConfig);
        return pcTask->m_pcDS != nullptr;
    }
    // The designer's runs use these arguments; the worker uses (false, -1, -1).
    static bool runOnce(TaskInfo* pcTask, QString& strMsg, bool bInitExeTimes, int nPos, int nTimeOut)
    {
        return pcTask->runOnce(strMsg, bInitExeTimes, nPos, nTimeOut);
    }
    static bool hasThread(TaskInfo* pcTask)
    {
        return pcTask->m_hThread != 0;
    }
    static bool exited(TaskInfo* pcTask)
    {
        return pcTask->m_bExited;
    }
    static FnHaveMessage errorCallBack(TaskInfo* pcTask)
    {
        return pcTask->m_fnHaveErrorMessage;
    }
    static FnHaveMessage printCallBack(TaskInfo* pcTask)
    {
        return pcTask->m_fnHavePrintMessage;
    }
    // Sets the callbacks on the task itself, unlike TaskFixture, which installs them on the
    // manager.
    static void setCallBacks(TaskInfo* pcTask, FnHaveMessage fnError, FnHaveMessage fnPrint)
    {
        pcTask->setMssageCallBack(fnError);
        pcTask->setPrintCallBack(fnPrint);
    }
};

namespace tasktest {

inline QString u8(const char* pch)
{
    return QString::fromUtf8(pch);
}

// What the host callbacks received, in order, from any thread.
struct Received
{
    // The callbacks can run on worker threads while the test thread reads the lists, so every
    // access goes through this mutex.
    QMutex m_cMutex;
    QStringList m_lstErrors;
    QStringList m_lstPrints;
};

inline Received& received()
{
    // A function-local static is shared by all tests in the process. SetUp clears it, so each test
    // sees only its own reports.
    static Received s_cReceived;
    return s_cReceived;
}

inline void onError(QString strMsg)
{
    QMutexLocker cLock(&received().m_cMutex);
    received().m_lstErrors.append(strMsg);
}

inline void onPrint(QString strMsg)
{
    QMutexLocker cLock(&received().m_cMutex);
    received().m_lstPrints.append(strMsg);
}

inline QStringList errors()
{
    QMutexLocker cLock(&received().m_cMutex);
    // Returns a copy taken under the lock, so the caller can compare it without racing a worker
    // that is still appending.
    return received().m_lstErrors;
}

inline QStringList prints()
{
    QMutexLocker cLock(&received().m_cMutex);
    return received().m_lstPrints;
}

inline void resetReceived()
{
    QMutexLocker cLock(&received().m_cMutex);
    received().m_lstErrors.clear();
    received().m_lstPrints.clear();
}

// A step of the test step plug-in; its display name is its <Name>.
inline TaskItem step(const QString& strName, const QString& strResult, int nMaxExeTimes = -1,
                     const QString& strExtra = QString())
{
    // For example, step("a", "bad") gives the option string "<Name>a</Name><Result>bad</Result>".
    // The default nMaxExeTimes of -1 lets the step run every cycle. In
    // RunCountsRestartWithEveryStart, 2 limits it to two runs per start, and END_OF_TASK marks a
    // step that runs when the task ends.
    TaskItem cItem;
    cItem.m_nMaxExeTimes = nMaxExeTimes;
    cItem.m_strArithmID = QStringLiteral("Nivo_TestStep");
    cItem.m_strOptionStr = QStringLiteral("<Name>") + strName + QStringLiteral("</Name><Result>") + strResult +
                           QStringLiteral("</Result>") + strExtra;
    cItem.m_strClassName = u8("测试");
    cItem.m_strArithmName = strName;
    return cItem;
}

inline QString sourceConfig(const char* pchMode, int nWidth = 8, int nHeight = 4)
{
    // For example, sourceConfig("rgb") sets Mode rgb, Width 8 and Height 4. The mode "failstart"
    // makes the source's start fail.
    return QStringLiteral("<DSName>Test Source</DSName><OutputName>img</OutputName><OutputDescribe>d</OutputDescribe>"
                          "<OutputType>RGB</OutputType><OutputID>1</OutputID><Config><Mode>") +
           QLatin1String(pchMode) + QStringLiteral("</Mode><Width>") + QString::number(nWidth) +
           QStringLiteral("</Width><Height>") + QString::number(nHeight) + QStringLiteral("</Height></Config>");
}

inline QStringList storeStrings(StepDataHub* pcRAZ, int nID)
{
    QStringList lst;
    ParamStrings* pcStrings = pcRAZ->getParamStrings(nID);
    for (int i = 0; i < pcStrings->getStringNum(); ++i)
    {
        // The buffer holds four bytes per unit of getStringLen plus four more. This leaves room
        // for multi-byte UTF-8 text and a terminator. The return value of getString is used as the
        // number of bytes to decode.
        QByteArray ba(pcStrings->getStringLen(i) * 4 + 4, '\0');
        const int n = pcStrings->getString(ba.data(), ba.size(), i);
        lst.append(QString::fromUtf8(ba.constData(), n));
    }
    return lst;
}

inline std::vector<long> storeLongs(StepDataHub* pcRAZ, int nID)
{
    std::vector<long> vec;
    ParamLongs* pcLongs = pcRAZ->getParamLongs(nID);
    for (int i = 0; i < pcLongs->getLongNum(); ++i)
    {
        long n = 0;
        // The return value of getLong is not checked; n stays 0 if nothing is written.
        pcLongs->getLong(n, i);
        vec.push_back(n);
    }
    return vec;
}

// The step call log (the <Name> of every call in order).
inline QStringList callLog(TaskInfo* pcTask)
{
    return storeStrings(TaskInfoTestAccess::store(pcTask), 900);
}

inline QList<int> runCounts(TaskInfo* pcTask)
{
    QList<int> lst;
    // Reads each step's m_nExeTimes in list order, which shows how many times each step has run.
    for (const TaskItem& cItem : *pcTask->getTaskItem())
        lst.append(cItem.m_nExeTimes);
    return lst;
}

// The test data source's call log, read through the loaded plug-in.
class SourceLog
{
public:
    static QString text()
    {
        typedef const char* (*FnLog)();
        // Resolving the symbol loads the plug-in on first use. If the symbol is missing, the text
        // is "<no log>", which makes every count zero.
        FnLog fn = reinterpret_cast<FnLog>(library().resolve("testSourceLog"));
        return fn != nullptr ? QString::fromUtf8(fn()) : QStringLiteral("<no log>");
    }
    static void reset()
    {
        typedef void (*FnReset)();
        FnReset fn = reinterpret_cast<FnReset>(library().resolve("testSourceResetLog"));
        if (fn != nullptr)
            fn();
    }
    static int count(const QString& strEntry)
    {
        // Counts non-overlapping occurrences. For example, count("request(3,RGB);") gives the
        // number of cycles source instance 3 has served.
        return text().count(strEntry);
    }

private:
    static QLibrary& library()
    {
        // Constructed once and never unloaded, so every test resolves against the same loaded copy
        // whose log it reset.
        static QLibrary s_cLib(programDir() + QStringLiteral("/DataSource/libTestSource.so"));
        return s_cLib;
    }
};

// Processes events until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& fnDone, int nTimeOutMs = 10000)
{
    QElapsedTimer cClock;
    cClock.start();
    for (;;)
    {
        // Events are processed before each check, so a queued end report is delivered before the
        // condition is tested. This also means a condition that is already true still costs one
        // pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (fnDone())
            return true;
        if (cClock.elapsed() > nTimeOutMs)
            return false;
        QThread::msleep(5);
    }
}

// Task manager with the recording callbacks installed, emptied after each test.
class TaskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetReceived();
        m_pcMgr = TaskMgr::getInstance();
        m_pcMgr->setMssageCallBack(&onError);
        m_pcMgr->setPrintCallBack(&onPrint);
        // Clears the plug-in's log, so counts and endsWith checks see only this test's calls.
        SourceLog::reset();
    }
    void TearDown() override
    {
        // Destroys the singleton. The next getInstance, in the next SetUp, creates a new one, so
        // tasks never leak between tests.
        TaskMgr::deleteThis();
    }

    // A task under key 0 with the given steps and, unless null, a test source.
    TaskInfo* makeTask(const QList<TaskItem>& lstSteps, const char* pchMode = "rgb", int nKey = 0)
    {
        // The name follows the key: key 0 gives "T0".
        TaskInfo* pcTask = new TaskInfo(QStringLiteral("T%1").arg(nKey), nullptr);
        m_pcMgr->addTask(pcTask, nKey);
        // The steps are assigned after addTask, replacing whatever the constructor left.
        TaskInfoTestAccess::steps(pcTask) = lstSteps;
        if (pchMode != nullptr)
        {
            // EXPECT rather than ASSERT: a failed source creation is recorded, but the task is
            // still returned without a source.
            EXPECT_TRUE(TaskInfoTestAccess::setSource(pcTask, sourceConfig(pchMode)));
        }
        return pcTask;
    }

    TaskMgr* m_pcMgr = nullptr;
};

} // namespace tasktest

#endif
