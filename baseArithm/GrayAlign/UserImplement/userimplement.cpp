// The step's run: finds the input (and the output of <DstType> 1) in the
// store, loads the template and aligns the picture in place or a copy of it
// in the output.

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
    StepKit::StorePicture stInput;
    if (const char* pchError = StepKit::findInput(pcRAZ, strConfig, stInput))
        return pchError;

    // The record is held to the end of the run, also when the file changes.
    const int nBits = Arithm::templateBits(stInput.isColour());
    const Nivo::Templates::TemplateInfo stTmpl =
        Nivo::Templates::requestTemplateInfo(StepKit::item(strConfig, "TmplFilePath"), nBits);
    if (!stTmpl.m_bValid || stTmpl.m_puchData == nullptr || stTmpl.m_nWidth < 1 || stTmpl.m_nHeight < 1)
        return s_szErrLoadTemplate;

    StepKit::StorePicture stTarget;
    if (!StepKit::findDstTarget(pcRAZ, strConfig, stInput, stTarget))
        return StepKit::gszErrDstFormat;

    const Arithm::Params stParams = Arithm::readParams(strConfig);
    if (!StepKit::regionWithinLimits(stParams.stSearch))
        return StepKit::gszErrConfigFormat;

    // The search and the warp take the GPU flag: without a usable GPU nothing
    // is copied or warped.
    if (const char* pchError = StepKit::gpuRefusal(StepKit::GpuGate(strConfig)))
        return pchError;

    if (stTmpl.m_nBits != nBits)
        return s_szErrTemplateFormat;

    // A template that does not fit the search area, or is not found, leaves
    // the picture as it is: a result, not an error.
    return StepKit::alignTarget(stInput, stTarget, [&](const StepKit::StorePicture& t) {
        Arithm::align(t.pixels(), t.width(), t.height(), t.isColour(), stTmpl.m_puchData, stTmpl.m_nWidth,
                      stTmpl.m_nHeight, stParams);
    });
}
