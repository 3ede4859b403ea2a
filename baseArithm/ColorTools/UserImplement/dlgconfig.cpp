/*
 * Configures the colour step. The dialog reads the config string into the widgets and previews the
 * channel operation or the adjustment on a copy of the chosen input through ColorRun, the same
 * code the run calls. On OK it writes the config string and creates, names or removes the Gray8
 * outputs in the store. The colour pick reaches its label through the file-level gSelectedColor
 * and gLblColor, set when pick mode starts, so funcGetColor needs no dialog pointer. The adjust
 * tab writes only gamma and gain items; the channel tab writes the output type, reference colour,
 * colour space and per-channel items.
 */
#include "dlgconfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>

#include <cstring>
#include <vector>

#include "DlgStyle.h"
#include "DlgText.h"
#include "StepDataHub.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

// Starts at -1, which the channel tab writes as 255,255,255, since every masked byte of -1 is 255.
int gSelectedColor = -1;
QWidget* gLblColor = nullptr;

namespace
{
// The kind number handed to restoreInput and imageOf for a colour input.
const int s_nColourKind = 0;
// Tab 0 holds the channel operations and tab 1 the adjustment; currentIndex is compared against
// these.
const int s_nChannelTab = 0;
const int s_nAdjustTab = 1;

QString colourStyle(int r, int g, int b)
{
    return QString::asprintf("background-color: rgb(%d, %d, %d);", r, g, b);
}
} // namespace

// The low 24 bits are read as 0xRRGGBB: 0xFF102030 shows rgb(16, 32, 48). The colour is kept even
// while no label is set.
void funcGetColor(int nColor)
{
    gSelectedColor = nColor;
    if (gLblColor != nullptr)
        gLblColor->setStyleSheet(colourStyle((nColor >> 16) & 255, (nColor >> 8) & 255, nColor & 255));
}

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    ui->cmbOutputType->setCurrentIndex(0);
    ui->tabWidget->setCurrentIndex(s_nAdjustTab);
    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;

    // The colour table only, the GPU option; a refused OK keeps the dialog
    // open with an empty config string.
    Options stOptions;
    stOptions.bRgbTable = true;
    stOptions.bGpuOption = true;
    stOptions.eOk = OkVariant::KeepOpenAndEmpty;
    stOptions.nStartTab = 0;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    // Applied by hand so the channel widgets match entry 0 before parsing. Setting the index to 0
    // emits no change signal when it was already 0.
    on_cmbOutputType_currentIndexChanged(0);
    // Reset before parsing, since the colour is shared by all dialogs. A config without SelectedCr
    // leaves it at -1.
    gSelectedColor = -1;
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // Unhooks the label only when it is this dialog's, so another dialog's label stays reachable.
    if (gLblColor == ui->lblColor)
        gLblColor = nullptr;
}

