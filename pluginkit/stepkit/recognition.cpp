/*
 * Reads the pattern-recognition steps' config texts and runs their recognition loop. runSeekStep
 * drives a run in three stages. First, prepareSeekRun reads and checks the picture, regions and
 * templates before the store is touched. Then the step's SeekRecognise callback fills a
 * SeekOutcome, for example through recogniseWith and a step class's recognise. Finally,
 * finishSeekRun writes recognitionText into the output. The template records held in SeekRun stay
 * alive for the whole run. The MatchParam readers turn comma-separated texts into parameter
 * structs, falling back to defaults on short or unreadable text.
 */
#include "recognition.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "DIBOperator.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "decoderinput.h"
#include "stepframe.h"
#include "stepkit.h"

namespace StepKit {

const char gszErrLoadTemplate[] =
    "Load template file failed, bad format(only 8bit supported) or file is not exists.";

// ---- Template list -----------------------------------------------------------

QList<TemplateEntry> readTemplateList(const QString& strText)
{
    QList<TemplateEntry> lstEntries;
    // An empty text gives an empty list without splitting.
    if (strText.isEmpty())
        return lstEntries;
    const QStringList lstParts = strText.split(QStringLiteral("[|]"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString& strPart : lstParts)
    {
        if (strPart.isEmpty())
            continue;
        // For example, "a.bmp[:]A[|][|]b.bmp" yields only (a.bmp, A): the empty middle part is
        // skipped, and "b.bmp" has one piece, so it is dropped.
        const QStringList lstPieces = strPart.split(QStringLiteral("[:]"), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (lstPieces.size() < 2)
            continue;
        lstEntries.append(TemplateEntry{lstPieces.at(0), lstPieces.at(1)});
    }
    return lstEntries;
}

QList<TemplateEntry> readTemplatesItem(const QString& strConfig)
{
    return readTemplateList(item(strConfig, "Templates"));
}

// ---- <MatchParam> readers ------------------------------------------------------

BinaryMatchParam readBinaryMatchParam(const QString& strText, int nDefaultAcceleration)
{
    BinaryMatchParam stParam;
    // The default is set before the length check, so a short text keeps it, while a full text
    // replaces it (0 for a non-number).
    stParam.nAcceleration = nDefaultAcceleration;
    const QStringList lstParts = splitKeep(strText, QLatin1Char(','));
    if (lstParts.size() < 4)
        return stParam;
    // Only exactly 1 switches a flag on; "2" leaves it off.
    stParam.bInverse = toIntOr(lstParts.at(0), 0) == 1;
    stParam.bFitHistogram = toIntOr(lstParts.at(1), 0) == 1;
    stParam.nThreshold = toIntOr(lstParts.at(2), 0);
    stParam.nAcceleration = toIntOr(lstParts.at(3), 0);
    return stParam;
}

CorrelationMatchParam readCorrelationMatchParam(const QString& strText)
{
    CorrelationMatchParam stParam;
    const QStringList lstParts = splitKeep(strText, QLatin1Char(','));
    if (lstParts.size() < 2)
        return stParam;
    stParam.nAcceleration = toIntOr(lstParts.at(0), 0);
    stParam.nTolerance = toIntOr(lstParts.at(1), 0);
    return stParam;
}

namespace {

// A finite number, or the default (NaN and infinities would defeat the
// search's range clamps).
float finiteFloatOr(const QString& strText, float fDefault)
{
    const float fValue = toFloatOr(strText, fDefault);
    return std::isfinite(fValue) ? fValue : fDefault;
}

} // namespace

int PoseMatchParam::sampleStep() const
{
    if (nSampleLevels <= 0)
        return 1;
    // Three levels give 8. Capping the shift at 30 keeps 1 << n positive in a 32-bit int.
    return 1 << (nSampleLevels < 30 ? nSampleLevels : 30);
}

PoseMatchParam readPoseMatchParam(const QString& strText)
{
    PoseMatchParam stParam;
    const QStringList lstParts = splitKeep(strText, QLatin1Char(','));
    if (lstParts.size() < 5)
        return stParam;
    // Each field falls back to its own default rather than 0, unlike the binary and correlation
    // readers.
    stParam.nMaxLevel = toIntOr(lstParts.at(0), stParam.nMaxLevel);
    stParam.nSampleLevels = toIntOr(lstParts.at(1), stParam.nSampleLevels);
    stParam.nAngleStep = toIntOr(lstParts.at(2), stParam.nAngleStep);
    stParam.fAngleRange = finiteFloatOr(lstParts.at(3), stParam.fAngleRange);
    stParam.fPrecision = finiteFloatOr(lstParts.at(4), stParam.fPrecision);
    return stParam;
}

// ---- Recognition -----------------------------------------------------------------

namespace {

qint64 regionBytes(const QRect& cArea, bool bGray)
{
    // A 10 x 4 gray region needs 40 bytes; a colour one needs 4 x dibStride(10).
    return bGray ? static_cast<qint64>(cArea.width()) * cArea.height() : dibStride(cArea.width()) * cArea.height();
}

} // namespace

bool recognizeRegions(const SeekPicture& stPicture, const QList<QRect>& lstROIs,
                      const QList<Nivo::Templates::PicInfoPtr>& lstTemplates, RegionScorer pfnScore,
                      const void* pvParam, SeekOutcome& stOutcome)
{
    stOutcome = SeekOutcome();
    qint64 nMaxBytes = 0;
    for (const QRect& cArea : lstROIs)
    {
        // All regions are checked before anything is allocated, so a bad one fails the call with
        // the outcome still empty.
        if (cArea.width() < 1 || cArea.height() < 1 ||
            static_cast<qint64>(cArea.width()) * cArea.height() > gnMaxSeekRegionPixels)
            return false;
        // One buffer sized for the largest region is reused by every region in turn.
        nMaxBytes = qMax(nMaxBytes, regionBytes(cArea, stPicture.bGray));
    }
    std::unique_ptr<unsigned char[]> pRegion;
    if (nMaxBytes > 0)
    {
        pRegion.reset(newBuffer(nMaxBytes));
        // When the buffer cannot be had, the call fails with the outcome still empty.
        if (!pRegion)
            return false;
    }

    stOutcome.vecWinner.reserve(lstROIs.size());
    stOutcome.vecScore.reserve(lstROIs.size());
    for (const QRect& cArea : lstROIs)
    {
        const int w = cArea.width();
        const int h = cArea.height();
        // For region (10, 20, 5, 4) the centre is (12, 22), and the 5 x 4 patch is cut about it.
        const int nCx = cArea.x() + w / 2;
        const int nCy = cArea.y() + h / 2;
        // The cut-outs clear their pixels; the row padding of a colour
        // cut-out is cleared here so that no byte of the buffer is stale.
        std::memset(pRegion.get(), 0, static_cast<size_t>(regionBytes(cArea, stPicture.bGray)));
        // Unturned cut-outs are plain copies on the processor.
        if (stPicture.bGray)
            Nivo::ToneTools::getSubGray(stPicture.puchData, stPicture.nWidth, stPicture.nHeight, pRegion.get(), w, h,
                                        nCx, nCy, 0.0f, false);
        else
            Nivo::DIBOperator::getSubDIB(stPicture.puchData, stPicture.nWidth, stPicture.nHeight, pRegion.get(), w,
                                         h, nCx, nCy, 0.0f, false);
        // Starting at 0 means only positive scores can displace template 0.
        float fBest = 0.0f;
        int nWinner = 0;
        for (int k = 0; k < lstTemplates.size(); ++k)
        {
            const Nivo::Templates::PicInfo* pstTemplate = lstTemplates.at(k).get();
            if (pstTemplate == nullptr)
                continue;
            const float fScore = pfnScore(pRegion.get(), w, h, stPicture.bGray, *pstTemplate, pvParam);
            // The strict comparison keeps the earlier template on a tie.
            if (fScore > fBest)
            {
                fBest = fScore;
                nWinner = k;
            }
        }
        stOutcome.vecWinner.append(nWinner);
        stOutcome.vecScore.append(fBest);
        // dMinScore starts at 1.0, so a run without regions reports 1.
        stOutcome.dMinScore = qMin(stOutcome.dMinScore, static_cast<double>(fBest));
    }
    return true;
}

QString scoreText(double dScore)
{
    // QString::asprintf formats numbers without the locale.
    return QString::asprintf("[%.2f]", dScore);
}

QString recognitionText(const QStringList& lstIDs, const SeekOutcome& stOutcome, const QString& strSeparator)
{
    QString strResult;
    for (int i = 0; i < stOutcome.vecWinner.size(); ++i)
    {
        if (i > 0)
            strResult += strSeparator;
        const int nWinner = stOutcome.vecWinner.at(i);
        // An index outside the list writes nothing, but its separator is still placed.
        if (nWinner >= 0 && nWinner < lstIDs.size())
            strResult += lstIDs.at(nWinner);
    }
    // Two winners "A" and "B" with a lowest score of 0.66 give "A,B[0.66]".
    return strResult + scoreText(stOutcome.dMinScore);
}

// ---- The recognition step's run ---------------------------------------------------

const char* prepareSeekRun(const QString& strConfig, StepDataHub* pcRAZ, SeekRun& stRun)
{
    stRun = SeekRun();
    // When outputId refuses the <Output> text, the run ends before the store is touched.
    if (!outputId(item(strConfig, "Output"), stRun.nOutputID))
        return gszErrConfigFormat;

    const int nType = intItemOr(strConfig, "SrcPicType", 0);
    const int nID = intItemOr(strConfig, "SrcPicID", -1);
    unsigned char* puchPic = nullptr;
    // The picture is looked up without creating it; when none is found, nothing else is read.
    if (!findPicture(pcRAZ, nType, nID, 1, puchPic, stRun.stPicture.nWidth, stRun.stPicture.nHeight))
        return gszErrConfigFormat;
    stRun.stPicture.puchData = puchPic;
    // Kind 0 is a colour DIB and any other kind is gray, matching the lookup just made.
    stRun.stPicture.bGray = nType != 0;

    stRun.lstROIs = readROIsItem(strConfig);
    qint64 nAreaSum = 0;
    for (const QRect& cArea : stRun.lstROIs)
    {
        if (cArea.width() < 1 || cArea.height() < 1)
            return gszErrConfigFormat;
        // The sum is kept in qint64 so that many large regions cannot overflow it before the limit
        // check.
        nAreaSum += static_cast<qint64>(cArea.width()) * cArea.height();
    }
    // Work follows the config string's numbers, not the picture: a region is
    // matched whole, its parts outside the picture as 0.
    if (nAreaSum > gnMaxSeekRegionPixels)
        return gszErrMemory;

    const QList<TemplateEntry> lstEntries = readTemplatesItem(strConfig);
    // Regions need at least one template. No regions with no templates passes and later writes
    // "[1.00]".
    if (!stRun.lstROIs.isEmpty() && lstEntries.isEmpty())
        return gszErrConfigFormat;
    for (const TemplateEntry& stEntry : lstEntries)
    {
        // Templates load in list order; the first one that fails ends the run with
        // gszErrLoadTemplate.
        Nivo::Templates::PicInfoPtr pRecord = Nivo::Templates::requestPicInfo(stEntry.strPath);
        if (!pRecord)
            return gszErrLoadTemplate;
        stRun.lstTemplates.append(pRecord);
        // Identifiers are appended alongside their templates, so a winner's index selects both.
        stRun.lstIDs.append(stEntry.strID);
    }

    // The GPU environment is set up as asked, but region cut-outs and scores
    // are computed on the processor whatever the setting.
    GpuGate cGpu(strConfig);
    Q_UNUSED(cGpu);

    stRun.strSeparator = item(strConfig, "SplitStr");
    return nullptr;
}

void finishSeekRun(const QString& strConfig, StepDataHub* pcRAZ, const SeekRun& stRun, const SeekOutcome& stOutcome)
{
    // The output is fetched only here, after recognition has succeeded, so any earlier error
    // leaves the store as it was.
    ParamStrings* pcOut = pcRAZ->getParamStrings(stRun.nOutputID);
    pcOut->setName(item(strConfig, "OutputName"));
    // The text goes in as UTF-8; writeText0 keeps the bytes up to the first zero byte.
    writeText0(pcOut, recognitionText(stRun.lstIDs, stOutcome, stRun.strSeparator).toUtf8());
}

const char* runSeekStep(char* szConfigString, StepDataHub* pcRAZ, SeekRecognise pfnRecognise)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = configText(szConfigString);
    SeekRun stRun;
    if (const char* pchError = prepareSeekRun(strConfig, pcRAZ, stRun))
        return pchError;
    SeekOutcome stOutcome;
    // When recognition fails, the run answers gszErrMemory before finishSeekRun, so nothing is
    // written.
    if (!pfnRecognise(strConfig, stRun, stOutcome))
        return gszErrMemory;
    finishSeekRun(strConfig, pcRAZ, stRun, stOutcome);
    return gszBlank;
}

} // namespace StepKit
