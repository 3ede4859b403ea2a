/*
 * Configuration dialog for the warp step: loads the GPU flag and the seven transform values from
 * the config string into the fields, writes them back as <UseCUDA> and <Transform>, and previews
 * the warp. The preview reads its parameters through transformText and WarpArithm::readTransform,
 * from the same text OK writes, and runs WarpArithm::warp on a copy of the input.
 */
#include "dlgconfig.h"

#include <cstring>
#include <memory>

#include <QImage>

#include "StepDataHub.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;
    // Both picture tables and the GPU option, no output group; OK closes
    // whatever the check found.
    Options stOptions;
    stOptions.eOk = OkVariant::AlwaysClose;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    // Called last, so values from the config string replace the form's defaults.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

QString DlgConfig::transformText() const
{
    // Fields that are not numbers are written as 0, and the angle keeps two decimals, e.g. 30
    // becomes 30.00. Shrinks go out as typed, unclamped.
    return QString::asprintf("%d,%d,%.2f,%d,%d,%d,%d", StepKit::toIntOr(ui->edtOffX->text(), 0),
                             StepKit::toIntOr(ui->edtOffY->text(), 0),
                             static_cast<double>(StepKit::toFloatOr(ui->edtAngle->text(), 0.0f)),
                             StepKit::toIntOr(ui->edtScaleH->text(), 0), StepKit::toIntOr(ui->edtScaleV->text(), 0),
                             ui->chkFlipH->isChecked() ? 1 : 0, ui->chkFlipV->isChecked() ? 1 : 0);
}

void DlgConfig::parseConfigString()
{
    if (!parseCommonOpening())
        return;
    const QString strConfig = m_strConfigString;
    // Only a 1 checks the box; any other value leaves it as the form set it.
    if (StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);

    const QStringList lstParts = StepKit::splitKeep(StepKit::item(strConfig, "Transform"), QLatin1Char(','));
    // With fewer than seven values the fields keep their defaults, though the GPU box above is
    // already set.
    if (lstParts.size() < 7)
        return;
    ui->edtOffX->setText(lstParts.at(0));
    ui->edtOffY->setText(lstParts.at(1));
    ui->edtAngle->setText(lstParts.at(2));
    ui->edtScaleH->setText(lstParts.at(3));
    ui->edtScaleV->setText(lstParts.at(4));
    ui->chkFlipH->setChecked(StepKit::toIntOr(lstParts.at(5), 0) != 0);
    ui->chkFlipV->setChecked(StepKit::toIntOr(lstParts.at(6), 0) != 0);
}

bool DlgConfig::createConfigString()
{
    bool bRefused = false;
    // False only when the common opening was refused; when the opening is not made for any other
    // reason, this still returns true and adds nothing.
    if (!createCommonOpening(bRefused))
        return !bRefused;
    m_strConfigString += QString::asprintf("<UseCUDA>%d</UseCUDA>", ui->chkUseCuda->isChecked() ? 1 : 0);
    m_strConfigString += "<Transform>" + transformText() + "</Transform>";
    return true;
}

void DlgConfig::on_btnTranform_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
        return;

    // The transform exactly as the step reads it from the config string OK
    // writes; the fields then show the shrinks the step uses.
    WarpArithm::WarpParam stParam;
    WarpArithm::readTransform(transformText(), stParam);
    // Clamped to 1 .. 100, the range shrinkFactor reaches anyway, and written back so the fields
    // show what is used: 0 shows 1 and 250 shows 100.
    stParam.m_nShrinkX = qBound(1, stParam.m_nShrinkX, 100);
    stParam.m_nShrinkY = qBound(1, stParam.m_nShrinkY, 100);
    ui->edtScaleH->setText(QString::number(stParam.m_nShrinkX));
    ui->edtScaleV->setText(QString::number(stParam.m_nShrinkY));

    ArithmParam* pcParam = nullptr;
    if (!trialInput(pcParam))
        return;
    const bool bGray = m_nSrcPicType != 0;
    unsigned char* puchPixels = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    if (!StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID, 1, puchPixels, nWidth, nHeight))
        return;

    int nResultWidth = 0;
    int nResultHeight = 0;
    WarpArithm::resultSize(nWidth, nHeight, stParam, nResultWidth, nResultHeight);
    if (nResultWidth < 1 || nResultHeight < 1)
    {
        // The step leaves such a picture as it is.
        showOnCanvas(m_pcCanvasDst, imageOf(pcParam, m_nSrcPicType));
        return;
    }

    // On a copy, on the processor: the store is only read.
    std::unique_ptr<unsigned char[]> pBuffer(
        StepKit::newBuffer(WarpArithm::pictureBytes(nResultWidth, nResultHeight, bGray)));
    QImage cResult(nResultWidth, nResultHeight, bGray ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (!pBuffer || cResult.isNull())
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    // Runs on the processor with the GPU off; the return value goes unchecked because the sizes
    // and the buffer were checked above.
    WarpArithm::warp(puchPixels, nWidth, nHeight, bGray, stParam, false, pBuffer.get());

    const qint64 nRowBytes = WarpArithm::pictureBytes(nResultWidth, 1, bGray);
    // QImage pads each scan line to 4 bytes while Gray8 rows in the buffer are packed, so rows are
    // copied one at a time using the buffer's own row length.
    for (int y = 0; y < nResultHeight; ++y)
        std::memcpy(cResult.scanLine(y), pBuffer.get() + y * nRowBytes, static_cast<size_t>(nRowBytes));
    showOnCanvas(m_pcCanvasDst, cResult);
}
