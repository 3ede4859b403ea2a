/*
 * Hosts a CreateTmplCanvas inside a scroll area and drives it from buttons. The shape and fill
 * buttons switch the canvas's modes, Create passes the threshold settings to the canvas and shows
 * the generated template, and Save writes it to a chosen BMP path. TmplEditorOptions chooses the
 * captions and the canvas's look for the template and mask builds. m_bSaved is set only by a
 * successful save and decides whether OK asks before accepting.
 */
#include "DlgCreateTemplate.h"

#include <QScrollArea>

#include "CreateTmplCanvas.h"
#include "DlgPrompt.h"
#include "DlgStyle.h"
#include "ui_DlgCreateTemplate.h"

namespace
{

// The two builds' captions differ only in what they make: 模板 or 遮罩.
TmplEditorOptions captionsFor(const QString& strWhat)
{
    TmplEditorOptions st;
    st.strWindowTitle = strWhat + "制作";
    st.strSaveButton = "保存" + strWhat;
    st.strCreateButton = "生成" + strWhat;
    st.strSaveCaption = "保存" + strWhat + "文件";
    st.strUnsavedQuestion = "尚未保存成" + strWhat + "文件，是否确定退出?";
    return st;
}

} // namespace

TmplEditorOptions TmplEditorOptions::binaryTemplate()
{
    return captionsFor("模板");
}

TmplEditorOptions TmplEditorOptions::mask()
{
    TmplEditorOptions st = captionsFor("遮罩");
    // The mask build takes 8-bit pictures and draws red outlines; nInverseWidth fixes the inverse
    // box's width, and a value of 0 or less leaves the form's width.
    st.bGrayPicture = true;
    st.cOutline = Qt::red;
    st.nInverseWidth = 51;
    return st;
}

DlgCreateTemplate::DlgCreateTemplate(QWidget* parent, const TmplEditorOptions& stOptions)
    : QDialog(parent), m_pcUi(new Ui_DlgCreateTemplate), m_stOptions(stOptions)
{
    m_pcUi->setupUi(this);
    setWindowTitle(m_stOptions.strWindowTitle);
    m_pcUi->btnSaveTmpl->setText(m_stOptions.strSaveButton);
    m_pcUi->btnCreateTmpl->setText(m_stOptions.strCreateButton);
    if (m_stOptions.nInverseWidth > 0)
        m_pcUi->cbInverse->setFixedWidth(m_stOptions.nInverseWidth);
    m_pcScrollArea = new QScrollArea(m_pcUi->wgView);
    // Created without a parent: setWidget gives the scroll area ownership, so the destructor
    // deletes only m_pcUi. It has zero size until setBackImage resizes it to the picture, and
    // mouse tracking lets moves without a pressed button reach it for the crosshair.
    m_pcCanvas = new CreateTmplCanvas(nullptr, m_stOptions.bGrayPicture, m_stOptions.cOutline);
    m_pcCanvas->setGeometry(0, 0, 0, 0);
    m_pcCanvas->setMouseTracking(true);
    m_pcScrollArea->setWidget(m_pcCanvas);
}

DlgCreateTemplate::~DlgCreateTemplate()
{
    delete m_pcUi;
}

void DlgCreateTemplate::setBackImage(QImage& image)
{
    m_pcCanvas->setBackImage(image);
}

void DlgCreateTemplate::fitScrollArea()
{
    // The scroll area is placed by hand over wgView, so it is refitted on every resize and on
    // show, when wgView has its final size.
    m_pcScrollArea->setGeometry(0, 0, m_pcUi->wgView->width(), m_pcUi->wgView->height());
}

void DlgCreateTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitScrollArea();
}

void DlgCreateTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitScrollArea();
}

void DlgCreateTemplate::clearModes()
{
    m_bRect = m_bCircle = m_bPoly = m_bDelete = m_bAdd = false;
}

