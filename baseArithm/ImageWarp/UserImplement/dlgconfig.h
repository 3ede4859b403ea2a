#ifndef IMAGEWARP_DLGCONFIG_H
#define IMAGEWARP_DLGCONFIG_H

// The geometric transform step's configuration dialog: the input picture,
// rotation, offset, shrink and mirrors, a trial transform shown on the result
// canvas, and the config string. OK always closes.

#include <QString>

#include "StepDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public StepDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    bool createConfigString() override;
    void parseConfigString() override;

    Form* srcCanvas() const
    {
        return m_pcCanvasSrc;
    }
    Form* dstCanvas() const
    {
        return m_pcCanvasDst;
    }

private slots:
    void on_btnTranform_clicked();

private:
    // The <Transform> value as the fields give it:
    // "offset x,offset y,angle,shrink x,shrink y,mirror h,mirror v".
    QString transformText() const;

    Ui_DlgConfig* ui;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
