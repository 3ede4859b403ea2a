// Entry points of the gray image processing step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_ToneTools", "图像操作", "灰度图像处理", DlgConfig)
