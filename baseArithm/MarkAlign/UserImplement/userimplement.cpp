// The step's run: finds the input (and the output of <DstType> 1) in the
// store and aligns the picture by its marks in place or a copy of it in the
// output.

#include <QString>

#include "StepDataHub.h"
#include "arithm.h"
#include "dsttarget.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // Inputs and outputs are looked up, never created.
    StepKit::StorePicture stInput;
    StepKit::StorePicture stTarget;
    if (const char* pchError = StepKit::findInputAndTarget(pcRAZ, strConfig, stInput, stTarget))
        return pchError;

    const Arithm::Params stParams = Arithm::readParams(strConfig);
    if (!stParams.withinLimits())
        return StepKit::gszErrConfigFormat;

    // Every call but the one-mark gray one takes the GPU flag: without a
    // usable GPU nothing is copied or moved then. The one-mark gray call runs
    // on the processor whatever the flag.
    const StepKit::GpuGate cGpu(strConfig);
    if (stParams.usesGpuFlag(stInput.isColour()))
        if (const char* pchError = StepKit::gpuRefusal(cGpu))
            return pchError;

    // No mark found leaves the picture as it is: a result, not an error.
    return StepKit::alignTarget(stInput, stTarget, [&](const StepKit::StorePicture& t) {
        Arithm::align(t.pixels(), t.width(), t.height(), t.isColour(), stParams);
    });
}
