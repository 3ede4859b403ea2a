#include "dlgconfig.h"

#include <QStringList>

#include <new>
#include <vector>

#include "StepDataHub.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

namespace
{
// The nine fields of <Params>.
const int s_nParams = 9;
// The threshold field's default, which unchecking "自动" replaces.
const char* const s_pchDefaultThreshold = "128";
} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : MaskedRoiDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // The result picture: a Gray8 value made by the first successful OK.
    setUpMaskedRoi({"DstPicID", ui->edtDstPic, QStringLiteral("输出图像未命名"),
                    [](StepDataHub* pcStore) { return pcStore->getParamGray8(-1)->getID(); }, s_nParams},
                   new Form, new Form);
    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseParams(const QStringList& lst)
{
    ui->chkWhiteMark->setChecked(StepKit::toIntOr(lst[0], 0) == 1);
    const bool bAuto = StepKit::toIntOr(lst[1], 0) == 1;
    ui->chkAutoThresh->setChecked(bAuto);
    ui->edtThresh->setEnabled(!bAuto);
    ui->chkDrawProbe->setChecked(StepKit::toIntOr(lst[2], 0) == 1);
    ui->edtThresh->setText(lst[3]);
    ui->edtProbeLen->setText(lst[4]);
    ui->edtExpandTimes->setText(lst[5]);
    ui->cmbAccerelate->setCurrentIndex(StepKit::toIntOr(lst[6], 0));
    ui->edtMaxWidth->setText(lst[7]);
    ui->edtCoverRatio->setText(lst[8]);
    // The acceleration means nothing to the GPU search.
    ui->cmbAccerelate->setEnabled(!ui->chkUseCuda->isChecked());
}

QString DlgConfig::paramsItem() const
{
    auto number = [](const QLineEdit* pc) { return StepKit::toIntOr(pc->text(), 0); };
    return StepKit::tagged(
        "Params", QString::asprintf("%d,%d,%d,%d,%d,%d,%d,%d,%.2f", ui->chkWhiteMark->isChecked() ? 1 : 0,
                                    ui->chkAutoThresh->isChecked() ? 1 : 0, ui->chkDrawProbe->isChecked() ? 1 : 0,
                                    number(ui->edtThresh), number(ui->edtProbeLen), number(ui->edtExpandTimes),
                                    ui->cmbAccerelate->currentIndex(), number(ui->edtMaxWidth),
                                    static_cast<double>(StepKit::toFloatOr(ui->edtCoverRatio->text(), 0.0f))));
}

void DlgConfig::on_chkAutoThresh_clicked()
{
    const bool bAuto = ui->chkAutoThresh->isChecked();
    ui->edtThresh->setEnabled(!bAuto);
    // Unchecked at the default: a level that suits the marks' colour.
    if (!bAuto && ui->edtThresh->text() == QLatin1String(s_pchDefaultThreshold))
        ui->edtThresh->setText(ui->chkWhiteMark->isChecked() ? QStringLiteral("200") : QStringLiteral("50"));
}

void DlgConfig::on_chkUseCuda_clicked()
{
    ui->cmbAccerelate->setEnabled(!ui->chkUseCuda->isChecked());
}

void DlgConfig::on_btnApply_clicked()
{
    ParamGray8* pcSrc = nullptr;
    if (!previewInput(pcSrc))
        return;
    // The run refuses what the GPU cannot compute; so does the preview.
    if (trialRefusedForGpu(ui->chkUseCuda->isChecked()))
        return;
    const int w = pcSrc->getWidth(), h = pcSrc->getHeight();
    // The fields held to what the run reads.
    if (ui->cmbArithm->currentIndex() == 0)
    {
        clampedInt(ui->edtThresh, 0, 255);
        clampedInt(ui->edtProbeLen, 1, 100);
        clampedRatio(ui->edtCoverRatio, 0.1f, 1.0f);
        clampedInt(ui->edtExpandTimes, 0, 10);
    }

    // The config string OK would write (no value made for it), run as the
    // step runs it.
    const QString strConfig = previewConfig();
    std::vector<unsigned char> vResult;
    try
    {
        vResult.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    catch (const std::bad_alloc&)
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    if (!FissureScan::detectMarks(m_pcRAZ, strConfig, pcSrc->getGray8(), w, h, vResult.data()))
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }

    const int nThreshold = ui->chkAutoThresh->isChecked() ? -1 : StepKit::toIntOr(ui->edtThresh->text(), 0);
    showThreshold(pcSrc, nThreshold, true, ui->chkWhiteMark->isChecked());
    dstCanvas()->setBackImage(vResult.data(), w, h);
    dstCanvas()->update();
}
