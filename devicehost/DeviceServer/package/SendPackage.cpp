/*
 * Builds a reply in one heap array: the 40-byte head from head(), followed by the payload. A
 * negative length or null data gives an empty payload.
 */
#include "SendPackage.h"

#include <cstdio>
#include <cstring>

SendPackage::SendPackage(QString strName, const char* pchData, int nLength)
{
    if (nLength < 0 || !pchData)
    {
        nLength = 0;
    }
    m_nPkgLen = nLength + 40;
    m_pchPkg = new char[m_nPkgLen + 1];
    std::memcpy(m_pchPkg, head(strName, nLength).constData(), 40);
    if (nLength > 0)
    {
        std::memcpy(m_pchPkg + 40, pchData, nLength);
    }
}

SendPackage::~SendPackage()
{
    delete[] m_pchPkg;
}

QByteArray SendPackage::head(const QString& strName, int nLength)
{
    char achHead[41];
    // The field counts the 30 name bytes plus the payload, so 5 payload bytes give "        35".
    // The name copy then overwrites the terminator that snprintf wrote at index 10.
    std::snprintf(achHead, 11, "%10d", qMax(nLength, 0) + 30);
    std::memset(achHead + 10, 0, 31);
    QByteArray baName = strName.toLatin1();
    std::memcpy(achHead + 10, baName.constData(), qMin(baName.size(), 30));
    return QByteArray(achHead, 40);
}
