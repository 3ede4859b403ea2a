// The script step's image operations as a script calls them: transformGray8
// and warpGray8 on the camera-sized scene, each run through the plug-in's
// execute, beside OpenCV's warpPerspective doing the same mapping.
//
// Both functions work in place, so every timed script first puts the scene
// back (setGray8 from a second picture of the store, one 5 MB copy); the row
// "restore only" times that part alone.
#include <cstdio>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include "BenchCommon.h"
#include "StepDataHub.h"

#ifdef LUMO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Lumo::Bench;

typedef const char* (*FnExecute)(char*, StepDataHub*);

// The plug-in and a store holding the scene as Gray8 1 (worked on) and 2 (kept).
struct ScriptRunner
{
    QLibrary cLib{QStringLiteral(LUMO_SCRIPT_BENCH_PLUGIN)};
    FnExecute fnExecute = nullptr;
    StepDataHub* pcRAZ = nullptr;

    ScriptRunner()
    {
        if (cLib.load())
            fnExecute = reinterpret_cast<FnExecute>(cLib.resolve("execute"));
        pcRAZ = StepDataHub::newInstance();
        for (int nID : {1, 2})
        {
            ParamGray8* p = pcRAZ->getParamGray8(nID);
            p->resize(WIDTH, HEIGHT);
            std::memcpy(p->getGray8(), sceneGray().data(), sceneGray().size());
        }
    }
    ~ScriptRunner()
    {
        StepDataHub::deleteInstance(pcRAZ);
    }
    // The run's result text ("" on success).
    std::string run(const std::string& strScript)
    {
        QByteArray baConfig = QByteArray("<LUAScript>") + strScript.c_str() + "</LUAScript>";
        return fnExecute(baConfig.data(), pcRAZ);
    }
    const unsigned char* result()
    {
        return pcRAZ->getParamGray8(1)->getGray8();
    }
};

std::string numbers(const double* pd, int n)
{
    std::string str;
    char sz[32];
    for (int i = 0; i < n; ++i)
    {
        std::snprintf(sz, sizeof sz, "%s%.9g", i == 0 ? "" : ", ", pd[i]);
        str += sz;
    }
    return str;
}

// Times a script; prints its error instead when it fails.
bool timeScript(ScriptRunner& cRunner, const std::string& strScript, double& dSeconds)
{
    const std::string strError = cRunner.run(strScript);
    if (!strError.empty())
    {
        std::printf("  script failed: %s\n", strError.c_str());
        return false;
    }
    dSeconds = timeIt([&] { cRunner.run(strScript); });
    return true;
}

// Times the script, then OpenCV's warpPerspective of the scene by the forward
// matrix pdFwd (3 x 3, row-major), and prints the row.
void printWarpRow(ScriptRunner& cRunner, const char* pszName, const std::string& strScript, const double* pdFwd,
                  const std::string& strNote)
{
    double dOurs = 0;
    if (!timeScript(cRunner, strScript, dOurs))
        return;
    double dTheirs = 0;
    std::string strAgreement;
#ifdef LUMO_BENCH_OPENCV
    const cv::Mat cScene(HEIGHT, WIDTH, CV_8UC1, const_cast<unsigned char*>(sceneGray().data()),
                         static_cast<size_t>(WIDTH));
    const cv::Mat cFwd(3, 3, CV_64F, const_cast<double*>(pdFwd));
    cv::Mat cDst(HEIGHT, WIDTH, CV_8UC1);
    dTheirs = timeIt(
        [&] { cv::warpPerspective(cScene, cDst, cFwd, cDst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0); });
    strAgreement =
        describe(compare(cRunner.result(), WIDTH, cDst.data, static_cast<int>(cDst.step), 1, 60, 2), 2, strNote);
#else
    (void)pdFwd;
    (void)strNote;
#endif
    printRow(pszName, dOurs, dTheirs, strAgreement);
}

void runImageSection()
{
    ScriptRunner cRunner;
    if (cRunner.fnExecute == nullptr)
    {
        std::printf("  %s: %s\n", LUMO_SCRIPT_BENCH_PLUGIN, cRunner.cLib.errorString().toLocal8Bit().constData());
        return;
    }
    const std::string strRestore = "local p = getGray8(2)\nsetGray8(1, p, " + std::to_string(WIDTH) + ", " +
                                   std::to_string(HEIGHT) + ")\n";
    double dRestore = 0;
    if (timeScript(cRunner, strRestore, dRestore))
        printRow("restore only (setGray8)", dRestore, 0, "part of both rows below");

    {
        // A mild perspective that keeps most of the picture inside (row-major).
        const double adFwd[9] = {0.97, 0.05, 40.0, -0.04, 1.01, 30.0, 0.00002, -0.00001, 1.0};
        double adColumns[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                adColumns[3 * c + r] = adFwd[3 * r + c];
        const std::string strScript = strRestore + "transformGray8(1, " + numbers(adColumns, 9) + ", 0)\n";
        printWarpRow(cRunner, "transformGray8 / warpPerspective", strScript, adFwd,
                     "OpenCV interpolates in fixed point");
    }
    {
        // The whole picture onto a quadrilateral inside it.
        const double adSrc[8] = {0, 0, WIDTH - 1.0, 0, WIDTH - 1.0, HEIGHT - 1.0, 0, HEIGHT - 1.0};
        const double adDst[8] = {120, 80, WIDTH - 200.0, 40, WIDTH - 60.0, HEIGHT - 90.0, 30, HEIGHT - 150.0};
        const std::string strScript =
            strRestore + "warpGray8(1, " + numbers(adSrc, 8) + ", " + numbers(adDst, 8) + ", 0)\n";
        double adFwd[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
#ifdef LUMO_BENCH_OPENCV
        cv::Point2f acSrc[4];
        cv::Point2f acDst[4];
        for (int i = 0; i < 4; ++i)
        {
            acSrc[i] = cv::Point2f(static_cast<float>(adSrc[2 * i]), static_cast<float>(adSrc[2 * i + 1]));
            acDst[i] = cv::Point2f(static_cast<float>(adDst[2 * i]), static_cast<float>(adDst[2 * i + 1]));
        }
        const cv::Mat cFwd = cv::getPerspectiveTransform(acSrc, acDst);
        for (int i = 0; i < 9; ++i)
            adFwd[i] = cFwd.at<double>(i / 3, i % 3);
#endif
        printWarpRow(cRunner, "warpGray8 / warpPerspective", strScript, adFwd,
                     "the warp steps along the quadrilateral's edges, OpenCV maps projectively");
    }
}

const SectionRegistrar s_cRegistrar("image", &runImageSection);

} // namespace
