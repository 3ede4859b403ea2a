// Simulated camera behind the driver interface of corvex.h, for machines
// without the board's camera (behaviour described in corvex_test.h).

#include "corvex.h"
#include "corvex_test.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

const int s_nMaxWidth = 2592;
const int s_nMaxHeight = 1944;
const int s_nDefaultWidth = 640;
const int s_nDefaultHeight = 480;
const int s_nDefaultExposure = 10000;
const int s_nDefaultGain = 0;
const int s_nDefaultBytesPerPixel = 3;
// Interval of the simulated video clock; advanceVideo counts one frame per elapsed period.
const std::chrono::microseconds s_cFramePeriod(33333);
// Cap on pooled buffers kept in m_vecSpare; buffers beyond it are freed once no reader holds them.
const size_t s_nMaxSpareFrames = 8;

// One delivered image: rows packed back to back, each width times bytes per pixel long.
struct Frame
{
    std::vector<unsigned char> m_vecData;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBytesPerPixel = 0;
    // Frame number a pattern buffer was drawn for; makeFrame compares it to reuse the buffer.
    quint64 m_nNumber = 0;
};
using FramePtr = std::shared_ptr<Frame>;

// What one reader thread last had; the frame it holds stays alive until its
// next call.
struct ReaderState
{
    // Session the last number belongs to; after a new opening or reset the stored number no longer
    // counts.
    quint64 m_nSession = 0;
    quint64 m_nLastNumber = 0;
    FramePtr m_pHeld;
};
// Per-thread, so each reader waits for a frame newer than the one it got itself, independent of
// other threads.
thread_local ReaderState s_cReader;

class SimCamera
{
public:
    // The instance is created once and deliberately leaked.
    static SimCamera& instance()
    {
        // Never destroyed: readers on other threads may still run at exit.
        static SimCamera* s_pCamera = new SimCamera;
        return *s_pCamera;
    }

    // Reference-counted opening: only the first successful init starts a session. A pending
    // failure code is returned once and cleared without opening anything.
    int init(int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (m_nFailNextInit != 0)
        {
            const int nCode = m_nFailNextInit;
            m_nFailNextInit = 0;
            return nCode;
        }
        if (nIndex != 0)
            return CORVEX_INIT_NO_CAMERA;
        if (m_nOpenCount == 0)
            openSession();
        ++m_nOpenCount;
        ++m_nInitCount;
        return CORVEX_OK;
    }

