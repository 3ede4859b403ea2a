#ifndef CLIENTSERVER_H
#define CLIENTSERVER_H

#include <functional>

#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

class CommandParserOfServer;
class PackageDataHandler;
class QIODevice;
class QTcpSocket;
class RecvPackage;

// One accepted connection: a thread that owns the socket, cuts its byte
// stream into command packages and runs each command, with its reply, on
// this thread.
class ClientServer : public QThread
{
    Q_OBJECT
public:
    ClientServer(int nSocketDescriptor, CommandParserOfServer* pcParser, int nMaxPackageSize,
                 QObject* pcParent = nullptr);
    virtual ~ClientServer();

    // Sends one reply package; data may be null when nLength is 0. Waits up
    // to 30000 ms for the bytes to leave when called on this connection's
    // thread; from another thread the package is queued to it.
    //
    // The socket is handed the package a piece at a time: a piece waits
    // (up to 30000 ms) until no more than s_nWritePending bytes are still to
    // leave, so that a large payload is never copied whole. A peer that takes
    // nothing for that long in the middle of a package loses the connection:
    // the package could not be completed any more.
    void sendCommand(QString strName, const char* pchData, int nLength);
    // A reply whose payload is a text, in UTF-8.
    void sendText(const QString& strName, const QString& strText);
    // A reply whose payload is the next nLength bytes of pcSource, read a
    // piece at a time as they are sent (a file is never held whole). When
    // the source gives fewer bytes, the connection is closed: the package
    // announced them. From another thread the payload is read whole first.
    void sendStreamed(const QString& strName, QIODevice* pcSource, int nLength);

    // The largest piece handed to the socket at once, and the bytes that may
    // wait in the socket before the next piece is handed over.
    static constexpr qint64 s_nWritePiece = 256 * 1024;
    static constexpr qint64 s_nWritePending = 1024 * 1024;

    // Hands a complete package to the shared parser.
    void parserCommand(QString strName, char* pchData, int nLength);

    // Disconnects the socket (this connection's thread only).
    void closeConnection();

    // After start(): waits until the thread runs, with its event loop's
    // resources made; false when no thread could be started.
    bool waitUntilRunning();

    int getSocketDescriptor() const { return m_nSocketDescriptor; }
    int getMaxPackageSize() const { return m_nMaxPackageSize; }
    QTcpSocket* getSocket() const { return m_pcTcpSocket; }
    RecvPackage* getPackage() const { return m_pcPkg; }

signals:
    // The socket was closed or could not be adopted; the thread ends.
    void finished(int nSocketDescriptor);

protected:
    void run() override;

private:
    // The next payload bytes of a package being sent: at most nMax, their
    // start in *ppchPiece; 0 or less when there are none.
    using PieceSource = std::function<qint64(qint64 nMax, const char** ppchPiece)>;
    // Writes the 40 head bytes and nLength payload bytes from fnSource (on
    // this connection's thread).
    void writePackage(const QByteArray& baHead, qint64 nLength, const PieceSource& fnSource);
    // Until no more than s_nWritePending bytes are still to leave; false when
    // the socket closed or took nothing for 30000 ms.
    bool waitForRoomToWrite();

    PackageDataHandler* m_pcPDH;
    QMutex m_cMutexForSender;
    QSemaphore m_cRunning;
    int m_nMaxPackageSize;
    int m_nSocketDescriptor;
    QTcpSocket* m_pcTcpSocket;
    RecvPackage* m_pcPkg;
    CommandParserOfServer* m_pcParser;
};

#endif
