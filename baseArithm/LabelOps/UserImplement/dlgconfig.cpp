/*
 * Builds and drives the label operations dialog around one Form canvas. The constructor sets up
 * the shared step dialog, the region list and the parameter edits, then parses the config string;
 * composed() writes the items that LabelRun::readSettings reads, with the same limits, so Apply's
 * preview on a copy of the label image shows what the step would do. Value picking goes through
 * the global gAreaVal and funcGetColor because the canvas takes a plain function pointer; the pick
 * toggle and the destructor keep gAreaVal from pointing at a label that is gone.
 */
#include "dlgconfig.h"

#include <QImage>
#include <QLabel>
#include <QTableWidget>

#include <cmath>
#include <cstring>
#include <vector>

#include "DlgStyle.h"
#include "StepDataHub.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "userimplement.h"
#include "viewform.h"

// Points at one dialog's label at a time; null while picking is off.
QLabel* gAreaVal = nullptr;

void funcGetColor(int nValue)
{
    // A report after picking was switched off is dropped.
    if (gAreaVal != nullptr)
        gAreaVal->setText(QString::asprintf("%d", nValue));
}

namespace
{
// The SrcPicType value used for every source this dialog looks up.
const int s_nGray8Kind = 1;
// Combo index of the fill from positions; equals TYPE_FLAG_AREA in the step's run.
const int s_nFillOperation = 2;
// Combo indexes run 0..10; a parsed type outside that falls back to 0.
const int s_nOperations = 11;

const char s_szNoInput[] = "未选择输入图像.";

int intOf(const QString& strText)
{
    // Text that is not a number reads as 0.
    return StepKit::toIntOr(strText.trimmed(), 0);
}

float accelerationOf(const QString& strText)
{
    const float f = StepKit::toFloatOr(strText.trimmed(), 0.0f);
    // NaN is mapped to 0 before the clamp; 1.7 becomes 1.0 and -2 becomes 0, the same as
    // readSettings.
    return std::isnan(f) ? 0.0f : qBound(0.0f, f, 1.0f);
}
} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    m_pcCanvas = new Form;

    // The Gray8 table only, no GPU option, one canvas; a refused OK keeps the
    // dialog open with an empty config string.
    Options stOptions;
    stOptions.bRgbTable = false;
    stOptions.bGpuOption = false;
    stOptions.eOk = OkVariant::KeepOpenAndEmpty;
    setUpCommon(stOptions, m_pcCanvas, nullptr);
    // The source kind is fixed to Gray8.
    m_nSrcPicType = s_nGray8Kind;

    setUpRegionList(m_pcCanvas);

    // Called directly because setCurrentIndex(0) on a combo already at 0 emits no
    // currentIndexChanged, so the slot would not set up the first operation's edits.
    showOperation(0);
    // Runs last, once the widgets exist; a restored index other than 0 emits currentIndexChanged,
    // whose slot shows that operation's edits.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // Cleared only if it still points at this dialog's label, so the pick callback cannot write to
    // a destroyed label.
    if (gAreaVal == ui->lblAreaVal)
        gAreaVal = nullptr;
}

void DlgConfig::parseConfigString()
{
    // An empty config string or no store leaves every widget at its default.
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;

    // The source is looked up, never created; an id the store does not hold
    // stays the source id.
    restoreInput(s_nGray8Kind, StepKit::intItemOr(s, "SrcPicID", -1));

    const int nType = StepKit::intItemOr(s, "Arithm", 0);
    // Example: Arithm 12 or -1 selects 0, erosion.
    ui->cmbArithm->setCurrentIndex(nType >= 0 && nType < s_nOperations ? nType : 0);

    QLineEdit* apcEdits[] = {ui->edtMinVal, ui->edtMaxVal, ui->edtSrcVal, ui->edtDstVal, ui->edtTimes, ui->edtAcc};
    const QStringList lstParams = StepKit::splitKeep(StepKit::item(s, "Param"), QLatin1Char(','));
    // Edits take the Param fields in the order composed() writes them (min, max, source, target,
    // times, acceleration); extra fields are ignored and a missing Param item leaves the edits as
    // they are.
    if (!StepKit::item(s, "Param").isEmpty())
        for (int i = 0; i < lstParams.size() && i < 6; ++i)
            apcEdits[i]->setText(lstParams.at(i));

    // setPos does not repaint; the update below does.
    m_pcCanvas->setPos(LabelRun::readPoints(StepKit::item(s, "Points")));
    restoreRegions(s);
    m_pcCanvas->update();
}

QString DlgConfig::composed() const
{
    // Same limits as readSettings: source "300" writes 255 and times "0" writes 1.
    const int nSource = qBound(0, intOf(ui->edtSrcVal->text()), 255);
    const int nTarget = qBound(0, intOf(ui->edtDstVal->text()), 255);
    const int nTimes = qMax(1, intOf(ui->edtTimes->text()));
    // %.1f keeps one decimal: 0.37 is written as 0.4, and 0.4 is what the step then reads.
    QString s = QString::asprintf("<SrcPicID>%d</SrcPicID><Arithm>%d</Arithm><Param>%d,%d,%d,%d,%d,%.1f</Param>",
                                  m_nSrcPicID, ui->cmbArithm->currentIndex(), intOf(ui->edtMinVal->text()),
                                  intOf(ui->edtMaxVal->text()), nSource, nTarget, nTimes,
                                  static_cast<double>(accelerationOf(ui->edtAcc->text())));
    const QList<QPoint> lstPos = m_pcCanvas->getPos();
    // Positions go out as "x,y;x,y", the form readPoints parses; with none the Points item is left
    // out.
    if (!lstPos.isEmpty())
    {
        QStringList lst;
        for (const QPoint& c : lstPos)
            lst << QString::asprintf("%d,%d", c.x(), c.y());
        s += QStringLiteral("<Points>") + lst.join(QLatin1Char(';')) + QStringLiteral("</Points>");
    }
    s += regionsItem();
    return s;
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return false;
    // Cleared first, so every refusal leaves an empty config string, as the KeepOpenAndEmpty
    // option expects.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QString::fromUtf8(s_szNoInput));
        return false;
    }
    m_strConfigString = composed();
    return true;
}

