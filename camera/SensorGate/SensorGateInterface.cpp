/*
 * Implements the host facade over SensorGate's two cameras as one lazily created instance. Config
 * strings are parsed by tag into CCDConfig. Control calls take m_cControlMutex, keep one shared
 * last error, and need connect before start. A picture request waits for a frame outside that
 * lock, copies it into a per-camera buffer grown on demand, and returns with the slot's mutex
 * still held and the calling thread recorded as holder. releaseImage clears both.
 */
#include "SensorGateInterface.h"

#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <new>

#include "CCDWebCam.h"
#include "ConfigText.h"
#include "SensorGate.h"
#include "globalfunction.h"

// Atomic so getInstance can return an instance that already exists without taking s_cMutex.
QAtomicPointer<SensorGateInterface> SensorGateInterface::s_pcThis;
QBasicMutex SensorGateInterface::s_cMutex;

namespace
{

// A null pointer gives a null QString, which is empty, so connectCamera then refuses with "No
// config string is set."
QString fromLocal8Bit(const char* pchText)
{
    return pchText ? QString::fromLocal8Bit(pchText) : QString();
}

// Each output is written only when its pointer is not null, so callers may pass null for values
// they don't need.
void setOutputs(int* pnWidth, int* pnBytesPerLine, int* pnHeight, int nWidth, int nBytesPerLine, int nHeight)
{
    if (pnWidth)
        *pnWidth = nWidth;
    if (pnBytesPerLine)
        *pnBytesPerLine = nBytesPerLine;
    if (pnHeight)
        *pnHeight = nHeight;
}

} // namespace

// The ROI stays all zero until a config string sets it.
CCDConfig::CCDConfig()
    : m_nCCDPos(0)
    , m_nPixFmt(0)
    , m_bUseCUDA(false)
    , m_nRAW(0)
    , m_anROI{0, 0, 0, 0}
{
}

SensorGateInterface* SensorGateInterface::getInstance()
{
    // The acquire load pairs with storeRelease below, so a thread that sees the pointer also sees
    // the finished object.
    SensorGateInterface* pcThis = s_pcThis.loadAcquire();
    if (pcThis)
        return pcThis;
    QMutexLocker cLock(&s_cMutex);
    // Read again under the lock, because another thread may have created the instance between the
    // first check and taking the lock.
    pcThis = s_pcThis.loadAcquire();
    if (!pcThis)
    {
        pcThis = new SensorGateInterface;
        s_pcThis.storeRelease(pcThis);
    }
    return pcThis;
}

SensorGateInterface::SensorGateInterface()
    : m_puchImageMain(new unsigned char[0])
    , m_puchImageSlaver(new unsigned char[0])
    , m_nImageBuffLenMain(0)
    , m_nImageBuffLenSlaver(0)
{
}

SensorGateInterface::~SensorGateInterface()
{
    delete[] m_puchImageMain;
    delete[] m_puchImageSlaver;
}

CCDWebCam* SensorGateInterface::mainCamera()
{
    // The static_cast holds because SensorGate constructs both cameras as CCDWebCam. Each call
    // goes through SensorGate::getInstance, which creates the gate on first use.
    return static_cast<CCDWebCam*>(SensorGate::getInstance()->getInterfaceMain());
}

CCDWebCam* SensorGateInterface::slaverCamera()
{
    return static_cast<CCDWebCam*>(SensorGate::getInstance()->getInterfaceSlaver());
}

SensorGateInterface::ImageSlot SensorGateInterface::mainSlot()
{
    // Bundles pointers to one camera's buffer members so requestImage and releaseImage serve
    // either camera.
    return ImageSlot{&m_cMutexMain, &m_puchImageMain, &m_nImageBuffLenMain, &m_pHolderMain};
}

SensorGateInterface::ImageSlot SensorGateInterface::slaverSlot()
{
    return ImageSlot{&m_cMutexSlaver, &m_puchImageSlaver, &m_nImageBuffLenSlaver, &m_pHolderSlaver};
}

