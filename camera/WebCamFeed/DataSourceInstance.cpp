/*
 * Keeps one picture source per integer ID, each with its own CCDWebCam at camera position 0. The
 * config string gives pixel format, window size and settings, and start connects and starts the
 * camera with them. requestPicture triggers the camera, waits up to 100 ms for a frame and returns
 * it in a buffer owned by the instance, as Gray8 or as a DIB-layout RGB picture. Failures are kept
 * as text that getLastError copies into a per-thread buffer.
 */
#include "DataSourceInstance.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <climits>
#include <cstring>
#include <new>

#include "CCDWebCam.h"
#include "GrayWeights.h"
#include "globalfunction.h"

// Heap-allocated and never freed, so the map stays usable however static destructors are ordered
// at exit.
QMap<int, DataSourceInstance*>& DataSourceInstance::s_mapDS = *new QMap<int, DataSourceInstance*>;
QMutex DataSourceInstance::s_cMutex;

namespace
{

const int s_nFrameWaitMS = 100;
const int s_nLastErrorSize = 300;

const char* const s_pchConnectFailed = "Connect CCD failed.";
const char* const s_pchStartFailed = "Start CCD failed.";
const char* const s_pchNotOpened = "CCD not opened.";
const char* const s_pchTriggerFailed = "CCD trigger failed.";
const char* const s_pchNoPicture = "Get picture from CCD failed.";
const char* const s_pchBadFormat = "The file format is not supported.";

// The source: 0.55 x b1 + 0.30 x b2 + 0.15 x b0.
const GrayWeights& grayWeights()
{
    static const GrayWeights s_cWeights(0.15, 0.55, 0.30);
    return s_cWeights;
}

// Message boxes only on the thread of a running widget application.
bool onGuiThread()
{
    QCoreApplication* pcApp = QCoreApplication::instance();
    // qobject_cast fails for a plain QCoreApplication or QGuiApplication, so only widget
    // applications qualify.
    return pcApp != nullptr && qobject_cast<QApplication*>(pcApp) != nullptr &&
           QThread::currentThread() == pcApp->thread();
}

} // namespace

DataSourceInstance::DataSourceInstance()
    : m_bStarted(false)
    , m_nPixFmt(0)
    , m_nWidth(0)
    , m_nHeight(0)
    , m_puchData(nullptr)
    , m_nDataSize(0)
    , m_pcCCD(nullptr)
    , m_bStartFailed(false)
{
}

DataSourceInstance::~DataSourceInstance()
{
    delete m_pcCCD;
    delete[] m_puchData;
}

DataSourceInstance* DataSourceInstance::getInstance(int nID)
{
    QMutexLocker cLock(&s_cMutex);
    // operator[] inserts a null entry for a new ID, which is then filled; the same ID later
    // returns the same instance.
    DataSourceInstance*& pcInstance = s_mapDS[nID];
    if (pcInstance == nullptr)
        pcInstance = new DataSourceInstance;
    return pcInstance;
}

void DataSourceInstance::removeInstance(int nID)
{
    DataSourceInstance* pcInstance = nullptr;
    {
        QMutexLocker cLock(&s_cMutex);
        // Taken out under the lock but deleted after it, so the destructor, which deletes the
        // camera, runs without the map lock.
        pcInstance = s_mapDS.take(nID);
    }
    delete pcInstance;
}

void DataSourceInstance::setConfigString(const char* szConfig)
{
    // Decoded as UTF-8. A null pointer gives an empty string: pixel format 0, window unchanged and
    // settings read from empty text.
    parseConfigStr(szConfig != nullptr ? QString::fromUtf8(szConfig) : QString());
}

void DataSourceInstance::parseConfigStr(QString strConfig)
{
    // Parsing happens outside the lock; only the assignments are made under it.
    const int nPixFmt =
        GlobalFunction::getBody(strConfig, QStringLiteral("<PixFmt>"), QStringLiteral("</PixFmt>")).toInt(nullptr, 10);
    const QStringList lstROI = GlobalFunction::getBody(strConfig, QStringLiteral("<ROI>"), QStringLiteral("</ROI>"))
                                   .split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QString strSettings =
        GlobalFunction::getBody(strConfig, QStringLiteral("<Settings>"), QStringLiteral("</Settings>"));

    QMutexLocker cLock(&m_cConfigMutex);
    m_nPixFmt = nPixFmt;
    // Only the "width,height" form sets the window; any other count keeps the previous sizes.
    if (lstROI.size() == 2)
    {
        m_nWidth = lstROI.at(0).toInt(nullptr, 10);
        m_nHeight = lstROI.at(1).toInt(nullptr, 10);
    }
    m_cSettings.fromString(strSettings);
}

