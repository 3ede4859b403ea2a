// Image access, parts, setters and image operations of the script function set.

#include "ScriptLUA.h"

int ScriptLUA::getDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getGray16(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getSubDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getSubGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getSubGray16(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setSubDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setSubGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setSubGray16(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::warpDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::warpGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::transformDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::transformGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::correctGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::countHistogramGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::countBoneTracesGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::HistogramOffsetGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::getAverageBrightnessGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::subtractGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::saveGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::saveDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::comparePicturePHAGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setDIB(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setGray8(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::setGray16(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

void ScriptLUA::getSubDIB_1(const unsigned char* pchSrc, int nW, int nH, unsigned char* pchDst, int nDW, int nDH, int nX, int nY)
{
    Q_UNUSED(pchSrc);
    Q_UNUSED(nW);
    Q_UNUSED(nH);
    Q_UNUSED(pchDst);
    Q_UNUSED(nDW);
    Q_UNUSED(nDH);
    Q_UNUSED(nX);
    Q_UNUSED(nY);
}

void ScriptLUA::getSubGray8_1(const unsigned char* pchSrc, int nW, int nH, unsigned char* pchDst, int nDW, int nDH, int nX, int nY)
{
    Q_UNUSED(pchSrc);
    Q_UNUSED(nW);
    Q_UNUSED(nH);
    Q_UNUSED(pchDst);
    Q_UNUSED(nDW);
    Q_UNUSED(nDH);
    Q_UNUSED(nX);
    Q_UNUSED(nY);
}

void ScriptLUA::getSubGray16_1(const unsigned short* pnSrc, int nW, int nH, unsigned short* pnDst, int nDW, int nDH, int nX, int nY)
{
    Q_UNUSED(pnSrc);
    Q_UNUSED(nW);
    Q_UNUSED(nH);
    Q_UNUSED(pnDst);
    Q_UNUSED(nDW);
    Q_UNUSED(nDH);
    Q_UNUSED(nX);
    Q_UNUSED(nY);
}

void ScriptLUA::setSubDIB_1(unsigned char* pchDst, int nW, int nH, const unsigned char* pchSrc, int nSW, int nSH, int nX, int nY)
{
    Q_UNUSED(pchDst);
    Q_UNUSED(nW);
    Q_UNUSED(nH);
    Q_UNUSED(pchSrc);
    Q_UNUSED(nSW);
    Q_UNUSED(nSH);
    Q_UNUSED(nX);
    Q_UNUSED(nY);
}

void ScriptLUA::setSubGray8_1(unsigned char* pchDst, int nW, int nH, const unsigned char* pchSrc, int nSW, int nSH, int nX, int nY)
{
    Q_UNUSED(pchDst);
    Q_UNUSED(nW);
    Q_UNUSED(nH);
    Q_UNUSED(pchSrc);
    Q_UNUSED(nSW);
    Q_UNUSED(nSH);
    Q_UNUSED(nX);
    Q_UNUSED(nY);
}

void ScriptLUA::setSubGray16_1(unsigned short* pnDst, int nW, int nH, const unsigned short* pnSrc, int nSW, int nSH, int nX, int nY)
{
    Q_UNUSED(pnDst);
    Q_UNUSED(nW);
    Q_UNUSED(nH);
    Q_UNUSED(pnSrc);
    Q_UNUSED(nSW);
    Q_UNUSED(nSH);
    Q_UNUSED(nX);
    Q_UNUSED(nY);
}
