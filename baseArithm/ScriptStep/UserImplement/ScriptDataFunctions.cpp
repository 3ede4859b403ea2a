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
    // The state is mapped back to its ScriptLUA object. When there is no instance, this gives
    // null, and every binding in this file then returns zero results.
    ScriptLUA* pcSelf = ScriptLUA::getInstanceWithLUA(L);
    return pcSelf != nullptr ? pcSelf->getRAZ() : nullptr;
}

// getXNum(nID).
template <class T, T* (StepDataHub::*Get)(int), int (T::*Count)()> int countOf(lua_State* L)
{
    StepDataHub* pcRAZ = storeOf(L);
    // The store is checked before any argument is read, so with no store even wrongly typed
    // arguments raise no error.
    if (pcRAZ == nullptr)
        return 0;
    const int nID = ScriptLUA::checkInt(L, 1);
    // The count is pushed as a single integer result.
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
    // Both texts are read before the list is obtained, so a wrongly typed name or description
    // raises an error before the store is touched.
    const QString strDescribe = ScriptLUA::checkString(L, 3);
    T* pcList = (pcRAZ->*Get)(nID);
    pcList->setName(strName);
    pcList->setDescribe(strDescribe);
    // The id pushed comes from the list, not from nID. When a script passes -1 to ask for a new
    // list, this returned id is the one it must use afterward.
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
    // Zero gives false, and any other integer, including a negative one, gives true.
    return ScriptLUA::checkInt(L, nArg) != 0;
}

// The UTF-8 bytes of a text argument up to its first NUL.
const char* checkText(lua_State* L, int nArg)
{
    // luaL_checklstring also accepts a number and converts it to its text form in place; other
    // types raise an argument error.
    return luaL_checklstring(L, nArg, nullptr);
}

// Runs fnRun(store, nID) with the instance's store and the id of argument 1;
// no results without a store.
template <class Fn> int onStore(lua_State* L, Fn fnRun)
{
    StepDataHub* pcRAZ = storeOf(L);
    if (pcRAZ == nullptr)
        return 0;
    const int nID = ScriptLUA::checkInt(L, 1);
    // fnRun's return value is the number of Lua results, so each lambda decides how many values
    // the binding yields.
    return fnRun(pcRAZ, nID);
}

// The element of a list at the position in argument 2, pushed by fnPush;
// no results when the position is outside.
template <class T, class V, T* (StepDataHub::*Get)(int), bool (T::*GetAt)(V&, int), class Push>
int elementAt(lua_State* L, Push fnPush)
{
    return onStore(L, [L, fnPush](StepDataHub* pcRAZ, int nID) {
        const int nPos = ScriptLUA::checkInt(L, 2);
        V stValue;
        // When the list reports the position as outside, no results are pushed, so every expected
        // value reads as nil in the script. For example, x,y = getPoint(id, 99) on a three-point
        // list gives nil, nil.
        if (!((pcRAZ->*Get)(nID)->*GetAt)(stValue, nPos))
            return 0;
        return fnPush(L, stValue);
    });
}

// Overwrites the element at the position in argument 2 with stValue read by
// fnRead from argument 3 on.
template <class T, class V, T* (StepDataHub::*Get)(int), bool (T::*SetAt)(V, int), class Read>
int setElement(lua_State* L, Read fnRead)
{
    return onStore(L, [L, fnRead](StepDataHub* pcRAZ, int nID) {
        const int nPos = ScriptLUA::checkInt(L, 2);
        // Arguments are read in order (id, then position, then value), so the first error reported
        // is for the leftmost bad argument.
        const V stValue = fnRead(L, 3);
        ((pcRAZ->*Get)(nID)->*SetAt)(stValue, nPos);
        return 0;
    });
}

// Appends the value read by fnRead from argument 2 on; gives true.
template <class T, class V, T* (StepDataHub::*Get)(int), void (T::*Add)(V), class Read>
int addElement(lua_State* L, Read fnRead)
{
    return onStore(L, [L, fnRead](StepDataHub* pcRAZ, int nID) {
        const V stValue = fnRead(L, 2);
        ((pcRAZ->*Get)(nID)->*Add)(stValue);
        // The result is always true once the arguments pass their checks, because Add returns
        // nothing to test.
        lua_pushboolean(L, 1);
        return 1;
    });
}

