// Entry points of the geometric transform step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_ImageWarp", "图像操作", "图像变换", DlgConfig)
