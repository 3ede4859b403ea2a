// The step's run: finds the input in the store, loads the binary template
// and aligns the input in place.

#include <QString>

#include "StepDataHub.h"
#include "TemplateCache.h"
#include "arithm.h"
#include "dsttarget.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

const char s_szErrLoadTemplate[] =
    "Load template file failed, bad format(only 8bit supported) or file is not exists.";

} // namespace

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The input is looked up, never created; it is aligned in place.
    StepKit::StorePicture stInput;
    if (const char* pchError = StepKit::findInput(pcRAZ, strConfig, stInput))
        return pchError;

    const Nivo::Templates::TemplateInfo stTmpl =
        Nivo::Templates::requestTemplateInfo(StepKit::item(strConfig, "TmplFilePath"));
    if (!stTmpl.m_bValid || stTmpl.m_puchData == nullptr || stTmpl.m_nWidth < 1 || stTmpl.m_nHeight < 1)
        return s_szErrLoadTemplate;

    const Arithm::Params stParams = Arithm::readParams(strConfig);
    if (!StepKit::regionWithinLimits(stParams.stRegion))
        return StepKit::gszErrConfigFormat;

    // The colour conversion and the warp take the GPU flag: without a usable
    // GPU the picture is left alone.
    if (const char* pchError = StepKit::gpuRefusal(StepKit::GpuGate(strConfig)))
        return pchError;

    // A template not found leaves the picture as it is: a result, not an error.
    return StepKit::alignTarget(stInput, stInput, [&](const StepKit::StorePicture& t) {
        Arithm::align(t.pixels(), t.width(), t.height(), t.isColour(), stTmpl.m_puchData, stTmpl.m_nWidth,
                      stTmpl.m_nHeight, stParams);
    });
}
