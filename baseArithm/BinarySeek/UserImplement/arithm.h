#ifndef BINARYSEEK_ARITHM_H
#define BINARYSEEK_ARITHM_H

#include <QList>
#include <QRect>
#include <QString>

#include "recognition.h"

namespace BinarySeek {

// The recognition of the binary pattern step: each region of a picture is
// made two-valued and compared with two-valued templates (non-zero = object).
class Arithm
{
public:
    // <Arithm>: 0 binary overlap, 1 the region contains the template, any
    // other value the template contains the region.
    enum Method
    {
        METHOD_MONO_MATCH = 0,
        METHOD_SOURCE_CONTAINS = 1,
        METHOD_TEMPLATE_CONTAINS = 2
    };

    struct Param
    {
        StepKit::BinaryMatchParam stMatch; // <MatchParam>, acceleration 0 by default
        int nMethod = METHOD_MONO_MATCH;
    };

    // <MatchParam> and <Arithm> of a config string.
    static Param readParam(const QString& strConfig);

    // Score of one template against one region cut-out (0..1), always on the
    // processor.
    static float score(const unsigned char* puchRegion, int nWidth, int nHeight, bool bGray,
                       const Nivo::Templates::PicInfo& stTemplate, const Param& stParam);

    // The run core (also for a dialog's preview): every region against every
    // template, as StepKit::recognizeRegions. Safe from several threads.
    static bool recognise(const StepKit::SeekPicture& stPicture, const QList<QRect>& lstROIs,
                          const QList<Nivo::Templates::PicInfoPtr>& lstTemplates, const Param& stParam,
                          StepKit::SeekOutcome& stOutcome);
};

} // namespace BinarySeek

#endif
