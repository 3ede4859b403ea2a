// The text reading step's run: the text of each region (or of the whole
// picture) read by the cached engine of the store and font file, written as
// "<TEXT>" items into text 0 of the output strings value.

#include "userimplement.h"

#include <climits>

#include <QByteArray>
#include <QString>

#include "StepDataHub.h"
#include "decoderinput.h"
#include "enginecache.h"
#include "stepframe.h"
#include "stepkit.h"

namespace TextReadRun
{

const char gszErrFontLib[] = "Font library can not be loaded.";

const char* readInput(StepDataHub* pcRAZ, const QString& strConfig, Arithm::DataInfo& cDI)
{
    cDI = Arithm::DataInfo();
    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 2, INT_MAX);
    if (pcSrc == nullptr)
        return StepKit::gszErrConfigFormat;
    cDI.m_puchData = pcSrc->getGray8();
    cDI.m_nWidth = pcSrc->getWidth();
    cDI.m_nHeight = pcSrc->getHeight();
    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);
    if (Arithm::getMaxPixNum(cDI) > StepKit::gnMaxDecoderBytes)
    {
        cDI = Arithm::DataInfo();
        return StepKit::gszErrConfigFormat;
    }
    return nullptr;
}

QString resultText(const QList<QString>& lstTexts)
{
    QString strResult;
    for (const QString& strText : lstTexts)
        strResult += QStringLiteral("<TEXT>") + strText + QStringLiteral("</TEXT>");
    return strResult;
}

} // namespace TextReadRun

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    const QString strFontLib = StepKit::item(strConfig, "FontLib");
    // No output under an automatic id: every run would add a value.
    int nOutID = -1;
    if (!StepKit::intItem(strConfig, "OutputStrID", nOutID) || nOutID < 0)
        return StepKit::gszErrConfigFormat;

    Arithm::DataInfo cDI;
    if (const char* pchErr = TextReadRun::readInput(pcRAZ, strConfig, cDI))
        return pchErr;

    // The holder stays alive until this run ends, whatever the cache does.
    const std::shared_ptr<Arithm> pcHolder = requestArithm(strFontLib, pcRAZ);
    if (pcHolder == nullptr)
        return TextReadRun::gszErrFontLib;
    const QString strResult = TextReadRun::resultText(pcHolder->doTextRead(cDI));
    // Fetched once nothing can fail: a failed run leaves the store as it was.
    ParamStrings* pcOut = pcRAZ->getParamStrings(nOutID);
    pcOut->setName(StepKit::item(strConfig, "OutputName"));
    StepKit::writeText0(pcOut, strResult.toUtf8());
    return gszBlank;
}
