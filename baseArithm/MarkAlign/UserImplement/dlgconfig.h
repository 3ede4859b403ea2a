#ifndef MARKALIGN_DLGCONFIG_H
#define MARKALIGN_DLGCONFIG_H

// The mark alignment step's configuration dialog: input and output choice,
// one or two search rectangles drawn on the input canvas, the mark and
// alignment settings, and a trial alignment of a copy of the input shown on
// the result canvas. OK always closes (an empty config string after a
// refused check leaves the step as it was).

#include <QString>

#include "StepDialog.h"

class Form;
class StepDataHub;
class Ui_DlgConfig;
class QRect;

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
    void on_cmbPointNum_currentIndexChanged(int nIndex);
    void on_btnDrawROI1_clicked();
    void on_btnDrawROI2_clicked();
    void on_btnMatch_clicked();

private:
    // The mark items of the config string (<ROINum> to <Transform>) from the
    // widgets, as OK writes them; false, after the box, when a rectangle is
    // refused.
    bool markItems(QString& strItems);

    Ui_DlgConfig* ui;
    Form* m_pcCanvasSrc = nullptr;
    Form* m_pcCanvasDst = nullptr;
};

#endif
