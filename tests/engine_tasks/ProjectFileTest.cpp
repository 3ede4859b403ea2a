// The project text: writing, reading, and both against each other.

#include "TaskTestUtil.h"

using namespace tasktest;

namespace {

// Fixture for project-text tests that puts tasks into the manager under chosen keys.
class ProjectText : public TaskFixture
{
protected:
    // The task starts with no error callback, and addTask installs the manager's callbacks. The
    // tests never delete these tasks and leave them to the manager.
    TaskInfo* addBareTask(const QString& strName, int nKey)
    {
        TaskInfo* pcTask = new TaskInfo(strName, nullptr);
        m_pcMgr->addTask(pcTask, nKey);
        return pcTask;
    }
};

// A task block opens with <=TaskInfo=>. It holds the name, kernel and view lines, then a
// DataSource block only if a source is set, then one TaskItem block per step, then an empty line
// before the closing tag. Tasks appear in key order.
TEST_F(ProjectText, WritesTheExactFormat)
{
    TaskInfo* pcBare = addBareTask(QStringLiteral("bare"), 0);
    Q_UNUSED(pcBare);
    TaskInfo* pcTask = addBareTask(u8("任务"), 1);
    // kernel and view hand back references, so these assignments write straight into the task.
    TaskInfoTestAccess::kernel(pcTask) = 2;
    TaskInfoTestAccess::view(pcTask) = 1;
    // The blanks and line breaks around the config string check that the task stores it trimmed.
    ASSERT_TRUE(TaskInfoTestAccess::setSource(pcTask, QStringLiteral("  \r\n") + sourceConfig("gray") +
                                                          QStringLiteral("\n ")));
    TaskItem cItem = step("a", "", 3);
    // In the text, the line breaks and blanks at both ends of this option string are dropped: "\n
    // <A>1</A>\n\n<B>2</B> \r\n" is written as "<A>1</A>\n\n<B>2</B>". The empty line inside is
    // kept.
    cItem.m_strOptionStr = QStringLiteral("\n <A>1</A>\n\n<B>2</B> \r\n");
    cItem.m_strDescribe = u8("说明");
    TaskInfoTestAccess::steps(pcTask) = {cItem};

    // The bare task shows the defaults: kernel -1, view 0, no DataSource block and no steps, only
    // the empty line before its closing tag.
    const QString strExpected = u8("<=TaskInfo=>\n"
                                   "<-TaskName->bare</-TaskName->\n"
                                   "<-Kernel->-1</-Kernel->\n"
                                   "<-View->0</-View->\n"
                                   "\n"
                                   "</=TaskInfo=>\n"
                                   "<=TaskInfo=>\n"
                                   "<-TaskName->任务</-TaskName->\n"
                                   "<-Kernel->2</-Kernel->\n"
                                   "<-View->1</-View->\n"
                                   "<-DataSource->\n") +
                                sourceConfig("gray") +
                                u8("\n</-DataSource->\n"
                                   "<-TaskItem->\n"
                                   "<-MaxExeTimes->3</-MaxExeTimes->\n"
                                   "<-ArithmID->Nivo_TestStep</-ArithmID->\n"
                                   "<-OptionStr->\n"
                                   "<A>1</A>\n\n<B>2</B>\n"
                                   "</-OptionStr->\n"
                                   "<-ClassName->测试</-ClassName->\n"
                                   "<-ArithmName->a</-ArithmName->\n"
                                   "<-Describe->说明</-Describe->\n"
                                   "</-TaskItem->\n"
                                   "\n"
                                   "</=TaskInfo=>\n");
    EXPECT_EQ(strExpected, m_pcMgr->toString());
    // The data-source config string is trimmed in the task, a step's only in the text.
    EXPECT_EQ(sourceConfig("gray"), TaskInfoTestAccess::sourceConfig(pcTask));
    EXPECT_EQ(cItem.m_strOptionStr, pcTask->getTaskItem()->at(0).m_strOptionStr);
}

// Writing, reading and writing again must give the same text. Reading must restore every field,
// including config strings with inner empty lines, a lone \r, tabs and non-ASCII text.
TEST_F(ProjectText, WriteReadWriteKeepsEveryByte)
{
    // The line breaks between and inside the tags check that the reader keeps them exactly as
    // written.
    const QString strSource = QStringLiteral("<DSName>Test Source</DSName><OutputName>img</OutputName>\r\n\r\n"
                                             "<OutputDescribe>two\nlines</OutputDescribe><OutputType>RGB</OutputType>"
                                             "<OutputID>1</OutputID><Config><Mode>rgb</Mode>\n\n<Width>8</Width>"
                                             "\r<Height>4</Height></Config>");
    const QStringList lstConfigs = {
        QStringLiteral("<Name>a</Name>\n\n\n<Result></Result>\r\n\r\n<X>1\r2</X>"),
        QStringLiteral("<Name>b</Name>\r\n<Result></Result>\n \n\t<Y>\n</Y>"),
        u8("<Name>c</Name><Text>中文\r\n\r\n</Text><Result></Result>"),
    };

    TaskInfo* pcFirst = addBareTask(u8("第一"), 0);
    ASSERT_TRUE(TaskInfoTestAccess::setSource(pcFirst, strSource));
    QList<TaskItem> lstSteps;
    for (int i = 0; i < lstConfigs.size(); ++i)
    {
        // Step 1 is an end-of-task step, so in a run it is held back until the others have run.
        // The other two steps have no run limit (-1).
        TaskItem cItem = step(QStringLiteral("s%1").arg(i), "", i == 1 ? TaskItem::END_OF_TASK : -1);
        cItem.m_strOptionStr = lstConfigs.at(i);
        cItem.m_strDescribe = QStringLiteral("d%1").arg(i);
        lstSteps.append(cItem);
    }
    TaskInfoTestAccess::steps(pcFirst) = lstSteps;
    // The blanks around this name must survive the round trip. This task has no data source, so it
    // must read back without one.
    TaskInfo* pcSecond = addBareTask(QStringLiteral(" spaced name "), 1);
    TaskInfoTestAccess::kernel(pcSecond) = 3;
    TaskInfoTestAccess::view(pcSecond) = 2;
    TaskInfoTestAccess::steps(pcSecond) = {step("z", "", 7)};

    const QString strFirst = m_pcMgr->toString();
    m_pcMgr->fromString(strFirst);
    EXPECT_EQ(strFirst, m_pcMgr->toString());

    ASSERT_EQ(2, m_pcMgr->getTaskNum());
    TaskInfo* pcRead = m_pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcRead);
    EXPECT_EQ(u8("第一"), pcRead->getName());
    EXPECT_TRUE(TaskInfoTestAccess::hasSource(pcRead));
    EXPECT_EQ(strSource, TaskInfoTestAccess::sourceConfig(pcRead));
    ASSERT_EQ(3, pcRead->getTaskItem()->size());
    for (int i = 0; i < lstSteps.size(); ++i)
    {
        const TaskItem& cItem = pcRead->getTaskItem()->at(i);
        EXPECT_EQ(lstSteps.at(i).m_strOptionStr, cItem.m_strOptionStr) << i;
        EXPECT_EQ(lstSteps.at(i).m_nMaxExeTimes, cItem.m_nMaxExeTimes) << i;
        EXPECT_EQ(lstSteps.at(i).m_strArithmID, cItem.m_strArithmID) << i;
        EXPECT_EQ(lstSteps.at(i).m_strClassName, cItem.m_strClassName) << i;
        EXPECT_EQ(lstSteps.at(i).m_strArithmName, cItem.m_strArithmName) << i;
        EXPECT_EQ(lstSteps.at(i).m_strDescribe, cItem.m_strDescribe) << i;
    }
    TaskInfo* pcSecondRead = m_pcMgr->getTask(1);
    ASSERT_NE(nullptr, pcSecondRead);
    EXPECT_EQ(QStringLiteral(" spaced name "), pcSecondRead->getName());
    EXPECT_EQ(3, TaskInfoTestAccess::kernel(pcSecondRead));
    EXPECT_EQ(2, TaskInfoTestAccess::view(pcSecondRead));
    EXPECT_FALSE(TaskInfoTestAccess::hasSource(pcSecondRead));

