#ifndef ARITHMMGR_H
#define ARITHMMGR_H

#include <QList>
#include <QMutex>
#include <QString>

#include "arithm.h"

// Public face of the step registry.
class ArithmMgr
{
public:
    static ArithmMgr* getInstance();

    // Categories, each once, in order of first registration ("系统" first).
    QList<QString> getArithmClassNames();
    // Display names of one category (letter case counts), each once, in registration order.
    QList<QString> getArithmNames(QString strClassName);
    // Step id of the first step with this category and name; empty when there is none.
    QString getArithm(QString strClassName, QString strArithmName);
    // Record of the step id; null when no step has it.
    Arithm* getArithm(QString strID);

private:
    ArithmMgr();
    ~ArithmMgr();
    ArithmMgr(const ArithmMgr&) = delete;
    ArithmMgr& operator=(const ArithmMgr&) = delete;

    static QMutex s_cMtxForIns;
    static ArithmMgr* s_pcInstance;
};

#endif
