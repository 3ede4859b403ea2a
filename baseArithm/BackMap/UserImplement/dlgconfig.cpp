/*
 * Builds and reads the back-projection step's config string and previews the map it asks for. The
 * constructor sets up both canvases and the common parts, then parseConfigString restores the
 * template, mask, output and list choices from an existing string. createConfigString checks the
 * common opening, the output name and the template before appending itemsAfterInput. The template
 * path, mask id and output id live in members shared by parsing, OK and the preview. The preview
 * builds the same items and passes them through BackMap::requestTemplate and mapPicture on a gray
 * copy of the input, so it computes as the run does.
 */
#include "dlgconfig.h"

#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QTableWidget>

#include <cstring>

#include "DIBOperator.h"
#include "DlgPrompt.h"
#include "DlgText.h"
#include "GrayCapture.h"
#include "FormatTransform.h"
#include "StepDataHub.h"
#include "TemplateCache.h"
#include "ToneTools.h"
#include "globalfunction.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

namespace
{

// Index of the Gray8 picture tab; the dialog starts on it, and the mask button also compares the
// kind from selectedPicture with it.
const int s_nGray8Tab = 1;
// List index of the histogram measure, the same number as UNPROJECT_HISTOGRAM in arithm.h.
const int s_nHistogramKind = 1;

// Wraps a value in the item form StepKit::item reads back: tagged("AccDeg", 2) gives
// "<AccDeg>2</AccDeg>"; the value goes in as it is.
QString tagged(const char* pchTag, const QString& strValue)
{
    const QString strTag = QLatin1String(pchTag);
    return QLatin1Char('<') + strTag + QLatin1Char('>') + strValue + QStringLiteral("</") + strTag + QLatin1Char('>');
}

QString tagged(const char* pchTag, int nValue)
{
    return tagged(pchTag, QString::number(nValue));
}

} // namespace

// The widgets, the canvases and the region list must exist before parseConfigString, which fills
// them.
DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;
    // Both picture tables and the GPU option, no output group; a refused OK
    // keeps the dialog open, a successful one clears the template cache.
    Options stOptions;
    stOptions.bClearTemplate = true;
    stOptions.nStartTab = s_nGray8Tab;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    setUpRegionList(m_pcCanvasSrc);

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
}

// With an empty string or no store the widgets keep their defaults.
void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;

    // Opening the template again re-checks it, so a file that is gone or no longer 8-bit indexed
    // leaves the path empty.
    openTemplate(StepKit::item(s, "TmplFile"));

    m_nMaskPicID = StepKit::intItemOr(s, "MaskPicID", -1);
    ui->edtMaskPic->clear();
    // An id whose picture is no longer in the store stays in m_nMaskPicID, with an empty field.
    if (m_nMaskPicID >= 0)
    {
        if (ParamGray8* pcMask = StepKit::findGray8(m_pcRAZ, m_nMaskPicID))
            ui->edtMaskPic->setText(QStringLiteral("Gray8:") + pcMask->getName());
    }

    parseCommonOpening();

    // -1 leaves the output unset, so OK creates a new map.
    m_nOutputID = StepKit::intItemOr(s, "DstPicID", -1);
    ui->edtDstPic->setText(StepKit::item(s, "DstName"));
    ui->chkUseCuda->setChecked(StepKit::intItemOr(s, "UseCUDA", 0) == 1);
    // A number outside the lists leaves no item current.
    ui->cmbArithm->setCurrentIndex(StepKit::intItemOr(s, "ArithmType", 0));
    // The list index is the AccDeg number itself, 0 for the first item.
    ui->cmbAccDeg->setCurrentIndex(StepKit::intItemOr(s, "AccDeg", 0));

    restoreRegions(s);
    m_pcCanvasSrc->update();
}

// The mask id is written even while the histogram kind hides the mask widgets; the regions come
// last.
QString DlgConfig::itemsAfterInput(int nDstID) const
{
    QString s = tagged("MaskPicID", m_nMaskPicID) + tagged("DstPicID", nDstID) +
                tagged("DstName", ui->edtDstPic->text()) + tagged("TmplFile", m_strTmplPath) +
                tagged("UseCUDA", ui->chkUseCuda->isChecked() ? 1 : 0) +
                tagged("ArithmType", ui->cmbArithm->currentIndex()) + tagged("AccDeg", ui->cmbAccDeg->currentIndex());
    s += regionsItem();
    return s;
}

