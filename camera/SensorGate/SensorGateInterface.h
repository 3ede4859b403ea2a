#ifndef SENSORGATEINTERFACE_H
#define SENSORGATEINTERFACE_H

#include <QAtomicPointer>
#include <QMutex>
#include <QString>

#include "CCDIF.h"
#include "SensorGateExport.h"

class CCDWebCam;

// The parsed camera config string of one camera.
struct SENSORGATE_API CCDConfig
{
    CCDIF::CCDSettings m_cSettings;
    QString m_strCCDType;
    int m_nCCDPos;
    int m_nPixFmt;
    bool m_bUseCUDA;
    int m_nRAW;
    int m_anROI[4];     // x, y, width, height

    CCDConfig();
};

// The camera facade of host programs: a main and a secondary ("Slaver")
// camera, each with its camera config string, the settings parsed from it
// and a picture buffer behind a lock. Texts in are local 8-bit; texts out
// are UTF-8 in the calling thread's text buffer (valid until that thread's
// next text-returning call; never freed by the caller).
//
// Any thread may call it. The control calls of the facade run one at a time;
// a picture request waits for its frame without blocking them (so another
// thread may trigger the frame it waits for), and a returned picture stays
// locked until releaseImageMain.
class SENSORGATE_API SensorGateInterface
{
public:
    static SensorGateInterface* getInstance();

    void setConfigStringMain(const char* pchConfig);
    bool parseConfigStrMain(QString strConfig);
    char* getConfigStringMain();
    bool connectMain();
    bool startMain();
    bool applyNewConfigMain();
    // True when the camera was started.
    bool stopMain();
    // True when the camera was connected.
    bool disconnectMain();
    bool clickMain();
    bool IsConnectedMain();
    bool IsStartedMain();
    int getCCDFPSMain();
    // Waits for the next frame and returns the facade's copy of it, locked
    // until releaseImageMain(the same pointer) on the same thread; null (all
    // outputs 0) when no frame came, it had no size, or the calling thread
    // still holds the previous picture.
    unsigned char* requestImageMain(int* pnWidth, int* pnBytesPerLine, int* pnHeight, int nTimeOutMS);
    void releaseImageMain(unsigned char* puchImage);
    char* showConfigWindowMain(const char* pchConfig);

    void setConfigStringSlaver(const char* pchConfig);
    bool parseConfigStrSlaver(QString strConfig);
    char* getConfigStringSlaver();
    bool connectSlaver();
    bool startSlaver();
    bool applyNewConfigSlaver();
    bool stopSlaver();
    bool disconnectSlaver();
    bool clickSlaver();
    bool IsConnectedSlaver();
    bool IsStartedSlaver();
    int getCCDFPSSlaver();
    unsigned char* requestImageSlaver(int* pnWidth, int* pnBytesPerLine, int* pnHeight, int nTimeOutMS);
    void releaseImageSlaver(unsigned char* puchImage);
    char* showConfigWindowSlaver(const char* pchConfig);

    // One last error for both cameras.
    char* getLastError();

    // Replaces the settings dialog that showConfigWindowMain and
    // showConfigWindowSlaver run (a function that runs a dialog on a camera
    // config string and returns the new one, or "" when cancelled); null
    // restores the built-in dialog.
    static void setConfigWindowFunction(QString (*pfnDialog)(const QString& strConfig));

    // Copies of what the last config strings gave.
    CCDConfig getConfigMain();
    CCDConfig getConfigSlaver();

private:
    // The picture buffer of one camera and its lock.
    struct ImageSlot
    {
        QMutex* m_pcMutex;
        unsigned char** m_ppuchImage;
        int* m_pnBuffLen;
        QAtomicPointer<void>* m_pHolder;
    };

    SensorGateInterface();
    ~SensorGateInterface();
    SensorGateInterface(const SensorGateInterface&) = delete;
    SensorGateInterface& operator=(const SensorGateInterface&) = delete;

    static CCDWebCam* mainCamera();
    static CCDWebCam* slaverCamera();
    static void parseConfig(const QString& strConfig, CCDConfig& cConfig);
    ImageSlot mainSlot();
    ImageSlot slaverSlot();
    bool connectCamera(CCDWebCam* pcCamera, const QString& strConfig, const CCDConfig& cConfig);
    bool startCamera(CCDWebCam* pcCamera, CCDConfig& cConfig);
    bool applyNewConfig(CCDWebCam* pcCamera, CCDConfig& cConfig);
    bool clickCamera(CCDWebCam* pcCamera);
    unsigned char* requestImage(CCDWebCam* pcCamera, const ImageSlot& cSlot, int* pnWidth, int* pnBytesPerLine,
                                int* pnHeight, int nTimeOutMS);
    void releaseImage(const ImageSlot& cSlot, unsigned char* puchImage);
    char* showConfigWindow(CCDWebCam* pcCamera, const char* pchConfig, bool bMain);

    QString m_strConfigMain;
    QString m_strConfigSlaver;
    QString m_strLastError;
    CCDConfig m_cConfigMain;
    CCDConfig m_cConfigSlaver;
    QMutex m_cMutexMain;
    QMutex m_cMutexSlaver;
    unsigned char* m_puchImageMain;
    unsigned char* m_puchImageSlaver;
    int m_nImageBuffLenMain;
    int m_nImageBuffLenSlaver;

    // Serialises the control calls (config, state, last error).
    QMutex m_cControlMutex;
    // Thread that holds each picture (null when none).
    QAtomicPointer<void> m_pHolderMain;
    QAtomicPointer<void> m_pHolderSlaver;

    static QAtomicPointer<SensorGateInterface> s_pcThis;
    static QBasicMutex s_cMutex;
};

#endif