void DlgCreateTemplate::toggleShape(bool& bFlag, int nKind)
{
    // Pressing the active button turns it off (kind 0); pressing another first clears all five
    // modes, so at most one shape or fill mode is on.
    const bool bOn = !bFlag;
    if (bOn)
        clearModes();
    bFlag = bOn;
    m_pcCanvas->setDrawGraphicType(bOn ? nKind : 0);
    refreshBtnState();
}

void DlgCreateTemplate::toggleFill(bool& bFlag)
{
    const bool bOn = !bFlag;
    // A fill mode clears the shape flags but leaves the canvas's shape kind as it was; this does
    // not matter because the canvas checks fill modes first on a press.
    if (bOn)
        clearModes();
    bFlag = bOn;
    refreshBtnState();
}

void DlgCreateTemplate::on_btnDrawRect_clicked()
{
    toggleShape(m_bRect, 1);
}

void DlgCreateTemplate::on_btnDrawCircle_clicked()
{
    toggleShape(m_bCircle, 2);
}

void DlgCreateTemplate::on_btnDrawPoly_clicked()
{
    toggleShape(m_bPoly, 3);
}

void DlgCreateTemplate::on_btnDeleteArea_clicked()
{
    toggleFill(m_bDelete);
}

void DlgCreateTemplate::on_btnAddArea_clicked()
{
    toggleFill(m_bAdd);
}

void DlgCreateTemplate::on_btnUseThreshold_clicked()
{
    // Only the button's look changes here; the canvas sees the threshold setting when Create is
    // pressed.
    m_bThreshold = !m_bThreshold;
    DlgStyle::markActive(m_pcUi->btnUseThreshold, m_bThreshold);
}

void DlgCreateTemplate::refreshBtnState()
{
    DlgStyle::markActive(m_pcUi->btnDrawRect, m_bRect);
    DlgStyle::markActive(m_pcUi->btnDrawCircle, m_bCircle);
    DlgStyle::markActive(m_pcUi->btnDrawPoly, m_bPoly);
    DlgStyle::markActive(m_pcUi->btnDeleteArea, m_bDelete);
    DlgStyle::markActive(m_pcUi->btnAddArea, m_bAdd);
    m_pcCanvas->setDeleteTmplArea(m_bDelete);
    m_pcCanvas->setAddTmplArea(m_bAdd);
}

void DlgCreateTemplate::on_btnCreateTmpl_clicked()
{
    // Text that is not a number gives a threshold of 0.
    m_pcCanvas->setUseThreshold(m_bThreshold, m_pcUi->cbInverse->isChecked(),
                                m_pcUi->edtThreshold->text().toInt(nullptr, 10));
    m_pcCanvas->showMonoTmpl();
}

void DlgCreateTemplate::on_btnSaveTmpl_clicked()
{
    const QString strPath = DlgPrompt::getSaveFileName(this, m_stOptions.strSaveCaption, ".", "BMP File(*.bmp)");
    // A cancelled or failed save keeps the last file saved.
    if (strPath.isEmpty())
        return;
    if (!m_pcCanvas->saveMonoTmpl(strPath))
    {
        DlgPrompt::about(this, "消息", "保存失败.");
        return;
    }
    m_strTmplPath = strPath;
    m_bSaved = true;
    DlgPrompt::about(this, "消息", "保存成功.");
}

void DlgCreateTemplate::on_btnOK_clicked()
{
    // Asks only when nothing has been saved in this dialog; answering No keeps the dialog open.
    if (!m_bSaved &&
        DlgPrompt::information(this, "消息", m_stOptions.strUnsavedQuestion, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::No)
        return;
    accept();
}

void DlgCreateTemplate::on_btnCancel_clicked()
{
    // Cancel always asks, even after a save.
    if (DlgPrompt::information(this, "消息", "是否确定退出?", QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
        QMessageBox::No)
        return;
    reject();
}
