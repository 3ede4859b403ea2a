#ifndef GRAYALIGN_ARITHM_H
#define GRAYALIGN_ARITHM_H

#include <QString>

#include "dsttarget.h"

// Alignment by a gray or colour template: the template is searched in the
// search area and the whole picture is warped in place so that the found
// position lands on the area's centre plus the offset, turned by the angle.
// The run and the dialog's preview share it.
class Arithm
{
public:
    struct Params
    {
        StepKit::RegionBox stSearch;    // <ROI2>
        StepKit::TargetShift stShift;   // <Transform>
        int nMode = 0;                  // 1 correlation, any other value histograms
        int nAcceleration = 0;          // coarsest level (reduction 2^n)
        int nTolerance = 0;             // sample step exponent of the correlation
        bool bUseCuda = false;          // <UseCUDA> is 1
    };

    // The items of the config string (<ROI2>, <Transform>, <MatchParam>,
    // <UseCUDA>); the GPU environment is not touched.
    static Params readParams(const QString& strConfig);

    // The template depth a picture needs: 24 for colour, 8 for gray.
    static int templateBits(bool bColour)
    {
        return bColour ? 24 : 8;
    }

    // Aligns the picture (DIB when bColour, else Gray8) in place by the
    // template of the same form (DIB or Gray8, tw x th). Returns the match
    // score; 0 leaves the picture as it was (template not smaller than the
    // search area or larger than the picture, nothing located, or a GPU
    // flag without a usable environment). Reentrant: it reads the template
    // only.
    static float align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const unsigned char* puchTmpl,
                       int nTmplWidth, int nTmplHeight, const Params& stParams);
};

#endif
