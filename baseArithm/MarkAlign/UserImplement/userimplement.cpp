// The step's run: finds the input (and the output of <DstType> 1) in the
// store and aligns the picture by its marks in place or a copy of it in the
// output.

#include <new>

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
    const StepKit::StorePicture stInput = StepKit::findPictureItem(pcRAZ, strConfig, "SrcPicType", "SrcPicID");
    if (!stInput.hasPixels())
        return StepKit::gszErrConfigFormat;
    StepKit::StorePicture stTarget;
    if (!StepKit::findDstTarget(pcRAZ, strConfig, stInput, stTarget))
        return StepKit::gszErrDstFormat;

    const Arithm::Params stParams = Arithm::readParams(strConfig);
    if (!stParams.withinLimits())
        return StepKit::gszErrConfigFormat;

    // Every call but the one-mark gray one takes the GPU flag: without a
    // usable GPU nothing is copied or moved then. The one-mark gray call runs
    // on the processor whatever the flag.
    const StepKit::GpuGate cGpu(strConfig);
    if (stParams.usesGpuFlag(stInput.isColour()) && !cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());

    try
    {
        StepKit::copyToTarget(stInput, stTarget);
        // No mark found leaves the picture as it is: a result, not an error.
        Arithm::align(stTarget.pixels(), stTarget.width(), stTarget.height(), stTarget.isColour(), stParams);
    }
    catch (const std::bad_alloc&)
    {
        return StepKit::gszErrMemory;
    }
    return gszBlank;
}