// ---------------------------------------------------------------- config

void SensorGateInterface::parseConfig(const QString& strConfig, CCDConfig& cConfig)
{
    const QString strCCDType = GlobalFunction::getBody(strConfig, QStringLiteral("<CCDType>"), QStringLiteral("</CCDType>"));
    const QString strCCDPos = GlobalFunction::getBody(strConfig, QStringLiteral("<CCDPos>"), QStringLiteral("</CCDPos>"));
    const QString strPixFmt = GlobalFunction::getBody(strConfig, QStringLiteral("<PixFmt>"), QStringLiteral("</PixFmt>"));
    const QString strROI = GlobalFunction::getBody(strConfig, QStringLiteral("<ROI>"), QStringLiteral("</ROI>"));
    const QString strRAW = GlobalFunction::getBody(strConfig, QStringLiteral("<RAW>"), QStringLiteral("</RAW>"));
    const QString strSettings = GlobalFunction::getBody(strConfig, QStringLiteral("<Settings>"), QStringLiteral("</Settings>"));
    const QString strUseCUDA = GlobalFunction::getBody(strConfig, QStringLiteral("<UseCUDA>"), QStringLiteral("</UseCUDA>"));

    bool bOk = false;
    // True only for text that parses as exactly 1: "1" gives true, while "2", "yes" or a missing
    // tag give false.
    cConfig.m_bUseCUDA = strUseCUDA.toInt(&bOk, 10) == 1 && bOk;
    cConfig.m_cSettings.fromString(strSettings);
    cConfig.m_strCCDType = strCCDType;
    // QString::toInt returns 0 on failure, so a missing or malformed tag gives 0.
    cConfig.m_nCCDPos = strCCDPos.toInt(nullptr, 10);
    cConfig.m_nPixFmt = strPixFmt.toInt(nullptr, 10);
    cConfig.m_nRAW = strRAW.toInt(nullptr, 10);

    // "640,480" gives {0,0,640,480}, and "10,20,640,480" gives all four. Any other count keeps the
    // previous ROI, including an empty tag, which splits into one empty part.
    const QStringList lstROI = strROI.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (lstROI.size() == 2)
    {
        cConfig.m_anROI[0] = 0;
        cConfig.m_anROI[1] = 0;
        cConfig.m_anROI[2] = lstROI.at(0).toInt(nullptr, 10);
        cConfig.m_anROI[3] = lstROI.at(1).toInt(nullptr, 10);
    }
    else if (lstROI.size() == 4)
    {
        for (int i = 0; i < 4; ++i)
            cConfig.m_anROI[i] = lstROI.at(i).toInt(nullptr, 10);
    }
}

void SensorGateInterface::setConfigStringMain(const char* pchConfig)
{
    // Converted before the lock. The parsed config and the stored string then change together
    // under the lock.
    const QString strConfig = fromLocal8Bit(pchConfig);
    QMutexLocker cLock(&m_cControlMutex);
    parseConfig(strConfig, m_cConfigMain);
    m_strConfigMain = strConfig;
}

void SensorGateInterface::setConfigStringSlaver(const char* pchConfig)
{
    const QString strConfig = fromLocal8Bit(pchConfig);
    QMutexLocker cLock(&m_cControlMutex);
    parseConfig(strConfig, m_cConfigSlaver);
    m_strConfigSlaver = strConfig;
}

// Updates only the parsed config, not the stored string, so connect's empty-string check and
// getConfigStringMain still see the old string; it returns true whatever the text.
bool SensorGateInterface::parseConfigStrMain(QString strConfig)
{
    QMutexLocker cLock(&m_cControlMutex);
    parseConfig(strConfig, m_cConfigMain);
    return true;
}

bool SensorGateInterface::parseConfigStrSlaver(QString strConfig)
{
    QMutexLocker cLock(&m_cControlMutex);
    parseConfig(strConfig, m_cConfigSlaver);
    return true;
}