void DataSourceInstance::setLastError(const QString& strError)
{
    QMutexLocker cLock(&m_cErrorMutex);
    m_strLastError = strError;
}

void DataSourceInstance::startFailed(const QString& strError)
{
    setLastError(strError);
    // Makes requestPicture wait and keep this error instead of reporting "CCD not opened".
    m_bStartFailed = true;
    if (onGuiThread())
    {
        QMessageBox cBox(QMessageBox::NoIcon, QStringLiteral("warning"), strError, QMessageBox::Ok);
        cBox.exec();
    }
}

void DataSourceInstance::start()
{
    // The engine reads the last error right after the start: it is empty
    // exactly when the camera runs.
    if (m_bStarted)
    {
        setLastError(QString());
        return;
    }
    // Created once and reused across later starts; only the destructor deletes it.
    if (m_pcCCD == nullptr)
        m_pcCCD = new CCDWebCam;

    int nPixFmt = 0;
    int nWidth = 0;
    int nHeight = 0;
    CCDIF::CCDSettings cSettings;
    {
        QMutexLocker cLock(&m_cConfigMutex);
        nPixFmt = m_nPixFmt;
        nWidth = m_nWidth;
        nHeight = m_nHeight;
        cSettings = m_cSettings;
    }

    if (!m_pcCCD->connect(0, CCDWebCam::pixelFormatFromNumber(nPixFmt)))
    {
        startFailed(QLatin1String(s_pchConnectFailed));
        return;
    }

    // A refused window leaves the camera's window and the asked sizes.
    int nX = 0;
    int nY = 0;
    // The window is always placed at 0,0.
    if (m_pcCCD->setROI(nX, nY, nWidth, nHeight))
    {
        QMutexLocker cLock(&m_cConfigMutex);
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    m_pcCCD->applyNewSettings(cSettings);

    if (!m_pcCCD->start())
    {
        // Not left connected: the driver's camera is released with the last user.
        m_pcCCD->disconnect();
        startFailed(QLatin1String(s_pchStartFailed));
        return;
    }
    m_bStarted = true;
    m_bStartFailed = false;
    setLastError(QString());
}

void DataSourceInstance::stop()
{
    // Cleared even when not started, so the next request reports "CCD not opened" instead of
    // waiting.
    m_bStartFailed = false;
    if (!m_bStarted)
        return;
    m_pcCCD->stop();
    m_pcCCD->disconnect();
    m_bStarted = false;
}

bool DataSourceInstance::ensureData(qint64 nSize)
{
    // Larger sizes are refused because m_nDataSize is an int.
    if (nSize < 0 || nSize > INT_MAX)
        return false;
    // The buffer only grows. A size of 0 still allocates one byte, so the pointer is never null
    // after success.
    if (m_nDataSize >= nSize && m_puchData != nullptr)
        return true;
    unsigned char* puchNew = new (std::nothrow) unsigned char[static_cast<size_t>(nSize > 0 ? nSize : 1)];
    if (puchNew == nullptr)
        return false;
    delete[] m_puchData;
    m_puchData = puchNew;
    m_nDataSize = static_cast<int>(nSize);
    return true;
}

unsigned char* DataSourceInstance::requestPicture(const char* szType, int* pnWidth, int* pnHeight)
{
    int nDummyWidth = 0;
    int nDummyHeight = 0;
    if (pnWidth == nullptr)
        pnWidth = &nDummyWidth;
    if (pnHeight == nullptr)
        pnHeight = &nDummyHeight;
    *pnWidth = 0;
    *pnHeight = 0;

    // Compares only 5 characters, so any type that starts with "Gray8" counts; "RGB" must match
    // exactly.
    const bool bGray8 = szType != nullptr && std::strncmp(szType, "Gray8", 5) == 0;
    const bool bRGB = szType != nullptr && std::strcmp(szType, "RGB") == 0;
    if (!bGray8 && !bRGB)
    {
        setLastError(QLatin1String(s_pchBadFormat));
        return nullptr;
    }

    if (!m_bStarted)
    {
        if (m_bStartFailed)
        {
            // The start's failure stays the last error. A task keeps asking
            // for pictures; it waits as long as for a frame instead of
            // spinning.
            QThread::msleep(s_nFrameWaitMS);
            return nullptr;
        }
        setLastError(QLatin1String(s_pchNotOpened));
        return nullptr;
    }

    // Both types trigger: in the soft trigger mode no frame comes without;
    // in the other modes the camera ignores it.
    if (!m_pcCCD->click())
    {
        setLastError(QLatin1String(s_pchTriggerFailed));
        return nullptr;
    }
    if (!m_pcCCD->waitNewImage(s_nFrameWaitMS))
    {
        setLastError(QLatin1String(s_pchNoPicture));
        return nullptr;
    }

    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerLine = 0;
    m_pcCCD->getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    // Only unpadded rows of 1 or 3 bytes a pixel are accepted: a width of 640 needs 640 or 1920
    // bytes per line.
    if (nWidth < 1 || nHeight < 1 || (nBytesPerLine != nWidth && nBytesPerLine != 3 * nWidth))
    {
        setLastError(QLatin1String(s_pchNoPicture));
        return nullptr;
    }

    if (bGray8)
    {
        // The whole frame is copied first and packed in the buffer afterwards.
        if (!ensureData(static_cast<qint64>(nBytesPerLine) * nHeight) ||
            !m_pcCCD->copyImage(m_puchData, nWidth, nBytesPerLine, nHeight))
        {
            setLastError(QLatin1String(s_pchNoPicture));
            return nullptr;
        }
        if (nBytesPerLine == 3 * nWidth)
        {
            // Colour frame: packed to one byte a pixel in place, front to
            // back (pixel i is read at 3i before byte i is written).
            const GrayWeights& cWeights = grayWeights();
            const size_t nPixels = static_cast<size_t>(nWidth) * nHeight;
            const unsigned char* puchSrc = m_puchData;
            unsigned char* puchDst = m_puchData;
            for (size_t i = 0; i < nPixels; ++i, puchSrc += 3)
            {
                const double dGray =
                    cWeights.m_adB1[puchSrc[1]] + cWeights.m_adB2[puchSrc[2]] + cWeights.m_adB0[puchSrc[0]];
                // Truncates instead of rounding and clamps at 255: 254.9 gives 254.
                puchDst[i] = static_cast<unsigned char>(dGray >= 255.0 ? 255 : int(dGray));
            }
        }
    }
    else
    {
        // The buffer is sized as CCDWebCam's DIB row length times the height.
        const qint64 nRow = CCDWebCam::DIBBytesPerLine(nWidth);
        if (!ensureData(nRow * nHeight) || !m_pcCCD->copyImageDIB(m_puchData, nWidth, nHeight))
        {
            setLastError(QLatin1String(s_pchNoPicture));
            return nullptr;
        }
    }

    // The window sizes stay those of the configuration: a configuration
    // given while started takes effect at the next start.
    *pnWidth = nWidth;
    *pnHeight = nHeight;
    // The same buffer is returned each time and overwritten by the next request; releasePicture
    // does nothing.
    return m_puchData;
}

void DataSourceInstance::releasePicture()
{
}

char* DataSourceInstance::getLastError()
{
    // thread_local, so the returned pointer stays valid until the same thread's next call.
    static thread_local char s_szLastError[s_nLastErrorSize];

    QByteArray baError;
    {
        QMutexLocker cLock(&m_cErrorMutex);
        baError = m_strLastError.toUtf8();
    }
    int nLength = baError.size();
    if (nLength > s_nLastErrorSize - 1)
    {
        // Cut before a character that does not fit whole.
        nLength = s_nLastErrorSize - 1;
        // UTF-8 continuation bytes start with bits 10. With a three-byte character at bytes 298 to
        // 300, byte 299 is a continuation byte, so the cut moves to 298 and 298 bytes are copied.
        while (nLength > 0 && (static_cast<unsigned char>(baError.at(nLength)) & 0xC0) == 0x80)
            --nLength;
    }
    std::memcpy(s_szLastError, baError.constData(), static_cast<size_t>(nLength));
    s_szLastError[nLength] = '\0';
    return s_szLastError;
}
