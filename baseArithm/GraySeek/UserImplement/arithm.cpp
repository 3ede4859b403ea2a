/*
 * Gives the gray pattern step's correlation score to the shared region recognizer. recognise
 * passes scoreRegion and a pointer to the match settings into StepKit::recognizeRegions.
 * scoreRegion casts that pointer back and forwards to score, which picks the Gray8 or DIB matcher
 * by the region's form.
 */
#include "arithm.h"

#include "PatternMatch.h"
#include "stepkit.h"

namespace GraySeek {

namespace {

// Has the recognizer's callback form; pvParam must point to a CorrelationMatchParam, as recognise
// arranges.
float scoreRegion(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                  const Nivo::Templates::PicInfo& stTemplate, const void* pvParam)
{
    return Arithm::score(puchRegion, nWidth, nHeight, bGray, stTemplate,
                         *static_cast<const StepKit::CorrelationMatchParam*>(pvParam));
}

} // namespace

StepKit::CorrelationMatchParam Arithm::readParam(const QString& strConfig)
{
    return StepKit::readCorrelationMatchParam(StepKit::item(strConfig, "MatchParam"));
}

float Arithm::score(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                    const Nivo::Templates::PicInfo& stTemplate, const StepKit::CorrelationMatchParam& stParam)
{
    using Nivo::PatternMatch;
    // Both matchers get false as the last argument, so readParam reads no GPU setting and score
    // never asks for one.
    return bGray ? PatternMatch::patternMatchGray8WithMatch(puchRegion, nWidth, nHeight, stTemplate.m_puchData,
                                                            stTemplate.m_nWidth, stTemplate.m_nHeight,
                                                            stParam.nAcceleration, stParam.nTolerance, false)
                 : PatternMatch::patternMatchDIBWithMatch(puchRegion, nWidth, nHeight, stTemplate.m_puchData,
                                                          stTemplate.m_nWidth, stTemplate.m_nHeight,
                                                          stParam.nAcceleration, stParam.nTolerance, false);
}

bool Arithm::recognise(const StepKit::SeekPicture& stPicture, const QList<QRect>& lstROIs,
                       const QList<Nivo::Templates::PicInfoPtr>& lstTemplates,
                       const StepKit::CorrelationMatchParam& stParam, StepKit::SeekOutcome& stOutcome)
{
    // The result is recognizeRegions' own; the dialog's preview reports a false result as lack of
    // memory.
    return StepKit::recognizeRegions(stPicture, lstROIs, lstTemplates, &scoreRegion, &stParam, stOutcome);
}

} // namespace GraySeek