// No store writes nothing and accepts. A failed common opening accepts only when it was not
// refused. Each later failure clears the string, so no half-built config remains, and returns
// false.
bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return true;
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return !bRefused;

    const QString strName = ui->edtDstPic->text();
    if (strName.isEmpty())
    {
        m_strConfigString.clear();
        warn(QStringLiteral("输出图像未命名"));
        return false;
    }
    if (!DlgText::checkSafe(this, strName))
    {
        m_strConfigString.clear();
        return false;
    }
    if (m_strTmplPath.isEmpty())
    {
        m_strConfigString.clear();
        warn(QStringLiteral("未指定模板图像"));
        return false;
    }

    // Every check passed: only now is a new map made in the store.
    if (m_nOutputID < 0)
        m_nOutputID = m_pcRAZ->getParamGray8(-1)->getID();
    // The common opening is already in the string; the step's items follow it.
    m_strConfigString += itemsAfterInput(m_nOutputID);
    return true;
}

// Clearing first means every failed check below leaves no template.
void DlgConfig::openTemplate(QString strPath)
{
    m_strTmplPath.clear();
    ui->edtTmplPic->clear();
    if (!QFileInfo::exists(strPath))
        return;
    if (!DlgText::checkSafe(this, strPath))
        return;
    // The rule the run reads templates by: an 8-bit indexed picture.
    if (Nivo::Templates::decodeIndexed8(strPath))
        m_strTmplPath = strPath;
    else
        warn(QStringLiteral("Not template file, it must be 8Bit BMP file."), QStringLiteral("Warning"));
    // The field shows the path only when it was accepted, else it stays empty.
    ui->edtTmplPic->setText(m_strTmplPath);
}

void DlgConfig::on_btnBrowserTmpl_clicked()
{
    const QString strPath = DlgPrompt::getOpenFileName(this, QStringLiteral("打开模板文件"), QStringLiteral("."),
                                                       QStringLiteral("8Bit BMP File(*.bmp)"));
    if (!strPath.isEmpty())
        openTemplate(strPath);
}

// Looks the input up by its type and id; cutGray fails on a zero-sized cut.
bool DlgConfig::cutTemplate(const QRect& cRect, std::vector<unsigned char>& vAligned)
{
    ArithmParam* pcInput = findPicture(m_nSrcPicType, m_nSrcPicID);
    if (pcInput == nullptr)
    {
        warn(QStringLiteral("尚未选中输入图片"));
        return false;
    }
    if (!GrayCapture::cutGray(pcInput, m_nSrcPicType, cRect, vAligned))
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return false;
    }
    return true;
}

void DlgConfig::on_btnMakeTmpl_clicked()
{
    // Drawn right and down, at least 2 x 2 picture pixels.
    const QRect cRect = m_pcCanvasSrc->getCurrentROI();
    // QRect's right is left + width - 1, so a rectangle with left 10 and right 10 is 1 pixel wide
    // and refused; one drawn left or up is refused as well.
    if (cRect.right() - cRect.left() < 1 || cRect.bottom() - cRect.top() < 1)
    {
        warn(QStringLiteral("尚未在图片中选择区域."));
        return;
    }
    std::vector<unsigned char> vAligned;
    if (!cutTemplate(cRect, vAligned))
        return;

    const QString strPath = DlgPrompt::getSaveFileName(this, QStringLiteral("保存模板文件"), QStringLiteral("."),
                                                       QStringLiteral("BMP File(*.bmp)"));
    if (strPath.isEmpty() || !DlgText::checkSafe(this, strPath))
        return;

    // Only a saved file becomes the template, and openTemplate checks it once more.
    if (GrayCapture::saveGray(vAligned, cRect.width(), cRect.height(), strPath))
        openTemplate(strPath);
}

