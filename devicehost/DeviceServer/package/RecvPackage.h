#ifndef RECVPACKAGE_H
#define RECVPACKAGE_H

#include <QByteArray>

// The package a connection is receiving: the 10 length bytes as received,
// then name and payload. The buffer grows as the bytes arrive, never ahead
// of them by more than one read.
class RecvPackage
{
public:
    // pchHead: 10 length bytes (10 zero bytes make an idle receiver).
    explicit RecvPackage(const char* pchHead);
    ~RecvPackage();

    // Starts a package from its 10 length bytes; nMaxLen is the largest
    // length that gets a buffer (a longer or negative one gets none).
    void init(const char* pchHead, int nMaxLen);

    // The length field read as the C function atoi does (values beyond
    // the int range are clamped to it).
    static int parseLength(const char* pchHead);

    int getDataLen() const { return m_nDataLen; }
    int getNeedDataLen() const { return m_nDataLen - m_nCurDataLen; }
    // Appends at most the missing bytes; returns how many were taken.
    int addData(const char* pchData, int nLen);
    int getPackageDataLen() const { return m_nCurDataLen; }
    char* getPackageData() { return m_baPkg.data() + 10; }
    const char* getHead() const { return m_baPkg.constData(); }
    int getBufferCapacity() const { return m_baPkg.capacity(); }
    // Frees the buffer; the receiver is idle again.
    void clear();

private:
    RecvPackage(const RecvPackage&) = delete;
    RecvPackage& operator=(const RecvPackage&) = delete;

    int m_nDataLen;
    int m_nCurDataLen;
    QByteArray m_baPkg;
};

#endif
