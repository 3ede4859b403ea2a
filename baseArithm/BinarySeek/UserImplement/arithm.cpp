/*
 * Reads the binary match settings of a config string and scores one region against one template.
 * The score comes from one of the PatternMatch overlap or containment routines, chosen by the
 * method and by whether the region is Gray8 or DIB. recognise hands StepKit::recognizeRegions the
 * plain function scoreRegion together with the Param's address. scoreRegion casts that address
 * back, so stParam must stay alive through the call.
 */
#include "arithm.h"

#include "PatternMatch.h"
#include "stepkit.h"

namespace BinarySeek {

namespace {

// This is the callback recognizeRegions calls for each region and template pair. pvParam must
// point to an Arithm::Param, as recognise passes it.
float scoreRegion(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                  const Nivo::Templates::PicInfo& stTemplate, const void* pvParam)
{
    return Arithm::score(puchRegion, nWidth, nHeight, bGray, stTemplate, *static_cast<const Arithm::Param*>(pvParam));
}

} // namespace

Arithm::Param Arithm::readParam(const QString& strConfig)
{
    Param stParam;
    stParam.stMatch = StepKit::readBinaryMatchParam(StepKit::item(strConfig, "MatchParam"), 0);
    const int nMethod = StepKit::intItemOr(strConfig, "Arithm", 0);
    // Any method other than 0 and 1, for example 5 or -1, becomes 2 (the template contains the
    // region).
    stParam.nMethod = nMethod == METHOD_MONO_MATCH || nMethod == METHOD_SOURCE_CONTAINS ? nMethod
                                                                                         : METHOD_TEMPLATE_CONTAINS;
    return stParam;
}

float Arithm::score(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                    const Nivo::Templates::PicInfo& stTemplate, const Param& stParam)
{
    using Nivo::PatternMatch;
    const StepKit::BinaryMatchParam& m = stParam.stMatch;
    const unsigned char* t = stTemplate.m_puchData;
    const int tw = stTemplate.m_nWidth;
    const int th = stTemplate.m_nHeight;
    // bGray selects the Gray8 routine, otherwise the DIB one; both receive the same threshold,
    // inverse, histogram fit and acceleration.
    switch (stParam.nMethod)
    {
    case METHOD_MONO_MATCH:
        return bGray ? PatternMatch::patternMatchGray8WithMonoMatch(puchRegion, nWidth, nHeight, m.nThreshold,
                                                                    m.bInverse, m.bFitHistogram, t, tw, th,
                                                                    m.nAcceleration, false)
                     : PatternMatch::patternMatchDIBWithMonoMatch(puchRegion, nWidth, nHeight, m.nThreshold,
                                                                  m.bInverse, m.bFitHistogram, t, tw, th,
                                                                  m.nAcceleration, false);
    default:
    {
        // Method 1 passes false (the region contains the template); method 2 passes true.
        const bool bTemplateContains = stParam.nMethod != METHOD_SOURCE_CONTAINS;
        return bGray ? PatternMatch::patternMatchGray8WithMaxContain(bTemplateContains, puchRegion, nWidth, nHeight,
                                                                     m.nThreshold, m.bInverse, m.bFitHistogram, t,
                                                                     tw, th, m.nAcceleration, false)
                     : PatternMatch::patternMatchDIBWithMaxContain(bTemplateContains, puchRegion, nWidth, nHeight,
                                                                   m.nThreshold, m.bInverse, m.bFitHistogram, t, tw,
                                                                   th, m.nAcceleration, false);
    }
    }
}

bool Arithm::recognise(const StepKit::SeekPicture& stPicture, const QList<QRect>& lstROIs,
                       const QList<Nivo::Templates::PicInfoPtr>& lstTemplates, const Param& stParam,
                       StepKit::SeekOutcome& stOutcome)
{
    // Only the scoring is specific to this step; looping over regions and templates is left to
    // recognizeRegions.
    return StepKit::recognizeRegions(stPicture, lstROIs, lstTemplates, &scoreRegion, &stParam, stOutcome);
}

} // namespace BinarySeek
