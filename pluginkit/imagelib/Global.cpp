/*
 * Builds the 8-neighbour erode table at compile time, checks how many entries hold each value, and
 * publishes it as GlobalValue::ErodeBrokenTable.
 */
#include "Global.h"

namespace Nivo
{

namespace
{
constexpr ByteTable256 s_erodeBrokenTable = makeErodeBrokenTable();

// Counts the entries equal to v; being constexpr, the checks below run while compiling, so any
// change to the table rule that alters a count stops the build.
constexpr int countEntries(const ByteTable256& t, unsigned char v)
{
    int n = 0;
    for (int i = 0; i < 256; ++i)
        n += t[i] == v ? 1 : 0;
    return n;
}
static_assert(countEntries(s_erodeBrokenTable, 0) == 125, "125 removable codes");
static_assert(countEntries(s_erodeBrokenTable, 1) == 123, "123 splitting codes");
static_assert(countEntries(s_erodeBrokenTable, 2) == 8, "8 line ends");
} // namespace

const ByteTable256 GlobalValue::ErodeBrokenTable = s_erodeBrokenTable;

} // namespace Nivo