void DlgConfig::parseConfigString()
{
    if (!hasStore())
        return;
    const QString& s = m_strConfigString;

    // The input is looked up, never created; an id the store does not hold
    // stays the input id.
    m_nSrcPicType = s_nColourKind;
    m_nSrcPicID = StepKit::intItemOr(s, "SrcPicID", -1);
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);
    const int nOpType = StepKit::intItemOr(s, "OPType", 0);
    // An empty config string still sets the input id (-1) and the GPU box, then leaves every other
    // widget at its default.
    if (s.isEmpty())
        return;
    // A missing OPType reads as 0, which selects the channel tab.
    ui->tabWidget->setCurrentIndex(nOpType == 0 ? s_nChannelTab : s_nAdjustTab);

    if (nOpType != 0)
    {
        // Sliders hold whole numbers that the run reads as hundredths, so 150 means 1.5.
        ui->sldGammaR->setValue(StepKit::intItemOr(s, "GammaR", 0));
        ui->sldGammaG->setValue(StepKit::intItemOr(s, "GammaG", 0));
        ui->sldGammaB->setValue(StepKit::intItemOr(s, "GammaB", 0));
        ui->sldWBR->setValue(StepKit::intItemOr(s, "WhiteBalanceR", 0));
        ui->sldWBG->setValue(StepKit::intItemOr(s, "WhiteBalanceG", 0));
        ui->sldWBB->setValue(StepKit::intItemOr(s, "WhiteBalanceB", 0));
        return;
    }

    restoreInput(s_nColourKind, m_nSrcPicID);

    const QStringList lstColour = StepKit::splitKeep(StepKit::item(s, "SelectedCr"), QLatin1Char(','));
    if (lstColour.size() >= 3)
    {
        // Each part is masked to a byte, so 300 becomes 44 and a non-number becomes 0. The kept
        // colour gets alpha 0xFF.
        const int r = StepKit::toIntOr(lstColour.at(0), 0) & 255;
        const int g = StepKit::toIntOr(lstColour.at(1), 0) & 255;
        const int b = StepKit::toIntOr(lstColour.at(2), 0) & 255;
        gSelectedColor = static_cast<int>(0xFF000000u | (static_cast<unsigned>(r) << 16) |
                                          (static_cast<unsigned>(g) << 8) | static_cast<unsigned>(b));
        ui->lblColor->setStyleSheet(colourStyle(r, g, b));
    }
    // Numbers outside the lists read as the first entry.
    auto indexIn = [](const QComboBox* pcCombo, int nIndex) { return nIndex >= 0 && nIndex < pcCombo->count() ? nIndex : 0; };
    // An OutType or CrType outside the list, such as -2, selects entry 0.
    ui->cmbOutputType->setCurrentIndex(indexIn(ui->cmbOutputType, StepKit::intItemOr(s, "OutType", 0)));
    ui->cmbColorType->setCurrentIndex(indexIn(ui->cmbColorType, StepKit::intItemOr(s, "CrType", 0)));

    // The outputs are only shown: their values in the store keep their names
    // until OK.
    QCheckBox* apcChk[3] = {ui->chkCH1, ui->chkCH2, ui->chkCH3};
    QLineEdit* apcName[3] = {ui->edtName1, ui->edtName2, ui->edtName3};
    QLineEdit* apcDescribe[3] = {ui->edtDescribe1, ui->edtDescribe2, ui->edtDescribe3};
    for (int n = 0; n < 3; ++n)
    {
        // The tags are built per channel: n = 1 gives CH2ID, CH2Name and CH2Dscribe, spelled as
        // the run reads them.
        const QByteArray baID = QByteArray("CH") + QByteArray::number(n + 1) + "ID";
        const QByteArray baName = QByteArray("CH") + QByteArray::number(n + 1) + "Name";
        const QByteArray baDescribe = QByteArray("CH") + QByteArray::number(n + 1) + "Dscribe";
        const QString strID = StepKit::item(s, baID.constData());
        // A channel without an id item stays unticked, with id -1.
        if (strID.isEmpty())
            continue;
        apcChk[n]->setChecked(true);
        // An id that is not a number, or a negative one, is none: OK makes one.
        m_anOutID[n] = qMax(-1, StepKit::toIntOr(strID, -1));
        apcName[n]->setText(StepKit::item(s, baName.constData()));
        apcDescribe[n]->setText(StepKit::item(s, baDescribe.constData()));
    }
}

QString DlgConfig::operationItems() const
{
    // Slider values are written as they stand; readSettings divides them by 100.
    if (ui->tabWidget->currentIndex() == s_nAdjustTab)
        return QString::asprintf("<OPType>1</OPType><GammaR>%d</GammaR><GammaG>%d</GammaG><GammaB>%d</GammaB>"
                                 "<WhiteBalanceR>%d</WhiteBalanceR><WhiteBalanceG>%d</WhiteBalanceG>"
                                 "<WhiteBalanceB>%d</WhiteBalanceB>",
                                 ui->sldGammaR->value(), ui->sldGammaG->value(), ui->sldGammaB->value(),
                                 ui->sldWBR->value(), ui->sldWBG->value(), ui->sldWBB->value());
    const int nOutType = ui->cmbOutputType->currentIndex();
    QString s = QString::asprintf("<OPType>0</OPType><OutType>%d</OutType>", nOutType);
    // Only the selected-colour output writes SelectedCr, as the three low bytes of gSelectedColor.
    if (nOutType == ColorRun::OUT_SELECTED_COLOUR)
        s += QString::asprintf("<SelectedCr>%d,%d,%d</SelectedCr>", (gSelectedColor >> 16) & 255,
                               (gSelectedColor >> 8) & 255, gSelectedColor & 255);
    s += QString::asprintf("<CrType>%d</CrType>", ui->cmbColorType->currentIndex());
    return s;
}

