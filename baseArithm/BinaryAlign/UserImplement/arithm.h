#ifndef BINARYALIGN_ARITHM_H
#define BINARYALIGN_ARITHM_H

#include <QString>

#include "dsttarget.h"

// Alignment by a two-valued template: the search region is made two-valued
// by a gray threshold, the template is placed where it fits best (binary
// match or maximum containment) and the whole picture is warped in place so
// that the template's centre lands on the region centre plus the offset,
// turned by the angle. The run and the dialog's preview share it.
class Arithm
{
public:
    enum Method
    {
        METHOD_MONO_MATCH = 0, // any other value: maximum containment
        METHOD_MAX_CONTAIN = 1
    };

    struct Params
    {
        StepKit::RegionBox stRegion;  // <ROI>
        StepKit::TargetShift stShift; // <Transform>
        int nMethod = METHOD_MONO_MATCH;
        bool bInverse = false;        // <MatchParam> first field is 1
        bool bFitHistogram = false;   // second field is 1
        int nThreshold = 128;
        int nAcceleration = 2;
        bool bUseCuda = false;        // <UseCUDA> is 1
    };

    // The items of the config string; the GPU environment is not touched.
    static Params readParams(const QString& strConfig);

    // Aligns the picture (DIB when bColour, else Gray8) in place by the
    // two-valued Gray8 template (tw x th, non-zero = object). Returns the
    // score; 0 leaves the picture as it was. Reentrant.
    static float align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const unsigned char* puchTmpl,
                       int nTmplWidth, int nTmplHeight, const Params& stParams);
};

#endif
