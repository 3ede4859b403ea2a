// The engine cache of the text reading step.

#include "enginecache.h"

#include <cstdlib>

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMap<QString, std::shared_ptr<Arithm>> g_mapArithm;
QStringList g_lstAccess;
QMutex g_cMutex;

// Frees the cached engines at exit (or when the library is unloaded), before
// tesseract's own caches, which are made with the first engine, go away.
void freeCachedEngines()
{
    QMutexLocker cLock(&g_cMutex);
    g_mapArithm.clear();
    g_lstAccess.clear();
}

} // namespace

QString engineKey(const QString& strFontLib, const StepDataHub* pcRAZ)
{
    return QString::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(pcRAZ)), 16) + QLatin1Char(':') +
           strFontLib;
}

QStringList cachedEngineKeys()
{
    QMutexLocker cLock(&g_cMutex);
    return g_lstAccess;
}

std::shared_ptr<Arithm> requestArithm(const QString& strFontLib, StepDataHub* pcRAZ)
{
    if (strFontLib.isEmpty() || !QFile::exists(strFontLib))
        return std::shared_ptr<Arithm>();
    const QString strKey = engineKey(strFontLib, pcRAZ);
    {
        QMutexLocker cLock(&g_cMutex);
        const std::shared_ptr<Arithm> pcHolder = g_mapArithm.value(strKey);
        if (pcHolder != nullptr && pcHolder->IsFontLibMatch(strFontLib))
        {
            if (!g_lstAccess.isEmpty() && g_lstAccess.first() != strKey)
            {
                g_lstAccess.removeOne(strKey);
                g_lstAccess.prepend(strKey);
            }
            return pcHolder;
        }
    }
    // A new engine is initialised outside the lock (that takes a while), so
    // that other tasks' runs do not wait for it.
    std::shared_ptr<Arithm> pcHolder = std::make_shared<Arithm>(strFontLib);
    if (!pcHolder->isReady())
        return std::shared_ptr<Arithm>();
    QMutexLocker cLock(&g_cMutex);
    static const bool s_bFreeAtExit = std::atexit(freeCachedEngines) == 0;
    Q_UNUSED(s_bFreeAtExit);
    g_mapArithm.insert(strKey, pcHolder);
    g_lstAccess.removeOne(strKey);
    g_lstAccess.prepend(strKey);
    while (g_lstAccess.size() > gnMaxCachedEngines)
        g_mapArithm.remove(g_lstAccess.takeLast());
    return pcHolder;
}