    // The steps receive exactly the config strings they were saved with.
    pcRead->runTaskOnce();
    // The expected order is step 0, step 2, then step 1, because the end-of-task step runs after
    // the run.
    EXPECT_EQ(QStringList({lstConfigs.at(0), lstConfigs.at(2), lstConfigs.at(1)}),
              storeStrings(TaskInfoTestAccess::store(pcRead), 903));
    EXPECT_TRUE(errors().isEmpty());
}

// The reader accepts \r\n line breaks. The CRLF after an opening tag and before its closing tag is
// dropped, but the CRLFs inside the option string are kept.
TEST_F(ProjectText, ReadsCrLfLineBreaksAroundValues)
{
    m_pcMgr->fromString(QStringLiteral("<=TaskInfo=>\r\n<-TaskName->w</-TaskName->\r\n<-DataSource->\r\n") +
                        sourceConfig("rgb") +
                        QStringLiteral("\r\n</-DataSource->\r\n<-TaskItem->\r\n<-OptionStr->\r\n<A>1</A>\r\n\r\n"
                                       "<B>2</B>\r\n</-OptionStr->\r\n</-TaskItem->\r\n\r\n</=TaskInfo=>\r\n"));
    TaskInfo* pcTask = m_pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcTask);
    EXPECT_EQ(sourceConfig("rgb"), TaskInfoTestAccess::sourceConfig(pcTask));
    ASSERT_EQ(1, pcTask->getTaskItem()->size());
    EXPECT_EQ(QStringLiteral("<A>1</A>\r\n\r\n<B>2</B>"), pcTask->getTaskItem()->at(0).m_strOptionStr);
}

