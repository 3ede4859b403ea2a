// The script step in tasks of the engine: its step command tags steer the
// task (print, skip, stop), its errors end the task, and shared values reach
// the scripts of other tasks.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "EngineTaskUtil.h"
#include "StepDataHub.h"
#include "taskmgr.h"

using enginetest::errors;

namespace
{

QMutex s_cPrintMutex;
QStringList s_lstPrinted;

void onPrint(QString strText)
{
    QMutexLocker cLocker(&s_cPrintMutex);
    s_lstPrinted.append(strText);
}

QStringList takePrinted()
{
    QMutexLocker cLocker(&s_cPrintMutex);
    QStringList lst;
    lst.swap(s_lstPrinted);
    return lst;
}

// One task block: the test source writes a small Gray8 picture, then one
// script step per script, in order.
QString taskBlock(const QString& strName, const QStringList& lstScripts)
{
    QString strText = "<=TaskInfo=>\n<-TaskName->" + strName +
                      "</-TaskName->\n<-Kernel->0</-Kernel->\n<-View->0</-View->\n"
                      "<-DataSource->\n<DSName>Test Source</DSName><OutputName>img</OutputName>"
                      "<OutputDescribe>d</OutputDescribe><OutputType>Gray8</OutputType><OutputID>5</OutputID>"
                      "<Config><Mode>gray</Mode><Width>16</Width><Height>8</Height></Config>\n"
                      "</-DataSource->\n";
    for (const QString& strScript : lstScripts)
    {
        strText += "<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n<-ArithmID->Nivo_ScriptLUA</-ArithmID->\n"
                   "<-OptionStr->\n<LUAScript>" +
                   strScript +
                   "</LUAScript>\n</-OptionStr->\n<-ClassName->" + QString::fromUtf8("脚本") +
                   "</-ClassName->\n<-ArithmName->LUA[Max 20 Instance]</-ArithmName->\n<-Describe-></-Describe->\n"
                   "</-TaskItem->\n";
    }
    return strText + "\n</=TaskInfo=>\n";
}

class ScriptInTask : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::clearErrors();
        takePrinted();
        m_pcMgr = TaskMgr::getInstance();
        m_pcMgr->setMssageCallBack(&enginetest::onError);
        m_pcMgr->setPrintCallBack(&onPrint);
    }
    void TearDown() override
    {
        TaskMgr::deleteThis();
    }
    TaskInfo* load(const QString& strProject)
    {
        m_pcMgr->fromString(strProject);
        return m_pcMgr->getTask(0);
    }

    TaskMgr* m_pcMgr = nullptr;
};

TEST_F(ScriptInTask, PrintAndSkipSteerTheTask)
{
    TaskInfo* pcTask = load(taskBlock("t", {"outputMessage('a') skip(2) outputMessage('b')",
                                            "outputMessage('skipped')", "outputMessage('c')"}));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"a", "b", "c"}), takePrinted());
}

TEST_F(ScriptInTask, SkipZeroRepeatsAndNegativeGoesBack)
{
    TaskInfo* pcTask = load(taskBlock("t", {"outputMessage('x')",
                                            "n = (n or 0) + 1 outputMessage(tostring(n)) if n < 3 then skip(0) end",
                                            "m = (m or 0) + 1 if m < 2 then skip(-2) end"}));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"x", "1", "2", "3", "x", "4"}), takePrinted());
}

TEST_F(ScriptInTask, StopEndsTheTask)
{
    TaskInfo* pcTask = load(taskBlock("t", {"outputMessage('a') stop('done')", "outputMessage('never')"}));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"a", "done"}), takePrinted());
}

TEST_F(ScriptInTask, AScriptErrorEndsTheTaskWithItsMessage)
{
    TaskInfo* pcTask = load(taskBlock("t", {"outputMessage('a') error('bad', 0)", "outputMessage('never')"}));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    const QStringList lstErrors = errors();
    ASSERT_EQ(1, lstErrors.size());
    EXPECT_TRUE(lstErrors.at(0).endsWith("Error: bad.")) << lstErrors.at(0).toStdString();
    // The failed run's print goes with it.
    EXPECT_EQ(QStringList(), takePrinted());
}

TEST_F(ScriptInTask, SharedValuesAndResourcesReachOtherTasks)
{
    m_pcMgr->fromString(taskBlock("setter", {"setShareValue(5, -7) requestResource(4, 0)"}) + "\n" +
                        taskBlock("getter", {"outputMessage(getShareValue(5) .. ',' .. releaseResource(4))"}));
    ASSERT_EQ(2, m_pcMgr->getTaskNum());
    m_pcMgr->getTask(0)->runTaskOnce();
    m_pcMgr->getTask(1)->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"-7,9"}), takePrinted());
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
