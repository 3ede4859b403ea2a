/*
 * Each method forwards directly to the matching POSIX mutex call, using default attributes.
 */
#include "Mutex.h"

Mutex::Mutex()
{
    pthread_mutex_init(&m_lock, nullptr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_lock);
}

int Mutex::lock()
{
    return pthread_mutex_lock(&m_lock);
}

int Mutex::unlock()
{
    return pthread_mutex_unlock(&m_lock);
}
