#ifndef DATASOURCEINSTANCE_H
#define DATASOURCEINSTANCE_H

#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>

#include "CCDIF.h"

class CCDWebCam;

// The camera source of one task (one instance id of the engine): its own
// camera object on the driver's camera 0, its configuration from the camera
// config string, its picture buffer and its last error.
//
// The engine calls an instance from one thread at a time (the task's worker
// while the task runs); getLastError and setConfig may come from another
// thread, so the configuration and the last error have locks of their own.
class DataSourceInstance
{
public:
    // The instance of an id, made when the id is new.
    static DataSourceInstance* getInstance(int nID);
    // Deletes the instance of an id (its camera is disconnected); an unknown
    // id does nothing.
    static void removeInstance(int nID);

    // Connects, sets the window, applies the settings and starts the camera.
    // A failure becomes the last error; on the GUI thread a message box
    // shows it as well.
    void start();
    // Stops and disconnects the camera when started.
    void stop();
    // One picture of the type "RGB" (DIB: 3 bytes a pixel in the camera's
    // order, rows padded to a multiple of 4 bytes) or "Gray8" (rows of width
    // bytes); null, and width and height 0, on failure. The picture stays
    // valid until the next request or removeInstance.
    unsigned char* requestPicture(const char* szType, int* pnWidth, int* pnHeight);
    void releasePicture();
    // The last error as UTF-8, at most 299 bytes, in a buffer of the calling
    // thread (valid until its next call).
    char* getLastError();
    // A camera config string (UTF-8, null = empty); used at the next start.
    void setConfigString(const char* szConfig);
    void parseConfigStr(QString strConfig);

private:
    DataSourceInstance();
    ~DataSourceInstance();
    DataSourceInstance(const DataSourceInstance&) = delete;
    DataSourceInstance& operator=(const DataSourceInstance&) = delete;

    bool ensureData(qint64 nSize);
    void setLastError(const QString& strError);
    void startFailed(const QString& strError);

    bool m_bStarted;
    int m_nPixFmt;
    int m_nWidth;
    int m_nHeight;
    unsigned char* m_puchData;
    int m_nDataSize;
    CCDWebCam* m_pcCCD;
    CCDIF::CCDSettings m_cSettings;
    QString m_strLastError;

    // Guards m_nPixFmt, m_nWidth, m_nHeight and m_cSettings.
    QMutex m_cConfigMutex;
    // Guards m_strLastError.
    QMutex m_cErrorMutex;
    // The last start failed: requests keep its text as the last error.
    std::atomic<bool> m_bStartFailed;

    // Never destroyed: instances a task still holds when the process ends
    // stay reachable, and a late call during exit finds the table.
    static QMap<int, DataSourceInstance*>& s_mapDS;
    static QMutex s_cMutex;
};

#endif
