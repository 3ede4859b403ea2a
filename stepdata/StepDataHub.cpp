/*
 * Keeps each task's values in eleven id-keyed maps. The get methods find or create values through
 * fetch and create, remove and clean free them, and deleteInstance runs the registered notices
 * before deleting the store. Process-wide statics hold 256 shared 64-bit values, ten counting
 * semaphores of ten units each, and the automatic id counter that ArithmParam uses for negative
 * ids. The maps themselves take no lock.
 */
#include "StepDataHub.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QThread>

#include "AutoId.h"

// Constructed in this order when the library loads: the resources, the lock
// of the shared values, then the automatic id lock.
Resource StepDataHub::s_acResource[10] = {Resource(10), Resource(10), Resource(10), Resource(10),
                                          Resource(10), Resource(10), Resource(10), Resource(10),
                                          Resource(10), Resource(10)};
// Only setInt64 takes this lock, so writers are serialised; getInt64 reads the atomic without it.
QMutex StepDataHub::s_cMutexForVar;
std::atomic<qint64> StepDataHub::s_anShare[256] = {};

QMutex gMtx;
int gLastID = 0;

// Example: 2011-01-02 00:00:05 gives 1 * 31536000 + 1 * 86400 + 5 = 31622405.
int getCurSec()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return (date.year() - 2010) * 31536000 + (date.dayOfYear() - 1) * 86400 + time.hour() * 3600
        + time.minute() * 60 + time.second();
}

int allocAutoId()
{
    // gMtx is held for the whole call, so concurrent callers queue behind one that is waiting.
    QMutexLocker locker(&gMtx);
    int nID = getCurSec();
    // While the clock second equals the last id, the clock is read again with 300 ms sleeps. A
    // call can therefore block for about a second, and each id is greater than the previous one.
    while (nID == gLastID) {
        nID = getCurSec();
        QThread::usleep(300000);
    }
    // The clock formula repeats seconds (daylight-saving fall-back, the last
    // day of a leap year) and the clock may be set back: ids stay unique and
    // rising all the same.
    if (nID < gLastID)
        nID = gLastID + 1;
    gLastID = nID;
    return nID;
}

StepDataHub::StepDataHub() : VERSION("1.0.0.1") {}

StepDataHub::~StepDataHub()
{
    // Frees every value, so pointers returned by the get methods become invalid.
    clean();
}

StepDataHub* StepDataHub::newInstance()
{
    return new StepDataHub();
}

namespace
{
// Never destroyed: a library may remove its notice during process exit.
struct DeleteNotices
{
    QMutex cMutex;
    QList<StepDataHub::DeleteNotice> lstNotices;
};

DeleteNotices& deleteNotices()
{
    // Created on the first call; C++11 makes initialisation of a function-local static
    // thread-safe.
    static DeleteNotices* s_pstNotices = new DeleteNotices;
    return *s_pstNotices;
}
} // namespace

void StepDataHub::addDeleteNotice(DeleteNotice pfnNotice)
{
    DeleteNotices& stNotices = deleteNotices();
    QMutexLocker cLocker(&stNotices.cMutex);
    // A null notice, or one already in the list, is ignored.
    if (pfnNotice != nullptr && !stNotices.lstNotices.contains(pfnNotice))
        stNotices.lstNotices.append(pfnNotice);
}

void StepDataHub::removeDeleteNotice(DeleteNotice pfnNotice)
{
    DeleteNotices& stNotices = deleteNotices();
    QMutexLocker cLocker(&stNotices.cMutex);
    // Removing a notice that was never added does nothing.
    stNotices.lstNotices.removeAll(pfnNotice);
}

void StepDataHub::deleteInstance(StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return;
    // The list is copied under the lock and the notices are called without it, so a notice can add
    // or remove notices without deadlocking on the non-recursive QMutex. A notice removed
    // meanwhile is still called this once.
    QList<DeleteNotice> lstNotices;
    {
        DeleteNotices& stNotices = deleteNotices();
        QMutexLocker cLocker(&stNotices.cMutex);
        lstNotices = stNotices.lstNotices;
    }
    for (DeleteNotice pfnNotice : lstNotices)
        pfnNotice(pcRAZ);
    // The store is freed only after every notice has run, so the notices see it with all its
    // values.
    delete pcRAZ;
}

