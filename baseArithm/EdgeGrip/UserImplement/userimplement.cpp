// The step's run: scans a rotated rectangle or a ring sector of a picture for
// a border, fits a line, a circle or an ellipse to the edge points (arithm)
// and writes the points and the figure into the store.

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The source: colour for type 0 (also missing or not a number), else gray;
    // looked up without creating anything.
    const bool bColour = StepKit::intItemOr(strConfig, "SrcPicType", 0) == 0;
    const int nSrcID = StepKit::intItemOr(strConfig, "SrcPicID", -1);
    int nWidth = 0;
    int nHeight = 0;
    const unsigned char* puchPixels = nullptr;
    if (bColour)
    {
        ParamDIB* pc = StepKit::findDIB(pcRAZ, nSrcID);
        if (pc != nullptr)
        {
            nWidth = pc->getWidth();
            nHeight = pc->getHeight();
            puchPixels = pc->getDIB();
        }
    }
    else
    {
        ParamGray8* pc = StepKit::findGray8(pcRAZ, nSrcID);
        if (pc != nullptr)
        {
            nWidth = pc->getWidth();
            nHeight = pc->getHeight();
            puchPixels = pc->getGray8();
        }
    }
    if (puchPixels == nullptr || nWidth < 1 || nHeight < 1)
        return StepKit::gszErrConfigString;

    int nVertID = -1;
    int nGraphicID = -1;
    const bool bVert = StepKit::idItem(strConfig, "OutVertID", nVertID);
    const bool bGraphic = StepKit::idItem(strConfig, "OutGraphicID", nGraphicID);

    // The settings, checked before anything is allocated.
    Arithm::GraspSetup stSetup;
    if (!Arithm::readSetup(strConfig, stSetup))
        return StepKit::gszErrConfigString;
    Arithm::GraspResult stResult;
    if (const char* pchError = Arithm::grasp(puchPixels, nWidth, nHeight, bColour, stSetup, stResult))
        return pchError;

    if (bGraphic)
    {
        const QString strName = StepKit::item(strConfig, "OutGraphicName");
        const QString strDescribe = StepKit::item(strConfig, "OutGraphicDescribe");
        pcRAZ->removeParamLines(nGraphicID);
        if (stSetup.nType == Arithm::BORDER_ELLIPSE)
        {
            ParamDoubles* pcDoubles = pcRAZ->getParamDoubles(nGraphicID);
            while (pcDoubles->getDoubleNum() < 5)
                pcDoubles->addDouble(0.0);
            pcDoubles->setName(strName);
            pcDoubles->setDescribe(strDescribe);
            for (int i = 0; i < 5; ++i)
                pcDoubles->setDouble(stResult.afEllipse[i], i);
        }
        else
        {
            ParamLines* pcLines = pcRAZ->getParamLines(nGraphicID);
            pcLines->setName(strName);
            pcLines->setDescribe(strDescribe);
            const float* af = stResult.afLine;
            const float* ac = stResult.afCircle;
            // The line, or the circle's radius from its centre to the right.
            ParamLines::Line stLine =
                stSetup.nType == Arithm::BORDER_LINE
                    ? ParamLines::Line{Arithm::truncInt(af[0]), Arithm::truncInt(af[1]), Arithm::truncInt(af[2]),
                                       Arithm::truncInt(af[3])}
                    : ParamLines::Line{Arithm::truncInt(ac[0]), Arithm::truncInt(ac[1]),
                                       Arithm::truncInt(ac[0] + ac[2]), Arithm::truncInt(ac[1])};
            pcLines->addLine(stLine);
        }
    }

    if (bVert)
    {
        pcRAZ->removeParamPoints(nVertID);
        ParamPoints* pcPoints = pcRAZ->getParamPoints(nVertID);
        const float* pfPts = stResult.pPoints.get();
        for (int i = 0; i < stResult.nListed; ++i)
        {
            ParamPoints::Point stPt = {Arithm::truncInt(pfPts[2 * i]), Arithm::truncInt(pfPts[2 * i + 1])};
            pcPoints->addPoint(stPt);
        }
        pcPoints->setName(StepKit::item(strConfig, "OutVertName"));
        pcPoints->setDescribe(StepKit::item(strConfig, "OutVertDescribe"));
    }
    return gszBlank;
}
