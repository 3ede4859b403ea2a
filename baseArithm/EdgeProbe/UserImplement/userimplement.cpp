// The step's run: the input Gray8 picture becomes its border picture.

#include <cmath>

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = szConfigString != nullptr ? QString::fromUtf8(szConfigString) : QString();

    int nSrcID = -1;
    if (!StepKit::intItem(strConfig, "SrcPicID", nSrcID) || nSrcID < 0 ||
        StepKit::intItemOr(strConfig, "SrcPicType", 0) != 0)
        return StepKit::gszErrConfigFormat;
    ParamGray8* pcSrc = pcRAZ->getParamGray8(nSrcID);
    if (pcSrc->getWidth() < 2 || pcSrc->getHeight() < 2 || pcSrc->getGray8() == nullptr)
        return StepKit::gszErrConfigFormat;

    Arithm::DataInfo cDI;
    cDI.m_puchData = pcSrc->getGray8();
    cDI.m_nWidth = pcSrc->getWidth();
    cDI.m_nHeight = pcSrc->getHeight();

    // A mask that is missing, of another kind or of another size is left out.
    int nMaskID = -1;
    if (StepKit::intItem(strConfig, "MaskPicID", nMaskID) && StepKit::intItemOr(strConfig, "MaskPicType", 0) == 0)
    {
        ParamGray8* pcMask = StepKit::findGray8(pcRAZ, nMaskID);
        if (pcMask != nullptr && pcMask->getWidth() == cDI.m_nWidth && pcMask->getHeight() == cDI.m_nHeight)
            cDI.m_puchMask = pcMask->getGray8();
    }
    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);

    // No GPU form: the environment is only set up.
    const bool bUseCuda = StepKit::GpuGate(strConfig).requested();

    const int nType = StepKit::intItemOr(strConfig, "ArithmType", 0);
    int nContrast = 20;
    float fSigma = 0.5f;
    int nFill = 0;
    const QStringList lstFields = StepKit::splitKeep(StepKit::item(strConfig, "ArithmParam"), QLatin1Char(','));
    if (lstFields.size() >= 3)
    {
        nContrast = StepKit::toIntOr(lstFields.at(0), 0);
        fSigma = StepKit::toFloatOr(lstFields.at(1), 0.0f);
        nFill = StepKit::toIntOr(lstFields.at(2), 0);
    }
    // A sigma that is no number has no Gaussian: no smoothing.
    if (!std::isfinite(fSigma))
        fSigma = 0.0f;
    if (!Arithm::findBorder(cDI, nType, nContrast, fSigma, nFill, bUseCuda))
        return StepKit::gszErrMemory;
    return gszBlank;
}
