/*
 * The precise positioning step's configuration dialog, built on StepDialog with one canvas and
 * only the Gray8 table. parseConfigString restores the input, the output name, the template and
 * mask paths and the match settings. itemsText writes these back in the same tags, and both
 * createConfigString (OK) and the Match preview use it. The preview reads its own text back
 * through Arithm::readParam, so it runs the values OK would save. Template and mask must be 8-bit
 * indexed pictures of equal size; the browse, make and OK paths each check this. The result value
 * in the store is created only after every check in createConfigString has passed.
 */
#include "dlgconfig.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <cmath>
#include <vector>

#include "DlgCreateTemplate.h"
#include "DlgPrompt.h"
#include "DlgText.h"
#include "FormatTransform.h"
#include "StepDataHub.h"
#include "TemplateCache.h"
#include "ToneTools.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

const int s_nGray8Kind = 1;

// The value is inserted without escaping, so tagged("Fast", "1") gives "<Fast>1</Fast>".
QString tagged(const char* pchTag, const QString& strValue)
{
    const QString strTag = QLatin1String(pchTag);
    return QLatin1Char('<') + strTag + QLatin1Char('>') + strValue + QStringLiteral("</") + strTag + QLatin1Char('>');
}

// An empty path gives false without querying the file system.
bool isFile(const QString& strPath)
{
    return !strPath.isEmpty() && QFileInfo(strPath).isFile();
}

// A number typed in an edit field; text that is no finite number reads as 0.
double numberIn(const QLineEdit* pcEdit)
{
    const double d = pcEdit->text().toDouble();
    return std::isfinite(d) ? d : 0.0;
}

// Sets a combo to the index written in a config part; a part that is not a
// number gives 0, an index outside the list leaves the combo as it is.
void setIndexFrom(QComboBox* pcCombo, const QString& strPart)
{
    const int n = strPart.toInt();
    if (n >= 0 && n < pcCombo->count())
        pcCombo->setCurrentIndex(n);
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    // The Gray8 table only, one canvas, no GPU option, no output group; a
    // refused OK keeps the dialog open with an empty config string.
    Options stOptions;
    // Only the Gray8 table and no GPU checkbox; nStartTab 0 opens the dialog on that table.
    stOptions.bRgbTable = false;
    stOptions.bGpuOption = false;
    stOptions.eOk = OkVariant::KeepOpenAndEmpty;
    stOptions.nStartTab = 0;
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);
    // The input kind is fixed to Gray8, whatever the string holds.
    m_nSrcPicType = s_nGray8Kind;

    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    // A copy is taken because m_strConfigString is rewritten for the common parse and restored
    // afterwards.
    const QString s = m_strConfigString;

    // The step's input is always Gray8, so its config names no kind.
    m_strConfigString = QStringLiteral("<SrcPicType>1</SrcPicType>") + s;
    parseCommonOpening();
    m_strConfigString = s;

    // A missing output id reads as -1.
    m_nOutputID = StepKit::intItemOr(s, "Output", -1);
    ui->edtOutputName->setText(StepKit::item(s, "OutputName"));
    ui->edtTmplFilePath->setText(StepKit::item(s, "TmplFilePath"));
    ui->edtMasklFilePath->setText(StepKit::item(s, "MaskFilePath"));
    // The box is unchecked only for the text "0", the same rule readParam applies.
    ui->chkFastMatch->setChecked(StepKit::item(s, "Fast") != QLatin1String("0"));

    // With fewer than five parts, the combos and edits keep their current values.
    const QStringList lstParts = StepKit::item(s, "MatchParam").split(QLatin1Char(','));
    if (lstParts.size() >= 5)
    {
        setIndexFrom(ui->cmbAccDeg, lstParts[0]);
        setIndexFrom(ui->cmbSampleDeg, lstParts[1]);
        setIndexFrom(ui->cmbAngleUnit, lstParts[2]);
        ui->edtMaxAngle->setText(lstParts[3]);
        ui->edtAnglePrecise->setText(lstParts[4]);
    }
    m_pcCanvasSrc->update();
}

