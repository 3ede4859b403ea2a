#ifndef FRMWAIT_H
#define FRMWAIT_H

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QWidget>

namespace Ui
{
class frmWait;
}

// Shown while no address to listen on is known: looks at the machine's
// addresses every second and closes itself once one other than the loopback
// address is there.
class frmWait : public QWidget
{
    Q_OBJECT

public:
    explicit frmWait(QWidget* parent = nullptr);
    ~frmWait() override;

    QString getIP();
    void checkIP();

    // The last IPv4 address of lstAddress, or strCurrent when it holds none;
    // "127.0.0.1" gives an empty text.
    static QString pickIP(const QList<QHostAddress>& lstAddress, const QString& strCurrent);

protected:
    void timerEvent(QTimerEvent* pcEvent) override;

private:
    Ui::frmWait* ui;
    QString m_strIP;
    int m_nTimerId;
};

#endif
