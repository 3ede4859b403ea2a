// The step's run: the regions of the input picture recognised against the
// binary templates; the winners' identifiers and the lowest winning score
// become element 0 of the output strings value.

#include "arithm.h"
#include "recognition.h"
#include "stepframe.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    return StepKit::runSeekStep(szConfigString, pcRAZ, &StepKit::recogniseWith<BinarySeek::Arithm>);
}
