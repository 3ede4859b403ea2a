#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

// Helpers the fuzz targets share.

#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace FuzzSupport
{

// The process's application object (some engine parts want one), made once.
template <class App = QCoreApplication>
inline void ensureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int s_nArgc = 1;
    static char s_achName[] = "fuzz";
    static char* s_apchArgv[] = {s_achName, nullptr};
    new App(s_nArgc, s_apchArgv);
}

// A temporary folder for the whole run, removed at exit.
inline QString scratchFolder()
{
    static QTemporaryDir* s_pcDir = nullptr;
    if (s_pcDir == nullptr)
    {
        s_pcDir = new QTemporaryDir(QDir::tempPath() + QLatin1String("/lumora-fuzz-XXXXXX"));
        if (!s_pcDir->isValid())
        {
            std::fprintf(stderr, "fuzz: no temporary folder\n");
            std::abort();
        }
        std::atexit([] { delete s_pcDir; });
    }
    return s_pcDir->path();
}

inline bool writeFile(const QString& strPath, const QByteArray& baData)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool bOK = cFile.write(baData) == baData.size();
    cFile.close();
    return bOK;
}

inline QByteArray readFile(const QString& strPath)
{
    QFile cFile(strPath);
    return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
}

// Ends the run with a message when a property the target checks fails.
[[noreturn]] inline void fail(const char* pchWhat)
{
    std::fprintf(stderr, "fuzz: %s\n", pchWhat);
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport

#endif
