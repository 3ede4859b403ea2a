#ifndef PROGRAMDIR_H
#define PROGRAMDIR_H

#include <QString>

// Folder of the running program, where the plug-in folders lie. Works before
// any application object exists and without a display.
QString programDir();

#endif
