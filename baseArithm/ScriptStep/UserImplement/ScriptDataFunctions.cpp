// Store data functions of the script function set: queries, setters, new,
// removed and extended lists of points, lines, polygons, areas, texts,
// integers, reals and flags. Each finds its instance first (none, or no
// store: no results, no effect), reads its arguments, then obtains the list
// with the store's get-or-create operation.

#include <cstring>

#include "StepDataHub.h"

#include "ScriptLUA.h"

namespace
{

// The store of the state's instance, or null.
StepDataHub* storeOf(lua_State* L)
{
    ScriptLUA* pcSelf = ScriptLUA::getInstanceWithLUA(L);
    return pcSelf != nullptr ? pcSelf->getRAZ() : nullptr;
}

// getXNum(nID).
template <class T, T* (StepDataHub::*Get)(int), int (T::*Count)()> int countOf(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = ScriptLUA::checkInt(L, 1);
    lua_pushinteger(L, ((pcRAZ->*Get)(nID)->*Count)());
    return 1;
}

// newXs(nID, name, description): the list's id.
template <class T, T* (StepDataHub::*Get)(int)> int newList(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = ScriptLUA::checkInt(L, 1);
    const QString strName = ScriptLUA::checkString(L, 2);
    const QString strDescribe = ScriptLUA::checkString(L, 3);
    T* pcList = (pcRAZ->*Get)(nID);
    pcList->setName(strName);
    pcList->setDescribe(strDescribe);
    lua_pushinteger(L, pcList->getID());
    return 1;
}

// removeXs(nID).
template <bool (StepDataHub::*Remove)(int)> int removeList(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = ScriptLUA::checkInt(L, 1);
    (pcRAZ->*Remove)(nID);
    return 0;
}

// Seven integers from argument nFirst on into an area record.
ParamAreas::Area checkArea(lua_State* L, int nFirst)
{
    ParamAreas::Area stArea;
    stArea.size = ScriptLUA::checkInt(L, nFirst);
    for (int i = 0; i < 4; ++i)
        stArea.bounds[i] = ScriptLUA::checkInt(L, nFirst + 1 + i);
    stArea.seedx = ScriptLUA::checkInt(L, nFirst + 5);
    stArea.seedy = ScriptLUA::checkInt(L, nFirst + 6);
    return stArea;
}

// Flags come in as integers: a Lua boolean is an argument error.
bool checkFlag(lua_State* L, int nArg)
{
    return ScriptLUA::checkInt(L, nArg) != 0;
}

// The UTF-8 bytes of a text argument up to its first NUL.
const char* checkText(lua_State* L, int nArg)
{
    return luaL_checklstring(L, nArg, nullptr);
}

} // namespace

// ---------------------------------------------------------------- queries

int ScriptLUA::getPointNum(lua_State* L)
{
    return countOf<ParamPoints, &StepDataHub::getParamPoints, &ParamPoints::getPointNum>(L);
}

int ScriptLUA::getPoint(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    ParamPoints::Point stPoint;
    if (!pcRAZ->getParamPoints(nID)->getPoint(stPoint, nPos))
        return 0;
    lua_pushinteger(L, stPoint.x);
    lua_pushinteger(L, stPoint.y);
    return 2;
}

int ScriptLUA::getLineNum(lua_State* L)
{
    return countOf<ParamLines, &StepDataHub::getParamLines, &ParamLines::getLineNum>(L);
}

int ScriptLUA::getLine(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    ParamLines::Line stLine;
    if (!pcRAZ->getParamLines(nID)->getLine(stLine, nPos))
        return 0;
    lua_pushinteger(L, stLine.sx);
    lua_pushinteger(L, stLine.sy);
    lua_pushinteger(L, stLine.ex);
    lua_pushinteger(L, stLine.ey);
    return 4;
}

int ScriptLUA::getPolyNum(lua_State* L)
{
    return countOf<ParamPolys, &StepDataHub::getParamPolys, &ParamPolys::getPolyNum>(L);
}

int ScriptLUA::getPolyVertNum(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    lua_pushinteger(L, pcRAZ->getParamPolys(nID)->getPolyVertNum(nPos));
    return 1;
}

int ScriptLUA::getPolyVert(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const int nVertPos = checkInt(L, 3);
    ParamPolys::Point stPoint;
    if (!pcRAZ->getParamPolys(nID)->getPolyVert(stPoint, nPos, nVertPos))
        return 0;
    lua_pushinteger(L, stPoint.x);
    lua_pushinteger(L, stPoint.y);
    return 2;
}

