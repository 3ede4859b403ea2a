// Entry points of the label operations step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_LabelOps", "区域处理", "基本算法", DlgConfig)
