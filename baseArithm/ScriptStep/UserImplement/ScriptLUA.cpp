/*
 * Creates, looks up and destroys the Lua engines of task stores, and runs scripts in them. The
 * constructor builds a state whose allocator caps its memory, registers the function table as
 * globals, and tags the state with its owner in the registry and with an "ID" global. It then
 * enters the instance in the shared maps, evicting the least recently used stores beyond 20. Use
 * finds or makes a store's instance, counts itself as a user, takes the run lock and starts over
 * if the instance was evicted meanwhile. Eviction deletes an instance only once no Use holds it.
 */
#include "ScriptLUA.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QSerialPort>
#include <QTcpSocket>
#include <QThread>

#include "FunctionTable.h"
#include "ThreadHandOver.h"

// Three cells per row of the function table, filled by fillDescribe during static initialisation
// and read by describeCell.
QString gFunctionDescribe[276];

QMutex ScriptLUA::s_cMutex;
QWaitCondition ScriptLUA::s_cUnused;
// Ids start at 1 and grow by one per instance and are never reused, so 0, the default of m_nID, is
// never issued.
int ScriptLUA::sID = 1;
QMap<int, ScriptLUA*> ScriptLUA::s_mapInstance;
QMap<StepDataHub*, ScriptLUA*> ScriptLUA::s_mapInstanceRAZ;
// Stores in order of use: the front is the most recently used, and eviction takes from the back.
QList<StepDataHub*> ScriptLUA::s_lstAccess;

namespace
{
// When the library goes (unloaded, or the process ends), the instances left
// go with it: their ports and sockets are closed. Defined after the tables,
// so it runs while they still exist.
struct InstanceCleanup
{
    ~InstanceCleanup()
    {
        ScriptLUA::destroyAll();
    }
};
InstanceCleanup s_cInstanceCleanup;
} // namespace

namespace
{

const int s_nMaxInstances = 20;
// What one state may hold; beyond it Lua's memory error ends the run.
const size_t s_nMemoryLimit = size_t(512) * 1024 * 1024;

// Registry key of the instance that owns a state.
char s_chOwnerKey;

// Serialises the creation of instances, so one store never gets two and a new
// instance is held before any other creation can evict it.
QMutex s_cCreateMutex;

bool fillDescribe()
{
    for (int i = 0; i < ScriptFunctions::g_nRowCount; ++i)
    {
        gFunctionDescribe[3 * i] = QString::fromUtf8(ScriptFunctions::g_astRows[i].pchClass);
        gFunctionDescribe[3 * i + 1] = QString::fromUtf8(ScriptFunctions::g_astRows[i].pchName);
        gFunctionDescribe[3 * i + 2] = QString::fromUtf8(ScriptFunctions::g_astRows[i].pchHelp);
    }
    return true;
}

// Binding the result to a constant forces fillDescribe to run while this file's statics are
// initialised.
const bool s_bDescribeFilled = fillDescribe();

// A row outside the table gives an empty string; otherwise row 2, column 1 reads cell 3*2+1 = 7.
QString describeCell(int i, int nColumn)
{
    if (i < 0 || i >= ScriptFunctions::g_nRowCount)
        return QString();
    return gFunctionDescribe[3 * i + nColumn];
}

} // namespace

// Lua's allocator contract: nNew 0 frees, and a null pvPtr means nOld is not a held size, hence
// nHeld 0. A failed realloc leaves m_nMemory unchanged.
void* ScriptLUA::luaAlloc(void* pvUser, void* pvPtr, size_t nOld, size_t nNew)
{
    ScriptLUA* pcSelf = static_cast<ScriptLUA*>(pvUser);
    const size_t nHeld = pvPtr != nullptr ? nOld : 0;
    if (nNew == 0)
    {
        std::free(pvPtr);
        pcSelf->m_nMemory -= nHeld;
        return nullptr;
    }
    // Only growth is checked, so Lua can always free or shrink. With 511 MiB held, growing a 1 MiB
    // block to 2 MiB gives 511 - 1 + 2 = 512 MiB, which is not above the limit and passes; null
    // makes Lua raise its memory error.
    if (nNew > nHeld && pcSelf->m_nMemory - nHeld + nNew > s_nMemoryLimit)
        return nullptr;
    void* pvNew = std::realloc(pvPtr, nNew);
    if (pvNew != nullptr)
        pcSelf->m_nMemory = pcSelf->m_nMemory - nHeld + nNew;
    return pvNew;
}