int ScriptLUA::getAreaNum(lua_State* L)
{
    return countOf<ParamAreas, &StepDataHub::getParamAreas, &ParamAreas::getAreaNum>(L);
}

int ScriptLUA::getArea(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    ParamAreas::Area stArea;
    if (!pcRAZ->getParamAreas(nID)->getArea(stArea, nPos))
        return 0;
    lua_pushinteger(L, stArea.size);
    for (int i = 0; i < 4; ++i)
        lua_pushinteger(L, stArea.bounds[i]);
    lua_pushinteger(L, stArea.seedx);
    lua_pushinteger(L, stArea.seedy);
    return 7;
}

int ScriptLUA::getStringNum(lua_State* L)
{
    return countOf<ParamStrings, &StepDataHub::getParamStrings, &ParamStrings::getStringNum>(L);
}

int ScriptLUA::getString(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    char achText[1023];
    const int nLen = pcRAZ->getParamStrings(nID)->getString(achText, static_cast<int>(sizeof(achText)), nPos);
    lua_pushlstring(L, achText, static_cast<size_t>(nLen > 0 ? nLen : 0));
    return 1;
}

int ScriptLUA::getLongNum(lua_State* L)
{
    return countOf<ParamLongs, &StepDataHub::getParamLongs, &ParamLongs::getLongNum>(L);
}

int ScriptLUA::getLong(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    long nVal = 0;
    if (!pcRAZ->getParamLongs(nID)->getLong(nVal, nPos))
        return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(nVal));
    return 1;
}

int ScriptLUA::getDoubleNum(lua_State* L)
{
    return countOf<ParamDoubles, &StepDataHub::getParamDoubles, &ParamDoubles::getDoubleNum>(L);
}

int ScriptLUA::getDouble(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    double dVal = 0;
    if (!pcRAZ->getParamDoubles(nID)->getDouble(dVal, nPos))
        return 0;
    lua_pushnumber(L, dVal);
    return 1;
}

int ScriptLUA::getBoolNum(lua_State* L)
{
    return countOf<ParamBools, &StepDataHub::getParamBools, &ParamBools::getBoolNum>(L);
}

int ScriptLUA::getBool(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    bool bVal = false;
    if (!pcRAZ->getParamBools(nID)->getBool(bVal, nPos))
        return 0;
    lua_pushboolean(L, bVal);
    return 1;
}

// ---------------------------------------------------------------- setters

int ScriptLUA::setPoint(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    ParamPoints::Point stPoint;
    stPoint.x = checkInt(L, 3);
    stPoint.y = checkInt(L, 4);
    pcRAZ->getParamPoints(nID)->setPoint(stPoint, nPos);
    return 0;
}

int ScriptLUA::setLine(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    ParamLines::Line stLine;
    stLine.sx = checkInt(L, 3);
    stLine.sy = checkInt(L, 4);
    stLine.ex = checkInt(L, 5);
    stLine.ey = checkInt(L, 6);
    pcRAZ->getParamLines(nID)->setLine(stLine, nPos);
    return 0;
}

int ScriptLUA::setPolyVerts(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const int nVertPos = checkInt(L, 3);
    ParamPolys::Point stPoint;
    stPoint.x = checkInt(L, 4);
    stPoint.y = checkInt(L, 5);
    pcRAZ->getParamPolys(nID)->setPolyVert(stPoint, nPos, nVertPos);
    return 0;
}

int ScriptLUA::setArea(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const ParamAreas::Area stArea = checkArea(L, 3);
    pcRAZ->getParamAreas(nID)->setArea(stArea, nPos);
    return 0;
}

int ScriptLUA::setString(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const char* pchText = checkText(L, 3);
    pcRAZ->getParamStrings(nID)->setString(pchText, static_cast<int>(std::strlen(pchText)), nPos);
    return 0;
}

int ScriptLUA::setLong(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const int nVal = checkInt(L, 3);
    pcRAZ->getParamLongs(nID)->setLong(nVal, nPos);
    return 0;
}

int ScriptLUA::setDouble(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const double dVal = checkNumber(L, 3);
    pcRAZ->getParamDoubles(nID)->setDouble(dVal, nPos);
    return 0;
}