// The mask must be a Gray8 picture of the source size held in m_nSrcWidth and m_nSrcHeight, which
// the preview sets.
void DlgConfig::on_btnUseMask_clicked()
{
    if (!hasStore())
        return;
    if (ui->tabDataType->currentIndex() != s_nGray8Tab)
    {
        warn(QStringLiteral("遮罩图片只能为灰度"));
        return;
    }
    int nKind = 0;
    ArithmParam* pcParam = selectedPicture(nKind);
    // Both the current tab and the kind of the selected picture must be Gray8.
    if (pcParam == nullptr || nKind != s_nGray8Tab)
        return;
    ParamGray8* pcMask = static_cast<ParamGray8*>(pcParam);
    if (pcMask->getWidth() != m_nSrcWidth || pcMask->getHeight() != m_nSrcHeight)
    {
        warn(QStringLiteral("遮罩图片的尺寸必须和输入图片的尺寸相同"));
        return;
    }
    m_nMaskPicID = pcMask->getID();
    ui->edtMaskPic->setText(QStringLiteral("Gray8:") + pcMask->getName());
}

void DlgConfig::on_btnDelMask_clicked()
{
    // -1 is the value parseConfigString treats as no mask.
    m_nMaskPicID = -1;
    ui->edtMaskPic->clear();
}

void DlgConfig::on_cmbArithm_currentIndexChanged(int nIndex)
{
    // The histogram measure takes no mask; a chosen mask stays in the config.
    const bool bMask = nIndex != s_nHistogramKind;
    ui->lblMask->setVisible(bMask);
    ui->edtMaskPic->setVisible(bMask);
    ui->btnUseMask->setVisible(bMask);
}

// Empties the preview until the next map is shown.
void DlgConfig::clearResult()
{
    m_pcCanvasDst->clearPicture();
    m_pcCanvasDst->update();
}

void DlgConfig::on_btnApply_clicked()
{
    if (m_strTmplPath.isEmpty())
    {
        warn(QStringLiteral("尚未加载模板"));
        return;
    }
    if (!hasStore() || m_nSrcPicID < 0)
        return;
    ArithmParam* pcInput = nullptr;
    // A failed input trial also removes an earlier preview.
    if (!trialInput(pcInput))
    {
        clearResult();
        return;
    }

    // A gray copy of the input, computed on the processor.
    std::vector<unsigned char> vGray;
    int w = 0, h = 0;
    // Kind 0 is a colour DIB, any other kind Gray8.
    if (m_nSrcPicType == 0)
    {
        ParamDIB* pcDIB = static_cast<ParamDIB*>(pcInput);
        w = pcDIB->getWidth();
        h = pcDIB->getHeight();
        vGray.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        GlobalFunction::PixelFormat_DIB_To_Gray8(pcDIB->getDIB(), vGray.data(), w, h);
    }
    else
    {
        ParamGray8* pcGray = static_cast<ParamGray8*>(pcInput);
        w = pcGray->getWidth();
        h = pcGray->getHeight();
        // A copy, so the map does not overwrite the stored picture.
        vGray.assign(pcGray->getGray8(), pcGray->getGray8() + static_cast<size_t>(w) * static_cast<size_t>(h));
    }
    // Recorded here for the mask size check of on_btnUseMask_clicked.
    m_nSrcWidth = w;
    m_nSrcHeight = h;

    // The config string OK would write (no map made for it), read as the run
    // reads it.
    const QString strConfig = itemsAfterInput(m_nOutputID);
    // Reads TmplFile back out of the string; null when the cache gives no usable template.
    const Nivo::Templates::PicInfoPtr pTmpl = BackMap::requestTemplate(strConfig);
    if (!pTmpl)
    {
        warn(QStringLiteral("尚未加载模板"));
        return;
    }
    // On failure the buffer is left unchanged and the old preview is emptied; on success vGray
    // holds the map.
    if (!BackMap::mapPicture(m_pcRAZ, strConfig, *pTmpl, vGray.data(), w, h))
    {
        clearResult();
        return;
    }
    m_pcCanvasDst->showGray(vGray.data(), w, h);
    m_pcCanvasDst->update();
}