QString DlgConfig::closingItems() const
{
    return QString::asprintf("<SrcPicID>%d</SrcPicID><UseCUDA>%d</UseCUDA>", m_nSrcPicID,
                             ui->chkUseCuda->isChecked() ? 1 : 0);
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return false;
    // Cleared first, so every refusal below leaves the config string empty, as the
    // KeepOpenAndEmpty option expects.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选中输入图像"));
        return false;
    }
    // The adjust tab needs no outputs and touches no store values.
    if (ui->tabWidget->currentIndex() == s_nAdjustTab)
    {
        m_strConfigString = operationItems() + closingItems();
        return true;
    }

    QCheckBox* apcChk[3] = {ui->chkCH1, ui->chkCH2, ui->chkCH3};
    QLineEdit* apcName[3] = {ui->edtName1, ui->edtName2, ui->edtName3};
    QLineEdit* apcDescribe[3] = {ui->edtDescribe1, ui->edtDescribe2, ui->edtDescribe3};
    // At least one channel must be ticked. With a single-output type only channel 1 can be.
    if (!apcChk[0]->isChecked() && !apcChk[1]->isChecked() && !apcChk[2]->isChecked())
    {
        warn(QStringLiteral("未选中输出通道"));
        return false;
    }
    for (int n = 0; n < 3; ++n)
    {
        if (!apcChk[n]->isChecked())
            continue;
        if (apcName[n]->text().isEmpty())
        {
            warn(QStringLiteral("未输入通道%1的输出名称").arg(n + 1));
            return false;
        }
        // Both the name and the description must pass checkSafe. The first failure keeps the
        // dialog open with nothing written to the store.
        if (!DlgText::checkSafe(this, apcName[n]->text()) || !DlgText::checkSafe(this, apcDescribe[n]->text()))
            return false;
    }

    // Every check passed: the outputs are made, named and described, and the
    // values of unticked channels removed.
    QString s = operationItems();
    for (int n = 0; n < 3; ++n)
    {
        const QString strDigit = QString::number(n + 1);
        if (apcChk[n]->isChecked())
        {
            const QString strName = apcName[n]->text();
            const QString strDescribe = apcDescribe[n]->text();
            s += QStringLiteral("<CH%1Name>").arg(strDigit) + strName + QStringLiteral("</CH%1Name>").arg(strDigit);
            if (!strDescribe.isEmpty())
                s += QStringLiteral("<CH%1Dscribe>").arg(strDigit) + strDescribe +
                     QStringLiteral("</CH%1Dscribe>").arg(strDigit);
            // A negative id gets a new value. Its id is read back so the next OK reuses the same
            // value.
            ParamGray8* pcOut = m_pcRAZ->getParamGray8(m_anOutID[n]);
            m_anOutID[n] = pcOut->getID();
            pcOut->setName(strName);
            pcOut->setDescribe(strDescribe);
            s += QStringLiteral("<CH%1ID>%2</CH%1ID>").arg(strDigit).arg(m_anOutID[n]);
        }
        else if (m_anOutID[n] >= 0)
            m_pcRAZ->removeParamGray8(m_anOutID[n]);
    }
    m_strConfigString = s + closingItems();
    return true;
}

// Only the adjust tab refreshes on a new input; the channel preview waits for its button.
void DlgConfig::inputChosen(ArithmParam*)
{
    // An empty picture has had its box already.
    if (ui->tabWidget->currentIndex() == s_nAdjustTab && m_nSrcWidth > 0 && m_nSrcHeight > 0)
        updateAdjustedPic();
}

bool DlgConfig::trialSettings(ArithmParam*& pcParam, ColorRun::Settings& st, bool& bUseCuda)
{
    if (!hasStore() || m_nSrcPicID < 0 || !trialInput(pcParam))
        return false;
    const QString strConfig = operationItems() + closingItems();
    st = ColorRun::readSettings(strConfig);
    bUseCuda = StepKit::intItemOr(strConfig, "UseCUDA", 0) == 1;
    // Also false when the GPU is asked for and the run would refuse it, so no preview shows a
    // result the run could not produce.
    return !trialRefusedForGpu(bUseCuda);
}

