#ifndef TCPSERVER_H
#define TCPSERVER_H

#include <QMap>
#include <QMutex>
#include <QString>
#include <QTcpServer>

class ClientServer;
class CommandParserOfServer;

// The listening server: every accepted connection gets its own thread
// (ClientServer). Lives on the thread that created it, whose event loop
// accepts connections and removes closed ones.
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

    bool start(QString strIP, int nPort = 9090);
    // The largest length field that gets a buffer, for connections accepted
    // from now on.
    void setMaxPackageSize(int nMax) { m_nMaxPackageSize = nMax; }
    void stop();
    QString getLastError() const { return m_strLastError; }

    void sendCommand(int nID, QString strName, const char* pchData, int nLength);
    int getClientServerID(ClientServer* pcClient);
    int getClientCount();

    virtual ~TcpServer();

public slots:
    void clientFinished(int nSocketDescriptor);
    void clientThreadFinished();

protected:
    void incomingConnection(qintptr nSocketDescriptor) override;

private:
    explicit TcpServer(CommandParserOfServer* pcParser);
    void pushClientServer(int nID, ClientServer* pcClient);
    ClientServer* popClientServer(int nID);

    QString m_strLastError;
    QMutex m_cMutex;
    QMap<int, ClientServer*> m_mapClients;
    // Connections taken out of the table whose threads have not ended yet.
    QList<ClientServer*> m_lstRetired;
    CommandParserOfServer* m_pcParser;
    int m_nMaxPackageSize;

    static QMutex s_cMutexForInstance;
    static TcpServer* s_pcThis;
};

#endif
