#ifndef STEPPLUGINLIB_H
#define STEPPLUGINLIB_H

// A step plug-in loaded from a file, for tests that call its entry points
// directly: execute and the three identity texts.

#include <QByteArray>
#include <QLibrary>
#include <QString>

class StepDataHub;

class StepPluginLib
{
public:
    typedef const char* (*FnText)();
    typedef const char* (*FnExecute)(char*, StepDataHub*);

    explicit StepPluginLib(const QString& strFile) : m_cLib(strFile)
    {
        if (!m_cLib.load())
            return;
        m_fnExecute = reinterpret_cast<FnExecute>(m_cLib.resolve("execute"));
        m_fnGetID = reinterpret_cast<FnText>(m_cLib.resolve("getID"));
        m_fnGetClass = reinterpret_cast<FnText>(m_cLib.resolve("getArithmClass"));
        m_fnGetName = reinterpret_cast<FnText>(m_cLib.resolve("getArithmName"));
    }

    bool isLoaded() const
    {
        return m_fnExecute != nullptr && m_fnGetID != nullptr && m_fnGetClass != nullptr && m_fnGetName != nullptr;
    }
    QString errorString() const
    {
        return m_cLib.errorString();
    }
    QString execute(const QString& strConfig, StepDataHub* pcRAZ)
    {
        QByteArray baConfig = strConfig.toUtf8();
        return QString::fromUtf8(m_fnExecute(baConfig.data(), pcRAZ));
    }
    const char* executeRaw(char* szConfig, StepDataHub* pcRAZ)
    {
        return m_fnExecute(szConfig, pcRAZ);
    }
    QString id()
    {
        return QString::fromUtf8(m_fnGetID());
    }
    QString arithmClass()
    {
        return QString::fromUtf8(m_fnGetClass());
    }
    QString arithmName()
    {
        return QString::fromUtf8(m_fnGetName());
    }

private:
    QLibrary m_cLib;
    FnExecute m_fnExecute = nullptr;
    FnText m_fnGetID = nullptr;
    FnText m_fnGetClass = nullptr;
    FnText m_fnGetName = nullptr;
};

#endif
