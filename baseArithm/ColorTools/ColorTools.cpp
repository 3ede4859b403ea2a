// Entry points of the colour image step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_ColorTools", "图像操作", "RGB色彩处理", DlgConfig)
