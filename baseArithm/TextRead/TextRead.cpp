// Entry points of the text reading step.

#include "UserImplement/dlgconfig.h"
#include "stepframe.h"

LUMORA_STEP_PLUGIN("Nivo_TextRead", "TextRead", "文字识别[Max 20 Instance]", DlgConfig)
