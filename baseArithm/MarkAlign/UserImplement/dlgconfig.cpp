/*
 * Builds the mark alignment dialog on StepDialog's common parts, moves the config string into the
 * widgets and back, and runs a trial alignment. The constructor makes both canvases before
 * setUpCommon and parses last. parseConfigString fills the mark widgets after the common opening,
 * and createConfigString appends markItems to that opening. on_btnMatch_clicked builds the same
 * items, reads them back through Arithm::readParams and aligns a copy of the input, so the trial
 * sees exactly what OK would write.
 */
#include "dlgconfig.h"

#include <QImage>
#include <QRect>
#include <QStringList>


#include "ArithmParam.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // The canvases exist before setUpCommon because it is handed them. The second argument marks
    // the result canvas, which ignores the mouse.
    m_pcCanvasSrc = new Form(nullptr, false);
    m_pcCanvasDst = new Form(nullptr, true);

    // Both picture tables and the GPU option; an output group; OK closes
    // whatever the checks found; the Gray8 page first.
    Options stOptions;
    stOptions.bOutputGroup = true;
    stOptions.eOk = OkVariant::AlwaysClose;
    stOptions.nStartTab = 1;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    // Parsing comes last, once the widgets and canvases exist.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::parseConfigString()
{
    // If the common opening does not parse, the mark widgets keep the form's defaults.
    if (!parseCommonOpening())
        return;
    const QString& s = m_strConfigString;
    // A new step shows the form's defaults (a dark mark, threshold 10).
    if (s.isEmpty())
        return;

    const int nMarks = StepKit::intItemOr(s, "ROINum", 0);
    // Two or more marks select the second entry, while 0, 1 or a non-number select one mark.
    // Rectangles are restored only up to that count, so ROINum 1 ignores any ROI2.
    ui->cmbPointNum->setCurrentIndex(nMarks >= 2 ? 1 : 0);
    QRect cROI;
    if (nMarks >= 1 && Form::readRect(StepKit::item(s, "ROI1"), cROI))
        m_pcCanvasSrc->setROI1(cROI);
    if (nMarks >= 2 && Form::readRect(StepKit::item(s, "ROI2"), cROI))
        m_pcCanvasSrc->setROI2(cROI);

    ui->chkUseCuda->setChecked(StepKit::intItemOr(s, "UseCUDA", 0) == 1);
    ui->chkScale->setChecked(StepKit::intItemOr(s, "Scale", 0) == 1);
    if (StepKit::intItemOr(s, "BlackObj", 0) == 1)
        ui->rbBlackObj->setChecked(true);
    else
        ui->rbWhiteObj->setChecked(true);
    // A value outside the items leaves none current (OK writes -1, the
    // step's mean centre).
    ui->cmbObjectPositionType->setCurrentIndex(StepKit::intItemOr(s, "ObjPosType", 0));
    // The threshold text is shown as stored. OK turns a non-number into 10.
    ui->edtThreshold->setText(StepKit::item(s, "Threshold"));

    const QStringList lstShift = StepKit::splitKeep(StepKit::item(s, "Transform"), QLatin1Char(','));
    // With fewer than three comma parts, the offset and angle fields keep their texts.
    if (lstShift.size() >= 3)
    {
        ui->edtOffX->setText(lstShift[0]);
        ui->edtOffY->setText(lstShift[1]);
        ui->edtAngle->setText(lstShift[2]);
    }
    m_pcCanvasSrc->update();
}

bool DlgConfig::createConfigString()
{
    bool bRefused = false;
    // When the opening stops without refusing, the result is still true.
    if (!createCommonOpening(bRefused))
        return !bRefused;
    QString strItems;
    if (!markItems(strItems))
    {
        // A refused rectangle empties the whole config string, the opening included.
        m_strConfigString.clear();
        return false;
    }
    m_strConfigString += strItems;
    return true;
}

