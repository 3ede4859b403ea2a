#include "RecvPackage.h"

#include <climits>

namespace
{
// First allocation for a package; beyond it the buffer grows with the data.
const int s_nFirstChunk = 64 * 1024;
}

RecvPackage::RecvPackage(const char* pchHead)
    : m_nDataLen(0), m_nCurDataLen(0)
{
    init(pchHead, 0);
}

RecvPackage::~RecvPackage()
{
}

int RecvPackage::parseLength(const char* pchHead)
{
    int i = 0;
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
    m_nDataLen = parseLength(pchHead);
    m_nCurDataLen = 0;
    m_baPkg.clear();
    if (m_nDataLen < 0 || m_nDataLen > nMaxLen)
    {
        m_baPkg.append(pchHead, 10);
        return;
    }
    m_baPkg.reserve(10 + qMin(m_nDataLen, s_nFirstChunk));
    m_baPkg.append(pchHead, 10);
}

int RecvPackage::addData(const char* pchData, int nLen)
{
    int nTake = qMin(nLen, getNeedDataLen());
    if (nTake <= 0)
    {
        return 0;
    }
    m_baPkg.append(pchData, nTake);
    m_nCurDataLen += nTake;
    return nTake;
}

void RecvPackage::clear()
{
    m_nDataLen = 0;
    m_nCurDataLen = 0;
    m_baPkg = QByteArray(10, '\0');
    m_baPkg.squeeze();
}
