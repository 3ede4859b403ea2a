/*
 * Forwards each query to the step factory, which is built on first use, so the first call of any
 * method here loads every step library. Apart from its single instance, which is made under a
 * lock, the manager keeps no state of its own.
 */
#include "arithmmgr.h"

#include "arithmfactory.h"

QMutex ArithmMgr::s_cMtxForIns;
ArithmMgr* ArithmMgr::s_pcInstance = nullptr;

ArithmMgr* ArithmMgr::getInstance()
{
    QMutexLocker cLocker(&s_cMtxForIns);
    if (s_pcInstance == nullptr)
        s_pcInstance = new ArithmMgr();
    return s_pcInstance;
}

ArithmMgr::ArithmMgr()
{
}

ArithmMgr::~ArithmMgr()
{
}

QList<QString> ArithmMgr::getArithmClassNames()
{
    // Each call goes through the factory's getInstance and takes its lock once, even after loading
    // is done.
    return ArithmFactory::getInstance()->getArithmClassNames();
}

QList<QString> ArithmMgr::getArithmNames(QString strClassName)
{
    return ArithmFactory::getInstance()->getArithmNames(strClassName);
}

QString ArithmMgr::getArithm(QString strClassName, QString strArithmName)
{
    return ArithmFactory::getInstance()->getArithm(strClassName, strArithmName);
}

Arithm* ArithmMgr::getArithm(QString strID)
{
    return ArithmFactory::getInstance()->getArithm(strID);
}