char* SensorGateInterface::getConfigStringMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return transConfigString(m_strConfigMain);
}

char* SensorGateInterface::getConfigStringSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return transConfigString(m_strConfigSlaver);
}

CCDConfig SensorGateInterface::getConfigMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return m_cConfigMain;
}

CCDConfig SensorGateInterface::getConfigSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return m_cConfigSlaver;
}

char* SensorGateInterface::getLastError()
{
    QMutexLocker cLock(&m_cControlMutex);
    return transConfigString(m_strLastError);
}

// ---------------------------------------------------------------- control

bool SensorGateInterface::connectCamera(CCDWebCam* pcCamera, const QString& strConfig, const CCDConfig& cConfig)
{
    // Needs a string set through setConfigString, even if parseConfigStr has already filled the
    // parsed config.
    if (strConfig.isEmpty())
    {
        m_strLastError = QStringLiteral("No config string is set.");
        return false;
    }
    // An already connected camera counts as success, and the CUDA choice and pixel format are not
    // applied again; a changed format takes effect only after a disconnect.
    if (pcCamera->IsConnected())
        return true;
    pcCamera->useCUDA(cConfig.m_bUseCUDA);
    if (!pcCamera->connect(cConfig.m_nCCDPos, CCDWebCam::pixelFormatFromNumber(cConfig.m_nPixFmt)))
    {
        m_strLastError = pcCamera->getLastError();
        return false;
    }
    return true;
}

bool SensorGateInterface::startCamera(CCDWebCam* pcCamera, CCDConfig& cConfig)
{
    // Settings and ROI are pushed before every start. setROI's result is ignored here but returned
    // by applyNewConfig.
    if (!pcCamera->IsConnected())
    {
        m_strLastError = QStringLiteral("CCD is not connected.");
        return false;
    }
    pcCamera->applyNewSettings(cConfig.m_cSettings);
    pcCamera->setROI(cConfig.m_anROI[0], cConfig.m_anROI[1], cConfig.m_anROI[2], cConfig.m_anROI[3]);
    if (!pcCamera->start())
    {
        m_strLastError = pcCamera->getLastError();
        return false;
    }
    return true;
}

bool SensorGateInterface::applyNewConfig(CCDWebCam* pcCamera, CCDConfig& cConfig)
{
    // Only for a running camera, and it sets no last error. The result is setROI's alone; the
    // settings are applied unchecked.
    if (!pcCamera->IsStarted())
        return false;
    pcCamera->useCUDA(cConfig.m_bUseCUDA);
    pcCamera->applyNewSettings(cConfig.m_cSettings);
    return pcCamera->setROI(cConfig.m_anROI[0], cConfig.m_anROI[1], cConfig.m_anROI[2], cConfig.m_anROI[3]);
}

bool SensorGateInterface::clickCamera(CCDWebCam* pcCamera)
{
    if (!pcCamera->click())
    {
        m_strLastError = pcCamera->getLastError();
        return false;
    }
    return true;
}

bool SensorGateInterface::connectMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return connectCamera(mainCamera(), m_strConfigMain, m_cConfigMain);
}

bool SensorGateInterface::connectSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return connectCamera(slaverCamera(), m_strConfigSlaver, m_cConfigSlaver);
}

bool SensorGateInterface::startMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return startCamera(mainCamera(), m_cConfigMain);
}

bool SensorGateInterface::startSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return startCamera(slaverCamera(), m_cConfigSlaver);
}

bool SensorGateInterface::applyNewConfigMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return applyNewConfig(mainCamera(), m_cConfigMain);
}

bool SensorGateInterface::applyNewConfigSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return applyNewConfig(slaverCamera(), m_cConfigSlaver);
}

