#ifndef MUTEX_H
#define MUTEX_H

#include <pthread.h>

#include "StepDataExport.h"

// Plain, non-recursive lock over one POSIX mutex.
class STEPDATAHUB_EXPORT Mutex
{
public:
    Mutex();
    ~Mutex();

    // Both return the POSIX result (0 on success).
    int lock();
    int unlock();

private:
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    pthread_mutex_t m_lock;
};

#endif
