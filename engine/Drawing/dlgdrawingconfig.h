#ifndef DLGDRAWINGCONFIG_H
#define DLGDRAWINGCONFIG_H

#include <QDialog>
#include <QMap>
#include <QString>

class QPushButton;
class QTableWidget;
class StepDataHub;

namespace Ui
{
class DlgDrawingConfig;
}

// The drawing step's dialog: one page per kind of value, the value to draw
// and its drawing options, taken over with "应  用".
class DlgDrawingConfig : public QDialog
{
    Q_OBJECT

public:
    DlgDrawingConfig(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent = nullptr);
    ~DlgDrawingConfig() override;

    QString getConfigString();

private slots:
    void on_btnSelectElement_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnColorPoints_clicked();
    void on_btnColorLines_clicked();
    void on_btnColorPolys_clicked();
    void on_btnColorAreas_clicked();
    void on_btnColorStrings_clicked();

private:
    void parseConfigString();
    QTableWidget* table(int nKind);
    void pickColour(QPushButton* pcButton);

    Ui::DlgDrawingConfig* ui;
    QString m_strConfigStr;
    int m_nCurrentRow;
    int m_nCurrentTable;
    // Per kind 0..7: table row to store id, and store id to table row.
    QMap<int, int> m_amapParamID[8];
    QMap<int, int> m_amapParamIDR[8];
    StepDataHub* m_pcRAZ;
};

#endif
