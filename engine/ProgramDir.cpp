/*
 * Uses the application object's folder, or else the folder of /proc/self/exe; for example,
 * /opt/app/prog gives /opt/app.
 */
#include "ProgramDir.h"

#include <QCoreApplication>
#include <QFileInfo>

QString programDir()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}