int ScriptLUA::setBool(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPos = checkInt(L, 2);
    const bool bVal = checkFlag(L, 3);
    pcRAZ->getParamBools(nID)->setBool(bVal, nPos);
    return 0;
}

// ---------------------------------------------------------------- new lists

int ScriptLUA::newPoints(lua_State* L)
{
    return newList<ParamPoints, &StepDataHub::getParamPoints>(L);
}

int ScriptLUA::newLines(lua_State* L)
{
    return newList<ParamLines, &StepDataHub::getParamLines>(L);
}

int ScriptLUA::newPolys(lua_State* L)
{
    return newList<ParamPolys, &StepDataHub::getParamPolys>(L);
}

int ScriptLUA::newAreas(lua_State* L)
{
    return newList<ParamAreas, &StepDataHub::getParamAreas>(L);
}

int ScriptLUA::newStrings(lua_State* L)
{
    return newList<ParamStrings, &StepDataHub::getParamStrings>(L);
}

int ScriptLUA::newLongs(lua_State* L)
{
    return newList<ParamLongs, &StepDataHub::getParamLongs>(L);
}

int ScriptLUA::newDoubles(lua_State* L)
{
    return newList<ParamDoubles, &StepDataHub::getParamDoubles>(L);
}

int ScriptLUA::newBools(lua_State* L)
{
    return newList<ParamBools, &StepDataHub::getParamBools>(L);
}

// ---------------------------------------------------------------- removing

int ScriptLUA::removePoints(lua_State* L)
{
    return removeList<&StepDataHub::removeParamPoints>(L);
}

int ScriptLUA::removeLines(lua_State* L)
{
    return removeList<&StepDataHub::removeParamLines>(L);
}

int ScriptLUA::removePolys(lua_State* L)
{
    return removeList<&StepDataHub::removeParamPolys>(L);
}

int ScriptLUA::removeAreas(lua_State* L)
{
    return removeList<&StepDataHub::removeParamAreas>(L);
}

int ScriptLUA::removeStrings(lua_State* L)
{
    return removeList<&StepDataHub::removeParamStrings>(L);
}

int ScriptLUA::removeLongs(lua_State* L)
{
    return removeList<&StepDataHub::removeParamLongs>(L);
}

int ScriptLUA::removeDoubles(lua_State* L)
{
    return removeList<&StepDataHub::removeParamDoubles>(L);
}

int ScriptLUA::removeBools(lua_State* L)
{
    return removeList<&StepDataHub::removeParamBools>(L);
}

// ---------------------------------------------------------------- appending

int ScriptLUA::addPoint(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    ParamPoints::Point stPoint;
    stPoint.x = checkInt(L, 2);
    stPoint.y = checkInt(L, 3);
    pcRAZ->getParamPoints(nID)->addPoint(stPoint);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addLine(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    ParamLines::Line stLine;
    stLine.sx = checkInt(L, 2);
    stLine.sy = checkInt(L, 3);
    stLine.ex = checkInt(L, 4);
    stLine.ey = checkInt(L, 5);
    pcRAZ->getParamLines(nID)->addLine(stLine);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addPolyVert(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nPolyPos = checkInt(L, 2);
    ParamPolys::Point stPoint;
    stPoint.x = checkInt(L, 3);
    stPoint.y = checkInt(L, 4);
    ParamPolys* pcPolys = pcRAZ->getParamPolys(nID);
    const int nCount = pcPolys->getPolyNum();
    if (nPolyPos < 0 || nPolyPos > nCount)
    {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (nPolyPos == nCount)
        pcPolys->addPoly(ParamPolys::Poly());
    pcPolys->addPolyVert(nPolyPos, stPoint);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addArea(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const ParamAreas::Area stArea = checkArea(L, 2);
    pcRAZ->getParamAreas(nID)->addArea(stArea);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addString(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const QString strText = checkString(L, 2);
    pcRAZ->getParamStrings(nID)->addString(strText);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addLong(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const int nVal = checkInt(L, 2);
    pcRAZ->getParamLongs(nID)->addLong(nVal);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addDouble(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const double dVal = checkNumber(L, 2);
    pcRAZ->getParamDoubles(nID)->addDouble(dVal);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptLUA::addBool(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = checkInt(L, 1);
    const bool bVal = checkFlag(L, 2);
    pcRAZ->getParamBools(nID)->addBool(bVal);
    lua_pushboolean(L, 1);
    return 1;
}
