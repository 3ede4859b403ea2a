#ifndef SURFACEEVEN_DLGCONFIG_H
#define SURFACEEVEN_DLGCONFIG_H

// The surface evenness step's configuration dialog: the Gray8 input, an
// optional mask, the name of the flag, the ROIs where sample points may lie,
// the sampling parameters, a test ("测 试") that shows the verdict, the
// number of samples and the two-valued picture (red over the input), and the
// config string.

#include <QString>

#include <memory>

#include "MaskedRoiDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public MaskedRoiDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    void parseConfigString() override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }

private slots:
    void on_chkAutoThresh_clicked();
    void on_btnApply_clicked();

protected:
    QString paramsItem() const override;

private:
    std::unique_ptr<Ui_DlgConfig> ui;
    Form* m_pcCanvasSrc = nullptr;
};

#endif