ScriptLUA::ScriptLUA(StepDataHub* pcRAZ) : m_pcRAZ(pcRAZ), m_pcLuaState(nullptr)
{
    m_pcLuaState = lua_newstate(&ScriptLUA::luaAlloc, this);
    // Nothing has been entered in the shared tables yet, so a throw here leaves them untouched.
    if (m_pcLuaState == nullptr)
        throw std::bad_alloc();
    luaL_openlibs(m_pcLuaState);
    registerExtFunc(m_pcLuaState);
    // The key is the address of s_chOwnerKey, unique in the process; getInstanceWithLUA reads the
    // owner back under it.
    lua_pushlightuserdata(m_pcLuaState, &s_chOwnerKey);
    lua_pushlightuserdata(m_pcLuaState, this);
    lua_rawset(m_pcLuaState, LUA_REGISTRYINDEX);

    QList<ScriptLUA*> lstEvicted;
    {
        QMutexLocker cLocker(&s_cMutex);
        m_nID = sID++;
        s_mapInstance.insert(m_nID, this);
        s_mapInstanceRAZ.insert(pcRAZ, this);
        // The new store goes to the front, so the loop never evicts it. With 20 stores listed, a
        // 21st pushes the back one out.
        s_lstAccess.prepend(pcRAZ);
        while (s_lstAccess.size() > s_nMaxInstances)
        {
            StepDataHub* pcOld = s_lstAccess.takeLast();
            ScriptLUA* pcOldInstance = s_mapInstanceRAZ.take(pcOld);
            if (pcOldInstance != nullptr)
            {
                s_mapInstance.remove(pcOldInstance->m_nID);
                lstEvicted.append(pcOldInstance);
            }
        }
        lua_pushnumber(m_pcLuaState, m_nID);
        lua_setglobal(m_pcLuaState, "ID");
    }
    // Destroyed outside the lock: closing a state runs its finalizers, and a
    // script may still be running in an evicted instance.
    evict(lstEvicted);
}

ScriptLUA::~ScriptLUA()
{
    // Set before lua_close, whose finalizers may call bindings; with it set they find no instance.
    m_bClosing = true;
    // Ports and sockets come to this thread first, so closeAll closes and deletes them on the
    // thread they belong to.
    pullToCurrentThread();
    if (m_pcLuaState != nullptr)
        lua_close(m_pcLuaState);
    m_pcLuaState = nullptr;
    closeAll();
}

void ScriptLUA::evict(QList<ScriptLUA*>& lstEvicted)
{
    for (ScriptLUA* pcInstance : lstEvicted)
    {
        waitUnused(pcInstance);
        delete pcInstance;
    }
    lstEvicted.clear();
}

// Woken by each Use that ends or gives up; waits until no Use counts on the instance.
void ScriptLUA::waitUnused(ScriptLUA* pcInstance)
{
    QMutexLocker cLocker(&s_cMutex);
    while (pcInstance->m_nUsers > 0)
        s_cUnused.wait(&s_cMutex);
}

ScriptLUA* ScriptLUA::getInstanceWithRAZ(StepDataHub* pcRAZ)
{
    QMutexLocker cLocker(&s_cMutex);
    ScriptLUA* pcInstance = s_mapInstanceRAZ.value(pcRAZ, nullptr);
    if (pcInstance == nullptr)
        return nullptr;
    // Moves the store to the front; nothing changes when it is already first.
    if (!s_lstAccess.isEmpty() && s_lstAccess.first() != pcRAZ)
    {
        s_lstAccess.removeOne(pcRAZ);
        s_lstAccess.prepend(pcRAZ);
    }
    return pcInstance;
}

