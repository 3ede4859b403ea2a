#ifndef LUMORA_DLGCONFIG_H
#define LUMORA_DLGCONFIG_H

#include <QDialog>
#include <QString>

class StepDataHub;

// Placeholder configuration dialog of a step plug-in: it only offers Cancel.
// The config string it returns is always empty, which the engine takes as a
// cancel, so a step keeps the config string it has. Titled with the step's
// display name (StepFrame::stepName).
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
