/*
 * A one-second coarse timer calls checkIP, which keeps the chosen address in m_strIP. Once that
 * text is not empty, the timer is killed and the window closes, and getIP then hands the address
 * to the caller.
 */
#include "frmwait.h"

#include <QNetworkInterface>
#include <QTimerEvent>

#include "ui_frmwait.h"

frmWait::frmWait(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::frmWait)
    , m_nTimerId(0)
{
    ui->setupUi(this);
    move(100, 100);
    m_strIP.clear();
    m_nTimerId = startTimer(1000, Qt::CoarseTimer);
}

frmWait::~frmWait()
{
    // A timer id of 0 means timerEvent has already killed the timer.
    if (m_nTimerId != 0)
        killTimer(m_nTimerId);
    delete ui;
}

QString frmWait::getIP()
{
    return m_strIP;
}

QString frmWait::pickIP(const QList<QHostAddress>& lstAddress, const QString& strCurrent)
{
    QString strIP = strCurrent;
    // The list is scanned from its end, so the last IPv4 address wins; with none, strCurrent is
    // kept.
    for (int i = lstAddress.size() - 1; i >= 0; --i)
    {
        if (lstAddress.at(i).protocol() == QAbstractSocket::IPv4Protocol)
        {
            strIP = lstAddress.at(i).toString();
            break;
        }
    }
    // The loopback address counts as no address, so polling continues.
    if (strIP == QLatin1String("127.0.0.1"))
        strIP.clear();
    return strIP;
}

void frmWait::checkIP()
{
    m_strIP = pickIP(QNetworkInterface::allAddresses(), m_strIP);
}

void frmWait::timerEvent(QTimerEvent* pcEvent)
{
    if (pcEvent->timerId() != m_nTimerId)
    {
        QWidget::timerEvent(pcEvent);
        return;
    }
    checkIP();
    if (!m_strIP.isEmpty())
    {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
        close();
    }
}
