/*
 * Counts camera users under one mutex, so camera_init runs only when the count leaves zero and
 * camera_free only when it returns to zero.
 */
#include "CameraDriverShare.h"

#include <QMutex>
#include <QMutexLocker>

#include "corvex.h"

namespace
{

QBasicMutex s_cDriverMutex;
int s_nDriverUsers = 0;

} // namespace

int lumoraCameraDriverAcquire(void)
{
    QMutexLocker cLock(&s_cDriverMutex);
    if (s_nDriverUsers == 0)
    {
        const int nResult = camera_init(0, 0);
        // A failed first init leaves the count at zero, so the next acquire calls camera_init
        // again; any other result counts as success.
        if (nResult >= 1 && nResult <= 5)
            return nResult;
    }
    ++s_nDriverUsers;
    return 0;
}

void lumoraCameraDriverRelease(void)
{
    QMutexLocker cLock(&s_cDriverMutex);
    if (s_nDriverUsers <= 0)
        return;
    if (--s_nDriverUsers == 0)
        camera_free(0);
}

int lumoraCameraDriverUsers(void)
{
    QMutexLocker cLock(&s_cDriverMutex);
    return s_nDriverUsers;
}
