/*
 * Turns the step's config string into alignment settings and hands a picture to the rectify
 * library, which searches the template in the search box and warps the picture in place.
 * readParams parses the text once, and align only reads the settings, so one Params can serve
 * several calls.
 */
#include "arithm.h"

#include <QStringList>

#include "Rectify.h"
#include "stepkit.h"

Arithm::Params Arithm::readParams(const QString& strConfig)
{
    Params st;
    st.stSearch = StepKit::readRegionBox(StepKit::item(strConfig, "ROI2"));
    st.stShift = StepKit::readTargetShift(StepKit::item(strConfig, "Transform"));
    const QStringList lstMatch = StepKit::splitKeep(StepKit::item(strConfig, "MatchParam"), QLatin1Char(','));
    // Fewer than three fields leave mode, acceleration and tolerance at 0; fields past the third
    // are ignored.
    if (lstMatch.size() >= 3)
    {
        st.nMode = StepKit::toIntOr(lstMatch.at(0), 0);
        st.nAcceleration = StepKit::toIntOr(lstMatch.at(1), 0);
        st.nTolerance = StepKit::toIntOr(lstMatch.at(2), 0);
    }
    // Only the value 1 asks for the GPU; 2 or a missing item give false.
    st.bUseCuda = StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1;
    return st;
}

float Arithm::align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const unsigned char* puchTmpl,
                    int nTmplWidth, int nTmplHeight, const Params& stParams)
{
    const StepKit::RegionBox& r = stParams.stSearch;
    const StepKit::TargetShift& t = stParams.stShift;
    // The colour flag alone picks the library call, so the template must already be in the
    // matching form; both callers check its bit depth first.
    if (bColour)
        return Nivo::Rectify::rectifyDIBWithMatch(stParams.nMode, puchImg, nWidth, nHeight, r.x, r.y, r.w, r.h,
                                                  puchTmpl, nTmplWidth, nTmplHeight, t.nOffX, t.nOffY, t.fAngle,
                                                  stParams.nAcceleration, stParams.nTolerance, stParams.bUseCuda);
    return Nivo::Rectify::rectifyGray8WithMatch(stParams.nMode, puchImg, nWidth, nHeight, r.x, r.y, r.w, r.h, puchTmpl,
                                                nTmplWidth, nTmplHeight, t.nOffX, t.nOffY, t.fAngle,
                                                stParams.nAcceleration, stParams.nTolerance, stParams.bUseCuda);
}
