/*
 * Builds one SensorGate on first request, under a mutex. It owns two CCDWebCam objects, main and
 * slaver, and reports each camera's NewImageArrived as its own per-camera signal with the same
 * width, bytes per line and height. destroyInstance deletes the gate and clears the pointer, so
 * the next getInstance builds a new gate with new cameras.
 */
#include "SensorGate.h"

#include <QMutexLocker>

#include "CCDWebCam.h"

SensorGate* SensorGate::s_pcThis = nullptr;
QBasicMutex SensorGate::s_cMutexForInstance;

SensorGate* SensorGate::getInstance()
{
    QMutexLocker cLock(&s_cMutexForInstance);
    if (!s_pcThis)
        s_pcThis = new SensorGate;
    return s_pcThis;
}

void SensorGate::destroyInstance()
{
    QMutexLocker cLock(&s_cMutexForInstance);
    // Deleting a null pointer does nothing, so destroyInstance may be called more than once.
    delete s_pcThis;
    s_pcThis = nullptr;
}

SensorGate::SensorGate()
    : QObject(nullptr)
    , m_pcMain(new CCDWebCam)
    , m_pcSlaver(new CCDWebCam)
{
    QObject::connect(m_pcMain, &CCDIF::NewImageArrived, this, &SensorGate::OnNewImageArrivedMain);
    QObject::connect(m_pcSlaver, &CCDIF::NewImageArrived, this, &SensorGate::OnNewImageArrivedSlaver);
}

SensorGate::~SensorGate()
{
    // deleteLater leaves the actual deletion to the event loop of the thread each camera object
    // belongs to.
    m_pcMain->deleteLater();
    m_pcSlaver->deleteLater();
}

CCDIF* SensorGate::getInterfaceMain()
{
    return m_pcMain;
}

CCDIF* SensorGate::getInterfaceSlaver()
{
    return m_pcSlaver;
}

bool SensorGate::IsMainCCDReady()
{
    // Only tests the pointer, which the constructor sets from new, so it says nothing about the
    // camera being connected.
    return m_pcMain != nullptr;
}

bool SensorGate::IsSlaverCCDReady()
{
    return m_pcSlaver != nullptr;
}

void SensorGate::OnNewImageArrivedMain(int nWidth, int nBytesPerLine, int nHeight)
{
    emit NewImageArrivedMain(nWidth, nBytesPerLine, nHeight);
}

void SensorGate::OnNewImageArrivedSlaver(int nWidth, int nBytesPerLine, int nHeight)
{
    emit NewImageArrivedSlaver(nWidth, nBytesPerLine, nHeight);
}
