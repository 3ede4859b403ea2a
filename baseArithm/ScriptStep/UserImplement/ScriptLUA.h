#ifndef SCRIPTLUA_H
#define SCRIPTLUA_H

// The script engine of one task store: one Lua state with the script
// function set registered as globals, and the serial ports and TCP
// connections its scripts opened. At most 20 instances live at a time; the
// least recently used one gives way to a new one.
//
// Bindings (the static members with a Lua C function's signature) find their
// instance with getInstanceWithLUA: the instance that owns the state, and
// only while the state's global "ID" still names it. A binding that finds
// none gives no results and changes nothing.
//
// An instance is used by one thread at a time through a ScriptLUA::Use; it is
// never destroyed while a Use holds it (eviction and the store's deletion
// wait for the run to end).

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <lua.hpp>

class QSerialPort;
class QTcpSocket;
class StepDataHub;

// Class text, Lua name and help line of each of the 92 functions, row i at
// 3i, 3i+1, 3i+2. Filled at load, read-only afterwards.
extern QString gFunctionDescribe[276];

class ScriptLUA
{
public:
    // One TCP connection of the instance, keyed "ip:port".
    struct TCPInfo
    {
        char* pchBuff;          // receive buffer of 1024 bytes
        QTcpSocket* pcSocket;   // owned, no parent
        QString strIP;
        int nPort;
    };

    // Holds an instance for one run on the calling thread: the instance is
    // not destroyed meanwhile, no other thread runs it, and its ports and
    // sockets belong to this thread until the Use ends (between runs they
    // belong to no thread).
    class Use
    {
    public:
        // The store's instance, made when it has none. Marks the store as
        // most recently used.
        explicit Use(StepDataHub* pcRAZ);
        ~Use();
        ScriptLUA* get() const
        {
            return m_pcInstance;
        }
        ScriptLUA* operator->() const
        {
            return m_pcInstance;
        }

    private:
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ScriptLUA* m_pcInstance;
    };

    explicit ScriptLUA(StepDataHub* pcRAZ);
    ~ScriptLUA();

    // The store's instance or null; marks the store as most recently used.
    static ScriptLUA* getInstanceWithRAZ(StepDataHub* pcRAZ);
    // The instance owning L while L's global "ID" holds its id; else null.
    static ScriptLUA* getInstanceWithLUA(lua_State* L);
    // Whether the store has an instance.
    static bool IsExist(StepDataHub* pcRAZ);
    // Destroys the store's instance (waiting for a run in it to end). The
    // step calls it when the store is deleted.
    static void destroyInstance(StepDataHub* pcRAZ);
    // Destroys every instance (the library's unloading).
    static void destroyAll();

    // Runs a chunk in the instance's state; on failure strErr is "Error: %s.".
    bool executeScript(QString strScript, QString& strErr);
    QString popReturnMsg();
    QString popDebugMsg();

    int getID() const
    {
        return m_nID;
    }
    StepDataHub* getRAZ() const
    {
        return m_pcRAZ;
    }
    lua_State* getState() const
    {
        return m_pcLuaState;
    }

    static int getFunctionNum();
    static QString getFunctionClass(int i);
    static QString getFunctionName(int i);
    static QString getFunctionDescribe(int i);
    void registerExtFunc(lua_State* L);

    // Helpers of the bindings. Integers are Lua's integer check cut to 32
    // bits; texts are taken as UTF-8 and cut at an embedded NUL; bytes keep
    // every byte. raiseError ends the run with the text as the error (it
    // unwinds C++ frames).
    static int checkInt(lua_State* L, int nArg);
    static double checkNumber(lua_State* L, int nArg);
    static float checkFloat(lua_State* L, int nArg);
    static QString checkString(lua_State* L, int nArg);
    static QByteArray checkBytes(lua_State* L, int nArg);
    [[noreturn]] static void raiseError(lua_State* L, const QString& strText);

    // Image fetch, parts and setters; image operations.
    static int getDIB(lua_State* L);
    static int getGray8(lua_State* L);
    static int getGray16(lua_State* L);
    static int getSubDIB(lua_State* L);
    static int getSubGray8(lua_State* L);
    static int getSubGray16(lua_State* L);
    static int setSubDIB(lua_State* L);
    static int setSubGray8(lua_State* L);
    static int setSubGray16(lua_State* L);
    static int warpDIB(lua_State* L);
    static int warpGray8(lua_State* L);
    static int transformDIB(lua_State* L);
    static int transformGray8(lua_State* L);
    static int correctGray8(lua_State* L);
    static int countHistogramGray8(lua_State* L);
    static int countBoneTracesGray8(lua_State* L);
    static int HistogramOffsetGray8(lua_State* L);
    static int getAverageBrightnessGray8(lua_State* L);
    static int subtractGray8(lua_State* L);
    static int saveGray8(lua_State* L);
    static int saveDIB(lua_State* L);
    static int comparePicturePHAGray8(lua_State* L);
    static int setDIB(lua_State* L);
    static int setGray8(lua_State* L);
    static int setGray16(lua_State* L);

