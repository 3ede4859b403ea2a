#ifndef CAMERADRIVERSHARE_H
#define CAMERADRIVERSHARE_H

#include "CameraExport.h"

// One reference count of the driver's camera 0 for the whole process: the
// first user opens it (camera_init), the last one releases it (camera_free).
// Each camera library builds in its own hidden copy of the camera classes,
// but exports these three functions; where libSensorGate and libWebcamFeed
// (or a program that builds the camera classes in and exports them) are
// loaded together, every call binds to the first copy, and with it to one
// count. Only functions are shared, no data symbols.
extern "C" {

// 0 when the camera is open for one more user, else camera_init's failure
// (1 to 5); the driver is called only for the first user.
LUMO_CAMERA_SHARED int lumoraCameraDriverAcquire(void);
// One user less; the last one releases the camera. Without users nothing.
LUMO_CAMERA_SHARED void lumoraCameraDriverRelease(void);
LUMO_CAMERA_SHARED int lumoraCameraDriverUsers(void);
}

#endif
