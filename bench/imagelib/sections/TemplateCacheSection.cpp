// Template file cache: hits from 1 and from 8 threads at once, with the
// modification-time test the steps run first (one file status a request)
// and without it (the core's look-up alone). No OpenCV counterpart.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchCommon.h"
#include "TemplateCache.h"

namespace {

using namespace Lumo::Bench;

// Seconds for nThreads threads each making nCalls calls, started together.
double runThreads(int nThreads, int nCalls, const std::function<void()>& fnCall)
{
    // nReady counts the workers that have started and bGo releases them together, so thread
    // creation stays outside the measured span.
    std::atomic<int> nReady(0);
    std::atomic<bool> bGo(false);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < nThreads; ++t)
        vThreads.emplace_back([&] {
            ++nReady;
            while (!bGo.load())
                std::this_thread::yield();
            for (int i = 0; i < nCalls; ++i)
                fnCall();
        });
    // The clock starts only after every worker is spinning on bGo, and stops after the last join,
    // so the time covers the calls of all threads run together.
    while (nReady.load() < nThreads)
        std::this_thread::yield();
    const auto tStart = std::chrono::steady_clock::now();
    bGo = true;
    for (std::thread& t : vThreads)
        t.join();
    // Wall time for the whole batch; report divides it by the calls of a single thread, so with 8
    // threads the per-hit figure is what each thread saw while sharing the cache.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

void report(const char* pszName, const std::function<void()>& fnCall)
{
    const int nCalls = 20000;
    for (int nThreads : {1, 8})
    {
        const double dSeconds = runThreads(nThreads, nCalls, fnCall);
        char szLine[200];
        // For example, 8 threads of 20000 calls in 0.01 s print 1e9 * 0.01 / 20000 = 500 ns a hit
        // and 8 * 20000 / 0.01 / 1e6 = 16 M hits/s in all.
        std::snprintf(szLine, sizeof(szLine), "%-34s %d thread%s: %8.0f ns a hit, %6.2f M hits/s in all", pszName,
                      nThreads, nThreads > 1 ? "s" : " ", 1e9 * dSeconds / nCalls,
                      nThreads * nCalls / dSeconds / 1e6);
        printNote(szLine);
    }
}

void runTemplateCacheSection()
{
    // The temporary directory and the file inside it are removed when cDir goes out of scope at
    // the end of the section.
    QTemporaryDir cDir;
    const QString strPath = cDir.filePath("tmpl.bmp");
    // A 200 x 200 two-entry indexed picture filled with index 1, i.e. the white entry of the
    // colour table.
    QImage img(200, 200, QImage::Format_Indexed8);
    img.setColorTable({0xff000000u, 0xffffffffu});
    img.fill(1);
    // The untimed first request loads the file into the cache, so every timed call after it is a
    // hit; a failed save or load skips the section.
    if (!img.save(strPath, "BMP") || !Nivo::Templates::requestPicInfo(strPath))
    {
        printNote("template file could not be written");
        return;
    }
    report("requestPicInfo (time test + hit)", [&] { (void)Nivo::Templates::requestPicInfo(strPath); });
    report("requestTemplateInfo(path, 24)", [&] { (void)Nivo::Templates::requestTemplateInfo(strPath, 24); });
    Nivo::Templates::TemplateFileCache& cCache = Nivo::Templates::pluginCache();
    // find bypasses the file-status test, giving the cost of the look-up by itself for comparison
    // with the two rows above.
    report("core look-up alone", [&] { (void)cCache.find(strPath); });
}

const SectionRegistrar s_cRegistrar("templatecache", &runTemplateCacheSection);

} // namespace
