/*
 * Implements six process-wide memory disks and the built-in step that fills them. Each disk runs a
 * colour pool and a gray pool as bounded queues. Each pool has an idle list with a semaphore
 * counting free buffers, a prepared list with a semaphore counting waiting pictures, and a counter
 * of buffers handed out. The add methods copy a picture into an idle buffer and queue it, the
 * request methods take the oldest waiting one, and the release methods return it to idle. execute
 * copies the hub picture named in its config into the chosen disk.
 */
#include "memorydisk.h"
#include "stepdialog.h"
#include "steptext.h"

#include <climits>
#include <cstring>

#include <QApplication>
#include <QByteArray>
#include <QThread>
#include <QMutexLocker>
#include <QSemaphore>

#include "StepDataHub.h"
#include "dlgmemorydiskconfig.h"
#include "globalfunction.h"

namespace
{
// Timeout in ms for every semaphore wait, so no add or request blocks for longer than this.
const int kWaitMS = 1000;
// Number of buffers per pool, which also caps how many pictures a disk can hold waiting.
const int kBuffNum = 6;

// Bytes of a picture, or -1 when the sizes are invalid or too large.
int dibBytes(int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return -1;
    // Each row is rounded up to a multiple of 4 bytes, using 64-bit arithmetic before the INT_MAX
    // check. For example, width 5 gives 15 bytes per row, padded to 16, so height 10 needs 160
    // bytes.
    const qint64 nBytes = ((static_cast<qint64>(nWidth) * 3 + 3) & ~qint64(3)) * nHeight;
    return nBytes > INT_MAX ? -1 : static_cast<int>(nBytes);
}

int gray8Bytes(int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1)
        return -1;
    // Rows are packed, so 640 by 480 needs 307200 bytes.
    const qint64 nBytes = static_cast<qint64>(nWidth) * nHeight;
    return nBytes > INT_MAX ? -1 : static_cast<int>(nBytes);
}

// Each thread gets its own text object, so concurrent steps on different threads write to
// different objects.
thread_local StepText t_cText;

// A writable empty text, returned where a char* result means no message.
char s_achEmpty[1] = {'\0'};
} // namespace

MemoryDisk MemoryDisk::s_acMemDisk[6];
const char* MemoryDisk::s_ID = "Nivo_MemoryDisk";

// ---------------------------------------------------------------- buffers

MemoryDisk::DIB::DIB()
    : m_puchDIB(nullptr), m_nBuffLen(0), m_nWidth(0), m_nHeight(0)
{
}

MemoryDisk::DIB::~DIB()
{
    delete[] m_puchDIB;
}

unsigned char* MemoryDisk::DIB::getDIB()
{
    return m_puchDIB;
}

int MemoryDisk::DIB::getWidth()
{
    return m_nWidth;
}

int MemoryDisk::DIB::getHeight()
{
    return m_nHeight;
}

MemoryDisk::Gray8::Gray8()
    : m_puchGray8(nullptr), m_nBuffLen(0), m_nWidth(0), m_nHeight(0)
{
}

MemoryDisk::Gray8::~Gray8()
{
    delete[] m_puchGray8;
}

unsigned char* MemoryDisk::Gray8::getGray8()
{
    return m_puchGray8;
}

int MemoryDisk::Gray8::getWidth()
{
    return m_nWidth;
}

int MemoryDisk::Gray8::getHeight()
{
    return m_nHeight;
}

// ---------------------------------------------------------------- disk

MemoryDisk::MemoryDisk()
    : m_nDIBDestBuffNum(kBuffNum), m_nGray8DestBuffNum(kBuffNum), m_nDIBProcessingNum(0),
      m_nGray8ProcessingNum(0), m_pcDIBIdleSemaphore(nullptr), m_pcGray8IdleSemaphore(nullptr),
      m_pcDIBPreparedSemaphore(nullptr), m_pcGray8PreparedSemaphore(nullptr)
{
    {
        // Each pool starts with kBuffNum buffers that hold no memory; their bytes are allocated on
        // first use in add.
        QMutexLocker cLock(&m_cMutexForDIBIdle);
        for (int i = 0; i < m_nDIBDestBuffNum; ++i)
            m_lstDIBIdle.append(new DIB());
    }
    {
        QMutexLocker cLock(&m_cMutexForGray8Idle);
        for (int i = 0; i < m_nGray8DestBuffNum; ++i)
            m_lstGray8Idle.append(new Gray8());
    }
    // The idle semaphores start at the idle lists' length and the prepared ones at zero. Each
    // release follows its matching append, so a successful acquire always finds an item in the
    // list.
    m_pcDIBIdleSemaphore = new QSemaphore(m_nDIBDestBuffNum);
    m_pcGray8IdleSemaphore = new QSemaphore(m_nGray8DestBuffNum);
    m_pcDIBPreparedSemaphore = new QSemaphore(0);
    m_pcGray8PreparedSemaphore = new QSemaphore(0);
}

