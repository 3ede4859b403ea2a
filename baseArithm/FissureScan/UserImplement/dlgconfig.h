#ifndef FISSURESCAN_DLGCONFIG_H
#define FISSURESCAN_DLGCONFIG_H

// The crack and scratch step's configuration dialog: the Gray8 input, an
// optional mask, the name of the Gray8 result, the ROIs drawn on the input
// view, the probe parameters, a preview of the marks (the result view) and
// of the threshold (red over the input), and the config string.

#include <memory>

#include "MaskedRoiDialog.h"

class Ui_DlgConfig;

class DlgConfig : public MaskedRoiDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

private slots:
    void on_chkAutoThresh_clicked();
    void on_chkUseCuda_clicked();
    void on_btnApply_clicked();

protected:
    QString paramsItem() const override;
    void parseParams(const QStringList& lst) override;

private:
    std::unique_ptr<Ui_DlgConfig> ui;
};

#endif