// Reads x and y from two consecutive integer arguments starting at nFirst.
template <class P> P checkPoint(lua_State* L, int nFirst)
{
    P stPoint;
    stPoint.x = ScriptLUA::checkInt(L, nFirst);
    stPoint.y = ScriptLUA::checkInt(L, nFirst + 1);
    return stPoint;
}

template <class P> int pushPoint(lua_State* L, const P& stPoint)
{
    lua_pushinteger(L, stPoint.x);
    lua_pushinteger(L, stPoint.y);
    return 2;
}

ParamLines::Line checkLine(lua_State* L, int nFirst)
{
    ParamLines::Line stLine;
    stLine.sx = ScriptLUA::checkInt(L, nFirst);
    stLine.sy = ScriptLUA::checkInt(L, nFirst + 1);
    stLine.ex = ScriptLUA::checkInt(L, nFirst + 2);
    stLine.ey = ScriptLUA::checkInt(L, nFirst + 3);
    return stLine;
}

int pushLine(lua_State* L, const ParamLines::Line& stLine)
{
    // The push order sx, sy, ex, ey matches the order checkLine reads, so getLine returns the same
    // four values addLine took.
    for (int n : {stLine.sx, stLine.sy, stLine.ex, stLine.ey})
        lua_pushinteger(L, n);
    return 4;
}

int pushArea(lua_State* L, const ParamAreas::Area& stArea)
{
    // The push order matches checkArea's read order, so getArea returns values in the same order
    // addArea and setArea accept them.
    for (int n : {stArea.size, stArea.bounds[0], stArea.bounds[1], stArea.bounds[2], stArea.bounds[3], stArea.seedx,
                  stArea.seedy})
        lua_pushinteger(L, n);
    return 7;
}

long checkLong(lua_State* L, int nArg)
{
    return ScriptLUA::checkInt(L, nArg);
}

int pushLong(lua_State* L, const long& nVal)
{
    // Widened to lua_Integer before pushing so the long value is not narrowed.
    lua_pushinteger(L, static_cast<lua_Integer>(nVal));
    return 1;
}

int pushDouble(lua_State* L, const double& dVal)
{
    lua_pushnumber(L, dVal);
    return 1;
}

int pushBool(lua_State* L, const bool& bVal)
{
    lua_pushboolean(L, bVal);
    return 1;
}

} // namespace

// ---------------------------------------------------------------- queries

int ScriptLUA::getPointNum(lua_State* L)
{
    return countOf<ParamPoints, &StepDataHub::getParamPoints, &ParamPoints::getPointNum>(L);
}

int ScriptLUA::getPoint(lua_State* L)
{
    // pushPoint is instantiated for the point list's own point type and yields two results, x and
    // y.
    return elementAt<ParamPoints, ParamPoints::Point, &StepDataHub::getParamPoints, &ParamPoints::getPoint>(
        L, &pushPoint<ParamPoints::Point>);
}

int ScriptLUA::getLineNum(lua_State* L)
{
    return countOf<ParamLines, &StepDataHub::getParamLines, &ParamLines::getLineNum>(L);
}

int ScriptLUA::getLine(lua_State* L)
{
    return elementAt<ParamLines, ParamLines::Line, &StepDataHub::getParamLines, &ParamLines::getLine>(L, &pushLine);
}

int ScriptLUA::getPolyNum(lua_State* L)
{
    return countOf<ParamPolys, &StepDataHub::getParamPolys, &ParamPolys::getPolyNum>(L);
}

int ScriptLUA::getPolyVertNum(lua_State* L)
{
    return onStore(L, [L](StepDataHub* pcRAZ, int nID) {
        // The polygon position is passed through unchecked; the count pushed is whatever
        // getPolyVertNum returns for it.
        const int nPos = checkInt(L, 2);
        lua_pushinteger(L, pcRAZ->getParamPolys(nID)->getPolyVertNum(nPos));
        return 1;
    });
}

