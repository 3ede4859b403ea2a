/*
 * Holds two dialogs. DlgSaveFile edits the save-file step's config string: tagged items BasePath,
 * StringID, IsStringID, Separator, Identity, Format, Exg and Wnd, plus PicType and PicID when the
 * window combo box is on its last entry. DlgSelectPic picks that picture from the hub's colour or
 * gray tables. The constructor lists the hub's string values and reads the given string into the
 * form. OK rebuilds the string and accepts, Cancel empties it, and getConfigString is read after
 * the dialog closes.
 */
#include "dlgsavefile.h"

#include <QByteArray>

#include "ArithmParam.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "prompt.h"
#include "stepdialog.h"
#include "ui_dlgsavefile.h"
#include "ui_dlgselectpic.h"

namespace
{

// Returns the text between <Name> and </Name>; for example, for ...<Wnd>2</Wnd> and the name Wnd
// it returns 2.
QString item(const QString& strText, const char* pchName)
{
    const QString strName = QLatin1String(pchName);
    return GlobalFunction::getBody(strText, QLatin1Char('<') + strName + QLatin1Char('>'),
                                   QLatin1String("</") + strName + QLatin1Char('>'));
}

QString firstText(ParamStrings* pcStrings)
{
    if (pcStrings == nullptr || pcStrings->getStringNum() < 1)
        return QString();
    const int nLen = pcStrings->getStringLen(0);
    if (nLen <= 0)
        return QString();
    // The buffer has eight spare zero bytes, and getString is given one byte less than its size,
    // so the last byte stays a terminator.
    QByteArray baText(nLen + 8, '\0');
    const int nGot = pcStrings->getString(baText.data(), baText.size() - 1, 0);
    // The returned count is clamped to 0..size-1, so a negative or too-large count never reads
    // past the buffer; nLen 5 allows at most 12 bytes.
    return QString::fromUtf8(baText.constData(), qBound(0, nGot, baText.size() - 1));
}

// Typed text must not hold the brackets of the config string's items.
bool cutsConfig(const QString& strText)
{
    return strText.contains(QLatin1Char('<')) || strText.contains(QLatin1Char('>'));
}


} // namespace

DlgSaveFile::DlgSaveFile(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), ui(new Ui::DlgSaveFile), m_strConfigStr(strConfigStr), m_pcRAZ(pcRAZ)
{
    ui->setupUi(this);
    if (m_pcRAZ != nullptr)
    {
        const QMap<int, ParamStrings*>* pMap = m_pcRAZ->requestParamStringsMap();
        // Null values are skipped, so the table rows stay contiguous; the columns are name, id and
        // first text.
        int nRow = 0;
        for (auto it = pMap->constBegin(); it != pMap->constEnd(); ++it)
        {
            if (it.value() == nullptr)
                continue;
            ui->tblStrings->insertRow(nRow);
            ui->tblStrings->setItem(nRow, 0, new QTableWidgetItem(it.value()->getName()));
            ui->tblStrings->setItem(nRow, 1, new QTableWidgetItem(QString::asprintf("%d", it.key())));
            ui->tblStrings->setItem(nRow, 2, new QTableWidgetItem(firstText(it.value())));
            ++nRow;
        }
    }
    ui->tblStrings->resizeColumnToContents(0);
    ui->tblStrings->resizeColumnToContents(1);
    // The picture controls start hidden. When parseConfigString moves cmbWnd to its last entry,
    // on_cmbWnd_currentIndexChanged shows them again.
    ui->btnSelectPic->hide();
    ui->edtPicType->hide();
    ui->edtSelectedPicID->hide();
    parseConfigString();
}

DlgSaveFile::~DlgSaveFile()
{
    delete ui;
}

QString DlgSaveFile::getConfigString()
{
    return m_strConfigStr;
}

void DlgSaveFile::parseConfigString()
{
    const QString& s = m_strConfigStr;
    // An empty config leaves the form's defaults in place.
    if (s.isEmpty())
        return;
    ui->edtBasePath->setText(item(s, "BasePath"));
    ui->edtStringID->setText(item(s, "StringID"));
    // Missing items read as 0. IsStringID is checked for any value from 1 up, Exg only for exactly
    // 1, and the combo boxes go to index 0.
    ui->chkIsStringID->setChecked(item(s, "IsStringID").toInt() >= 1);
    ui->edtSeparator->setText(item(s, "Separator"));
    ui->cmbIdentity->setCurrentIndex(item(s, "Identity").toInt());
    ui->cmbFormat->setCurrentIndex(item(s, "Format").toInt());
    ui->cmbWnd->setCurrentIndex(item(s, "Wnd").toInt());
    ui->cbExchange->setChecked(item(s, "Exg").toInt() == 1);
    // The picture items are read only when the last window entry is chosen.
    if (ui->cmbWnd->currentIndex() == ui->cmbWnd->count() - 1)
    {
        ui->edtPicType->setText(item(s, "PicType"));
        ui->edtSelectedPicID->setText(item(s, "PicID"));
    }
}

void DlgSaveFile::on_cmbWnd_currentIndexChanged(int nIndex)
{
    const bool bPicture = nIndex == ui->cmbWnd->count() - 1;
    ui->btnSelectPic->setVisible(bPicture);
    ui->edtPicType->setVisible(bPicture);
    ui->edtSelectedPicID->setVisible(bPicture);
}

void DlgSaveFile::on_btnBrowser_clicked()
{
    const QString strDir = Prompt::directory(this, QStringLiteral("选取目录"));
    if (!strDir.isEmpty())
        ui->edtBasePath->setText(strDir);
}

