#ifndef LABELOPS_DLGCONFIG_H
#define LABELOPS_DLGCONFIG_H

// The label operations step's configuration dialog: the label image chosen
// from the store's Gray8 values, the operation with its parameters, target
// positions and ROIs placed on the one canvas, label values read by clicking
// the picture, a preview of the operation on a copy shown in the picture's
// place, and the config string. OK keeps the dialog open when it cannot
// compose a config string.

#include <QString>

#include <memory>

#include "StepDialog.h"

class Form;
class QLabel;
class StepDataHub;
class Ui_DlgConfig;

// The label that value picking writes to (set while picking is on).
extern QLabel* gAreaVal;
// Value picking's callback: the value as "%d" into gAreaVal.
void funcGetColor(int nValue);

class DlgConfig : public StepDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    bool createConfigString() override;
    void parseConfigString() override;

    Form* canvas() const
    {
        return m_pcCanvas;
    }

private slots:
    void on_btnApply_clicked();
    void on_cmbArithm_currentIndexChanged(int nIndex);
    void on_btnAddPos_clicked();
    void on_btnRemovePos_clicked();
    void on_btnClearPos_clicked();
    void on_btnGetVal_clicked();

private:
    // The config string as OK writes it for the source id.
    QString composed() const;
    // Shows the operation's parameter edits; position mode off except for
    // the fill from positions.
    void showOperation(int nIndex);
    void markPosMode();

    std::unique_ptr<Ui_DlgConfig> ui;
    Form* m_pcCanvas = nullptr;
    bool m_bPicking = false;
};

#endif