bool SensorGateInterface::stopMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    CCDWebCam* pcCamera = mainCamera();
    // Read before stopping, so the result tells whether there was anything to stop.
    const bool bWasStarted = pcCamera->IsStarted();
    pcCamera->stop();
    return bWasStarted;
}

bool SensorGateInterface::stopSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    CCDWebCam* pcCamera = slaverCamera();
    const bool bWasStarted = pcCamera->IsStarted();
    pcCamera->stop();
    return bWasStarted;
}

bool SensorGateInterface::disconnectMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    CCDWebCam* pcCamera = mainCamera();
    if (!pcCamera->IsConnected())
        return false;
    pcCamera->disconnect();
    return true;
}

bool SensorGateInterface::disconnectSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    CCDWebCam* pcCamera = slaverCamera();
    if (!pcCamera->IsConnected())
        return false;
    pcCamera->disconnect();
    return true;
}

bool SensorGateInterface::clickMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return clickCamera(mainCamera());
}

bool SensorGateInterface::clickSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return clickCamera(slaverCamera());
}

bool SensorGateInterface::IsConnectedMain()
{
    QMutexLocker cLock(&m_cControlMutex);
    return mainCamera()->IsConnected();
}

bool SensorGateInterface::IsConnectedSlaver()
{
    QMutexLocker cLock(&m_cControlMutex);
    return slaverCamera()->IsConnected();
}

// These read camera state without the control lock, so they do not wait behind a control call in
// progress.
bool SensorGateInterface::IsStartedMain()
{
    return mainCamera()->IsStarted();
}

bool SensorGateInterface::IsStartedSlaver()
{
    return slaverCamera()->IsStarted();
}

int SensorGateInterface::getCCDFPSMain()
{
    return mainCamera()->getFPS();
}

int SensorGateInterface::getCCDFPSSlaver()
{
    return slaverCamera()->getFPS();
}

// ---------------------------------------------------------------- pictures

unsigned char* SensorGateInterface::requestImage(CCDWebCam* pcCamera, const ImageSlot& cSlot, int* pnWidth,
                                                 int* pnBytesPerLine, int* pnHeight, int nTimeOutMS)
{
    // Zeroed first, so every null return leaves all outputs at 0.
    setOutputs(pnWidth, pnBytesPerLine, pnHeight, 0, 0, 0);
    // The picture's lock is not recursive: a thread that still holds the
    // previous picture would wait for itself.
    void* pThread = QThread::currentThreadId();
    if (cSlot.m_pHolder->loadAcquire() == pThread)
        return nullptr;

    // The frame wait runs without the facade's locks, so a trigger from
    // another thread reaches the camera meanwhile.
    if (!pcCamera->waitNewImage(nTimeOutMS))
        return nullptr;
    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerLine = 0;
    pcCamera->getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    // A frame with no size is rejected before the slot lock is taken.
    if (nWidth < 1 || nHeight < 1 || nBytesPerLine < 1)
        return nullptr;

    // On success this lock is still held at return and only releaseImage unlocks it. Another
    // thread requesting the same camera blocks here until then.
    cSlot.m_pcMutex->lock();
    // Computed in 64 bits: for example 5760 bytes per line times 1080 lines is 6,220,800 bytes.
    const long long nSize = static_cast<long long>(nBytesPerLine) * nHeight;
    // The buffer only grows; smaller frames reuse it.
    if (nSize > *cSlot.m_pnBuffLen)
    {
        // With nothrow, a failed allocation returns null after unlocking, and the old buffer stays
        // in place.
        unsigned char* puchNew = new (std::nothrow) unsigned char[static_cast<size_t>(nSize)];
        if (!puchNew)
        {
            cSlot.m_pcMutex->unlock();
            return nullptr;
        }
        delete[] *cSlot.m_ppuchImage;
        *cSlot.m_ppuchImage = puchNew;
        *cSlot.m_pnBuffLen = static_cast<int>(nSize);
    }
    if (!pcCamera->copyImage(*cSlot.m_ppuchImage, nWidth, nBytesPerLine, nHeight))
    {
        cSlot.m_pcMutex->unlock();
        return nullptr;
    }
    // The holder is set only after a successful copy, and the outputs are filled only on that
    // path.
    cSlot.m_pHolder->storeRelease(pThread);
    setOutputs(pnWidth, pnBytesPerLine, pnHeight, nWidth, nBytesPerLine, nHeight);
    return *cSlot.m_ppuchImage;
}

