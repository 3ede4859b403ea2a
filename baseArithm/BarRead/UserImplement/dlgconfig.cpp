/*
 * Hands scanCodes to CodeReaderDialog, so Test decodes as the run does, then sets up form and
 * canvas.
 */
#include "dlgconfig.h"

#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : CodeReaderDialog(strConfigString, pcRAZ, parent, &scanCodes, false)
{
    setUpForm<Ui_DlgConfig>();
    setUpReader(new Form(nullptr));
}
