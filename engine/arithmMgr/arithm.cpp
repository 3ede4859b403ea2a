/*
 * Wraps a step's three entry points. The id is read once at construction. Each call converts the
 * Qt string into a UTF-8 byte array that lives for the whole call, then copies the returned text
 * into a QString before the step can reuse its buffer. A missing entry point gives an empty
 * result.
 */
#include "arithm.h"

#include <QByteArray>

Arithm::Arithm(fnGetID pfnGetID, fnShowConfigWindow pfnShowConfigWindow, fnExecute pfnExecute, bool bExtLib)
    : m_fnGetID(pfnGetID),
      m_fnShowConfigWindow(pfnShowConfigWindow),
      m_fnExecute(pfnExecute),
      m_bExtLib(bExtLib)
{
    if (m_fnGetID != nullptr)
        m_strID = QString::fromUtf8(m_fnGetID());
}

Arithm::~Arithm()
{
}

bool Arithm::IsExtLib() const
{
    return m_bExtLib;
}

QString Arithm::getID() const
{
    return m_strID;
}

QString Arithm::showConfigWindow(QString strConfigString, StepDataHub* pcRAZ)
{
    if (m_fnShowConfigWindow == nullptr)
        return QString();
    QByteArray baConfig = strConfigString.toUtf8();
    return QString::fromUtf8(m_fnShowConfigWindow(baConfig.data(), pcRAZ, true));
}

QString Arithm::execute(QString& strConfigString, StepDataHub* pcRAZ)
{
    if (m_fnExecute == nullptr)
        return QString();
    QByteArray baConfig = strConfigString.toUtf8();
    return QString::fromUtf8(m_fnExecute(baConfig.data(), pcRAZ));
}