    // The last free closes the session, which also wakes readers waiting in getFrame so they
    // return null.
    int free(int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0)
            return CORVEX_ERR_ARGUMENT;
        if (m_nOpenCount == 0)
            return CORVEX_ERR_NOT_OPEN;
        ++m_nFreeCount;
        if (--m_nOpenCount == 0)
            closeSession();
        return CORVEX_OK;
    }

    // The buffer returned by this thread's previous call is released first and may be reused from
    // then on; the new one stays valid until this thread calls again.
    unsigned char* getFrame(int* pnWidth, int* pnHeight, int* pnBytesPerPixel, int nIndex, int nTimeOutMS)
    {
        std::unique_lock<std::mutex> cLock(m_cMutex);
        // The caller is done with its previous frame.
        s_cReader.m_pHeld.reset();
        if (nIndex != 0)
            return nullptr;

        // A negative timeout counts as 0: the loop checks once and returns null unless a frame is
        // ready.
        const Clock::time_point tDeadline = Clock::now() + std::chrono::milliseconds(std::max(nTimeOutMS, 0));
        for (;;)
        {
            if (m_nOpenCount == 0)
                return nullptr;
            const Clock::time_point tNow = Clock::now();
            advanceVideo(tNow);
            // A number kept from an earlier session is ignored, so the thread accepts any frame of
            // the current one.
            const quint64 nLast = s_cReader.m_nSession == m_nSession ? s_cReader.m_nLastNumber : 0;
            // A frame is ready when it is newer than both this thread's last frame and the base:
            // with base 5 and last 3, frame 6 is delivered while frame 5 makes the thread wait.
            if (!m_bNoFrames && m_nFrameNumber > std::max(nLast, m_nBaseNumber))
                break;
            if (tNow >= tDeadline)
                return nullptr;
            Clock::time_point tWake = tDeadline;
            // In video mode the wait ends at the next clock tick so advanceVideo can count the new
            // frame; in trigger mode only notify_all from trigger, setMode, setNoFrames or a
            // closing session wakes it before the deadline.
            if (m_nMode == CORVEX_MODE_VIDEO && !m_bNoFrames)
                tWake = std::min(tWake, nextVideoFrame());
            m_cCond.wait_until(cLock, tWake);
        }

        // Only the newest frame is made; numbers between the thread's last frame and this one are
        // never seen by it.
        FramePtr pFrame = makeFrame(m_nFrameNumber);
        m_nDeliveredNumber = std::max(m_nDeliveredNumber, m_nFrameNumber);
        s_cReader.m_nSession = m_nSession;
        s_cReader.m_nLastNumber = m_nFrameNumber;
        s_cReader.m_pHeld = pFrame;
        ++m_nFramesDelivered;
        if (pnWidth)
            *pnWidth = pFrame->m_nWidth;
        if (pnHeight)
            *pnHeight = pFrame->m_nHeight;
        if (pnBytesPerPixel)
            *pnBytesPerPixel = pFrame->m_nBytesPerPixel;
        // The data stays alive through s_cReader.m_pHeld even if a reset or free clears the
        // camera's own lists.
        return pFrame->m_vecData.data();
    }

    // Stores any value without a range check; the camera must be open.
    int setValue(int* pnField, int nValue, int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0)
            return CORVEX_ERR_ARGUMENT;
        if (m_nOpenCount == 0)
            return CORVEX_ERR_NOT_OPEN;
        *pnField = nValue;
        return CORVEX_OK;
    }

    // Readers fill their outputs also when the camera is closed, so a caller
    // never reads an unset value; the result tells.
    int getValue(const int* pnField, int* pnValue, int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0 || !pnValue)
            return CORVEX_ERR_ARGUMENT;
        *pnValue = *pnField;
        // The value is copied even when the camera is closed; only the return code differs.
        return m_nOpenCount > 0 ? CORVEX_OK : CORVEX_ERR_NOT_OPEN;
    }

    // Exposure and gain are only stored and read back; frame drawing and file conversion do not
    // use them.
    int setExposure(int nValue, int nIndex) { return setValue(&m_nExposure, nValue, nIndex); }
    int getExposure(int* pnValue, int nIndex) { return getValue(&m_nExposure, pnValue, nIndex); }
    int setGain(int nValue, int nIndex) { return setValue(&m_nGain, nValue, nIndex); }
    int getGain(int* pnValue, int nIndex) { return getValue(&m_nGain, pnValue, nIndex); }

    // Accepts only the video and trigger modes; every accepted call is counted, including one that
    // keeps the current mode.
    int setMode(int nMode, int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0 || (nMode != CORVEX_MODE_VIDEO && nMode != CORVEX_MODE_TRIGGER))
            return CORVEX_ERR_ARGUMENT;
        if (m_nOpenCount == 0)
            return CORVEX_ERR_NOT_OPEN;
        ++m_nModeCount;
        if (nMode != m_nMode)
        {
            // Frames of the old mode are not delivered any more; those
            // nobody got never existed, so numbers go on from the last
            // frame delivered.
            const Clock::time_point tNow = Clock::now();
            advanceVideo(tNow);
            m_nFrameNumber = m_nDeliveredNumber;
            // Raising the base to the renumbered frame makes every reader wait for a new one: with
            // 12 delivered and 15 made, both become 12 and the next frame is 13.
            m_nBaseNumber = m_nFrameNumber;
            m_nMode = nMode;
            // Restarts the clock so the first video frame after a switch comes one period later.
            startVideoClock(tNow);
            m_cCond.notify_all();
        }
        return CORVEX_OK;
    }

    // Counted in every mode, but a frame is made only in trigger mode while frames are enabled.
    int trigger(int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0)
            return CORVEX_ERR_ARGUMENT;
        if (m_nOpenCount == 0)
            return CORVEX_ERR_NOT_OPEN;
        ++m_nTriggerCount;
        if (m_nMode == CORVEX_MODE_TRIGGER && !m_bNoFrames)
        {
            ++m_nFrameNumber;
            m_cCond.notify_all();
        }
        return CORVEX_OK;
    }

    int getMaxWindow(int* pnWidth, int* pnHeight, int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0 || !pnWidth || !pnHeight)
            return CORVEX_ERR_ARGUMENT;
        // The forced failure is checked before the open state, so it is reported even when the
        // camera is closed.
        if (m_bFailMaxWindow)
            return CORVEX_ERR_REFUSED;
        *pnWidth = s_nMaxWidth;
        *pnHeight = s_nMaxHeight;
        return m_nOpenCount > 0 ? CORVEX_OK : CORVEX_ERR_NOT_OPEN;
    }

    int setWindow(int nWidth, int nHeight, int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0)
            return CORVEX_ERR_ARGUMENT;
        if (m_nOpenCount == 0)
            return CORVEX_ERR_NOT_OPEN;
        // The range check comes before the refusal flag, so an out-of-range size reports an
        // argument error even while refusing.
        if (nWidth < 1 || nHeight < 1 || nWidth > s_nMaxWidth || nHeight > s_nMaxHeight)
            return CORVEX_ERR_ARGUMENT;
        if (m_bRefuseWindow)
            return CORVEX_ERR_REFUSED;
        // The new size takes effect at the next frame made: makeFrame and fileFrame rebuild
        // buffers whose size differs.
        m_nWidth = nWidth;
        m_nHeight = nHeight;
        return CORVEX_OK;
    }

    int getWindow(int* pnWidth, int* pnHeight, int nIndex)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (nIndex != 0 || !pnWidth || !pnHeight)
            return CORVEX_ERR_ARGUMENT;
        *pnWidth = m_nWidth;
        *pnHeight = m_nHeight;
        return m_nOpenCount > 0 ? CORVEX_OK : CORVEX_ERR_NOT_OPEN;
    }

    // Codes 0 to 5 are accepted; 0 clears a pending failure.
    int failNextInit(int nCode)
    {
        if (nCode < 0 || nCode > 5)
            return CORVEX_ERR_ARGUMENT;
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_nFailNextInit = nCode;
        return CORVEX_OK;
    }

    void setNoFrames(bool bOn)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        if (m_bNoFrames && !bOn)
        {
            // What the camera made meanwhile is lost.
            advanceVideo(Clock::now());
            // Frames counted while frames were off are dropped by raising the base, so readers
            // need a later one.
            m_nBaseNumber = m_nFrameNumber;
        }
        m_bNoFrames = bOn;
        // Wakes waiting readers so they re-check the new setting.
        m_cCond.notify_all();
    }

    void setRefuseWindow(bool bOn)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_bRefuseWindow = bOn;
    }

    void setFailMaxWindow(bool bOn)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_bFailMaxWindow = bOn;
    }

    // 0 returns to the configured value; unlike the environment setting, 2 and 4 are also
    // accepted.
    int setTestBytesPerPixel(int nBytesPerPixel)
    {
        if (nBytesPerPixel < 0 || nBytesPerPixel > 4)
            return CORVEX_ERR_ARGUMENT;
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_nTestBytesPerPixel = nBytesPerPixel;
        return CORVEX_OK;
    }

    // Reads any int member through a pointer to member, under the mutex.
    int counter(const int SimCamera::*pnMember)
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        return this->*pnMember;
    }

    void reset()
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_nOpenCount = 0;
        closeSession();
        // A new session number voids every thread's stored last frame.
        ++m_nSession;
        m_nFrameNumber = 0;
        m_nBaseNumber = 0;
        m_nDeliveredNumber = 0;
        m_nMode = CORVEX_MODE_VIDEO;
        m_nVideoTicks = 0;
        m_nExposure = s_nDefaultExposure;
        m_nGain = s_nDefaultGain;
        m_nWidth = s_nDefaultWidth;
        m_nHeight = s_nDefaultHeight;
        m_nConfigBytesPerPixel = s_nDefaultBytesPerPixel;
        m_nTestBytesPerPixel = 0;
        m_nFailNextInit = 0;
        m_bNoFrames = false;
        m_bRefuseWindow = false;
        m_bFailMaxWindow = false;
        m_nFramesDelivered = 0;
        m_nTriggerCount = 0;
        m_nInitCount = 0;
        m_nFreeCount = 0;
        m_nModeCount = 0;
    }

    // Public so the test functions below can form pointers to these members for counter().
    int m_nOpenCount = 0;
    int m_nMode = CORVEX_MODE_VIDEO;
    int m_nFramesDelivered = 0;
    int m_nTriggerCount = 0;
    int m_nInitCount = 0;
    int m_nFreeCount = 0;
    int m_nModeCount = 0;

