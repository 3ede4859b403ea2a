// What a run through the script step costs beyond Lua itself: the step's
// execute (version check, instance lookup, thread hand-over, chunk loading,
// result buffer) of an empty script, and of 1000 setLong/getLong calls,
// beside the same chunks in a bare Lua state whose setLong/getLong reach the
// store directly. Microseconds per run and the step's overhead ratio.
#include <cstdio>
#include <string>

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <lua.hpp>

#include "BenchCommon.h"
#include "StepDataHub.h"

namespace {

using namespace Lumo::Bench;

typedef const char* (*FnExecute)(char*, StepDataHub*);

const char s_szLongs[] = "for i = 0, 999 do setLong(1, 0, i) local v = getLong(1, 0) end";

StepDataHub* s_pcBareStore = nullptr;

int bareSetLong(lua_State* L)
{
    s_pcBareStore->getParamLongs(static_cast<int>(luaL_checkinteger(L, 1)))
        ->setLong(static_cast<int>(luaL_checkinteger(L, 3)), static_cast<int>(luaL_checkinteger(L, 2)));
    return 0;
}

int bareGetLong(lua_State* L)
{
    long nVal = 0;
    if (!s_pcBareStore->getParamLongs(static_cast<int>(luaL_checkinteger(L, 1)))
             ->getLong(nVal, static_cast<int>(luaL_checkinteger(L, 2))))
        return 0;
    lua_pushinteger(L, nVal);
    return 1;
}

// Seconds per run of fnRun, taken over nRuns runs a timing.
double perRun(int nRuns, const std::function<void()>& fnRun)
{
    return timeIt([&] {
               for (int i = 0; i < nRuns; ++i)
                   fnRun();
           }) /
           nRuns;
}

void printLine(const char* pszName, double dStep, double dBare)
{
    std::printf("%-28s %10.2f us %10.2f us   step/bare %6.2f\n", pszName, dStep * 1e6, dBare * 1e6, dStep / dBare);
    std::fflush(stdout);
}

void runCoreSection()
{
    QLibrary cLib(QStringLiteral(LUMO_SCRIPT_BENCH_PLUGIN));
    FnExecute fnExecute = cLib.load() ? reinterpret_cast<FnExecute>(cLib.resolve("execute")) : nullptr;
    if (fnExecute == nullptr)
    {
        std::printf("script core: %s not loaded\n", LUMO_SCRIPT_BENCH_PLUGIN);
        return;
    }
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    pcRAZ->getParamLongs(1)->addLong(0);
    s_pcBareStore = StepDataHub::newInstance();
    s_pcBareStore->getParamLongs(1)->addLong(0);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "setLong", &bareSetLong);
    lua_register(L, "getLong", &bareGetLong);

    std::printf("\nscript core: %-15s %13s %13s\n", "", "step", "bare Lua");
    const struct
    {
        const char* pszName;
        const char* pszChunk;
        int nRuns;
    } astRows[] = {
        {"execute, empty script", "", 2000},
        {"execute, 1000 setLong/getLong", s_szLongs, 50},
    };
    for (const auto& stRow : astRows)
    {
        QByteArray baConfig = QByteArray("<LUAScript>") + stRow.pszChunk + "</LUAScript>";
        const double dStep = perRun(stRow.nRuns, [&] { fnExecute(baConfig.data(), pcRAZ); });
        const double dBare = perRun(stRow.nRuns, [&] {
            luaL_loadstring(L, stRow.pszChunk);
            lua_pcall(L, 0, LUA_MULTRET, 0);
            lua_settop(L, 0);
        });
        printLine(stRow.pszName, dStep, dBare);
    }
    long nLast = -1;
    pcRAZ->getParamLongs(1)->getLong(nLast, 0);
    std::printf("%-28s last value stored by the step: %ld\n", "", nLast);

    lua_close(L);
    StepDataHub::deleteInstance(s_pcBareStore);
    StepDataHub::deleteInstance(pcRAZ);
}

const SectionRegistrar s_cRegistrar("core", &runCoreSection);

} // namespace
