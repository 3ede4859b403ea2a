/*
 * The image number is read, reset and incremented under m_cMutex, so threads may share it; the
 * last-error text is returned without locking.
 */
#include "CCDIF.h"

#include <QMutexLocker>

CCDIF::CCDIF()
    : QObject(nullptr)
    , m_nImageNO(0)
{
}

CCDIF::~CCDIF() = default;

void CCDIF::resetImageNO()
{
    QMutexLocker cLock(&m_cMutex);
    m_nImageNO = 0;
}

int CCDIF::getImageNO()
{
    QMutexLocker cLock(&m_cMutex);
    return m_nImageNO;
}

QString CCDIF::getLastError()
{
    return m_strLastError;
}

void CCDIF::incImageNO()
{
    QMutexLocker cLock(&m_cMutex);
    ++m_nImageNO;
}
