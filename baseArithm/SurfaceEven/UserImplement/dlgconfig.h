#ifndef SURFACEEVEN_DLGCONFIG_H
#define SURFACEEVEN_DLGCONFIG_H

// The surface evenness step's configuration dialog: the Gray8 input, an
// optional mask, the name of the flag, the ROIs where sample points may lie,
// the sampling parameters, a test ("测 试") that shows the verdict, the
// number of samples and the two-valued picture (red over the input), and the
// config string.

#include <memory>

#include "MaskedRoiDialog.h"

class Ui_DlgConfig;

class DlgConfig : public MaskedRoiDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

protected:
    QString paramsItem() const override;
    void parseParams(const QStringList& lst) override;

private slots:
    void on_btnApply_clicked();
    void on_chkAutoThresh_clicked();

private:
    std::unique_ptr<Ui_DlgConfig> ui;
};

#endif
