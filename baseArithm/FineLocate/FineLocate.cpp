// Entry points of the precise positioning step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_FineLocate", "模式匹配", "精确匹配", DlgConfig)
