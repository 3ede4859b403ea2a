/*
 * Drives camera 0 of the driver: connect takes a share of the process-wide driver and disconnect
 * returns it, while start and stop only set a flag that waitNewImage and click check. waitNewImage
 * fetches a frame outside the lock, then under m_cImageMutex converts it into the object's buffer
 * in the format chosen at connect and applies Gamma; copyImage and copyImageDIB copy that buffer
 * out under the same lock. The needed order is connect, applyNewSettings, start, then waitNewImage
 * and the copy methods.
 */
#include "CCDWebCam.h"

#include <QMutexLocker>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "CameraDriverShare.h"
#include "GrayWeights.h"
#include "corvex.h"

namespace
{

// One dialog function for every camera object of the process; null until setConfigWindowFunction
// installs one.
CCDWebCam::ConfigWindowFunction s_pfnConfigWindow = nullptr;

// The camera class: 0.6 x b1 + 0.25 x b2 + 0.15 x b0.
const GrayWeights& grayWeights()
{
    static const GrayWeights s_cWeights(0.15, 0.6, 0.25);
    return s_cWeights;
}

} // namespace

CCDWebCam::CCDWebCam()
    : m_puchImage(nullptr)
    , m_nImageWidth(0)
    , m_nImageBytesPerLine(0)
    , m_nImageHeight(0)
    , m_bUseCUDA(false)
    , m_ePixelFormat(PixelFormat_Gray8)
    , m_bConnected(false)
    , m_bStarted(false)
    , m_fTableGamma(-1.0f)
{
    // A table Gamma of -1 marks the table empty; no clamped Gamma equals it, so the first frame
    // needing gamma builds the table.
    std::memset(m_auchGammaTable, 0, sizeof(m_auchGammaTable));
}

CCDWebCam::~CCDWebCam()
{
    disconnect();
    delete[] m_puchImage;
}

int CCDWebCam::getFPS()
{
    return 0;
}

bool CCDWebCam::connect(int /*nCCDIndex*/, CCDIF::PixelFormat eFormat)
{
    // Only the first connect of an object acquires the driver, so one object never holds two
    // shares; a repeated connect just changes the pixel format.
    if (!m_bConnected)
    {
        // Codes 1 to 5 are failures with their own text and leave the object unconnected; any
        // other return counts as success.
        switch (lumoraCameraDriverAcquire())
        {
        case 1:
            m_strLastError = QStringLiteral("Config file is not exist!");
            return false;
        case 2:
            m_strLastError = QStringLiteral("Camera has no response!");
            return false;
        case 3:
            m_strLastError = QStringLiteral("No camera is exists!");
            return false;
        case 4:
            m_strLastError = QStringLiteral("Bad camera parameters!");
            return false;
        case 5:
            m_strLastError = QStringLiteral("Partial init failed!");
            return false;
        default:
            break;
        }
    }
    m_bConnected = true;
    // Under the image lock because waitNewImage reads the format while filling the buffer; the
    // next frame reallocates for the new row length.
    QMutexLocker cLock(&m_cImageMutex);
    m_ePixelFormat = eFormat;
    return true;
}

bool CCDWebCam::start()
{
    if (!m_bConnected)
    {
        m_strLastError = QStringLiteral("Camera is not connected!");
        return false;
    }
    m_bStarted = true;
    return true;
}

void CCDWebCam::stop()
{
    m_bStarted = false;
}

bool CCDWebCam::IsConnected()
{
    return m_bConnected;
}

bool CCDWebCam::IsStarted()
{
    return m_bStarted;
}

void CCDWebCam::disconnect()
{
    // Without a connection there is no driver share to return, so a second disconnect, including
    // the destructor's, does nothing.
    if (!m_bConnected)
        return;
    stop();
    lumoraCameraDriverRelease();
    m_bConnected = false;
}

void CCDWebCam::limitSettings(CCDIF::CCDSettings& cSettings)
{
    // Ranges kept here: Gamma 0.01 to 10, each white-balance gain 0.1 to 2; a gain of 2.5 becomes
    // 2.0 and a Gamma of 0 becomes 0.01.
    if (double(cSettings.Gamma) < 0.01)
        cSettings.Gamma = 0.01f;
    if (cSettings.Gamma > 10.0f)
        cSettings.Gamma = 10.0f;
    float* apfGains[3] = {&cSettings.WhiteBalanceR, &cSettings.WhiteBalanceG, &cSettings.WhiteBalanceB};
    for (float* pfGain : apfGains)
    {
        if (double(*pfGain) < 0.1)
            *pfGain = 0.1f;
        if (*pfGain > 2.0f)
            *pfGain = 2.0f;
    }
}