double DlgConfig::maxAngle() const
{
    const double d = numberIn(ui->edtMaxAngle);
    // The stored maximum angle is clamped to 0..180, so "200" becomes 180 and "-5" becomes 0.
    return d < 0.0 ? 0.0 : (d > 180.0 ? 180.0 : d);
}

double DlgConfig::anglePrecision() const
{
    const double d = numberIn(ui->edtAnglePrecise);
    // The precision never drops below 0.001, so "0" becomes 0.001.
    return d < 0.001 ? 0.001 : d;
}

QString DlgConfig::matchParamText() const
{
    // Indices, then clamped angles, for example "2,1,0,30.0,0.10". The text written therefore
    // always lies within the ranges above.
    return QString::asprintf("%d,%d,%d,%.1f,%.2f", ui->cmbAccDeg->currentIndex(), ui->cmbSampleDeg->currentIndex(),
                             ui->cmbAngleUnit->currentIndex(), maxAngle(), anglePrecision());
}

QString DlgConfig::itemsText(int nOutputID, const QString& strOutputName, const QString& strMaskPath) const
{
    QString s = tagged("SrcPicID", QString::number(m_nSrcPicID)) + tagged("Output", QString::number(nOutputID)) +
                tagged("OutputName", strOutputName) + tagged("TmplFilePath", ui->edtTmplFilePath->text());
    // An empty mask path leaves the MaskFilePath tag out entirely.
    if (!strMaskPath.isEmpty())
        s += tagged("MaskFilePath", strMaskPath);
    s += tagged("MatchParam", matchParamText()) +
         tagged("Fast", ui->chkFastMatch->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return s;
}

bool DlgConfig::loadTemplate(const QString& strPath, QImage& cImage)
{
    // A missing or unreadable file gives a null image of size 0, which triggers the first warning.
    cImage = QImage(strPath);
    if (cImage.width() < 1 || cImage.height() < 1)
    {
        warn(QStringLiteral("模板图像不存在."));
        return false;
    }
    if (cImage.format() != QImage::Format_Indexed8)
    {
        warn(QStringLiteral("模板图像不是8位灰度图像."));
        return false;
    }
    return true;
}

bool DlgConfig::createConfigString()
{
    // Unlike the border dialog, this dialog refuses OK when there is no store.
    if (!hasStore())
        return false;
    // The string is cleared first, so every refusal below leaves it empty, as KeepOpenAndEmpty
    // expects.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选择输入图像."));
        return false;
    }
    const QString strTmplPath = ui->edtTmplFilePath->text();
    if (!isFile(strTmplPath))
    {
        warn(QStringLiteral("模板不存在."));
        return false;
    }
    const QString strName = ui->edtOutputName->text();
    if (strName.isEmpty())
    {
        warn(QStringLiteral("输出变量名称未定义."));
        return false;
    }
    const QString strMaskPath = ui->edtMasklFilePath->text();
    // If checkSafe refuses any one of the three texts, OK is refused.
    if (!DlgText::checkSafe(this, strName) || !DlgText::checkSafe(this, strTmplPath) ||
        !DlgText::checkSafe(this, strMaskPath))
        return false;
    QImage cTmpl;
    if (!loadTemplate(strTmplPath, cTmpl))
        return false;
    if (!strMaskPath.isEmpty())
    {
        // A mask the run would leave out is refused, not dropped unseen.
        const QImage cMask(strMaskPath);
        // A missing mask file decodes to size 0, so it fails the size check before the format
        // check.
        if (cMask.size() != cTmpl.size())
        {
            warn(QStringLiteral("遮罩和模板的尺寸必须相同."));
            return false;
        }
        if (cMask.format() != QImage::Format_Indexed8)
        {
            warn(QStringLiteral("仅支持8位图片"));
            return false;
        }
    }

    // Every check passed: only now is the result value made and named.
    ParamDoubles* pcOut = m_pcRAZ->getParamDoubles(m_nOutputID);
    pcOut->setName(strName);
    m_nOutputID = pcOut->getID();
    // The name is read back from the value, so the string holds whatever name the value ended up
    // with.
    m_strConfigString = itemsText(m_nOutputID, pcOut->getName(), strMaskPath);
    return true;
}

