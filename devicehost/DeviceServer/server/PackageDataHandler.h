#ifndef PACKAGEDATAHANDLER_H
#define PACKAGEDATAHANDLER_H

#include <QByteArray>
#include <QObject>

class ClientServer;

// Receiver of one connection, on the connection's thread: cuts the byte
// stream into command packages and hands each complete one to the parser.
// Every byte counts: what follows a package in the same read is the start
// of the next one.
class PackageDataHandler : public QObject
{
    Q_OBJECT
public:
    explicit PackageDataHandler(ClientServer* pcCS);

    // Feeds received bytes; runs the commands of the packages they complete.
    void consume(const char* pchData, int nLen);

public slots:
    void receiveData();
    void ClientFinished();

private:
    void packageComplete();

    ClientServer* m_pcCS;
    char m_achHead[10];
    int m_nHeadLen;
    // Bytes of an over-limit package still to pass over unstored.
    qint64 m_nSkipLen;
    bool m_bInReceive;
    QByteArray m_baReadBuf;
};

#endif
