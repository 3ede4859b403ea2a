// Entry points of the gray pattern recognition step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_GraySeek", "模式匹配", "基于相关性的识别", DlgConfig)
