#ifndef STEPKIT_RECOGNITION_H
#define STEPKIT_RECOGNITION_H

// What the pattern-recognition steps share: the <Templates> list of template
// files and identifiers, the <MatchParam> readers of the locating steps, the
// recognition loop over a picture's regions (each region scored against every
// template, the best one winning) and its result text.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include "TemplateCache.h"

class ParamStrings;
class StepDataHub;

namespace StepKit {

// "Load template file failed, bad format(only 8bit supported) or file is not exists."
extern const char gszErrLoadTemplate[];

// ---- Template list -----------------------------------------------------------

struct TemplateEntry
{
    QString strPath;
    QString strID;
};

// "path[:]id[|]path[:]id...": split at "[|]" and each entry at "[:]" (case
// sensitive, empty parts kept); empty entries and entries with fewer than two
// pieces are dropped whole, further pieces ignored. Path and identifier always
// stay together, so a dropped entry never shifts the identifiers.
QList<TemplateEntry> readTemplateList(const QString& strText);
// As readTemplateList on the <Templates> item.
QList<TemplateEntry> readTemplatesItem(const QString& strConfig);

// ---- <MatchParam> readers ------------------------------------------------------

// Binary search "inverse,stretch,threshold,acceleration": fewer than four
// parts give no inverse, no stretch, threshold 128 and nDefaultAcceleration;
// otherwise inverse and stretch are on only for the value 1, threshold and
// acceleration read as integers (0 when not a number); further parts ignored.
struct BinaryMatchParam
{
    bool bInverse = false;
    bool bFitHistogram = false;
    int nThreshold = 128;
    int nAcceleration = 0;
};
BinaryMatchParam readBinaryMatchParam(const QString& strText, int nDefaultAcceleration);

// Correlation search "acceleration,tolerance": both 0 with fewer than two
// parts or when not a number.
struct CorrelationMatchParam
{
    int nAcceleration = 0;
    int nTolerance = 0;
};
CorrelationMatchParam readCorrelationMatchParam(const QString& strText);

// Pose search "level,sampling,angle step,range,precision": all five defaults
// with fewer than five parts; otherwise each part that does not read as its
// number (an empty one included) keeps its default; further parts ignored.
struct PoseMatchParam
{
    int nMaxLevel = 3;       // highest pyramid level
    int nSampleLevels = 1;   // finest levels on which the template is thinned
    int nAngleStep = 1;      // trial angle step in degrees as stored
    float fAngleRange = 10.0f;
    float fPrecision = 0.01f;
    // 2 to the power nSampleLevels (1 for a negative value, at most 2^30).
    int sampleStep() const;
    // The trial angle step the search runs with: the stored one, 1 degree for
    // a stored value below 1 (finer trial steps cannot be told apart on the
    // top level and are not narrowed further, so the angle would not be
    // searched).
    int trialAngleStep() const
    {
        return nAngleStep < 1 ? 1 : nAngleStep;
    }
};
PoseMatchParam readPoseMatchParam(const QString& strText);

// ---- Recognition -----------------------------------------------------------------

// The picture a recognition runs on: Gray8 rows packed, or a DIB (rows of
// dibStride(w) bytes).
struct SeekPicture
{
    const unsigned char* puchData = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    bool bGray = true;
};

// Score (0..1, higher better) of a template against one region cut-out of the
// picture's kind (w x h pixels, Gray8 packed or DIB rows); pvParam is the
// caller's.
typedef float (*RegionScorer)(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                              const Nivo::Templates::PicInfo& stTemplate, const void* pvParam);

// Per region, in list order: the index of the winning template and its score.
struct SeekOutcome
{
    QVector<int> vecWinner;
    QVector<float> vecScore;
    double dMinScore = 1.0; // lowest winning score; 1 without regions
};

// Most pixels a region (width x height) may have, and the regions of one
// step run together (8192 x 8192).
const qint64 gnMaxSeekRegionPixels = qint64(1) << 26;

// Each region (x, y, w, h), both sides at least 1, is cut out of the picture
// as the w x h patch centred at (x + w/2, y + h/2) with halves truncated
// (exactly the rectangle for x, y >= 0), parts outside the picture 0; every
// template that is not null scores it and the strictly greater score wins, so
// on ties the earlier template wins and a region no template scores above 0
// names template 0. Calls from several threads at once are safe as long as
// the scorer is. False (outcome empty) when a region is under 1 pixel,
// larger than gnMaxSeekRegionPixels or its buffer cannot be had.
bool recognizeRegions(const SeekPicture& stPicture, const QList<QRect>& lstROIs,
                      const QList<Nivo::Templates::PicInfoPtr>& lstTemplates, RegionScorer pfnScore,
                      const void* pvParam, SeekOutcome& stOutcome);

// "[%.2f]" of the score, always with a point.
QString scoreText(double dScore);
// The identifiers of the winners joined by the separator, then scoreText of
// the lowest score: "A,B[0.66]"; "[1.00]" without regions. A winner outside
// the identifier list writes nothing for its region.
QString recognitionText(const QStringList& lstIDs, const SeekOutcome& stOutcome, const QString& strSeparator);

// ---- The recognition step's run ---------------------------------------------------

// What a recognition run needs from its config string and store: the picture
// (<SrcPicType>, <SrcPicID>), the regions (<ROIs>), the loaded templates with
// their identifiers (<Templates>), the output id (<Output>, 0 when not a
// number) and the separator (<SplitStr>).
struct SeekRun
{
    SeekPicture stPicture;
    QList<QRect> lstROIs;
    QList<Nivo::Templates::PicInfoPtr> lstTemplates; // held for the run
    QStringList lstIDs;
    int nOutputID = 0;
    QString strSeparator;
};

// Reads and checks everything before anything is touched; nothing is created
// in the store. Returns null when the run can go on, else its error text:
// gszErrConfigFormat for a negative output id, an input the store does not
// hold or without pixels, a region under 1 pixel wide or high, or regions
// without any template entry; gszErrLoadTemplate when a listed template does
// not load as an 8-bit indexed picture; gszErrMemory when the regions
// together cover more than gnMaxSeekRegionPixels. A <UseCUDA> 1 sets the GPU environment up, but the
// recognition always computes on the processor.
const char* prepareSeekRun(const QString& strConfig, StepDataHub* pcRAZ, SeekRun& stRun);

// Writes the result: the output value (created on first use) is named
// <OutputName> and its element 0 becomes recognitionText (added when it holds
// none; other elements stay).
void finishSeekRun(const QString& strConfig, StepDataHub* pcRAZ, const SeekRun& stRun, const SeekOutcome& stOutcome);

// A step's recognition of the prepared run with its own settings from the
// config string; false when its work memory cannot be had.
typedef bool (*SeekRecognise)(const QString& strConfig, const SeekRun& stRun, SeekOutcome& stOutcome);

// The recognition of a step class with static readParam(strConfig) and
// recognise(picture, regions, templates, param, outcome).
template <class StepArithm>
bool recogniseWith(const QString& strConfig, const SeekRun& stRun, SeekOutcome& stOutcome)
{
    return StepArithm::recognise(stRun.stPicture, stRun.lstROIs, stRun.lstTemplates,
                                 StepArithm::readParam(strConfig), stOutcome);
}

// The whole run of a recognition step: a null store gives "Invlid
// StepDataHub instance.", then prepareSeekRun, the recognition (gszErrMemory
// when it fails, nothing written) and finishSeekRun. Static texts only.
const char* runSeekStep(char* szConfigString, StepDataHub* pcRAZ, SeekRecognise pfnRecognise);

} // namespace StepKit

#endif
