/*
 * Configuration dialog of the binary pattern recognition step, built on SeekStepDialog's template
 * and region tables over a single input canvas. parseConfigString reads the match settings and the
 * method into widgets, and itemsAfterInput writes them back with the output, template and region
 * items in a fixed order. cutCapture cuts the drawn template area from the chosen input for the
 * template editor. on_btnMatch_clicked reads the settings back from previewConfig, runs
 * BinarySeek::Arithm::recognise on the preview input, then marks the regions and requests a
 * one-shot two-valued overlay.
 */
#include "dlgconfig.h"

#include <QImage>

#include "DIBOperator.h"
#include "DlgPrompt.h"
#include "DlgText.h"
#include "FormatTransform.h"
#include "SeekTables.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "arithm.h"
#include "dlgcreatetemplate.h"
#include "recognition.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

// These are the fallbacks when the threshold or acceleration box does not parse; OK writes
// whatever they yield.
const int s_nDefaultThreshold = 128;
const int s_nDefaultAcceleration = 2;

using StepKit::tagged;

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
    // There is no result canvas, so nullptr takes its place.
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);

    // The tables are attached after the common setup, to the same canvas on which regions are
    // drawn.
    setUpTables(m_pcCanvasSrc);

    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    if (pcCanvas == m_pcCanvasSrc)
        m_pcCanvasSrc->setGrayPicture(cImage.format() == QImage::Format_Indexed8);
    StepDialog::showOnCanvas(pcCanvas, cImage);
}

void DlgConfig::parseConfigString()
{
    // Without a store, nothing is parsed and the widgets keep their defaults.
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;
    // The return value is ignored, so the step's own items are still read after a rejected
    // opening.
    parseCommonOpening();

    parseSeekItems();

    // A plain split, so empty fields count toward the four. A flag is checked only by the exact
    // text "1"; "01" or " 1" leave it unchecked.
    const QStringList lstMatch = StepKit::item(s, "MatchParam").split(QLatin1Char(','));
    if (lstMatch.size() >= 4)
    {
        ui->cbInverse->setChecked(lstMatch[0] == QLatin1String("1"));
        ui->cbFitHistogram->setChecked(lstMatch[1] == QLatin1String("1"));
        ui->edtThreshold->setText(lstMatch[2]);
        ui->edtAccDeg->setText(lstMatch[3]);
    }
    // The run takes every method number but 0 and 1 as 2.
    const int nMethod = StepKit::intItemOr(s, "Arithm", 0);
    // The combo follows the run's mapping: for example, a stored 7 shows as index 2.
    ui->cmbArithm->setCurrentIndex(nMethod == 0 || nMethod == 1 ? nMethod : 2);
    m_pcCanvasSrc->update();
}

int DlgConfig::threshold() const
{
    return StepKit::toIntOr(ui->edtThreshold->text(), s_nDefaultThreshold);
}

int DlgConfig::acceleration() const
{
    return StepKit::toIntOr(ui->edtAccDeg->text(), s_nDefaultAcceleration);
}

QString DlgConfig::itemsAfterInput(int nOutputID) const
{
    // MatchParam is written as inverse, fit, threshold, acceleration, the order parseConfigString
    // reads back.
    const QString strMatch = QStringLiteral("%1,%2,%3,%4")
                                 .arg(ui->cbInverse->isChecked() ? 1 : 0)
                                 .arg(ui->cbFitHistogram->isChecked() ? 1 : 0)
                                 .arg(threshold())
                                 .arg(acceleration());
    return tagged("Output", nOutputID) + tagged("OutputName", ui->edtOutputName->text()) +
           tagged("MatchParam", strMatch) + tagged("SplitStr", ui->edtSplit->text()) +
           tagged("UseCUDA", ui->chkUseCuda->isChecked() ? 1 : 0) + tagged("Arithm", ui->cmbArithm->currentIndex()) +
           tagged("Templates", tables()->templatesText()) + tagged("ROIs", tables()->regionsText());
}

