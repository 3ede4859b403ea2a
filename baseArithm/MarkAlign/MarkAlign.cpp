// Entry points of the alignment step by one or two marks.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_MarkAlign", "配准", "基于点的配准", DlgConfig)
