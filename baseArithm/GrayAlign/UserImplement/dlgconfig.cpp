/*
 * Keeps the alignment dialog's controls and input canvas in step with the config string, and runs
 * a trial on a copy of the input. parseConfigString fills the canvas and controls after the shared
 * opening. createConfigString checks the template area, search area and template path before
 * appending alignItems. The trial feeds that same text to Arithm::readParams, so the preview and
 * the run read identical settings. Both drawing buttons go through toggleDraw, which mirrors the
 * canvas's current rectangle into two flags.
 */
#include "dlgconfig.h"

#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QStringList>


#include "ArithmParam.h"
#include "DlgText.h"
#include "TemplateCache.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // The second argument marks the result canvas, which ignores the mouse; only the source canvas
    // captures templates.
    m_pcCanvasSrc = new Form(nullptr, false);
    m_pcCanvasDst = new Form(nullptr, true);
    // The result canvas outlines the search area of the last trial only.
    m_pcCanvasDst->setROI1(QRect(QPoint(0, 0), QPoint(-1, -1)));
    m_pcCanvasDst->setROI2(QRect(QPoint(0, 0), QPoint(-1, -1)));

    // Both picture tables and the GPU option; an output group; OK closes
    // whatever the checks found and, when they passed, clears the template
    // cache; the Gray8 page first.
    Options stOptions;
    stOptions.bOutputGroup = true;
    stOptions.eOk = OkVariant::AlwaysClose;
    stOptions.bClearTemplate = true;
    stOptions.nStartTab = 1;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    // The input's kind decides the kind of a captured template.
    if (pcCanvas == m_pcCanvasSrc)
        m_pcCanvasSrc->setInputFormat(cImage.format());
    StepDialog::showOnCanvas(pcCanvas, cImage);
}

void DlgConfig::parseConfigString()
{
    // When the shared opening cannot be read, the canvases and controls keep their current values.
    if (!parseCommonOpening())
        return;
    const QString& s = m_strConfigString;

    m_pcCanvasSrc->setTemplateFilePath(StepKit::item(s, "TmplFilePath"));
    QRect cROI;
    // A rectangle item that readRect rejects leaves the canvas's current rectangle.
    if (Form::readRect(StepKit::item(s, "ROI1"), cROI))
        m_pcCanvasSrc->setROI1(cROI);
    if (Form::readRect(StepKit::item(s, "ROI2"), cROI))
        m_pcCanvasSrc->setROI2(cROI);
    // Checked also when the box is disabled: the GPU asked for stays asked for.
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);

    const QStringList lstShift = StepKit::splitKeep(StepKit::item(s, "Transform"), QLatin1Char(','));
    // A <Transform> with fewer than three fields leaves the edits as they were.
    if (lstShift.size() >= 3)
    {
        ui->edtOffX->setText(lstShift[0]);
        ui->edtOffY->setText(lstShift[1]);
        ui->edtAngle->setText(lstShift[2]);
    }
    const QStringList lstMatch = StepKit::splitKeep(StepKit::item(s, "MatchParam"), QLatin1Char(','));
    if (lstMatch.size() >= 3)
    {
        // A number outside the items leaves none current.
        ui->cmbMatchType->setCurrentIndex(StepKit::toIntOr(lstMatch[0], 0));
        ui->cmbAccDeg->setCurrentIndex(StepKit::toIntOr(lstMatch[1], 0));
        ui->cmbErrDeg->setCurrentIndex(StepKit::toIntOr(lstMatch[2], 0));
    }
    m_pcCanvasSrc->update();
}

QString DlgConfig::alignItems() const
{
    QString s = QStringLiteral("<TmplFilePath>") + m_pcCanvasSrc->getTemplateFilePath() +
                QStringLiteral("</TmplFilePath>");
    s += Form::rectItem("ROI1", m_pcCanvasSrc->getROI1());
    s += Form::rectItem("ROI2", m_pcCanvasSrc->getROI2());
    s += QString::asprintf("<UseCUDA>%d</UseCUDA>", ui->chkUseCuda->isChecked() ? 1 : 0);
    // Edits that do not parse are written as 0; the angle keeps three decimals, so 12.3456 is
    // written as 12.346.
    s += QString::asprintf("<Transform>%d,%d,%.3f</Transform>", StepKit::toIntOr(ui->edtOffX->text(), 0),
                           StepKit::toIntOr(ui->edtOffY->text(), 0),
                           double(StepKit::toFloatOr(ui->edtAngle->text(), 0.0f)));
    s += QString::asprintf("<MatchParam>%d,%d,%d</MatchParam>", ui->cmbMatchType->currentIndex(),
                           ui->cmbAccDeg->currentIndex(), ui->cmbErrDeg->currentIndex());
    return s;
}

