#ifndef TESTSERVER_H
#define TESTSERVER_H

#include <string>

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <QThread>

class CommandParser;

// A device server on 127.0.0.1 (ephemeral port) with its own thread and
// event loop, as the program's main thread would run it.
class TestServer
{
public:
    explicit TestServer(const QString& strBasePath, int nMaxPackageSize = 0);
    ~TestServer();

    quint16 port() const { return m_nPort; }
    CommandParser* parser() const { return m_pcParser; }
    int clientCount() const;
    // Polls until the server holds nCount connections; false after nMs.
    bool waitForClientCount(int nCount, int nMs) const;

private:
    QThread m_cThread;
    QObject* m_pcAnchor;
    CommandParser* m_pcParser;
    quint16 m_nPort;
};

struct Reply
{
    QByteArray baName;      // up to the first zero byte of the name field
    QByteArray baRawName;   // the whole 30-byte field
    QByteArray baPayload;
};

// A blocking host.
class TestClient
{
public:
    bool connectTo(quint16 nPort);
    void disconnect();

    static QByteArray package(const QByteArray& baName, const QByteArray& baPayload = QByteArray());
    bool send(const QByteArray& baBytes);
    bool readReply(Reply* pcReply, int nMs = 10000);
    // No byte arrives within nMs.
    bool silentFor(int nMs);
    // Sends one package and reads its reply.
    Reply call(const QByteArray& baName, const QByteArray& baPayload = QByteArray());

    QTcpSocket m_cSocket;

private:
    bool readExact(char* pchBuf, qint64 nLen, int nMs);
};

// Resident memory of this process in KiB.
long residentKiB();
// Threads of this process (/proc/self/task) and its open descriptors
// (/proc/self/fd, without the one used to list them).
int threadCount();
// The threads' ids and names, for a failure message.
std::string threadNames();
int openDescriptorCount();

#endif
