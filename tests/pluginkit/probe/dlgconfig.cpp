/*
 * The probe step's configuration dialog. The constructor builds a line edit and two labels, names
 * the OK and Cancel buttons so their slots connect automatically, then fills the widgets from the
 * incoming config string. OK replaces the held string with "<Value>text</Value>" built from the
 * edit, and Cancel clears it. So getConfigString gives the new string after accept and an empty
 * one after reject. The store label shows the hub's VERSION, or "none" when no hub was passed.
 */
#include "dlgconfig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "StepDataHub.h"
#include "globalfunction.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcDataHub, QWidget* parent)
    : QDialog(parent), m_strConfigString(strConfigString), m_pcDataHub(pcDataHub)
{
    setObjectName("KitProbeDlg");
    m_pcEdtValue = new QLineEdit(this);
    m_pcEdtValue->setObjectName("edtValue");
    m_pcLblConfig = new QLabel(this);
    m_pcLblConfig->setObjectName("lblConfig");
    m_pcLblStore = new QLabel(this);
    m_pcLblStore->setObjectName("lblStore");
    QPushButton* pcBtnOK = new QPushButton("OK", this);
    pcBtnOK->setObjectName("btnOK");
    // Neither button is auto-default, so pressing Enter in the line edit does not close the dialog
    // through a default button.
    pcBtnOK->setAutoDefault(false);
    QPushButton* pcBtnCancel = new QPushButton("Cancel", this);
    pcBtnCancel->setObjectName("btnCancel");
    pcBtnCancel->setAutoDefault(false);
    QVBoxLayout* pcLayout = new QVBoxLayout(this);
    pcLayout->addWidget(m_pcEdtValue);
    pcLayout->addWidget(m_pcLblConfig);
    pcLayout->addWidget(m_pcLblStore);
    pcLayout->addWidget(pcBtnOK);
    pcLayout->addWidget(pcBtnCancel);
    // This pairs on_btnOK_clicked and on_btnCancel_clicked with the children named "btnOK" and
    // "btnCancel". It must run after those names are set, and renaming a button silently drops its
    // slot.
    QMetaObject::connectSlotsByName(this);
    parseConfigString();
}

QString DlgConfig::getConfigString()
{
    return m_strConfigString;
}

void DlgConfig::parseConfigString()
{
    m_pcEdtValue->setText(GlobalFunction::getBody(m_strConfigString, "<Value>", "</Value>"));
    m_pcLblConfig->setText(m_strConfigString);
    // The hub is optional, so a dialog opened without one shows "none" rather than touching a null
    // pointer.
    m_pcLblStore->setText(m_pcDataHub == nullptr ? QString("none") : m_pcDataHub->VERSION);
}

void DlgConfig::on_btnOK_clicked()
{
    // Anything else the incoming string held is dropped; the result carries only the Value item.
    m_strConfigString = "<Value>" + m_pcEdtValue->text() + "</Value>";
    accept();
}

void DlgConfig::on_btnCancel_clicked()
{
    // An empty string after Cancel is how a caller reading getConfigString tells that nothing was
    // chosen.
    m_strConfigString = QString();
    reject();
}
