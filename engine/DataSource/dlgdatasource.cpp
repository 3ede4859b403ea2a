/*
 * Edits a task's data-source config string and builds the DataSourceInstance it describes. The
 * constructor fills the list of kinds from the registry's map and unpacks an existing string into
 * the fields. The Setting button creates a fresh instance of the chosen kind and runs that kind's
 * own dialog, which yields the sub-config text. OK packs everything into a new tagged string and
 * marks the instance as handed out. Until OK succeeds the dialog owns the instance, and reject or
 * the destructor frees it.
 */
#include "dlgdatasource.h"

#include "ArithmParam.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "prompt.h"
#include "ui_dlgdatasource.h"

namespace
{
// Text typed into a config string must not hold its tag brackets.
bool cutsConfig(const QString& strText)
{
    return strText.contains(QLatin1Char('<')) || strText.contains(QLatin1Char('>'));
}
} // namespace

DlgDataSource::DlgDataSource(QMap<QString, DataSource::DataSourceInfo*>* pmapDSI, StepDataHub* pcRAZ,
                             QString strConfigString, QWidget* parent)
    : QDialog(parent), ui(new Ui::DlgDataSource), m_nDataID(-1), m_pcDSI(nullptr),
      m_strConfigString(strConfigString), m_pcRAZ(pcRAZ), m_pmapDataSourceInfo(pmapDSI), m_bAccepted(false)
{
    ui->setupUi(this);
    if (m_pmapDataSourceInfo != nullptr)
    {
        for (auto it = m_pmapDataSourceInfo->constBegin(); it != m_pmapDataSourceInfo->constEnd(); ++it)
            ui->lbSourceNames->addItem(it.key());
    }
    // With no DSName tag the rest of the string is ignored, so name, description, ID and type stay
    // at their defaults.
    const QString strDSName = GlobalFunction::getBody(strConfigString, "<DSName>", "</DSName>");
    if (strDSName.isEmpty())
        return;
    for (int i = 0; i < ui->lbSourceNames->count(); ++i)
    {
        if (ui->lbSourceNames->item(i)->text() == strDSName)
            ui->lbSourceNames->setCurrentRow(i);
    }
    m_strSubConfigString = GlobalFunction::getBody(strConfigString, "<Config>", "</Config>");
    ui->edtName->setText(GlobalFunction::getBody(strConfigString, "<OutputName>", "</OutputName>"));
    ui->edtDescribe->setText(GlobalFunction::getBody(strConfigString, "<OutputDescribe>", "</OutputDescribe>"));
    // A missing or non-numeric OutputID leaves m_nDataID at -1.
    const QString strID = GlobalFunction::getBody(strConfigString, "<OutputID>", "</OutputID>");
    bool bOK = false;
    const int nID = strID.toInt(&bOK, 10);
    if (!strID.isEmpty() && bOK)
        m_nDataID = nID;
    const QString strType = GlobalFunction::getBody(strConfigString, "<OutputType>", "</OutputType>");
    // Any type other than "Gray8", including an empty one, selects the first entry of the combo
    // box.
    ui->cbDataType->setCurrentIndex(strType == QLatin1String("Gray8") ? 1 : 0);
}

DlgDataSource::~DlgDataSource()
{
    // An instance not handed out (the dialog was never confirmed) goes with it.
    if (!m_bAccepted)
        delete m_pcDSI;
    delete ui;
}

QString DlgDataSource::getConfigString()
{
    return m_strConfigString;
}

DataSource::DataSourceInstance* DlgDataSource::getDataSourceInstance()
{
    return m_bAccepted ? m_pcDSI : nullptr;
}

