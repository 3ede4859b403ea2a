// DeviceHost and DeviceHostAuto: the TCP device controller. The auto-run
// program (DEVICEHOST_AUTORUN) also starts the project named in
// "FileData/AutoRun.txt" once the server listens.

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QString>

#include "CameraCommand.h"
#include "CommandParser.h"
#include "FileArea.h"
#include "LumoraCaller.h"
#include "ProjectCommand.h"
#include "TcpServer.h"
#include "frmwait.h"
#include "mainwindow.h"

#ifdef DEVICEHOST_AUTORUN
// Chooses whether ProjectCommand records Running.txt and whether autoRun is called after the
// server starts.
static const bool s_bAutoRun = true;
#else
static const bool s_bAutoRun = false;
#endif

namespace
{

const int s_nPort = 9090;

// SIGINT and SIGTERM end the event loop, so that the tasks are stopped
// before the program leaves.
int g_anSignalPipe[2] = {-1, -1};
bool g_bQuitRequested = false;

// The handler only writes one byte to the pipe; the Qt work happens later in the notifier on the
// main thread.
void onQuitSignal(int)
{
    const char chByte = 1;
    // The handler is installed only after the pipe exists, so this check covers only a pipe that
    // is not open.
    if (g_anSignalPipe[1] >= 0)
    {
        const ssize_t nWritten = ::write(g_anSignalPipe[1], &chByte, 1);
        (void)nWritten;
    }
}

void installQuitSignals(QApplication& cApp)
{
    // If the pipe cannot be made, no handlers are installed and both signals keep their default
    // action.
    if (::pipe(g_anSignalPipe) != 0)
        return;
    ::fcntl(g_anSignalPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_anSignalPipe[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_anSignalPipe[1], F_SETFL, O_NONBLOCK);
    QSocketNotifier* pcNotifier = new QSocketNotifier(g_anSignalPipe[0], QSocketNotifier::Read, &cApp);
    QObject::connect(pcNotifier, &QSocketNotifier::activated, &cApp, [pcNotifier] {
        char chByte = 0;
        const ssize_t nRead = ::read(g_anSignalPipe[0], &chByte, 1);
        (void)nRead;
        pcNotifier->setEnabled(false);
        // A second signal ends the program at once.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        // Lets main tell a signal from an ordinary close of the wait window, since both end the
        // same exec call.
        g_bQuitRequested = true;
        QCoreApplication::exit(0);
    });
    struct sigaction stAction = {};
    stAction.sa_handler = &onQuitSignal;
    sigemptyset(&stAction.sa_mask);
    // SA_RESTART restarts system calls that the signal interrupted instead of failing them.
    stAction.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stAction, nullptr);
    sigaction(SIGTERM, &stAction, nullptr);
}

// Starts the project that "AutoRun.txt" of the file area names.
void autoRun(const QString& strBasePath)
{
    QFile cFile(strBasePath + QLatin1String("AutoRun.txt"));
    if (!cFile.open(QIODevice::ReadOnly))
    {
        qDebug().noquote() << "AutoRun: No task assigned.";
        return;
    }
    // Blanks and line breaks around the path are not part of it.
    const QString strRel = QString::fromUtf8(cFile.readAll()).trimmed();
    cFile.close();

    QString strPath;
    // A path that leaves the file area is refused before anything is started.
    if (!resolveInFileArea(strBasePath, strRel, &strPath))
    {
        qWarning().noquote() << "AutoRun:" << strBasePath + strRel << "is outside the file area.";
        return;
    }
    qDebug().noquote() << "AutoRun:" << strPath;
    LumoraCaller* pcCaller = LumoraCaller::getInstance();
    // A failed start is only logged; the server keeps running.
    if (!pcCaller->executeLumo(strPath))
        qWarning().noquote() << "AutoRun: the project did not start:" << pcCaller->getLastError();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication cApp(argc, argv);
    installQuitSignals(cApp);

    QString strIP;
    if (argc > 1)
    {
        // The argument is taken as the address unchecked; a bad address shows up when the server
        // fails to start.
        strIP = QString::fromUtf8(argv[1]);
    }
    else
    {
        frmWait cWait;
        cWait.show();
        cApp.exec();
        // A quit signal during the wait ends the program before any server exists.
        if (g_bQuitRequested)
            return 0;
        strIP = cWait.getIP();
    }

    const QString strCurIP = QStringLiteral("IP[%1] Port[%2]").arg(strIP).arg(s_nPort);
    // The line is flushed so that it appears at once even when stdout is a pipe.
    std::printf("%s\n", strCurIP.toLatin1().constData());
    std::fflush(stdout);

    QString strBasePath = QCoreApplication::applicationDirPath();
    if (!strBasePath.endsWith(QLatin1Char('/')))
        strBasePath += QLatin1Char('/');
    strBasePath += QLatin1String("FileData/");
    // A single-level mkdir is enough, because the program's folder already exists.
    if (!QDir(strBasePath).exists())
        QDir().mkdir(strBasePath);

    CommandParser* pcParser = new CommandParser(strBasePath);
    // Both groups live on main's stack; the parser only points at them, and they outlast the
    // server, which is destroyed before main returns.
    CameraCommand cCamera;
    ProjectCommand cProject(s_bAutoRun);
    pcParser->setCommandGroup(CommandParser::GroupMainCCD, &cCamera);
    pcParser->setCommandGroup(CommandParser::GroupLumora, &cProject);

    TcpServer* pcServer = TcpServer::getInstance(pcParser);
    if (!pcServer->start(strIP, s_nPort))
    {
        std::printf("start server failed, please reassure ip[%s] is valid.", strIP.toLatin1().constData());
        std::fflush(stdout);
        TcpServer::destroyInstance();
        // Pending deferred deletions are carried out before the parser is deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete pcParser;
        return 1;
    }

    // The project is started only after the server listens.
    if (s_bAutoRun)
        autoRun(strBasePath);

    MainWindow* pcWindow = new MainWindow;
    pcWindow->setCurIP(strCurIP);
    pcWindow->show();
    const int nResult = cApp.exec();

    // No new commands, then the tasks end before what they use goes.
    TcpServer::destroyInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This runs after the server is gone, so no command can reach the caller during shutdown.
    LumoraCaller::getInstance()->shutdown();
    delete pcWindow;
    // The command groups on the stack are destroyed after this, when main's scope ends.
    delete pcParser;
    return nResult;
}
