// Entry points of the new image step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BlankImage", "图像操作", "新增图像", DlgConfig)
