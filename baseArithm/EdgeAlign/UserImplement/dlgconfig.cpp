/*
 * Configuration dialog of the border alignment step. The constructor builds both canvases on the
 * shared dialog base, then parseConfigString fills the rectangle and fields from the config
 * string. createConfigString writes them back through settingItems, which the trial also uses, so
 * a trial and OK read the same items. The trial aligns a copy of the input with Arithm, shows the
 * result on the second canvas and copies the edge points to the first.
 */
#include "dlgconfig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "DlgStyle.h"
#include "ScanFields.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "dsttarget.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

// A rectangle "x,y,w,h" of the config string whose far corner stays in the
// int range (QRect keeps its inclusive corners as ints).
bool rectOf(const QStringList& lst, QRect& cROI)
{
    const qint64 x = StepKit::toIntOr(lst.at(0), 0);
    const qint64 y = StepKit::toIntOr(lst.at(1), 0);
    const qint64 w = StepKit::toIntOr(lst.at(2), 0);
    const qint64 h = StepKit::toIntOr(lst.at(3), 0);
    const qint64 nMax = std::numeric_limits<int>::max();
    const qint64 nMin = std::numeric_limits<int>::min();
    // x + w - 1 is the inclusive far corner. Being 64 bits, it is checked before the cast: x
    // 2147483600 with w 100 fails, and the rectangle is not set.
    if (x + w - 1 > nMax || y + h - 1 > nMax || x + w - 1 < nMin || y + h - 1 < nMin)
        return false;
    cROI = QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    return true;
}

// A number of degrees; not a number, or not finite: 0.
float degreesOf(const QString& strText)
{
    const float f = StepKit::toFloatOr(strText, 0.0f);
    // Infinities and NaN become 0, so no such angle reaches the canvas or the config string.
    return std::isfinite(f) ? f : 0.0f;
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui::DlgConfig)
{
    ui->setupUi(this);

    m_pcCanvasSrc = new Form;
    m_pcCanvasDst = new Form;
    // Both picture tables and the GPU option; an output group; OK closes
    // whatever the checks found.
    Options stOptions;
    stOptions.bOutputGroup = true;
    stOptions.eOk = OkVariant::AlwaysClose;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    // Parsing comes after setUpCommon, which the widgets it fills need.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // The canvases and their scroll areas go with the base.
    delete ui;
}

void DlgConfig::parseConfigString()
{
    // An empty string or an opening that fails to parse leaves every widget at its default.
    if (m_strConfigString.isEmpty() || !parseCommonOpening())
        return;
    const QString& s = m_strConfigString;

    const QStringList lstROI = StepKit::splitKeep(StepKit::item(s, "ROI"), QLatin1Char(','));
    QRect cROI;
    // The rectangle is set only with all five fields and a corner inside the int range.
    if (lstROI.size() >= 5 && rectOf(lstROI, cROI))
        m_pcCanvasSrc->setROI(cROI, degreesOf(lstROI.at(4)));

    ui->chkUseCuda->setChecked(StepKit::intItemOr(s, "UseCUDA", 0) == 1);

    ScanFields::read(this, m_pcCanvasSrc, s);

    const QStringList lstShift = StepKit::splitKeep(StepKit::item(s, "Transform"), QLatin1Char(','));
    // The three transform texts go into their fields as written; they are turned into numbers only
    // when written back or tried.
    if (lstShift.size() >= 3)
    {
        ui->edtOffX->setText(lstShift.at(0));
        ui->edtOffY->setText(lstShift.at(1));
        ui->edtAngle->setText(lstShift.at(2));
    }
}

bool DlgConfig::createConfigString()
{
    // Without a store the config string stays as it was.
    if (!hasStore())
        return true;
    bool bRefused = false;
    // The opening holds the input and output choice; when it fails, no settings follow.
    if (!createCommonOpening(bRefused))
        return false;
    QRect cROI;
    if (!m_pcCanvasSrc->getROI(cROI) || cROI.width() < 1 || cROI.height() < 1)
    {
        // The string is cleared so that no opening without its settings is kept.
        m_strConfigString.clear();
        warn(QString::fromUtf8("未定义ROI"));
        return false;
    }
    m_strConfigString += settingItems(cROI);
    return true;
}

QString DlgConfig::settingItems(const QRect& cROI) const
{
    // The turn is kept to 2 decimals and the target angle to 3; offset fields that are no number
    // are written as 0.
    QString s = QString::asprintf("<ROI>%d,%d,%d,%d,%.2f</ROI>", cROI.x(), cROI.y(), cROI.width(), cROI.height(),
                                  static_cast<double>(m_pcCanvasSrc->getROIRotate()));
    s += QString::asprintf("<UseCUDA>%d</UseCUDA>", ui->chkUseCuda->isChecked() ? 1 : 0);
    s += QString::asprintf("<SegInfo>%d,%d</SegInfo>", m_pcCanvasSrc->getGroupNum(),
                           m_pcCanvasSrc->getDetectLineNumPerGroup());
    s += QString::asprintf("<Threshold>%d</Threshold>", threshold());
    s += QString::asprintf("<DarkToBright>%d</DarkToBright>", polarity());
    s += QString::asprintf("<DenoiseWidth>%d</DenoiseWidth>", denoiseWidth(cROI));
    s += QString::asprintf("<Transform>%d,%d,%.3f</Transform>", StepKit::toIntOr(ui->edtOffX->text(), 0),
                           StepKit::toIntOr(ui->edtOffY->text(), 0),
                           static_cast<double>(degreesOf(ui->edtAngle->text())));
    return s;
}

