// The step's run: finds the input (and the output of <DstType> 1) in the
// store, loads the template and aligns the picture in place or a copy of it
// in the output.

#include <new>

#include <QString>

#include "StepDataHub.h"
#include "TemplateCache.h"
#include "arithm.h"
#include "dsttarget.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

const char s_szErrLoadTemplate[] = "Load template file failed.";
const char s_szErrTemplateFormat[] = "Format of template and source are mismatch.";

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // Inputs and outputs are looked up, never created.
    const StepKit::StorePicture stInput = StepKit::findPictureItem(pcRAZ, strConfig, "SrcPicType", "SrcPicID");
    if (!stInput.hasPixels())
        return StepKit::gszErrConfigFormat;

    const Nivo::Templates::TemplateInfo stTmpl = Nivo::Templates::requestTemplateInfo(
        StepKit::item(strConfig, "TmplFilePath"), Arithm::templateBits(stInput.isColour()));
    if (!stTmpl.m_bValid || stTmpl.m_puchData == nullptr || stTmpl.m_nWidth < 1 || stTmpl.m_nHeight < 1)
        return s_szErrLoadTemplate;

    StepKit::StorePicture stTarget;
    if (!StepKit::findDstTarget(pcRAZ, strConfig, stInput, stTarget))
        return StepKit::gszErrDstFormat;

    const Arithm::Params stParams = Arithm::readParams(strConfig);
    if (!StepKit::regionWithinLimits(stParams.stSearch.w, stParams.stSearch.h))
        return StepKit::gszErrConfigFormat;

    // The search and the warp take the GPU flag: without a usable GPU nothing
    // is copied or warped.
    const StepKit::GpuGate cGpu(strConfig);
    if (!cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());

    if (stTmpl.m_nBits != Arithm::templateBits(stInput.isColour()))
        return s_szErrTemplateFormat;

    try
    {
        StepKit::copyToTarget(stInput, stTarget);
        // A template that does not fit the search area, or is not found,
        // leaves the picture as it is: that is a result, not an error.
        Arithm::align(stTarget.pixels(), stTarget.width(), stTarget.height(), stTarget.isColour(), stTmpl.m_puchData,
                      stTmpl.m_nWidth, stTmpl.m_nHeight, stParams);
    }
    catch (const std::bad_alloc&)
    {
        return StepKit::gszErrMemory;
    }
    return gszBlank;
}
