#include "UserImplement.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "StepDataHub.h"
#include "globalfunction.h"
#include "stepframe.h"

// The probe step: appends its config string to strings 1 of the store and
// returns <Result> (empty: success); <SleepMs> delays the answer.

namespace {

std::atomic<int> s_nRuns(0);

} // namespace

int probeRunCount()
{
    return s_nRuns.load();
}

const char* executeArithm(char* szConfigString, StepDataHub* pcDataHub)
{
    if (pcDataHub == nullptr)
        return gszErrArithmDataHubMsg;
    s_nRuns.fetch_add(1);
    const QString strConfig = QString::fromUtf8(szConfigString);
    pcDataHub->getParamStrings(1)->addString(strConfig);
    const int nSleepMs = GlobalFunction::getBody(strConfig, "<SleepMs>", "</SleepMs>").toInt();
    if (nSleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(nSleepMs));
    return transResultStr(GlobalFunction::getBody(strConfig, "<Result>", "</Result>"));
}
