/*
 * Sets up the single-region form, reads an existing config string back into the controls, and
 * builds a new one on OK. The operation combo drives the rest: new hides the region button and
 * disables the source, copy needs a source, and crop needs a source and a usable region.
 * createConfigString runs every check before it asks the store for a new output, so a refused OK
 * creates no value.
 */
#include "dlgconfig.h"

#include "StepDataHub.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace
{
enum OPType
{
    // The values are both the combo's indices and the OPType numbers of the config string.
    OP_NEW = 0,
    OP_COPY = 1,
    OP_CROP = 2
};
} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : SingleRegionDialog(strConfigString, pcRAZ, parent)
{
    ui = setUpForm<Ui_DlgConfig>();
    // The state of the operation "new".
    ui->btnDrawROI->hide();
    ui->btnUseSrc->setEnabled(false);

    // Both picture tables, the GPU option, "Gray8" first; OK stays open on a
    // failed check.
    Options stOptions;
    stOptions.eOk = OkVariant::KeepOpenOnFault;
    stOptions.nStartTab = 1;
    setUpSingleRegion(stOptions, new Form(nullptr));
    parseConfigString();
}

void DlgConfig::on_cmbOPType_currentIndexChanged(int nIndex)
{
    // Indices outside the three operations, such as -1 for a cleared combo, leave the controls as
    // they are.
    if (nIndex < OP_NEW || nIndex > OP_CROP)
        return;
    ui->btnDrawROI->setVisible(nIndex == OP_CROP);
    ui->btnUseSrc->setEnabled(nIndex != OP_NEW);
}

void DlgConfig::on_cmbDstPicType_currentIndexChanged(int nIndex)
{
    m_nDstPicType = nIndex;
}

void DlgConfig::parseConfigString()
{
    // An empty string keeps the new-operation state set up in the constructor.
    if (!hasStore() || m_strConfigString.isEmpty())
        return;
    const QString& s = m_strConfigString;
    int nOP = 0;
    // Without OPType nothing further is read, not even the output's name.
    if (!StepKit::intItem(s, "OPType", nOP))
        return;
    // The step cuts for every operation other than new and copy.
    if (nOP != OP_NEW && nOP != OP_COPY)
        nOP = OP_CROP;
    ui->cmbOPType->setCurrentIndex(nOP);
    // Copy and crop read the source picture; only crop restores the region.
    if (nOP != OP_NEW)
        parseCommonOpening();
    if (nOP == OP_CROP)
        restoreRegion(s);

    // Any nonzero DstPicType selects index 1, the Gray8 output; 0 selects the colour one.
    ui->cmbDstPicType->setCurrentIndex(StepKit::intItemOr(s, "DstPicType", 0) == 0 ? 0 : 1);
    m_nDstPicType = ui->cmbDstPicType->currentIndex();
    // A negative id names no output (the step refuses it): OK makes a new one.
    int nID = -1;
    // A missing or unreadable id also gives -1.
    m_nDstPicID = StepKit::idItem(s, "DstPicID", nID) ? nID : -1;
    ui->edtDstPicName->setText(StepKit::item(s, "DstName"));
    ui->edtDstPicDescribe->setText(StepKit::item(s, "DstDescribe"));
    // Only the value 1 checks the GPU box; any other value leaves the box as it is.
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return false;
    // Cleared first, so a failed check leaves the dialog with no config string.
    m_strConfigString.clear();
    const QString strName = ui->edtDstPicName->text();
    const QString strDescribe = ui->edtDstPicDescribe->text();
    if (strName.isEmpty())
    {
        warn(QStringLiteral("未输入目标图像名称."));
        return false;
    }
    const int nOP = ui->cmbOPType->currentIndex();
    QString s = QString::asprintf("<OPType>%d</OPType>", nOP);
    if (nOP != OP_NEW)
    {
        if (m_nSrcPicID < 0)
        {
            warn(QStringLiteral("未选中输入图像"));
            return false;
        }
        s += QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID>", m_nSrcPicType, m_nSrcPicID);
    }
    if (nOP == OP_CROP)
    {
        if (!regionUsable())
        {
            warn(QStringLiteral("未定义ROI"));
            return false;
        }
        s += regionItem();
    }
    if (!textsSafe({strName, strDescribe}))
        return false;

    // Every check passed: only now is a new output made (named by the step).
    if (m_nDstPicID < 0)
        m_nDstPicID = m_nDstPicType != 0 ? m_pcRAZ->getParamGray8(-1)->getID() : m_pcRAZ->getParamDIB(-1)->getID();
    s += QString::asprintf("<DstPicType>%d</DstPicType><DstPicID>%d</DstPicID>", m_nDstPicType, m_nDstPicID);
    s += QStringLiteral("<DstName>") + strName + QStringLiteral("</DstName><DstDescribe>") + strDescribe +
         QStringLiteral("</DstDescribe>");
    s += QString::asprintf("<UseCUDA>%d</UseCUDA>", ui->chkUseCuda->isChecked() ? 1 : 0);
    m_strConfigString = s;
    return true;
}
