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

const int s_nDefaultThreshold = 128;
const int s_nDefaultAcceleration = 2;

using StepKit::tagged;

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    // Both picture tables and the GPU option, no output group; a refused OK
    // keeps the dialog open, a successful one clears the template cache.
    Options stOptions;
    stOptions.bClearTemplate = true;
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);

    m_pTables.reset(new SeekTables(ui->tblTmpl, ui->tblROI, m_pcCanvasSrc, this));

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // The tables go before the canvas they point at.
    m_pTables.reset();
}

void DlgConfig::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    if (pcCanvas == m_pcCanvasSrc)
        m_pcCanvasSrc->setGrayPicture(cImage.format() == QImage::Format_Indexed8);
    StepDialog::showOnCanvas(pcCanvas, cImage);
}

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;
    parseCommonOpening();

    // The output is named only by OK: opening creates and changes nothing.
    m_nOutputID = StepKit::intItemOr(s, "Output", -1);
    ui->edtOutputName->setText(StepKit::item(s, "OutputName"));

    m_pTables->restoreTemplates(StepKit::item(s, "Templates"));
    m_pTables->restoreRegions(StepKit::item(s, "ROIs"));

    const QStringList lstMatch = StepKit::item(s, "MatchParam").split(QLatin1Char(','));
    if (lstMatch.size() >= 4)
    {
        ui->cbInverse->setChecked(lstMatch[0] == QLatin1String("1"));
        ui->cbFitHistogram->setChecked(lstMatch[1] == QLatin1String("1"));
        ui->edtThreshold->setText(lstMatch[2]);
        ui->edtAccDeg->setText(lstMatch[3]);
    }
    ui->edtSplit->setText(StepKit::item(s, "SplitStr"));
    ui->chkUseCuda->setChecked(StepKit::intItemOr(s, "UseCUDA", 0) == 1);
    // The run takes every method number but 0 and 1 as 2.
    const int nMethod = StepKit::intItemOr(s, "Arithm", 0);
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
    const QString strMatch = QStringLiteral("%1,%2,%3,%4")
                                 .arg(ui->cbInverse->isChecked() ? 1 : 0)
                                 .arg(ui->cbFitHistogram->isChecked() ? 1 : 0)
                                 .arg(threshold())
                                 .arg(acceleration());
    return tagged("Output", nOutputID) + tagged("OutputName", ui->edtOutputName->text()) +
           tagged("MatchParam", strMatch) + tagged("SplitStr", ui->edtSplit->text()) +
           tagged("UseCUDA", ui->chkUseCuda->isChecked() ? 1 : 0) + tagged("Arithm", ui->cmbArithm->currentIndex()) +
           tagged("Templates", m_pTables->templatesText()) + tagged("ROIs", m_pTables->regionsText());
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return false;
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选择输入图像."));
        return false;
    }
    const QString strName = ui->edtOutputName->text();
    if (strName.isEmpty())
    {
        warn(QStringLiteral("未定义输出字符串名称."));
        return false;
    }
    if (!DlgText::checkSafe(this, strName) || !DlgText::checkSafe(this, ui->edtSplit->text()))
        return false;
    if (!m_pTables->checkTemplateRows() || !m_pTables->checkRegions() || !m_pTables->checkTemplateImages())
        return false;

    // Every check passed: only now is a strings value made, when there is none.
    ParamStrings* pcOutput = m_pcRAZ->getParamStrings(m_nOutputID < 0 ? -1 : m_nOutputID);
    pcOutput->setName(strName);
    m_nOutputID = pcOutput->getID();
    m_strConfigString = tagged("SrcPicType", m_nSrcPicType) + tagged("SrcPicID", m_nSrcPicID) +
                        itemsAfterInput(m_nOutputID);
    return true;
}

void DlgConfig::on_btnAddTmpl_clicked()
{
    m_pTables->openTemplate();
}

