#ifndef TONETOOLS_DLGCONFIG_H
#define TONETOOLS_DLGCONFIG_H

#include <QDialog>
#include <QString>

class StepDataHub;

// Configuration dialog of the step. For now it only offers Cancel: the
// config string it returns is always empty, which the engine takes as a
// cancel, so a step keeps the config string it has.
class DlgConfig : public QDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    QString getConfigString();

private slots:
    void on_btnCancel_clicked();

private:
    QString m_strConfigString;
    StepDataHub* m_pcRAZ;
};

#endif