QImage DlgConfig::cutCapture()
{
    QRect cArea;
    // Without a drawn template area nothing is cut, and no warning is shown.
    if (!tables()->drawnTemplateArea(cArea))
        return QImage();
    const int w = cArea.width();
    const int h = cArea.height();
    // The cut is centred: an area at x=20 with w=41 gives cx=40.
    const int cx = cArea.left() + w / 2;
    const int cy = cArea.top() + h / 2;
    ArithmParam* pcInput = hasStore() ? findPicture(m_nSrcPicType, m_nSrcPicID) : nullptr;
    if (pcInput == nullptr)
    {
        warn(QStringLiteral("尚未选中输入图片"));
        return QImage();
    }
    QImage cImage(w, h, QImage::Format_RGB888);
    // The image is filled black before the cut is written into it.
    cImage.fill(0);
    // Type 0 is the colour (DIB) table; any other type is read as Gray8.
    if (m_nSrcPicType == 0)
    {
        ParamDIB* pcDIB = static_cast<ParamDIB*>(pcInput);
        if (pcDIB->getDIB() == nullptr || pcDIB->getWidth() < 1 || pcDIB->getHeight() < 1)
        {
            warn(QStringLiteral("图片尺寸不能为0"));
            return QImage();
        }
        Nivo::DIBOperator::getSubDIB(pcDIB->getDIB(), pcDIB->getWidth(), pcDIB->getHeight(), cImage.bits(), w, h, cx,
                                     cy, 0.0f, false);
    }
    else
    {
        ParamGray8* pcGray = static_cast<ParamGray8*>(pcInput);
        if (pcGray->getGray8() == nullptr || pcGray->getWidth() < 1 || pcGray->getHeight() < 1)
        {
            warn(QStringLiteral("图片尺寸不能为0"));
            return QImage();
        }
        std::vector<unsigned char> vPatch(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        Nivo::ToneTools::getSubGray(pcGray->getGray8(), pcGray->getWidth(), pcGray->getHeight(), vPatch.data(), w, h,
                                    cx, cy, 0.0f, false);
        // A gray cut is spread into three channels so the editor always receives 24-bit pixels.
        FormatTransform::Gray8_To_DIB(false, vPatch.data(), cImage.bits(), w, h, false);
    }
    return cImage;
}

void DlgConfig::on_btnMakeTmpl_clicked()
{
    QImage cImage = cutCapture();
    if (cImage.isNull())
        return;
    DlgCreateTemplate cEditor(this);
    cEditor.setBackImage(cImage);
    if (cEditor.exec() != QDialog::Accepted)
        return;
    // Accepted without a file written: no row.
    const QString strPath = cEditor.getTemplatePath();
    // An empty path, meaning no file was written, or one that fails checkSafe adds no table row.
    if (strPath.isEmpty() || !DlgText::checkSafe(this, strPath))
        return;
    tables()->appendTemplate(strPath);
}

void DlgConfig::on_btnMatch_clicked()
{
    StepKit::SeekPicture stPicture;
    std::vector<unsigned char> vCopy;
    QList<Nivo::Templates::PicInfoPtr> lstTemplates;
    // previewInput fills the picture, the buffer its pixels live in, and the decoded templates;
    // false ends the trial.
    if (!previewInput(stPicture, vCopy, lstTemplates))
        return;
    // The config string OK would write (no value made for it), read as the
    // run reads it.
    const QString strConfig = previewConfig();
    const BinarySeek::Arithm::Param stParam = BinarySeek::Arithm::readParam(strConfig);
    const QList<QRect> lstROIs = StepKit::readROIsItem(strConfig);
    StepKit::SeekOutcome stOutcome;
    // A false result from recognise is reported as a memory shortage, and nothing is drawn.
    if (!BinarySeek::Arithm::recognise(stPicture, lstROIs, lstTemplates, stParam, stOutcome))
    {
        warn(QStringLiteral("Not enough memory."));
        return;
    }
    // The regions read from the config replace any earlier marked ones before the overlay request.
    m_pcCanvasSrc->clearROIForCheck();
    for (const QRect& r : lstROIs)
        m_pcCanvasSrc->addROIForCheck(r);
    m_pcCanvasSrc->drawMonoROIForCheckOnce(stParam.stMatch.nThreshold, stParam.stMatch.bFitHistogram ? 1 : 0,
                                           stParam.stMatch.bInverse);
    showResult(strConfig, stOutcome);
}
