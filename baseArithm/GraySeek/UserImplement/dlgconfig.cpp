#include "dlgconfig.h"

#include <QStringList>

#include <vector>

#include "DlgText.h"
#include "SeekTables.h"
#include "StepDataHub.h"
#include "arithm.h"
#include "recognition.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{

const int s_nGray8Tab = 1;
const int s_nLevels = 6; // the items "0" to "5" of both search combos

QString element(const char* pchTag, const QString& strValue)
{
    const QString strTag = QLatin1String(pchTag);
    return QStringLiteral("<%1>%2</%1>").arg(strTag, strValue);
}

// A level 0..5 written in the config string; anything else keeps the combo.
void setLevel(QComboBox* pcCombo, const QString& strText)
{
    bool bOK = false;
    const int nLevel = StepKit::toInt(strText, &bOK);
    if (bOK && nLevel >= 0 && nLevel < s_nLevels)
        pcCombo->setCurrentIndex(nLevel);
}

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
    stOptions.nStartTab = s_nGray8Tab;
    setUpCommon(stOptions, m_pcCanvasSrc, nullptr);

    m_pTables.reset(new SeekTables(ui->tblTmpl, ui->tblROI, m_pcCanvasSrc, this));

    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    // The tables go before the canvas they point at.
    m_pTables.reset();
}

void DlgConfig::parseConfigString()
{
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;

    parseCommonOpening();

    // Only read: the value is neither created nor renamed here.
    m_nOutputID = StepKit::intItemOr(s, "Output", -1);
    ui->edtOutputName->setText(StepKit::item(s, "OutputName"));

    m_pTables->restoreTemplates(StepKit::item(s, "Templates"));
    m_pTables->restoreRegions(StepKit::item(s, "ROIs"));

    const QStringList lstParam = StepKit::item(s, "MatchParam").split(QLatin1Char(','));
    if (lstParam.size() >= 2)
    {
        setLevel(ui->cmbAccDeg, lstParam[0]);
        setLevel(ui->cmbErrDeg, lstParam[1]);
    }
    ui->edtSplit->setText(StepKit::item(s, "SplitStr"));
    ui->chkUseCuda->setChecked(StepKit::intItemOr(s, "UseCUDA", 0) == 1);
    m_pcCanvasSrc->update();
}

QString DlgConfig::itemsAfterInput(int nOutputID) const
{
    return element("Output", QString::number(nOutputID)) + element("OutputName", ui->edtOutputName->text()) +
           element("MatchParam",
                   QString::asprintf("%d,%d", ui->cmbAccDeg->currentIndex(), ui->cmbErrDeg->currentIndex())) +
           element("SplitStr", ui->edtSplit->text()) +
           element("UseCUDA", QString::number(ui->chkUseCuda->isChecked() ? 1 : 0)) +
           element("Templates", m_pTables->templatesText()) + element("ROIs", m_pTables->regionsText());
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return true;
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
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return !bRefused;

    // Every check passed: only now is a strings value made, when there is none.
    ParamStrings* pcOut = nullptr;
    if (m_nOutputID < 0)
        pcOut = m_pcRAZ->getParamStrings(-1);
    else
        pcOut = m_pcRAZ->requestParamStringsMap()->value(m_nOutputID, nullptr);
    if (pcOut != nullptr)
    {
        pcOut->setName(strName);
        m_nOutputID = pcOut->getID();
    }
    m_strConfigString += itemsAfterInput(m_nOutputID);
    return true;
}

void DlgConfig::on_btnAddTmpl_clicked()
{
    m_pTables->openTemplate();
}

void DlgConfig::on_btnMakeTmpl_clicked()
{
    if (hasStore())
        m_pTables->captureGray(m_pcRAZ, m_nSrcPicType, m_nSrcPicID);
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
    unsigned char* puchPic = nullptr;
    StepKit::SeekPicture stPicture;
    stPicture.bGray = m_nSrcPicType != 0;
    if (findPicture(m_nSrcPicType, m_nSrcPicID) == nullptr)
    {
        warn(QStringLiteral("输入图像不存在."));
        return;
    }
    if (!StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID, 1, puchPic, stPicture.nWidth, stPicture.nHeight))
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }
    if (!m_pTables->checkRegions() || !DlgText::checkSafe(this, ui->edtSplit->text()))
        return;
    const QList<Nivo::Templates::PicInfoPtr> lstTemplates = m_pTables->previewTemplates();

    // The config string OK would write (no value made for it), read as the run
    // reads it; the recognition works on a copy of the input's pixels.
    const QString strConfig = itemsAfterInput(m_nOutputID);
    const qint64 nBytes = stPicture.bGray ? qint64(stPicture.nWidth) * stPicture.nHeight
                                          : StepKit::dibStride(stPicture.nWidth) * stPicture.nHeight;
    const std::vector<unsigned char> vCopy(puchPic, puchPic + nBytes);
    stPicture.puchData = vCopy.data();

    StepKit::SeekOutcome stOutcome;
    if (!GraySeek::Arithm::recognise(stPicture, StepKit::readROIsItem(strConfig), lstTemplates,
                                     GraySeek::Arithm::readParam(strConfig), stOutcome))
    {
        warn(QStringLiteral("Not enough memory."));
        return;
    }
    ui->edtResult->setText(
        StepKit::recognitionText(m_pTables->identifiers(), stOutcome, StepKit::item(strConfig, "SplitStr")));
}
