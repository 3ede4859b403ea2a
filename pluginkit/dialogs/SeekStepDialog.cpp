/*
 * Shared logic for the pattern-recognition step dialogs: it reads the common items into the name
 * and separator fields and a SeekTables object, checks them on OK, and builds config strings and
 * preview input. setUpTables must run before parseSeekItems, createConfigString, previewInput or
 * showResult, because they dereference the tables and field pointers it fills. Only OK fetches the
 * strings value from the store; a preview works from previewConfig and a private copy of the input
 * pixels.
 */
#include "SeekStepDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include "DlgText.h"
#include "PictureCanvas.h"
#include "SeekTables.h"
#include "StepDataHub.h"
#include "stepkit.h"

SeekStepDialog::SeekStepDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent)
{
}

SeekStepDialog::~SeekStepDialog()
{
    // The tables go before the canvas they point at.
    m_pTables.reset();
}

void SeekStepDialog::setUpTables(PictureCanvas* pcCanvas)
{
    // The dialog is the tables' QObject parent but m_pTables owns them; the destructor's reset
    // deletes them first, and a deleted QObject leaves its parent's child list, so Qt does not
    // delete them a second time.
    m_pTables.reset(new SeekTables(findChild<QTableWidget*>(QStringLiteral("tblTmpl")),
                                   findChild<QTableWidget*>(QStringLiteral("tblROI")), pcCanvas, this));
    m_pcEdtName = findChild<QLineEdit*>(QStringLiteral("edtOutputName"));
    m_pcEdtSplit = findChild<QLineEdit*>(QStringLiteral("edtSplit"));
    m_pcEdtResult = findChild<QLineEdit*>(QStringLiteral("edtResult"));
}

void SeekStepDialog::parseSeekItems()
{
    const QString& s = m_strConfigString;
    m_nOutputID = StepKit::intItemOr(s, "Output", -1);
    m_pcEdtName->setText(StepKit::item(s, "OutputName"));
    m_pTables->restoreTemplates(StepKit::item(s, "Templates"));
    m_pTables->restoreRegions(StepKit::item(s, "ROIs"));
    m_pcEdtSplit->setText(StepKit::item(s, "SplitStr"));
    // The CUDA box is optional: when m_pcChkCuda is null, <UseCUDA> is not read.
    if (m_pcChkCuda != nullptr)
        m_pcChkCuda->setChecked(StepKit::intItemOr(s, "UseCUDA", 0) == 1);
}

QString SeekStepDialog::previewConfig() const
{
    // Uses m_nOutputID as read, so before OK it may be -1, and no strings value is fetched or
    // made.
    return StepKit::tagged("SrcPicType", m_nSrcPicType) + StepKit::tagged("SrcPicID", m_nSrcPicID) +
           itemsAfterInput(m_nOutputID);
}

bool SeekStepDialog::createConfigString()
{
    if (!hasStore())
        return true;
    // Cleared before the checks, so any refusal below leaves an empty config string.
    m_strConfigString.clear();
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选择输入图像."));
        return false;
    }
    const QString strName = m_pcEdtName->text();
    if (strName.isEmpty())
    {
        warn(QStringLiteral("未定义输出字符串名称."));
        return false;
    }
    if (!DlgText::checkSafe(this, strName) || !DlgText::checkSafe(this, m_pcEdtSplit->text()))
        return false;
    if (!m_pTables->checkTemplateRows() || !m_pTables->checkRegions() || !m_pTables->checkTemplateImages())
        return false;

    bool bRefused = false;
    // When the common opening fails, the answer is false only if it reported a refusal.
    if (!createCommonOpening(bRefused))
        return !bRefused;

    // Every check passed: only now is the strings value fetched (made when
    // the store lacks it, under a new id for none) and named, so that a later
    // step's dialog can offer it before the task has run.
    ParamStrings* pcOutput = m_pcRAZ->getParamStrings(m_nOutputID);
    pcOutput->setName(strName);
    // The store's id can differ from the one asked for; for example, -1 becomes a new automatic
    // id. It is kept for the written items and for later calls.
    m_nOutputID = pcOutput->getID();
    m_strConfigString += itemsAfterInput(m_nOutputID);
    return true;
}

bool SeekStepDialog::previewInput(StepKit::SeekPicture& stPicture, std::vector<unsigned char>& vCopy,
                                  QList<Nivo::Templates::PicInfoPtr>& lstTemplates)
{
    if (!hasStore() || m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选择输入图像."));
        return false;
    }
    if (!m_pTables->checkTemplateRows())
        return false;
    if (findPicture(m_nSrcPicType, m_nSrcPicID) == nullptr)
    {
        warn(QStringLiteral("输入图像不存在."));
        return false;
    }
    unsigned char* puchPic = nullptr;
    stPicture.bGray = m_nSrcPicType != 0;
    if (!StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID, 1, puchPic, stPicture.nWidth, stPicture.nHeight))
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return false;
    }
    if (!m_pTables->checkRegions() || !DlgText::checkSafe(this, m_pcEdtSplit->text()))
        return false;
    // The product is taken in 64 bits. Gray pictures are width times height bytes; colour ones use
    // dibStride bytes per row.
    const qint64 nBytes = stPicture.bGray ? qint64(stPicture.nWidth) * stPicture.nHeight
                                          : StepKit::dibStride(stPicture.nWidth) * stPicture.nHeight;
    // The preview gets its own copy, so stPicture.puchData points into vCopy and stays valid only
    // while vCopy is alive and unresized.
    vCopy.assign(puchPic, puchPic + nBytes);
    stPicture.puchData = vCopy.data();
    lstTemplates = m_pTables->previewTemplates();
    return true;
}

void SeekStepDialog::showResult(const QString& strConfig, const StepKit::SeekOutcome& stOutcome)
{
    QStringList lstIDs;
    // Identifiers come from the config string, not the table, so the text matches what a run of
    // that string would write.
    for (const StepKit::TemplateEntry& st : StepKit::readTemplatesItem(strConfig))
        lstIDs.append(st.strID);
    m_pcEdtResult->setText(StepKit::recognitionText(lstIDs, stOutcome, StepKit::item(strConfig, "SplitStr")));
}

void SeekStepDialog::on_btnAddTmpl_clicked()
{
    m_pTables->openTemplate();
}

void SeekStepDialog::on_btnDelTmpl_clicked()
{
    m_pTables->deleteSelectedTemplate();
}

void SeekStepDialog::on_btnClearTmpl_clicked()
{
    m_pTables->clearTemplates();
}

void SeekStepDialog::on_btnAddROI_clicked()
{
    m_pTables->addRegion();
}

void SeekStepDialog::on_btnDeleteROI_clicked()
{
    m_pTables->deleteSelectedRegion();
}

void SeekStepDialog::on_btnMoveUpROI_clicked()
{
    m_pTables->moveRegionUp();
}

#include "moc_SeekStepDialog.cpp"