MemoryDisk::~MemoryDisk()
{
    // Buffers a consumer still holds are left to it.
    {
        QMutexLocker cLock(&m_cMutexForDIBPrepared);
        qDeleteAll(m_lstDIBPrepared);
        m_lstDIBPrepared.clear();
    }
    {
        QMutexLocker cLock(&m_cMutexForDIBIdle);
        qDeleteAll(m_lstDIBIdle);
        m_lstDIBIdle.clear();
    }
    {
        QMutexLocker cLock(&m_cMutexForGray8Prepared);
        qDeleteAll(m_lstGray8Prepared);
        m_lstGray8Prepared.clear();
    }
    {
        QMutexLocker cLock(&m_cMutexForGray8Idle);
        qDeleteAll(m_lstGray8Idle);
        m_lstGray8Idle.clear();
    }
    delete m_pcDIBIdleSemaphore;
    delete m_pcGray8IdleSemaphore;
    delete m_pcDIBPreparedSemaphore;
    delete m_pcGray8PreparedSemaphore;
}

MemoryDisk* MemoryDisk::getInstance(int nPos)
{
    // Out-of-range positions are clamped rather than rejected: -3 gives disk 0 and 9 gives disk 5.
    if (nPos < 0)
        nPos = 0;
    if (nPos > 5)
        nPos = 5;
    return &s_acMemDisk[nPos];
}

int MemoryDisk::getDIBBuffNum()
{
    return m_nDIBDestBuffNum;
}

int MemoryDisk::getGray8BuffNum()
{
    return m_nGray8DestBuffNum;
}

int MemoryDisk::getDIBIdleNum()
{
    QMutexLocker cLock(&m_cMutexForDIBIdle);
    return m_lstDIBIdle.size();
}

int MemoryDisk::getGray8IdleNum()
{
    QMutexLocker cLock(&m_cMutexForGray8Idle);
    return m_lstGray8Idle.size();
}

int MemoryDisk::getDIBPreparedNum()
{
    QMutexLocker cLock(&m_cMutexForDIBPrepared);
    return m_lstDIBPrepared.size();
}

int MemoryDisk::getGray8PreparedNum()
{
    QMutexLocker cLock(&m_cMutexForGray8Prepared);
    return m_lstGray8Prepared.size();
}

int MemoryDisk::getDIBProcessingNum()
{
    QMutexLocker cLock(&m_cMutexForDIBProcessing);
    return m_nDIBProcessingNum;
}

int MemoryDisk::getGray8ProcessingNum()
{
    QMutexLocker cLock(&m_cMutexForGray8Processing);
    return m_nGray8ProcessingNum;
}