void DlgConfig::on_btnBrowser_clicked()
{
    const QString strPath = DlgPrompt::getOpenFileName(this, QStringLiteral("打开模板文件"), QStringLiteral("."),
                                                       QStringLiteral("BMP File(*.bmp)"));
    if (strPath.isEmpty() || !DlgText::checkSafe(this, strPath))
        return;
    // Browsing checks only the format; the template's size is checked against a mask later.
    if (QImage(strPath).format() != QImage::Format_Indexed8)
    {
        warn(QStringLiteral("仅支持8位图片"));
        return;
    }
    ui->edtTmplFilePath->setText(strPath);
}

void DlgConfig::on_btnMakeTmpl_clicked()
{
    // Drawn right and down, at least 2 x 2 picture pixels.
    const QRect r = m_pcCanvasSrc->getROI1();
    // Right and bottom are inclusive, so a rectangle from (10,10) to (10,20) has width 1 and is
    // refused.
    if (r.right() - r.left() < 1 || r.bottom() - r.top() < 1)
    {
        warn(QStringLiteral("尚未在图片中选择区域."));
        return;
    }
    ParamGray8* pcInput = m_nSrcPicID < 0 ? nullptr : StepKit::findGray8(m_pcRAZ, m_nSrcPicID);
    if (pcInput == nullptr || pcInput->getGray8() == nullptr || pcInput->getWidth() < 1 || pcInput->getHeight() < 1)
    {
        warn(QStringLiteral("尚未选中输入图片"));
        return;
    }
    // With left 10 and w 5, the patch spans 10..14 and its centre is 10 + 2 = 12.
    const int w = r.right() - r.left() + 1;
    const int h = r.bottom() - r.top() + 1;
    std::vector<unsigned char> vPatch(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The patch is cut around the rectangle's centre at angle 0.
    Nivo::ToneTools::getSubGray(pcInput->getGray8(), pcInput->getWidth(), pcInput->getHeight(), vPatch.data(), w, h,
                                r.left() + w / 2, r.top() + h / 2, 0.0f, false);
    QImage cTmpl(w, h, QImage::Format_Indexed8);
    // QImage pads each Indexed8 row to 32 bits, so the packed patch is copied row by row into
    // those aligned lines.
    FormatTransform::Gray8_To_Gray8Aligned(vPatch.data(), cTmpl.bits(), w, h);

    const QString strPath = DlgPrompt::getSaveFileName(this, QStringLiteral("保存模板文件"), QStringLiteral("."),
                                                       QStringLiteral("BMP File(*.bmp)"));
    if (strPath.isEmpty() || !DlgText::checkSafe(this, strPath))
        return;
    // The gray color table makes index i display as gray i, so the saved BMP is 8-bit gray.
    QVector<QRgb> vGrays(256);
    for (int i = 0; i < 256; ++i)
        vGrays[i] = qRgb(i, i, i);
    cTmpl.setColorTable(vGrays);
    // The path field changes only when the save succeeds.
    if (cTmpl.save(strPath))
        ui->edtTmplFilePath->setText(strPath);
}

void DlgConfig::on_btnBrowserMask_clicked()
{
    QImage cTmpl;
    // The template must load first, because the mask is compared against its size.
    if (!loadTemplate(ui->edtTmplFilePath->text(), cTmpl))
        return;
    const QString strPath = DlgPrompt::getOpenFileName(this, QStringLiteral("打开遮罩文件"), QStringLiteral("."),
                                                       QStringLiteral("BMP File(*.bmp)"));
    if (strPath.isEmpty() || !DlgText::checkSafe(this, strPath))
        return;
    const QImage cMask(strPath);
    if (cMask.format() != QImage::Format_Indexed8)
    {
        warn(QStringLiteral("仅支持8位图片"));
        return;
    }
    if (cMask.size() != cTmpl.size())
    {
        warn(QStringLiteral("遮罩和模板的尺寸必须相同."));
        return;
    }
    ui->edtMasklFilePath->setText(strPath);
}

void DlgConfig::on_btnMakeMask_clicked()
{
    const QString strTmplPath = ui->edtTmplFilePath->text();
    if (!isFile(strTmplPath))
    {
        warn(QStringLiteral("模板不存在."));
        return;
    }
    QImage cTmpl;
    if (!loadTemplate(strTmplPath, cTmpl))
        return;
    // The editor has no parent, so the stay-on-top flag keeps it above the dialog.
    DlgCreateTemplate cEditor(nullptr, TmplEditorOptions::mask());
    cEditor.setWindowFlags(cEditor.windowFlags() | Qt::WindowStaysOnTopHint);
    cEditor.setBackImage(cTmpl);
    if (cEditor.exec() != QDialog::Accepted)
        return;
    const QString strMask = cEditor.getTemplatePath();
    if (!DlgText::checkSafe(this, strMask))
        return;
    ui->edtMasklFilePath->setText(strMask);
}

void DlgConfig::on_btnMatch_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选择输入图像."));
        return;
    }
    const QString strTmplPath = ui->edtTmplFilePath->text();
    if (!isFile(strTmplPath))
    {
        warn(QStringLiteral("模板不存在."));
        return;
    }
    ParamGray8* pcInput = StepKit::findGray8(m_pcRAZ, m_nSrcPicID);
    if (pcInput == nullptr || pcInput->getGray8() == nullptr || pcInput->getWidth() < 1 || pcInput->getHeight() < 1)
    {
        warn(QStringLiteral("输入图像不存在."));
        return;
    }
    // The files as they are now (not the run's cache), decoded as the run
    // decodes them.
    QImage cTmplImage;
    if (!loadTemplate(strTmplPath, cTmplImage))
        return;
    // The canvas gets the template to draw it over the input at the found pose.
    m_pcCanvasSrc->setTmplImage(cTmplImage);
    const Nivo::Templates::PicInfoPtr pTmpl = Nivo::Templates::recordFromIndexed8(cTmplImage);
    const QString strMaskPath = ui->edtMasklFilePath->text();
    Nivo::Templates::PicInfoPtr pMask;
    if (!strMaskPath.isEmpty())
    {
        pMask = Nivo::Templates::decodeIndexed8(strMaskPath);
        // A mask that fails to decode or differs in size is left out of both the preview and the
        // text it reads back, instead of being refused as in OK.
        if (pMask && (pMask->m_nWidth != pTmpl->m_nWidth || pMask->m_nHeight != pTmpl->m_nHeight))
            pMask.reset();
    }

    // The values used, shown as the config string holds them.
    ui->edtMaxAngle->setText(QString::asprintf("%.1f", maxAngle()));
    ui->edtAnglePrecise->setText(QString::asprintf("%.2f", anglePrecision()));
    // The config string OK would write (no value made for it), read as the
    // run reads it; the run core works on a copy of the input.
    const QString strConfig =
        itemsText(m_nOutputID, ui->edtOutputName->text(), pMask ? strMaskPath : QString());
    const int w = pcInput->getWidth();
    const int h = pcInput->getHeight();
    // locate works on a copy, so the stored input is never handed to the search.
    const std::vector<unsigned char> vCopy(pcInput->getGray8(),
                                           pcInput->getGray8() + static_cast<size_t>(w) * static_cast<size_t>(h));
    Nivo::PictureMatch::Pose stPose;
    if (!FineLocate::Arithm::locate(vCopy.data(), w, h, pTmpl->m_puchData, pTmpl->m_nWidth, pTmpl->m_nHeight,
                                    pMask ? pMask->m_puchData : nullptr, FineLocate::Arithm::readParam(strConfig),
                                    stPose))
    {
        // On failure the result field is emptied and the canvas keeps its previous look.
        ui->edtResult->clear();
        return;
    }
    ui->edtResult->setText(
        QString::asprintf("x=%.1f,y=%.1f,rotate=%.2f,R=%.2f", stPose.fX, stPose.fY, stPose.fAngle, stPose.fScore));
    // The found position is truncated to whole pixels for the overlay.
    m_pcCanvasSrc->renderTmplImageOnce(static_cast<int>(stPose.fX), static_cast<int>(stPose.fY), stPose.fAngle);
}

void DlgConfig::on_btnShowTmpl_clicked()
{
    // Draws the template over the canvas with the default arguments.
    m_pcCanvasSrc->renderTmplImageOnce();
}

void DlgConfig::on_btnHideTmpl_clicked()
{
    // A plain repaint draws the canvas without asking for the template again.
    m_pcCanvasSrc->update();
}
