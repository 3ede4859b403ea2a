#ifndef BARREAD_DLGCONFIG_H
#define BARREAD_DLGCONFIG_H

// The bar-code step's configuration dialog: the source picture, one region
// dragged on its canvas, the strings output's name and description, and a
// Test that reads the codes as the step does.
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
