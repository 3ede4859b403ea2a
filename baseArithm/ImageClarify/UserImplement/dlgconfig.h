#ifndef IMAGECLARIFY_DLGCONFIG_H
#define IMAGECLARIFY_DLGCONFIG_H

// The denoise and enhance step's configuration dialog: the input picture
// (colour or Gray8), the operation and its seven parameters, the regions drawn
// on the input view, a preview of the operation on a copy of the input, and
// the config string. OK always closes (an empty config string without an
// input leaves the step as it was).

#include <QString>

#include <memory>

#include "RegionListDialog.h"

class Form;
class QLineEdit;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public RegionListDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    void parseConfigString() override;
    QString composedConfig() const override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }
    Form* dstCanvas() const
    {
        return m_pcCanvasDst;
    }

private slots:
    void on_btnApply_clicked();
    void on_cmbArithm_currentIndexChanged(int nIndex);

private:

    std::unique_ptr<Ui_DlgConfig> ui;
    // The seven parameter fields in the order of <ArithmParam>.
    QLineEdit* m_apcParams[7] = {};
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