bool DlgConfig::markItems(QString& strItems)
{
    const int nRects = m_pcCanvasSrc->getRectNum();
    // ROINum is written before the checks, so strItems holds it even on refusal.
    strItems = QString::asprintf("<ROINum>%d</ROINum>", nRects);
    if (nRects < 1)
    {
        warn(QString::fromUtf8("未定义ROI"));
        return false;
    }
    const QRect cROI1 = m_pcCanvasSrc->getROI1();
    if (!Form::usableRect(cROI1))
    {
        warn(QString::fromUtf8("未定义ROI1"));
        return false;
    }
    strItems += Form::rectItem("ROI1", cROI1);
    // Any count other than 1 needs a usable ROI2.
    if (nRects != 1)
    {
        const QRect cROI2 = m_pcCanvasSrc->getROI2();
        if (!Form::usableRect(cROI2))
        {
            warn(QString::fromUtf8("未定义ROI2"));
            return false;
        }
        strItems += Form::rectItem("ROI2", cROI2);
    }
    strItems += QString::asprintf("<UseCUDA>%d</UseCUDA><Scale>%d</Scale><BlackObj>%d</BlackObj>"
                                  "<ObjPosType>%d</ObjPosType>",
                                  ui->chkUseCuda->isChecked() ? 1 : 0, ui->chkScale->isChecked() ? 1 : 0,
                                  ui->rbBlackObj->isChecked() ? 1 : 0, ui->cmbObjectPositionType->currentIndex());
    // Non-number fields fall back to threshold 10, offsets 0 and angle 0.0. The angle keeps three
    // decimals, so "1.23456" is written as 1.235.
    strItems += QString::asprintf("<Threshold>%d</Threshold>", StepKit::toIntOr(ui->edtThreshold->text(), 10));
    strItems += QString::asprintf("<Transform>%d,%d,%.3f</Transform>", StepKit::toIntOr(ui->edtOffX->text(), 0),
                                  StepKit::toIntOr(ui->edtOffY->text(), 0),
                                  double(StepKit::toFloatOr(ui->edtAngle->text(), 0.0f)));
    return true;
}

void DlgConfig::on_cmbPointNum_currentIndexChanged(int nIndex)
{
    // A drawing mode that is on stays on.
    ui->btnDrawROI2->setEnabled(nIndex != 0);
    // Before the canvas exists, only the button is updated.
    if (m_pcCanvasSrc != nullptr)
        m_pcCanvasSrc->setRectNum(nIndex == 0 ? 1 : 2);
}

void DlgConfig::on_btnDrawROI1_clicked()
{
    m_pcCanvasSrc->toggleDrawing(1, ui->btnDrawROI1, ui->btnDrawROI2);
}

void DlgConfig::on_btnDrawROI2_clicked()
{
    m_pcCanvasSrc->toggleDrawing(2, ui->btnDrawROI1, ui->btnDrawROI2);
}

void DlgConfig::on_btnMatch_clicked()
{
    // Without a store or a chosen input, the result canvas is only repainted.
    if (!hasStore() || m_nSrcPicID < 0)
    {
        m_pcCanvasDst->update();
        return;
    }
    // The result canvas outlines the rectangles over the trial's picture.
    m_pcCanvasDst->setRectNum(m_pcCanvasSrc->getRectNum());
    m_pcCanvasDst->setROI1(m_pcCanvasSrc->getROI1());
    m_pcCanvasDst->setROI2(m_pcCanvasSrc->getROI2());

    // The settings as OK writes them and the step reads them.
    QString strItems;
    if (!markItems(strItems))
    {
        m_pcCanvasDst->update();
        return;
    }
    ArithmParam* pcParam = nullptr;
    if (!trialInput(pcParam))
        return;
    // Picture type 0 is the colour (DIB) input; any other type is aligned as Gray8.
    const bool bColour = m_nSrcPicType == 0;
    const Arithm::Params stParams = Arithm::readParams(strItems);
    if (!stParams.withinLimits())
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }
    // Only calls that take the GPU flag are checked, so a one-mark Gray8 trial runs even with the
    // flag set.
    if (trialRefusedForGpu(stParams.bUseCuda && stParams.usesGpuFlag(bColour)))
        return;

    // The step's alignment on a copy of the input.
    const QImage cResult = alignedCopy(pcParam, [&](unsigned char* puch, int w, int h) {
        // align's result is dropped. When no mark is found, the unchanged copy is shown.
        Arithm::align(puch, w, h, bColour, stParams);
    });
    // A null copy shows nothing and leaves the canvas as it was.
    if (cResult.isNull())
        return;
    showOnCanvas(m_pcCanvasDst, cResult);
}
