// The step's run: the regions of the input picture recognised against the
// binary templates; the winners' identifiers and the lowest winning score
// become element 0 of the output strings value.

#include "arithm.h"
#include "recognition.h"
#include "stepframe.h"

namespace {

bool recogniseRun(const QString& strConfig, const StepKit::SeekRun& stRun, StepKit::SeekOutcome& stOutcome)
{
    return BinarySeek::Arithm::recognise(stRun.stPicture, stRun.lstROIs, stRun.lstTemplates,
                                         BinarySeek::Arithm::readParam(strConfig), stOutcome);
}

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    return StepKit::runSeekStep(szConfigString, pcRAZ, &recogniseRun);
}
