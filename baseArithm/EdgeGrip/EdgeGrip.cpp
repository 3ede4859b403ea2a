// Entry points of the border grasping step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_EdgeGrip", "边界处理", "抓边", DlgConfig)
