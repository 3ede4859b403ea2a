/*
 * Swaps in a Qt message handler for the object's lifetime and restores the previous one on
 * destruction. A static pointer routes the static handler to the live log. Only warnings are kept,
 * and they are not passed on to the previous handler.
 */
#ifndef MESSAGELOG_H
#define MESSAGELOG_H

// Collects the warnings Qt logs, from every thread, while installed.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class MessageLog
{
public:
    MessageLog()
    {
        // Set before installing, so a warning logged right after qInstallMessageHandler already
        // finds the log.
        s_pcLog = this;
        m_pfnPrev = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_pfnPrev);
        s_pcLog = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    QStringList warnings()
    {
        QMutexLocker cLocker(&m_cMtx);
        return m_lstWarnings;
    }

private:
    static void handler(QtMsgType eType, const QMessageLogContext&, const QString& strMsg)
    {
        if (s_pcLog != nullptr && eType == QtWarningMsg)
        {
            // Qt may call the handler on any thread, so appends share the mutex that warnings()
            // takes.
            QMutexLocker cLocker(&s_pcLog->m_cMtx);
            s_pcLog->m_lstWarnings.append(strMsg);
        }
    }

    static inline MessageLog* s_pcLog = nullptr;
    QtMessageHandler m_pfnPrev = nullptr;
    QMutex m_cMtx;
    QStringList m_lstWarnings;
};

#endif