void DlgDataSource::on_btnSetting_clicked()
{
    QListWidgetItem* pcRow = ui->lbSourceNames->currentItem();
    // With no selected kind the button does nothing, so edtSelectedSource keeps the last kind that
    // was set up.
    if (pcRow == nullptr || !pcRow->isSelected())
        return;
    // The registry needs the DSName tag to pick the kind, followed by the sub-config the kind last
    // accepted.
    const QString strText = QLatin1String("<DSName>") + pcRow->text() + QLatin1String("</DSName>") + m_strSubConfigString;
    DataSource::DataSourceInstance* pcNew =
        DataSource::getInstance()->createDataSourceFromConfigString(m_pcRAZ, strText);
    if (pcNew == nullptr)
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("创建数据源实例失败."));
        return;
    }
    // Any earlier instance is replaced, even one of another kind, so only the last kind configured
    // reaches OK.
    delete m_pcDSI;
    m_pcDSI = pcNew;
    m_pcDSI->setConfigString(m_strSubConfigString);
    // The dialog is disabled while the kind's own window runs so the user cannot press OK or
    // Setting in between.
    setEnabled(false);
    m_pcDSI->showConfigWindow();
    setEnabled(true);
    const QString strAnswer = m_pcDSI->getConfigString();
    if (!strAnswer.isEmpty())
        m_strSubConfigString = strAnswer;
    else
        // A cancelled kind dialog: the instance keeps the text it had.
        m_pcDSI->setConfigString(m_strSubConfigString);
    // The kind name shown here, not the list selection, is what OK writes into DSName.
    ui->edtSelectedSource->setText(pcRow->text());
}

void DlgDataSource::on_btnOK_clicked()
{
    const QString strName = ui->edtName->text();
    const QString strDescribe = ui->edtDescribe->text();
    if (strName.isEmpty())
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("数据名称不能为空"));
        return;
    }
    // Both texts are embedded between tags in the config string, so a '<' or '>' in them would
    // break later parsing.
    if (cutsConfig(strName) || cutsConfig(strDescribe))
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("文本中不能包含 <、>、[|] 或 [:]"));
        return;
    }
    if (m_pcDSI == nullptr)
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("无数据源"));
        return;
    }
    const QString strKind = ui->edtSelectedSource->text();
    const QString strType = ui->cbDataType->currentText();
    QString strConfig = QLatin1String("<DSName>") + strKind + QLatin1String("</DSName><OutputName>") + strName +
                        QLatin1String("</OutputName><OutputDescribe>") + strDescribe +
                        QLatin1String("</OutputDescribe><OutputType>") + strType + QLatin1String("</OutputType>");
    m_pcDSI->setDataType(strType);
    m_pcDSI->setNameAndDescribe(strName, strDescribe);
    // The ID comes from the store's value of the chosen type with the ID read from the old string;
    // when that yields a value its own ID is used, otherwise m_nDataID stays, which is -1 for a
    // new source.
    ArithmParam* pcParam = nullptr;
    if (strType == QLatin1String("RGB"))
        pcParam = m_pcRAZ->getParamDIB(m_nDataID);
    else if (strType == QLatin1String("Gray8"))
        pcParam = m_pcRAZ->getParamGray8(m_nDataID);
    else if (strType == QLatin1String("Gray16"))
        pcParam = m_pcRAZ->getParamGray16(m_nDataID);
    const int nID = pcParam != nullptr ? pcParam->getID() : m_nDataID;
    m_pcDSI->setDataID(nID);
    // The finished string has the order DSName, OutputName, OutputDescribe, OutputType, OutputID,
    // Config; the constructor reads each tag by name.
    strConfig += QLatin1String("<OutputID>") + QString::asprintf("%d", nID) + QLatin1String("</OutputID><Config>") +
                 m_strSubConfigString + QLatin1String("</Config>");
    m_strConfigString = strConfig;
    // Set before accept() so that getDataSourceInstance returns the instance and the destructor
    // leaves it alone.
    m_bAccepted = true;
    accept();
}

void DlgDataSource::on_btnCancel_clicked()
{
    reject();
}

void DlgDataSource::reject()
{
    // Qt also routes Escape and the window's close button through reject(), so every way of
    // closing without OK frees the instance here.
    delete m_pcDSI;
    m_pcDSI = nullptr;
    QDialog::reject();
}
