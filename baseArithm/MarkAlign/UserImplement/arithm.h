#ifndef MARKALIGN_ARITHM_H
#define MARKALIGN_ARITHM_H

#include <QString>

#include "dsttarget.h"

// Alignment by one or two marks, each the thresholded object in a search
// rectangle. One mark: the picture is shifted so that the mark's reference
// point lands on the rectangle's centre plus the offset. Two marks: it is
// turned (and scaled when allowed) so that the line between the marks takes
// the direction of the line between the rectangle centres plus the angle, the
// first mark landing on the first centre plus the offset. The run and the
// dialog's preview share it.
class Arithm
{
public:
    struct Params
    {
        bool bOneMark = false;         // <ROINum> is 1
        StepKit::RegionBox stROI1;
        StepKit::RegionBox stROI2;     // two marks only
        bool bScale = false;           // two marks only: <Scale> is 1
        bool bBlackObj = false;        // <BlackObj> is 1: dark marks
        int nObjPosType = 0;           // one mark only: 0 mean, 1 lowest row, 2 top row, 3 left, 4 right
        int nThreshold = 0;
        StepKit::TargetShift stShift;  // <Transform>
        bool bUseCuda = false;

        // The call takes the GPU flag: every call but the one-mark gray one.
        bool usesGpuFlag(bool bColour) const
        {
            return bColour || !bOneMark;
        }
        // Each rectangle the call cuts out stays within StepKit::gnMaxRegionPixels,
        // its far corner within the int range.
        bool withinLimits() const;
    };

    // The items of the config string; the GPU environment is not touched.
    static Params readParams(const QString& strConfig);

    // Aligns the picture (DIB when bColour, else Gray8) in place. False,
    // picture as it was, when no mark was found: an empty rectangle (either
    // rectangle with two marks), both marks in one place, or a GPU flag
    // without a usable environment. Reentrant.
    static bool align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const Params& stParams);
};

#endif
