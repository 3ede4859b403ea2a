// Entry points of the back-projection step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BackMap", "图像操作", "图像反投影", DlgConfig)
