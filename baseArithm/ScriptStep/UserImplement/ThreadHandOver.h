#ifndef THREADHANDOVER_H
#define THREADHANDOVER_H

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

// Serial ports and sockets watch their descriptors with socket notifiers,
// which need an event dispatcher in their thread. A thread not started by
// QThread (a plain thread that runs a task) has none until an event loop is
// made in it: one is made before a port or socket is created in the thread
// or moved to it. It is never run: the ports and sockets are used by their
// blocking waits only.
inline void ensureEventDispatcher()
{
    if (QThread::currentThread()->eventDispatcher() == nullptr && QCoreApplication::instance() != nullptr)
        QEventLoop cLoop;
}

#endif
