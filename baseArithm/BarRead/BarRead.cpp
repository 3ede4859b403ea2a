// Entry points of the bar-code reading step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BarRead", "条码", "普通一维/二维条码", DlgConfig)