bool MemoryDisk::addDIB(unsigned char* puchDIB, int nWidth, int nHeight)
{
    const int nBytes = dibBytes(nWidth, nHeight);
    // Bad input is rejected before a buffer is taken, so no idle slot is lost.
    if (puchDIB == nullptr || nBytes < 0)
        return false;
    if (!m_pcDIBIdleSemaphore->tryAcquire(1, kWaitMS))
        return false;
    DIB* pcBuff = nullptr;
    {
        QMutexLocker cLock(&m_cMutexForDIBIdle);
        // takeFirst cannot meet an empty list, because the acquired semaphore count was released
        // only after a buffer was appended.
        pcBuff = m_lstDIBIdle.takeFirst();
    }
    // The buffer belongs to this producer alone until it is queued.
    if (pcBuff->m_nBuffLen < nBytes)
    {
        // Buffers only grow. A buffer sized for 640 by 480 is reused as is for 320 by 240, and its
        // old bytes are dropped only when a larger picture arrives.
        delete[] pcBuff->m_puchDIB;
        pcBuff->m_puchDIB = nullptr;
        pcBuff->m_puchDIB = new unsigned char[nBytes];
        pcBuff->m_nBuffLen = nBytes;
    }
    pcBuff->m_nWidth = nWidth;
    pcBuff->m_nHeight = nHeight;
    // The source must hold at least nBytes, with rows padded to 4 bytes as dibBytes computes.
    memcpy(pcBuff->m_puchDIB, puchDIB, nBytes);
    {
        QMutexLocker cLock(&m_cMutexForDIBPrepared);
        m_lstDIBPrepared.append(pcBuff);
    }
    // The semaphore is signalled after the append, so a consumer it wakes finds the buffer in the
    // list.
    m_pcDIBPreparedSemaphore->release(1);
    return true;
}

bool MemoryDisk::addGray8(unsigned char* puchGray8, int nWidth, int nHeight)
{
    const int nBytes = gray8Bytes(nWidth, nHeight);
    if (puchGray8 == nullptr || nBytes < 0)
        return false;
    if (!m_pcGray8IdleSemaphore->tryAcquire(1, kWaitMS))
        return false;
    Gray8* pcBuff = nullptr;
    {
        QMutexLocker cLock(&m_cMutexForGray8Idle);
        pcBuff = m_lstGray8Idle.takeFirst();
    }
    if (pcBuff->m_nBuffLen < nBytes)
    {
        delete[] pcBuff->m_puchGray8;
        pcBuff->m_puchGray8 = nullptr;
        pcBuff->m_puchGray8 = new unsigned char[nBytes];
        pcBuff->m_nBuffLen = nBytes;
    }
    pcBuff->m_nWidth = nWidth;
    pcBuff->m_nHeight = nHeight;
    memcpy(pcBuff->m_puchGray8, puchGray8, nBytes);
    {
        QMutexLocker cLock(&m_cMutexForGray8Prepared);
        m_lstGray8Prepared.append(pcBuff);
    }
    m_pcGray8PreparedSemaphore->release(1);
    return true;
}

MemoryDisk::DIB* MemoryDisk::requestDIB()
{
    // The prepared count is acquired first, which reserves the head of the list for this caller.
    if (!m_pcDIBPreparedSemaphore->tryAcquire(1, kWaitMS))
        return nullptr;
    DIB* pcBuff = nullptr;
    {
        QMutexLocker cLock(&m_cMutexForDIBPrepared);
        pcBuff = m_lstDIBPrepared.takeFirst();
    }
    {
        QMutexLocker cLock(&m_cMutexForDIBProcessing);
        // The buffer counts as held until releaseDIB, and the status window shows this count.
        ++m_nDIBProcessingNum;
    }
    return pcBuff;
}

MemoryDisk::Gray8* MemoryDisk::requestGray8()
{
    if (!m_pcGray8PreparedSemaphore->tryAcquire(1, kWaitMS))
        return nullptr;
    Gray8* pcBuff = nullptr;
    {
        QMutexLocker cLock(&m_cMutexForGray8Prepared);
        pcBuff = m_lstGray8Prepared.takeFirst();
    }
    {
        QMutexLocker cLock(&m_cMutexForGray8Processing);
        ++m_nGray8ProcessingNum;
    }
    return pcBuff;
}

void MemoryDisk::releaseDIB(DIB* pcDIB)
{
    if (pcDIB == nullptr)
        return;
    {
        QMutexLocker cLock(&m_cMutexForDIBProcessing);
        // The pointer must come from this disk's requestDIB, whose count this undoes.
        --m_nDIBProcessingNum;
    }
    {
        QMutexLocker cLock(&m_cMutexForDIBIdle);
        m_lstDIBIdle.append(pcDIB);
    }
    // The semaphore is released last, so a producer it wakes finds the buffer in the idle list.
    m_pcDIBIdleSemaphore->release(1);
}

