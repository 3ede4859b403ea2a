/*
 * Builds the step registry once. The four built-in steps are registered first. Then every .so file
 * in baseArithm and extArithm beside the program is loaded, and it is registered if it exports all
 * five entry points. Because the first step of an id wins, no plug-in can replace a built-in id,
 * and on a shared id a baseArithm step wins over an extArithm one. Records keep registration order
 * for the category and name lists, while the id map serves lookups by id.
 */
#include "arithmfactory.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QThread>

#include "ProgramDir.h"
#include "drawing.h"
#include "loading.h"
#include "memorydisk.h"
#include "saving.h"

QMutex ArithmFactory::s_cMtxForAF;
ArithmFactory* ArithmFactory::s_pcAF = nullptr;

ArithmFactory* ArithmFactory::getInstance()
{
    // The lock makes concurrent first calls build only one factory. The constructor runs under it,
    // so a second caller waits until loading is done.
    QMutexLocker cLocker(&s_cMtxForAF);
    if (s_pcAF == nullptr)
        s_pcAF = new ArithmFactory();
    return s_pcAF;
}

ArithmFactory::ArithmFactory()
{
    // Built-ins are registered before any library, so their ids win over a plug-in with the same
    // id.
    registerArithm(new Arithm(&MemoryDisk::getID, &MemoryDisk::showConfigWindow, &MemoryDisk::execute, false),
                   MemoryDisk::getClass(), MemoryDisk::getName());
    registerArithm(new Arithm(&Drawing::getID, &Drawing::showConfigWindow, &Drawing::execute, false),
                   Drawing::getClass(), Drawing::getName());
    registerArithm(new Arithm(&Saving::getID, &Saving::showConfigWindow, &Saving::execute, false),
                   Saving::getClass(), Saving::getName());
    registerArithm(new Arithm(&Loading::getID, &Loading::showConfigWindow, &Loading::execute, false),
                   Loading::getClass(), Loading::getName());

    const QString strProgramDir = programDir();
    // baseArithm is loaded before extArithm, so on a shared id the baseArithm step is the one
    // found.
    loadLibraries(strProgramDir + QStringLiteral("/baseArithm/"), false);
    loadLibraries(strProgramDir + QStringLiteral("/extArithm/"), true);
}

ArithmFactory::~ArithmFactory()
{
}

void ArithmFactory::registerArithm(Arithm* pcArithm, const QString& strClass, const QString& strName)
{
    ArithmInfo cInfo;
    cInfo.m_strClass = strClass;
    cInfo.m_strName = strName;
    cInfo.m_pcArithm = pcArithm;
    // The record is listed even when its id is empty or already taken, so it still shows in the
    // name lists. getArithm(class, name) then returns that id, and the id lookup leads to the
    // first step that registered it.
    m_lstArithmInfo.append(cInfo);

    const QString strID = pcArithm->getID();
    if (!strID.isEmpty() && !m_mapArithm.contains(strID))
        m_mapArithm.insert(strID, pcArithm);
}

void ArithmFactory::reportLoadFailure(const QString& strError)
{
    // A message box only where widgets may be made: a GUI application and its thread.
    QApplication* pcApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    // qobject_cast fails for a plain QCoreApplication, so a console process logs the error
    // instead.
    if (pcApp != nullptr && QThread::currentThread() == pcApp->thread())
        QMessageBox::about(nullptr, QStringLiteral("Warning"), strError);
    else
        qWarning("%s", qUtf8Printable(strError));
}

void ArithmFactory::loadLibraries(const QString& strDir, bool bExtLib)
{
    // Lists files only, sorted by name ignoring case, so the libraries of a folder register in
    // that order.
    const QFileInfoList lstFiles =
        QDir(strDir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& cFile : lstFiles)
    {
        // Only files ending in .so, in any letter case, are tried.
        if (!cFile.fileName().endsWith(QLatin1String(".so"), Qt::CaseInsensitive))
            continue;

        QLibrary* pcLib = new QLibrary(cFile.absoluteFilePath());
        if (!pcLib->load())
        {
            // Load failures are reported only for baseArithm; an extArithm library that fails to
            // load is skipped without a message.
            if (!bExtLib)
                reportLoadFailure(pcLib->errorString());
            delete pcLib;
            continue;
        }

        fnGetID pfnGetID = reinterpret_cast<fnGetID>(pcLib->resolve("getID"));
        fnShowConfigWindow pfnShowConfigWindow =
            reinterpret_cast<fnShowConfigWindow>(pcLib->resolve("showConfigWindow"));
        fnExecute pfnExecute = reinterpret_cast<fnExecute>(pcLib->resolve("execute"));
        fnGetArithmClass pfnGetClass = reinterpret_cast<fnGetArithmClass>(pcLib->resolve("getArithmClass"));
        fnGetArithmName pfnGetName = reinterpret_cast<fnGetArithmName>(pcLib->resolve("getArithmName"));
        // A library must export all five entry points to be registered.
        if (pfnGetID == nullptr || pfnShowConfigWindow == nullptr || pfnExecute == nullptr || pfnGetClass == nullptr ||
            pfnGetName == nullptr)
        {
            // Not a step library: it stays loaded (the loader object does not unload), nothing is recorded.
            delete pcLib;
            continue;
        }

        // Class and name are read right after loading and copied, because the step owns the texts
        // it returns.
        Arithm* pcArithm = new Arithm(pfnGetID, pfnShowConfigWindow, pfnExecute, bExtLib);
        const QString strClass = QString::fromUtf8(pfnGetClass());
        const QString strName = QString::fromUtf8(pfnGetName());
        registerArithm(pcArithm, strClass, strName);
        // Kept so the library stays loaded for as long as its entry points may be called.
        m_lstArithmLib.append(pcLib);
    }
}

QList<QString> ArithmFactory::getArithmClassNames()
{
    QList<QString> lstNames;
    for (const ArithmInfo& cInfo : qAsConst(m_lstArithmInfo))
    {
        // A linear search keeps first-seen order: classes A, B, A give A, B.
        if (!lstNames.contains(cInfo.m_strClass))
            lstNames.append(cInfo.m_strClass);
    }
    return lstNames;
}

QList<QString> ArithmFactory::getArithmNames(QString strClassName)
{
    QList<QString> lstNames;
    for (const ArithmInfo& cInfo : qAsConst(m_lstArithmInfo))
    {
        if (cInfo.m_strClass == strClassName && !lstNames.contains(cInfo.m_strName))
            lstNames.append(cInfo.m_strName);
    }
    return lstNames;
}

QString ArithmFactory::getArithm(QString strClassName, QString strArithmName)
{
    for (const ArithmInfo& cInfo : qAsConst(m_lstArithmInfo))
    {
        // Exact, case-sensitive match; the first record in registration order wins.
        if (cInfo.m_strClass == strClassName && cInfo.m_strName == strArithmName)
            return cInfo.m_pcArithm->getID();
    }
    return QString();
}

Arithm* ArithmFactory::getArithm(QString strID)
{
    // Read only: the map is complete since the constructor.
    return qAsConst(m_mapArithm).value(strID, nullptr);
}

const QList<ArithmFactory::ArithmInfo>& ArithmFactory::getArithms()
{
    // The reference stays valid because the list is never changed after construction.
    return m_lstArithmInfo;
}
