/*
 * Reads the mark alignment settings from a config string and aligns a picture in place with one of
 * four library rectify calls. readParams fills Params from the tagged items, withinLimits checks
 * the rectangles the call will cut out, and align chooses the call by mark count and by colour.
 * Both the dialog's trial and the step's run go through readParams and then align, so the preview
 * uses the same values as the run.
 */
#include "arithm.h"

#include "Rectify.h"
#include "stepkit.h"

bool Arithm::Params::withinLimits() const
{
    // ROI2 is checked only with two marks, so with one mark its contents never matter.
    return StepKit::regionWithinLimits(stROI1) && (bOneMark || StepKit::regionWithinLimits(stROI2));
}

Arithm::Params Arithm::readParams(const QString& strConfig)
{
    Params st;
    // Each flag is on only when its item is exactly 1. Any other ROINum, 0 included, means two
    // marks here.
    st.bOneMark = StepKit::intItemOr(strConfig, "ROINum", 0) == 1;
    st.stROI1 = StepKit::readRegionBox(StepKit::item(strConfig, "ROI1"));
    st.stROI2 = StepKit::readRegionBox(StepKit::item(strConfig, "ROI2"));
    st.bScale = StepKit::intItemOr(strConfig, "Scale", 0) == 1;
    st.bBlackObj = StepKit::intItemOr(strConfig, "BlackObj", 0) == 1;
    st.nObjPosType = StepKit::intItemOr(strConfig, "ObjPosType", 0);
    st.nThreshold = StepKit::intItemOr(strConfig, "Threshold", 0);
    // The offsets and the angle, as the dialog writes them ("x,y,angle").
    st.stShift = StepKit::readTargetShift(StepKit::item(strConfig, "Transform"));
    st.bUseCuda = StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1;
    return st;
}

bool Arithm::align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const Params& stParams)
{
    const StepKit::RegionBox& r1 = stParams.stROI1;
    const StepKit::RegionBox& r2 = stParams.stROI2;
    const StepKit::TargetShift& t = stParams.stShift;
    if (stParams.bOneMark)
    {
        // An empty rectangle finds no mark: the library shifts by (0, 0).
        if (r1.w < 1 || r1.h < 1)
            return false;
        // Only the colour call takes bUseCuda here, which matches usesGpuFlag.
        if (bColour)
            Nivo::Rectify::rectifyDIBWith1PointThreshold(puchImg, nWidth, nHeight, r1.x, r1.y, r1.w, r1.h,
                                                         stParams.nThreshold, stParams.bBlackObj, t.nOffX, t.nOffY,
                                                         stParams.nObjPosType, stParams.bUseCuda);
        else
            Nivo::Rectify::rectifyGray8With1PointThreshold(puchImg, nWidth, nHeight, r1.x, r1.y, r1.w, r1.h,
                                                           stParams.nThreshold, stParams.bBlackObj, t.nOffX, t.nOffY,
                                                           stParams.nObjPosType);
        // The one-mark calls give no result, so any non-empty rectangle reports true.
        return true;
    }
    // With two marks both rectangles must be non-empty. For example, ROI2 with w = 0 returns false
    // before any library call, and the picture stays as it was.
    if (r1.w < 1 || r1.h < 1 || r2.w < 1 || r2.h < 1)
        return false;
    // The two-mark calls also use the angle and bScale, and their own result is passed back.
    if (bColour)
        return Nivo::Rectify::rectifyDIBWith2PointThreshold(puchImg, nWidth, nHeight, r1.x, r1.y, r1.w, r1.h, r2.x,
                                                            r2.y, r2.w, r2.h, stParams.nThreshold, stParams.bBlackObj,
                                                            t.nOffX, t.nOffY, t.fAngle, stParams.bScale,
                                                            stParams.bUseCuda);
    return Nivo::Rectify::rectifyGray8With2PointThreshold(puchImg, nWidth, nHeight, r1.x, r1.y, r1.w, r1.h, r2.x, r2.y,
                                                          r2.w, r2.h, stParams.nThreshold, stParams.bBlackObj, t.nOffX,
                                                          t.nOffY, t.fAngle, stParams.bScale, stParams.bUseCuda);
}
