// Entry points of the minimum-area rotated box step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BoundBox", "区域处理", "计算最小外包框", DlgConfig)
