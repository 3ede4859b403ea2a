// Entry points of the contour-template locating step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_ShapeLocate", "模式匹配", "模板查找", DlgConfig)