ScriptLUA* ScriptLUA::getInstanceWithLUA(lua_State* L)
{
    lua_pushlightuserdata(L, &s_chOwnerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // A state without the registry entry gives null here.
    ScriptLUA* pcOwner = static_cast<ScriptLUA*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (pcOwner == nullptr || pcOwner->m_bClosing)
        return nullptr;

    lua_getglobal(L, "ID");
    int nIsNumber = 0;
    const lua_Number dID = lua_tonumberx(L, -1, &nIsNumber);
    lua_pop(L, 1);
    // A missing, non-numeric or out-of-range ID gives null; the range test keeps the cast to int
    // defined, and ID = 3.0 reads as 3.
    if (!nIsNumber || !(std::fabs(dID) < 2147483648.0))
        return nullptr;
    // Only the state's own instance serves it: another instance's id acts
    // like no id at all. The owner is alive while its state runs (a run
    // holds it), even when it was evicted meanwhile and goes after the run.
    return static_cast<int>(dID) == pcOwner->m_nID ? pcOwner : nullptr;
}

bool ScriptLUA::IsExist(StepDataHub* pcRAZ)
{
    QMutexLocker cLocker(&s_cMutex);
    return s_mapInstanceRAZ.contains(pcRAZ);
}

void ScriptLUA::destroyInstance(StepDataHub* pcRAZ)
{
    // Taken before s_cMutex, in the same order as Use and the constructor, so creating and
    // removing an instance do not interleave.
    QMutexLocker cCreate(&s_cCreateMutex);
    QList<ScriptLUA*> lstEvicted;
    {
        QMutexLocker cLocker(&s_cMutex);
        ScriptLUA* pcInstance = s_mapInstanceRAZ.take(pcRAZ);
        if (pcInstance == nullptr)
            return;
        s_lstAccess.removeAll(pcRAZ);
        s_mapInstance.remove(pcInstance->m_nID);
        lstEvicted.append(pcInstance);
    }
    evict(lstEvicted);
}

void ScriptLUA::destroyAll()
{
    QList<StepDataHub*> lstStores;
    {
        QMutexLocker cLocker(&s_cMutex);
        // A copy, so each destroyInstance takes the locks itself and may wait for a run without
        // holding s_cMutex.
        lstStores = s_lstAccess;
    }
    for (StepDataHub* pcRAZ : lstStores)
        destroyInstance(pcRAZ);
}

ScriptLUA::Use::Use(StepDataHub* pcRAZ) : m_pcInstance(nullptr)
{
    for (;;)
    {
        {
            QMutexLocker cCreate(&s_cCreateMutex);
            m_pcInstance = getInstanceWithRAZ(pcRAZ);
            if (m_pcInstance == nullptr)
                m_pcInstance = new ScriptLUA(pcRAZ);
            QMutexLocker cLocker(&s_cMutex);
            // Counted before waiting for the run lock, so an evicting thread's waitUnused cannot
            // delete the instance while this thread waits.
            ++m_pcInstance->m_nUsers;
        }
        m_pcInstance->m_cRunMutex.lock();
        // Evicted while waiting for another thread's run: that instance is
        // about to go, the store gets a new one.
        bool bCurrent = false;
        {
            QMutexLocker cLocker(&s_cMutex);
            // Only after the run lock is taken can a finished eviction be seen; an evicted
            // instance is not in the map any more.
            bCurrent = s_mapInstanceRAZ.value(pcRAZ, nullptr) == m_pcInstance;
        }
        if (bCurrent)
            break;
        // The run lock is let go before the use: the evicting thread may
        // destroy the instance as soon as it has no users.
        m_pcInstance->m_cRunMutex.unlock();
        QMutexLocker cLocker(&s_cMutex);
        --m_pcInstance->m_nUsers;
        s_cUnused.wakeAll();
    }
    // Done under the run lock, after any former user has released the ports.
    m_pcInstance->pullToCurrentThread();
}

ScriptLUA::Use::~Use()
{
    // Released before the run lock is let go, so the next thread finds the ports free and pulls
    // them to itself.
    m_pcInstance->releaseFromThread();
    m_pcInstance->m_cRunMutex.unlock();
    QMutexLocker cLocker(&s_cMutex);
    --m_pcInstance->m_nUsers;
    s_cUnused.wakeAll();
}

void ScriptLUA::pullToCurrentThread()
{
    if (m_mapCOM.isEmpty() && m_mapTCP.isEmpty())
        return;
    ensureEventDispatcher();
    QThread* pcThread = QThread::currentThread();
    for (QSerialPort* pcPort : m_mapCOM)
    {
        if (pcPort->thread() != pcThread)
            pcPort->moveToThread(pcThread);
    }
    for (TCPInfo* pstInfo : m_mapTCP)
    {
        if (pstInfo->pcSocket->thread() != pcThread)
            pstInfo->pcSocket->moveToThread(pcThread);
    }
}

// With no thread they cannot be touched between runs; the next pullToCurrentThread moves them
// again.
void ScriptLUA::releaseFromThread()
{
    for (QSerialPort* pcPort : m_mapCOM)
        pcPort->moveToThread(nullptr);
    for (TCPInfo* pstInfo : m_mapTCP)
        pstInfo->pcSocket->moveToThread(nullptr);
}

// Owns and deletes every port, socket, receive buffer and record; the maps are empty afterwards.
void ScriptLUA::closeAll()
{
    for (QSerialPort* pcPort : m_mapCOM)
    {
        pcPort->close();
        delete pcPort;
    }
    m_mapCOM.clear();
    for (TCPInfo* pstInfo : m_mapTCP)
    {
        pstInfo->pcSocket->abort();
        delete pstInfo->pcSocket;
        delete[] pstInfo->pchBuff;
        delete pstInfo;
    }
    m_mapTCP.clear();
}

// The chunk ends at the first NUL byte, and the script text also serves as the chunk's name in
// messages.
bool ScriptLUA::executeScript(QString strScript, QString& strErr)
{
    lua_State* L = m_pcLuaState;
    int nStatus = LUA_ERRRUN;
    try
    {
        const QByteArray baScript = strScript.toUtf8();
        const char* pchScript = baScript.constData();
        // Text only: a precompiled chunk could break the interpreter.
        nStatus = luaL_loadbufferx(L, pchScript, std::strlen(pchScript), pchScript, "t");
        if (nStatus == LUA_OK)
            nStatus = lua_pcallk(L, 0, LUA_MULTRET, 0, 0, nullptr);
        if (nStatus != LUA_OK)
        {
            const char* pchErr = lua_tostring(L, -1);
            // The error value lies on top of the stack; a non-string error gives "Error: ." as the
            // message.
            strErr = QString::asprintf("Error: %s.", pchErr != nullptr ? pchErr : "");
        }
    }
    catch (const std::bad_alloc&)
    {
        nStatus = LUA_ERRMEM;
        strErr = QStringLiteral("Error: not enough memory.");
    }
    // The stack is emptied after every run, so results and error values do not pile up.
    lua_settop(L, 0);
    return nStatus == LUA_OK;
}

QString ScriptLUA::popReturnMsg()
{
    QString strMsg;
    // Swapping hands the text over and leaves the member empty for the next run.
    strMsg.swap(m_strReturnMsg);
    return strMsg;
}

QString ScriptLUA::popDebugMsg()
{
    QString strMsg;
    strMsg.swap(m_strDebugMsg);
    // The line count is reset along with the text it counts.
    m_nDebugLines = 0;
    return strMsg;
}

int ScriptLUA::getFunctionNum()
{
    return ScriptFunctions::g_nRowCount;
}

QString ScriptLUA::getFunctionClass(int i)
{
    return describeCell(i, 0);
}

QString ScriptLUA::getFunctionName(int i)
{
    return describeCell(i, 1);
}

QString ScriptLUA::getFunctionDescribe(int i)
{
    return describeCell(i, 2);
}

void ScriptLUA::registerExtFunc(lua_State* L)
{
    for (int i = 0; i < ScriptFunctions::g_nRowCount; ++i)
    {
        // Each row's C function is pushed with no upvalues and set as a global under its Lua name.
        lua_pushcclosure(L, ScriptFunctions::g_astRows[i].pfnBinding, 0);
        lua_setglobal(L, ScriptFunctions::g_astRows[i].pchName);
    }
}

int ScriptLUA::checkInt(lua_State* L, int nArg)
{
    return static_cast<int>(luaL_checkinteger(L, nArg));
}

double ScriptLUA::checkNumber(lua_State* L, int nArg)
{
    return luaL_checknumber(L, nArg);
}

float ScriptLUA::checkFloat(lua_State* L, int nArg)
{
    return static_cast<float>(luaL_checknumber(L, nArg));
}

QString ScriptLUA::checkString(lua_State* L, int nArg)
{
    return QString::fromUtf8(luaL_checklstring(L, nArg, nullptr));
}

QByteArray ScriptLUA::checkBytes(lua_State* L, int nArg)
{
    size_t nLen = 0;
    const char* pchData = luaL_checklstring(L, nArg, &nLen);
    // The length goes through int, so the bytes are kept as Lua reports them, NULs included.
    return QByteArray(pchData, static_cast<int>(nLen));
}

void ScriptLUA::raiseError(lua_State* L, const QString& strText)
{
    {
        const QByteArray baText = strText.toUtf8();
        lua_pushlstring(L, baText.constData(), static_cast<size_t>(baText.size()));
    }
    lua_error(L);
    std::abort(); // lua_error never returns
}
