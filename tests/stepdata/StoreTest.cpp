/*
 * Tests the store object: its version text, the per-type maps of values fetched by id, removal and
 * clearing, the live maps returned by the request functions, automatic ids and deletion notices.
 * Fetching creates a value on first use. A negative id asks for an automatic id based on
 * getCurSec. The tests set the global gLastID under gMtx directly to imitate a clock that has
 * fallen behind the ids already handed out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QMutexLocker>

#include "StepDataHub.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, truncated, on the steady clock.
long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Seconds from 2010-01-01 to the local wall time, with every year counted as
// 365 days: the calendar distance less one day per 29 February of a year
// before the current one.
int expectedClock(const QDateTime& local)
{
    // Reading the local wall time as if it were UTC leaves time-zone offsets and daylight saving
    // out of the difference.
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    const QDateTime origin(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC);
    qint64 secs = origin.secsTo(wall);
    // For example, three whole years that include one leap year span 1096 calendar days, less one,
    // so 1095 x 86400 = 94608000 seconds.
    for (int y = 2010; y < local.date().year(); ++y)
        if (QDate::isLeapYear(y))
            secs -= 86400;
    return static_cast<int>(secs);
}

} // namespace

TEST(Store, NewStoreHasVersionAndNoValues)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    EXPECT_EQ(pStore->VERSION, QString("1.0.0.1"));
    EXPECT_TRUE(pStore->requestParamDIBMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamBoolsMap()->isEmpty());
    StepDataHub::deleteInstance(pStore);
    // deleteInstance accepts a null pointer.
    StepDataHub::deleteInstance(nullptr);
}

TEST(Store, FetchCreatesOnceAndTypesAreSeparate)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    ParamDIB* pDib = pStore->getParamDIB(7);
    EXPECT_EQ(pDib->getID(), 7);
    EXPECT_EQ(pDib->getWidth(), 0);
    EXPECT_EQ(pDib->getHeight(), 0);
    EXPECT_TRUE(pDib->getName().isEmpty());
    // A second fetch with the same id returns the same object, so each type creates at most one
    // value per id.
    EXPECT_EQ(pStore->getParamDIB(7), pDib);

    ParamGray8* pGray = pStore->getParamGray8(7);
    EXPECT_EQ(pGray->getID(), 7);
    // The same id under another type gives a different object, kept in that type's own map.
    EXPECT_NE(static_cast<void*>(pGray), static_cast<void*>(pDib));
    EXPECT_EQ(pStore->requestParamDIBMap()->size(), 1);
    EXPECT_EQ(pStore->requestParamGray8Map()->size(), 1);
    EXPECT_EQ(pStore->getParamPoints(7)->getPointNum(), 0);
    EXPECT_EQ(pStore->getParamStrings(0)->getStringNum(), 0);
    StepDataHub::deleteInstance(pStore);
}

TEST(Store, RemoveFreesOnlyAPresentValue)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    // Removing an id that was never fetched reports false.
    EXPECT_FALSE(pStore->removeParamLines(3));
    ParamLines* pLines = pStore->getParamLines(3);
    pLines->addLine({1, 2, 3, 4});
    pStore->getParamPoints(3)->addPoint({1, 1});
    EXPECT_TRUE(pStore->removeParamLines(3));
    EXPECT_FALSE(pStore->requestParamLinesMap()->contains(3));
    // Fetching after removal creates a new, empty value, while the points stored under the same id
    // are untouched.
    EXPECT_EQ(pStore->getParamLines(3)->getLineNum(), 0);
    EXPECT_EQ(pStore->getParamPoints(3)->getPointNum(), 1) << "other types keep their value";

    // Every type has its own remover.
    pStore->getParamDIB(1);
    pStore->getParamGray8(1);
    pStore->getParamGray16(1);
    pStore->getParamPolys(1);
    pStore->getParamAreas(1);
    pStore->getParamStrings(1);
    pStore->getParamLongs(1);
    pStore->getParamDoubles(1);
    pStore->getParamBools(1);
    EXPECT_TRUE(pStore->removeParamDIB(1));
    EXPECT_TRUE(pStore->removeParamGray8(1));
    EXPECT_TRUE(pStore->removeParamGray16(1));
    EXPECT_TRUE(pStore->removeParamPolys(1));
    EXPECT_TRUE(pStore->removeParamAreas(1));
    EXPECT_TRUE(pStore->removeParamStrings(1));
    EXPECT_TRUE(pStore->removeParamLongs(1));
    EXPECT_TRUE(pStore->removeParamDoubles(1));
    EXPECT_TRUE(pStore->removeParamBools(1));
    EXPECT_TRUE(pStore->removeParamPoints(3));
    EXPECT_TRUE(pStore->removeParamLines(3));
    // Each remover reports true only once for a present value; a second removal of id 3 reports
    // false.
    EXPECT_FALSE(pStore->removeParamPoints(3));
    StepDataHub::deleteInstance(pStore);
}

TEST(Store, CleanEmptiesEveryMap)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    for (int id = 0; id < 5; ++id) {
        pStore->getParamDIB(id)->resize(16, 16);
        pStore->getParamGray8(id)->resize(16, 16);
        pStore->getParamGray16(id)->resize(16, 16);
        pStore->getParamPoints(id)->addPoint({id, id});
        pStore->getParamLines(id);
        pStore->getParamPolys(id);
        pStore->getParamAreas(id);
        pStore->getParamStrings(id)->addString("x");
        pStore->getParamLongs(id);
        pStore->getParamDoubles(id);
        pStore->getParamBools(id);
    }
    // The map pointer taken before clean still shows the emptied map, so clean empties the maps in
    // place rather than replacing them.
    const QMap<int, ParamDIB*>* pDibs = pStore->requestParamDIBMap();
    pStore->clean();
    EXPECT_TRUE(pDibs->isEmpty());
    EXPECT_TRUE(pStore->requestParamGray8Map()->isEmpty());
    EXPECT_TRUE(pStore->requestParamGray16Map()->isEmpty());
    EXPECT_TRUE(pStore->requestParamPointsMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamLinesMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamPolysMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamAreasMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamStringsMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamLongsMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamDoublesMap()->isEmpty());
    EXPECT_TRUE(pStore->requestParamBoolsMap()->isEmpty());
    // After clean, a fetch creates a new value, so the point added before clean is gone.
    EXPECT_EQ(pStore->getParamPoints(2)->getPointNum(), 0);
    StepDataHub::deleteInstance(pStore);
}

TEST(Store, ListingIsAscendingAndLive)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    const QMap<int, ParamStrings*>* pMap = pStore->requestParamStringsMap();
    // The ids are added in the order 40, 3, 17, 0 but the QMap iterates in ascending order, and
    // each value's own id matches its key.
    for (int id : {40, 3, 17, 0})
        pStore->getParamStrings(id);
    QList<int> ids;
    for (auto it = pMap->constBegin(); it != pMap->constEnd(); ++it) {
        ids << it.key();
        EXPECT_EQ(it.value()->getID(), it.key());
    }
    EXPECT_EQ(ids, (QList<int>{0, 3, 17, 40}));
    pStore->getParamStrings(25);
    // The pointer obtained earlier sees id 25, which was added after it was returned.
    EXPECT_TRUE(pMap->contains(25));
    EXPECT_EQ(pMap->size(), 5);
    StepDataHub::deleteInstance(pStore);
}

TEST(AutomaticId, CountsSecondsSince2010With365DayYears)
{
    // A reading is used only if the second did not change between the two clock reads around
    // getCurSec; three tries are allowed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDateTime now = QDateTime::currentDateTime();
        const int nClock = getCurSec();
        if (QDateTime::currentDateTime().toSecsSinceEpoch() != now.toSecsSinceEpoch())
            continue; // the second turned between the two readings
        EXPECT_EQ(nClock, expectedClock(now));
        return;
    }
    FAIL() << "clock kept turning";
}

TEST(AutomaticId, NegativeIdTakesTheClockAndRises)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    const int nBefore = getCurSec();
    ParamPoints* pFirst = pStore->getParamPoints(-1);
    const int nAfter = getCurSec();
    // The automatic id lies between the clock readings taken just before and just after the fetch.
    EXPECT_GE(pFirst->getID(), nBefore);
    EXPECT_LE(pFirst->getID(), nAfter);
    EXPECT_TRUE(pFirst->getName().isEmpty());
    // The name is an empty QString, not a null one.
    EXPECT_FALSE(pFirst->getName().isNull());
    EXPECT_TRUE(pFirst->getDescribe().isEmpty());
    EXPECT_EQ(pStore->requestParamPointsMap()->value(pFirst->getID()), pFirst);

    // If the clock still shows the first id's second, the clock cannot yet give a new id, so this
    // fetch is timed to show that it waits rather than reusing the id.
    const bool bSameSecond = getCurSec() == pFirst->getID();
    const auto t0 = Clock::now();
    ParamPoints* pSecond = pStore->getParamPoints(-1);
    const long long ms = msSince(t0);
    EXPECT_NE(pSecond, pFirst);
    EXPECT_GT(pSecond->getID(), pFirst->getID());
    if (bSameSecond) {
        EXPECT_GE(ms, 290) << "a collision costs at least one 300 ms sleep";
    }
    EXPECT_LT(ms, 2500);
    EXPECT_EQ(pStore->requestParamPointsMap()->size(), 2);
    StepDataHub::deleteInstance(pStore);
}

TEST(AutomaticId, UniqueAcrossThreads)
{
    std::vector<StepDataHub*> stores;
    std::vector<int> ids(3, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        stores.push_back(StepDataHub::newInstance());
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] { ids[i] = stores[i]->getParamGray8(-1)->getID(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 3u);
    for (StepDataHub* p : stores)
        StepDataHub::deleteInstance(p);
}

TEST(AutomaticId, ClockBelowLastIdHandsOutNextIdAtOnce)
{
    // As after a daylight-saving fall-back or the last day of a leap year: the
    // clock reads below the last id handed out.
    {
        QMutexLocker locker(&gMtx);
        // The last id is set an hour ahead of the clock, under gMtx.
        gLastID = getCurSec() + 3600;
    }
    const int nLast = gLastID;
    std::vector<StepDataHub*> stores;
    for (int t = 0; t < 4; ++t)
        stores.push_back(StepDataHub::newInstance());
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> perThread(4);
    const auto t0 = Clock::now();
    // 4 threads x 25 fetches: with the clock behind, each id is the last one plus one, so together
    // they must be exactly nLast + 1 to nLast + 100.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                perThread[t].push_back(stores[t]->getParamAreas(-1)->getID());
        });
    for (auto& th : threads)
        th.join();
    EXPECT_LT(msSince(t0), 1000) << "no waiting while the clock is behind";
    std::set<int> all;
    for (const auto& v : perThread) {
        // Each thread's ids rise, and the set of 100 shows that no id was given twice across
        // threads.
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_GT(v[i], v[i - 1]);
        all.insert(v.begin(), v.end());
    }
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(*all.begin(), nLast + 1);
    EXPECT_EQ(*all.rbegin(), nLast + 100);
    for (StepDataHub* p : stores)
        StepDataHub::deleteInstance(p);
}

TEST(AutomaticId, NeverReplacesAPresentValue)
{
    StepDataHub* pStore = StepDataHub::newInstance();
    {
        QMutexLocker locker(&gMtx);
        gLastID = getCurSec() + 100;
    }
    // The explicit id is gLastID + 1, the id the next automatic fetch would take; that fetch must
    // not return this filled value or reuse its id.
    ParamBools* pExplicit = pStore->getParamBools(gLastID + 1);
    pExplicit->addBool(true);
    ParamBools* pAuto = pStore->getParamBools(-1);
    EXPECT_NE(pAuto, pExplicit);
    EXPECT_NE(pAuto->getID(), pExplicit->getID());
    EXPECT_EQ(pStore->getParamBools(pExplicit->getID()), pExplicit);
    EXPECT_EQ(pExplicit->getBoolNum(), 1);
    EXPECT_EQ(pStore->requestParamBoolsMap()->size(), 2);
    StepDataHub::deleteInstance(pStore);
}

namespace {

// The stores reported by the notice, in the order the notices came.
std::vector<StepDataHub*> s_vecNoticed;

void noticeDeletion(StepDataHub* pcRAZ)
{
    // The store is still whole when its notice comes.
    EXPECT_EQ(QString("1.0.0.1"), pcRAZ->VERSION);
    s_vecNoticed.push_back(pcRAZ);
}

} // namespace

TEST(StoreDeletion, NoticesComeOnceBeforeTheStoreGoes)
{
    s_vecNoticed.clear();
    // Registering the same function twice still gives one notice for each deletion.
    StepDataHub::addDeleteNotice(&noticeDeletion);
    StepDataHub::addDeleteNotice(&noticeDeletion);
    StepDataHub* pStore = StepDataHub::newInstance();
    StepDataHub::deleteInstance(pStore);
    ASSERT_EQ(1u, s_vecNoticed.size());
    EXPECT_EQ(pStore, s_vecNoticed.front());
    // Deleting null raises no notice.
    StepDataHub::deleteInstance(nullptr);
    EXPECT_EQ(1u, s_vecNoticed.size());

    StepDataHub::removeDeleteNotice(&noticeDeletion);
    // Once removed, the function is not called for later deletions.
    StepDataHub::deleteInstance(StepDataHub::newInstance());
    EXPECT_EQ(1u, s_vecNoticed.size());
}
