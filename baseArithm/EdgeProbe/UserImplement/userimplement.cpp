// The step's run: the input Gray8 picture becomes its border picture.

#include <climits>
#include <cmath>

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
