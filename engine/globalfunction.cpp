/*
 * Parses tags in config strings and keeps a queue of drawing jobs for each view. getBody and
 * getAndRemoveBody read the text between the first start tag and the first end tag, ignoring
 * letter case; trimString strips spaces, CR and LF from both ends. Each of views 0 to 5 can own a
 * ViewDrawOption that holds at most ten jobs, oldest first. requestViewDrawOption returns a queue
 * with its view lock held, and releaseViewDrawOption must hand that lock back.
 */
#include "globalfunction.h"

#include <QMutexLocker>

namespace {

// Start and length of the value of the first item, or false.
bool findItem(const QString& strText, const QString& strStartTag, const QString& strEndTag, int& nValueStart,
              int& nValueEnd)
{
    // Both tags are searched from the start, each on its own, so an end tag that occurs before the
    // first start tag makes the item count as missing.
    const int s = strText.indexOf(strStartTag, 0, Qt::CaseInsensitive);
    const int e = strText.indexOf(strEndTag, 0, Qt::CaseInsensitive);
    if (s < 0 || s >= e)
        return false;
    nValueStart = s + strStartTag.length();
    nValueEnd = e;
    // Overlapping tags put the value's start after its end: text "<a>" with end tag "a>" gives
    // start 3 and end 1, so the item counts as missing.
    return nValueStart <= nValueEnd;
}

bool isTrimmed(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QString GlobalFunction::getBody(QString strText, QString strStartTag, QString strEndTag)
{
    int nStart = 0;
    int nEnd = 0;
    if (!findItem(strText, strStartTag, strEndTag, nStart, nEnd))
        return QString();
    // A missing item and an empty value both give an empty string; "<A>5</A>" with tags "<A>" and
    // "</A>" gives "5".
    return strText.mid(nStart, nEnd - nStart);
}

QString GlobalFunction::getAndRemoveBody(QString& strText, QString strStartTag, QString strEndTag)
{
    int nStart = 0;
    int nEnd = 0;
    if (!findItem(strText, strStartTag, strEndTag, nStart, nEnd))
        return QString();
    const QString strValue = strText.mid(nStart, nEnd - nStart);
    const int nItemStart = nStart - strStartTag.length();
    // Removes the whole item, tags included: in "x<A>5</A>y", nItemStart is 1 and 5 + 4 - 1 = 8
    // characters go, leaving "xy".
    strText.remove(nItemStart, nEnd + strEndTag.length() - nItemStart);
    return strValue;
}

void GlobalFunction::trimString(QString& strText)
{
    int nFirst = 0;
    // Tabs and other whitespace are kept; only spaces, CR and LF are stripped.
    while (nFirst < strText.length() && isTrimmed(strText.at(nFirst)))
        ++nFirst;
    int nLast = strText.length();
    while (nLast > nFirst && isTrimmed(strText.at(nLast - 1)))
        --nLast;
    // The string is reassigned only when something was stripped.
    if (nFirst > 0 || nLast < strText.length())
        strText = strText.mid(nFirst, nLast - nFirst);
}

// ---------------------------------------------------------------- views

QMutex GlobalFunction::s_cMtxForIns;
GlobalFunction* GlobalFunction::s_pcInstance = nullptr;

GlobalFunction::ViewDrawOption::ViewDrawOption()
    : m_nDOPos(0), m_nViewWidth(0), m_nViewHeight(0)
{
    for (Drawing::DrawingOpt*& pcDO : m_apcDO)
        pcDO = nullptr;
}

GlobalFunction::ViewDrawOption::~ViewDrawOption()
{
    // The queue owns its jobs, so any still queued when it is destroyed are deleted here.
    for (int i = 0; i < m_nDOPos; ++i)
    {
        delete m_apcDO[i];
        m_apcDO[i] = nullptr;
    }
    m_nDOPos = 0;
}

void GlobalFunction::ViewDrawOption::pushDrawingOpt(Drawing::DrawingOpt* pcDO)
{
    // A null job is ignored; any other job now belongs to the queue.
    if (pcDO == nullptr)
        return;
    QMutexLocker cLock(&m_cMutex);
    // A full queue drops its oldest job: with 10 queued, slot 0 is deleted, slots 1 to 9 move down
    // one place and the new job takes slot 9.
    if (m_nDOPos >= 10)
    {
        delete m_apcDO[0];
        for (int i = 1; i < 10; ++i)
            m_apcDO[i - 1] = m_apcDO[i];
        m_apcDO[9] = nullptr;
        m_nDOPos = 9;
    }
    m_apcDO[m_nDOPos] = pcDO;
    ++m_nDOPos;
}

Drawing::DrawingOpt* GlobalFunction::ViewDrawOption::popDrawingOpt()
{
    QMutexLocker cLock(&m_cMutex);
    if (m_nDOPos <= 0)
        return nullptr;
    // Returns the oldest job and shifts the rest down; the caller now owns the job.
    Drawing::DrawingOpt* pcDO = m_apcDO[0];
    --m_nDOPos;
    for (int i = 0; i < m_nDOPos; ++i)
        m_apcDO[i] = m_apcDO[i + 1];
    m_apcDO[m_nDOPos] = nullptr;
    return pcDO;
}

bool GlobalFunction::ViewDrawOption::haveDrawingOpt()
{
    return m_nDOPos > 0;
}

GlobalFunction::GlobalFunction()
{
    for (ViewDrawOption*& pcVDO : m_apcViewCanvas)
        pcVDO = nullptr;
}

GlobalFunction::~GlobalFunction()
{
    for (ViewDrawOption*& pcVDO : m_apcViewCanvas)
    {
        delete pcVDO;
        pcVDO = nullptr;
    }
}

GlobalFunction* GlobalFunction::getInstance()
{
    QMutexLocker cLock(&s_cMtxForIns);
    if (s_pcInstance == nullptr)
        s_pcInstance = new GlobalFunction();
    return s_pcInstance;
}

// A queue pointer changes only under its view lock (and, for addView and
// removeView, the array lock before it), so whoever holds the view lock sees
// a queue that stays alive until it is handed back.

#ifdef LUMO_DESIGNER_BUILD
void GlobalFunction::addView(int nPos, QWidget* widget)
{
    Q_UNUSED(widget);
    if (nPos < 0 || nPos > 5)
        return;
    QMutexLocker cArrayLock(&m_cMutexForCanvasArray);
    QMutexLocker cViewLock(&m_cMutexForCanvas[nPos]);
    // An existing queue is kept along with its jobs.
    if (m_apcViewCanvas[nPos] == nullptr)
        m_apcViewCanvas[nPos] = new ViewDrawOption();
}
#else
void GlobalFunction::addView(int nPos, int nWidth, int nHeight)
{
    if (nPos < 0 || nPos > 5)
        return;
    QMutexLocker cArrayLock(&m_cMutexForCanvasArray);
    QMutexLocker cViewLock(&m_cMutexForCanvas[nPos]);
    if (m_apcViewCanvas[nPos] == nullptr)
        m_apcViewCanvas[nPos] = new ViewDrawOption();
    // The size is set on every call, also when the queue already existed.
    m_apcViewCanvas[nPos]->m_nViewWidth = nWidth;
    m_apcViewCanvas[nPos]->m_nViewHeight = nHeight;
}
#endif

void GlobalFunction::removeView(int nPos)
{
    if (nPos < 0 || nPos > 5)
        return;
    ViewDrawOption* pcVDO = nullptr;
    {
        QMutexLocker cArrayLock(&m_cMutexForCanvasArray);
        // Waits until a holder has handed the queue back.
        QMutexLocker cViewLock(&m_cMutexForCanvas[nPos]);
        pcVDO = m_apcViewCanvas[nPos];
        m_apcViewCanvas[nPos] = nullptr;
    }
    // Deleted after both locks are dropped; the pointer is already out of the array, so a later
    // request finds null.
    delete pcVDO;
}

GlobalFunction::ViewDrawOption* GlobalFunction::requestViewDrawOption(int nPos)
{
    if (nPos < 0 || nPos > 5)
        return nullptr;
    // When a queue is returned, its view lock stays held, and the caller must pass the queue to
    // releaseViewDrawOption with the same position. When there is no queue, the lock is dropped at
    // once and null is returned.
    m_cMutexForCanvas[nPos].lock();
    ViewDrawOption* pcVDO = m_apcViewCanvas[nPos];
    if (pcVDO == nullptr)
        m_cMutexForCanvas[nPos].unlock();
    return pcVDO;
}

void GlobalFunction::releaseViewDrawOption(int nPos, ViewDrawOption* pcVDO)
{
    // A null queue means the request already unlocked, so nothing is released here.
    if (pcVDO == nullptr || nPos < 0 || nPos > 5)
        return;
    m_cMutexForCanvas[nPos].unlock();
}

void GlobalFunction::resizeViewCanvas(int nPos, int nWidth, int nHeight)
{
    if (nPos < 0 || nPos > 5)
        return;
    // Unlike addView, this takes only the view lock; a view without a queue gets one with this
    // size.
    QMutexLocker cViewLock(&m_cMutexForCanvas[nPos]);
    if (m_apcViewCanvas[nPos] == nullptr)
        m_apcViewCanvas[nPos] = new ViewDrawOption();
    m_apcViewCanvas[nPos]->m_nViewWidth = nWidth;
    m_apcViewCanvas[nPos]->m_nViewHeight = nHeight;
}
