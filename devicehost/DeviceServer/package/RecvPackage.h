#ifndef RECVPACKAGE_H
#define RECVPACKAGE_H

#include "PackageBuffer.h"

// The package a connection is receiving: the 10 length bytes as received,
// then name and payload. The buffer grows as the bytes arrive, never ahead
// of them by more than what they fill already, and goes back to the system
// when the package is done (PackageBuffer).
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
    // Appends at most the missing bytes; returns how many were taken. When
    // the buffer cannot grow for want of memory, the rest of the package is
    // taken without being stored, and the package counts as lost.
    int addData(const char* pchData, int nLen);
    int getPackageDataLen() const { return m_nCurDataLen; }
    // The package's bytes could not all be stored.
    bool isLost() const { return m_bLost; }
    char* getPackageData() { return m_cBuffer.data() + 10; }
    const char* getHead() const { return m_achHead; }
    qint64 getBufferCapacity() const { return m_cBuffer.capacity(); }
    // Frees the buffer; the receiver is idle again.
    void clear();

private:
    RecvPackage(const RecvPackage&) = delete;
    RecvPackage& operator=(const RecvPackage&) = delete;

    // Room for nBytes in all (the length field included), or the package is
    // lost and its buffer freed.
    bool makeRoom(qint64 nBytes);

    int m_nDataLen;
    int m_nCurDataLen;
    bool m_bLost;
    char m_achHead[10];
    // The length field, then name and payload.
    PackageBuffer m_cBuffer;
};

#endif
