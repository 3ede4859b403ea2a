// Entry points of the alignment step by a straight border.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_EdgeAlign", "配准", "基于边界的配准", DlgConfig)
