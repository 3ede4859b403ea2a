/*
 * Declares the probe's config dialog: it is built from a config string and an optional store, and
 * getConfigString afterwards returns whatever OK or Cancel left.
 */
#ifndef DLGCONFIG_H
#define DLGCONFIG_H

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class StepDataHub;

// One line edit for the item <Value>; OK composes "<Value>text</Value>".
class DlgConfig : public QDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcDataHub, QWidget* parent);
    QString getConfigString();

private slots:
    // These slot names follow the on_<objectName>_clicked pattern that connectSlotsByName matches.
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    void parseConfigString();

    QString m_strConfigString;
    StepDataHub* m_pcDataHub;
    QLineEdit* m_pcEdtValue;
    QLabel* m_pcLblConfig;
    QLabel* m_pcLblStore;
};

#endif
