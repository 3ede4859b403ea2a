#ifndef STEPDATAHUB_H
#define STEPDATAHUB_H

#include <atomic>

#include <QMap>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include "ArithmParam.h"
#include "Resource.h"
#include "StepDataExport.h"

// Typed data store of one task: eleven maps from an id to an owned value.
class STEPDATAHUB_EXPORT StepDataHub
{
public:
    // First member: every step compares it with its own version text.
    const QString VERSION;

    static StepDataHub* newInstance();
    // Calls every deletion notice with the store, then frees it.
    static void deleteInstance(StepDataHub* pcRAZ);

    // Deletion notices: libraries that keep something per store (a script
    // step's Lua state) drop it when the store goes. A library removes its
    // notice before it is unloaded. Adding one twice keeps one.
    typedef void (*DeleteNotice)(StepDataHub* pcRAZ);
    static void addDeleteNotice(DeleteNotice pfnNotice);
    static void removeDeleteNotice(DeleteNotice pfnNotice);

    // Fetch with creation: a missing id is created (a negative one under an
    // automatic id). Never null; the store keeps ownership.
    ParamDIB* getParamDIB(int nID);
    ParamGray8* getParamGray8(int nID);
    ParamGray16* getParamGray16(int nID);
    ParamPoints* getParamPoints(int nID);
    ParamLines* getParamLines(int nID);
    ParamPolys* getParamPolys(int nID);
    ParamAreas* getParamAreas(int nID);
    ParamStrings* getParamStrings(int nID);
    ParamLongs* getParamLongs(int nID);
    ParamDoubles* getParamDoubles(int nID);
    ParamBools* getParamBools(int nID);

    // Frees the value under the id; true when there was one.
    bool removeParamDIB(int nID);
    bool removeParamGray8(int nID);
    bool removeParamGray16(int nID);
    bool removeParamPoints(int nID);
    bool removeParamLines(int nID);
    bool removeParamPolys(int nID);
    bool removeParamAreas(int nID);
    bool removeParamStrings(int nID);
    bool removeParamLongs(int nID);
    bool removeParamDoubles(int nID);
    bool removeParamBools(int nID);

    // The store's own maps: no copy, no lock, ascending ids.
    const QMap<int, ParamDIB*>* requestParamDIBMap();
    const QMap<int, ParamGray8*>* requestParamGray8Map();
    const QMap<int, ParamGray16*>* requestParamGray16Map();
    const QMap<int, ParamPoints*>* requestParamPointsMap();
    const QMap<int, ParamLines*>* requestParamLinesMap();
    const QMap<int, ParamPolys*>* requestParamPolysMap();
    const QMap<int, ParamAreas*>* requestParamAreasMap();
    const QMap<int, ParamStrings*>* requestParamStringsMap();
    const QMap<int, ParamLongs*>* requestParamLongsMap();
    const QMap<int, ParamDoubles*>* requestParamDoublesMap();
    const QMap<int, ParamBools*>* requestParamBoolsMap();

    // Frees every value, map by map in declaration order.
    void clean();

    // Process-wide shared values (positions 0..255) and resources (0..9).
    static qint64 getInt64(int nPos);
    static void setInt64(int nPos, qint64 nVal);
    static bool requestResource(int nPos, int nTimeOutMS);
    static int releaseResource(int nPos);

    static Resource s_acResource[10];
    static QMutex s_cMutexForVar;
    // Whole 64-bit accesses on every target, so a reader never sees half a write.
    static std::atomic<qint64> s_anShare[256];

private:
    StepDataHub();
    ~StepDataHub();
    StepDataHub(const StepDataHub&) = delete;
    StepDataHub& operator=(const StepDataHub&) = delete;

    template <class T> static T* create(int nID);
    template <class T> static T* fetch(QMap<int, T*>& map, int nID);
    template <class T> static bool remove(QMap<int, T*>& map, int nID);
    template <class T> static void freeAll(QMap<int, T*>& map);

    QMap<int, ParamDIB*> m_mapParamDIB;
    QMap<int, ParamGray8*> m_mapParamGray8;
    QMap<int, ParamGray16*> m_mapParamGray16;
    QMap<int, ParamPoints*> m_mapParamPoints;
    QMap<int, ParamLines*> m_mapParamLines;
    QMap<int, ParamPolys*> m_mapParamPolys;
    QMap<int, ParamAreas*> m_mapParamAreas;
    QMap<int, ParamStrings*> m_mapParamStrings;
    QMap<int, ParamLongs*> m_mapParamLongs;
    QMap<int, ParamDoubles*> m_mapParamDoubles;
    QMap<int, ParamBools*> m_mapParamBools;
};

// Automatic ids: serialised by gMtx; gLastID is the last id handed out.
STEPDATAHUB_EXPORT extern QMutex gMtx;
STEPDATAHUB_EXPORT extern int gLastID;
// Local time in seconds since 2010-01-01, counted with 365-day years.
STEPDATAHUB_EXPORT int getCurSec();

#endif
