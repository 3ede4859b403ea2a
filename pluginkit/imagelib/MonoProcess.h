#ifndef NIVO_MONOPROCESS_H
#define NIVO_MONOPROCESS_H

// Static operations on two-valued (Mono) images: 1 byte a pixel, rows packed,
// 1 foreground and 0 background. Gray images and masks as in ToneTools: a
// pixel takes part where the mask is null or its mask byte is non-zero. The
// thresholds write 0 and 1 on the pixels that take part and leave the others'
// destination bytes as they were; source and destination may be one buffer.

namespace Nivo
{

class MonoProcess
{
public:
    // 1 where nLow <= v <= nHigh, else 0 (the other way round with bInvert);
    // nothing for a size below 1.
    static void Gray2Mono(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight, int nLow,
                          int nHigh, bool bInvert, const unsigned char* puchMask);

    // t = the first level at which the share of the pixels taking part at or
    // below it reaches fRatio (0 when no level does); 1 where v > t, else 0.
    // Returns t.
    static int Gray2MonoRatio(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                              float fRatio, bool bInvert, const unsigned char* puchMask);

    // t = the level whose pixels have the greatest summed difference to their
    // 8 neighbours (first maximum wins); 1 where v > t, else 0.
    static void Gray2MonoMaxDetail(const unsigned char* puchGray, unsigned char* puchMono, int nWidth, int nHeight,
                                   bool bInvert, const unsigned char* puchMask);
};

} // namespace Nivo

#endif
