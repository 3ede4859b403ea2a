// Entry points of the crack and scratch step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_FissureScan", "外观检测", "裂(划)痕检测", DlgConfig)
