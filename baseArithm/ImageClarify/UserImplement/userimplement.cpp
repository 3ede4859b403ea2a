// The step's run: reads the config string, finds the image in the store and
// runs the chosen denoise or enhance operation on it in place.

#include <QString>
#include <QStringList>

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

enum ArithmType
{
    TYPE_MEDIAN = 0,
    TYPE_GAUSSIAN = 1,
    TYPE_CLEAN = 2,
    TYPE_LUCY_RICHARDSON = 3,
    TYPE_WLS = 4,
    TYPE_FAST_BLUR = 5
};

const int s_nParams = 7;

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    Arithm::DataInfo cDI;
    cDI.m_bGray = StepKit::intItemOr(strConfig, "SrcPicType", 0) != 0;
    const int nSrcID = StepKit::intItemOr(strConfig, "SrcPicID", -1);
    // The image is looked up, never created.
    if (cDI.m_bGray)
    {
        ParamGray8* pc = StepKit::findGray8(pcRAZ, nSrcID);
        if (pc != nullptr)
        {
            cDI.m_puchData = pc->getGray8();
            cDI.m_nWidth = pc->getWidth();
            cDI.m_nHeight = pc->getHeight();
        }
    }
    else
    {
        ParamDIB* pc = StepKit::findDIB(pcRAZ, nSrcID);
        if (pc != nullptr)
        {
            cDI.m_puchData = pc->getDIB();
            cDI.m_nWidth = pc->getWidth();
            cDI.m_nHeight = pc->getHeight();
        }
    }
    if (cDI.m_puchData == nullptr || cDI.m_nWidth < 2 || cDI.m_nHeight < 2)
        return StepKit::gszErrConfigFormat;

    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);
    const int nType = StepKit::intItemOr(strConfig, "ArithmType", TYPE_MEDIAN);

    // Median and fast blur have no GPU form; the others refuse before
    // anything is touched when the GPU is asked for and cannot compute.
    const StepKit::GpuGate cGpu(strConfig);
    if (nType >= TYPE_GAUSSIAN && nType <= TYPE_WLS && !cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());
    const bool bUseCuda = cGpu.requested();

    float afParam[s_nParams] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const QStringList lstFields = StepKit::splitKeep(StepKit::item(strConfig, "ArithmParam"), QLatin1Char(','));
    if (lstFields.size() >= s_nParams)
    {
        for (int n = 0; n < s_nParams; ++n)
            afParam[n] = StepKit::toFloatOr(lstFields.at(n), 0.0f);
    }
    const int nRadius = StepKit::truncToInt(afParam[0]);
    const float fSigma = afParam[1];
    const int nLevel = StepKit::truncToInt(afParam[2]);
    const float fAlpha = afParam[3];
    const float fRate = afParam[4];
    const float fLambda = afParam[5];
    const int nIterations = StepKit::truncToInt(afParam[6]);

    bool bDone = true;
    switch (nType)
    {
    case TYPE_MEDIAN:
        bDone = Arithm::doMidValue(cDI, nRadius, bUseCuda);
        break;
    case TYPE_GAUSSIAN:
        bDone = Arithm::doGaussianBlur(cDI, fSigma, bUseCuda);
        break;
    case TYPE_CLEAN:
        bDone = Arithm::doCleanPic(cDI, nRadius, nLevel, bUseCuda);
        break;
    case TYPE_LUCY_RICHARDSON:
        bDone = Arithm::doLREnhance(cDI, fSigma, nRadius, nIterations, bUseCuda);
        break;
    case TYPE_WLS:
        bDone = Arithm::doWLSEnhance(cDI, fAlpha, fLambda, fRate, nIterations, bUseCuda);
        break;
    case TYPE_FAST_BLUR:
        bDone = Arithm::doFastBlur(cDI, nRadius, bUseCuda);
        break;
    default:
        break;
    }
    return bDone ? gszBlank : StepKit::gszErrMemory;
}
