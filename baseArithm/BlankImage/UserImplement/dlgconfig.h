#ifndef BLANKIMAGE_DLGCONFIG_H
#define BLANKIMAGE_DLGCONFIG_H

// The new-image step's configuration dialog: the operation (new, copy from a
// picture, cut a region of a picture), the source picture and the region
// dragged on its canvas, the output's name, description and kind, and the
// GPU option. OK stays open on a failed check; a successful OK makes the
// output value when none is recorded yet.

#include <QString>

#include "SingleRegionDialog.h"

class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public SingleRegionDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);

    bool createConfigString() override;
    void parseConfigString() override;

private slots:
    void on_cmbOPType_currentIndexChanged(int nIndex);
    void on_cmbDstPicType_currentIndexChanged(int nIndex);

private:
    Ui_DlgConfig* ui = nullptr; // kept by the base
};

#endif
