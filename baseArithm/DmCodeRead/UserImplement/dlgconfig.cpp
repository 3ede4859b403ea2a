/*
 * Builds the Data Matrix dialog on the shared code-reader base with readDataMatrix as its decoder,
 * then hands it a new canvas.
 */
#include "dlgconfig.h"

#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : CodeReaderDialog(strConfigString, pcRAZ, parent, &readDataMatrix, true), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    m_pcCanvas = new Form(nullptr);
    setUpReader(m_pcCanvas);
}

DlgConfig::~DlgConfig()
{
    delete ui;
}
