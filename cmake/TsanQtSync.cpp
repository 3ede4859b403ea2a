// Linked into every program of a thread-sanitizer build (lumora_program),
// which exports it so that it stands in front of Qt for every library.
//
// Qt 5 is not built with the thread sanitizer: its mutexes are futexes and
// atomics the sanitizer never sees, so every hand-over through a QMutex,
// QWaitCondition, QReadWriteLock, QSemaphore, a finished QThread or a
// posted event (queued signal, invokeMethod, deleteLater) would be reported
// as a race. The functions below wrap Qt's own and tell the sanitizer what
// they synchronise; they change nothing else. Qt's calls inside its own
// library are bound directly and stay invisible: those reports are the ones
// the suppression file cmake/tsan-suppressions.txt names.

#include <dlfcn.h>

#include <type_traits>

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

namespace {

// Qt's definition of a wrapped function (the next one after this program's).
template <typename Fn>
Fn realFunction(const char* pchMangled)
{
    void* pv = dlsym(RTLD_NEXT, pchMangled);
    if (!pv)
        pv = dlsym(RTLD_DEFAULT, pchMangled);
    return reinterpret_cast<Fn>(pv);
}

#define LUMO_REAL(type, mangled) static const auto real = realFunction<type>(mangled)

// Calls Qt's function; when it took the object (true, or nothing returned),
// acquires pvSync.
template <typename Fn, typename... Args>
auto callThenAcquire(void* pvSync, Fn real, Args... args)
{
    if constexpr (std::is_void_v<decltype(real(args...))>) {
        real(args...);
        __tsan_acquire(pvSync);
    } else {
        const bool bTaken = real(args...);
        if (bTaken)
            __tsan_acquire(pvSync);
        return bTaken;
    }
}

// Releases pvSync, then calls Qt's function.
template <typename Fn, typename... Args>
void releaseThenCall(void* pvSync, Fn real, Args... args)
{
    __tsan_release(pvSync);
    real(args...);
}

// A wait on a condition gives pvLock up and takes it back inside Qt.
template <typename Fn, typename... Args>
bool waitOn(void* pvLock, Fn real, Args... args)
{
    __tsan_release(pvLock);
    const bool bWoken = real(args...);
    __tsan_acquire(pvLock);
    return bWoken;
}

} // namespace

// Mutexes: QMutexLocker and QMutex call the out-of-line functions; a
// QBasicMutex's inline fast path is instrumented already and falls back to
// lockInternal/unlockInternal when it is contended. The sanitizer's sync
// object is the mutex's address, the same as its inline atomic.
void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    LUMO_REAL(void (*)(QMutex*), "_ZN6QMutex4lockEv");
    callThenAcquire(this, real, this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    LUMO_REAL(bool (*)(QMutex*, int), "_ZN6QMutex7tryLockEi");
    return callThenAcquire(this, real, this, timeout);
}

