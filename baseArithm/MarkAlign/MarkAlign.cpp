// Entry points of the alignment step by a one or two marks.

#include "dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_MarkAlign", "配准", "基于点的配准", DlgConfig)
