#ifndef HOSTRUNUTIL_H
#define HOSTRUNUTIL_H

// A copy of a device-controller program in a temporary folder, a blocking
// client of its command protocol and project texts for the test plug-ins.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

// One command package: a length field of 10 characters, a name field of 30
// bytes and the payload.
QByteArray makePackage(const QByteArray& baName, const QByteArray& baPayload);
// The first 40 bytes of such a package, for a payload of nPayloadLength bytes
// sent after them.
QByteArray packageHead(const QByteArray& baName, qint64 nPayloadLength);

struct Reply
{
    bool m_bOK = false;
    QByteArray m_baName;
    QByteArray m_baPayload;
};

class HostClient
{
public:
    // Tries until connected or nTimeOutMS have passed.
    bool connectTo(const QString& strIP, int nTimeOutMS = 10000);
    bool send(const QByteArray& baName, const QByteArray& baPayload = QByteArray());
    Reply receive(int nTimeOutMS = 60000);
    Reply call(const QByteArray& baName, const QByteArray& baPayload = QByteArray(), int nTimeOutMS = 60000);
    void close();

private:
    QTcpSocket m_cSocket;
    QByteArray m_baPending;
};

// A loopback address of its own for each test (the programs always listen on
// port 9090, and tests run side by side).
QString testAddress(int nIndex);

class HostProgram
{
public:
    explicit HostProgram(bool bAutoRun);
    ~HostProgram();

    bool isValid() const;
    QString dir() const;
    // The file area beside the program copy, ending in "/".
    QString fileData() const;
    void setEnv(const QString& strName, const QString& strValue);
    // Writes a file below the program's folder, making its folders.
    bool writeFile(const QString& strRelPath, const QByteArray& baContent);
    QByteArray readFile(const QString& strRelPath) const;

    // Starts the program and waits until it has printed its address line and
    // kept running for a moment. With bRetryBusy a program that could not
    // listen is started again for a while (another run may hold the address).
    bool start(const QStringList& lstArgs, bool bRetryBusy = true);
    // Waits for the program to end by itself; its exit code or -1.
    int waitForExit(int nTimeOutMS);
    // Asks the program to end (SIGTERM) and gives its exit code.
    int stop();
    bool isRunning() const;
    // The running program's process id, or 0.
    qint64 pid() const;
    // Everything the program printed so far.
    QByteArray out();
    QByteArray err();

private:
    class ChildProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    void collect();

    bool m_bAutoRun;
    QTemporaryDir m_cDir;
    ChildProcess m_cProcess;
    QProcessEnvironment m_cEnv;
    QByteArray m_baOut;
    QByteArray m_baErr;
    bool m_bValid;
};

// Project texts with the test step ("Nivo_TestStep") and the test source.
QString testSourceConfig();
QString stepItem(const QString& strName, const QString& strConfig, int nMaxExeTimes = -1);
QString taskBlock(const QString& strName, const QString& strSourceConfig, const QString& strItems);
// A step that prints strText.
QString printStep(const QString& strName, const QString& strText);
// A step that fails with strText.
QString failStep(const QString& strName, const QString& strText);

#endif