int ScriptLUA::getPolyVert(lua_State* L)
{
    return onStore(L, [L](StepDataHub* pcRAZ, int nID) {
        const int nPos = checkInt(L, 2);
        const int nVertPos = checkInt(L, 3);
        ParamPolys::Point stPoint;
        // A position pair the list rejects gives no results, so the script's x and y both read as
        // nil.
        if (!pcRAZ->getParamPolys(nID)->getPolyVert(stPoint, nPos, nVertPos))
            return 0;
        return pushPoint(L, stPoint);
    });
}

int ScriptLUA::getAreaNum(lua_State* L)
{
    return countOf<ParamAreas, &StepDataHub::getParamAreas, &ParamAreas::getAreaNum>(L);
}

int ScriptLUA::getArea(lua_State* L)
{
    return elementAt<ParamAreas, ParamAreas::Area, &StepDataHub::getParamAreas, &ParamAreas::getArea>(L, &pushArea);
}

int ScriptLUA::getStringNum(lua_State* L)
{
    return countOf<ParamStrings, &StepDataHub::getParamStrings, &ParamStrings::getStringNum>(L);
}

int ScriptLUA::getString(lua_State* L)
{
    return onStore(L, [L](StepDataHub* pcRAZ, int nID) {
        const int nPos = checkInt(L, 2);
        char achText[1023];
        // The text is copied into a fixed 1023-byte buffer, and the returned length decides how
        // many bytes reach Lua.
        const int nLen = pcRAZ->getParamStrings(nID)->getString(achText, static_cast<int>(sizeof(achText)), nPos);
        // A zero or negative length becomes an empty string, not an error. So, unlike the other
        // getters, a bad position here yields "" rather than nil.
        lua_pushlstring(L, achText, static_cast<size_t>(nLen > 0 ? nLen : 0));
        return 1;
    });
}

int ScriptLUA::getLongNum(lua_State* L)
{
    return countOf<ParamLongs, &StepDataHub::getParamLongs, &ParamLongs::getLongNum>(L);
}

int ScriptLUA::getLong(lua_State* L)
{
    return elementAt<ParamLongs, long, &StepDataHub::getParamLongs, &ParamLongs::getLong>(L, &pushLong);
}

int ScriptLUA::getDoubleNum(lua_State* L)
{
    return countOf<ParamDoubles, &StepDataHub::getParamDoubles, &ParamDoubles::getDoubleNum>(L);
}

int ScriptLUA::getDouble(lua_State* L)
{
    return elementAt<ParamDoubles, double, &StepDataHub::getParamDoubles, &ParamDoubles::getDouble>(L, &pushDouble);
}

int ScriptLUA::getBoolNum(lua_State* L)
{
    return countOf<ParamBools, &StepDataHub::getParamBools, &ParamBools::getBoolNum>(L);
}

int ScriptLUA::getBool(lua_State* L)
{
    return elementAt<ParamBools, bool, &StepDataHub::getParamBools, &ParamBools::getBool>(L, &pushBool);
}

// ---------------------------------------------------------------- setters

int ScriptLUA::setPoint(lua_State* L)
{
    return setElement<ParamPoints, ParamPoints::Point, &StepDataHub::getParamPoints, &ParamPoints::setPoint>(
        L, &checkPoint<ParamPoints::Point>);
}

int ScriptLUA::setLine(lua_State* L)
{
    return setElement<ParamLines, ParamLines::Line, &StepDataHub::getParamLines, &ParamLines::setLine>(L, &checkLine);
}

int ScriptLUA::setPolyVerts(lua_State* L)
{
    return onStore(L, [L](StepDataHub* pcRAZ, int nID) {
        const int nPos = checkInt(L, 2);
        const int nVertPos = checkInt(L, 3);
        // The point comes from arguments 4 and 5, after both positions, but setPolyVert takes the
        // point first and the positions after it.
        pcRAZ->getParamPolys(nID)->setPolyVert(checkPoint<ParamPolys::Point>(L, 4), nPos, nVertPos);
        return 0;
    });
}