    // Cut (source, its size, destination, its size, x, y) and paste
    // (destination, its size, source, its size, x, y).
    static void getSubDIB_1(const unsigned char* pchSrc, int nW, int nH, unsigned char* pchDst, int nDW, int nDH,
                            int nX, int nY);
    static void getSubGray8_1(const unsigned char* pchSrc, int nW, int nH, unsigned char* pchDst, int nDW, int nDH,
                              int nX, int nY);
    static void getSubGray16_1(const unsigned short* pnSrc, int nW, int nH, unsigned short* pnDst, int nDW, int nDH,
                               int nX, int nY);
    static void setSubDIB_1(unsigned char* pchDst, int nW, int nH, const unsigned char* pchSrc, int nSW, int nSH,
                            int nX, int nY);
    static void setSubGray8_1(unsigned char* pchDst, int nW, int nH, const unsigned char* pchSrc, int nSW, int nSH,
                              int nX, int nY);
    static void setSubGray16_1(unsigned short* pnDst, int nW, int nH, const unsigned short* pnSrc, int nSW, int nSH,
                               int nX, int nY);

    // Store data: setters.
    static int setPoint(lua_State* L);
    static int setLine(lua_State* L);
    static int setPolyVerts(lua_State* L);
    static int setArea(lua_State* L);
    static int setString(lua_State* L);
    static int setLong(lua_State* L);
    static int setDouble(lua_State* L);
    static int setBool(lua_State* L);

    // Store data: queries.
    static int getPointNum(lua_State* L);
    static int getPoint(lua_State* L);
    static int getLineNum(lua_State* L);
    static int getLine(lua_State* L);
    static int getPolyNum(lua_State* L);
    static int getPolyVertNum(lua_State* L);
    static int getPolyVert(lua_State* L);
    static int getAreaNum(lua_State* L);
    static int getArea(lua_State* L);
    static int getStringNum(lua_State* L);
    static int getString(lua_State* L);
    static int getLongNum(lua_State* L);
    static int getLong(lua_State* L);
    static int getDoubleNum(lua_State* L);
    static int getDouble(lua_State* L);
    static int getBoolNum(lua_State* L);
    static int getBool(lua_State* L);

    // Store data: new lists.
    static int newPoints(lua_State* L);
    static int newLines(lua_State* L);
    static int newPolys(lua_State* L);
    static int newAreas(lua_State* L);
    static int newStrings(lua_State* L);
    static int newLongs(lua_State* L);
    static int newDoubles(lua_State* L);
    static int newBools(lua_State* L);

    // Store data: removing lists.
    static int removePoints(lua_State* L);
    static int removeLines(lua_State* L);
    static int removePolys(lua_State* L);
    static int removeAreas(lua_State* L);
    static int removeStrings(lua_State* L);
    static int removeLongs(lua_State* L);
    static int removeDoubles(lua_State* L);
    static int removeBools(lua_State* L);

    // Store data: appending.
    static int addPoint(lua_State* L);
    static int addLine(lua_State* L);
    static int addPolyVert(lua_State* L);
    static int addArea(lua_State* L);
    static int addString(lua_State* L);
    static int addLong(lua_State* L);
    static int addDouble(lua_State* L);
    static int addBool(lua_State* L);

    // Task control.
    static int outputMessage(lua_State* L);
    static int DebugMessage(lua_State* L);
    static int skip(lua_State* L);
    static int stop(lua_State* L);
    static int sleep(lua_State* L);

    // TCP.
    static int connectTCP(lua_State* L);
    static int IsConnected(lua_State* L);
    static int sendTCP(lua_State* L);
    static int recvTCP(lua_State* L);
    static int disconnectTCP(lua_State* L);

    // Serial ports.
    static int openCOM(lua_State* L);
    static int sendCOM(lua_State* L);
    static int recvCOM(lua_State* L);
    static int closeCOM(lua_State* L);

    // Process-wide resources and shared values.
    static int requestResource(lua_State* L);
    static int releaseResource(lua_State* L);
    static int getShareValue(lua_State* L);
    static int setShareValue(lua_State* L);

private:
    ScriptLUA(const ScriptLUA&) = delete;
    ScriptLUA& operator=(const ScriptLUA&) = delete;

    // Ports and sockets to the calling thread, or to no thread.
    void pullToCurrentThread();
    void releaseFromThread();
    void closeAll();

    QMap<QString, QSerialPort*> m_mapCOM;
    QMap<QString, TCPInfo*> m_mapTCP;
    StepDataHub* m_pcRAZ;
    lua_State* m_pcLuaState;
    QString m_strReturnMsg;
    QString m_strDebugMsg;
    int m_nDebugLines = 0;
    int m_nID = 0;
    int m_nUsers = 0;          // Uses holding the instance (under s_cMutex)
    bool m_bClosing = false;   // the destructor runs: bindings find nothing
    QMutex m_cRunMutex;        // one thread runs the state at a time
    size_t m_nMemory = 0;      // bytes the state holds

    static void* luaAlloc(void* pvUser, void* pvPtr, size_t nOld, size_t nNew);
    static void evict(QList<ScriptLUA*>& lstEvicted);
    static void waitUnused(ScriptLUA* pcInstance);

    static QMutex s_cMutex;
    static QWaitCondition s_cUnused;
    static int sID;
    static QMap<int, ScriptLUA*> s_mapInstance;
    static QMap<StepDataHub*, ScriptLUA*> s_mapInstanceRAZ;
    static QList<StepDataHub*> s_lstAccess;
};

#endif