void DlgSaveFile::on_btnSelectPic_clicked()
{
    DlgSelectPic cDlg(m_pcRAZ, nullptr);
    if (cDlg.exec() != QDialog::Accepted)
        return;
    // Type 0 is colour, and any other type is written as Gray.
    ui->edtPicType->setText(cDlg.getType() != 0 ? QStringLiteral("Gray") : QStringLiteral("RGB"));
    ui->edtSelectedPicID->setText(QString::asprintf("%d", cDlg.getID()));
}

bool DlgSaveFile::createConfigString()
{
    // On any refusal a message is shown and m_strConfigStr keeps its old value.
    const QString strBasePath = ui->edtBasePath->text();
    if (strBasePath.isEmpty())
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("未选中基本路径."), true);
        return false;
    }
    // A bracket in a typed text would cut the config string.
    if (cutsConfig(strBasePath) || cutsConfig(ui->edtStringID->text()) || cutsConfig(ui->edtSeparator->text()))
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("文本中不能包含 <、>、[|] 或 [:]"), true);
        return false;
    }
    // For example, base /data, other texts empty, both boxes unchecked, Identity 0, Format 1 and
    // Wnd 0 give
    // <BasePath>/data</BasePath><IsStringID>0</IsStringID><Identity>0</Identity><Format>1</Format><Exg>0</Exg><Wnd>0</Wnd>.
    QString s = QLatin1String("<BasePath>") + strBasePath + QLatin1String("</BasePath>");
    // Empty StringID and Separator texts are left out altogether.
    if (!ui->edtStringID->text().isEmpty())
        s += QLatin1String("<StringID>") + ui->edtStringID->text() + QLatin1String("</StringID>");
    s += ui->chkIsStringID->isChecked() ? QLatin1String("<IsStringID>1</IsStringID>")
                                        : QLatin1String("<IsStringID>0</IsStringID>");
    if (!ui->edtSeparator->text().isEmpty())
        s += QLatin1String("<Separator>") + ui->edtSeparator->text() + QLatin1String("</Separator>");
    s += QString::asprintf("<Identity>%d</Identity><Format>%d</Format>", ui->cmbIdentity->currentIndex(),
                           ui->cmbFormat->currentIndex());
    s += ui->cbExchange->isChecked() ? QLatin1String("<Exg>1</Exg>") : QLatin1String("<Exg>0</Exg>");
    s += QString::asprintf("<Wnd>%d</Wnd>", ui->cmbWnd->currentIndex());
    if (ui->cmbWnd->currentIndex() == ui->cmbWnd->count() - 1)
    {
        bool bOK = false;
        const int nID = ui->edtSelectedPicID->text().toInt(&bOK, 10);
        // DlgSelectPic accepts even with nothing selected and leaves -1, which arrives here as
        // text and is refused.
        if (!bOK || nID < 0)
        {
            Prompt::message(this, QStringLiteral("警告"), QStringLiteral("错误的图像ID."), true);
            return false;
        }
        s += QLatin1String("<PicType>") + ui->edtPicType->text() + QLatin1String("</PicType><PicID>") +
             ui->edtSelectedPicID->text() + QLatin1String("</PicID>");
    }
    m_strConfigStr = s;
    return true;
}

void DlgSaveFile::on_btnOK_clicked()
{
    if (createConfigString())
        accept();
}

void DlgSaveFile::on_btnCancel_clicked()
{
    m_strConfigStr.clear();
    reject();
}

DlgSelectPic::DlgSelectPic(StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), ui(new Ui::DlgSelectPic), m_nID(-1), m_nType(0), m_pcRAZ(pcRAZ)
{
    ui->setupUi(this);
    if (m_pcRAZ != nullptr)
    {
        fillParamTable(ui->tblRGB, m_pcRAZ->requestParamDIBMap(), m_mapDIBParamID, &m_mapDIBParamIDR);
        fillParamTable(ui->tblGray8, m_pcRAZ->requestParamGray8Map(), m_mapGray8ParamID, &m_mapGray8ParamIDR);
    }
}

DlgSelectPic::~DlgSelectPic()
{
    delete ui;
}

int DlgSelectPic::getID()
{
    return m_nID;
}

int DlgSelectPic::getType()
{
    return m_nType;
}

void DlgSelectPic::on_btnOK_clicked()
{
    // Without a hub, OK does nothing and the dialog stays open.
    if (m_pcRAZ == nullptr)
        return;
    // Tab 0 is the colour table; any other tab reads the gray one.
    m_nType = ui->tabDataType->currentIndex();
    QTableWidget* pcTable = m_nType == 0 ? ui->tblRGB : ui->tblGray8;
    const QList<QTableWidgetItem*> lstSelected = pcTable->selectedItems();
    if (!lstSelected.isEmpty())
    {
        // Only the first selected item's row counts, and its id is kept only while the hub still
        // has that picture.
        const int nRow = lstSelected.first()->row();
        const QMap<int, int>& mapID = m_nType == 0 ? m_mapDIBParamID : m_mapGray8ParamID;
        if (mapID.contains(nRow))
        {
            const int nID = mapID.value(nRow);
            const bool bFound = m_nType == 0 ? m_pcRAZ->requestParamDIBMap()->contains(nID)
                                             : m_pcRAZ->requestParamGray8Map()->contains(nID);
            if (bFound)
                m_nID = nID;
        }
    }
    if (m_nID < 0)
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("未选中图像"), true);
    // The dialog accepts even when nothing valid was chosen, leaving getID at -1 after the
    // message.
    accept();
}

void DlgSelectPic::on_btnCancel_clicked()
{
    // Cancel resets the id, so a caller reading getID sees -1.
    m_nID = -1;
    reject();
}