void DlgConfig::on_btnApply_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
    {
        warn(QString::fromUtf8(s_szNoInput));
        return;
    }
    // The store is only read; the preview works on a copy.
    ParamGray8* pcSrc = StepKit::findGray8(m_pcRAZ, m_nSrcPicID);
    if (pcSrc == nullptr)
    {
        warn(QStringLiteral("输入图像不存在."));
        return;
    }
    const int w = pcSrc->getWidth();
    const int h = pcSrc->getHeight();
    if (w < 1 || h < 1 || pcSrc->getGray8() == nullptr)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }

    // The edits as the step reads them.
    ui->edtSrcVal->setText(QString::asprintf("%d", qBound(0, intOf(ui->edtSrcVal->text()), 255)));
    ui->edtDstVal->setText(QString::asprintf("%d", qBound(0, intOf(ui->edtDstVal->text()), 255)));
    ui->edtTimes->setText(QString::asprintf("%d", qMax(1, intOf(ui->edtTimes->text()))));
    ui->edtAcc->setText(QString::asprintf("%.1f", static_cast<double>(accelerationOf(ui->edtAcc->text()))));

    // The step's operation on a copy, with the settings OK would write.
    std::vector<unsigned char> vCopy(pcSrc->getGray8(), pcSrc->getGray8() + static_cast<size_t>(w) * h);
    // composed() gives the settings OK would write, so the preview goes through the same
    // readSettings and runOn as the step's run.
    const QString strError =
        QString::fromLatin1(LabelRun::runOn(vCopy.data(), w, h, LabelRun::readSettings(composed())));
    if (!strError.isEmpty())
    {
        warn(strError);
        return;
    }
    // Rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes: a
    // 5-pixel row takes 8 bytes there.
    QImage cResult(w, h, QImage::Format_Indexed8);
    for (int y = 0; y < h; ++y)
        std::memcpy(cResult.scanLine(y), vCopy.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    showOnCanvas(m_pcCanvas, cResult);
}

void DlgConfig::showOperation(int nIndex)
{
    // By index: times for erosion, growth and both keep-shape operations, acceleration for the
    // keep-shape ones, sizes for the two removals, source for replace, and target for fill,
    // replace and blank removal.
    const bool bTimes = nIndex == 0 || nIndex == 1 || nIndex == 9 || nIndex == 10;
    const bool bSizes = nIndex == 6 || nIndex == 7;
    ui->edtTimes->setVisible(bTimes);
    ui->edtAcc->setVisible(nIndex == 9 || nIndex == 10);
    ui->edtMinVal->setVisible(bSizes);
    ui->edtMaxVal->setVisible(bSizes);
    ui->edtSrcVal->setVisible(nIndex == 3);
    ui->edtDstVal->setVisible(nIndex == 2 || nIndex == 3 || nIndex == 6);

    const bool bPositions = nIndex == s_nFillOperation;
    ui->btnAddPos->setEnabled(bPositions);
    ui->btnRemovePos->setEnabled(bPositions);
    ui->btnClearPos->setEnabled(bPositions);
    // Leaving the fill switches position mode off so clicks stop adding or removing positions, and
    // the button marks follow.
    if (!bPositions)
    {
        m_pcCanvas->nopPos();
        markPosMode();
    }
}

void DlgConfig::markPosMode()
{
    // The add button is marked in mode 1 and the remove button in mode -1; in mode 0 neither.
    DlgStyle::markActive(ui->btnAddPos, m_pcCanvas->posMode() == 1);
    DlgStyle::markActive(ui->btnRemovePos, m_pcCanvas->posMode() == -1);
}

void DlgConfig::on_cmbArithm_currentIndexChanged(int nIndex)
{
    showOperation(nIndex);
}

void DlgConfig::on_btnAddPos_clicked()
{
    m_pcCanvas->addPos();
    markPosMode();
}

void DlgConfig::on_btnRemovePos_clicked()
{
    m_pcCanvas->removePos();
    markPosMode();
}

void DlgConfig::on_btnClearPos_clicked()
{
    // Position mode stays as it was, so the marks need no update.
    m_pcCanvas->clearPos();
}

void DlgConfig::on_btnGetVal_clicked()
{
    m_bPicking = !m_bPicking;
    DlgStyle::markActive(ui->btnGetVal, m_bPicking);
    if (m_bPicking)
    {
        // The label is set before the callback is installed and cleared after it is removed, so
        // while picking is on a report always finds gAreaVal set.
        gAreaVal = ui->lblAreaVal;
        m_pcCanvas->setGetColorCallBack(funcGetColor);
    }
    else
    {
        m_pcCanvas->setGetColorCallBack(nullptr);
        gAreaVal = nullptr;
    }
}

