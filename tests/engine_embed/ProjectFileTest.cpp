// Opening and saving project files through the interface: the round trip,
// missing, broken and oversized files, saves that cannot be made (none may
// leave a truncated project behind) and the encodings of paths and texts.

#include "EmbedTestUtil.h"

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextCodec>

using namespace embedtest;

namespace {

class ProjectFileTest : public EmbedFixture
{
protected:
    // Two tasks with names, views, thread bindings, a data source and a
    // config string over several lines.
    static QList<Task> sampleProject()
    {
        // Name with Chinese text and a space, test source, steps added below, view 2, kernel 1.
        Task cFirst{u8("检测 一"), testSource(), {}, 2, 1};
        // A run limit of 7 and a config with \n and \r\n inside, which must survive the round trip
        // byte for byte.
        cFirst.m_lstSteps << testStep(QStringLiteral("A"), QString())
                          << Step{7, QStringLiteral("Nivo_TestStep"),
                                  QStringLiteral("<Name>M</Name>\n<Result></Result>\r\n<Note>two\nlines</Note>"),
                                  u8("测试"), u8("多行")};
        // No data source, so this block has no DataSource section.
        Task cSecond{QStringLiteral("second"), QString(), {testStep(QStringLiteral("B"), QString(), 999999999)}};
        return {cFirst, cSecond};
    }

