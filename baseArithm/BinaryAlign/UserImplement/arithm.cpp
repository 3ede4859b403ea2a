/*
 * Reads the binary alignment settings from the config string and runs one of four rectify
 * functions with them.
 */
#include "arithm.h"

#include <QStringList>

#include "Rectify.h"
#include "recognition.h"
#include "stepkit.h"

// Region, target shift, method and match settings each come from their own item; UseCUDA counts
// only when it is exactly 1.
Arithm::Params Arithm::readParams(const QString& strConfig)
{
    Params st;
    st.stRegion = StepKit::readRegionBox(StepKit::item(strConfig, "ROI"));
    st.stShift = StepKit::readTargetShift(StepKit::item(strConfig, "Transform"));
    st.nMethod = StepKit::intItemOr(strConfig, "Arithm", 0);
    const StepKit::BinaryMatchParam stMatch =
        StepKit::readBinaryMatchParam(StepKit::item(strConfig, "MatchParam"), st.nAcceleration);
    st.bInverse = stMatch.bInverse;
    st.bFitHistogram = stMatch.bFitHistogram;
    st.nThreshold = stMatch.nThreshold;
    st.nAcceleration = stMatch.nAcceleration;
    st.bUseCuda = StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1;
    return st;
}

// Chooses the rectifier by colour and method: any method other than METHOD_MONO_MATCH, unknown
// numbers included, uses the max-contain search. All four functions share one signature, so one
// call passes threshold, region, template, shift, angle and acceleration, and their float result
// is returned as is.
float Arithm::align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const unsigned char* puchTmpl,
                    int nTmplWidth, int nTmplHeight, const Params& stParams)
{
    typedef float (*Rectifier)(unsigned char*, int, int, int, bool, bool, int, int, int, int, const unsigned char*,
                               int, int, int, int, float, int, bool);
    const bool bContain = stParams.nMethod != METHOD_MONO_MATCH;
    Rectifier pfn = nullptr;
    if (bColour)
        pfn = bContain ? &Nivo::Rectify::rectifyDIBWithMaxContain : &Nivo::Rectify::rectifyDIBWithMonoMatch;
    else
        pfn = bContain ? &Nivo::Rectify::rectifyGray8WithMaxContain : &Nivo::Rectify::rectifyGray8WithMonoMatch;
    const StepKit::RegionBox& r = stParams.stRegion;
    const StepKit::TargetShift& t = stParams.stShift;
    return pfn(puchImg, nWidth, nHeight, stParams.nThreshold, stParams.bInverse, stParams.bFitHistogram, r.x, r.y,
               r.w, r.h, puchTmpl, nTmplWidth, nTmplHeight, t.nOffX, t.nOffY, t.fAngle, stParams.nAcceleration,
               stParams.bUseCuda);
}
