// Entry points of the Lua script step. Unlike the other steps it keeps one
// return buffer per store, so tasks that run scripts at the same time never
// overwrite each other's result before the engine has copied it; the texts
// that belong to no store (identity texts, the dialog's config string) share
// the buffer of the null key.

#include <cstring>
#include <new>

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include "StepDataHub.h"
#include "UserImplement/dlgconfig.h"
#include "globalfunction.h"
#include "stepframe.h"

#include "UserImplement/ScriptLUA.h"

// Per-key return buffers, guarded by gcMutexForMap (taken before
// ScriptLUA's instance lock where both are held).
QMap<void*, char*> map_gpchConfigStr;
QMap<void*, int> map_gnBuffLen;
QMutex gcMutexForMap;

namespace
{
// Frees the buffers when the library goes. Defined after the maps, so it
// runs while they still exist.
struct BufferCleanup
{
    ~BufferCleanup()
    {
        QMutexLocker cLocker(&gcMutexForMap);
        for (char* pchBuff : map_gpchConfigStr)
            delete[] pchBuff;
        map_gpchConfigStr.clear();
        map_gnBuffLen.clear();
    }
};
BufferCleanup s_cBufferCleanup;
} // namespace

bool IsRAZExist(StepDataHub* pcRAZ)
{
    return ScriptLUA::IsExist(pcRAZ);
}

const char* transConfigStr(QString& strText, void* pvKey)
{
    QMutexLocker cLocker(&gcMutexForMap);
    // Beyond 100 keys, the buffers of stores without an instance go (the
    // null key's never: the identity texts may still be read from it).
    if (map_gpchConfigStr.size() > 100)
    {
        for (auto it = map_gpchConfigStr.begin(); it != map_gpchConfigStr.end();)
        {
            if (it.key() != nullptr && !IsRAZExist(static_cast<StepDataHub*>(it.key())))
            {
                delete[] it.value();
                map_gnBuffLen.remove(it.key());
                it = map_gpchConfigStr.erase(it);
            }
            else
                ++it;
        }
    }

    const QByteArray baText = strText.toUtf8();
    const int nLen = baText.size();
    const int nOld = map_gnBuffLen.value(pvKey, 0);
    qint64 n = nOld;
    while (nLen >= n)
        n = n < 1024 ? (nLen < 1024 ? 1024 : 1536) : static_cast<qint64>(static_cast<double>(n) * 1.5);
    char*& pchBuff = map_gpchConfigStr[pvKey];
    if (n > nOld || pchBuff == nullptr)
    {
        char* pchNew = new (std::nothrow) char[static_cast<size_t>(n)];
        if (pchNew == nullptr)
        {
            if (pchBuff == nullptr || nOld < 1)
                return gszBlank;
            pchBuff[0] = 0;
            return pchBuff;
        }
        delete[] pchBuff;
        pchBuff = pchNew;
        map_gnBuffLen[pvKey] = static_cast<int>(n);
    }
    std::memcpy(pchBuff, baText.constData(), static_cast<size_t>(nLen));
    pchBuff[nLen] = 0;
    return pchBuff;
}

// Drops a deleted store's instance (closing its ports and sockets, after a
// run in it ends) and then its return buffer.
static void onStoreDeleted(StepDataHub* pcRAZ)
{
    ScriptLUA::destroyInstance(pcRAZ);
    QMutexLocker cLocker(&gcMutexForMap);
    delete[] map_gpchConfigStr.take(pcRAZ);
    map_gnBuffLen.remove(pcRAZ);
}

namespace
{
struct DeleteNoticeHook
{
    DeleteNoticeHook()
    {
        StepDataHub::addDeleteNotice(&onStoreDeleted);
    }
    ~DeleteNoticeHook()
    {
        StepDataHub::removeDeleteNotice(&onStoreDeleted);
    }
};
DeleteNoticeHook s_cDeleteNoticeHook;

// The identity texts and the dialog's config string go to the null key's buffer.
const bool s_bKeeper = StepFrame::setTextKeeper(&transConfigStr);
} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    QString strResult;
    try
    {
        const QString strConfig = szConfigString == nullptr ? QString() : QString::fromUtf8(szConfigString);
        const QString strScript = GlobalFunction::getBody(strConfig, "<LUAScript>", "</LUAScript>");
        ScriptLUA::Use cUse(pcRAZ);
        // A run starts with an empty return text: tags of a failed run never
        // steer a later one.
        cUse->popReturnMsg();
        QString strErr;
        if (cUse->executeScript(strScript, strErr))
            strResult = cUse->popReturnMsg();
        else
        {
            cUse->popReturnMsg();
            strResult = strErr;
        }
    }
    catch (const std::bad_alloc&)
    {
        strResult = QStringLiteral("Error: not enough memory.");
    }
    return transConfigStr(strResult, pcRAZ);
}

LUMORA_STEP_PLUGIN("Nivo_ScriptLUA", "脚本", "LUA[Max 20 Instance]", DlgConfig)

// The size of a key's return buffer (0 when it has none); for tests.
LUMORA_STEP_EXPORT int scriptReturnBufferSize(void* pvKey)
{
    QMutexLocker cLocker(&gcMutexForMap);
    return map_gnBuffLen.value(pvKey, 0);
}

// The number of keys with a return buffer; for tests.
LUMORA_STEP_EXPORT int scriptReturnBufferCount()
{
    QMutexLocker cLocker(&gcMutexForMap);
    return map_gpchConfigStr.size();
}
