// The task manager's keys, its life cycle and the callbacks it hands to tasks.

#include "TaskTestUtil.h"

using namespace tasktest;

namespace {

// A new step has no run limit (-1) and has run 0 times. A new task is stopped, with no thread and
// no source, kernel -1 and view 0. It has its own store, the given error callback and no print
// callback.
TEST(TaskModel, NewStepAndNewTaskDefaults)
{
    const TaskItem cItem;
    EXPECT_EQ(-1, cItem.m_nMaxExeTimes);
    EXPECT_EQ(0, cItem.m_nExeTimes);
    EXPECT_TRUE(cItem.m_strArithmID.isEmpty() && cItem.m_strOptionStr.isEmpty() && cItem.m_strClassName.isEmpty() &&
                cItem.m_strArithmName.isEmpty() && cItem.m_strDescribe.isEmpty());

    TaskInfo cTask(u8("任务"), &onError);
    EXPECT_EQ(u8("任务"), cTask.getName());
    EXPECT_FALSE(cTask.IsRunning());
    EXPECT_TRUE(TaskInfoTestAccess::exited(&cTask));
    EXPECT_FALSE(TaskInfoTestAccess::hasThread(&cTask));
    EXPECT_FALSE(TaskInfoTestAccess::hasSource(&cTask));
    EXPECT_EQ(-1, TaskInfoTestAccess::kernel(&cTask));
    EXPECT_EQ(0, TaskInfoTestAccess::view(&cTask));
    EXPECT_TRUE(cTask.getTaskItem()->isEmpty());
    EXPECT_NE(nullptr, TaskInfoTestAccess::store(&cTask));
    EXPECT_EQ(&onError, TaskInfoTestAccess::errorCallBack(&cTask));
    EXPECT_EQ(nullptr, TaskInfoTestAccess::printCallBack(&cTask));
    // A task without steps and without a source writes its three lines.
    EXPECT_EQ(u8("<-TaskName->任务</-TaskName->\n<-Kernel->-1</-Kernel->\n<-View->0</-View->\n"), cTask.toString());
}

// Keys stay as given: after removing key 0, the task at key 1 is still found at 1. Removing the
// unknown key 7 changes nothing, and getInstance returns the same manager until deleteThis.
TEST(TaskManager, KeysAreNotRenumbered)
{
    TaskMgr* pcMgr = TaskMgr::getInstance();
    EXPECT_EQ(0, pcMgr->getTaskNum());
    EXPECT_EQ(nullptr, pcMgr->getTask(0));
    TaskInfo* pcA = new TaskInfo(QStringLiteral("a"), nullptr);
    TaskInfo* pcB = new TaskInfo(QStringLiteral("b"), nullptr);
    pcMgr->addTask(pcA, 0);
    pcMgr->addTask(pcB, 1);
    pcMgr->removeTask(0);
    pcMgr->removeTask(7);
    EXPECT_EQ(1, pcMgr->getTaskNum());
    EXPECT_EQ(nullptr, pcMgr->getTask(0));
    EXPECT_EQ(pcB, pcMgr->getTask(1));
    EXPECT_EQ(pcMgr, TaskMgr::getInstance());

    // deleteThis frees the tasks; the next manager starts empty.
    TaskMgr::deleteThis();
    pcMgr = TaskMgr::getInstance();
    EXPECT_EQ(0, pcMgr->getTaskNum());
    TaskMgr::deleteThis();
    // Calling deleteThis again when no manager exists is expected to do nothing.
    TaskMgr::deleteThis();
}

// A task takes over the manager's callbacks only when it is added. Setting them later does not
// reach tasks already in the manager.
TEST(TaskManager, CallbacksReachOnlyTasksAddedAfterwards)
{
    resetReceived();
    TaskMgr* pcMgr = TaskMgr::getInstance();
    TaskInfo* pcEarly = new TaskInfo(QStringLiteral("early"), &onError);
    pcMgr->addTask(pcEarly, 0);
    // addTask installs the manager's callbacks, null ones included.
    EXPECT_EQ(nullptr, TaskInfoTestAccess::errorCallBack(pcEarly));
    EXPECT_EQ(nullptr, TaskInfoTestAccess::printCallBack(pcEarly));

    pcMgr->setMssageCallBack(&onError);
    pcMgr->setPrintCallBack(&onPrint);
    EXPECT_EQ(nullptr, TaskInfoTestAccess::printCallBack(pcEarly));
    TaskInfo* pcLate = new TaskInfo(QStringLiteral("late"), nullptr);
    pcMgr->addTask(pcLate, 1);
    EXPECT_EQ(&onError, TaskInfoTestAccess::errorCallBack(pcLate));
    EXPECT_EQ(&onPrint, TaskInfoTestAccess::printCallBack(pcLate));

    // Only the late task's print and error reach the host.
    for (TaskInfo* pcTask : {pcEarly, pcLate})
    {
        // Each task prints its name, then its second step leaves the text "fail", which is an
        // error. prints() and errors() therefore show which tasks hold the host's callbacks.
        TaskInfoTestAccess::steps(pcTask) = {step("p", QStringLiteral("<CMD>print:") + pcTask->getName() + QStringLiteral("</CMD>")),
                                             step("f", "fail")};
        ASSERT_TRUE(TaskInfoTestAccess::setSource(pcTask, sourceConfig("gray")));
        pcTask->runTaskOnce();
    }
    EXPECT_EQ(QStringList({"late"}), prints());
    EXPECT_EQ(QStringList({u8("算法\"f\"出错, 错误信息:fail")}), errors());
    TaskMgr::deleteThis();
}

// Adding under a key already in use replaces the entry without deleting the task that was there.
TEST(TaskManager, ReusedKeyReplacesWithoutDeleting)
{
    TaskMgr* pcMgr = TaskMgr::getInstance();
    TaskInfo* pcOld = new TaskInfo(QStringLiteral("old"), nullptr);
    TaskInfo* pcNew = new TaskInfo(QStringLiteral("new"), nullptr);
    pcMgr->addTask(pcOld, 4);
    pcMgr->addTask(pcNew, 4);
    EXPECT_EQ(1, pcMgr->getTaskNum());
    EXPECT_EQ(pcNew, pcMgr->getTask(4));
    // The old task is still ours to use and free.
    EXPECT_EQ(QStringLiteral("old"), pcOld->getName());
    // The manager no longer holds pcOld, so the test frees it itself.
    delete pcOld;
    TaskMgr::deleteThis();
}

} // namespace
