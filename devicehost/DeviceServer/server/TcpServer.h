#ifndef TCPSERVER_H
#define TCPSERVER_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QTcpServer>

class ClientServer;
class CommandParserOfServer;

// The listening server: every accepted connection gets its own thread
// (ClientServer). Lives on the thread that created it, whose event loop
// accepts connections and removes closed ones. A connection's thread ends
// when its socket closes; the server then joins and deletes it. Connections
// are known by their object: a descriptor number is reused by the system as
// soon as it is closed, possibly before the old connection has gone.
class TcpServer : public QTcpServer
{
    Q_OBJECT
public:
    // With a parser: creates the server on the first call. With none:
    // the current server or null.
    static TcpServer* getInstance(CommandParserOfServer* pcParser);
    // Schedules the server's deletion (deleteLater) and forgets it.
    static void destroyInstance();

    static constexpr int s_nMaxPackageSize = 100000000;
    // Descriptors kept free for the rest of the program: a connection that
    // would leave fewer is closed at once (each connection uses two).
    static constexpr int s_nSpareDescriptors = 16;

    bool start(QString strIP, int nPort = 9090);
    // The largest length field that gets a buffer, for connections accepted
    // from now on.
    void setMaxPackageSize(int nMax) { m_nMaxPackageSize = nMax; }
    void stop();
    QString getLastError() const { return m_strLastError; }

    // By the connection's id (its socket descriptor): the newest open
    // connection with that id.
    void sendCommand(int nID, QString strName, const char* pchData, int nLength);
    int getClientServerID(ClientServer* pcClient);
    // Open connections.
    int getClientCount();

    virtual ~TcpServer();

public slots:
    // A connection's socket closed (its thread is ending).
    void clientFinished(int nSocketDescriptor);
    // A connection's thread ended: joined and deleted.
    void clientThreadFinished();

protected:
    void incomingConnection(qintptr nSocketDescriptor) override;

private:
    explicit TcpServer(CommandParserOfServer* pcParser);
    void pushClientServer(ClientServer* pcClient);
    bool popClientServer(ClientServer* pcClient);
    bool haveDescriptorsForConnection();
    void onAcceptError(QAbstractSocket::SocketError eError);

    QString m_strLastError;
    QMutex m_cMutex;
    // Open connections, oldest first.
    QList<ClientServer*> m_lstClients;
    // Connections whose socket closed and whose threads have not ended yet.
    QList<ClientServer*> m_lstRetired;
    CommandParserOfServer* m_pcParser;
    int m_nMaxPackageSize;
    // Connections are being closed for want of descriptors.
    bool m_bRefusing;
    bool m_bResumePending;

    static QMutex s_cMutexForInstance;
    static TcpServer* s_pcThis;
};

#endif
