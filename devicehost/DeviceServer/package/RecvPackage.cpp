/*
 * Tracks one incoming package. init reads the 10-byte length field, keeps a copy of it and takes a
 * first chunk. addData appends arriving bytes after the stored length field and grows the buffer
 * through makeRoom. clear makes the receiver idle again. When growth fails, the package is marked
 * lost and its buffer freed; the remaining bytes are still counted but not stored, so the stream
 * stays in step.
 */
#include "RecvPackage.h"

#include <climits>
#include <cstring>

#include <QDebug>

namespace
{
// First allocation for a package; beyond it the buffer grows with the data.
const int s_nFirstChunk = 64 * 1024;
}

RecvPackage::RecvPackage(const char* pchHead)
    : m_nDataLen(0), m_nCurDataLen(0), m_bLost(false)
{
    init(pchHead, 0);
}

RecvPackage::~RecvPackage()
{
}

int RecvPackage::parseLength(const char* pchHead)
{
    int i = 0;
    // Skips leading blanks (space and tab through carriage return), then an optional sign, then
    // digits, all within the 10 bytes, so no terminator is needed. For example, "   -12abc " gives
    // -12.
    while (i < 10 && (pchHead[i] == ' ' || (pchHead[i] >= '\t' && pchHead[i] <= '\r')))
    {
        ++i;
    }
    bool bNeg = false;
    if (i < 10 && (pchHead[i] == '+' || pchHead[i] == '-'))
    {
        bNeg = pchHead[i] == '-';
        ++i;
    }
    long long llValue = 0;
    while (i < 10 && pchHead[i] >= '0' && pchHead[i] <= '9')
    {
        llValue = llValue * 10 + (pchHead[i] - '0');
        ++i;
    }
    if (bNeg)
    {
        llValue = -llValue;
    }
    // Ten digits can reach 9999999999, which is beyond int; this is why the value is built in a
    // long long and clamped.
    if (llValue > INT_MAX)
    {
        return INT_MAX;
    }
    if (llValue < INT_MIN)
    {
        return INT_MIN;
    }
    return static_cast<int>(llValue);
}

void RecvPackage::init(const char* pchHead, int nMaxLen)
{
    std::memcpy(m_achHead, pchHead, sizeof(m_achHead));
    m_nDataLen = parseLength(pchHead);
    m_nCurDataLen = 0;
    m_bLost = false;
    m_cBuffer.release();
    // A negative or over-limit length leaves the package with no buffer, and the receiving side
    // then skips or drops it.
    if (m_nDataLen < 0 || m_nDataLen > nMaxLen)
    {
        return;
    }
    // At most 64 KiB is taken up front. A length of 1000000 gets 10 + 65536 bytes, and the rest is
    // allocated as the data arrives.
    if (makeRoom(10 + qMin(m_nDataLen, s_nFirstChunk)))
    {
        std::memcpy(m_cBuffer.data(), pchHead, 10);
    }
}

bool RecvPackage::makeRoom(qint64 nBytes)
{
    if (m_bLost)
    {
        return false;
    }
    if (nBytes <= m_cBuffer.capacity())
    {
        return true;
    }
    // Doubling keeps the number of moves small; never beyond the package.
    qint64 nSize = qMin<qint64>(10 + qint64(m_nDataLen), qMax(nBytes, 2 * m_cBuffer.capacity()));
    if (m_cBuffer.reserve(nSize, 10 + qint64(m_nCurDataLen)))
    {
        return true;
    }
    qWarning().noquote() << QStringLiteral("No memory for a package of %1 bytes: it is passed over.").arg(m_nDataLen);
    m_bLost = true;
    m_cBuffer.release();
    return false;
}

int RecvPackage::addData(const char* pchData, int nLen)
{
    int nTake = qMin(nLen, getNeedDataLen());
    if (nTake <= 0)
    {
        return 0;
    }
    if (makeRoom(10 + qint64(m_nCurDataLen) + nTake))
    {
        m_cBuffer.prepare(10 + qint64(m_nCurDataLen), nTake);
        std::memcpy(m_cBuffer.data() + 10 + m_nCurDataLen, pchData, static_cast<size_t>(nTake));
    }
    // The bytes are counted even when they are not stored, so a lost package still ends at its
    // announced length.
    m_nCurDataLen += nTake;
    return nTake;
}

void RecvPackage::clear()
{
    m_nDataLen = 0;
    m_nCurDataLen = 0;
    m_bLost = false;
    std::memset(m_achHead, 0, sizeof(m_achHead));
    m_cBuffer.release();
}
