#include "stepframe.h"

#include "dlgconfig.h"
#include "UserImplement.h"

LUMORA_STEP_PLUGIN("Nivo_KitProbe", "测试工具", "框架探针", DlgConfig)

// For the tests only: the size of the return buffer and the number of runs.
LUMORA_STEP_EXPORT int kitProbeBuffLen()
{
    return StepFrame::returnBufferSize();
}

LUMORA_STEP_EXPORT int kitProbeRuns()
{
    return probeRunCount();
}
