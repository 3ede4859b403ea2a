#ifndef PLUGINDIALOGRUN_H
#define PLUGINDIALOGRUN_H

// A step dialog through a built plug-in's exported showConfigWindow
// (runPluginDialog, ConfigWindowRun.h). Prompts inside the plug-in cannot be
// answered by the recorder: drive the dialog so that none is asked.

#include "ConfigWindowRun.h"

#endif
