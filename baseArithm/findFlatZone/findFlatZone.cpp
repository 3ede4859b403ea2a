// Entry points of the smooth-area step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_findFlatZone", "图像操作", "查找光滑区域", DlgConfig)
