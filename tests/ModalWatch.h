#ifndef MODALWATCH_H
#define MODALWATCH_H

// Hands the modal window of an object name to a function once a nested
// exec() has it open (a plug-in's configuration window, a template editor
// run by a dialog): a timer polls QApplication::activeModalWidget().

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class ModalWatch
{
public:
    // A window not seen within four seconds: whatever modal window is up is
    // closed, so no test hangs on it (seen() stays false).
    ModalWatch(const char* pchName, std::function<void(QWidget*)> fnOnOpen)
        : m_strName(QLatin1String(pchName)), m_fnOnOpen(std::move(fnOnOpen))
    {
        QObject::connect(&m_cTimer, &QTimer::timeout, [this] { poll(); });
        m_cTimer.start(10);
    }
    // The window was seen and handed on.
    bool seen() const
    {
        return m_bSeen;
    }

private:
    void poll()
    {
        QWidget* pcWindow = QApplication::activeModalWidget();
        if (pcWindow == nullptr || pcWindow->objectName() != m_strName)
        {
            if (++m_nTicks > 400)
            {
                m_cTimer.stop();
                if (pcWindow != nullptr)
                    pcWindow->close();
            }
            return;
        }
        m_cTimer.stop();
        m_bSeen = true;
        m_fnOnOpen(pcWindow);
    }

    QString m_strName;
    std::function<void(QWidget*)> m_fnOnOpen;
    QTimer m_cTimer;
    int m_nTicks = 0;
    bool m_bSeen = false;
};

#endif
