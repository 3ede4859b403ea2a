/*
 * These are the out-of-line gray loops. RampTable::find searches for a shift and a 16-bit
 * multiplier that reproduce a ramp table exactly. applyTableRow is the unmasked table row used by
 * applyTable. applyRamp runs the found ramp through mapMasked with the same arithmetic that
 * value() used during the search. applyRamp relies on a RampTable for which find returned true.
 */
#include "GrayLoops.h"

#include <initializer_list>

namespace Nivo
{
namespace GrayLoops
{

bool RampTable::find(const unsigned char* puchTable, int lo, int hi)
{
    nLo = lo;
    nHi = hi;
    const uint32_t nSpan = static_cast<uint32_t>(hi - lo);
    // nLo and nHi are stored before the check. A zero span (hi == lo) is refused here, as are lo
    // below 0 and hi above 256.
    if (lo < 0 || hi > 256 || nSpan < 1)
        return false;
    nShift = 8;
    // The shift grows while the next shift would still keep 255 x 2^(k+1) / span below 65535. With
    // span 100 this stops at k = 14, giving nBase 4177920 / 100 = 41779.
    while (nShift < 16 && (255u << (nShift + 1)) / nSpan < 65535u)
        ++nShift;
    const uint32_t nBase = (255u << nShift) / nSpan;
    // Rounding may leave nBase one off the table's own rounding, so its neighbours are tried in
    // turn. Any candidate that does not fit 16 bits is skipped.
    for (uint32_t nTry : {nBase, nBase + 1, nBase - 1, nBase + 2})
    {
        if (nTry > 65535u)
            continue;
        nMultiplier = static_cast<uint16_t>(nTry);
        bool bAll = true;
        for (int v = 0; v < 256 && bAll; ++v)
            bAll = value(v) == puchTable[v];
        if (bAll)
            return true;
    }
    return false;
}

void applyTableRow(unsigned char* p, int w, const unsigned char* puchTable)
{
    int x = 0;
    for (; x + 4 <= w; x += 4)
    {
        const unsigned char a = puchTable[p[x]];
        const unsigned char b = puchTable[p[x + 1]];
        const unsigned char c = puchTable[p[x + 2]];
        const unsigned char d = puchTable[p[x + 3]];
        p[x] = a;
        p[x + 1] = b;
        p[x + 2] = c;
        p[x + 3] = d;
    }
    // Tail for widths that are not a multiple of 4. With w = 10, two groups of four run first,
    // then 2 single pixels.
    for (; x < w; ++x)
        p[x] = puchTable[p[x]];
}

void applyRamp(const GrayView& img, const Mask& mask, const RampTable& cRamp)
{
    const unsigned char uchLo = static_cast<unsigned char>(cRamp.nLo);
    // hi 256 (lo 255) leaves no level above lo, so 255 serves as well.
    const unsigned char uchHi = static_cast<unsigned char>(cRamp.nHi > 255 ? 255 : cRamp.nHi);
    const uint16_t nMultiplier = cRamp.nMultiplier;
    // nUp = 2^(16 - k) replaces value()'s left shift, so the step and the high-half product match
    // value() bit for bit.
    const uint16_t nUp = static_cast<uint16_t>(1u << (16 - cRamp.nShift));
    mapMasked(img, mask, [=](unsigned char v) {
        // For v <= lo the byte difference wraps around, but the select below discards that result.
        const uint16_t nStep = static_cast<uint16_t>(static_cast<unsigned char>(v - uchLo) * nUp);
        const uint16_t nRise = static_cast<uint16_t>((static_cast<uint32_t>(nStep) * nMultiplier) >> 16);
        return static_cast<unsigned char>(v <= uchLo ? 0 : (v >= uchHi ? 255 : nRise));
    });
}

} // namespace GrayLoops
} // namespace Nivo
