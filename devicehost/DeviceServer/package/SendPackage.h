#ifndef SENDPACKAGE_H
#define SENDPACKAGE_H

#include <QByteArray>
#include <QString>

// One reply package: the length field ("%10d" of 30 + payload length), the
// name (Latin-1, cut to 30 bytes, zero-filled) and the payload.
class SendPackage
{
public:
    SendPackage(QString strName, const char* pchData, int nLength);
    ~SendPackage();

    // The first 40 bytes of such a package: length field and name, for a
    // payload of nLength bytes.
    static QByteArray head(const QString& strName, int nLength);

    const char* getPackage() const { return m_pchPkg; }
    int getPackageLen() const { return m_nPkgLen; }
    QByteArray toByteArray() const { return QByteArray(m_pchPkg, m_nPkgLen); }

private:
    SendPackage(const SendPackage&) = delete;
    SendPackage& operator=(const SendPackage&) = delete;

    char* m_pchPkg;
    int m_nPkgLen;
};

#endif
