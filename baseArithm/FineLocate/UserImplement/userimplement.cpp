// The step's run: the pose of one gray template in the input picture,
// written as x, y, angle and score into elements 0..3 of a doubles value.

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // Everything is checked before the store is touched; only the result
    // value is created, on first use.
    int nOutputID = 0;
    if (!StepKit::outputId(StepKit::item(strConfig, "Output"), nOutputID))
        return StepKit::gszErrConfigFormat;
    unsigned char* puchImg = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    if (!StepKit::findPicture(pcRAZ, 1, StepKit::intItemOr(strConfig, "SrcPicID", -1), 1, puchImg, nWidth, nHeight))
        return StepKit::gszErrConfigFormat;

    const Nivo::Templates::PicInfoPtr pTemplate = FineLocate::requestGray8(StepKit::item(strConfig, "TmplFilePath"));
    if (!pTemplate)
        return StepKit::gszErrLoadTemplate;
    // A mask that does not load or has another size is left out silently.
    const Nivo::Templates::PicInfoPtr pMask = FineLocate::requestGray8(StepKit::item(strConfig, "MaskFilePath"));
    const unsigned char* puchMask = nullptr;
    if (pMask && pMask->m_nWidth == pTemplate->m_nWidth && pMask->m_nHeight == pTemplate->m_nHeight)
        puchMask = pMask->m_puchData;

    Nivo::PictureMatch::Pose stPose;
    if (!FineLocate::Arithm::locate(puchImg, nWidth, nHeight, pTemplate->m_puchData, pTemplate->m_nWidth,
                                    pTemplate->m_nHeight, puchMask, FineLocate::Arithm::readParam(strConfig), stPose))
        return StepKit::gszErrMemory;

    ParamDoubles* pcOut = pcRAZ->getParamDoubles(nOutputID);
    pcOut->setName(StepKit::item(strConfig, "OutputName"));
    while (pcOut->getDoubleNum() < 4)
        pcOut->addDouble(0.0);
    pcOut->setDouble(stPose.fX, 0);
    pcOut->setDouble(stPose.fY, 1);
    pcOut->setDouble(stPose.fAngle, 2);
    pcOut->setDouble(stPose.fScore, 3);
    return gszBlank;
}
