#ifndef CLIENTSERVER_H
#define CLIENTSERVER_H

#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

class CommandParserOfServer;
class PackageDataHandler;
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
    void sendCommand(QString strName, const char* pchData, int nLength);
    // A reply whose payload is a text, in UTF-8.
    void sendText(const QString& strName, const QString& strText);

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
    friend class PackageDataHandler;
    void writePackage(const QByteArray& baPkg);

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
