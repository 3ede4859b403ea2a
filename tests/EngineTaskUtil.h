#ifndef ENGINETASKUTIL_H
#define ENGINETASKUTIL_H

// For tests that run steps in a task of the engine: the project texts they
// load, a fixture that sets the engine up and takes it down, the task's store,
// the error texts the engine reports through its message callback, and main().

#include <gtest/gtest.h>

#include <type_traits>

#include <QByteArray>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include "StepDataHub.h"
#include "taskinfo.h"
#include "taskmgr.h"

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

// One "<-TaskItem->" block: the step with the given id, class and name (UTF-8)
// and config string, run at most nRunLimit times (-1: no limit).
inline QString stepItem(const char* pchID, const char* pchClass, const char* pchName, const QString& strConfig,
                        int nRunLimit = -1)
{
    return QStringLiteral("<-TaskItem->\n<-MaxExeTimes->") + QString::number(nRunLimit) +
           QStringLiteral("</-MaxExeTimes->\n<-ArithmID->") + QString::fromUtf8(pchID) +
           QStringLiteral("</-ArithmID->\n<-OptionStr->\n") + strConfig +
           QStringLiteral("\n</-OptionStr->\n<-ClassName->") + QString::fromUtf8(pchClass) +
           QStringLiteral("</-ClassName->\n<-ArithmName->") + QString::fromUtf8(pchName) +
           QStringLiteral("</-ArithmName->\n<-Describe-></-Describe->\n</-TaskItem->\n");
}

// One "<=TaskInfo=>" block: the task strTaskName with the data source block's
// inner text strDataSource, then the step items.
inline QString task(const QString& strTaskName, const QString& strDataSource, const QString& strItems)
{
    return QStringLiteral("<=TaskInfo=>\n<-TaskName->") + strTaskName +
           QStringLiteral("</-TaskName->\n<-Kernel->0</-Kernel->\n<-View->0</-View->\n<-DataSource->\n") +
           strDataSource + QStringLiteral("\n</-DataSource->\n") + strItems + QStringLiteral("\n</=TaskInfo=>\n");
}

// A task whose data source is the "Test Source": each run it writes a
// nWidth x nHeight picture of strOutputType under nOutputID, filled by its
// strMode ("gray": (x + y + frame) & 255, frame counting from 1).
inline QString testSourceTask(const QString& strTaskName, const QString& strMode, int nWidth, int nHeight,
                              const QString& strOutputType, int nOutputID, const QString& strItems)
{
    return task(strTaskName,
                QStringLiteral("<DSName>Test Source</DSName><OutputName>img</OutputName>"
                               "<OutputDescribe>d</OutputDescribe><OutputType>%1</OutputType><OutputID>%2</OutputID>"
                               "<Config><Mode>%3</Mode><Width>%4</Width><Height>%5</Height></Config>")
                    .arg(strOutputType, QString::number(nOutputID), strMode, QString::number(nWidth),
                         QString::number(nHeight)),
                strItems);
}

// The first string of the store's strings under nID, or "<none>" where there
// is none.
inline QString firstString(StepDataHub* pcRAZ, int nID)
{
    ParamStrings* pc = pcRAZ->requestParamStringsMap()->value(nID, nullptr);
    if (pc == nullptr || pc->getStringNum() < 1)
        return QStringLiteral("<none>");
    QByteArray ba(pc->getStringLen(0) * 4 + 16, '\0');
    pc->getString(ba.data(), ba.size(), 0);
    return QString::fromUtf8(ba.constData());
}

// A test with the engine: each test starts with no errors and a fresh task
// manager whose message callback collects them, and ends by deleting it.
class TaskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearErrors();
        startEngine();
    }
    void TearDown() override
    {
        TaskMgr::deleteThis();
    }

    // A fresh task manager; the one before must be deleted.
    void startEngine()
    {
        m_pcMgr = TaskMgr::getInstance();
        m_pcMgr->setMssageCallBack(&onError);
    }
    // Deletes the task manager and starts a fresh one.
    void restartEngine()
    {
        TaskMgr::deleteThis();
        startEngine();
    }
    // Loads the project text; its first task, or nullptr.
    TaskInfo* load(const QString& strProject)
    {
        m_pcMgr->fromString(strProject);
        return m_pcMgr->getTask(0);
    }

    TaskMgr* m_pcMgr = nullptr;
};

// main() of a test program with the engine: the tests run under a Qt
// application of type App (QApplication where steps draw or read pictures,
// on the "minimal" platform).
template <typename App>
int runTests(int argc, char** argv)
{
    if (!std::is_same<App, QCoreApplication>::value)
        qputenv("QT_QPA_PLATFORM", "minimal");
    ::testing::InitGoogleTest(&argc, argv);
    App cApp(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace enginetest

#endif
