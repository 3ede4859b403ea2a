// The step's run: reads the config string, finds the input and the mask in
// the store and runs the chosen operation on the input in place.

#include <cmath>

#include <QString>
#include <QStringList>

#include "StepDataHub.h"
#include "arithm.h"
#include "globalfunction.h"
#include "stepframe.h"
#include "stepkit.h"
#include "userimplement.h"

namespace {

const char s_szErrMemory[] = "Not enough memory for the regions.";

// Operations in the order of <ArithmType>.
enum ArithmType
{
    TYPE_INVERSE = 0,
    TYPE_THRESHOLD = 1,
    TYPE_FIT_HISTOGRAM = 2,
    TYPE_RATIO_THRESHOLD = 3,
    TYPE_MAX_DETAIL_THRESHOLD = 4,
    TYPE_MULTIPLY = 5,
    TYPE_GAMMA = 6
};

// Smallest gamma the step works with: an exponent at or below 0 (or one that
// is not a number) has no meaningful curve and is raised to it.
const float s_fMinGamma = 0.1f;

struct ArithmParams
{
    float m_fCutDark = 0.005f;
    float m_fCutBright = 0.005f;
    int m_nThreshold = 128;
    float m_fBrightRatio = 0.5f;
    int m_nFillValOutROI = 0;
    float m_fGamma = 1.0f;
};

ArithmParams readParams(const QString& strText)
{
    ArithmParams stParams;
    const QStringList lstFields = StepKit::splitKeep(strText, QLatin1Char(','));
    if (lstFields.size() < 6)
        return stParams;
    stParams.m_fCutDark = StepKit::toFloatOr(lstFields.at(0), 0.0f);
    stParams.m_fCutBright = StepKit::toFloatOr(lstFields.at(1), 0.0f);
    stParams.m_nThreshold = StepKit::toIntOr(lstFields.at(2), 0);
    stParams.m_fBrightRatio = StepKit::toFloatOr(lstFields.at(3), 0.0f);
    stParams.m_nFillValOutROI = StepKit::toIntOr(lstFields.at(4), 0);
    stParams.m_fGamma = StepKit::toFloatOr(lstFields.at(5), 0.0f);
    return stParams;
}

} // namespace

const char* ToneStep::processPicture(StepDataHub* pcRAZ, const QString& strConfig, unsigned char* puchGray,
                                     int nWidth, int nHeight)
{
    Arithm::DataInfo cDI;
    cDI.m_puchData = puchGray;
    cDI.m_nWidth = nWidth;
    cDI.m_nHeight = nHeight;

    // A mask that is missing or of another size is left out silently.
    cDI.m_puchMask = StepKit::findMask(pcRAZ, strConfig, cDI.m_nWidth, cDI.m_nHeight);

    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);

    // The GPU setting stays on whatever the set-up achieves; none of the
    // step's operations has a GPU form, so the results do not depend on it.
    const bool bUseCuda = StepKit::GpuGate(strConfig).requested();

    const int nType = StepKit::toIntOr(StepKit::item(strConfig, "ArithmType"), 0);
    const ArithmParams stParams = readParams(StepKit::item(strConfig, "ArithmParam"));

    bool bDone = true;
    switch (nType)
    {
    case TYPE_INVERSE:
        bDone = Arithm::doInverse(cDI, stParams.m_nFillValOutROI, bUseCuda);
        break;
    case TYPE_THRESHOLD:
        bDone = Arithm::doThreshold(cDI, stParams.m_nThreshold, stParams.m_nFillValOutROI, bUseCuda);
        break;
    case TYPE_FIT_HISTOGRAM:
        bDone = Arithm::doFitHistogram(cDI, stParams.m_fCutDark, stParams.m_fCutBright, stParams.m_nFillValOutROI,
                                       bUseCuda);
        break;
    case TYPE_RATIO_THRESHOLD:
        bDone = Arithm::doAutoThresholdWithRatio(cDI, stParams.m_fBrightRatio, stParams.m_nFillValOutROI, bUseCuda);
        break;
    case TYPE_MAX_DETAIL_THRESHOLD:
        bDone = Arithm::doAutoThresholdWithMaxDetail(cDI, stParams.m_nFillValOutROI, bUseCuda);
        break;
    case TYPE_MULTIPLY:
        bDone = Arithm::doMultiply(cDI, stParams.m_nFillValOutROI, bUseCuda);
        break;
    case TYPE_GAMMA:
    {
        float fGamma = stParams.m_fGamma;
        if (std::isnan(fGamma) || fGamma <= 0.0f)
            fGamma = s_fMinGamma;
        bDone = Arithm::doGamma(cDI, fGamma, bUseCuda);
        break;
    }
    default:
        // An operation outside the list runs nothing.
        break;
    }
    return bDone ? gszBlank : s_szErrMemory;
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    const int nSrcType = StepKit::toIntOr(StepKit::item(strConfig, "SrcPicType"), 0);
    const int nSrcID = StepKit::toIntOr(StepKit::item(strConfig, "SrcPicID"), -1);
    ParamGray8* pcSrc = nSrcType == 0 ? StepKit::findGray8(pcRAZ, nSrcID) : nullptr;
    if (pcSrc == nullptr || pcSrc->getWidth() <= 1 || pcSrc->getHeight() <= 1 || pcSrc->getGray8() == nullptr)
        return StepKit::gszErrConfigFormat;
    return ToneStep::processPicture(pcRAZ, strConfig, pcSrc->getGray8(), pcSrc->getWidth(), pcSrc->getHeight());
}