int ScriptLUA::setArea(lua_State* L)
{
    return setElement<ParamAreas, ParamAreas::Area, &StepDataHub::getParamAreas, &ParamAreas::setArea>(L, &checkArea);
}

int ScriptLUA::setString(lua_State* L)
{
    return onStore(L, [L](StepDataHub* pcRAZ, int nID) {
        const int nPos = checkInt(L, 2);
        const char* pchText = checkText(L, 3);
        // The length is measured with strlen, so any text after an embedded NUL is not passed to
        // the store.
        pcRAZ->getParamStrings(nID)->setString(pchText, static_cast<int>(std::strlen(pchText)), nPos);
        return 0;
    });
}

int ScriptLUA::setLong(lua_State* L)
{
    return setElement<ParamLongs, long, &StepDataHub::getParamLongs, &ParamLongs::setLong>(L, &checkLong);
}

int ScriptLUA::setDouble(lua_State* L)
{
    // checkNumber serves directly as the reader, taking the real value from argument 3.
    return setElement<ParamDoubles, double, &StepDataHub::getParamDoubles, &ParamDoubles::setDouble>(L,
                                                                                                    &checkNumber);
}

int ScriptLUA::setBool(lua_State* L)
{
    return setElement<ParamBools, bool, &StepDataHub::getParamBools, &ParamBools::setBool>(L, &checkFlag);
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
    return addElement<ParamPoints, ParamPoints::Point, &StepDataHub::getParamPoints, &ParamPoints::addPoint>(
        L, &checkPoint<ParamPoints::Point>);
}

int ScriptLUA::addLine(lua_State* L)
{
    return addElement<ParamLines, ParamLines::Line, &StepDataHub::getParamLines, &ParamLines::addLine>(L, &checkLine);
}

int ScriptLUA::addPolyVert(lua_State* L)
{
    return onStore(L, [L](StepDataHub* pcRAZ, int nID) {
        const int nPolyPos = checkInt(L, 2);
        const ParamPolys::Point stPoint = checkPoint<ParamPolys::Point>(L, 3);
        ParamPolys* pcPolys = pcRAZ->getParamPolys(nID);
        const int nCount = pcPolys->getPolyNum();
        // Only positions from 0 to the current polygon count are accepted. With three polygons,
        // positions 0 to 2 extend an existing polygon and 3 creates a fourth; 4 or -1 pushes false
        // and changes nothing.
        const bool bFits = nPolyPos >= 0 && nPolyPos <= nCount;
        if (bFits)
        {
            // The position just after the last polygon starts a new one.
            if (nPolyPos == nCount)
                pcPolys->addPoly(ParamPolys::Poly());
            pcPolys->addPolyVert(nPolyPos, stPoint);
        }
        lua_pushboolean(L, bFits);
        return 1;
    });
}

int ScriptLUA::addArea(lua_State* L)
{
    return addElement<ParamAreas, ParamAreas::Area, &StepDataHub::getParamAreas, &ParamAreas::addArea>(L, &checkArea);
}

int ScriptLUA::addString(lua_State* L)
{
    // Unlike setString, which passes raw bytes, appending reads the text through checkString as a
    // QString.
    return addElement<ParamStrings, QString, &StepDataHub::getParamStrings, &ParamStrings::addString>(L,
                                                                                                      &checkString);
}

int ScriptLUA::addLong(lua_State* L)
{
    return addElement<ParamLongs, long, &StepDataHub::getParamLongs, &ParamLongs::addLong>(L, &checkLong);
}

int ScriptLUA::addDouble(lua_State* L)
{
    return addElement<ParamDoubles, double, &StepDataHub::getParamDoubles, &ParamDoubles::addDouble>(L,
                                                                                                    &checkNumber);
}

int ScriptLUA::addBool(lua_State* L)
{
    return addElement<ParamBools, bool, &StepDataHub::getParamBools, &ParamBools::addBool>(L, &checkFlag);
}
