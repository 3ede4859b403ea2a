// Entry points of the Data Matrix reading step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_DmCodeRead", "条码", "DPM工业二维码", DlgConfig)
