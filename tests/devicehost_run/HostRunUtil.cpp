/*
 * Runs a copied device-controller program as a child process in a temporary folder and talks to it
 * over its command socket. Packages are a 10-character space-padded length, a 30-byte zero-padded
 * name and the payload; HostClient builds them, buffers incoming bytes and cuts out one reply at a
 * time. HostProgram prepares its folder in the constructor, applies the environment in start(),
 * and reads the program's output into its own buffers whenever it waits or is asked. start() must
 * come before stop() or waitForExit(), and setEnv() only takes effect on the next start(). The
 * last functions build project texts from templates.
 */
#include "HostRunUtil.h"

#include <csignal>

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

// The length counts the name field plus the payload. Example: name "GetImageMain" with payload
// "2000" gives 34, sent as eight spaces then "34", followed by the 12 name bytes and 18 zero
// bytes. A name longer than 30 bytes is cut to 30.
QByteArray packageHead(const QByteArray& baName, qint64 nPayloadLength)
{
    QByteArray baHead = QByteArray::number(30 + nPayloadLength).rightJustified(10, ' ');
    QByteArray baField = baName.left(30);
    // Pads the name to exactly 30 bytes, so the head is always 40 bytes long.
    baField.append(QByteArray(30 - baField.size(), '\0'));
    return baHead + baField;
}

QByteArray makePackage(const QByteArray& baName, const QByteArray& baPayload)
{
    return packageHead(baName, baPayload.size()) + baPayload;
}

// ---------------------------------------------------------------- client