QImage DlgConfig::cutCapture()
{
    QRect cArea;
    if (!m_pTables->drawnTemplateArea(cArea))
        return QImage();
    const int w = cArea.width();
    const int h = cArea.height();
    const int cx = cArea.left() + w / 2;
    const int cy = cArea.top() + h / 2;
    ArithmParam* pcInput = hasStore() ? findPicture(m_nSrcPicType, m_nSrcPicID) : nullptr;
    if (pcInput == nullptr)
    {
        warn(QStringLiteral("尚未选中输入图片"));
        return QImage();
    }
    QImage cImage(w, h, QImage::Format_RGB888);
    cImage.fill(0);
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
    if (strPath.isEmpty() || !DlgText::checkSafe(this, strPath))
        return;
    m_pTables->appendTemplate(strPath);
}

void DlgConfig::on_btnDelTmpl_clicked()
{
    m_pTables->deleteSelectedTemplate();
}

void DlgConfig::on_btnClearTmpl_clicked()
{
    m_pTables->clearTemplates();
}

void DlgConfig::on_btnAddROI_clicked()
{
    m_pTables->addRegion();
}

void DlgConfig::on_btnDeleteROI_clicked()
{
    m_pTables->deleteSelectedRegion();
}

void DlgConfig::on_btnMoveUpROI_clicked()
{
    m_pTables->moveRegionUp();
}

void DlgConfig::on_btnMatch_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选择输入图像."));
        return;
    }
    if (!m_pTables->checkTemplateRows())
        return;
    StepKit::SeekPicture stPicture;
    stPicture.bGray = m_nSrcPicType != 0;
    if (stPicture.bGray)
    {
        ParamGray8* pcGray = StepKit::findGray8(m_pcRAZ, m_nSrcPicID);
        if (pcGray != nullptr)
        {
            stPicture.puchData = pcGray->getGray8();
            stPicture.nWidth = pcGray->getWidth();
            stPicture.nHeight = pcGray->getHeight();
        }
    }
    else if (ParamDIB* pcDIB = StepKit::findDIB(m_pcRAZ, m_nSrcPicID))
    {
        stPicture.puchData = pcDIB->getDIB();
        stPicture.nWidth = pcDIB->getWidth();
        stPicture.nHeight = pcDIB->getHeight();
    }
    if (stPicture.puchData == nullptr)
    {
        warn(QStringLiteral("输入图像不存在."));
        return;
    }
    if (!m_pTables->checkRegions())
        return;
    const QList<Nivo::Templates::PicInfoPtr> lstTemplates = m_pTables->previewTemplates();

    // The config string OK would write (no value made for it), read as the
    // run reads it; the run core works on cut-out copies.
    const QString strConfig = tagged("SrcPicType", m_nSrcPicType) + tagged("SrcPicID", m_nSrcPicID) +
                              itemsAfterInput(m_nOutputID);
    const BinarySeek::Arithm::Param stParam = BinarySeek::Arithm::readParam(strConfig);
    const QList<QRect> lstROIs = StepKit::readROIsItem(strConfig);
    QStringList lstIDs;
    for (const StepKit::TemplateEntry& st : StepKit::readTemplatesItem(strConfig))
        lstIDs.append(st.strID);
    StepKit::SeekOutcome stOutcome;
    if (!BinarySeek::Arithm::recognise(stPicture, lstROIs, lstTemplates, stParam, stOutcome))
        return;

    m_pcCanvasSrc->clearROIForCheck();
    for (const QRect& r : lstROIs)
        m_pcCanvasSrc->addROIForCheck(r);
    m_pcCanvasSrc->drawMonoROIForCheckOnce(stParam.stMatch.nThreshold, stParam.stMatch.bFitHistogram ? 1 : 0,
                                           stParam.stMatch.bInverse);
    ui->edtResult->setText(StepKit::recognitionText(lstIDs, stOutcome, StepKit::item(strConfig, "SplitStr")));
}