void QMutex::unlock() noexcept
{
    LUMO_REAL(void (*)(QMutex*), "_ZN6QMutex6unlockEv");
    releaseThenCall(this, real, this);
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    LUMO_REAL(void (*)(QBasicMutex*), "_ZN11QBasicMutex12lockInternalEv");
    callThenAcquire(this, real, this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    LUMO_REAL(bool (*)(QBasicMutex*, int), "_ZN11QBasicMutex12lockInternalEi");
    return callThenAcquire(this, real, this, timeout);
}

void QBasicMutex::unlockInternal() noexcept
{
    LUMO_REAL(void (*)(QBasicMutex*), "_ZN11QBasicMutex14unlockInternalEv");
    releaseThenCall(this, real, this);
}

// A wait gives the mutex up and takes it back inside Qt.
bool QWaitCondition::wait(QMutex* pMutex, QDeadlineTimer deadline)
{
    LUMO_REAL(bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer),
              "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return waitOn(pMutex, real, this, pMutex, deadline);
}

bool QWaitCondition::wait(QMutex* pMutex, unsigned long time)
{
    LUMO_REAL(bool (*)(QWaitCondition*, QMutex*, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    return waitOn(pMutex, real, this, pMutex, time);
}

bool QWaitCondition::wait(QReadWriteLock* pLock, QDeadlineTimer deadline)
{
    LUMO_REAL(bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer),
              "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    return waitOn(pLock, real, this, pLock, deadline);
}

bool QWaitCondition::wait(QReadWriteLock* pLock, unsigned long time)
{
    LUMO_REAL(bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long),
              "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    return waitOn(pLock, real, this, pLock, time);
}

// Read-write locks: readers are treated like writers (a little more order
// than there is, never less).
void QReadWriteLock::lockForRead()
{
    LUMO_REAL(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock11lockForReadEv");
    callThenAcquire(this, real, this);
}

bool QReadWriteLock::tryLockForRead()
{
    LUMO_REAL(bool (*)(QReadWriteLock*), "_ZN14QReadWriteLock14tryLockForReadEv");
    return callThenAcquire(this, real, this);
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    LUMO_REAL(bool (*)(QReadWriteLock*, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    return callThenAcquire(this, real, this, timeout);
}

void QReadWriteLock::lockForWrite()
{
    LUMO_REAL(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock12lockForWriteEv");
    callThenAcquire(this, real, this);
}

bool QReadWriteLock::tryLockForWrite()
{
    LUMO_REAL(bool (*)(QReadWriteLock*), "_ZN14QReadWriteLock15tryLockForWriteEv");
    return callThenAcquire(this, real, this);
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    LUMO_REAL(bool (*)(QReadWriteLock*, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    return callThenAcquire(this, real, this, timeout);
}

void QReadWriteLock::unlock()
{
    LUMO_REAL(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock6unlockEv");
    releaseThenCall(this, real, this);
}

// Semaphores: what is written before a release is seen after an acquire.
void QSemaphore::acquire(int n)
{
    LUMO_REAL(void (*)(QSemaphore*, int), "_ZN10QSemaphore7acquireEi");
    callThenAcquire(this, real, this, n);
}

bool QSemaphore::tryAcquire(int n)
{
    LUMO_REAL(bool (*)(QSemaphore*, int), "_ZN10QSemaphore10tryAcquireEi");
    return callThenAcquire(this, real, this, n);
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    LUMO_REAL(bool (*)(QSemaphore*, int, int), "_ZN10QSemaphore10tryAcquireEii");
    return callThenAcquire(this, real, this, n, timeout);
}

void QSemaphore::release(int n)
{
    LUMO_REAL(void (*)(QSemaphore*, int), "_ZN10QSemaphore7releaseEi");
    releaseThenCall(this, real, this, n);
}

// Threads: Qt's threads are detached, so their end is no join the sanitizer
// sees. The thread releases its QThread when finished() is emitted (after
// run() returned, in the thread); wait() and isFinished() acquire it.
void QThread::start(Priority priority)
{
    LUMO_REAL(void (*)(QThread*, Priority), "_ZN7QThread5startENS_8PriorityE");
    static const char* const s_pchHooked = "_lumoTsanEndHooked";
    if (!property(s_pchHooked).isValid()) {
        setProperty(s_pchHooked, true);
        QThread* pcThread = this;
        QObject::connect(this, &QThread::finished, this, [pcThread] { __tsan_release(pcThread); },
                         Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    LUMO_REAL(bool (*)(QThread*, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    return callThenAcquire(this, real, this, deadline);
}

bool QThread::wait(unsigned long time)
{
    LUMO_REAL(bool (*)(QThread*, unsigned long), "_ZN7QThread4waitEm");
    return callThenAcquire(this, real, this, time);
}

bool QThread::isFinished() const
{
    LUMO_REAL(bool (*)(const QThread*), "_ZNK7QThread10isFinishedEv");
    return callThenAcquire(const_cast<QThread*>(this), real, this);
}

// Posted events (queued signals, invokeMethod, deleteLater, postEvent):
// Qt queues an event under its own mutex and wakes the receiving thread. A
// call that may post releases one sync object before it goes into Qt, and
// again when Qt wakes the receiving glib main context (a call from Qt into
// glib, so it comes here), which is after the event was queued; a thread
// acquires it before it delivers a posted event (Qt's event-notify hook).
// One object for all threads orders a little more than Qt does, never less.
// A blocking queued call also sees what the slot wrote before it returns.
namespace {

char s_chPosted;
char s_chBlockingDone;

void releasePosted() { __tsan_release(&s_chPosted); }

extern "C" void AnnotateIgnoreReadsBegin(const char* pchFile, int nLine);
extern "C" void AnnotateIgnoreReadsEnd(const char* pchFile, int nLine);

bool acquirePostedEvent(void** ppvData)
{
    // The event may come from another thread: read its type unseen.
    const QEvent* pEvent = static_cast<const QEvent*>(ppvData[1]);
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const int nType = pEvent ? int(pEvent->type()) : 0;
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    if (nType == QEvent::MetaCall || nType == QEvent::DeferredDelete || nType >= QEvent::User)
        __tsan_acquire(&s_chPosted);
    return false;
}

[[maybe_unused]] const bool s_bHooked = QInternal::registerCallback(QInternal::EventNotifyCallback, acquirePostedEvent);

// The slot of a blocking call, wrapped: it releases when the slot returned.
class BlockingSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit BlockingSlot(QtPrivate::QSlotObjectBase* pcSlot) : QSlotObjectBase(&impl), m_pcSlot(pcSlot) {}

private:
    static void impl(int nWhich, QSlotObjectBase* pcThis, QObject* pcReceiver, void** ppvArgs, bool* pbRet)
    {
        BlockingSlot* pcSelf = static_cast<BlockingSlot*>(pcThis);
        switch (nWhich) {
        case Destroy:
            // The caller may drop the last reference inside Qt, before
            // invokeMethodImpl returns.
            __tsan_acquire(&s_chBlockingDone);
            pcSelf->m_pcSlot->destroyIfLastRef();
            delete pcSelf;
            break;
        case Call:
            pcSelf->m_pcSlot->call(pcReceiver, ppvArgs);
            __tsan_release(&s_chBlockingDone);
            break;
        default:
            *pbRet = false;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* m_pcSlot;
};

} // namespace

bool QMetaObject::invokeMethodImpl(QObject* pcObject, QtPrivate::QSlotObjectBase* pcSlot, Qt::ConnectionType type,
                                   void* pvRet)
{
    LUMO_REAL(bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*),
              "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (type != Qt::BlockingQueuedConnection || !pcSlot) {
        releasePosted();
        return real(pcObject, pcSlot, type, pvRet);
    }
    BlockingSlot* pcWrapped = new BlockingSlot(pcSlot);
    releasePosted();
    const bool bCalled = real(pcObject, pcWrapped, type, pvRet);
    __tsan_acquire(&s_chBlockingDone);
    return bCalled;
}

bool QMetaObject::invokeMethod(QObject* pcObject, const char* pchMember, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument val0, QGenericArgument val1,
                               QGenericArgument val2, QGenericArgument val3, QGenericArgument val4,
                               QGenericArgument val5, QGenericArgument val6, QGenericArgument val7,
                               QGenericArgument val8, QGenericArgument val9)
{
    LUMO_REAL(bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                       QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                       QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument),
              "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument"
              "16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    releasePosted();
    return real(pcObject, pchMember, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
}

void QMetaObject::activate(QObject* pcSender, int nSignal, void** ppvArgs)
{
    LUMO_REAL(void (*)(QObject*, int, void**), "_ZN11QMetaObject8activateEP7QObjectiPPv");
    releasePosted();
    real(pcSender, nSignal, ppvArgs);
}

void QMetaObject::activate(QObject* pcSender, const QMetaObject* pcMeta, int nLocalSignal, void** ppvArgs)
{
    LUMO_REAL(void (*)(QObject*, const QMetaObject*, int, void**), "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    releasePosted();
    real(pcSender, pcMeta, nLocalSignal, ppvArgs);
}

void QMetaObject::activate(QObject* pcSender, int nSignalOffset, int nLocalSignal, void** ppvArgs)
{
    LUMO_REAL(void (*)(QObject*, int, int, void**), "_ZN11QMetaObject8activateEP7QObjectiiPPv");
    releasePosted();
    real(pcSender, nSignalOffset, nLocalSignal, ppvArgs);
}

void QCoreApplication::postEvent(QObject* pcReceiver, QEvent* pcEvent, int nPriority)
{
    LUMO_REAL(void (*)(QObject*, QEvent*, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    releasePosted();
    real(pcReceiver, pcEvent, nPriority);
}

void QObject::deleteLater()
{
    LUMO_REAL(void (*)(QObject*), "_ZN7QObject11deleteLaterEv");
    releasePosted();
    real(this);
}

extern "C" void g_main_context_wakeup(void* pContext)
{
    LUMO_REAL(void (*)(void*), "g_main_context_wakeup");
    releasePosted();
    real(pContext);
}
