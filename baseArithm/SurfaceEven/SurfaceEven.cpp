// Entry points of the surface evenness step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_SurfaceEven", "外观检测", "表面均一性", DlgConfig)
