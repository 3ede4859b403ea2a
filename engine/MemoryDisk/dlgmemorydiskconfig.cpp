/*
 * Edits the memory-disk step's config string, which holds three tagged items: the disk number, the
 * input picture's id and its kind, RGB or Gray8. The constructor fills one table per kind from the
 * data hub and preselects whatever the given string names. A double-click on a row chooses that
 * picture. OK writes a new string and ends with 1, while Cancel empties it and ends with 0.
 * getConfigString is read after the dialog closes, and an empty result stands for cancel.
 */
#include "dlgmemorydiskconfig.h"

#include "ArithmParam.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "prompt.h"
#include "stepdialog.h"
#include "ui_dlgmemorydiskconfig.h"


DlgMemoryDiskConfig::DlgMemoryDiskConfig(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), ui(new Ui::DlgMemoryDiskConfig),
      m_strConfigStr(strConfigStr), m_pcRAZ(pcRAZ), m_nInputDataID(0)
{
    ui->setupUi(this);
    setFixedSize(300, 460);
    if (m_pcRAZ != nullptr)
    {
        // fillParamTable records the picture id shown in each table row, and the double-click
        // handlers look rows up in these maps.
        fillParamTable(ui->tblRGB, m_pcRAZ->requestParamDIBMap(), m_mapDIBParamID);
        fillParamTable(ui->tblGray8, m_pcRAZ->requestParamGray8Map(), m_mapGray8ParamID);
    }
    const QString strDisk = GlobalFunction::getBody(strConfigStr, "<MemDisk>", "</MemDisk>");
    const QString strID = GlobalFunction::getBody(strConfigStr, "<InputID>", "</InputID>");
    const QString strType = GlobalFunction::getBody(strConfigStr, "<InputType>", "</InputType>");
    bool bOK = false;
    const int nDisk = strDisk.toInt(&bOK, 10);
    // A disk outside 0..5, or one that is not a number, leaves the combo box at its default.
    if (bOK && nDisk >= 0 && nDisk <= 5)
        ui->cmbMemDisk->setCurrentIndex(nDisk);
    if (!strID.isEmpty())
    {
        const int nID = strID.toInt(&bOK, 10);
        // A non-numeric id keeps 0, which OK later treats as nothing chosen.
        if (bOK)
            m_nInputDataID = nID;
        if (m_pcRAZ != nullptr && strType == QLatin1String("RGB"))
        {
            ParamDIB* pcDIB = m_pcRAZ->requestParamDIBMap()->value(m_nInputDataID, nullptr);
            if (pcDIB != nullptr)
                ui->edtName->setText(pcDIB->getName());
        }
        else if (m_pcRAZ != nullptr && strType == QLatin1String("Gray8"))
        {
            ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->value(m_nInputDataID, nullptr);
            if (pcGray != nullptr)
                ui->edtName->setText(pcGray->getName());
        }
        // The kind is shown and kept even when no picture with that id exists any more; the name
        // then stays blank.
        ui->edtType->setText(strType);
        m_strDataType = strType;
    }
}

DlgMemoryDiskConfig::~DlgMemoryDiskConfig()
{
    delete ui;
}

QString DlgMemoryDiskConfig::getConfigString()
{
    return m_strConfigStr;
}

void DlgMemoryDiskConfig::on_tblRGB_doubleClicked(const QModelIndex& cIndex)
{
    // A row missing from the map, or a missing hub, leaves the current choice unchanged.
    if (!m_mapDIBParamID.contains(cIndex.row()) || m_pcRAZ == nullptr)
        return;
    m_nInputDataID = m_mapDIBParamID.value(cIndex.row());
    ParamDIB* pcDIB = m_pcRAZ->requestParamDIBMap()->value(m_nInputDataID, nullptr);
    ui->edtName->setText(pcDIB != nullptr ? pcDIB->getName() : QString());
    ui->edtType->setText(QStringLiteral("RGB"));
    m_strDataType = QStringLiteral("RGB");
}

void DlgMemoryDiskConfig::on_tblGray8_doubleClicked(const QModelIndex& cIndex)
{
    if (!m_mapGray8ParamID.contains(cIndex.row()) || m_pcRAZ == nullptr)
        return;
    m_nInputDataID = m_mapGray8ParamID.value(cIndex.row());
    ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->value(m_nInputDataID, nullptr);
    ui->edtName->setText(pcGray != nullptr ? pcGray->getName() : QString());
    ui->edtType->setText(QStringLiteral("Gray8"));
    m_strDataType = QStringLiteral("Gray8");
}

void DlgMemoryDiskConfig::on_btnOK_clicked()
{
    if (m_nInputDataID < 1)
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("未选择输入变量."));
        return;
    }
    // For disk 2, id 7 and kind RGB this yields
    // <MemDisk>2</MemDisk><InputID>7</InputID><InputType>RGB</InputType>.
    m_strConfigStr = QLatin1String("<MemDisk>") + QString::number(ui->cmbMemDisk->currentIndex()) +
                     QLatin1String("</MemDisk><InputID>") + QString::number(m_nInputDataID) +
                     QLatin1String("</InputID><InputType>") + m_strDataType + QLatin1String("</InputType>");
    done(1);
}

void DlgMemoryDiskConfig::on_btnCancel_clicked()
{
    m_strConfigStr.clear();
    done(0);
}
