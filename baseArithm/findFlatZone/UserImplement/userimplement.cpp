// The step's run: marks with 1 the pixels of the smooth areas of a Gray8
// picture (areas of at least a number of pixels whose neighbours differ by
// less than a level) in a result picture of the same size, 0 elsewhere.

#include "StepDataHub.h"
#include "ToneTools.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = szConfigString != nullptr ? QString::fromUtf8(szConfigString) : QString();

    int nSrcID = -1;
    if (!StepKit::intItem(strConfig, "SrcPicID", nSrcID) || nSrcID < 0)
        return StepKit::gszErrConfigFormat;
    ParamGray8* pcSrc = pcRAZ->getParamGray8(nSrcID);
    const int nWidth = pcSrc->getWidth();
    const int nHeight = pcSrc->getHeight();
    // The area search keeps 16-bit coordinates.
    if (nWidth <= 1 || nHeight <= 1 || pcSrc->getGray8() == nullptr || nWidth > StepKit::gnMaxShortSide ||
        nHeight > StepKit::gnMaxShortSide)
        return StepKit::gszErrConfigFormat;

    int nDstID = -1;
    if (!StepKit::intItem(strConfig, "ResultPicID", nDstID) || nDstID < 0)
        return StepKit::gszErrConfigFormat;
    // The library clears the result before it reads the source: one picture
    // cannot be both.
    if (nDstID == nSrcID)
        return StepKit::gszErrConfigFormat;

    ParamGray8* pcDst = pcRAZ->getParamGray8(nDstID);
    pcDst->resize(nWidth, nHeight);
    pcDst->setName(StepKit::item(strConfig, "OutputName"));
    pcDst->setDescribe(StepKit::item(strConfig, "OutputDescribe"));
    if (pcDst->getGray8() == nullptr)
        return StepKit::gszErrConfigFormat;

    int nLevel = 3;
    int nMinArea = 100;
    const QStringList lstFields = StepKit::splitKeep(StepKit::item(strConfig, "ArithmParam"), QLatin1Char(','));
    if (lstFields.size() >= 2)
    {
        nLevel = StepKit::toIntOr(lstFields.at(0), 0);
        nMinArea = StepKit::toIntOr(lstFields.at(1), 0);
    }

    std::unique_ptr<short[]> pStack =
        StepKit::newArray<short>(2 * static_cast<qint64>(nWidth) * static_cast<qint64>(nHeight));
    if (!pStack)
        return StepKit::gszErrMemory;
    Nivo::ToneTools::findFlatZone(pStack.get(), pcDst->getGray8(), pcSrc->getGray8(), nWidth, nHeight, nLevel,
                                  nMinArea);
    return gszBlank;
}