void SensorGateInterface::releaseImage(const ImageSlot& cSlot, unsigned char* puchImage)
{
    if (!puchImage)
        return;
    // Only the thread that holds the picture releases it, once.
    void* pThread = QThread::currentThreadId();
    // Succeeds only when this thread is the holder. A second release, or one from another thread,
    // returns without unlocking. The pointer value is not compared with the buffer.
    if (!cSlot.m_pHolder->testAndSetOrdered(pThread, nullptr))
        return;
    cSlot.m_pcMutex->unlock();
}

unsigned char* SensorGateInterface::requestImageMain(int* pnWidth, int* pnBytesPerLine, int* pnHeight,
                                                     int nTimeOutMS)
{
    return requestImage(mainCamera(), mainSlot(), pnWidth, pnBytesPerLine, pnHeight, nTimeOutMS);
}

unsigned char* SensorGateInterface::requestImageSlaver(int* pnWidth, int* pnBytesPerLine, int* pnHeight,
                                                       int nTimeOutMS)
{
    return requestImage(slaverCamera(), slaverSlot(), pnWidth, pnBytesPerLine, pnHeight, nTimeOutMS);
}

void SensorGateInterface::releaseImageMain(unsigned char* puchImage)
{
    releaseImage(mainSlot(), puchImage);
}

void SensorGateInterface::releaseImageSlaver(unsigned char* puchImage)
{
    releaseImage(slaverSlot(), puchImage);
}

// ---------------------------------------------------------------- dialog

// The library's settings dialog (SensorGateDialog.cpp), null without one.
CCDWebCam::ConfigWindowFunction builtInConfigWindow();

void SensorGateInterface::setConfigWindowFunction(QString (*pfnDialog)(const QString& strConfig))
{
    // A null function falls back to builtInConfigWindow, which is itself null when the library was
    // built without its dialog.
    CCDWebCam::setConfigWindowFunction(pfnDialog ? pfnDialog : builtInConfigWindow());
}

char* SensorGateInterface::showConfigWindow(CCDWebCam* pcCamera, const char* pchConfig, bool bMain)
{
    bool bWasStarted = false;
    {
        QMutexLocker cLock(&m_cControlMutex);
        // Recorded before the disconnect, so only a camera that was running is brought back
        // afterwards.
        bWasStarted = pcCamera->IsStarted();
        // The dialog opens the camera itself.
        pcCamera->disconnect();
    }

    // The dialog runs an event loop: no lock is held meanwhile.
    const QString strResult = pcCamera->showConfigWindow(fromLocal8Bit(pchConfig));

    if (bWasStarted)
    {
        QMutexLocker cLock(&m_cControlMutex);
        const QString& strConfig = bMain ? m_strConfigMain : m_strConfigSlaver;
        CCDConfig& cConfig = bMain ? m_cConfigMain : m_cConfigSlaver;
        // Reconnects and restarts with the stored config, not with the dialog's result, which is
        // only returned. A failure here sets the last error, but the dialog text is still
        // returned.
        if (connectCamera(pcCamera, strConfig, cConfig))
            startCamera(pcCamera, cConfig);
    }
    return transConfigString(strResult);
}

char* SensorGateInterface::showConfigWindowMain(const char* pchConfig)
{
    return showConfigWindow(mainCamera(), pchConfig, true);
}

char* SensorGateInterface::showConfigWindowSlaver(const char* pchConfig)
{
    return showConfigWindow(slaverCamera(), pchConfig, false);
}
