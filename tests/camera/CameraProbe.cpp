// Camera objects made by another library than the facade's.

#include "CCDWebCam.h"

#define PROBE_API extern "C" __attribute__((visibility("default")))

PROBE_API void* probeCreateCamera()
{
    // Ownership passes to the caller, which must free the object through probeDestroyCamera on the
    // same pointer.
    return new CCDWebCam;
}

PROBE_API bool probeConnect(void* pCamera)
{
    return static_cast<CCDWebCam*>(pCamera)->connect(0, CCDIF::PixelFormat_Gray8);
}

PROBE_API bool probeStartAndGrab(void* pCamera)
{
    CCDWebCam* pcCamera = static_cast<CCDWebCam*>(pCamera);
    // The wait for a new image, 2000 at most, runs only if start succeeded.
    return pcCamera->start() && pcCamera->waitNewImage(2000);
}

PROBE_API void probeDestroyCamera(void* pCamera)
{
    delete static_cast<CCDWebCam*>(pCamera);
}
