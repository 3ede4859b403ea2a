// The step's run: the input Gray8 picture becomes its border picture.

#include <climits>

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    if (StepKit::intItemOr(strConfig, "SrcPicType", 0) != 0)
        return StepKit::gszErrConfigFormat;
    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 2, INT_MAX);
    if (pcSrc == nullptr)
        return StepKit::gszErrConfigFormat;

    Arithm::DataInfo cDI;
    cDI.m_puchData = pcSrc->getGray8();
    cDI.m_nWidth = pcSrc->getWidth();
    cDI.m_nHeight = pcSrc->getHeight();

    // A mask that is missing, of another kind or of another size is left out.
    cDI.m_puchMask = StepKit::findMask(pcRAZ, strConfig, cDI.m_nWidth, cDI.m_nHeight);

    // No GPU form: the environment is only set up.
    const bool bUseCuda = StepKit::GpuGate(strConfig).requested();

    const Arithm::Params stParams = Arithm::readParams(strConfig);
    cDI.m_lstROIs = stParams.lstROIs;
    if (!Arithm::findBorder(cDI, stParams.nType, stParams.nContrast, stParams.fSigma, stParams.nFillValOutROI,
                            bUseCuda))
        return StepKit::gszErrMemory;
    return gszBlank;
}
