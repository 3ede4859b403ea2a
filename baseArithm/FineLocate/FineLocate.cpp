// Entry points of the precise positioning step. Its dialog is named by its
// folder: the shared placeholder has the same header name.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_FineLocate", "模式匹配", "精确匹配", DlgConfig)
