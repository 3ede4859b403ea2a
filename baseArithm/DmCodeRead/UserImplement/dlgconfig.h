#ifndef DMCODEREAD_DLGCONFIG_H
#define DMCODEREAD_DLGCONFIG_H

// The Data Matrix step's configuration dialog: the source picture, one
// region dragged on its canvas, the search time-out, the strings output's
// name and description, and a Test that reads the code as the step does.
// OK stays open on a failed check.

#include <QString>

#include "SingleRegionDialog.h"

class DlgConfig : public CodeReaderDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
};

#endif
