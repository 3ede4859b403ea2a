#ifndef RESOURCE_H
#define RESOURCE_H

#include <pthread.h>

#include "StepDataExport.h"

// Counting semaphore with a time-out in milliseconds. It starts full.
class STEPDATAHUB_EXPORT Resource
{
public:
    explicit Resource(int nMaxResourceCount);
    ~Resource();

    // Takes one unit. A negative time-out waits without limit; otherwise the
    // request waits until the deadline (monotonic clock) for a free unit.
    bool request(int nTimeOutMS);
    // Gives one unit back (never above the maximum), wakes one waiter and
    // returns the number of free units before the call.
    int release();

private:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    pthread_cond_t m_cond;
    pthread_mutex_t mutex;
    int m_nMaxResourceCount;
    int m_nCurResourceCount;
};

#endif
