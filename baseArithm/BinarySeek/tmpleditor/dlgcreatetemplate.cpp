/*
 * Hosts the template canvas in a scroll area sized to the view widget and drives it from the
 * buttons. The threshold button rebuilds the template, the two area buttons switch the canvas's
 * click modes, and save writes a BMP file and records its path. OK closes at once only after a
 * successful save and otherwise asks first; cancel always asks.
 */
#include "dlgcreatetemplate.h"

#include <QScrollArea>

#include "DlgPrompt.h"
#include "DlgStyle.h"
#include "createtmplcanvas.h"
#include "ui_dlgcreatetemplate.h"

namespace
{

const char* const s_pchMessage = "消息";

bool confirmed(QWidget* pcParent, const QString& strQuestion)
{
    // Only a Yes answer counts; No is the default button.
    return DlgPrompt::information(pcParent, QString::fromUtf8(s_pchMessage), strQuestion,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

DlgCreateTemplate::DlgCreateTemplate(QWidget* parent) : QDialog(parent), ui(new Ui_DlgCreateTemplate)
{
    ui->setupUi(this);
    m_pcScrollArea = new QScrollArea(ui->wgView);
    m_pcCanvas = new CreateTmplCanvas(m_pcScrollArea);
    // Zero size until a picture arrives; the canvas's setBackImage resizes it to the picture.
    m_pcCanvas->setGeometry(0, 0, 0, 0);
    m_pcScrollArea->setWidget(m_pcCanvas);
}

DlgCreateTemplate::~DlgCreateTemplate() = default;

void DlgCreateTemplate::setBackImage(QImage& image)
{
    m_pcCanvas->setBackImage(image);
    m_pcCanvas->update();
}

void DlgCreateTemplate::fitView()
{
    // Called on show and on every resize, so the scroll area always fills the view widget.
    m_pcScrollArea->setGeometry(0, 0, ui->wgView->width(), ui->wgView->height());
}

void DlgCreateTemplate::resizeEvent(QResizeEvent*)
{
    fitView();
}

void DlgCreateTemplate::showEvent(QShowEvent*)
{
    fitView();
}

void DlgCreateTemplate::toggleMode(bool& bMode, bool& bOther)
{
    // Turning one mode on turns the other off, so at most one is active; turning it off leaves
    // both off.
    bMode = !bMode;
    if (bMode)
        bOther = false;
    // Both buttons and both canvas flags are refreshed after each toggle, so they always match the
    // two members.
    DlgStyle::markActive(ui->btnDeleteArea, m_bDeleteArea);
    DlgStyle::markActive(ui->btnAddArea, m_bAddArea);
    m_pcCanvas->setDeleteTmplArea(m_bDeleteArea);
    m_pcCanvas->setAddTmplArea(m_bAddArea);
}

void DlgCreateTemplate::on_btnDeleteArea_clicked()
{
    toggleMode(m_bDeleteArea, m_bAddArea);
}

void DlgCreateTemplate::on_btnAddArea_clicked()
{
    toggleMode(m_bAddArea, m_bDeleteArea);
}

void DlgCreateTemplate::on_btnCreateTmpl_clicked()
{
    // A threshold that is not a number reads as 0, so every pixel whose gray is above 0 becomes
    // object.
    m_pcCanvas->genMonoTemplate(ui->cbInverse->isChecked(), ui->edtThreshold->text().toInt(nullptr, 10));
    m_pcCanvas->update();
}

void DlgCreateTemplate::on_btnSaveTmpl_clicked()
{
    QString strPath = DlgPrompt::getSaveFileName(this, QStringLiteral("保存模板文件"), QStringLiteral("."),
                                                 QStringLiteral("BMP File(*.bmp)"));
    // Cancelled or failed: the last file written stays the template.
    if (strPath.isEmpty())
        return;
    // Adds the suffix when it is missing, so the file is written as BMP; any case of the suffix is
    // accepted.
    if (!strPath.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        strPath += QLatin1String(".bmp");
    if (!m_pcCanvas->saveMonoTmpl(strPath))
    {
        DlgPrompt::about(this, QString::fromUtf8(s_pchMessage), QStringLiteral("保存失败."));
        return;
    }
    // The path and the flag change only after a successful write.
    m_strTmplPath = strPath;
    m_bSaved = true;
    DlgPrompt::about(this, QString::fromUtf8(s_pchMessage), QStringLiteral("保存成功."));
}

void DlgCreateTemplate::on_btnOK_clicked()
{
    // Without a save, leaving with OK needs a Yes.
    if (m_bSaved || confirmed(this, QStringLiteral("尚未保存成模板文件，是否确定退出?")))
        accept();
}

void DlgCreateTemplate::on_btnCancel_clicked()
{
    if (confirmed(this, QStringLiteral("是否确定退出?")))
        reject();
}