private:
    SimCamera() = default;

    void startVideoClock(Clock::time_point tNow)
    {
        m_tVideoStart = tNow;
        m_nVideoTicks = 0;
    }

    // Time of the next uncounted tick: with 2 ticks counted, start plus three periods.
    Clock::time_point nextVideoFrame() const
    {
        const auto cOffset = s_cFramePeriod * static_cast<std::chrono::microseconds::rep>(m_nVideoTicks + 1);
        return m_tVideoStart + std::chrono::duration_cast<Clock::duration>(cOffset);
    }

    // Video mode makes a frame every period; frames nobody took are skipped.
    void advanceVideo(Clock::time_point tNow)
    {
        // No frames are counted while closed or in trigger mode.
        if (m_nOpenCount == 0 || m_nMode != CORVEX_MODE_VIDEO)
            return;
        // Example: 100 ms after the start, 100000 / 33333 µs gives 3 ticks; with 1 counted before,
        // the frame number rises by 2.
        const quint64 nTicks = static_cast<quint64>((tNow - m_tVideoStart) / s_cFramePeriod);
        if (nTicks > m_nVideoTicks)
        {
            m_nFrameNumber += nTicks - m_nVideoTicks;
            m_nVideoTicks = nTicks;
        }
    }

    // Each opening starts a new session with numbers from 0 and rereads the environment settings.
    void openSession()
    {
        ++m_nSession;
        m_nFrameNumber = 0;
        m_nBaseNumber = 0;
        m_nDeliveredNumber = 0;
        startVideoClock(Clock::now());

        const QByteArray baBytes = qgetenv("CORVEX_BYTES_PER_PIXEL").trimmed();
        m_nConfigBytesPerPixel = s_nDefaultBytesPerPixel;
        // Only exactly 1 or 3 is taken; any other non-empty value warns and falls back to the
        // default.
        if (baBytes == "1" || baBytes == "3")
            m_nConfigBytesPerPixel = baBytes.toInt();
        else if (!baBytes.isEmpty())
            qWarning("libCorvex: CORVEX_BYTES_PER_PIXEL \"%s\" is neither 1 nor 3, using 3", baBytes.constData());

        // Clears file lists and caches left from an earlier session before listing files again.
        closeSession();
        const QString strDir = QString::fromLocal8Bit(qgetenv("CORVEX_FRAME_DIR"));
        if (!strDir.isEmpty())
            listFrameFiles(strDir);
    }

    // A file is used when its suffix names a format Qt reports as readable and a reader for it can
    // read it; the list is then sorted by file name.
    void listFrameFiles(const QString& strDir)
    {
        QStringList lstSuffixes;
        for (const QByteArray& baFormat : QImageReader::supportedImageFormats())
            lstSuffixes << QString::fromLatin1(baFormat).toLower();

        const QFileInfoList lstEntries = QDir(strDir).entryInfoList(QDir::Files | QDir::Readable);
        for (const QFileInfo& cInfo : lstEntries)
        {
            if (!lstSuffixes.contains(cInfo.suffix().toLower()))
                continue;
            QImageReader cReader(cInfo.absoluteFilePath());
            if (cReader.canRead())
                m_vecFiles.push_back(cInfo.absoluteFilePath());
        }
        std::sort(m_vecFiles.begin(), m_vecFiles.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).fileName() < QFileInfo(b).fileName();
        });
        // m_vecDecoded and m_vecBroken are indexed like m_vecFiles.
        m_vecDecoded.assign(m_vecFiles.size(), QImage());
        m_vecBroken.assign(m_vecFiles.size(), false);
        m_vecFileFrames.clear();
        if (m_vecFiles.empty())
            qWarning("libCorvex: no image files in \"%s\", using the test pattern", qPrintable(strDir));
    }

    // Waiting readers are woken so they see the open count and return null if it is 0.
    void closeSession()
    {
        m_vecFiles.clear();
        m_vecDecoded.clear();
        m_vecBroken.clear();
        m_vecFileFrames.clear();
        m_vecSpare.clear();
        m_pPattern.reset();
        m_cCond.notify_all();
    }

    int bytesPerPixel() const
    {
        // A nonzero test override wins over the configured value.
        return m_nTestBytesPerPixel != 0 ? m_nTestBytesPerPixel : m_nConfigBytesPerPixel;
    }

    static bool fits(const FramePtr& pFrame, int nWidth, int nHeight, int nBytesPerPixel)
    {
        return pFrame && pFrame->m_nWidth == nWidth && pFrame->m_nHeight == nHeight &&
               pFrame->m_nBytesPerPixel == nBytesPerPixel;
    }

    // A buffer that no reader holds any more, or a new one.
    FramePtr spareFrame(int nWidth, int nHeight, int nBytesPerPixel)
    {
        FramePtr pFrame;
        for (const FramePtr& pSpare : m_vecSpare)
        {
            // A use count of 1 means only the pool still holds the buffer, so no reader is using
            // it.
            if (pSpare.use_count() == 1)
            {
                pFrame = pSpare;
                break;
            }
        }
        if (!pFrame)
        {
            pFrame = std::make_shared<Frame>();
            if (m_vecSpare.size() < s_nMaxSpareFrames)
                m_vecSpare.push_back(pFrame);
        }
        // Old contents may remain after resizing; drawPattern overwrites every byte.
        pFrame->m_vecData.resize(static_cast<size_t>(nWidth) * nHeight * nBytesPerPixel);
        pFrame->m_nWidth = nWidth;
        pFrame->m_nHeight = nHeight;
        pFrame->m_nBytesPerPixel = nBytesPerPixel;
        return pFrame;
    }

    // Files are used in turn by frame number: frame 1 takes file 0, and with 3 files frame 4 takes
    // file 0 again.
    FramePtr makeFrame(quint64 nNumber)
    {
        const int nBytes = bytesPerPixel();
        if (!m_vecFiles.empty())
        {
            FramePtr pFrame = fileFrame(static_cast<size_t>((nNumber - 1) % m_vecFiles.size()), nBytes);
            // A file that cannot be decoded falls back to the test pattern.
            if (pFrame)
                return pFrame;
        }
        // Readers asking for the same frame number at the same size and format share one buffer.
        if (fits(m_pPattern, m_nWidth, m_nHeight, nBytes) && m_pPattern->m_nNumber == nNumber)
            return m_pPattern;
        // Dropping the camera's own reference first lets spareFrame reuse the old pattern buffer
        // if no reader holds it.
        m_pPattern.reset();
        m_pPattern = spareFrame(m_nWidth, m_nHeight, nBytes);
        m_pPattern->m_nNumber = nNumber;
        drawPattern(*m_pPattern);
        return m_pPattern;
    }

    static void drawPattern(Frame& cFrame)
    {
        const int nWidth = cFrame.m_nWidth;
        const int nBytes = cFrame.m_nBytesPerPixel;
        const size_t nRowLength = static_cast<size_t>(nWidth) * nBytes;
        unsigned char* puchRow = cFrame.m_vecData.data();
        // The gradient moves by 4 per frame number: frame 3 gives shift 12, so x 0 has value 12
        // and a 3-byte pixel 12, 24, 243.
        const unsigned nShift = static_cast<unsigned>(cFrame.m_nNumber * 4 % 256);
        for (int x = 0; x < nWidth; ++x)
        {
            const unsigned char uchV = static_cast<unsigned char>((static_cast<unsigned>(x) + nShift) & 0xFF);
            unsigned char* puchPixel = puchRow + static_cast<size_t>(x) * nBytes;
            if (nBytes == 3)
            {
                puchPixel[0] = uchV;
                puchPixel[1] = static_cast<unsigned char>((uchV * 2) & 0xFF);
                puchPixel[2] = static_cast<unsigned char>(255 - uchV);
            }
            else
            {
                std::memset(puchPixel, uchV, nBytes);
            }
        }
        // Every row is a copy of the first.
        for (int y = 1; y < cFrame.m_nHeight; ++y)
            std::memcpy(puchRow + y * nRowLength, puchRow, nRowLength);

        // The first bytes of the frame then carry the frame number, lowest byte first, at most 4
        // bytes and never more than the frame holds.
        const size_t nCounterBytes = std::min<size_t>(4, cFrame.m_vecData.size());
        for (size_t i = 0; i < nCounterBytes; ++i)
            puchRow[i] = static_cast<unsigned char>((cFrame.m_nNumber >> (8 * i)) & 0xFF);
    }

    // The file's frame for the current window, converted once per window
    // and format; null when the file cannot be decoded.
    FramePtr fileFrame(size_t nFile, int nBytes)
    {
        // The per-file cache is rebuilt whenever the window, the pixel format or the file count
        // changes.
        if (m_nCacheWidth != m_nWidth || m_nCacheHeight != m_nHeight || m_nCacheBytes != nBytes ||
            m_vecFileFrames.size() != m_vecFiles.size())
        {
            m_vecFileFrames.assign(m_vecFiles.size(), FramePtr());
            m_nCacheWidth = m_nWidth;
            m_nCacheHeight = m_nHeight;
            m_nCacheBytes = nBytes;
        }
        if (m_vecFileFrames[nFile])
            return m_vecFileFrames[nFile];

        // A file known to be undecodable is not read again.
        if (m_vecBroken[nFile])
            return FramePtr();
        QImage& cSource = m_vecDecoded[nFile];
        if (cSource.isNull())
        {
            QImageReader cReader(m_vecFiles[nFile]);
            QImage cImage = cReader.read();
            if (cImage.isNull())
            {
                qWarning("libCorvex: cannot read \"%s\": %s", qPrintable(m_vecFiles[nFile]),
                         qPrintable(cReader.errorString()));
                m_vecBroken[nFile] = true;
                return FramePtr();
            }
            // The decoded image is kept, so a later window or format change only converts again
            // without reading the file.
            cSource = cImage.convertToFormat(QImage::Format_RGB888);
        }

        FramePtr pFrame = std::make_shared<Frame>();
        pFrame->m_nWidth = m_nWidth;
        pFrame->m_nHeight = m_nHeight;
        pFrame->m_nBytesPerPixel = nBytes;
        pFrame->m_vecData.resize(static_cast<size_t>(m_nWidth) * m_nHeight * nBytes);
        convertFile(cSource, *pFrame);
        m_vecFileFrames[nFile] = pFrame;
        return pFrame;
    }

    // Cuts the window from the top-left corner; a smaller picture is first
    // enlarged to cover the window.
    static void convertFile(const QImage& cSource, Frame& cFrame)
    {
        const int nWidth = cFrame.m_nWidth;
        const int nHeight = cFrame.m_nHeight;
        const int nBytes = cFrame.m_nBytesPerPixel;
        QImage cImage = cSource;
        if (cImage.width() < nWidth || cImage.height() < nHeight)
        {
            // The larger of the two ratios makes both sides cover the window: a 320x240 file for
            // 640x360 gives factors 2 and 1.5, so it becomes 640x480 and its top 360 rows are
            // used.
            const double dFactor = std::max(double(nWidth) / cImage.width(), double(nHeight) / cImage.height());
            // The max guards against ceil rounding leaving a side just short of the window.
            const int nScaledWidth = std::max(nWidth, static_cast<int>(std::ceil(cImage.width() * dFactor)));
            const int nScaledHeight = std::max(nHeight, static_cast<int>(std::ceil(cImage.height() * dFactor)));
            cImage = cImage.scaled(nScaledWidth, nScaledHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB888);
        }
        for (int y = 0; y < nHeight; ++y)
        {
            const unsigned char* puchSrc = cImage.constScanLine(y);
            unsigned char* puchDst = cFrame.m_vecData.data() + static_cast<size_t>(y) * nWidth * nBytes;
            if (nBytes == 3)
            {
                for (int x = 0; x < nWidth; ++x, puchSrc += 3, puchDst += 3)
                {
                    // Byte order is swapped: output byte 0 takes the source's third byte.
                    puchDst[0] = puchSrc[2];
                    puchDst[1] = puchSrc[1];
                    puchDst[2] = puchSrc[0];
                }
            }
            else
            {
                for (int x = 0; x < nWidth; ++x, puchSrc += 3, puchDst += nBytes)
                    std::memset(puchDst, qGray(puchSrc[0], puchSrc[1], puchSrc[2]), nBytes);
            }
        }
    }

    std::mutex m_cMutex;
    // Signalled when frames are made, the mode or frame setting changes, or the session closes.
    std::condition_variable m_cCond;

    quint64 m_nSession = 0;       // one per opening of the closed camera
    quint64 m_nFrameNumber = 0;   // newest frame of the session
    quint64 m_nBaseNumber = 0;    // frames up to this one are not delivered
    quint64 m_nDeliveredNumber = 0; // newest frame handed to a reader
    Clock::time_point m_tVideoStart;
    quint64 m_nVideoTicks = 0;

    int m_nExposure = s_nDefaultExposure;
    int m_nGain = s_nDefaultGain;
    int m_nWidth = s_nDefaultWidth;
    int m_nHeight = s_nDefaultHeight;
    int m_nConfigBytesPerPixel = s_nDefaultBytesPerPixel;
    int m_nTestBytesPerPixel = 0;

    int m_nFailNextInit = 0;
    bool m_bNoFrames = false;
    bool m_bRefuseWindow = false;
    bool m_bFailMaxWindow = false;

    std::vector<QString> m_vecFiles;      // sorted by file name
    std::vector<QImage> m_vecDecoded;     // Format_RGB888, null until first needed
    std::vector<bool> m_vecBroken;        // failed to decode
    // Converted frame per file, valid only for the m_nCache values below.
    std::vector<FramePtr> m_vecFileFrames;
    int m_nCacheWidth = 0;
    int m_nCacheHeight = 0;
    int m_nCacheBytes = 0;
    // Pattern buffers that makeFrame may reuse once no reader holds them.
    std::vector<FramePtr> m_vecSpare;
    FramePtr m_pPattern;
};

