// The script step in tasks of the engine: its step command tags steer the
// task (print, skip, stop), its errors end the task, and shared values reach
// the scripts of other tasks.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "EngineTaskUtil.h"

using enginetest::errors;

namespace
{

// Runs Lua script steps inside engine tasks and checks their effects through the texts the engine
// hands to the print callback. onPrint appends each text to a shared list under a mutex, and
// takePrinted swaps the whole list out under the same mutex, so each check sees only the texts
// printed since the last take, in print order. The fixture clears the list before the base SetUp
// and sets the callback after it, so each test starts with no leftover texts.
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
    // The swap empties the shared list and hands back its texts in one locked step, so no text can
    // land between the read and the clear.
    lst.swap(s_lstPrinted);
    return lst;
}

// One task block: the test source writes a small Gray8 picture, then one
// script step per script, in order.
QString taskBlock(const QString& strName, const QStringList& lstScripts)
{
    // Each script goes between the LUAScript tags exactly as given, one step item per script, in
    // list order.
    QString strItems;
    for (const QString& strScript : lstScripts)
        strItems += enginetest::stepItem("Nivo_ScriptLUA", "脚本", "LUA[Max 20 Instance]",
                                         "<LUAScript>" + strScript + "</LUAScript>");
    return enginetest::testSourceTask(strName, "gray", 16, 8, "Gray8", 5, strItems);
}

// The engine's print callback collects the step's print texts.
class ScriptInTask : public enginetest::TaskFixture
{
protected:
    void SetUp() override
    {
        // Drops texts left over from an earlier test before the base fixture sets anything up.
        takePrinted();
        enginetest::TaskFixture::SetUp();
        // m_pcMgr is used only after the base SetUp has run.
        m_pcMgr->setPrintCallBack(&onPrint);
    }
};

TEST_F(ScriptInTask, PrintAndSkipSteerTheTask)
{
    // The print of 'b' shows that skip(2) does not end the running script. The jump lands past the
    // second step on the third, so 'skipped' never appears.
    TaskInfo* pcTask = load(taskBlock("t", {"outputMessage('a') skip(2) outputMessage('b')",
                                            "outputMessage('skipped')", "outputMessage('c')"}));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"a", "b", "c"}), takePrinted());
}

TEST_F(ScriptInTask, SkipZeroRepeatsAndNegativeGoesBack)
{
    // Trace: step 1 prints x; step 2 prints 1, 2, 3 and repeats itself through skip(0) while n <
    // 3; step 3 sets m = 1 and skip(-2) goes back to step 1, which prints x; step 2 prints 4; step
    // 3 sees m = 2 and the task ends. n and m keep their values between runs of a step.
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
    // stop ends the task without an error, its text is printed after 'a', and the second step
    // never runs.
    TaskInfo* pcTask = load(taskBlock("t", {"outputMessage('a') stop('done')", "outputMessage('never')"}));
    ASSERT_NE(nullptr, pcTask);
    pcTask->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"a", "done"}), takePrinted());
}

TEST_F(ScriptInTask, AScriptErrorEndsTheTaskWithItsMessage)
{
    // error() at level 0 adds no position to the message, so the reported text ends in exactly
    // "Error: bad.".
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
    // Both task blocks are loaded from one text joined by a newline; task 0 is the setter and task
    // 1 the getter, in block order.
    m_pcMgr->fromString(taskBlock("setter", {"setShareValue(5, -7) requestResource(4, 0)"}) + "\n" +
                        taskBlock("getter", {"outputMessage(getShareValue(5) .. ',' .. releaseResource(4))"}));
    ASSERT_EQ(2, m_pcMgr->getTaskNum());
    // The setter must run first: the getter reads the shared value 5 (set to -7) and the result of
    // releaseResource(4) after requestResource(4, 0). The test expects that result to be 9.
    m_pcMgr->getTask(0)->runTaskOnce();
    m_pcMgr->getTask(1)->runTaskOnce();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_EQ(QStringList({"-7,9"}), takePrinted());
}

} // namespace

int main(int argc, char** argv)
{
    // The test runner is started with a QCoreApplication as its application type.
    return enginetest::runTests<QCoreApplication>(argc, argv);
}
