/*
 * Runs the image-processing engine's calls on one thread of their own. It offers a started project
 * run, a single run that collects the engine's messages, a stop, and saving a snapshot of the main
 * camera. callInEngine hands each piece of work to a context object that lives on that thread. It
 * blocks until the work is done and holds a mutex, so one call runs at a time. Errors are kept per
 * calling thread and also as a shared last error, and getLastError prefers the caller's own.
 * shutdown stops all tasks on the engine thread, then ends the thread.
 */
#include "LumoraCaller.h"

#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QVector>

#include "SensorGateInterface.h"
#include "lumoraengine.h"

namespace
{

// Fixed error texts for failures where neither the engine nor the facade gives one.
const char* const s_pchFileNotExists = "File is not exists.";
const char* const s_pchStartFailed = "start ccd failed.";
const char* const s_pchGetImageFailed = "Get image failed.";
const char* const s_pchCreateDirFailed = "Create directory failed.";
const char* const s_pchBadFormat = "Bad iamge format(only support gray or DIB).";
const char* const s_pchSaveFailed = "Save file failed.";

// A message of the engine is at most this long with its terminator.
const int s_nMsgBuffLen = 10240;

// The engine's thread: nothing but an event loop.
class EngineThread : public QThread
{
public:
    EngineThread()
    {
        setObjectName(QStringLiteral("LumoraEngine"));
    }

protected:
    void run() override
    {
        // exec keeps the thread alive to run the work queued to m_pcContext until quit is called.
        exec();
    }
};

// Drains one message queue of the engine into strOutput.
void drainQueue(int (LumoraEngine::*pfnTake)(char*, int), const char* pchOpen, const char* pchClose,
                QString& strOutput)
{
    LumoraEngine* pcEngine = LumoraEngine::getInstance();
    QByteArray baBuff(s_nMsgBuffLen, '\0');
    for (;;)
    {
        // Cleared so that a call which writes nothing appends an empty message, not the previous
        // one.
        baBuff[0] = '\0';
        // A negative result stops without appending; zero appends this message and stops; a
        // positive result appends it and asks again. E.g. results 1 then 0 give two wrapped
        // messages.
        const int r = (pcEngine->*pfnTake)(baBuff.data(), s_nMsgBuffLen);
        if (r < 0)
            break;
        strOutput += QLatin1String(pchOpen);
        strOutput += QString::fromLocal8Bit(baBuff.constData());
        strOutput += QLatin1String(pchClose);
        if (r == 0)
            break;
    }
}

// The facade's last error, or strDefault when it has none.
QString facadeError(const char* pchDefault)
{
    const char* pchError = SensorGateInterface::getInstance()->getLastError();
    // A null and an empty error text both give the default.
    const QString strError = pchError != nullptr ? QString::fromUtf8(pchError) : QString();
    return strError.isEmpty() ? QString::fromLatin1(pchDefault) : strError;
}

} // namespace

QAtomicPointer<LumoraCaller> LumoraCaller::s_pcThis;
QMutex LumoraCaller::s_cMutexForThis;

LumoraCaller* LumoraCaller::getInstance()
{
    // The fast path reads without the lock. The second read under the lock keeps two threads from
    // both creating the object. The acquire and release pair makes the finished object visible to
    // readers.
    LumoraCaller* pcThis = s_pcThis.loadAcquire();
    if (pcThis != nullptr)
        return pcThis;
    QMutexLocker cLock(&s_cMutexForThis);
    pcThis = s_pcThis.loadAcquire();
    if (pcThis == nullptr)
    {
        pcThis = new LumoraCaller;
        s_pcThis.storeRelease(pcThis);
    }
    return pcThis;
}

LumoraCaller::LumoraCaller()
    : m_pcThread(new EngineThread)
    , m_pcContext(new QObject)
{
    // Moved before the thread starts, so every call queued to the context runs on the engine
    // thread.
    m_pcContext->moveToThread(m_pcThread);
    m_pcThread->start();
}

LumoraCaller::~LumoraCaller()
{
    shutdown();
}

