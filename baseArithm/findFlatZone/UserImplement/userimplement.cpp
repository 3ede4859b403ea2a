// The step's run: marks with 1 the pixels of the smooth areas of a Gray8
// picture (areas of at least a number of pixels whose neighbours differ by
// less than a level) in a result picture of the same size, 0 elsewhere.

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The area search keeps 16-bit coordinates.
    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 2, StepKit::gnMaxShortSide);
    if (pcSrc == nullptr)
        return StepKit::gszErrConfigFormat;
    const int nWidth = pcSrc->getWidth();
    const int nHeight = pcSrc->getHeight();

    int nDstID = -1;
    if (!StepKit::idItem(strConfig, "ResultPicID", nDstID))
        return StepKit::gszErrConfigFormat;
    // The library clears the result before it reads the source: one picture
    // cannot be both.
    ParamGray8* pcDst = pcRAZ->getParamGray8(nDstID);
    if (pcDst == pcSrc)
        return StepKit::gszErrConfigFormat;

    pcDst->resize(nWidth, nHeight);
    pcDst->setName(StepKit::item(strConfig, "OutputName"));
    pcDst->setDescribe(StepKit::item(strConfig, "OutputDescribe"));
    if (pcDst->getGray8() == nullptr)
        return StepKit::gszErrConfigFormat;

    int nLevel = 0;
    int nMinArea = 0;
    Arithm::readParam(strConfig, nLevel, nMinArea);
    if (!Arithm::markFlatZones(pcSrc->getGray8(), pcDst->getGray8(), nWidth, nHeight, nLevel, nMinArea))
        return StepKit::gszErrMemory;
    return gszBlank;
}
