// Entry points of the region search step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_RegionSeek", "区域处理", "查找区域", DlgConfig)
