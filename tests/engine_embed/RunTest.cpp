// Running tasks through the interface: a whole project of source, loading,
// drawing and saving once with the picture taken back, starting and stopping,
// and the report of a started task that ends by itself reaching a host that
// never runs its event loop.

#include "EmbedTestUtil.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "taskmgr.h"

using namespace embedtest;

namespace {

// An empty fixture: the tests below use the helpers of EmbedFixture and the embedtest namespace,
// and reach the engine through its getInstance singleton.
class RunTest : public EmbedFixture
{
};

// One task loads a picture, draws it into drawing window 0 and saves it, in a single run; the test
// then reads the frame back through the interface and compares the saved file too.
TEST_F(RunTest, AProjectLoadsDrawsAndSavesAPictureThatComesBackThroughTheDrawingWindow)
{
    // An odd width, so the rows of the drawing window carry padding.
    const int nWidth = 37;
    const int nHeight = 23;
    const QImage cPicture = testPicture(nWidth, nHeight);
    ASSERT_TRUE(cPicture.save(path(QStringLiteral("in.png"))));
    const QString strOut = path(QStringLiteral("out"));
    // The task name is outside ASCII, so it must pass through the interface without damage.
    Task cTask{u8("端到端"), testSource(), {}};
    cTask.m_lstSteps << loadingStep(path(QStringLiteral("in.png")), 50) << drawingStep(50)
                     << savingStep(strOut, QStringLiteral("pic"), 50);
    openProject({cTask});
    LumoraEngine::getInstance()->useDrawingWindow(0, nWidth, nHeight);

    LumoraEngine::getInstance()->runAllTasksOnce();

    QList<int> lstResults;
    // Both reads are given the same list, and together they must leave exactly two entries in it,
    // each -1.
    EXPECT_TRUE(outputs(&lstResults).isEmpty());
    EXPECT_TRUE(errors(&lstResults).isEmpty());
    EXPECT_EQ(lstResults, (QList<int>{-1, -1}));

    // Every byte starts as 0x5A, so any pixel the read fails to write shows up as a difference
    // from the picture. rowBytes is used because each row may be longer than 37 pixels.
    QByteArray baBuff(rowBytes(nWidth) * nHeight, '\x5A');
    // One run queues one frame. The first read gets it and returns 0, and the second read returns
    // -1 because nothing is left to read.
    EXPECT_EQ(LumoraEngine::getInstance()->getDrawingWindow(0, reinterpret_cast<unsigned char*>(baBuff.data()),
                                                            nWidth, nHeight),
              0);
    EXPECT_EQ(differingPixels(baBuff, cPicture), 0);
    EXPECT_EQ(LumoraEngine::getInstance()->getDrawingWindow(0, reinterpret_cast<unsigned char*>(baBuff.data()),
                                                            nWidth, nHeight),
              -1);

    // The test expects the saving step to write exactly this file in the output folder, with the
    // prefix followed by "-.png".
    const QImage cSaved(strOut + QStringLiteral("/pic-.png"));
    ASSERT_FALSE(cSaved.isNull());
    // Both pictures are converted to RGB32 first, so the file format chosen when saving does not
    // affect the comparison.
    EXPECT_EQ(cSaved.convertToFormat(QImage::Format_RGB32), cPicture.convertToFormat(QImage::Format_RGB32));
}

TEST_F(RunTest, EverySingleRunQueuesOneDrawingJob)
{
    const QImage cPicture = testPicture(8, 6);
    ASSERT_TRUE(cPicture.save(path(QStringLiteral("in.png"))));
    // The fourth field is 3, the same number as the drawing window opened below.
    Task cTask{QStringLiteral("T"), testSource(), {}, 3};
    cTask.m_lstSteps << loadingStep(path(QStringLiteral("in.png")), 50) << drawingStep(50);
    openProject({cTask});
    // The window is far larger than the 8 by 6 picture, so a pixel outside the picture can be
    // checked as well.
    LumoraEngine::getInstance()->useDrawingWindow(3, 640, 480);

    // Each of these two calls queues its own frame. The reads then return 1 and 0 while frames
    // remain, and -1 once the queue is empty.
    LumoraEngine::getInstance()->runAllTasksOnce();
    LumoraEngine::getInstance()->runTaskOnce(0);

    QByteArray baBuff(rowBytes(640) * 480, '\0');
    unsigned char* puch = reinterpret_cast<unsigned char*>(baBuff.data());
    EXPECT_EQ(LumoraEngine::getInstance()->getDrawingWindow(3, puch, 640, 480), 1);
    EXPECT_EQ(LumoraEngine::getInstance()->getDrawingWindow(3, puch, 640, 480), 0);
    EXPECT_EQ(LumoraEngine::getInstance()->getDrawingWindow(3, puch, 640, 480), -1);
    EXPECT_EQ(bufferPixel(baBuff, 640, 5, 4), cPicture.pixel(5, 4));
    // Pixel (100, 100) lies outside the 8 by 6 picture and must read as black.
    EXPECT_EQ(bufferPixel(baBuff, 640, 100, 100), qRgb(0, 0, 0));
}

TEST_F(RunTest, StartAllAndStopAllTasks)
{
    QList<Task> lstTasks;
    // Each task has a step that sleeps 3 ms and an end step that prints "end 0" or "end 1".
    for (int i = 0; i < 2; ++i)
        lstTasks << Task{QStringLiteral("T%1").arg(i), testSource(),
                         {testStep(QStringLiteral("S"), QString(), -1, QStringLiteral("<SleepMs>3</SleepMs>")),
                          testStep(QStringLiteral("End"), QStringLiteral("<CMD>print:end %1</CMD>").arg(i), 999999999)}};
    openProject(lstTasks);

    LumoraEngine::getInstance()->startAllTasks();
    EXPECT_TRUE(running(0));
    EXPECT_TRUE(running(1));
    // Starting again changes nothing.
    LumoraEngine::getInstance()->startAllTasks();
    // The workers get time to loop before the test checks that they are still running.
    QThread::msleep(50);
    EXPECT_TRUE(running(0));

    LumoraEngine::getInstance()->stopTask(1);
    EXPECT_TRUE(running(0));
    EXPECT_FALSE(running(1));
    LumoraEngine::getInstance()->stopAllTasks();
    EXPECT_FALSE(running(0));

    // Each stop ran the end-of-task step before it returned.
    EXPECT_EQ(outputs(), local8List({QStringLiteral("end 1"), QStringLiteral("end 0")}));
    EXPECT_TRUE(errors().isEmpty());

    // Only the task that is started again runs; task 1 stays stopped.
    LumoraEngine::getInstance()->startTask(0);
    EXPECT_TRUE(running(0));
    EXPECT_FALSE(running(1));
}

TEST_F(RunTest, PositionsOutsideTheTasksDoNothing)
{
    openProject({Task{QStringLiteral("T"), testSource(),
                      {testStep(QStringLiteral("P"), QStringLiteral("<CMD>print:ran</CMD>"))}}});
    // Calls with positions 1, -1 or 7 are outside the single task and must neither start it nor
    // print anything.
    LumoraEngine::getInstance()->startTask(1);
    LumoraEngine::getInstance()->startTask(-1);
    LumoraEngine::getInstance()->stopTask(7);
    LumoraEngine::getInstance()->runTaskOnce(1);
    LumoraEngine::getInstance()->runTaskOnce(-1);
    EXPECT_FALSE(running(0));
    EXPECT_TRUE(outputs().isEmpty());

    // bRunning is reset to true before each query, so the test can see that the call writes false.
    // The return value reports whether the position exists: false for 1 and -1, true for 0 even
    // though task 0 is stopped.
    bool bRunning = true;
    EXPECT_FALSE(LumoraEngine::getInstance()->IsTaskRunning(bRunning, 1));
    EXPECT_FALSE(bRunning);
    bRunning = true;
    EXPECT_FALSE(LumoraEngine::getInstance()->IsTaskRunning(bRunning, -1));
    EXPECT_FALSE(bRunning);
    bRunning = true;
    EXPECT_TRUE(LumoraEngine::getInstance()->IsTaskRunning(bRunning, 0));
    EXPECT_FALSE(bRunning);
}

TEST_F(RunTest, ARunningTaskIsNotRunOnceBesideItsWorker)
{
    openProject({Task{QStringLiteral("T"), testSource(),
                      {testStep(QStringLiteral("S"), QString(), -1, QStringLiteral("<SleepMs>3</SleepMs>")),
                       testStep(QStringLiteral("End"), QStringLiteral("<CMD>print:end</CMD>"), 999999999)}}});
    LumoraEngine::getInstance()->startAllTasks();
    // Both run-once calls must be ignored while the worker runs, so nothing is printed until
    // stopAllTasks runs the end step.
    LumoraEngine::getInstance()->runAllTasksOnce();
    LumoraEngine::getInstance()->runTaskOnce(0);
    EXPECT_TRUE(outputs().isEmpty());
    LumoraEngine::getInstance()->stopAllTasks();
    EXPECT_EQ(outputs(), local8List({QStringLiteral("end")}));
}

// The host never processes events: the interface's own calls deliver.
TEST_F(RunTest, TheErrorOfATaskThatEndsByItselfReachesAHostWithoutEventLoop)
{
    Task cFailing{QStringLiteral("F"), testSource(), {}};
    // With FromCall 3 the test step returns "broke" only from its third call onward, so the task
    // runs for a while and then fails by itself.
    cFailing.m_lstSteps << testStep(QStringLiteral("Boom"), QStringLiteral("broke"), -1,
                                    QStringLiteral("<FromCall>3</FromCall>"));
    // This task has no source and fails as soon as it starts.
    Task cNoSource{QStringLiteral("N"), QString(), {}};
    openProject({cFailing, cNoSource});

    LumoraEngine::getInstance()->startAllTasks();
    QList<QByteArray> lstErrors;
    // errors() is read again and again, and the reads are added up, because the two reports may
    // arrive in different reads.
    ASSERT_TRUE(waitQuietly([&] {
        lstErrors += errors();
        return lstErrors.size() >= 2;
    }));
    EXPECT_FALSE(running(0));
    EXPECT_FALSE(running(1));
    // Both lists are sorted because the two tasks can end in either order.
    std::sort(lstErrors.begin(), lstErrors.end());
    QList<QByteArray> lstExpected =
        local8List({stepError(QStringLiteral("Boom"), QStringLiteral("broke")), QStringLiteral("No datasource assigned.")});
    std::sort(lstExpected.begin(), lstExpected.end());
    EXPECT_EQ(lstErrors, lstExpected);

    // An event loop run afterwards delivers nothing twice.
    for (int i = 0; i < 20; ++i)
    {
        // An event loop now runs for about 100 ms; any report already delivered must not come a
        // second time.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_TRUE(errors().isEmpty());

    // The tasks were reset and start again.
    LumoraEngine::getInstance()->startTask(1);
    // Task 1 fails again the same way, so it was reset and could be started once more.
    ASSERT_TRUE(waitQuietly([&] { return errors() == local8List({QStringLiteral("No datasource assigned.")}); }));
    EXPECT_FALSE(running(1));
}

// A task deleted outside the interface before its report arrived.
TEST_F(RunTest, TheErrorOfATaskReplacedBeforeItsReportArrivedIsKept)
{
    openProject({Task{QStringLiteral("N"), QString(), {}}});
    LumoraEngine::getInstance()->startAllTasks();
    // The pointer is used only while the task still exists, before clear() deletes it.
    TaskInfo* pcTask = TaskMgr::getInstance()->getTask(0);
    ASSERT_NE(pcTask, nullptr);
    ASSERT_TRUE(waitQuietly([&] { return !pcTask->IsRunning(); }));
    // The task is deleted through TaskMgr directly. Its error must still be delivered afterwards.
    TaskMgr::getInstance()->clear();

    EXPECT_EQ(errors(), local8List({QStringLiteral("No datasource assigned.")}));
}

} // namespace