// Text outside the first block is ignored, and missing tags leave defaults. A non-numeric kernel
// and a missing MaxExeTimes both read as 0, unlike the -1 a new task or step has.
TEST_F(ProjectText, MissingFieldsTakeTheirDefaults)
{
    m_pcMgr->fromString(QStringLiteral("junk<=TaskInfo=>\n<-TaskItem->\n<-ArithmID->Nivo_TestStep</-ArithmID->\n"
                                       "</-TaskItem->\n<-Kernel->two</-Kernel->\n</=TaskInfo=>tail"));
    ASSERT_EQ(1, m_pcMgr->getTaskNum());
    TaskInfo* pcTask = m_pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcTask);
    EXPECT_TRUE(pcTask->getName().isEmpty());
    EXPECT_EQ(0, TaskInfoTestAccess::kernel(pcTask));
    EXPECT_EQ(0, TaskInfoTestAccess::view(pcTask));
    EXPECT_FALSE(TaskInfoTestAccess::hasSource(pcTask));
    ASSERT_EQ(1, pcTask->getTaskItem()->size());
    const TaskItem& cItem = pcTask->getTaskItem()->at(0);
    EXPECT_EQ(0, cItem.m_nMaxExeTimes);
    EXPECT_EQ(QStringLiteral("Nivo_TestStep"), cItem.m_strArithmID);
    EXPECT_TRUE(cItem.m_strOptionStr.isEmpty());
    EXPECT_TRUE(cItem.m_strClassName.isEmpty());
    EXPECT_TRUE(cItem.m_strArithmName.isEmpty());
    EXPECT_TRUE(cItem.m_strDescribe.isEmpty());
    EXPECT_EQ(0, cItem.m_nExeTimes);
}

