// The step's run: reads the config string, finds the input and the mask in
// the store and runs the chosen operation on the input in place.

#include <cmath>
#include <limits>

#include <QMap>
#include <QString>
#include <QStringList>

#include "CUDA_Arithm.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "globalfunction.h"
#include "stepframe.h"

namespace {

const char s_szErrConfig[] = "Format of config string are invalid.";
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

QString body(const QString& strConfig, const char* pchTag)
{
    const QString strTag = QLatin1String(pchTag);
    return GlobalFunction::getBody(strConfig, QLatin1Char('<') + strTag + QLatin1Char('>'),
                                   QLatin1String("</") + strTag + QLatin1Char('>'));
}

// A whole base-10 number, or nDefault.
int toIntOr(const QString& strText, int nDefault)
{
    bool bOK = false;
    const int nValue = strText.toInt(&bOK, 10);
    return bOK ? nValue : nDefault;
}

float toFloatOr0(const QString& strText)
{
    bool bOK = false;
    const float fValue = strText.toFloat(&bOK);
    return bOK ? fValue : 0.0f;
}

ArithmParams readParams(const QString& strText)
{
    ArithmParams stParams;
    const QStringList lstFields = strText.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (lstFields.size() < 6)
        return stParams;
    stParams.m_fCutDark = toFloatOr0(lstFields.at(0));
    stParams.m_fCutBright = toFloatOr0(lstFields.at(1));
    stParams.m_nThreshold = toIntOr(lstFields.at(2), 0);
    stParams.m_fBrightRatio = toFloatOr0(lstFields.at(3));
    stParams.m_nFillValOutROI = toIntOr(lstFields.at(4), 0);
    stParams.m_fGamma = toFloatOr0(lstFields.at(5));
    return stParams;
}

// Records "x,y,w,h" separated by "|"; a record with fewer than four fields is
// skipped, and so is one whose far edge lies beyond the integer range.
QList<QRect> readROIs(const QString& strText)
{
    QList<QRect> lstROIs;
    if (strText.isEmpty())
        return lstROIs;
    const QStringList lstRecords = strText.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    for (const QString& strRecord : lstRecords)
    {
        const QStringList lstFields = strRecord.split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (lstFields.size() < 4)
            continue;
        const int x = toIntOr(lstFields.at(0), 0);
        const int y = toIntOr(lstFields.at(1), 0);
        const int w = toIntOr(lstFields.at(2), 0);
        const int h = toIntOr(lstFields.at(3), 0);
        const qint64 nRight = static_cast<qint64>(x) + w - 1;
        const qint64 nBottom = static_cast<qint64>(y) + h - 1;
        if (w == std::numeric_limits<int>::min() || h == std::numeric_limits<int>::min() ||
            nRight < std::numeric_limits<int>::min() || nRight > std::numeric_limits<int>::max() ||
            nBottom < std::numeric_limits<int>::min() || nBottom > std::numeric_limits<int>::max())
            continue;
        lstROIs.append(QRect(x, y, w, h));
    }
    return lstROIs;
}

// The Gray8 image under an id of tab 0, looked up without creating anything.
ParamGray8* findGray8(StepDataHub* pcRAZ, int nType, int nID)
{
    if (nType != 0 || nID < 0)
        return nullptr;
    const QMap<int, ParamGray8*>* pmapGray8 = pcRAZ->requestParamGray8Map();
    return pmapGray8 != nullptr ? pmapGray8->value(nID, nullptr) : nullptr;
}

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = szConfigString != nullptr ? QString::fromUtf8(szConfigString) : QString();
    Arithm::DataInfo cDI;

    const int nSrcType = toIntOr(body(strConfig, "SrcPicType"), 0);
    const int nSrcID = toIntOr(body(strConfig, "SrcPicID"), -1);
    ParamGray8* pcSrc = findGray8(pcRAZ, nSrcType, nSrcID);
    if (pcSrc == nullptr || pcSrc->getWidth() <= 1 || pcSrc->getHeight() <= 1 || pcSrc->getGray8() == nullptr)
        return s_szErrConfig;
    cDI.m_puchData = pcSrc->getGray8();
    cDI.m_nWidth = pcSrc->getWidth();
    cDI.m_nHeight = pcSrc->getHeight();

    // A mask that is missing or of another size is left out silently.
    const int nMaskType = toIntOr(body(strConfig, "MaskPicType"), 0);
    const int nMaskID = toIntOr(body(strConfig, "MaskPicID"), -1);
    ParamGray8* pcMask = findGray8(pcRAZ, nMaskType, nMaskID);
    if (pcMask != nullptr && pcMask->getWidth() == cDI.m_nWidth && pcMask->getHeight() == cDI.m_nHeight)
        cDI.m_puchMask = pcMask->getGray8();

    cDI.m_lstROIs = readROIs(body(strConfig, "ROIs"));

    // The GPU setting stays on whatever the set-up achieves; none of the
    // step's operations has a GPU form, so the results do not depend on it.
    bool bUseCuda = false;
    if (toIntOr(body(strConfig, "UseCUDA"), 0) == 1)
    {
        bUseCuda = true;
        CUDA_Arithm* pcCuda = CUDA_Arithm::getInstance();
        if (!pcCuda->IsUseCUDA())
            pcCuda->createEnv();
    }

    const int nType = toIntOr(body(strConfig, "ArithmType"), 0);
    const ArithmParams stParams = readParams(body(strConfig, "ArithmParam"));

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
