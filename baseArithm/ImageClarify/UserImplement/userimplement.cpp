// The step's run: reads the config string, finds the image in the store and
// runs the chosen denoise or enhance operation on it in place.

#include <QString>
#include <QStringList>

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"
#include "userimplement.h"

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

// Most iterations and the largest box radius a run takes. The library holds
// the other parameters to its own ranges (the Lucy-Richardson kernel to
// radius 10, the median to 100, the Gaussian to sigma 40); these it takes as
// given, and the run's time grows with them. On a 640 x 480 colour picture
// (the slowest case) one Lucy-Richardson iteration takes up to 47 ms (radius
// 10), one least-squares sweep 12 ms, and the box blur's set-up 1 s per 2^20
// of radius: the bounds keep a run there near 3 s at most.
const int s_nMaxLucyRichardsonIterations = 60;
const int s_nMaxWlsIterations = 250;
const int s_nMaxBoxRadius = 1 << 20;

// False when a value asks for more work than the bounds above allow, or a
// region is larger than the picture (the dialog draws its regions on it).
bool withinBounds(int nType, int nRadius, int nIterations, const QList<QRect>& lstROIs, int nWidth, int nHeight)
{
    if (nType == TYPE_LUCY_RICHARDSON && nIterations > s_nMaxLucyRichardsonIterations)
        return false;
    if (nType == TYPE_WLS && nIterations > s_nMaxWlsIterations)
        return false;
    if (nType == TYPE_FAST_BLUR && nRadius > s_nMaxBoxRadius)
        return false;
    return StepKit::regionsFitPicture(lstROIs, nWidth, nHeight);
}

} // namespace

bool ClarifyStep::asksGpu(const QString& strConfig)
{
    const int nType = StepKit::intItemOr(strConfig, "ArithmType", TYPE_MEDIAN);
    return nType >= TYPE_GAUSSIAN && nType <= TYPE_WLS && StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1;
}

const char* ClarifyStep::processPicture(const QString& strConfig, unsigned char* puchImg, int nWidth, int nHeight,
                                        bool bGray)
{
    Arithm::DataInfo cDI;
    cDI.m_puchData = puchImg;
    cDI.m_nWidth = nWidth;
    cDI.m_nHeight = nHeight;
    cDI.m_bGray = bGray;
    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);
    const int nType = StepKit::intItemOr(strConfig, "ArithmType", TYPE_MEDIAN);

    // Median and fast blur have no GPU form; the others refuse before
    // anything is touched when the GPU is asked for and cannot compute.
    const StepKit::GpuGate cGpu(strConfig);
    if (asksGpu(strConfig) && !cGpu.canCompute())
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
    if (!withinBounds(nType, nRadius, nIterations, cDI.m_lstROIs, nWidth, nHeight))
        return StepKit::gszErrConfigFormat;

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

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    const bool bGray = StepKit::intItemOr(strConfig, "SrcPicType", 0) != 0;
    const int nSrcID = StepKit::intItemOr(strConfig, "SrcPicID", -1);
    // The image is looked up, never created.
    unsigned char* puchImg = nullptr;
    int nWidth = 0, nHeight = 0;
    if (!StepKit::findPicture(pcRAZ, bGray ? 1 : 0, nSrcID, 2, puchImg, nWidth, nHeight))
        return StepKit::gszErrConfigFormat;
    return ClarifyStep::processPicture(strConfig, puchImg, nWidth, nHeight, bGray);
}
