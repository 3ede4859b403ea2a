#ifndef BOUNDBOX_DLGCONFIG_H
#define BOUNDBOX_DLGCONFIG_H

// The box step's configuration dialog: the source Gray8 picture shown through
// the label palette, the result's name, the region (the non-zero pixels or
// the pixels of one value), a preview of the box the run finds (the step's
// own search on the chosen picture; the store is only read), and a pick mode
// in which a press on the picture shows the value under it. OK creates the
// result values the first time.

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
    int areaID() const
    {
        return m_nAreaID;
    }
    bool getValMode() const
    {
        return m_bGetValMode;
    }

private slots:
    void on_btnPreview_clicked();
    void on_btnGetVal_clicked();

private:
    // The output name is given and safe in a config string; false after the
    // box.
    bool outputNamed();
    // The region value as OK writes it: the number in edtDstVal (0 when it is
    // no number) with rbDestVal, else -1 (the non-zero pixels).
    int regionValue() const;

    Ui_DlgConfig* ui;
    int m_nAreaID = -1;
    bool m_bGetValMode = false;
    Form* m_pcCanvasSrc = nullptr;
};

// The pick mode's report: the value under the press into the pick label.
void funcGetColor(int nValue);

#endif
