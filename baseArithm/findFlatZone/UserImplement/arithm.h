#ifndef FINDFLATZONE_ARITHM_H
#define FINDFLATZONE_ARITHM_H

// The smooth-area step's work, shared by the run and the dialog's preview:
// the level and minimum area as the run reads them from the config string,
// and the marking of the smooth areas of a picture.

#include <QString>

class Arithm
{
public:
    // Level and minimum area of the <ArithmParam> item "level,area": with at
    // least two fields the first two (a field that is not a number reads 0),
    // else level 3 and area 100.
    static void readParam(const QString& strConfig, int& nLevel, int& nMinArea);
    // The "level,area" text the dialog writes.
    static QString paramText(int nLevel, int nMinArea);

    // Marks in puchDst (w x h bytes, not puchSrc) 1 for every pixel of a
    // smooth area of at least nMinArea pixels, 0 elsewhere. False, puchDst
    // untouched, when the work memory cannot be had.
    static bool markFlatZones(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                              int nLevel, int nMinArea);
};

#endif
