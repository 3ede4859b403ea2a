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
    // The verdict: element 0 of a boolean list made by the first successful OK.
    setUpMaskedRoi({"DstBoolID", ui->edtDstBool, QStringLiteral("输出变量未命名"),
                    [](StepDataHub* pcStore) { return pcStore->getParamBools(-1)->getID(); }, s_nParams},
                   new Form, nullptr);
    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseParams(const QStringList& lst)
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
