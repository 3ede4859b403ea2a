// Entry points of the back-projection step. Its dialog is named by its
// folder: the shared placeholder has the same header name.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BackMap", "图像操作", "图像反投影", DlgConfig)
