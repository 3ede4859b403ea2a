/*
 * A counting semaphore built on one POSIX mutex and one condition variable. request takes a unit,
 * waiting with or without a deadline; release returns a unit and wakes a waiter. Both hold the
 * mutex for the whole count update.
 */
#include "Resource.h"

#include <cerrno>
#include <ctime>

Resource::Resource(int nMaxResourceCount)
    : m_nMaxResourceCount(nMaxResourceCount), m_nCurResourceCount(nMaxResourceCount)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // The condition waits on the monotonic clock, which matches the deadline computed in request,
    // so changing the wall clock neither stretches nor cuts a wait.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
    pthread_mutex_init(&mutex, nullptr);
}

Resource::~Resource()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&mutex);
}

bool Resource::request(int nTimeOutMS)
{
    pthread_mutex_lock(&mutex);
    if (nTimeOutMS < 0) {
        while (m_nCurResourceCount <= 0)
            pthread_cond_wait(&m_cond, &mutex);
    } else if (m_nCurResourceCount <= 0) {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // Example: 1500 ms with now at 7 s and 700000000 ns gives 8 s and 1200000000 ns, which the
        // carry below turns into 9 s and 200000000 ns.
        deadline.tv_sec += nTimeOutMS / 1000;
        deadline.tv_nsec += static_cast<long>(nTimeOutMS % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        // Spurious wake-ups and units taken by another waiter go back to
        // waiting; only the deadline ends the request.
        while (m_nCurResourceCount <= 0) {
            if (pthread_cond_timedwait(&m_cond, &mutex, &deadline) == ETIMEDOUT)
                break;
        }
    }
    // After a time-out, a unit freed at the last moment is still taken; otherwise the request
    // returns false.
    const bool bTaken = m_nCurResourceCount > 0;
    if (bTaken)
        --m_nCurResourceCount;
    pthread_mutex_unlock(&mutex);
    return bTaken;
}

int Resource::release()
{
    pthread_mutex_lock(&mutex);
    const int nBefore = m_nCurResourceCount;
    if (nBefore < m_nMaxResourceCount)
        m_nCurResourceCount = nBefore + 1;
    pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&mutex);
    return nBefore;
}
