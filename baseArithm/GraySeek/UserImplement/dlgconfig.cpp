#include "dlgconfig.h"

#include <QStringList>

#include <vector>

#include "SeekTables.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "recognition.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

const int s_nGray8Tab = 1;
const int s_nLevels = 6; // the items "0" to "5" of both search combos

using StepKit::tagged;

// A level 0..5 written in the config string; anything else keeps the combo.
void setLevel(QComboBox* pcCombo, const QString& strText)
{
    bool bOK = false;
    const int nLevel = StepKit::toInt(strText, &bOK);
    if (bOK && nLevel >= 0 && nLevel < s_nLevels)
        pcCombo->setCurrentIndex(nLevel);
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : SeekStepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    // Both picture tables and the GPU option, no output group; a refused OK
    // keeps the dialog open, a successful one clears the template cache.
    Options stOptions;
    stOptions.bClearTemplate = true;
    stOptions.nStartTab = s_nGray8Tab;
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);

    setUpTables(m_pcCanvasSrc);

    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;
    parseCommonOpening();

    parseSeekItems();

    const QStringList lstParam = StepKit::item(s, "MatchParam").split(QLatin1Char(','));
    if (lstParam.size() >= 2)
    {
        setLevel(ui->cmbAccDeg, lstParam[0]);
        setLevel(ui->cmbErrDeg, lstParam[1]);
    }
    m_pcCanvasSrc->update();
}

QString DlgConfig::itemsAfterInput(int nOutputID) const
{
    return tagged("Output", nOutputID) + tagged("OutputName", ui->edtOutputName->text()) +
           tagged("MatchParam",
                  QString::asprintf("%d,%d", ui->cmbAccDeg->currentIndex(), ui->cmbErrDeg->currentIndex())) +
           tagged("SplitStr", ui->edtSplit->text()) + tagged("UseCUDA", ui->chkUseCuda->isChecked() ? 1 : 0) +
           tagged("Templates", tables()->templatesText()) + tagged("ROIs", tables()->regionsText());
}

void DlgConfig::on_btnMakeTmpl_clicked()
{
    if (hasStore())
        tables()->captureGray(m_pcRAZ, m_nSrcPicType, m_nSrcPicID);
}

void DlgConfig::on_btnMatch_clicked()
{
    StepKit::SeekPicture stPicture;
    std::vector<unsigned char> vCopy;
    QList<Nivo::Templates::PicInfoPtr> lstTemplates;
    if (!previewInput(stPicture, vCopy, lstTemplates))
        return;
    // The config string OK would write (no value made for it), read as the
    // run reads it.
    const QString strConfig = previewConfig();
    StepKit::SeekOutcome stOutcome;
    if (!GraySeek::Arithm::recognise(stPicture, StepKit::readROIsItem(strConfig), lstTemplates,
                                     GraySeek::Arithm::readParam(strConfig), stOutcome))
    {
        warn(QStringLiteral("Not enough memory."));
        return;
    }
    showResult(strConfig, stOutcome);
}
