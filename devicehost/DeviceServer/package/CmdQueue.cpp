/*
 * Keeps text commands in per-number FIFO lists behind a process-wide singleton, bounded by total
 * entries and total characters. Each entry may carry a timeout in milliseconds. Expired entries
 * are dropped only when touched: popString purges its own number's list, and pushString purges
 * every list when the queue is full. m_nCount and m_nChars track the totals and change with every
 * insert and removal under m_cMutexForMap.
 */
#include "CmdQueue.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

QMutex CmdQueue::s_cMutex;
CmdQueue* CmdQueue::s_pcThis = nullptr;

namespace
{
qint64 nowMs()
{
    // Monotonic milliseconds, so changes of the wall clock do not affect expiry.
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}
}

CmdQueue::CmdQueue()
    : m_nCount(0), m_nChars(0)
{
}

CmdQueue* CmdQueue::getInstance()
{
    QMutexLocker cLocker(&s_cMutex);
    if (!s_pcThis)
    {
        s_pcThis = new CmdQueue();
    }
    return s_pcThis;
}

bool CmdQueue::IsExpired(const QStringInfo& cInfo, qint64 nNow)
{
    // A timeout of 0 or less never expires. Example: stored at 1000 with timeout 500, the entry is
    // expired at 1501 but not at 1500.
    return cInfo.timeout > 0 && nNow - cInfo.stored_time > cInfo.timeout;
}

void CmdQueue::dropExpiredLocked(qint64 nNow)
{
    for (auto it = m_mapList.begin(); it != m_mapList.end();)
    {
        QList<QStringInfo>& lstInfo = it.value();
        // Walks backward so removeAt does not skip the next entry.
        for (int i = lstInfo.size() - 1; i >= 0; --i)
        {
            if (IsExpired(lstInfo.at(i), nNow))
            {
                m_nChars -= lstInfo.at(i).str.size();
                lstInfo.removeAt(i);
                --m_nCount;
            }
        }
        it = lstInfo.isEmpty() ? m_mapList.erase(it) : it + 1;
    }
}

bool CmdQueue::hasRoomLocked(const QString& strText) const
{
    return m_nCount < s_nMaxEntries && m_nChars + strText.size() <= s_nMaxChars;
}

bool CmdQueue::pushString(QString& strText, int nNumber, int nTimeoutMs)
{
    QStringInfo cInfo;
    cInfo.str = strText;
    cInfo.timeout = nTimeoutMs;
    cInfo.stored_time = 0;
    qint64 nNow = nowMs();
    if (nTimeoutMs > 0)
    {
        cInfo.stored_time = nNow;
    }
    QMutexLocker cLocker(&m_cMutexForMap);
    // When full, expired entries are purged once and the check repeated; if there is still no
    // room, false is returned and nothing is queued.
    if (!hasRoomLocked(strText))
    {
        dropExpiredLocked(nNow);
        if (!hasRoomLocked(strText))
        {
            return false;
        }
    }
    m_mapList[nNumber].append(cInfo);
    ++m_nCount;
    m_nChars += strText.size();
    return true;
}

QString CmdQueue::popString(int nNumber)
{
    qint64 nNow = nowMs();
    QMutexLocker cLocker(&m_cMutexForMap);
    auto it = m_mapList.find(nNumber);
    if (it == m_mapList.end())
    {
        return QString();
    }
    QList<QStringInfo>& lstInfo = it.value();
    QString strResult;
    bool bFound = false;
    // i stays in place after a removal and advances only past live entries after the first, so the
    // whole list is purged in one pass.
    for (int i = 0; i < lstInfo.size();)
    {
        if (IsExpired(lstInfo.at(i), nNow))
        {
            m_nChars -= lstInfo.at(i).str.size();
            lstInfo.removeAt(i);
            --m_nCount;
        }
        else if (!bFound)
        {
            strResult = lstInfo.takeAt(i).str;
            m_nChars -= strResult.size();
            --m_nCount;
            bFound = true;
        }
        else
        {
            ++i;
        }
    }
    if (lstInfo.isEmpty())
    {
        m_mapList.erase(it);
    }
    return strResult;
}

int CmdQueue::getCount()
{
    QMutexLocker cLocker(&m_cMutexForMap);
    return m_nCount;
}

void CmdQueue::clear()
{
    QMutexLocker cLocker(&m_cMutexForMap);
    m_mapList.clear();
    m_nCount = 0;
    m_nChars = 0;
}