bool HostClient::connectTo(const QString& strIP, int nTimeOutMS)
{
    // Each attempt aborts the socket first so that a failed or half-open connection does not carry
    // into the next try. An attempt waits up to 1 s and a pause of 100 ms follows, so the total
    // can overrun nTimeOutMS by about one attempt. The port is always 9090; tests tell runs apart
    // by address.
    QElapsedTimer cClock;
    cClock.start();
    while (cClock.elapsed() < nTimeOutMS)
    {
        m_cSocket.abort();
        m_cSocket.connectToHost(strIP, 9090);
        if (m_cSocket.waitForConnected(1000))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool HostClient::send(const QByteArray& baName, const QByteArray& baPayload)
{
    const QByteArray baPkg = makePackage(baName, baPayload);
    if (m_cSocket.write(baPkg) != baPkg.size())
        return false;
    // write() only queues the bytes, so the loop flushes them before returning; each wait may take
    // up to 30 s.
    while (m_cSocket.bytesToWrite() > 0)
    {
        if (!m_cSocket.waitForBytesWritten(30000))
            return false;
    }
    return true;
}

Reply HostClient::receive(int nTimeOutMS)
{
    Reply cReply;
    QElapsedTimer cClock;
    cClock.start();
    for (;;)
    {
        // Bytes left over after one package stay in m_baPending for the next call. A length field
        // that does not parse gives 0, and a length under 30 never completes, so both end only by
        // timeout.
        if (m_baPending.size() >= 10)
        {
            const int nLength = m_baPending.left(10).trimmed().toInt();
            if (nLength >= 30 && m_baPending.size() >= 10 + nLength)
            {
                QByteArray baName = m_baPending.mid(10, 30);
                const int nZero = baName.indexOf('\0');
                if (nZero >= 0)
                    baName.truncate(nZero);
                cReply.m_bOK = true;
                cReply.m_baName = baName;
                // Payload length is the field minus the 30 name bytes. Example: field "34" gives 4
                // payload bytes, starting at offset 40.
                cReply.m_baPayload = m_baPending.mid(40, nLength - 30);
                m_baPending.remove(0, 10 + nLength);
                return cReply;
            }
        }
        // A complete package already buffered is returned even after the peer has closed, because
        // it is checked before the state. On timeout or loss of connection the Reply keeps m_bOK
        // false with empty fields.
        const qint64 nLeft = nTimeOutMS - cClock.elapsed();
        if (nLeft <= 0 || m_cSocket.state() != QAbstractSocket::ConnectedState)
            return cReply;
        // Waits at most 1 s at a time so the deadline and connection state are checked again
        // often.
        if (m_cSocket.waitForReadyRead(static_cast<int>(qMin<qint64>(nLeft, 1000))))
            m_baPending.append(m_cSocket.readAll());
    }
}

Reply HostClient::call(const QByteArray& baName, const QByteArray& baPayload, int nTimeOutMS)
{
    // A failed send returns an empty Reply without reading, so a stale reply is not taken for this
    // command.
    if (!send(baName, baPayload))
        return Reply();
    return receive(nTimeOutMS);
}

void HostClient::close()
{
    m_cSocket.disconnectFromHost();
    if (m_cSocket.state() != QAbstractSocket::UnconnectedState)
        m_cSocket.waitForDisconnected(1000);
}

QString testAddress(int nIndex)
{
    // Builds in other folders run the same tests: each folder has a block
    // of addresses of its own.
    const QByteArray baBin(LUMO_BIN_DIR);
    // The checksum of the build folder picks a second octet from 1 to 250. Example: index 20 gives
    // 127.N.0.30, where N is fixed for one build folder.
    const int nBlock = 1 + qChecksum(baBin.constData(), static_cast<uint>(baBin.size())) % 250;
    return QStringLiteral("127.%1.0.%2").arg(nBlock).arg(10 + nIndex);
}

// ---------------------------------------------------------------- program

namespace
{

// Makes symbolic links, not copies, for every matching file or system entry; an existing target
// name fails the whole call.
bool linkEntries(const QString& strFrom, const QString& strTo, const QStringList& lstFilters)
{
    if (!QDir().mkpath(strTo))
        return false;
    const QFileInfoList lstEntries = QDir(strFrom).entryInfoList(lstFilters, QDir::Files | QDir::System);
    for (const QFileInfo& cEntry : lstEntries)
    {
        if (!QFile::link(cEntry.absoluteFilePath(), strTo + QLatin1Char('/') + cEntry.fileName()))
            return false;
    }
    return true;
}

// Copies regular files only. QFile::copy does not overwrite, so a name already linked into strTo
// by linkEntries makes the copy fail.
bool copyEntries(const QString& strFrom, const QString& strTo)
{
    if (!QDir().mkpath(strTo))
        return false;
    const QFileInfoList lstEntries = QDir(strFrom).entryInfoList(QDir::Files);
    for (const QFileInfo& cEntry : lstEntries)
    {
        if (!QFile::copy(cEntry.absoluteFilePath(), strTo + QLatin1Char('/') + cEntry.fileName()))
            return false;
    }
    return true;
}

} // namespace

// Runs in the child between fork and exec. The kernel then sends SIGKILL to the program when the
// parent thread ends, so a crashed or aborted test leaves no program holding its address.
void HostProgram::ChildProcess::setupChildProcess()
{
    // The program ends with the test, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

HostProgram::HostProgram(bool bAutoRun)
    : m_bAutoRun(bAutoRun)
    , m_cEnv(QProcessEnvironment::systemEnvironment())
    , m_bValid(false)
{
    // Lets the program create its windows without a display. The two frame variables are removed
    // so that only a test's own setEnv() can set them.
    m_cEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_cEnv.remove(QStringLiteral("CORVEX_FRAME_DIR"));
    m_cEnv.remove(QStringLiteral("CORVEX_BYTES_PER_PIXEL"));
    if (!m_cDir.isValid())
        return;

    // The program itself is copied: it finds its plug-ins and its file area
    // beside its own file. The libraries are linked.
    const QString strBin = QStringLiteral(LUMO_BIN_DIR);
    const QString strProgram = m_bAutoRun ? QStringLiteral("DeviceHostAuto") : QStringLiteral("DeviceHost");
    const QString strTestDir = QCoreApplication::applicationDirPath();
    // The chain stops at the first failing step, and m_bValid stays false. setProgram still runs,
    // but start() refuses an invalid instance.
    m_bValid = QFile::copy(strBin + QLatin1Char('/') + strProgram, dir() + QLatin1Char('/') + strProgram) &&
               linkEntries(strBin, dir(), {QStringLiteral("*.so"), QStringLiteral("*.so.*")}) &&
               linkEntries(strBin + QStringLiteral("/DataSource"), dir() + QStringLiteral("/DataSource"),
                           {QStringLiteral("*.so")}) &&
               copyEntries(strTestDir + QStringLiteral("/DataSource"), dir() + QStringLiteral("/DataSource")) &&
               copyEntries(strTestDir + QStringLiteral("/baseArithm"), dir() + QStringLiteral("/baseArithm"));
    m_cProcess.setProgram(dir() + QLatin1Char('/') + strProgram);
    m_cProcess.setWorkingDirectory(dir());
}

HostProgram::~HostProgram()
{
    // Kills without SIGTERM; stop() is the path that gives the program a chance to exit normally.
    if (m_cProcess.state() != QProcess::NotRunning)
    {
        m_cProcess.kill();
        m_cProcess.waitForFinished(5000);
    }
}

bool HostProgram::isValid() const
{
    return m_bValid;
}

QString HostProgram::dir() const
{
    return m_cDir.path();
}

QString HostProgram::fileData() const
{
    return dir() + QStringLiteral("/FileData/");
}

void HostProgram::setEnv(const QString& strName, const QString& strValue)
{
    m_cEnv.insert(strName, strValue);
}

bool HostProgram::writeFile(const QString& strRelPath, const QByteArray& baContent)
{
    const QString strPath = dir() + QLatin1Char('/') + strRelPath;
    // Creates every missing folder on the way, so a path such as "a/b/opt.xml" works in a fresh
    // folder.
    if (!QDir().mkpath(QFileInfo(strPath).absolutePath()))
        return false;
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return cFile.write(baContent) == baContent.size();
}

QByteArray HostProgram::readFile(const QString& strRelPath) const
{
    QFile cFile(dir() + QLatin1Char('/') + strRelPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return QByteArray();
    return cFile.readAll();
}

void HostProgram::collect()
{
    // Appends rather than replaces: out() and err() return everything since the last start(),
    // which clears both buffers.
    m_baOut += m_cProcess.readAllStandardOutput();
    m_baErr += m_cProcess.readAllStandardError();
}

bool HostProgram::start(const QStringList& lstArgs, bool bRetryBusy)
{
    if (!m_bValid)
        return false;
    // The environment is fixed here, so setEnv() calls must come before start().
    m_cProcess.setProcessEnvironment(m_cEnv);
    QElapsedTimer cTotal;
    cTotal.start();
    for (;;)
    {
        m_baOut.clear();
        m_baErr.clear();
        m_cProcess.setArguments(lstArgs);
        m_cProcess.start();
        if (!m_cProcess.waitForStarted(10000))
            return false;

        QElapsedTimer cClock;
        cClock.start();
        // Stops at the address line, at the program's end, or after 30 s. A program that is still
        // running but never printed the line makes start() return false and stays running until
        // stop() or the destructor.
        while (!m_baOut.contains("Port[9090]\n") && m_cProcess.state() == QProcess::Running &&
               cClock.elapsed() < 30000)
        {
            m_cProcess.waitForReadyRead(100);
            collect();
        }
        // A program that cannot listen ends right after that line.
        m_cProcess.waitForFinished(300);
        collect();
        // Its message is out: let it end however slowly (a sanitizer's exit).
        if (m_baOut.contains("start server failed"))
        {
            m_cProcess.waitForFinished(30000);
            collect();
        }
        if (m_cProcess.state() == QProcess::Running)
            return m_baOut.contains("Port[9090]\n");
        // Retries only a program that ended with "start server failed", and only while under 20 s
        // in total; any other early end is final.
        if (!bRetryBusy || !m_baOut.contains("start server failed") || cTotal.elapsed() > 20000)
            return false;
        QThread::msleep(500);
    }
}

int HostProgram::waitForExit(int nTimeOutMS)
{
    // Gives -1 on timeout or when the program crashed or was killed; otherwise its own exit code.
    if (m_cProcess.state() != QProcess::NotRunning && !m_cProcess.waitForFinished(nTimeOutMS))
        return -1;
    collect();
    return m_cProcess.exitStatus() == QProcess::NormalExit ? m_cProcess.exitCode() : -1;
}

int HostProgram::stop()
{
    if (m_cProcess.state() == QProcess::NotRunning)
        return waitForExit(0);
    m_cProcess.terminate();
    // If SIGTERM is ignored for 30 s, nCode is already -1 and the program is then killed.
    const int nCode = waitForExit(30000);
    if (m_cProcess.state() != QProcess::NotRunning)
    {
        m_cProcess.kill();
        m_cProcess.waitForFinished(5000);
    }
    return nCode;
}

bool HostProgram::isRunning() const
{
    return m_cProcess.state() == QProcess::Running;
}

qint64 HostProgram::pid() const
{
    return m_cProcess.processId();
}

QByteArray HostProgram::out()
{
    collect();
    return m_baOut;
}

QByteArray HostProgram::err()
{
    collect();
    return m_baErr;
}

// ---------------------------------------------------------------- projects

QString testSourceConfig()
{
    return QStringLiteral("<DSName>Test Source</DSName><OutputName>img</OutputName><OutputDescribe>d</OutputDescribe>"
                          "<OutputType>RGB</OutputType><OutputID>1</OutputID>"
                          "<Config><Mode>rgb</Mode><Width>8</Width><Height>4</Height></Config>");
}

QString stepItem(const QString& strName, const QString& strConfig, int nMaxExeTimes)
{
    // The single two-argument arg() fills %2 and %3 in one pass, so a '%' sign inside strConfig is
    // never substituted again.
    return QStringLiteral("<-TaskItem->\n<-MaxExeTimes->%1</-MaxExeTimes->\n<-ArithmID->Nivo_TestStep</-ArithmID->\n"
                          "<-OptionStr->\n%2\n</-OptionStr->\n<-ClassName->测试</-ClassName->\n"
                          "<-ArithmName->%3</-ArithmName->\n<-Describe-></-Describe->\n</-TaskItem->\n")
        .arg(nMaxExeTimes)
        .arg(strConfig, strName);
}

QString taskBlock(const QString& strName, const QString& strSourceConfig, const QString& strItems)
{
    return QStringLiteral("<=TaskInfo=>\n<-TaskName->%1</-TaskName->\n<-Kernel->0</-Kernel->\n<-View->0</-View->\n"
                          "<-DataSource->\n%2\n</-DataSource->\n%3\n</=TaskInfo=>\n")
        .arg(strName, strSourceConfig, strItems);
}

QString printStep(const QString& strName, const QString& strText)
{
    // The text ends up inside a CMD element as "print:" followed by strText.
    return stepItem(strName, QStringLiteral("<Name>%1</Name><Result><CMD>print:%2</CMD></Result>").arg(strName, strText));
}

QString failStep(const QString& strName, const QString& strText)
{
    // Unlike printStep, the text goes into the Result element without a CMD wrapper.
    return stepItem(strName, QStringLiteral("<Name>%1</Name><Result>%2</Result>").arg(strName, strText));
}
