/*
 * Declares the singleton gate: private constructor and destructor, access through getInstance and
 * destroyInstance, and a pair of signals that mirror each camera's frame notification.
 */
#ifndef SENSORGATE_H
#define SENSORGATE_H

#include <QMutex>
#include <QObject>

#include "CCDIF.h"
#include "SensorGateExport.h"

class CCDWebCam;

// Owner of the facade's two camera objects, created on first use.
class SENSORGATE_API SensorGate : public QObject
{
    Q_OBJECT

public:
    static SensorGate* getInstance();
    static void destroyInstance();

    CCDIF* getInterfaceMain();
    CCDIF* getInterfaceSlaver();
    bool IsMainCCDReady();
    bool IsSlaverCCDReady();

signals:
    void NewImageArrivedMain(int nWidth, int nBytesPerLine, int nHeight);
    void NewImageArrivedSlaver(int nWidth, int nBytesPerLine, int nHeight);

private slots:
    void OnNewImageArrivedMain(int nWidth, int nBytesPerLine, int nHeight);
    void OnNewImageArrivedSlaver(int nWidth, int nBytesPerLine, int nHeight);

private:
    SensorGate();
    ~SensorGate() override;

    // Held as CCDWebCam but handed out as CCDIF by the getInterface methods.
    CCDWebCam* m_pcMain;
    CCDWebCam* m_pcSlaver;

    static SensorGate* s_pcThis;
    static QBasicMutex s_cMutexForInstance;
};

#endif
