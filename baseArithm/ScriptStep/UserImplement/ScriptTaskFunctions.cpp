// Task control (step command tags, debug lines, pauses) and the process-wide
// resources and shared values of the script function set.

#include <QThread>

#include "StepDataHub.h"

#include "ScriptLUA.h"

namespace
{
// The debug text keeps this many of its latest lines: task runs never empty it.
const int s_nDebugLineLimit = 1000;
}

// Each command tag is appended to the instance's return text, so tags from several calls in one
// run stay in the order the script made them.
int ScriptLUA::outputMessage(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strText = checkString(L, 1);
    pcSelf->m_strReturnMsg += "<CMD>print:" + strText + "</CMD>";
    return 0;
}

int ScriptLUA::DebugMessage(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strText = checkString(L, 1);
    // Every call adds exactly one "\r\n", so m_nDebugLines matches the number of line ends in the
    // text unless the script's own text holds "\r\n" as well.
    pcSelf->m_strDebugMsg += strText + "\r\n";
    pcSelf->m_nDebugLines += 1;
    // For example, the 1001st line gives nDrop = 1: the loop finds the first "\r\n", sets nCut
    // just past it, and the remove drops that oldest line.
    if (pcSelf->m_nDebugLines > s_nDebugLineLimit)
    {
        // Drop the oldest lines, so the latest s_nDebugLineLimit stay.
        int nDrop = pcSelf->m_nDebugLines - s_nDebugLineLimit;
        int nCut = 0;
        while (nDrop > 0)
        {
            const int nEnd = pcSelf->m_strDebugMsg.indexOf(QLatin1String("\r\n"), nCut);
            if (nEnd < 0)
                break;
            nCut = nEnd + 2;
            --nDrop;
        }
        pcSelf->m_strDebugMsg.remove(0, nCut);
        // The count is set to the limit even when the search stops early.
        pcSelf->m_nDebugLines = s_nDebugLineLimit;
    }
    return 0;
}

int ScriptLUA::skip(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    // For example, skip(3) appends "<CMD>skip:3</CMD>".
    const int nNum = checkInt(L, 1);
    pcSelf->m_strReturnMsg += QString::asprintf("<CMD>skip:%d</CMD>", nNum);
    return 0;
}

int ScriptLUA::stop(lua_State* L)
{
    ScriptLUA* pcSelf = getInstanceWithLUA(L);
    if (pcSelf == nullptr)
        return 0;
    const QString strText = checkString(L, 1);
    // The tag is added only when the instance has a store; without one, stop has no effect.
    if (pcSelf->m_pcRAZ != nullptr)
        pcSelf->m_strReturnMsg += "<CMD>stop:" + strText + "</CMD>";
    return 0;
}

int ScriptLUA::sleep(lua_State* L)
{
    const int nMicroSeconds = checkInt(L, 1);
    // The value is taken as microseconds for QThread::usleep; zero or negative values return at
    // once. No instance is needed.
    if (nMicroSeconds >= 1)
        QThread::usleep(static_cast<unsigned long>(nMicroSeconds));
    return 0;
}

int ScriptLUA::requestResource(lua_State* L)
{
    if (getInstanceWithLUA(L) == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nTimeOut = checkInt(L, 2);
    // This pushes one boolean as the result; without an instance the function returns no values,
    // so the script gets nil.
    lua_pushboolean(L, StepDataHub::requestResource(nID, nTimeOut));
    return 1;
}

int ScriptLUA::releaseResource(lua_State* L)
{
    if (getInstanceWithLUA(L) == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    lua_pushinteger(L, StepDataHub::releaseResource(nID));
    return 1;
}

int ScriptLUA::getShareValue(lua_State* L)
{
    if (getInstanceWithLUA(L) == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    // The stored 64-bit value is narrowed to qint32 before it is pushed.
    lua_pushinteger(L, static_cast<qint32>(StepDataHub::getInt64(nID)));
    return 1;
}

int ScriptLUA::setShareValue(lua_State* L)
{
    if (getInstanceWithLUA(L) == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nVal = checkInt(L, 2);
    // The script's int is stored as the shared 64-bit value under nID.
    StepDataHub::setInt64(nID, nVal);
    return 0;
}