bool CCDWebCam::applyNewSettings(CCDIF::CCDSettings cSettings)
{
    if (!m_bConnected)
    {
        m_strLastError = QStringLiteral("Camera is not connected!");
        return false;
    }
    limitSettings(cSettings);
    {
        QMutexLocker cLock(&m_cImageMutex);
        m_cSettings = cSettings;
    }
    // Only exposure, trigger mode and gain reach the driver, outside the lock; trigger types 0 and
    // 1 both select mode 1, type 2 selects mode 0, any other leaves the mode.
    set_camera_exposure(cSettings.Exposure, 0);
    if (cSettings.TriggerType == 0 || cSettings.TriggerType == 1)
        set_camera_mode(1, 0);
    else if (cSettings.TriggerType == 2)
        set_camera_mode(0, 0);
    set_camera_gain(cSettings.Gain, 0);
    return true;
}

bool CCDWebCam::getCurSettings(CCDIF::CCDSettings* pcSettings)
{
    if (!m_bConnected)
    {
        m_strLastError = QStringLiteral("Camera is not connected!");
        return false;
    }
    // The stored values seed the driver getters, so a getter that writes nothing leaves the stored
    // exposure and gain.
    int nExposure = 0;
    int nGain = 0;
    {
        QMutexLocker cLock(&m_cImageMutex);
        nExposure = m_cSettings.Exposure;
        nGain = m_cSettings.Gain;
    }
    get_camera_exposure(&nExposure, 0);
    get_camera_gain(&nGain, 0);

    // The lock is taken again for the merge: the driver's exposure and gain replace the stored
    // ones, the rest returns as stored.
    QMutexLocker cLock(&m_cImageMutex);
    limitSettings(m_cSettings);
    m_cSettings.Exposure = nExposure;
    m_cSettings.Gain = nGain;
    if (pcSettings)
        *pcSettings = m_cSettings;
    return true;
}

bool CCDWebCam::click()
{
    if (!m_bStarted)
    {
        m_strLastError = QStringLiteral("Camera is not started!");
        return false;
    }
    int nTriggerType = 0;
    {
        QMutexLocker cLock(&m_cImageMutex);
        nTriggerType = m_cSettings.TriggerType;
    }
    // Only a soft trigger (type 0) fires the camera here; with hard or video triggering click
    // succeeds without touching the driver.
    if (nTriggerType == 0)
        set_camera_trigger(0);
    return true;
}

void CCDWebCam::getImageInfo(int* pnWidth, int* pnHeight, int* pnBytesPerLine)
{
    QMutexLocker cLock(&m_cImageMutex);
    if (pnWidth)
        *pnWidth = m_nImageWidth;
    if (pnHeight)
        *pnHeight = m_nImageHeight;
    if (pnBytesPerLine)
        *pnBytesPerLine = m_nImageBytesPerLine;
}

void CCDWebCam::buildGammaTable(float fGamma)
{
    // Exact equality suffices: the table depends only on Gamma, and the same stored value arrives
    // frame after frame.
    if (fGamma == m_fTableGamma)
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Each entry is 255 x (i / 255) ^ Gamma, truncated and capped at 255; with Gamma 2.0, i =
        // 128 gives 64.25, stored as 64.
        const double dValue = 255.0 * std::pow(double(float(i) / 255.0f), double(fGamma));
        m_auchGammaTable[i] = static_cast<unsigned char>(dValue >= 255.0 ? 255 : (dValue > 0.0 ? int(dValue) : 0));
    }
    m_fTableGamma = fGamma;
}

