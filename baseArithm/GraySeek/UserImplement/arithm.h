#ifndef GRAYSEEK_ARITHM_H
#define GRAYSEEK_ARITHM_H

#include <QList>
#include <QRect>
#include <QString>

#include "recognition.h"

namespace GraySeek {

// The recognition of the gray pattern step: each region of a picture is
// searched for every gray template by normalised correlation, coarse to fine.
class Arithm
{
public:
    // <MatchParam> "acceleration,tolerance" (both 0 when incomplete).
    static StepKit::CorrelationMatchParam readParam(const QString& strConfig);

    // Best correlation (0..1) of the template in one region cut-out; 0 for a
    // template larger than the region. Always on the processor.
    static float score(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                       const Nivo::Templates::PicInfo& stTemplate, const StepKit::CorrelationMatchParam& stParam);

    // The run core (also for a dialog's preview): every region against every
    // template, as StepKit::recognizeRegions. The templates are only read, so
    // runs on several threads may share one template record.
    static bool recognise(const StepKit::SeekPicture& stPicture, const QList<QRect>& lstROIs,
                          const QList<Nivo::Templates::PicInfoPtr>& lstTemplates,
                          const StepKit::CorrelationMatchParam& stParam, StepKit::SeekOutcome& stOutcome);
};

} // namespace GraySeek

#endif
