// The step's run: the region of a Gray8 picture (the non-zero pixels or the
// pixels of one value) and its minimum-area rotated box as five numbers:
// centre x, centre y, width, height, angle in degrees.

#include "MonoProcess.h"
#include "StepDataHub.h"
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
    const int nDstVal = StepKit::intItemOr(strConfig, "DstVal", -1);

    ParamDoubles* pcOut = pcRAZ->getParamDoubles(nAreaID);
    pcOut->setName(strAreaName);

    const size_t nCount = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    std::unique_ptr<unsigned char[]> pMask = StepKit::newArray<unsigned char>(static_cast<qint64>(nCount));
    if (!pMask)
        return StepKit::gszErrMemory;
    unsigned char* puchMask = pMask.get();
    if (nDstVal < 0)
    {
        for (size_t i = 0; i < nCount; ++i)
            puchMask[i] = puchSrc[i] != 0 ? 1 : 0;
    }
    else
    {
        for (size_t i = 0; i < nCount; ++i)
            puchMask[i] = puchSrc[i] == nDstVal ? 1 : 0;
    }
    std::unique_ptr<short[]> pStack = StepKit::newArray<short>(2 * static_cast<qint64>(nCount));
    if (!pStack)
        return StepKit::gszErrMemory;
    float afCentre[2] = {0.0f, 0.0f};
    float afSize[2] = {0.0f, 0.0f};
    float fAngle = 0.0f;
    Nivo::MonoProcess::findBoundBox(pStack.get(), puchMask, nWidth, nHeight, afCentre, afSize, fAngle);

    while (pcOut->getDoubleNum() < 5)
        pcOut->addDouble(0.0);
    pcOut->setDouble(afCentre[0], 0);
    pcOut->setDouble(afCentre[1], 1);
    pcOut->setDouble(afSize[0], 2);
    pcOut->setDouble(afSize[1], 3);
    pcOut->setDouble(fAngle, 4);
    return gszBlank;
}
