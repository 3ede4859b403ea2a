#include "dlgconfig.h"

#include <QStringList>

#include <climits>

#include "StepDataHub.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

namespace
{
// The five fields of <Params>.
const int s_nParams = 5;
} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : MaskedRoiDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    Output stOutput;
    stOutput.pchIDTag = "DstBoolID";
    stOutput.pcEdtName = ui->edtDstBool;
    stOutput.strUnnamed = QStringLiteral("输出变量未命名");
    stOutput.fnCreate = [](StepDataHub* pcRAZ) { return pcRAZ->getParamBools(-1)->getID(); };
    setUpMaskedRoi(stOutput, m_pcCanvasSrc, nullptr);

    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseConfigString()
{
    if (!parseOpening())
        return;
    const QString& s = m_strConfigString;
    const QStringList lst = StepKit::splitKeep(StepKit::item(s, "Params"), QLatin1Char(','));
    if (StepKit::intItemOr(s, "ArithmType", 0) == 0 && lst.size() >= s_nParams)
    {
        ui->chkInverse->setChecked(StepKit::toIntOr(lst[0], 0) == 1);
        ui->edtTimeOut->setText(lst[1]);
        ui->edtRadius->setText(lst[2]);
        ui->edtNGRatio->setText(lst[4]);
        // A negative threshold is the automatic one; the field keeps its text.
        const bool bAuto = StepKit::toIntOr(lst[3], 0) < 0;
        ui->chkAutoThresh->setChecked(bAuto);
        ui->edtThresh->setEnabled(!bAuto);
        if (!bAuto)
            ui->edtThresh->setText(lst[3]);
    }
    parseROIs();
    m_pcCanvasSrc->update();
}

QString DlgConfig::paramsItem() const
{
    return StepKit::tagged(
        "Params",
        QString::asprintf("%d,%d,%d,%d,%.2f", ui->chkInverse->isChecked() ? 1 : 0,
                          StepKit::toIntOr(ui->edtTimeOut->text(), 0), StepKit::toIntOr(ui->edtRadius->text(), 0),
                          ui->chkAutoThresh->isChecked() ? -1 : StepKit::toIntOr(ui->edtThresh->text(), 0),
                          static_cast<double>(StepKit::toFloatOr(ui->edtNGRatio->text(), 0.0f))));
}

void DlgConfig::on_chkAutoThresh_clicked()
{
    ui->edtThresh->setEnabled(!ui->chkAutoThresh->isChecked());
}

void DlgConfig::on_btnApply_clicked()
{
    ParamGray8* pcSrc = nullptr;
    if (!previewInput(pcSrc))
        return;
    // As the run: the GPU environment is only set up.
    StepKit::GpuGate::forRequest(ui->chkUseCuda->isChecked());
    if (ui->cmbArithm->currentIndex() != 0)
        return;

    clampedInt(ui->edtTimeOut, INT_MIN, INT_MAX);
    clampedInt(ui->edtRadius, INT_MIN, INT_MAX);
    clampedRatio(ui->edtNGRatio, 0.1f, 1.0f);
    const bool bAuto = ui->chkAutoThresh->isChecked();
    const int nThreshold = bAuto ? -1 : clampedInt(ui->edtThresh, 0, 255);

    // The config string OK would write (no value made for it), judged as the
    // step judges it.
    const QString strConfig = previewConfig();
    const Arithm::DataInfo cDI = SurfaceEven::dataOf(m_pcRAZ, strConfig, pcSrc);
    if (!Arithm::regionsMeetPicture(cDI))
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }
    bool bEven = false;
    int nSamples = 0;
    SurfaceEven::judge(strConfig, cDI, bEven, nSamples);
    ui->lblResult->setText(bEven ? QStringLiteral("OK") : QStringLiteral("NG"));
    ui->lblDetectTimes->setText(QString::asprintf("%d", nSamples));

    showThreshold(pcSrc, nThreshold, false, ui->chkInverse->isChecked());
}