    // Counts positions until IsTaskRunning returns false, so it relies on that call refusing a
    // position past the last task.
    int taskCount()
    {
        int n = 0;
        bool bRunning = false;
        while (LumoraEngine::getInstance()->IsTaskRunning(bRunning, n))
            ++n;
        return n;
    }
};

TEST_F(ProjectFileTest, OpenThenSaveGivesTheSameBytesAndSaveOpenSaveIsStable)
{
    // The reference text is the byte-exact writer form, so saving the opened project must
    // reproduce it, and a second open and save must give the same bytes again.
    const QByteArray baProject = projectText(sampleProject()).toUtf8();
    ASSERT_TRUE(writeFile(path(QStringLiteral("p.lumo")), baProject));
    ASSERT_EQ(open(path(QStringLiteral("p.lumo"))), QString());
    EXPECT_EQ(taskCount(), 2);

    ASSERT_EQ(save(path(QStringLiteral("a.lumo"))), QString());
    EXPECT_EQ(readFile(path(QStringLiteral("a.lumo"))), baProject);
    ASSERT_EQ(open(path(QStringLiteral("a.lumo"))), QString());
    ASSERT_EQ(save(path(QStringLiteral("b.lumo"))), QString());
    EXPECT_EQ(readFile(path(QStringLiteral("b.lumo"))), readFile(path(QStringLiteral("a.lumo"))));
}

TEST_F(ProjectFileTest, AMissingFileIsRefusedAndRunningTasksGoOn)
{
    // The sleeping step keeps task 0 running, so the test can check that refused opens do not stop
    // it.
    openProject({Task{QStringLiteral("T"), testSource(),
                      {testStep(QStringLiteral("S"), QString(), -1, QStringLiteral("<SleepMs>2</SleepMs>"))}}});
    LumoraEngine::getInstance()->startAllTasks();
    ASSERT_TRUE(running(0));

    // A missing file, an empty path and a folder all give the same message, leave the one task
    // running, and queue no error.
    EXPECT_EQ(open(path(QStringLiteral("missing.lumo"))), QStringLiteral("open file failed."));
    EXPECT_EQ(open(QString()), QStringLiteral("open file failed."));
    EXPECT_EQ(open(m_cDir.path()), QStringLiteral("open file failed."));
    EXPECT_TRUE(running(0));
    EXPECT_EQ(taskCount(), 1);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(ProjectFileTest, BrokenProjectsAreRefusedAndChangeNothing)
{
    // A valid one-task project; several broken cases are this text with something added.
    const QByteArray baGood = projectText({Task{QStringLiteral("G"), testSource(), {}}}).toUtf8();
    struct Case
    {
        const char* m_pchWhat;
        QByteArray m_baContent;
    };
    // The limits appear as counts: 1001 tasks and 100001 steps are refused, while the timing test
    // below opens 1000 tasks and 100000 steps. Adding 17 MB of spaces is likewise too large.
    const Case acCases[] = {
        {"plain words", "just some words\n"},
        {"block without end", "<=TaskInfo=>\n<-TaskName->X</-TaskName->\n"},
        {"end without block", "</=TaskInfo=>\n"},
        {"words after a block", baGood + "trailing words\n"},
        {"words before a block", "words " + baGood},
        {"empty block", "<=TaskInfo=>\n\n</=TaskInfo=>\n" + baGood},
        {"nested block", "<=TaskInfo=><-TaskName->A</-TaskName-><=TaskInfo=><-TaskName->B</-TaskName-></=TaskInfo=>\n"},
        {"not UTF-8", "<=TaskInfo=>\n<-TaskName->\xC3\x28</-TaskName->\n\n</=TaskInfo=>\n"},
        {"cut inside a character", baGood + "\xE4\xB8"},
        {"larger than a project", baGood + QByteArray(17 * 1024 * 1024, ' ')},
        {"more tasks than a project holds", baGood.repeated(1001)},
        {"more steps than a project holds",
         "<=TaskInfo=>\n<-TaskName->S</-TaskName->\n" + QByteArray("<-TaskItem->x</-TaskItem->\n").repeated(100001) +
             "</=TaskInfo=>\n"},
    };

    // Two tasks with T0 running. before.lumo records the project so that any change made by a
    // refused open would show.
    openProject({Task{QStringLiteral("T0"), testSource(),
                      {testStep(QStringLiteral("S"), QString(), -1, QStringLiteral("<SleepMs>2</SleepMs>"))}},
                 Task{QStringLiteral("T1"), testSource(), {}}});
    LumoraEngine::getInstance()->startTask(0);
    ASSERT_TRUE(running(0));
    ASSERT_EQ(save(path(QStringLiteral("before.lumo"))), QString());

    for (const Case& cCase : acCases)
    {
        SCOPED_TRACE(cCase.m_pchWhat);
        ASSERT_TRUE(writeFile(path(QStringLiteral("broken.lumo")), cCase.m_baContent));
        // Each broken file gives "invalid project file." and leaves both tasks loaded and T0
        // running.
        EXPECT_EQ(open(path(QStringLiteral("broken.lumo"))), QStringLiteral("invalid project file."));
        EXPECT_TRUE(running(0));
        EXPECT_EQ(taskCount(), 2);
    }
    ASSERT_EQ(save(path(QStringLiteral("after.lumo"))), QString());
    // Equal saves before and after show that the loaded project is unchanged byte for byte.
    EXPECT_EQ(readFile(path(QStringLiteral("after.lumo"))), readFile(path(QStringLiteral("before.lumo"))));
}

TEST_F(ProjectFileTest, ProjectsOfManySmallItemsOpenInTimeLinearInTheirSize)
{
    // The most tasks and steps a project may hold, as tiny items (about 3 MB):
    // reading them by cutting each item out of the rest of the text took
    // minutes; a 16 MB file of such items took hours. Reading must grow with
    // the size, not with its square: a project four times larger may take
    // about four times as long (sixteen when quadratic). Sanitizer builds run
    // a smaller pair, as they are many times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int nTasks = 200;
#else
    const int nTasks = 1000;
#endif
    // Only the open call is timed, not the write of the file.
    const auto timeOpen = [this](const QString& strName, const QByteArray& baProject) {
        EXPECT_TRUE(writeFile(path(strName), baProject));
        QElapsedTimer cTimer;
        cTimer.start();
        EXPECT_EQ(open(path(strName)), QString());
        return cTimer.elapsed();
    };
    // Each task holds 100 steps with only an ArithmID, so 1000 tasks come to 100000 steps.
    const auto manyTasks = [](int nCount) {
        QByteArray baProject;
        for (int i = 0; i < nCount; ++i)
        {
            baProject += "<=TaskInfo=>\n<-TaskName->T" + QByteArray::number(i) + "</-TaskName->\n";
            baProject += QByteArray("<-TaskItem-><-ArithmID->Nivo_None</-ArithmID-></-TaskItem->\n").repeated(100);
            baProject += "</=TaskInfo=>\n";
        }
        return baProject;
    };
    const auto oneTask = [](int nSteps) {
        return "<=TaskInfo=>\n<-TaskName->one</-TaskName->\n" +
               QByteArray("<-TaskItem-><-MaxExeTimes->1</-MaxExeTimes-></-TaskItem->\n").repeated(nSteps) +
               "</=TaskInfo=>\n";
    };

    const qint64 nQuarter = timeOpen(QStringLiteral("quarter.lumo"), manyTasks(nTasks / 4));
    const qint64 nWhole = timeOpen(QStringLiteral("many.lumo"), manyTasks(nTasks));
    // Linear reading gives about 4 times the quarter's time and quadratic reading about 16 times.
    // 8 times sits between them, and 2000 ms absorbs noise when the quarter is very fast.
    EXPECT_LT(nWhole, 8 * nQuarter + 2000) << "a quarter took " << nQuarter << " ms";
    EXPECT_EQ(taskCount(), nTasks);

    ASSERT_EQ(save(path(QStringLiteral("many-saved.lumo"))), QString());
    const QByteArray baSaved = readFile(path(QStringLiteral("many-saved.lumo")));
    // The save writes every step back and keeps the task order: T0 comes first and the last task
    // is present.
    EXPECT_EQ(baSaved.count("<-ArithmID->Nivo_None</-ArithmID->"), nTasks * 100);
    EXPECT_TRUE(baSaved.startsWith("<=TaskInfo=>\n<-TaskName->T0</-TaskName->\n"));
    EXPECT_TRUE(baSaved.contains("<-TaskName->T" + QByteArray::number(nTasks - 1) + "</-TaskName->"));

    // A single task with as many steps.
    const qint64 nQuarterSteps = timeOpen(QStringLiteral("one-quarter.lumo"), oneTask(nTasks * 25));
    // nTasks * 100 steps in one task: 100000 unsanitized, the most a task may hold.
    const qint64 nWholeSteps = timeOpen(QStringLiteral("one.lumo"), oneTask(nTasks * 100));
    EXPECT_LT(nWholeSteps, 8 * nQuarterSteps + 2000) << "a quarter took " << nQuarterSteps << " ms";
    ASSERT_EQ(save(path(QStringLiteral("one-saved.lumo"))), QString());
    EXPECT_EQ(readFile(path(QStringLiteral("one-saved.lumo"))).count("<-MaxExeTimes->1</-MaxExeTimes->"), nTasks * 100);
}

TEST_F(ProjectFileTest, AnEmptyProjectHasNoTasksAndBytesAfterAZeroAreIgnored)
{
    openProject(sampleProject());
    ASSERT_TRUE(writeFile(path(QStringLiteral("empty.lumo")), QByteArray()));
    // An empty file opens without error and replaces the two tasks with none; saving that writes
    // an empty file.
    EXPECT_EQ(open(path(QStringLiteral("empty.lumo"))), QString());
    EXPECT_EQ(taskCount(), 0);
    ASSERT_EQ(save(path(QStringLiteral("saved.lumo"))), QString());
    EXPECT_EQ(readFile(path(QStringLiteral("saved.lumo"))), QByteArray());

    const QByteArray baProject = projectText(sampleProject()).toUtf8();
    // After the zero byte comes \xFF, which is not UTF-8 and is refused elsewhere ("not UTF-8").
    // Opening succeeds only if reading stops at the zero.
    ASSERT_TRUE(writeFile(path(QStringLiteral("zero.lumo")), baProject + QByteArray(1, '\0') + "\xFF garbage"));
    EXPECT_EQ(open(path(QStringLiteral("zero.lumo"))), QString());
    EXPECT_EQ(taskCount(), 2);
    ASSERT_EQ(save(path(QStringLiteral("saved.lumo"))), QString());
    EXPECT_EQ(readFile(path(QStringLiteral("saved.lumo"))), baProject);
}

TEST_F(ProjectFileTest, SavesThatCannotBeMadeAreReportedAndCreateNothing)
{
    openProject(sampleProject());
    ASSERT_TRUE(writeFile(path(QStringLiteral("plain.txt")), "a file, not a folder"));
    // Missing folders, a file used as a folder, a path under /proc and an empty path; each save
    // must fail.
    const QString astrPaths[] = {
        path(QStringLiteral("missing/sub/p.lumo")),
        path(QStringLiteral("plain.txt/p.lumo")),
        QStringLiteral("/proc/lumora-embed-test.lumo"),
        QString(),
    };
    for (const QString& strPath : astrPaths)
    {
        SCOPED_TRACE(strPath.toStdString());
        EXPECT_EQ(save(strPath), QStringLiteral("save file failed."));
        if (!strPath.isEmpty())
        {
            EXPECT_FALSE(QFileInfo::exists(strPath));
        }
    }
    // Only p.lumo and plain.txt remain, so no failed save left a file, including a hidden one.
    EXPECT_EQ(QDir(m_cDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("p.lumo"), QStringLiteral("plain.txt")}));
}

// A full disk, made with a file size limit that binds root as well.
TEST_F(ProjectFileTest, ASaveThatRunsOutOfSpaceKeepsTheOldFile)
{
    openProject(sampleProject());
    const QByteArray baOld = "old project";
    ASSERT_TRUE(writeFile(path(QStringLiteral("kept.lumo")), baOld));

    struct rlimit cOld;
    // Kept so the old limit can be restored after the two limited saves.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &cOld), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit cSmall = cOld;
    // 100 bytes is less than the sample project text. The 11-byte old file already fits, so only
    // new writes hit the limit.
    cSmall.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cSmall), 0);
    const QString strResult = save(path(QStringLiteral("kept.lumo")));
    const QString strNewResult = save(path(QStringLiteral("new.lumo")));
    // Restored before the checks, so the save that follows and later tests are not limited.
    setrlimit(RLIMIT_FSIZE, &cOld);

    EXPECT_EQ(strResult, QStringLiteral("save file failed."));
    EXPECT_EQ(strNewResult, QStringLiteral("save file failed."));
    // The old content survives the failed overwrite. The listing shows neither new.lumo nor any
    // leftover partial file.
    EXPECT_EQ(readFile(path(QStringLiteral("kept.lumo"))), baOld);
    EXPECT_EQ(QDir(m_cDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("kept.lumo"), QStringLiteral("p.lumo")}));

    // With room again the same save succeeds.
    EXPECT_EQ(save(path(QStringLiteral("kept.lumo"))), QString());
    EXPECT_EQ(readFile(path(QStringLiteral("kept.lumo"))), projectText(sampleProject()).toUtf8());
}

