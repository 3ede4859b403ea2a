#ifndef DLGMOUSE_H
#define DLGMOUSE_H

// Driving a dialog's mouse in a test: a drag on a canvas, and a watch that
// hands over a modal window once exec() has shown it.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// A mouse drag on a canvas from one view point to another, button held.
inline void drag(QWidget* pcCanvas, QPoint cFrom, QPoint cTo)
{
    QTest::mousePress(pcCanvas, Qt::LeftButton, Qt::NoModifier, cFrom);
    QMouseEvent cMove(QEvent::MouseMove, QPointF(cTo), pcCanvas->mapToGlobal(cTo), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pcCanvas, &cMove);
    QTest::mouseRelease(pcCanvas, Qt::LeftButton, Qt::NoModifier, cTo);
}

// Hands the modal window of that object name to fnOnOpen once it is open
// (for a window run by exec(), as the plug-in's configuration window is).
class ModalWatch
{
public:
    ModalWatch(const char* pchName, std::function<void(QWidget*)> fnOnOpen)
        : m_strName(QLatin1String(pchName)), m_fnOnOpen(std::move(fnOnOpen))
    {
        QObject::connect(&m_cTimer, &QTimer::timeout, [this] { poll(); });
        m_cTimer.start(10);
    }

private:
    void poll()
    {
        QWidget* pcWindow = QApplication::activeModalWidget();
        if (pcWindow != nullptr && pcWindow->objectName() == m_strName)
        {
            m_cTimer.stop();
            m_fnOnOpen(pcWindow);
        }
    }

    QString m_strName;
    std::function<void(QWidget*)> m_fnOnOpen;
    QTimer m_cTimer;
};

#endif