bool CCDWebCam::waitNewImage(int nTimeOutMS)
{
    if (!m_bStarted)
        return false;

    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerPixel = 0;
    // The wait runs without the image lock, so copies of the previous picture are not blocked; a
    // timeout below 1 ms is raised to 1.
    const unsigned char* puchFrame = get_frame_timeout(&nWidth, &nHeight, &nBytesPerPixel, 0, nTimeOutMS < 1 ? 1 : nTimeOutMS);
    if (!puchFrame)
        return false;
    // Only gray and three-byte frames are understood; a frame whose size does
    // not fit the buffer's int sizes is refused as well.
    if ((nBytesPerPixel != 1 && nBytesPerPixel != 3) || nWidth < 1 || nHeight < 1 ||
        static_cast<long long>(nWidth) * 3 * nHeight > INT_MAX)
        return false;

    QMutexLocker cLock(&m_cImageMutex);
    const bool bGrayTarget = m_ePixelFormat == PixelFormat_Gray8;
    const int nRowLength = bGrayTarget ? nWidth : nWidth * 3;
    // The buffer is reallocated only when size or row length changes; if allocation fails the old
    // buffer and its sizes stay and the frame is dropped.
    if (!m_puchImage || nWidth != m_nImageWidth || nHeight != m_nImageHeight || nRowLength != m_nImageBytesPerLine)
    {
        unsigned char* puchNew = new (std::nothrow) unsigned char[static_cast<size_t>(nRowLength) * nHeight];
        if (!puchNew)
            return false;
        delete[] m_puchImage;
        m_puchImage = puchNew;
        m_nImageWidth = nWidth;
        m_nImageHeight = nHeight;
        m_nImageBytesPerLine = nRowLength;
    }

    const size_t nPixels = static_cast<size_t>(nWidth) * nHeight;
    const size_t nBytes = static_cast<size_t>(nRowLength) * nHeight;
    // Same bytes a pixel on both sides copies the frame whole; a gray frame into a three-byte
    // target repeats each byte; a three-byte frame into a gray target is weighted. A 640-wide
    // three-byte frame for gray has 1920 against 640, so it is weighted.
    if (nBytesPerPixel * nWidth == nRowLength)
    {
        std::memcpy(m_puchImage, puchFrame, nBytes);
    }
    else if (nBytesPerPixel == 1)
    {
        unsigned char* puchDst = m_puchImage;
        for (size_t i = 0; i < nPixels; ++i, puchDst += 3)
        {
            const unsigned char uchValue = puchFrame[i];
            puchDst[0] = uchValue;
            puchDst[1] = uchValue;
            puchDst[2] = uchValue;
        }
    }
    else
    {
        const GrayWeights& cWeights = grayWeights();
        const unsigned char* puchSrc = puchFrame;
        for (size_t i = 0; i < nPixels; ++i, puchSrc += 3)
        {
            // The weights of grayWeights come from lookup tables indexed by byte value; the sum is
            // truncated and capped at 255.
            const double dGray = cWeights.m_adB1[puchSrc[1]] + cWeights.m_adB2[puchSrc[2]] + cWeights.m_adB0[puchSrc[0]];
            m_puchImage[i] = static_cast<unsigned char>(dGray >= 255.0 ? 255 : int(dGray));
        }
    }

    // Read under the lock already held; values within 0.01 of 1 skip the table, so the default
    // Gamma 1.0 costs nothing.
    const float fGamma = m_cSettings.Gamma;
    if (std::fabs(fGamma - 1.0f) > 0.01f)
    {
        buildGammaTable(fGamma);
        unsigned char* puchByte = m_puchImage;
        for (size_t i = 0; i < nBytes; ++i, ++puchByte)
            *puchByte = m_auchGammaTable[*puchByte];
    }
    return true;
}

bool CCDWebCam::copyImage(unsigned char* puchDst, int nWidth, int nBytesPerLine, int nHeight)
{
    QMutexLocker cLock(&m_cImageMutex);
    // The caller's sizes must equal those of getImageInfo exactly; no partial copy is made, and
    // before the first frame the call fails.
    if (!puchDst || !m_puchImage || nWidth != m_nImageWidth || nBytesPerLine != m_nImageBytesPerLine ||
        nHeight != m_nImageHeight)
        return false;
    std::memcpy(puchDst, m_puchImage, static_cast<size_t>(nBytesPerLine) * nHeight);
    return true;
}

QString CCDWebCam::showConfigWindow(QString strConfig)
{
    // The error text is set as well, so a caller can tell a missing dialog from a cancel through
    // getLastError.
    if (!s_pfnConfigWindow)
    {
        m_strLastError = QStringLiteral("No camera settings dialog.");
        return QString();
    }
    return s_pfnConfigWindow(strConfig);
}

int CCDWebCam::driverUsers()
{
    return lumoraCameraDriverUsers();
}

void CCDWebCam::setConfigWindowFunction(ConfigWindowFunction pfnDialog)
{
    s_pfnConfigWindow = pfnDialog;
}

void CCDWebCam::useCUDA(bool bUseCUDA)
{
    m_bUseCUDA = bUseCUDA;
}

void CCDWebCam::modifyGamma(float fGamma)
{
    QMutexLocker cLock(&m_cImageMutex);
    m_cSettings.Gamma = fGamma;
    limitSettings(m_cSettings);
}

void CCDWebCam::modifyWhiteBalanceR(float fGain)
{
    QMutexLocker cLock(&m_cImageMutex);
    m_cSettings.WhiteBalanceR = fGain;
    limitSettings(m_cSettings);
}

void CCDWebCam::modifyWhiteBalanceG(float fGain)
{
    QMutexLocker cLock(&m_cImageMutex);
    m_cSettings.WhiteBalanceG = fGain;
    limitSettings(m_cSettings);
}

void CCDWebCam::modifyWhiteBalanceB(float fGain)
{
    QMutexLocker cLock(&m_cImageMutex);
    m_cSettings.WhiteBalanceB = fGain;
    limitSettings(m_cSettings);
}

