// The step's run: whether the surface of a Gray8 picture is even, written as
// element 0 of a ParamBools value.

#include <climits>

#include "StepDataHub.h"
#include "arithm.h"
#include "userimplement.h"
#include "stepframe.h"
#include "stepkit.h"

Arithm::DataInfo SurfaceEven::dataOf(StepDataHub* pcRAZ, const QString& strConfig, ParamGray8* pcSrc)
{
    Arithm::DataInfo cDI;
    cDI.m_puchData = pcSrc->getGray8();
    cDI.m_nWidth = pcSrc->getWidth();
    cDI.m_nHeight = pcSrc->getHeight();
    cDI.m_puchMask = StepKit::findMask(pcRAZ, strConfig, cDI.m_nWidth, cDI.m_nHeight);
    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);
    return cDI;
}

bool SurfaceEven::judge(const QString& strConfig, const Arithm::DataInfo& cDI, bool& bEven, int& nSamples)
{
    if (StepKit::intItemOr(strConfig, "ArithmType", 0) != 0)
        return false;
    const QStringList lst = StepKit::splitKeep(StepKit::item(strConfig, "Params"), QLatin1Char(','));
    if (lst.size() < 5)
        return false;
    const bool bInverse = StepKit::toIntOr(lst.at(0), 0) == 1;
    const int nTime = StepKit::toIntOr(lst.at(1), 0);
    const int nRadius = StepKit::toIntOr(lst.at(2), 0);
    const int nThreshold = StepKit::toIntOr(lst.at(3), 0);
    const float fNGRatio = StepKit::toFloatOr(lst.at(4), 0.0f);
    bEven = Arithm::detectSurface(cDI, nTime, nRadius, fNGRatio, bInverse, nThreshold, nSamples);
    return true;
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // No GPU form: the environment is only set up.
    StepKit::GpuGate cGpu(strConfig);
    Q_UNUSED(cGpu);

    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 1, INT_MAX);
    if (pcSrc == nullptr)
        return StepKit::gszErrConfigFormat;
    // The output id must be a number of at least 0: a new value on every
    // run would fill the store.
    int nDstID = -1;
    if (!StepKit::idItem(strConfig, "DstBoolID", nDstID))
        return StepKit::gszErrConfigFormat;

    const Arithm::DataInfo cDI = SurfaceEven::dataOf(pcRAZ, strConfig, pcSrc);
    // Regions that meet no picture pixel leave no point to sample.
    if (!Arithm::regionsMeetPicture(cDI))
        return StepKit::gszErrConfigFormat;

    ParamBools* pcOut = pcRAZ->getParamBools(nDstID);
    pcOut->setName(StepKit::item(strConfig, "DstName"));

    bool bEven = false;
    int nSamples = 0;
    if (!SurfaceEven::judge(strConfig, cDI, bEven, nSamples))
        return gszBlank;
    if (pcOut->getBoolNum() == 0)
        pcOut->addBool(bEven);
    else
        pcOut->setBool(bEven, 0);
    return gszBlank;
}
