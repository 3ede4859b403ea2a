#ifndef ARITHMFACTORY_H
#define ARITHMFACTORY_H

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include "arithm.h"

class QLibrary;

// Loads and keeps every step: the built-in steps first, then the step
// plug-ins of baseArithm and extArithm beside the program. Filled once by the
// constructor and never changed afterwards, so the lookups need no lock.
class ArithmFactory
{
public:
    struct ArithmInfo
    {
        QString m_strClass;
        QString m_strName;
        Arithm* m_pcArithm = nullptr;
    };

    static ArithmFactory* getInstance();

protected:
    QList<QString> getArithmClassNames();
    QList<QString> getArithmNames(QString strClassName);
    QString getArithm(QString strClassName, QString strArithmName);
    Arithm* getArithm(QString strID);
    const QList<ArithmInfo>& getArithms();

private:
    ArithmFactory();
    ~ArithmFactory();
    ArithmFactory(const ArithmFactory&) = delete;
    ArithmFactory& operator=(const ArithmFactory&) = delete;

    void registerArithm(Arithm* pcArithm, const QString& strClass, const QString& strName);
    void loadLibraries(const QString& strDir, bool bExtLib);
    static void reportLoadFailure(const QString& strError);

    // Step libraries that were registered, kept loaded.
    QList<QLibrary*> m_lstArithmLib;
    // Every entry in registration order.
    QList<ArithmInfo> m_lstArithmInfo;
    // Step id to record, complete after the constructor; the first registered step of an id wins.
    QMap<QString, Arithm*> m_mapArithm;

    static QMutex s_cMtxForAF;
    static ArithmFactory* s_pcAF;

    friend class ArithmMgr;
};

#endif
