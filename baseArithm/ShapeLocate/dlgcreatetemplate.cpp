/*
 * Builds the template editor around a scroll area that holds the canvas and passes the picture,
 * template file, parameter string, main position and key points on to the canvas. Mode buttons
 * flip flags kept here and push them into the canvas: the three drawing modes are exclusive, while
 * the main-point mode is separate. refreshButtons marks each button with its flag. Saving asks for
 * a path, adds the suffix, and on success keeps the path and signals it. The canvas's main-point
 * signal is passed on outward.
 */
#include "dlgcreatetemplate.h"

#include <QScrollArea>

#include "DlgPrompt.h"
#include "DlgStyle.h"
#include "createtmplcanvas.h"
#include "ui_dlgcreatetemplate.h"

DlgCreateTemplate::DlgCreateTemplate(QWidget* parent) : QDialog(parent), m_pcUi(new Ui_DlgCreateTemplate)
{
    m_pcUi->setupUi(this);
    m_pcScrollArea = new QScrollArea(m_pcUi->wgView);
    m_pcCanvas = new CreateTmplCanvas();
    m_pcCanvas->setGeometry(0, 0, 0, 0);
    // setWidget hands the canvas to the scroll area, which then owns it.
    m_pcScrollArea->setWidget(m_pcCanvas);
    connect(m_pcCanvas, &CreateTmplCanvas::ChangeMainPos, this, &DlgCreateTemplate::GetNewMainCharactorPos);
}

DlgCreateTemplate::~DlgCreateTemplate()
{
    // Only the form is freed here; the canvas and scroll area go with their Qt parents.
    delete m_pcUi;
}

void DlgCreateTemplate::fitScrollArea()
{
    // The scroll area is a plain child of the view widget, so it is sized by hand on each resize
    // and on show.
    m_pcScrollArea->setGeometry(0, 0, m_pcUi->wgView->width(), m_pcUi->wgView->height());
}

void DlgCreateTemplate::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    fitScrollArea();
}

void DlgCreateTemplate::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    fitScrollArea();
}

void DlgCreateTemplate::setBackImage(QImage& cImage)
{
    m_pcCanvas->setBackImage(cImage);
    m_pcCanvas->update();
}

bool DlgCreateTemplate::setTmpl(QString strPath)
{
    const bool bRead = m_pcCanvas->readTmpl(strPath);
    if (!bRead)
        DlgPrompt::about(this, "消息", "读取模板文件失败.");
    return bRead;
}

void DlgCreateTemplate::SetParam(QString strParam)
{
    m_pcCanvas->SetParam(strParam);
}

void DlgCreateTemplate::SetMainPos(int nPos)
{
    m_pcCanvas->SetMainPos(nPos);
}

void DlgCreateTemplate::SetCharactors(int* pnPoints, int nNum)
{
    m_pcCanvas->SetCharactors(pnPoints, nNum);
}

void DlgCreateTemplate::refreshButtons()
{
    DlgStyle::markActive(m_pcUi->btnAddInverseArea, m_bInverseArea);
    DlgStyle::markActive(m_pcUi->btnAddArea, m_bAddArea);
    DlgStyle::markActive(m_pcUi->btnSelectArea, m_bSelectArea);
    DlgStyle::markActive(m_pcUi->btnSetMainCharactorPos, m_bChangeMainPos);
}

void DlgCreateTemplate::toggleDrawMode(bool& bMode)
{
    bMode = !bMode;
    if (bMode)
    {
        // Flags are told apart by address, so only the one passed stays on. For example, with add
        // on, a select click sets select true and clears add and inverse. Turning a mode off
        // leaves the others as they were.
        m_bAddArea = &bMode == &m_bAddArea;
        m_bInverseArea = &bMode == &m_bInverseArea;
        m_bSelectArea = &bMode == &m_bSelectArea;
    }
    // All three flags are pushed because switching one on may have cleared another.
    m_pcCanvas->setAddTmplArea(m_bAddArea);
    m_pcCanvas->setInverseTmplArea(m_bInverseArea);
    m_pcCanvas->setSelectArea(m_bSelectArea);
    refreshButtons();
}

void DlgCreateTemplate::on_btnAddArea_clicked()
{
    toggleDrawMode(m_bAddArea);
}

void DlgCreateTemplate::on_btnAddInverseArea_clicked()
{
    toggleDrawMode(m_bInverseArea);
}

void DlgCreateTemplate::on_btnSelectArea_clicked()
{
    toggleDrawMode(m_bSelectArea);
}

void DlgCreateTemplate::on_btnSetMainCharactorPos_clicked()
{
    // This mode is toggled on its own and does not touch the drawing modes.
    m_bChangeMainPos = !m_bChangeMainPos;
    m_pcCanvas->setChangeMainPos(m_bChangeMainPos);
    refreshButtons();
}

void DlgCreateTemplate::on_btnDeleteArea_clicked()
{
    m_pcCanvas->delCurrentSelectedArea();
}

void DlgCreateTemplate::on_cmbScale_currentIndexChanged(int)
{
    bool bOK = false;
    // Text that is not a number leaves the zoom alone; the canvas does not repaint by itself,
    // hence update.
    const float fRatio = m_pcUi->cmbScale->currentText().toFloat(&bOK);
    if (!bOK)
        return;
    m_pcCanvas->setImgRatio(fRatio);
    m_pcCanvas->update();
}

void DlgCreateTemplate::on_btnSaveTmpl_clicked()
{
    m_strTmplPath = DlgPrompt::getSaveFileName(this, "保存模板文件", ".", "TMPL File(*.tmpl)");
    // An empty path means the user cancelled.
    if (m_strTmplPath.isEmpty())
        return;
    // The check ignores case, so "a.TMPL" stays as it is and "a" becomes "a.tmpl".
    if (!m_strTmplPath.endsWith(".tmpl", Qt::CaseInsensitive))
        m_strTmplPath += ".tmpl";
    if (!m_pcCanvas->saveTmpl(m_strTmplPath))
    {
        // Clearing the path keeps templatePath from naming a file that was not written.
        m_strTmplPath.clear();
        DlgPrompt::about(this, "消息", "保存失败.");
        return;
    }
    DlgPrompt::about(this, "消息", "保存成功.");
    emit SaveTemplate(m_strTmplPath);
    // Set only after a successful save and never reset here.
    m_bSaved = true;
}

void DlgCreateTemplate::GetNewMainCharactorPos(int nPos)
{
    m_nMainPos = nPos;
    emit SetNewMainCharactorPos(nPos);
}
