#include "dlgconfig.h"

#include <QImage>
#include <QTableWidget>

#include <cstring>

#include "ArithmParam.h"
#include "StepDataHub.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

namespace
{

// The step's one picture kind as its config string names it, and as the
// dialog base names it.
const int s_nConfigGray8 = 0;
const int s_nKitGray8 = 1;

// The operations' parameter fields (cmbArithm order) and the fields each shows.
enum Field
{
    FIELD_DARK = 1,
    FIELD_BRIGHT = 2,
    FIELD_THRESHOLD = 4,
    FIELD_RATIO = 8,
    FIELD_GAMMA = 16
};
const int s_anShownFields[] = {0, FIELD_THRESHOLD, FIELD_DARK | FIELD_BRIGHT, FIELD_RATIO, 0, 0, FIELD_GAMMA};

// The parameters the run takes when <ArithmParam> is short: shown as such.
const char* const s_apchShortDefaults[] = {"0.005", "0.005", "128", "0.5"};
const char s_szShortGamma[] = "1.0";
const int s_nShortFill = 0;

float numberIn(const QString& strText)
{
    return StepKit::toFloatOr(strText, 0.0f);
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : RegionListDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;
    // The Gray8 table only and the GPU option, no output group; OK closes
    // whatever it found.
    Options stOptions;
    stOptions.bRgbTable = false;
    stOptions.eOk = OkVariant::AlwaysClose;
    stOptions.nStartTab = 0;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);
    m_nSrcPicType = s_nKitGray8;

    setUpRegionList(m_pcCanvasSrc);

    on_cmbArithm_currentIndexChanged(0);
    parseConfigString();
}

DlgConfig::~DlgConfig() = default;

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString s = m_strConfigString;

    // The input: a Gray8 picture of the config's kind 0 is shown; another
    // kind names no picture the step reads, its id is kept as written.
    m_nSrcConfigType = StepKit::intItemOr(s, "SrcPicType", 0);
    const int nSrcID = StepKit::intItemOr(s, "SrcPicID", -1);
    m_strConfigString = StepKit::tagged("SrcPicType", s_nKitGray8) +
                        StepKit::tagged("SrcPicID", m_nSrcConfigType == s_nConfigGray8 ? nSrcID : -1);
    parseCommonOpening();
    m_strConfigString = s;
    m_nSrcPicType = s_nKitGray8;
    m_nSrcPicID = nSrcID;

    // The mask: an id that is missing or not a number is none.
    m_nMaskPicType = StepKit::intItemOr(s, "MaskPicType", 0);
    m_nMaskPicID = StepKit::intItemOr(s, "MaskPicID", -1);
    m_nMaskWidth = m_nMaskHeight = 0;
    if (m_nMaskPicType == s_nConfigGray8 && m_mapGray8ParamIDR.contains(m_nMaskPicID))
    {
        if (ParamGray8* pcMask = StepKit::findGray8(m_pcRAZ, m_nMaskPicID))
        {
            ui->tblGray8->setCurrentCell(m_mapGray8ParamIDR.value(m_nMaskPicID), 0);
            ui->edtMaskPic->setText(QStringLiteral("Gray8:") + pcMask->getName());
            showMask();
        }
    }

    // Checked also when the box is disabled: the GPU asked for stays asked for.
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);
    ui->cmbArithm->setCurrentIndex(StepKit::intItemOr(s, "ArithmType", 0));
    restoreParams(StepKit::item(s, "ArithmParam"));

    restoreRegions(s);
}

void DlgConfig::restoreParams(const QString& strParams)
{
    const QStringList lst = StepKit::splitKeep(strParams, QLatin1Char(','));
    QLineEdit* apcFields[] = {ui->edtDarkCut, ui->edtBrightCut, ui->edtThreshold, ui->edtBrightRatio};
    int nFill = s_nShortFill;
    if (lst.size() < 6)
    {
        // The run then takes its defaults, the fill value 0 among them.
        for (int i = 0; i < 4; ++i)
            apcFields[i]->setText(QLatin1String(s_apchShortDefaults[i]));
        ui->edtGamma->setText(QLatin1String(s_szShortGamma));
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            apcFields[i]->setText(lst.at(i));
        nFill = StepKit::toIntOr(lst.at(4), 0);
        ui->edtGamma->setText(lst.at(5));
    }
    if (nFill < 0 || nFill > 255)
        ui->rbKeepOld->setChecked(true);
    else
    {
        ui->edtFillVal->setText(QString::number(nFill));
        ui->rbSetVal->setChecked(true);
    }
}

