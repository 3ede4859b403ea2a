#include "ScriptLUA.h"

int ScriptLUA::setPoint(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setLine(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setPolyVerts(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setArea(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setString(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setLong(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setDouble(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setBool(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getPointNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getPoint(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getLineNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getLine(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getPolyNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getPolyVertNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getPolyVert(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getAreaNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getArea(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getStringNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getString(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getLongNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getLong(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getDoubleNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getDouble(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getBoolNum(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getBool(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newPoints(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newLines(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newPolys(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newAreas(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newStrings(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newLongs(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newDoubles(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::newBools(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removePoints(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removeLines(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removePolys(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removeAreas(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removeStrings(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removeLongs(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removeDoubles(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::removeBools(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addPoint(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addLine(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addPolyVert(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addArea(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addString(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addLong(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addDouble(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::addBool(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}