void DlgConfig::on_btnPreview_clicked()
{
    // The step's channel operation on a copy, with the settings OK writes.
    ArithmParam* pcParam = nullptr;
    ColorRun::Settings st;
    bool bUseCuda = false;
    if (!trialSettings(pcParam, st, bUseCuda))
        return;
    QImage cCopy = imageOf(pcParam, s_nColourKind);
    if (cCopy.isNull())
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    const int w = cCopy.width();
    const int h = cCopy.height();
    std::vector<unsigned char> vPlane(static_cast<size_t>(w) * h, 0);
    unsigned char* apuchPlane[3] = {nullptr, nullptr, nullptr};
    int nPlane = 0;
    // Only one plane gets memory. With OUT_CHANNELS it is the previewed channel (the CH2 button
    // gives index 1); otherwise it is plane 0, which the single-output operations write. The other
    // pointers stay null.
    if (st.nOutType == ColorRun::OUT_CHANNELS)
        nPlane = ui->rbPreviewCH2->isChecked() ? 1 : (ui->rbPreviewCH3->isChecked() ? 2 : 0);
    apuchPlane[nPlane] = vPlane.data();
    if (!ColorRun::channels(st, cCopy.bits(), w, h, apuchPlane, bUseCuda))
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    // Copied row by row because a QImage scanline is padded to 4 bytes: a width of 5 gives 8-byte
    // lines, while the plane's rows are 5 bytes.
    QImage cResult(w, h, QImage::Format_Indexed8);
    for (int y = 0; y < h; ++y)
        std::memcpy(cResult.scanLine(y), vPlane.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    showOnCanvas(m_pcCanvasDst, cResult);
}

void DlgConfig::updateAdjustedPic()
{
    // The step's adjustment on a copy, with the settings OK writes.
    ArithmParam* pcParam = nullptr;
    ColorRun::Settings st;
    bool bUseCuda = false;
    if (!trialSettings(pcParam, st, bUseCuda))
        return;
    const QImage cResult = alignedCopy(pcParam, [&](unsigned char* puch, int w, int h) {
        ColorRun::adjust(st, puch, w, h, bUseCuda);
    });
    // A null copy leaves the canvas showing its previous picture.
    if (!cResult.isNull())
        showOnCanvas(m_pcCanvasDst, cResult);
}

void DlgConfig::on_cmbOutputType_currentIndexChanged(int nIndex)
{
    ui->chkCH1->setEnabled(true);
    // Only OUT_CHANNELS fills three outputs. The other types write channel 1 alone, so channels 2
    // and 3 are unticked and disabled, and the preview falls back to channel 1.
    const bool bChannels = nIndex == ColorRun::OUT_CHANNELS;
    ui->chkCH2->setEnabled(bChannels);
    ui->chkCH3->setEnabled(bChannels);
    ui->rbPreviewCH1->setEnabled(true);
    ui->rbPreviewCH2->setEnabled(bChannels);
    ui->rbPreviewCH3->setEnabled(bChannels);
    // A reference colour matters only for the single-output types, so picking is offered only
    // there.
    ui->btnGetColor->setEnabled(!bChannels);
    if (!bChannels)
    {
        ui->chkCH2->setChecked(false);
        ui->chkCH3->setChecked(false);
        ui->rbPreviewCH1->setChecked(true);
    }
}

void DlgConfig::on_cmbColorType_currentIndexChanged(int)
{
}

void DlgConfig::on_btnGetColor_clicked()
{
    // Each press toggles pick mode; the button's look follows the state.
    m_bPicking = !m_bPicking;
    DlgStyle::markActive(ui->btnGetColor, m_bPicking, DlgStyle::gnPickButtonGap);
    if (m_bPicking)
    {
        // The label is set before the callback, so the first press already finds it.
        gLblColor = ui->lblColor;
        m_pcCanvasSrc->setGetColorCallBack(funcGetColor);
    }
    else
        m_pcCanvasSrc->setGetColorCallBack(nullptr);
}

void DlgConfig::on_sldGammaR_sliderReleased()
{
    // Each release recomputes the whole adjustment preview with all six slider values.
    updateAdjustedPic();
}

void DlgConfig::on_sldGammaG_sliderReleased()
{
    updateAdjustedPic();
}

void DlgConfig::on_sldGammaB_sliderReleased()
{
    updateAdjustedPic();
}

void DlgConfig::on_sldWBR_sliderReleased()
{
    updateAdjustedPic();
}

void DlgConfig::on_sldWBG_sliderReleased()
{
    updateAdjustedPic();
}

void DlgConfig::on_sldWBB_sliderReleased()
{
    updateAdjustedPic();
}

void DlgConfig::on_tabWidget_currentChanged(int nIndex)
{
    // Entering the adjust tab refreshes its preview; the channel tab keeps what it last showed.
    if (nIndex == s_nAdjustTab)
        updateAdjustedPic();
}
