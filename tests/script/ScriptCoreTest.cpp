// The script step through its plug-in: identity texts and return buffers,
// the instance table and its eviction, script errors, the store data
// functions and the process-wide values.

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>
#include <QElapsedTimer>

#include "ScriptTestUtil.h"

namespace
{

// Prints its arguments as one comma-separated line: p(1, nil, "x") -> print:1,nil,x.
const char s_szPrint[] = "local function p(...) local t = {} for i = 1, select('#', ...) do "
                         "t[#t + 1] = tostring((select(i, ...))) end outputMessage(table.concat(t, ',')) end ";

// The tags around a printed text add 17 characters, 11 for "<CMD>print:" and 6 for "</CMD>", which
// is why the tests below read a printed number back with mid(11, size - 17).
QString printed(const QString& strText)
{
    return "<CMD>print:" + strText + "</CMD>";
}

class ScriptCore : public ScriptFixture
{
protected:
    // A script with the print helper p in front.
    QString runP(const QString& strScript)
    {
        // p is a local function of the same chunk, so it is defined again in front of every script
        // while globals carry over between runs.
        return runScript(QString::fromLatin1(s_szPrint) + strScript);
    }
};

// ---------------------------------------------------------------- frame

TEST_F(ScriptCore, IdentityTextsShareTheNullKeysBuffer)
{
    // A null store gives back a static text instead of running a script; it is compared byte for
    // byte as the plug-in returns it.
    const char* pchID = ScriptStepLib::instance().executeRaw(nullptr, nullptr); // null store: static text
    EXPECT_STREQ("Invlid StepDataHub instance.", pchID);
    EXPECT_EQ("Nivo_ScriptLUA", lib().id());
    EXPECT_EQ(QString::fromUtf8("脚本"), lib().arithmClass());
    EXPECT_EQ("LUA[Max 20 Instance]", lib().arithmName());
    // The identity calls above fill the buffer under the null key, and 1024 is the size a new
    // buffer starts with.
    EXPECT_EQ(1024, lib().bufferSize(nullptr));
}

TEST_F(ScriptCore, ScriptItemIsReadUpToItsEndTag)
{
    const struct
    {
        const char* pchConfig;
        const char* pchResult;
    } astCases[] = {
        {"", ""},
        {"<LUAScript></LUAScript>", ""},
        {"<luascript>outputMessage('a')</LUASCRIPT>", "<CMD>print:a</CMD>"},
        // The first end tag cuts the script, even inside a Lua string.
        {"<LUAScript>outputMessage('a') s = '</luascript>' outputMessage('b')</LUAScript>",
         "Error: [string \"outputMessage('a') s = '\"]:1: unfinished string near <eof>."},
    };
    // The opening tag matches in any case, and the script ends at the first end tag in any case;
    // an empty or missing item runs nothing and returns an empty text.
    for (const auto& stCase : astCases)
        EXPECT_EQ(QString::fromUtf8(stCase.pchResult), run(QString::fromUtf8(stCase.pchConfig))) << stCase.pchConfig;
}

TEST_F(ScriptCore, ReturnBuffersGrowByHalfAndNeverShrink)
{
    // print tags add 17 bytes to the message.
    const QString strScript = "outputMessage(string.rep('x', n))";
    // 1006 characters plus 17 of tags make 1023, which fits in 1024 bytes together with the
    // terminating zero of the returned C string.
    EXPECT_EQ(1023, runScript("n = 1006 " + strScript).size());
    EXPECT_EQ(1024, lib().bufferSize(m_pcRAZ));
    // 1024 characters need 1025 bytes, so the buffer grows by half to 1536.
    EXPECT_EQ(1024, runScript("n = 1007 " + strScript).size());
    EXPECT_EQ(1536, lib().bufferSize(m_pcRAZ));
    EXPECT_EQ(printed("0123456789"), runScript("outputMessage('0123456789')"));
    EXPECT_EQ(1536, lib().bufferSize(m_pcRAZ));
    // 2287 plus 17 makes 2304 characters, which need 2305 bytes; one growth to 2304 is still
    // short, so it grows again to 3456.
    EXPECT_EQ(2304, runScript("n = 2287 " + strScript).size());
    EXPECT_EQ(3456, lib().bufferSize(m_pcRAZ));
}

TEST_F(ScriptCore, StoresRunningAtOnceKeepTheirTexts)
{
    StepDataHub* pcOther = StepDataHub::newInstance();
    QByteArray baConfigA = ScriptStepLib::config("outputMessage(string.rep('A', 3000))").toUtf8();
    QByteArray baConfigB = ScriptStepLib::config("outputMessage(string.rep('B', 2000))").toUtf8();
    const char* pchA = lib().executeRaw(baConfigA.data(), m_pcRAZ);
    // The copy is taken before the other store runs, so the check after it shows that the run
    // under pcOther did not overwrite A's text.
    const QByteArray baA(pchA);
    const char* pchB = lib().executeRaw(baConfigB.data(), pcOther);
    EXPECT_NE(pchA, pchB);
    EXPECT_EQ(baA, QByteArray(pchA));

    std::atomic<int> nBad(0);
    // baConfig is taken by value, so each thread hands executeRaw a writable copy of its own; nBad
    // is atomic because both threads increment it.
    auto fnLoop = [&](StepDataHub* pcRAZ, QByteArray baConfig, char chFill, int nLen) {
        const QByteArray baExpected = "<CMD>print:" + QByteArray(nLen, chFill) + "</CMD>";
        for (int i = 0; i < 300; ++i)
        {
            const char* pch = lib().executeRaw(baConfig.data(), pcRAZ);
            if (baExpected != pch)
                ++nBad;
        }
    };
    std::thread cA(fnLoop, m_pcRAZ, baConfigA, 'A', 3000);
    std::thread cB(fnLoop, pcOther, baConfigB, 'B', 2000);
    cA.join();
    cB.join();
    EXPECT_EQ(0, nBad.load());
    StepDataHub::deleteInstance(pcOther);
}

TEST_F(ScriptCore, BuffersOfStoresWithoutAnInstanceArePurgedBeyondHundredKeys)
{
    // This call creates the null key's buffer, the 101st key counted below.
    lib().id(); // the null key
    std::vector<StepDataHub*> vecStores;
    for (int i = 0; i < 100; ++i)
    {
        vecStores.push_back(StepDataHub::newInstance());
        // Even an empty script gives each store a buffer of the starting size.
        ASSERT_EQ("", lib().runScript("", vecStores.back()));
    }
    EXPECT_EQ(101, lib().bufferCount());
    EXPECT_EQ(1024, lib().bufferSize(vecStores.front()));
    // The 102nd key: the 80 evicted stores' buffers go; the null key's stays.
    EXPECT_EQ("", runScript(""));
    // The null key is left, plus the 20 stores that still hold an instance; vecStores.front() lost
    // its instance long ago and reads 0.
    EXPECT_EQ(1 + 20, lib().bufferCount());
    EXPECT_EQ(0, lib().bufferSize(vecStores.front()));
    EXPECT_EQ(1024, lib().bufferSize(vecStores.back()));
    EXPECT_EQ(1024, lib().bufferSize(nullptr));
    EXPECT_EQ("Nivo_ScriptLUA", lib().id());
    for (StepDataHub* pcRAZ : vecStores)
        StepDataHub::deleteInstance(pcRAZ);
    // Deleted stores take their buffers with them.
    EXPECT_EQ(2, lib().bufferCount());
}

// ---------------------------------------------------------------- instances

TEST_F(ScriptCore, GlobalsCarryOverBetweenRuns)
{
    // n persists because runs on the same store are served by the same Lua instance.
    const QString strScript = "if n == nil then n = 1 else n = n + 1 end outputMessage(tostring(n))";
    EXPECT_EQ(printed("1"), runScript(strScript));
    EXPECT_EQ(printed("2"), runScript(strScript));
    EXPECT_EQ(printed("3"), runScript(strScript));
}

TEST_F(ScriptCore, TheTwentyFirstStoreEvictsTheLeastRecentlyUsed)
{
    // Ids count from 1 in a fresh process; taken relative to the first here.
    std::vector<StepDataHub*> vecStores;
    int nFirst = 0;
    for (int i = 0; i < 20; ++i)
    {
        vecStores.push_back(StepDataHub::newInstance());
        const QString strResult = lib().runScript("g = 'kept' outputMessage(tostring(ID))", vecStores.back());
        if (i == 0)
            nFirst = strResult.mid(11, strResult.size() - 17).toInt();
        EXPECT_EQ(printed(QString::number(nFirst + i)), strResult);
    }
    const QString strFirst = QString::number(nFirst);
    // Store 0 is used again: store 1 is now the least recently used.
    EXPECT_EQ(printed(strFirst + " kept"), lib().runScript("outputMessage(ID .. ' ' .. g)", vecStores[0]));
    // The fixture store is the 21st and gets the next id, which takes the instance away from store
    // 1.
    EXPECT_EQ(printed(QString::number(nFirst + 20)), runScript("outputMessage(tostring(ID))"));
    EXPECT_EQ(printed(strFirst + " kept"), lib().runScript("outputMessage(ID .. ' ' .. g)", vecStores[0]));
    // Store 1 gets a new instance with a new id, and its global g from before is gone, so it
    // prints nil.
    EXPECT_EQ(printed(QString::number(nFirst + 21) + " nil"),
              lib().runScript("outputMessage(ID .. ' ' .. tostring(g))", vecStores[1]));
    for (StepDataHub* pcRAZ : vecStores)
        StepDataHub::deleteInstance(pcRAZ);
}

TEST_F(ScriptCore, AnIdOtherThanTheInstancesOwnGetsNoService)
{
    StepDataHub* pcOther = StepDataHub::newInstance();
    const QString strOwn = runScript("outputMessage(tostring(ID))");
    const QString strID = strOwn.mid(11, strOwn.size() - 17);
    // Each new instance gets the next id, so the second store's id is one above the first.
    EXPECT_EQ(printed(QString::number(strID.toInt() + 1)), lib().runScript("outputMessage(tostring(ID))", pcOther));
    // The other store's script names the first instance: nothing is served,
    // neither from its own store nor from the first one.
    EXPECT_EQ("", lib().runScript("ID = " + strID + " addLong(7, 5) outputMessage(tostring((getLongNum(7))))",
                                  pcOther));
    // Neither store gets a list 7: the script with the foreign id neither writes nor prints.
    EXPECT_FALSE(m_pcRAZ->requestParamLongsMap()->contains(7));
    EXPECT_FALSE(pcOther->requestParamLongsMap()->contains(7));
    // Without "ID" nothing is served, in this run and the next ones.
    EXPECT_EQ("", runScript("ID = nil outputMessage('a') x = getLongNum(7)"));
    // ID stays nil as a global of the instance, so the next run is refused too, even though it
    // sets nothing.
    EXPECT_EQ("", runScript("outputMessage(tostring(x))"));
    EXPECT_EQ("", runScript("ID = 'abc' outputMessage('b')"));
    // A text that converts to the id serves.
    EXPECT_EQ(printed(strID), runScript("ID = '" + strID + "' outputMessage(tostring(ID))"));
    StepDataHub::deleteInstance(pcOther);
}

// ---------------------------------------------------------------- errors

TEST_F(ScriptCore, ScriptErrorsGiveTheirMessage)
{
    const struct
    {
        const char* pchScript;
        const char* pchResult;
    } astCases[] = {
        {"error(\"x\")", "Error: [string \"error(\"x\")\"]:1: x."},
        {"error({})", "Error: ."},
        {"error(42)", "Error: [string \"error(42)\"]:1: 42."},
        {"error(42, 0)", "Error: 42."},
        {"x = = 1", "Error: [string \"x = = 1\"]:1: unexpected symbol near '='."},
        {"getPointNum('a')",
         "Error: [string \"getPointNum('a')\"]:1: bad argument #1 to 'getPointNum' (number expected, got string)."},
        {"setBool(1, 0, true)",
         "Error: [string \"setBool(1, 0, true)\"]:1: bad argument #3 to 'setBool' (number expected, got boolean)."},
        {"addLong(1)", "Error: [string \"addLong(1)\"]:1: bad argument #2 to 'addLong' (number expected, got no value)."},
        // Only text is loaded: a precompiled chunk is refused.
        {"\x1bLua", "Error: attempt to load a binary chunk (mode is 't')."},
    };
    // The message takes the form "Error: " + the message + "."; a table gives an empty message,
    // and level 0 leaves out the chunk position.
    for (const auto& stCase : astCases)
        EXPECT_EQ(QString::fromUtf8(stCase.pchResult), runScript(QString::fromUtf8(stCase.pchScript)))
            << stCase.pchScript;
}

TEST_F(ScriptCore, AFailedRunsTagsGoWithIt)
{
    // The print and skip tags from before the error are dropped from the result.
    EXPECT_EQ("Error: [string \"outputMessage('first') skip(3) error('e')\"]:1: e.",
              runScript("outputMessage('first') skip(3) error('e')"));
    // The next run returns only its own tag, so nothing is left over from the failed run.
    EXPECT_EQ(printed("second"), runScript("outputMessage('second')"));
}

TEST_F(ScriptCore, AScriptThatTakesTooMuchMemoryFailsAndTheStepGoesOn)
{
    const QString strResult =
        runScript("local t = {} for i = 1, 100000000 do t[i] = string.rep('x', 100000) .. i end");
    // The allocation fails with Lua's memory error instead of ending the process.
    EXPECT_EQ("Error: not enough memory.", strResult);
    // The same instance runs again after the failure; collectgarbage frees what the failed loop
    // left behind.
    EXPECT_EQ(printed("ok"), runScript("collectgarbage() outputMessage('ok')"));
}

TEST_F(ScriptCore, StandardLibrariesAreOpen)
{
    // io, os, require, debug and bit32 are all reachable from a script.
    EXPECT_EQ(printed("table function function function function"),
              runScript("outputMessage(type(io) .. ' ' .. type(os.time) .. ' ' .. type(require) .. ' ' .. "
                        "type(debug.traceback) .. ' ' .. type(bit32.band))"));
}

// ---------------------------------------------------------------- store data

TEST_F(ScriptCore, StoreDataFunctions)
{
    // This text is longer than getString returns; the case below reads back only 1023 characters
    // of it.
    const QString strLong2000 = QString(2000, QLatin1Char('s'));
    m_pcRAZ->getParamStrings(3)->addString(strLong2000);
    // Multibyte UTF-8 text must come back unchanged in a script.
    m_pcRAZ->getParamStrings(4)->addString(QString::fromUtf8("ä\xe4\xb8\x80"));
    ParamLongs* pcLongs = m_pcRAZ->getParamLongs(5);
    for (long n : {10L, 20L, 30L})
        pcLongs->addLong(n);

    const struct
    {
        const char* pchScript;
        // An empty p() prints an empty line, which shows up as an empty part between separators.
        const char* pchPrinted; // each line p printed, separated by |
    } astCases[] = {
        {"p(getPointNum(7), getPointNum(-1))", "0,0"},
        {"addPoint(1, 3, 4) addPoint(1, -5, 6) p(getPointNum(1), getPoint(1, 1))", "2,-5,6"},
        // A position outside gives no results: nil for every variable.
        {"addPoint(1, 3, 4) p(getPoint(1, 1)) local x, y = getPoint(1, 1) p(x, y)", "|nil,nil"},
        {"addPoint(1, 3, 4) setPoint(1, 0, 7, 8) setPoint(1, 1, 9, 9) p(getPointNum(1), getPoint(1, 0))", "1,7,8"},
        {"p(addLine(2, 1, 2, 3, 4)) setLine(2, 0, 5, 6, 7, 8) p(getLineNum(2), getLine(2, 0))", "true|1,5,6,7,8"},
        {"p(getLine(2, -1))", ""},
        {"p(getString(3, 0):len(), getString(3, 1) == '', getStringNum(3))", "1023,true,1"},
        {"p(getString(4, 0))", "ä一"},
        {"p(addString(9, 'a\\0b'), getString(9, 0)) setString(9, 0, 'cd\\0e') p(getString(9, 0))", "true,a|cd"},
        {"setString(9, 5, 'x') p(getStringNum(9))", "0"},
        {"p(newLongs(5, 'n', 'd'), getLongNum(5), getLong(5, 2))", "5,3,30"},
        {"setLong(5, 1, -2147483648) p(getLong(5, 1), getLong(5, 3))", "-2147483648"},
        // Integers are taken as 32 bits: 2^32 + 7 wraps to 7.
        {"addLong(6, 4294967303) p(getLong(6, 0))", "7"},
        {"p(addDouble(6, 0.25)) setDouble(6, 0, -1.5) p(getDouble(6, 0), getDoubleNum(6))", "true|-1.5,1"},
        {"addBool(6, 2) addBool(6, 0) setBool(6, 1, 5) p(getBool(6, 0), getBool(6, 1), getBool(6, 2))", "true,true"},
        {"p(addPolyVert(8, 0, 1, 1), getPolyNum(8), getPolyVertNum(8, 0))", "true,1,1"},
        {"addPolyVert(8, 0, 1, 1) p(addPolyVert(8, 1, 2, 2), addPolyVert(8, 3, 0, 0), addPolyVert(8, -1, 0, 0))",
         "true,false,false"},
        {"addPolyVert(8, 0, 1, 1) addPolyVert(8, 0, 2, 3) setPolyVerts(8, 0, 1, 5, 6) "
         "p(getPolyNum(8), getPolyVertNum(8, 0), getPolyVertNum(8, 4), getPolyVert(8, 0, 1))",
         "1,2,0,5,6"},
        {"addPolyVert(8, 0, 1, 1) p(getPolyVert(8, 0, 1), getPolyVert(8, 1, 0))", "nil"},
        {"p(addArea(10, 0, 0, 0, 0, 0, 0, 0)) setArea(10, 0, 1, 2, 3, 4, 5, 6, 7) p(getArea(10, 0))",
         "true|1,2,3,4,5,6,7"},
        {"removeStrings(11) p(getStringNum(11))", "0"},
        {"addLong(12, 1) removeLongs(12) p(getLongNum(12))", "0"},
        // Numbers in texts are taken as numbers.
        {"addLong('13', '42') p(getLong(13, '0'))", "42"},
    };
    // Lists 3, 4 and 5 are set up once and are not cleared between cases, so the newLongs case
    // still finds 10, 20 and 30 and keeps them.
    for (const auto& stCase : astCases)
    {
        QString strExpected;
        for (const QString& strLine : QString::fromUtf8(stCase.pchPrinted).split(QLatin1Char('|')))
            strExpected += printed(strLine);
        // Cases covered: a missing index returns no values rather than nil, so getBool(6, 2) adds
        // nothing; texts stop at an embedded zero; setters out of range add nothing; 4294967303 is
        // 2^32 + 7.
        EXPECT_EQ(strExpected, runP(QString::fromUtf8(stCase.pchScript))) << stCase.pchScript;
        // Every case starts from the lists made above.
        for (int nID : {1, 2, 6, 8, 9, 10, 12, 13})
        {
            m_pcRAZ->removeParamPoints(nID);
            m_pcRAZ->removeParamLines(nID);
            m_pcRAZ->removeParamPolys(nID);
            m_pcRAZ->removeParamAreas(nID);
            m_pcRAZ->removeParamStrings(nID);
            m_pcRAZ->removeParamLongs(nID);
            m_pcRAZ->removeParamDoubles(nID);
            m_pcRAZ->removeParamBools(nID);
        }
    }
    // A query leaves an empty list under its id; -1 leaves one under an automatic id.
    EXPECT_TRUE(m_pcRAZ->requestParamPointsMap()->contains(7));
    // The two entries are id 7 from getPointNum(7) and the automatic id that getPointNum(-1)
    // created.
    EXPECT_EQ(2, m_pcRAZ->requestParamPointsMap()->size());
    // newLongs on an existing id returns that id, keeps the values and sets the name and
    // description.
    EXPECT_EQ(QString("n"), m_pcRAZ->getParamLongs(5)->getName());
    EXPECT_EQ(QString("d"), m_pcRAZ->getParamLongs(5)->getDescribe());
}

TEST_F(ScriptCore, NewListsTakeNamesAndAutomaticIds)
{
    // The name stops at the embedded zero, so "na" is stored.
    const QString strResult = runScript("local id = newPoints(-1, 'na\\0me', 'de') outputMessage(tostring(id))");
    ASSERT_TRUE(strResult.startsWith("<CMD>print:")) << strResult.toStdString();
    // The printed automatic id is cut out of the tags in the same way as the ids in the instance
    // tests.
    const int nID = strResult.mid(11, strResult.size() - 17).toInt();
    EXPECT_GT(nID, 0);
    ParamPoints* pcPoints = m_pcRAZ->requestParamPointsMap()->value(nID, nullptr);
    ASSERT_NE(nullptr, pcPoints);
    EXPECT_EQ(QString("na"), pcPoints->getName());
    EXPECT_EQ(QString("de"), pcPoints->getDescribe());
}

// ---------------------------------------------------------------- process-wide values

TEST_F(ScriptCore, ResourcesAndSharedValues)
{
    // Ten requests for resource 3 succeed and the eleventh fails; the three release results and
    // the last request are compared exactly as the plug-in returns them.
    EXPECT_EQ(printed("true,true,true,true,true,true,true,true,true,true,false") + printed("0,-1,1") +
                  printed("false"),
              runP("local r = {} for i = 1, 11 do r[i] = tostring(requestResource(3, 0)) end "
                   "p(table.concat(r, ',')) p(releaseResource(3), releaseResource(10), releaseResource(3)) "
                   "p(requestResource(10, 0))"));
    StepDataHub* pcOther = StepDataHub::newInstance();
    // Share values are process-wide: a value set from one store is read from another, and id 256
    // reads back as 0.
    EXPECT_EQ("", runScript("setShareValue(5, -7) setShareValue(256, 1)"));
    EXPECT_EQ(printed("-7,0"), lib().runScript(QString::fromLatin1(s_szPrint) +
                                                   "p(getShareValue(5), getShareValue(256))",
                                               pcOther));
    // A value set as 2^33 + 5 reads 5 in the script, taken as 32 bits like the long lists.
    StepDataHub::setInt64(6, (qint64(1) << 33) + 5);
    EXPECT_EQ(printed("5"), runP("p(getShareValue(6))"));
    StepDataHub::deleteInstance(pcOther);
}

TEST_F(ScriptCore, SleepPausesOnlyForPositiveTimes)
{
    QElapsedTimer cTimer;
    cTimer.start();
    // Zero and negative times return at once.
    EXPECT_EQ("", runScript("sleep(0) sleep(-5)"));
    EXPECT_LT(cTimer.elapsed(), 100);
    cTimer.restart();
    // The test takes a sleep of 200000 to last at least 195 ms.
    EXPECT_EQ("", runScript("sleep(200000)"));
    EXPECT_GE(cTimer.elapsed(), 195);
}

TEST_F(ScriptCore, TaskControlTags)
{
    // Control tags are appended in call order after the print tags, and skip keeps a negative
    // count.
    EXPECT_EQ("<CMD>print:a</CMD><CMD>skip:2</CMD><CMD>print:b</CMD><CMD>skip:-1</CMD><CMD>stop:done</CMD>",
              runScript("outputMessage('a') skip(2) outputMessage('b') skip(-1) stop('done')"));
}

} // namespace

LUMO_SCRIPT_TEST_MAIN