void LumoraCaller::callInEngine(const std::function<void()>& fnWork)
{
    // One call at a time, also while the thread is being ended.
    QMutexLocker cLock(&m_cThreadMutex);
    // Without a thread (after shutdown), or when already on it, the work runs directly; a blocking
    // queued call to one's own thread would never return.
    if (m_pcThread == nullptr || QThread::currentThread() == m_pcThread)
    {
        fnWork();
        return;
    }
    // Blocks until the engine thread has run fnWork, so the references the callers' lambdas
    // capture stay valid throughout.
    QMetaObject::invokeMethod(m_pcContext, fnWork, Qt::BlockingQueuedConnection);
}

void LumoraCaller::shutdown()
{
    // A call that does not end in time (a connection thread that was ended
    // in the middle of it keeps the lock) leaves the tasks to the process end.
    if (!m_cThreadMutex.tryLock(10000))
    {
        qWarning("The engine is still busy; its tasks end with the program.");
        return;
    }
    if (m_pcThread != nullptr)
    {
        if (QThread::currentThread() != m_pcThread)
        {
            // Tasks are stopped on the engine thread before its loop is told to quit.
            QMetaObject::invokeMethod(
                m_pcContext, [] { LumoraEngine::getInstance()->stopAllTasks(); }, Qt::BlockingQueuedConnection);
            m_pcThread->quit();
            m_pcThread->wait();
            delete m_pcThread;
        }
        else
        {
            // On the engine thread itself, the tasks are stopped directly and the loop is only
            // asked to quit, since waiting here would wait on this very thread.
            LumoraEngine::getInstance()->stopAllTasks();
            m_pcThread->quit();
        }
        // Clearing both pointers makes later callInEngine calls run their work on the caller's
        // thread.
        delete m_pcContext;
        m_pcContext = nullptr;
        m_pcThread = nullptr;
    }
    m_cThreadMutex.unlock();
}

void LumoraCaller::setLastError(const QString& strError)
{
    // Stored per thread first, so a caller reads its own error even when another thread has set
    // one since.
    m_cThreadError.setLocalData(strError);
    QMutexLocker cLock(&m_cErrorMutex);
    m_strLastError = strError;
}

QString LumoraCaller::getLastError()
{
    // A thread that never set an error gets the shared, most recent one.
    if (m_cThreadError.hasLocalData())
        return m_cThreadError.localData();
    QMutexLocker cLock(&m_cErrorMutex);
    return m_strLastError;
}

QString LumoraCaller::openProject(const QString& strPath)
{
    const QFileInfo cInfo(strPath);
    // An empty path, a missing one or a folder gets the fixed text without asking the engine.
    if (strPath.isEmpty() || !cInfo.exists() || !cInfo.isFile())
        return QString::fromLatin1(s_pchFileNotExists);
    // Kept in a named array so the pointer stays valid for the whole call.
    QByteArray baPath = strPath.toLocal8Bit();
    const char* pchError = LumoraEngine::getInstance()->openTasksFile(baPath.data());
    // A null from the engine means success and comes back as an empty string.
    return pchError != nullptr ? QString::fromLocal8Bit(pchError) : QString();
}

bool LumoraCaller::executeLumo(QString strPath)
{
    QString strError;
    // Opening and starting run as one call on the engine thread, so no other engine call can come
    // between them.
    callInEngine([&] {
        strError = openProject(strPath);
        if (strError.isEmpty())
            LumoraEngine::getInstance()->startAllTasks();
    });
    // setLastError runs on the calling thread, so the thread-local copy belongs to the caller.
    if (!strError.isEmpty())
    {
        setLastError(strError);
        return false;
    }
    return true;
}

bool LumoraCaller::executeLumoOnce(QString strPath, QString& strOutput)
{
    QString strError;
    QString strReport;
    callInEngine([&] {
        strError = openProject(strPath);
        if (!strError.isEmpty())
            return;
        LumoraEngine* pcEngine = LumoraEngine::getInstance();
        pcEngine->runAllTasksOnce();
        // Output messages come first, then error messages, each wrapped in its own tags.
        drainQueue(&LumoraEngine::getOutputMsg, "<Msg>", "</Msg>", strReport);
        drainQueue(&LumoraEngine::getErrMsg, "<Err>", "</Err>", strReport);
    });
    if (!strError.isEmpty())
    {
        setLastError(strError);
        return false;
    }
    // On failure strOutput is left as it was.
    strOutput = strReport;
    return true;
}

void LumoraCaller::stopLumo()
{
    callInEngine([] { LumoraEngine::getInstance()->stopAllTasks(); });
}

