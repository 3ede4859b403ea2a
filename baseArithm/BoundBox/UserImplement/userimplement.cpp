// The step's run: the region of a Gray8 picture (the non-zero pixels or the
// pixels of one value) and its minimum-area rotated box as five numbers:
// centre x, centre y, width, height, angle in degrees.

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The boundary search keeps 16-bit coordinates.
    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 1, StepKit::gnMaxShortSide);
    if (pcSrc == nullptr)
        return StepKit::gszErrInputPicture;
    const int nWidth = pcSrc->getWidth();
    const int nHeight = pcSrc->getHeight();
    const unsigned char* puchSrc = pcSrc->getGray8();

    int nAreaID = -1;
    if (!StepKit::idItem(strConfig, "AreaID", nAreaID))
        return StepKit::gszErrOutputAreas;
    const QString strAreaName = StepKit::item(strConfig, "AreaName");
    const int nDstVal = Arithm::readDstVal(strConfig);

    ParamDoubles* pcOut = pcRAZ->getParamDoubles(nAreaID);
    pcOut->setName(strAreaName);

    Arithm::Box stBox;
    if (!Arithm::boundBox(puchSrc, nWidth, nHeight, nDstVal, stBox))
        return StepKit::gszErrMemory;

    while (pcOut->getDoubleNum() < 5)
        pcOut->addDouble(0.0);
    pcOut->setDouble(stBox.fCX, 0);
    pcOut->setDouble(stBox.fCY, 1);
    pcOut->setDouble(stBox.fWidth, 2);
    pcOut->setDouble(stBox.fHeight, 3);
    pcOut->setDouble(stBox.fAngle, 4);
    return gszBlank;
}
