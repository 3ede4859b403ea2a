// Entry points of the alignment step by a straight border. Its dialog is
// named by its folder: the shared placeholder has the same header name.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_EdgeAlign", "配准", "基于边界的配准", DlgConfig)