QImage LumoraCaller::frameToImage(const unsigned char* puchFrame, int nWidth, int nBytesPerLine, int nHeight,
                                  bool bRGBOrder)
{
    if (puchFrame == nullptr || nWidth < 1 || nHeight < 1)
        return QImage();
    // Row bytes for three-byte pixels, and the same rounded up to a multiple of 4; e.g. width 101
    // gives 303 and 304.
    const qint64 nColourRow = 3 * static_cast<qint64>(nWidth);
    const qint64 nColourPadded = (nColourRow + 3) & ~static_cast<qint64>(3);

    QImage cImage;
    qint64 nRowBytes = 0;
    // Colour is tested first, so for width 1 a stride of 3 or 4 counts as colour, even though it
    // also falls in the grey range.
    if (nBytesPerLine == nColourRow || nBytesPerLine == nColourPadded)
    {
        cImage = QImage(nWidth, nHeight, bRGBOrder ? QImage::Format_RGB888 : QImage::Format_BGR888);
        nRowBytes = nColourRow;
    }
    else if (nBytesPerLine >= nWidth && nBytesPerLine <= static_cast<qint64>(nWidth) + 3)
    {
        cImage = QImage(nWidth, nHeight, QImage::Format_Indexed8);
        if (!cImage.isNull())
        {
            // A linear table, so index i shows as grey level i.
            QVector<QRgb> vecTable(256);
            for (int i = 0; i < 256; ++i)
                vecTable[i] = qRgb(i, i, i);
            cImage.setColorTable(vecTable);
        }
        nRowBytes = nWidth;
    }
    else
    {
        return QImage();
    }
    // The image is null when it could not be allocated.
    if (cImage.isNull())
        return QImage();
    // Copied row by row because the frame's stride and the image's scan line can differ; padding
    // bytes are dropped.
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(cImage.scanLine(y), puchFrame + static_cast<qint64>(y) * nBytesPerLine,
                    static_cast<size_t>(nRowBytes));
    return cImage;
}

bool LumoraCaller::snapImageMain(QString strPath, int nTimeOutMS)
{
    SensorGateInterface* pcFacade = SensorGateInterface::getInstance();
    // A failed connection is reported as such, not as the start's failure.
    if (!pcFacade->IsConnectedMain() && !pcFacade->connectMain())
    {
        setLastError(facadeError(s_pchStartFailed));
        return false;
    }
    // startMain's result is not used; the started state is asked again.
    if (!pcFacade->IsStartedMain())
        pcFacade->startMain();
    if (!pcFacade->IsStartedMain())
    {
        setLastError(facadeError(s_pchStartFailed));
        return false;
    }
    pcFacade->clickMain();

    int nWidth = 0;
    int nBytesPerLine = 0;
    int nHeight = 0;
    unsigned char* puchFrame = pcFacade->requestImageMain(&nWidth, &nBytesPerLine, &nHeight, nTimeOutMS);
    if (puchFrame == nullptr || nWidth <= 0 || nHeight <= 0)
    {
        // A frame that does not come sets no error in the facade: its text
        // would be an older one.
        pcFacade->releaseImageMain(puchFrame);
        setLastError(QString::fromLatin1(s_pchGetImageFailed));
        return false;
    }
    // The camera format 1 (config number 2) delivers red, green, blue; the
    // others blue, green, red.
    const bool bRGBOrder = pcFacade->getConfigMain().m_nPixFmt == 2;
    const QImage cImage = frameToImage(puchFrame, nWidth, nBytesPerLine, nHeight, bRGBOrder);
    // Released after conversion, since frameToImage has copied the bytes into the image.
    pcFacade->releaseImageMain(puchFrame);

    // The folder is made before the image is checked, so a frame of unknown format can still leave
    // a new folder behind.
    const QString strDir = QFileInfo(strPath).absolutePath() + QLatin1Char('/');
    if (!QDir(strDir).exists())
    {
        QDir().mkpath(strDir);
        if (!QDir(strDir).exists())
        {
            setLastError(QString::fromLatin1(s_pchCreateDirFailed));
            return false;
        }
    }
    if (cImage.isNull())
    {
        setLastError(QString::fromLatin1(s_pchBadFormat));
        return false;
    }
    // QImage::save picks the file format from the name's suffix.
    if (!cImage.save(strPath))
    {
        setLastError(QString::fromLatin1(s_pchSaveFailed));
        return false;
    }
    return true;
}