// Paths and messages in the local 8-bit encoding, here Latin-1; the save
// path alone is UTF-8.
TEST_F(ProjectFileTest, PathsAndTextsUseTheLocalEncodingExceptTheSavePath)
{
    // With Latin-1 as the locale codec, é is the single byte E9 in local 8-bit and two bytes in
    // UTF-8, so the encodings can be told apart.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    Task cTask{QStringLiteral("T"), testSource(), {testStep(QStringLiteral("P"), u8("<CMD>print:café</CMD>"))}};
    openProject({cTask});

    QByteArray baUtf8Path = (m_cDir.path() + u8("/é.lumo")).toUtf8();
    // saveTasksFile reads its path as UTF-8, so these bytes name é.lumo.
    ASSERT_EQ(QByteArray(LumoraEngine::getInstance()->saveTasksFile(baUtf8Path.data())), QByteArray());
    EXPECT_TRUE(QFileInfo::exists(m_cDir.path() + u8("/é.lumo")));

    QByteArray baLatin1Path = m_cDir.path().toLatin1() + "/\xE9.lumo";
    // openTasksFile reads its path in the local encoding. The UTF-8 bytes name some other, missing
    // file, while the Latin-1 bytes name the saved one.
    EXPECT_EQ(QByteArray(LumoraEngine::getInstance()->openTasksFile(baUtf8Path.data())), QByteArray("open file failed."));
    EXPECT_EQ(QByteArray(LumoraEngine::getInstance()->openTasksFile(baLatin1Path.data())), QByteArray());

    LumoraEngine::getInstance()->runAllTasksOnce();
    // Printed text is handed out in the local encoding, so é arrives as the single byte E9.
    EXPECT_EQ(outputs(), (QList<QByteArray>{QByteArray("caf\xE9")}));
}

} // namespace