bool CCDWebCam::setROI(int& nX, int& nY, int& nWidth, int& nHeight)
{
    if (!m_bConnected)
    {
        m_strLastError = QStringLiteral("Camera is not connected!");
        return false;
    }
    // The window changes with the camera stopped, which restarts only if it ran before; a failure
    // returns with it left stopped.
    const bool bWasStarted = IsStarted();
    if (bWasStarted)
        stop();

    nX = 0;
    nY = 0;
    if (nWidth < 1 || nHeight < 1)
    {
        int nMaxWidth = 0;
        int nMaxHeight = 0;
        if (get_camera_max_window_size(&nMaxWidth, &nMaxHeight, 0) != 0)
        {
            m_strLastError = QStringLiteral("Get Camera max resolution failed!");
            return false;
        }
        if (nWidth < 1)
            nWidth = nMaxWidth;
        if (nHeight < 1)
            nHeight = nMaxHeight;
    }
    // Rounding up to a multiple of 4: 641 becomes 644 and 640 stays; values above INT_MAX - 3 take
    // the largest multiple of 4 instead of overflowing.
    auto roundUp = [](int nValue) { return nValue > INT_MAX - 3 ? (INT_MAX & ~3) : ((nValue + 3) & ~3); };
    nWidth = roundUp(nWidth);
    nHeight = roundUp(nHeight);

    if (set_camera_window_size(nWidth, nHeight, 0) != 0)
    {
        m_strLastError = QStringLiteral("Set Camera resolution failed!");
        return false;
    }
    if (bWasStarted)
        start();
    return true;
}

bool CCDWebCam::getROI(int& nX, int& nY, int& nWidth, int& nHeight)
{
    if (!m_bConnected)
    {
        m_strLastError = QStringLiteral("Camera is not connected!");
        return false;
    }
    nX = 0;
    nY = 0;
    get_camera_window_size(&nWidth, &nHeight, 0);
    return true;
}

CCDIF::PixelFormat CCDWebCam::getPixelFormat()
{
    QMutexLocker cLock(&m_cImageMutex);
    return m_ePixelFormat;
}

int CCDWebCam::getCCDNum()
{
    return 1;
}

int CCDWebCam::DIBBytesPerLine(int nWidth)
{
    // Three bytes a pixel rounded up to 4: width 5 gives 15 + 3 = 18, masked to 16; width 4 gives
    // 12, no padding.
    return nWidth < 1 ? 0 : (3 * nWidth + 3) & ~3;
}

void CCDWebCam::packedToDIB(const unsigned char* puchSrc, int nWidth, int nHeight, int nSrcBytesPerPixel,
                            unsigned char* puchDst)
{
    if (!puchSrc || !puchDst || nWidth < 1 || nHeight < 1 || (nSrcBytesPerPixel != 1 && nSrcBytesPerPixel != 3))
        return;
    const size_t nSrcRow = static_cast<size_t>(nWidth) * nSrcBytesPerPixel;
    const size_t nPixelBytes = static_cast<size_t>(nWidth) * 3;
    const size_t nDstRow = static_cast<size_t>(DIBBytesPerLine(nWidth));
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* puchSrcRow = puchSrc + y * nSrcRow;
        unsigned char* puchDstRow = puchDst + y * nDstRow;
        if (nSrcBytesPerPixel == 3)
        {
            std::memcpy(puchDstRow, puchSrcRow, nPixelBytes);
        }
        else
        {
            unsigned char* puchPixel = puchDstRow;
            for (int x = 0; x < nWidth; ++x, puchPixel += 3)
            {
                puchPixel[0] = puchSrcRow[x];
                puchPixel[1] = puchSrcRow[x];
                puchPixel[2] = puchSrcRow[x];
            }
        }
        if (nDstRow > nPixelBytes)
            std::memset(puchDstRow + nPixelBytes, 0, nDstRow - nPixelBytes);
    }
}

bool CCDWebCam::copyImageDIB(unsigned char* puchDst, int nWidth, int nHeight)
{
    QMutexLocker cLock(&m_cImageMutex);
    if (!puchDst || !m_puchImage || nWidth != m_nImageWidth || nHeight != m_nImageHeight || m_nImageWidth < 1)
        return false;
    // Rows have no gaps, so row length divided by width gives back the bytes a pixel, 1 for gray
    // and 3 otherwise.
    const int nSrcBytesPerPixel = m_nImageBytesPerLine / m_nImageWidth;
    packedToDIB(m_puchImage, nWidth, nHeight, nSrcBytesPerPixel, puchDst);
    return true;
}

CCDIF::PixelFormat CCDWebCam::pixelFormatFromNumber(int nPixFmt)
{
    static const int s_anFormats[8] = {0, 2, 1, 3, 5, 4, 6, 7};
    // Numbers outside 1..7 return gray before the table is read, so its entry 0 is never used.
    if (nPixFmt < 1 || nPixFmt > 7)
        return PixelFormat_Gray8;
    return static_cast<CCDIF::PixelFormat>(s_anFormats[nPixFmt]);
}
