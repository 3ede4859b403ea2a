// Entry points of the alignment step by a gray or colour template.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_GrayAlign", "配准", "基于匹配的配准", DlgConfig)