void MemoryDisk::releaseGray8(Gray8* pcGray8)
{
    if (pcGray8 == nullptr)
        return;
    {
        QMutexLocker cLock(&m_cMutexForGray8Processing);
        --m_nGray8ProcessingNum;
    }
    {
        QMutexLocker cLock(&m_cMutexForGray8Idle);
        m_lstGray8Idle.append(pcGray8);
    }
    m_pcGray8IdleSemaphore->release(1);
}

// ---------------------------------------------------------------- step

const char* MemoryDisk::getID()
{
    return s_ID;
}

QString MemoryDisk::getName()
{
    return QString::fromUtf8("写内存盘");
}

QString MemoryDisk::getClass()
{
    return QString::fromUtf8("系统");
}

char* MemoryDisk::showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT)
{
    Q_UNUSED(bCallInQT);
    static bool s_bOpen = false;
    QString strResult = runStepDialog<DlgMemoryDiskConfig>(s_bOpen, szConfigStr, pcRAZ);
    // An empty result, which the dialog gives on cancel, returns the empty text instead of a copy.
    if (strResult.isEmpty())
        return s_achEmpty;
    return transConfigStr(strResult);
}

char* MemoryDisk::execute(char* szConfigStr, StepDataHub* pcRAZ)
{
    // A null config is read as empty, which then fails the disk check.
    const QString strConfig = QString::fromUtf8(szConfigStr != nullptr ? szConfigStr : "");
    QString strMsg;

    bool bOK = false;
    const int nDisk = GlobalFunction::getBody(strConfig, "<MemDisk>", "</MemDisk>").toInt(&bOK, 10);
    if (!bOK || nDisk < 0 || nDisk > 5)
    {
        // toInt gives 0 when the text is not a number, so a missing disk item is reported as disk
        // 0, while <MemDisk>7</MemDisk> is reported as 7.
        strMsg = QString::fromUtf8("指定的内存盘:") + QString::number(nDisk) + QString::fromUtf8(" 不存在.");
        return transConfigStr(strMsg);
    }
    const int nID = GlobalFunction::getBody(strConfig, "<InputID>", "</InputID>").toInt(&bOK, 10);
    const QString strType = GlobalFunction::getBody(strConfig, "<InputType>", "</InputType>");
    // A negative id would create a new value under an automatic id each run.
    if (!bOK || nID < 0)
    {
        strMsg = QString::fromUtf8("指定的输入变量不存在.");
        return transConfigStr(strMsg);
    }
    // The kind names must match exactly the ones the dialog writes, RGB or Gray8.
    if (strType == QLatin1String("RGB"))
    {
        if (pcRAZ == nullptr)
        {
            strMsg = QString::fromUtf8("指定的输入变量不存在.");
            return transConfigStr(strMsg);
        }
        ParamDIB* pcDIB = pcRAZ->getParamDIB(nID);
        // An empty picture is skipped without a message. The result of addDIB is not checked, so a
        // picture that finds no idle buffer within kWaitMS is dropped and the step still returns
        // the empty text.
        if (pcDIB->getWidth() >= 1 && pcDIB->getHeight() >= 1 && pcDIB->getDIB() != nullptr)
            getInstance(nDisk)->addDIB(pcDIB->getDIB(), pcDIB->getWidth(), pcDIB->getHeight());
        return s_achEmpty;
    }
    if (strType == QLatin1String("Gray8"))
    {
        if (pcRAZ == nullptr)
        {
            strMsg = QString::fromUtf8("指定的输入变量不存在.");
            return transConfigStr(strMsg);
        }
        ParamGray8* pcGray8 = pcRAZ->getParamGray8(nID);
        if (pcGray8->getWidth() >= 1 && pcGray8->getHeight() >= 1 && pcGray8->getGray8() != nullptr)
            getInstance(nDisk)->addGray8(pcGray8->getGray8(), pcGray8->getWidth(), pcGray8->getHeight());
        return s_achEmpty;
    }
    // Any other kind, including a missing one, returns an error text that names it.
    strMsg = QString::fromUtf8("不支持的输入数据格式:") + strType;
    return transConfigStr(strMsg);
}

int MemoryDisk::getTextBuffLen()
{
    // Returns the size of the calling thread's own text object, not that of any other thread.
    return t_cText.size();
}

char* MemoryDisk::transConfigStr(QString& strConfigStr)
{
    return t_cText.set(strConfigStr);
}