QString DlgConfig::paramItem() const
{
    const int nThreshold = StepKit::truncToInt(StepKit::toDoubleOr(ui->edtThreshold->text(), 0.0));
    const int nFill = ui->rbSetVal->isChecked() ? StepKit::toIntOr(ui->edtFillVal->text(), 0) : -1;
    return QString::asprintf("<ArithmParam>%.3f,%.3f,%d,%.2f,%d,%.2f</ArithmParam>",
                             double(numberIn(ui->edtDarkCut->text())), double(numberIn(ui->edtBrightCut->text())),
                             nThreshold, double(numberIn(ui->edtBrightRatio->text())), nFill,
                             double(numberIn(ui->edtGamma->text())));
}

QString DlgConfig::composedConfig() const
{
    QString s = StepKit::tagged("SrcPicType", m_nSrcConfigType) + StepKit::tagged("SrcPicID", m_nSrcPicID) +
                StepKit::tagged("MaskPicType", m_nMaskPicType) + StepKit::tagged("MaskPicID", m_nMaskPicID) +
                StepKit::tagged("UseCUDA", ui->chkUseCuda->isChecked() ? 1 : 0) +
                StepKit::tagged("ArithmType", ui->cmbArithm->currentIndex()) + paramItem();
    return s + regionsItem();
}

void DlgConfig::on_cmbArithm_currentIndexChanged(int nIndex)
{
    const int nShown = nIndex >= 0 && nIndex < int(sizeof(s_anShownFields) / sizeof(int)) ? s_anShownFields[nIndex]
                                                                                          : 0;
    ui->edtDarkCut->setVisible(nShown & FIELD_DARK);
    ui->edtBrightCut->setVisible(nShown & FIELD_BRIGHT);
    ui->edtThreshold->setVisible(nShown & FIELD_THRESHOLD);
    ui->edtBrightRatio->setVisible(nShown & FIELD_RATIO);
    ui->edtGamma->setVisible(nShown & FIELD_GAMMA);
}

void DlgConfig::showMask()
{
    ParamGray8* pcMask = StepKit::findGray8(m_pcRAZ, m_nMaskPicID);
    if (pcMask == nullptr || pcMask->getWidth() != m_nSrcWidth || pcMask->getHeight() != m_nSrcHeight)
        return;
    QImage cMask = imageOf(pcMask, s_nKitGray8);
    if (m_pcCanvasSrc->setMaskImage(cMask))
    {
        m_nMaskWidth = pcMask->getWidth();
        m_nMaskHeight = pcMask->getHeight();
    }
}

void DlgConfig::dropMask()
{
    ui->edtMaskPic->clear();
    m_nMaskPicID = -1;
    m_nMaskWidth = m_nMaskHeight = 0;
    m_pcCanvasSrc->removeMaskImage();
    m_pcCanvasSrc->update();
}

void DlgConfig::on_btnUseMask_clicked()
{
    // Recorded only when a picture is chosen and the canvas takes it.
    int nKind = 0;
    ArithmParam* pcParam = selectedPicture(nKind);
    if (pcParam == nullptr || nKind != s_nKitGray8)
        return;
    QImage cMask = imageOf(pcParam, s_nKitGray8);
    if (cMask.isNull())
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    if (!m_pcCanvasSrc->setMaskImage(cMask))
    {
        dropMask();
        warn(QStringLiteral("遮罩图片尺寸和源图像尺寸必须相同, 格式必须为8位."));
        return;
    }
    m_nMaskPicType = s_nConfigGray8;
    m_nMaskPicID = pcParam->getID();
    m_nMaskWidth = cMask.width();
    m_nMaskHeight = cMask.height();
    ui->edtMaskPic->setText(QStringLiteral("Gray8:") + pcParam->getName());
    m_pcCanvasSrc->update();
}

void DlgConfig::on_btnUnuseMask_clicked()
{
    dropMask();
}

void DlgConfig::on_btnApply_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    ArithmParam* pcInput = nullptr;
    if (!trialInput(pcInput))
        return;
    ParamGray8* pcGray = static_cast<ParamGray8*>(pcInput);
    m_nSrcWidth = pcGray->getWidth();
    m_nSrcHeight = pcGray->getHeight();
    // What the run refuses is refused here with its text.
    if (m_nSrcConfigType != s_nConfigGray8 || m_nSrcWidth < 2 || m_nSrcHeight < 2)
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }

    // The config string OK would write, run by the step's code on a copy.
    const QString strConfig = composedConfig();
    showTrial(pcInput, [&](unsigned char* puchCopy, int w, int h) {
        return ToneStep::processPicture(m_pcRAZ, strConfig, puchCopy, w, h);
    });
}
