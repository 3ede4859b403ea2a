// Entry points of the alignment step by a binary template.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_BinaryAlign", "配准", "基于二值匹配的配准", DlgConfig)
