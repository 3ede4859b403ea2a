#ifndef LUMORACALLER_H
#define LUMORACALLER_H

#include <functional>

#include <QAtomicPointer>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThreadStorage>

class QObject;
class QThread;

// Runs saved projects through the engine's embedding interface and saves
// pictures of the main camera.
//
// The embedding interface takes one call at a time and its tasks belong to
// the thread that opened them, so every call into it is made on one
// long-lived thread of this object, which runs an event loop (the end
// reports of started tasks arrive there). Callers on other threads hand
// their work to it and wait for the answer.
class LumoraCaller
{
public:
    static LumoraCaller* getInstance();

    // Opens the project (its running tasks are stopped first) and starts
    // every task. False: "File is not exists." or the engine's text.
    bool executeLumo(QString strPath);
    // Opens the project, runs every task once on the engine's thread and
    // gives the messages of both queues: <Msg>..</Msg>, then <Err>..</Err>.
    bool executeLumoOnce(QString strPath, QString& strOutput);
    // Stops every running task and returns when they have ended.
    void stopLumo();
    // Triggers the main camera and saves its next picture (format from the
    // file's suffix).
    bool snapImageMain(QString strPath, int nTimeOutMS);
    // The last failure of an operation called from the calling thread (the
    // last of any thread when this one had none).
    QString getLastError();

    // Stops the tasks and ends the engine's thread (program end). Later
    // calls run on the calling thread.
    void shutdown();

    // The picture of a camera frame (rows top to bottom, nBytesPerLine bytes
    // each): 8-bit gray when a row holds width .. width + 3 bytes, true
    // colour when it holds 3 x width rounded up to 4 bytes, the bytes of a
    // pixel in blue, green, red order, or red, green, blue with bRGBOrder.
    // A null image for any other layout. The pixels are copied.
    static QImage frameToImage(const unsigned char* puchFrame, int nWidth, int nBytesPerLine, int nHeight,
                               bool bRGBOrder);

private:
    LumoraCaller();
    ~LumoraCaller();
    LumoraCaller(const LumoraCaller&) = delete;
    LumoraCaller& operator=(const LumoraCaller&) = delete;

    // Runs fnWork on the engine's thread and waits for it.
    void callInEngine(const std::function<void()>& fnWork);
    // Checks the file and opens it on the engine's thread; "" or the error.
    static QString openProject(const QString& strPath);
    void setLastError(const QString& strError);

    QString m_strLastError;
    QMutex m_cErrorMutex;
    QThreadStorage<QString> m_cThreadError;

    QThread* m_pcThread;
    QObject* m_pcContext;
    QMutex m_cThreadMutex;

    static QAtomicPointer<LumoraCaller> s_pcThis;
    static QMutex s_cMutexForThis;
};

#endif
