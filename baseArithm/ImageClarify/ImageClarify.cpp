// Entry points of the denoise and enhance step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_ImageClarify", "图像操作", "图像增强/去噪", DlgConfig)
