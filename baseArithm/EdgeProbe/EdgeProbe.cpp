// Entry points of the border picture step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_EdgeProbe", "边界处理", "边界侦测", DlgConfig)