SimCamera& camera()
{
    return SimCamera::instance();
}

} // namespace

extern "C" {

// The second argument is ignored.
int camera_init(int nCameraIndex, int /*nReserved*/)
{
    return camera().init(nCameraIndex);
}

int camera_free(int nCameraIndex)
{
    return camera().free(nCameraIndex);
}

unsigned char* get_frame_timeout(int* pnWidth, int* pnHeight, int* pnBytesPerPixel, int nCameraIndex, int nTimeOutMS)
{
    // Allocating a frame buffer can throw, and the exception must not cross the C interface; other
    // exceptions are not caught here.
    try
    {
        return camera().getFrame(pnWidth, pnHeight, pnBytesPerPixel, nCameraIndex, nTimeOutMS);
    }
    catch (const std::bad_alloc&)
    {
        qWarning("libCorvex: out of memory for a frame");
        return nullptr;
    }
}

int set_camera_exposure(int nExposure, int nCameraIndex)
{
    return camera().setExposure(nExposure, nCameraIndex);
}

int get_camera_exposure(int* pnExposure, int nCameraIndex)
{
    return camera().getExposure(pnExposure, nCameraIndex);
}

int set_camera_gain(int nGain, int nCameraIndex)
{
    return camera().setGain(nGain, nCameraIndex);
}

int get_camera_gain(int* pnGain, int nCameraIndex)
{
    return camera().getGain(pnGain, nCameraIndex);
}

int set_camera_mode(int nMode, int nCameraIndex)
{
    return camera().setMode(nMode, nCameraIndex);
}

int set_camera_trigger(int nCameraIndex)
{
    return camera().trigger(nCameraIndex);
}

int get_camera_max_window_size(int* pnWidth, int* pnHeight, int nCameraIndex)
{
    return camera().getMaxWindow(pnWidth, pnHeight, nCameraIndex);
}

int set_camera_window_size(int nWidth, int nHeight, int nCameraIndex)
{
    return camera().setWindow(nWidth, nHeight, nCameraIndex);
}

int get_camera_window_size(int* pnWidth, int* pnHeight, int nCameraIndex)
{
    return camera().getWindow(pnWidth, pnHeight, nCameraIndex);
}

int corvex_test_fail_next_init(int nCode)
{
    return camera().failNextInit(nCode);
}

void corvex_test_set_no_frames(int bOn)
{
    camera().setNoFrames(bOn != 0);
}

void corvex_test_set_refuse_window(int bOn)
{
    camera().setRefuseWindow(bOn != 0);
}

void corvex_test_set_fail_max_window(int bOn)
{
    camera().setFailMaxWindow(bOn != 0);
}

int corvex_test_set_bytes_per_pixel(int nBytesPerPixel)
{
    return camera().setTestBytesPerPixel(nBytesPerPixel);
}

int corvex_test_frames_delivered(void)
{
    return camera().counter(&SimCamera::m_nFramesDelivered);
}

int corvex_test_trigger_count(void)
{
    return camera().counter(&SimCamera::m_nTriggerCount);
}

int corvex_test_init_count(void)
{
    return camera().counter(&SimCamera::m_nInitCount);
}

int corvex_test_free_count(void)
{
    return camera().counter(&SimCamera::m_nFreeCount);
}

int corvex_test_open_count(void)
{
    return camera().counter(&SimCamera::m_nOpenCount);
}

int corvex_test_mode_count(void)
{
    return camera().counter(&SimCamera::m_nModeCount);
}

// Reads the current mode through the same locked member access as the counters.
int corvex_test_mode(void)
{
    return camera().counter(&SimCamera::m_nMode);
}

// Returns the camera to its closed default state and zeroes all counters; environment settings are
// read again only at the next init.
void corvex_test_reset(void)
{
    camera().reset();
}

} // extern "C"
