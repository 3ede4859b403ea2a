// Entry points of the gray pattern recognition step. Its dialog is named by
// its folder: the shared placeholder has the same header name.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_GraySeek", "模式匹配", "基于相关性的识别", DlgConfig)