template <class T> T* StepDataHub::create(int nID)
{
    return new T(nID);
}

// Images are created empty: width and height 0, no buffer.
template <> ParamDIB* StepDataHub::create<ParamDIB>(int nID)
{
    return new ParamDIB(0, 0, nID);
}

template <> ParamGray8* StepDataHub::create<ParamGray8>(int nID)
{
    return new ParamGray8(0, 0, nID);
}

template <> ParamGray16* StepDataHub::create<ParamGray16>(int nID)
{
    return new ParamGray16(0, 0, nID);
}

template <class T> T* StepDataHub::fetch(QMap<int, T*>& map, int nID)
{
    // Only a non-negative id is looked up. A negative id always creates a new value, so calling
    // getParamLongs(-1) twice yields two different values. A missing non-negative id is created
    // under that id.
    if (nID >= 0) {
        auto it = map.constFind(nID);
        if (it != map.constEnd())
            return it.value();
    }
    T* pValue = create<T>(nID);
    // An automatic id equal to an id given explicitly (possible only when the
    // clock was set back) takes the next automatic id instead of replacing it.
    while (map.contains(pValue->m_nID))
        pValue->m_nID = allocAutoId();
    map.insert(pValue->m_nID, pValue);
    return pValue;
}

template <class T> bool StepDataHub::remove(QMap<int, T*>& map, int nID)
{
    // The entry is erased before the value is deleted, so the map never holds a freed pointer.
    auto it = map.find(nID);
    if (it == map.end())
        return false;
    T* pValue = it.value();
    map.erase(it);
    delete pValue;
    return true;
}

template <class T> void StepDataHub::freeAll(QMap<int, T*>& map)
{
    // Deletes every value first, then empties the map in a single clear.
    for (auto it = map.begin(); it != map.end(); ++it)
        delete it.value();
    map.clear();
}

ParamDIB* StepDataHub::getParamDIB(int nID)
{
    return fetch(m_mapParamDIB, nID);
}

bool StepDataHub::removeParamDIB(int nID)
{
    return remove(m_mapParamDIB, nID);
}

const QMap<int, ParamDIB*>* StepDataHub::requestParamDIBMap()
{
    // Points at the live map, so later get calls with new ids, remove and clean all change what
    // the caller sees; the same holds for every request method.
    return &m_mapParamDIB;
}

ParamGray8* StepDataHub::getParamGray8(int nID)
{
    return fetch(m_mapParamGray8, nID);
}

bool StepDataHub::removeParamGray8(int nID)
{
    return remove(m_mapParamGray8, nID);
}

const QMap<int, ParamGray8*>* StepDataHub::requestParamGray8Map()
{
    return &m_mapParamGray8;
}

ParamGray16* StepDataHub::getParamGray16(int nID)
{
    return fetch(m_mapParamGray16, nID);
}

bool StepDataHub::removeParamGray16(int nID)
{
    return remove(m_mapParamGray16, nID);
}

const QMap<int, ParamGray16*>* StepDataHub::requestParamGray16Map()
{
    return &m_mapParamGray16;
}

ParamPoints* StepDataHub::getParamPoints(int nID)
{
    return fetch(m_mapParamPoints, nID);
}

bool StepDataHub::removeParamPoints(int nID)
{
    return remove(m_mapParamPoints, nID);
}

const QMap<int, ParamPoints*>* StepDataHub::requestParamPointsMap()
{
    return &m_mapParamPoints;
}

ParamLines* StepDataHub::getParamLines(int nID)
{
    return fetch(m_mapParamLines, nID);
}

bool StepDataHub::removeParamLines(int nID)
{
    return remove(m_mapParamLines, nID);
}

