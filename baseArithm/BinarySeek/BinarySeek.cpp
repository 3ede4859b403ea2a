// Entry points of the binary pattern recognition step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BinarySeek", "模式匹配", "基于二值匹配的识别", DlgConfig)