// An opening tag and its closing tag need not even match each other in letter case.
TEST_F(ProjectText, TagsMatchInAnyLetterCase)
{
    m_pcMgr->fromString(QStringLiteral("<=taskinfo=>\n<-taskname->Low</-TASKNAME->\n<-KERNEL->1</-kernel->\n"
                                       "<-tasKitem->\n<-maxexetimes->5</-MAXEXETIMES->\n<-optionstr->\nx\n"
                                       "</-OPTIONSTR->\n</-taskitem->\n</=TASKINFO=>\n"));
    TaskInfo* pcTask = m_pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcTask);
    EXPECT_EQ(QStringLiteral("Low"), pcTask->getName());
    EXPECT_EQ(1, TaskInfoTestAccess::kernel(pcTask));
    ASSERT_EQ(1, pcTask->getTaskItem()->size());
    EXPECT_EQ(5, pcTask->getTaskItem()->at(0).m_nMaxExeTimes);
    EXPECT_EQ(QStringLiteral("x"), pcTask->getTaskItem()->at(0).m_strOptionStr);
}

// Reading replaces all existing tasks, so "old" is gone. An empty first block makes the read give
// no task at all, though a complete second block follows. Text with no block also leaves the
// manager empty.
TEST_F(ProjectText, EmptyFirstBlockGivesNoTask)
{
    addBareTask(QStringLiteral("old"), 0);
    m_pcMgr->fromString(QStringLiteral("<=TaskInfo=></=TaskInfo=>\n<=TaskInfo=>\n<-TaskName->B</-TaskName->\n\n"
                                       "</=TaskInfo=>\n"));
    EXPECT_EQ(0, m_pcMgr->getTaskNum());
    m_pcMgr->fromString(QStringLiteral("no project here"));
    EXPECT_EQ(0, m_pcMgr->getTaskNum());
}

// Key 0 is written before key 2. Reading numbers the blocks 0, 1, … in text order, so the task
// saved under key 2 comes back under key 1.
TEST_F(ProjectText, KeysAreWrittenInOrderAndReadBackCountingFromZero)
{
    addBareTask(QStringLiteral("two"), 2);
    addBareTask(QStringLiteral("zero"), 0);
    const QString strText = m_pcMgr->toString();
    EXPECT_LT(strText.indexOf(QStringLiteral("zero")), strText.indexOf(QStringLiteral("two")));
    m_pcMgr->fromString(strText);
    ASSERT_EQ(2, m_pcMgr->getTaskNum());
    ASSERT_NE(nullptr, m_pcMgr->getTask(0));
    ASSERT_NE(nullptr, m_pcMgr->getTask(1));
    EXPECT_EQ(nullptr, m_pcMgr->getTask(2));
    EXPECT_EQ(QStringLiteral("zero"), m_pcMgr->getTask(0)->getName());
    EXPECT_EQ(QStringLiteral("two"), m_pcMgr->getTask(1)->getName());
    // Tasks read from a project report through the manager's callbacks.
    EXPECT_EQ(&onError, TaskInfoTestAccess::errorCallBack(m_pcMgr->getTask(1)));
    EXPECT_EQ(&onPrint, TaskInfoTestAccess::printCallBack(m_pcMgr->getTask(1)));
}

// A DSName that matches no source leaves the task without a source but keeps the config text.
// toString writes no DataSource block for it, so saving drops it, and a run reports the missing
// source.
TEST_F(ProjectText, UnknownDataSourceIsKeptAsTextButNotWritten)
{
    const QString strConfig = QStringLiteral("<DSName>No Such Source</DSName><OutputID>1</OutputID>");
    m_pcMgr->fromString(QStringLiteral("<=TaskInfo=>\n<-TaskName->t</-TaskName->\n<-DataSource->\n") + strConfig +
                        QStringLiteral("\n</-DataSource->\n\n</=TaskInfo=>\n"));
    TaskInfo* pcTask = m_pcMgr->getTask(0);
    ASSERT_NE(nullptr, pcTask);
    EXPECT_FALSE(TaskInfoTestAccess::hasSource(pcTask));
    EXPECT_EQ(strConfig, TaskInfoTestAccess::sourceConfig(pcTask));
    EXPECT_FALSE(m_pcMgr->toString().contains(QStringLiteral("DataSource")));
    pcTask->runTaskOnce();
    EXPECT_EQ(QStringList({"No datasource assigned."}), errors());
}

} // namespace
