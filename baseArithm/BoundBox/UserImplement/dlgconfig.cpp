#include "dlgconfig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "ArithmParam.h"
#include "DlgStyle.h"
#include "DlgText.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{
// The label the pick mode writes to: the open dialog's lblAreaVal (the frame
// shows one dialog at a time); cleared with the label.
QPointer<QLabel> gAreaVal;
} // namespace

void funcGetColor(int nValue)
{
    if (gAreaVal)
        gAreaVal->setText(QString::number(nValue));
}

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    m_pcCanvasSrc = new Form;

    // A Gray8 input named by its id alone, one canvas, no GPU option, no
    // output group; a refused OK keeps the dialog open.
    Options stOptions;
    stOptions.bKindItem = false;
    stOptions.bGpuOption = false;
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    // The input (an id that is missing or no number is none), shown.
    parseCommonOpening();
    const QString& s = m_strConfigString;

    m_nAreaID = StepKit::intItemOr(s, "AreaID", -1);
    ui->edtOutName->setText(StepKit::item(s, "AreaName"));

    // The region as the run reads it: a missing item or one that is no
    // number means the non-zero pixels.
    if (Arithm::readDstVal(s) < 0)
        ui->rbNonZero->setChecked(true);
    else
        ui->rbDestVal->setChecked(true);
    if (!StepKit::item(s, "DstVal").isEmpty())
        ui->edtDstVal->setText(StepKit::item(s, "DstVal"));
    m_pcCanvasSrc->update();
}

int DlgConfig::regionValue() const
{
    return ui->rbDestVal->isChecked() ? StepKit::toIntOr(ui->edtDstVal->text(), 0) : -1;
}

bool DlgConfig::outputNamed()
{
    if (ui->edtOutName->text().isEmpty())
    {
        warn(QStringLiteral("未定义输出名称"));
        return false;
    }
    return DlgText::checkSafe(this, ui->edtOutName->text());
}

bool DlgConfig::createConfigString()
{
    // Without a store the dialog stays open without a word.
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return false;
    if (!outputNamed())
    {
        m_strConfigString.clear();
        return false;
    }

    // Every check passed: the result is made (and named) the first time; the
    // run names it from then on.
    const QString strName = ui->edtOutName->text();
    if (m_nAreaID < 0)
    {
        ParamDoubles* pcArea = m_pcRAZ->getParamDoubles(-1);
        pcArea->setName(strName);
        m_nAreaID = pcArea->getID();
    }
    m_strConfigString += StepKit::tagged("AreaID", m_nAreaID) + StepKit::tagged("AreaName", strName) +
                         StepKit::tagged("DstVal", regionValue());
    return true;
}

void DlgConfig::on_btnPreview_clicked()
{
    if (!hasStore() || m_nSrcPicID < 0)
        return;
    ArithmParam* pcParam = nullptr;
    const bool bUsable = trialInput(pcParam);
    if (pcParam != nullptr)
    {
        m_nSrcWidth = static_cast<ParamGray8*>(pcParam)->getWidth();
        m_nSrcHeight = static_cast<ParamGray8*>(pcParam)->getHeight();
    }
    if (!bUsable)
    {
        m_pcCanvasSrc->update();
        return;
    }
    // A picture the run refuses is refused here with the run's text.
    if (m_nSrcWidth > StepKit::gnMaxShortSide || m_nSrcHeight > StepKit::gnMaxShortSide)
    {
        warn(QString::fromLatin1(StepKit::gszErrInputPicture));
        return;
    }
    Arithm::Box stBox;
    if (!Arithm::boundBox(static_cast<ParamGray8*>(pcParam)->getGray8(), m_nSrcWidth, m_nSrcHeight,
                          Arithm::readDstVal(StepKit::tagged("DstVal", regionValue())), stBox))
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    m_pcCanvasSrc->setRect(stBox.fCX, stBox.fCY, stBox.fWidth, stBox.fHeight, stBox.fAngle);
    m_pcCanvasSrc->update();
}

void DlgConfig::on_btnGetVal_clicked()
{
    m_bGetValMode = !m_bGetValMode;
    DlgStyle::markActive(ui->btnGetVal, m_bGetValMode, DlgStyle::gnPickButtonGap);
    if (m_bGetValMode)
    {
        gAreaVal = ui->lblAreaVal;
        m_pcCanvasSrc->setGetColorCallBack(funcGetColor);
    }
    else
        m_pcCanvasSrc->setGetColorCallBack(nullptr);
}