int DlgConfig::denoiseWidth(const QRect& cROI) const
{
    int n = StepKit::toIntOr(ui->edtDenoiseWidth->text(), 0);
    if (n < 1)
        n = 1;
    // The cap can undo the minimum: a rectangle 1 pixel wide gives 0, while width 50 and a field
    // of 40 give 25.
    if (n > cROI.width() / 2)
        n = cROI.width() / 2;
    return n;
}

int DlgConfig::threshold() const
{
    return ScanFields::threshold(this);
}

int DlgConfig::polarity() const
{
    return ScanFields::polarity(this);
}

void DlgConfig::repaintCanvases()
{
    m_pcCanvasSrc->update();
    m_pcCanvasDst->update();
}

void DlgConfig::on_btnDrawROI_clicked()
{
    // Each click flips drawing mode.
    m_bDrawROI = !m_bDrawROI;
    DlgStyle::markActive(ui->btnDrawROI, m_bDrawROI);
    // A rectangle already drawn stays.
    m_pcCanvasSrc->setDrawingROI(m_bDrawROI);
}

void DlgConfig::on_btnSetROIInfo_clicked()
{
    ScanFields::applyCounts(this, m_pcCanvasSrc);
}

void DlgConfig::on_btnMatch_clicked()
{
    // Without a store or a chosen input there is nothing to try, so the canvases are only
    // repainted.
    if (!hasStore() || m_nSrcPicID < 0)
    {
        repaintCanvases();
        return;
    }
    QRect cROI;
    if (!m_pcCanvasSrc->getROI(cROI))
    {
        warn(QString::fromUtf8("未定义ROI"));
        return;
    }

    // The settings as the trial takes them go back into their fields, so that
    // OK writes what the trial ran.
    ui->edtThreshold->setText(QString::asprintf("%d", std::min(255, std::max(1, threshold()))));
    ui->edtAngle->setText(QString::asprintf("%.2f", static_cast<double>(degreesOf(ui->edtAngle->text()))));
    ui->edtDenoiseWidth->setText(QString::asprintf("%d", denoiseWidth(cROI)));
    ui->edtOffX->setText(QString::asprintf("%d", StepKit::toIntOr(ui->edtOffX->text(), 0)));
    ui->edtOffY->setText(QString::asprintf("%d", StepKit::toIntOr(ui->edtOffY->text(), 0)));

    ArithmParam* pcParam = nullptr;
    if (!trialInput(pcParam))
        return;
    if (trialRefusedForGpu(ui->chkUseCuda->isChecked()))
        return;

    // The step's own reader and core on a copy of the input: the config string
    // as OK writes it, aligned in place.
    const QString strConfig =
        QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID><DstType>0</DstType>", m_nSrcPicType,
                          m_nSrcPicID) +
        settingItems(cROI);
    const Arithm::Params stParams = Arithm::readParams(strConfig);
    // Sizes are checked before any copy or buffer is made.
    if (!stParams.withinLimits())
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }
    const StepKit::StorePicture stInput = StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID);
    if (!stInput.hasPixels())
        return;
    const int nWidth = stInput.width();
    const int nHeight = stInput.height();
    // The stored picture is copied, so the trial never changes it.
    std::vector<unsigned char> vPixels(stInput.pixels(), stInput.pixels() + stInput.bytes());

    // The larger count keeps align from writing past the buffer and the copy to the canvas from
    // reading past it.
    const int nPairs = std::max(m_pcCanvasSrc->pointPairs(), stParams.scanLines());
    Arithm::PointBuffer cPoints(nPairs);
    if (cPoints.data() == nullptr)
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    // Every pair starts at -1, which stays wherever align writes no point.
    std::fill(cPoints.data(), cPoints.data() + 2 * static_cast<qint64>(nPairs), -1.0f);
    // The result is not checked: when no border is found the copy is shown unaligned.
    Arithm::align(vPixels.data(), nWidth, nHeight, stInput.isColour(), stParams, cPoints.data());
    // Only as many pairs as the canvas holds are copied into its buffer.
    std::copy(cPoints.data(), cPoints.data() + 2 * static_cast<qint64>(m_pcCanvasSrc->pointPairs()),
              m_pcCanvasSrc->getVertsBuff());

    QImage cResult;
    if (stInput.isColour())
    {
        // Blue, green, red as stored: the canvas exchanges red and blue.
        cResult = QImage(nWidth, nHeight, QImage::Format_RGB888);
        const qint64 nStride = StepKit::dibStride(nWidth);
        // DIB rows are stride bytes apart; only 3 x width bytes of each are copied.
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(cResult.scanLine(y), vPixels.data() + y * nStride, static_cast<size_t>(3 * nWidth));
    }
    else
    {
        cResult = QImage(nWidth, nHeight, QImage::Format_Indexed8);
        // Gray8 rows are packed, width bytes each.
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(cResult.scanLine(y), vPixels.data() + static_cast<qint64>(y) * nWidth,
                        static_cast<size_t>(nWidth));
    }
    showOnCanvas(m_pcCanvasDst, cResult);
    repaintCanvases();
}
