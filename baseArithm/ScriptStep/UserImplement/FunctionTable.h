/*
 * Declares the fixed-size script function table that both the describe listing and the
 * registration read.
 */
#ifndef FUNCTIONTABLE_H
#define FUNCTIONTABLE_H

#include <lua.hpp>

namespace ScriptFunctions
{

struct Row
{
    const char* pchClass; // UTF-8
    const char* pchName;
    const char* pchHelp;  // UTF-8
    lua_CFunction pfnBinding;
};

// Must equal the number of initializers in g_astRows.
const int g_nRowCount = 92;
extern const Row g_astRows[g_nRowCount];

} // namespace ScriptFunctions

#endif
