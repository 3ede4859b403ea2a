#include "ScriptLUA.h"

int ScriptLUA::connectTCP(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::IsConnected(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::sendTCP(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::recvTCP(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::disconnectTCP(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::openCOM(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::sendCOM(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::recvCOM(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}

int ScriptLUA::closeCOM(lua_State* L)
{
    Q_UNUSED(L);
    return 0;
}
