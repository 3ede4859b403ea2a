// Two-task memory-disk pipeline: a source task copies camera-sized pictures
// into memory disk 0, a consumer task takes them from "Memory Disk 0" and
// runs a do-nothing step. Also the engine's own cost of one cycle.
#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QLibrary>

#include "taskmgr.h"

namespace {

using Clock = std::chrono::steady_clock;
using RunsFn = long (*)();

// Data-source block for a task: the named source, output picture "pic" at ID 1 of the given type,
// and a mode of "rgb" only when the type is exactly "RGB" ("gray" for any other type), followed by
// the width and height.
QString sourceConfig(const QString& strSource, const QString& strType, int nW, int nH)
{
    return QString("<DSName>%1</DSName><OutputName>pic</OutputName><OutputDescribe></OutputDescribe>"
                   "<OutputType>%2</OutputType><OutputID>1</OutputID>"
                   "<Config><Mode>%3</Mode><Width>%4</Width><Height>%5</Height></Config>")
        .arg(strSource, strType, strType == "RGB" ? "rgb" : "gray")
        .arg(nW)
        .arg(nH);
}

QString step(const QString& strID, const QString& strConfig)
{
    // %1 appears twice, so the step ID also fills ArithmName; MaxExeTimes is -1 for every step
    // built here.
    return QString("<-TaskItem->\n<-MaxExeTimes->-1</-MaxExeTimes->\n<-ArithmID->%1</-ArithmID->\n"
                   "<-OptionStr->\n%2\n</-OptionStr->\n<-ClassName-></-ClassName->\n"
                   "<-ArithmName->%1</-ArithmName->\n<-Describe-></-Describe->\n</-TaskItem->\n")
        .arg(strID, strConfig);
}

QString task(const QString& strName, const QString& strSource, const QString& strSteps)
{
    // Every task built here gets Kernel -1 and View 0; strSteps is pasted in unchanged after the
    // data source, so it may hold several TaskItem blocks.
    return QString("<=TaskInfo=>\n<-TaskName->%1</-TaskName->\n<-Kernel->-1</-Kernel->\n<-View->0</-View->\n"
                   "<-DataSource->\n%2\n</-DataSource->\n%3\n</=TaskInfo=>\n")
        .arg(strName, strSource, strSteps);
}

// Runs every task of the project for the given time; returns the nop step's
// runs per second.
double runFor(const QString& strProject, RunsFn fnRuns, double dSeconds)
{
    TaskMgr* pMgr = TaskMgr::getInstance();
    pMgr->fromString(strProject);
    // The counter keeps growing across calls, so the runs of this call are the difference from
    // this reading.
    const long nBefore = fnRuns();
    const auto t0 = Clock::now();
    for (int i = 0; i < pMgr->getTaskNum(); ++i)
        pMgr->getTask(i)->startTask();
    // The main thread only sleeps while the tasks run. dElapsed also covers the start-up loop, so
    // it is a little longer than dSeconds. Runs made while the tasks are being stopped are not
    // counted.
    std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
    const long nRuns = fnRuns() - nBefore;
    const double dElapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    for (int i = 0; i < pMgr->getTaskNum(); ++i)
        pMgr->getTask(i)->stopTask();
    // Emptied so that the next call's project is the only one loaded.
    pMgr->clear();
    return nRuns / dElapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLibrary nop(QCoreApplication::applicationDirPath() + "/baseArithm/libBenchNop.so");
    // A missing library and a missing benchNopRuns symbol both end the program with exit code 1.
    RunsFn fnRuns = nop.load() ? reinterpret_cast<RunsFn>(nop.resolve("benchNopRuns")) : nullptr;
    if (fnRuns == nullptr) {
        std::fprintf(stderr, "baseArithm/libBenchNop.so not found beside the benchmark\n");
        return 1;
    }
    const double dSeconds = argc > 1 ? QString(argv[1]).toDouble() : 3.0;
    const QString strNop = step("Nivo_BenchNop", "");

    std::printf("memory-disk pipeline (source task -> disk 0 -> consumer task), %.1f s each\n", dSeconds);
    // Each size runs in RGB and in Gray8, so there are four pipeline rows. The second size is the
    // camera size the image benchmarks use.
    const int aSizes[][2] = {{640, 480}, {2592, 1944}};
    for (const auto& size : aSizes) {
        for (const char* pchType : {"RGB", "Gray8"}) {
            const QString strType = pchType;
            const QString strProducer =
                task("producer", sourceConfig("Test Source", strType, size[0], size[1]),
                     step("Nivo_MemoryDisk",
                          QString("<MemDisk>0</MemDisk><InputID>1</InputID><InputType>%1</InputType>").arg(strType)));
            // The consumer's width and height are 0. Its pictures come from memory disk 0, which
            // the producer's Nivo_MemoryDisk step fills from its input picture 1.
            const QString strConsumer = task("consumer", sourceConfig("Memory Disk 0", strType, 0, 0), strNop);
            const double dRate = runFor(strProducer + strConsumer, fnRuns, dSeconds);
            // Bytes a second are pictures a second times pixels times 3 for RGB or 1 for Gray8.
            // For example, 100 pictures/s at 640x480 RGB gives 100 * 921600 / 1e6 = 92.2 MB/s.
            const double dMB = dRate * size[0] * size[1] * (strType == "RGB" ? 3 : 1) / 1e6;
            std::printf("  %4dx%-4d %-5s %9.1f pictures/s  %8.1f MB/s handed over\n", size[0], size[1], pchType,
                        dRate, dMB);
        }
    }

    std::printf("engine cost of one cycle (1x1 gray picture, one do-nothing step)\n");
    // A single 1x1 gray picture and a step that does nothing leave almost only the engine's own
    // work per cycle. For example, 200000 cycles/s prints as 5.00 us per cycle.
    const double dRate = runFor(task("nop", sourceConfig("Test Source", "Gray8", 1, 1), strNop), fnRuns, dSeconds);
    std::printf("  %.0f cycles/s, %.2f us per cycle\n", dRate, 1e6 / dRate);
    // Deleted only after the last runFor call, which uses the same singleton.
    TaskMgr::deleteThis();
    return 0;
}