bool DlgConfig::createConfigString()
{
    bool bRefused = false;
    // When the shared opening is not complete, a refusal returns false and anything else returns
    // true, without the alignment items.
    if (!createCommonOpening(bRefused))
        return !bRefused;
    if (!Form::usableRect(m_pcCanvasSrc->getROI1()))
    {
        // Each refused check empties the string, so none of the opening already written survives.
        m_strConfigString.clear();
        warn(QStringLiteral("未截取模板"));
        return false;
    }
    if (!Form::usableRect(m_pcCanvasSrc->getROI2()))
    {
        m_strConfigString.clear();
        warn(QStringLiteral("未定义ROI"));
        return false;
    }
    // A template path that DlgText::checkSafe refuses also empties the string.
    if (!DlgText::checkSafe(this, m_pcCanvasSrc->getTemplateFilePath()))
    {
        m_strConfigString.clear();
        return false;
    }
    m_strConfigString += alignItems();
    return true;
}

void DlgConfig::toggleDraw(int nWhich)
{
    m_pcCanvasSrc->toggleDrawing(nWhich, ui->btnDrawROITmpl, ui->btnDrawROI);
    // The flags follow what the canvas reports after the toggle rather than nWhich, so they agree
    // with it even when the toggle turned drawing off.
    m_bDrawROITmpl = m_pcCanvasSrc->drawingWhichROI() == 1;
    m_bDrawROI = m_pcCanvasSrc->drawingWhichROI() == 2;
}

void DlgConfig::on_btnDrawROITmpl_clicked()
{
    toggleDraw(1);
}

void DlgConfig::on_btnDrawROI_clicked()
{
    toggleDraw(2);
}

void DlgConfig::on_btnMatch_clicked()
{
    // Without a store or a chosen input there is nothing to align; the result canvas is only
    // repainted.
    if (!hasStore() || m_nSrcPicID < 0)
    {
        m_pcCanvasDst->update();
        return;
    }
    // Picture type 0 is handled as colour; any other type as Gray8.
    const bool bColour = m_nSrcPicType == 0;

    // The template as the run decodes it (not through the cache): an 8-bit
    // indexed file is a gray template, any other picture a colour one.
    const QString strPath = m_pcCanvasSrc->getTemplateFilePath();
    if (!QFileInfo(strPath).isFile())
    {
        warn(QStringLiteral("模板文件:") + strPath + QStringLiteral(" 不存在"));
        return;
    }
    const Nivo::Templates::PicInfoPtr pTmpl = Nivo::Templates::decodeAnyImage(strPath);
    if (!pTmpl)
    {
        warn(QStringLiteral("Load template file failed."));
        return;
    }
    // The template's bit depth must match the input: an 8-bit template with a colour input, or a
    // deeper one with a gray input, stops the trial before any copy is made.
    if (pTmpl->m_nBits == 8 && bColour)
    {
        warn(QStringLiteral("模板图像为灰度,原图像为彩色,格式不匹配"));
        return;
    }
    if (pTmpl->m_nBits != 8 && !bColour)
    {
        warn(QStringLiteral("模板图像为彩色,原图像为灰度,格式不匹配"));
        return;
    }

    // The search area is checked here too, because a trial can run before OK; once usable it is
    // outlined on the result canvas.
    const QRect cSearch = m_pcCanvasSrc->getROI2();
    if (!Form::usableRect(cSearch))
    {
        warn(QStringLiteral("未定义ROI"));
        return;
    }
    m_pcCanvasDst->setROI2(cSearch);

    // The settings as OK writes them and the step reads them.
    const Arithm::Params stParams = Arithm::readParams(alignItems());
    ArithmParam* pcParam = nullptr;
    // trialInput supplies the input's parameter record; when it fails, the result canvas is only
    // repainted.
    if (!trialInput(pcParam))
    {
        m_pcCanvasDst->update();
        return;
    }
    // The limits are checked on the settings as parsed from the text, the same check the run
    // makes.
    if (!StepKit::regionWithinLimits(stParams.stSearch))
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }
    // When trialRefusedForGpu refuses the GPU request, nothing is aligned.
    if (trialRefusedForGpu(stParams.bUseCuda))
        return;

    // The step's alignment on a copy of the input.
    const QImage cResult = alignedCopy(pcParam, [&](unsigned char* puch, int w, int h) {
        Arithm::align(puch, w, h, bColour, pTmpl->m_puchData, pTmpl->m_nWidth, pTmpl->m_nHeight, stParams);
    });
    // A null image means no aligned copy was produced; the result canvas keeps what it showed.
    if (cResult.isNull())
        return;
    showOnCanvas(m_pcCanvasDst, cResult);
}