const QMap<int, ParamLines*>* StepDataHub::requestParamLinesMap()
{
    return &m_mapParamLines;
}

ParamPolys* StepDataHub::getParamPolys(int nID)
{
    return fetch(m_mapParamPolys, nID);
}

bool StepDataHub::removeParamPolys(int nID)
{
    return remove(m_mapParamPolys, nID);
}

const QMap<int, ParamPolys*>* StepDataHub::requestParamPolysMap()
{
    return &m_mapParamPolys;
}

ParamAreas* StepDataHub::getParamAreas(int nID)
{
    return fetch(m_mapParamAreas, nID);
}

bool StepDataHub::removeParamAreas(int nID)
{
    return remove(m_mapParamAreas, nID);
}

const QMap<int, ParamAreas*>* StepDataHub::requestParamAreasMap()
{
    return &m_mapParamAreas;
}

ParamStrings* StepDataHub::getParamStrings(int nID)
{
    return fetch(m_mapParamStrings, nID);
}

bool StepDataHub::removeParamStrings(int nID)
{
    return remove(m_mapParamStrings, nID);
}

const QMap<int, ParamStrings*>* StepDataHub::requestParamStringsMap()
{
    return &m_mapParamStrings;
}

ParamLongs* StepDataHub::getParamLongs(int nID)
{
    return fetch(m_mapParamLongs, nID);
}

bool StepDataHub::removeParamLongs(int nID)
{
    return remove(m_mapParamLongs, nID);
}

const QMap<int, ParamLongs*>* StepDataHub::requestParamLongsMap()
{
    return &m_mapParamLongs;
}

ParamDoubles* StepDataHub::getParamDoubles(int nID)
{
    return fetch(m_mapParamDoubles, nID);
}

bool StepDataHub::removeParamDoubles(int nID)
{
    return remove(m_mapParamDoubles, nID);
}

const QMap<int, ParamDoubles*>* StepDataHub::requestParamDoublesMap()
{
    return &m_mapParamDoubles;
}

ParamBools* StepDataHub::getParamBools(int nID)
{
    return fetch(m_mapParamBools, nID);
}

bool StepDataHub::removeParamBools(int nID)
{
    return remove(m_mapParamBools, nID);
}

const QMap<int, ParamBools*>* StepDataHub::requestParamBoolsMap()
{
    return &m_mapParamBools;
}

void StepDataHub::clean()
{
    freeAll(m_mapParamDIB);
    freeAll(m_mapParamGray8);
    freeAll(m_mapParamGray16);
    freeAll(m_mapParamPoints);
    freeAll(m_mapParamLines);
    freeAll(m_mapParamPolys);
    freeAll(m_mapParamAreas);
    freeAll(m_mapParamStrings);
    freeAll(m_mapParamLongs);
    freeAll(m_mapParamDoubles);
    freeAll(m_mapParamBools);
}

qint64 StepDataHub::getInt64(int nPos)
{
    // An out-of-range position reads as 0, which looks the same as a stored 0.
    if (nPos < 0 || nPos > 255)
        return 0;
    return s_anShare[nPos].load(std::memory_order_acquire);
}

void StepDataHub::setInt64(int nPos, qint64 nVal)
{
    // Writes to an out-of-range position are dropped without any report.
    if (nPos < 0 || nPos > 255)
        return;
    QMutexLocker locker(&s_cMutexForVar);
    s_anShare[nPos].store(nVal, std::memory_order_release);
}

bool StepDataHub::requestResource(int nPos, int nTimeOutMS)
{
    // A bad position fails the same way a time-out does.
    if (nPos < 0 || nPos > 9)
        return false;
    return s_acResource[nPos].request(nTimeOutMS);
}

int StepDataHub::releaseResource(int nPos)
{
    // -1 marks a bad position. A valid one returns the number of free units before the release,
    // which is never negative, because request decrements only a positive count.
    if (nPos < 0 || nPos > 9)
        return -1;
    return s_acResource[nPos].release();
}
