// Entry points of the binary pattern recognition step. Its dialog is named by
// its folder: the shared placeholder has the same header name.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BinarySeek", "模式匹配", "基于二值匹配的识别", DlgConfig)
