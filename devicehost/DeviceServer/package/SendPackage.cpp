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
    std::snprintf(m_pchPkg, 11, "%10d", nLength + 30);
    std::memset(m_pchPkg + 10, 0, 30);
    QByteArray baName = strName.toLatin1();
    std::memcpy(m_pchPkg + 10, baName.constData(), qMin(baName.size(), 30));
    if (nLength > 0)
    {
        std::memcpy(m_pchPkg + 40, pchData, nLength);
    }
}

SendPackage::~SendPackage()
{
    delete[] m_pchPkg;
}
