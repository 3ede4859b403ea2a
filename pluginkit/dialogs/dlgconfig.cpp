#include "dlgconfig.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "stepframe.h"

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), m_strConfigString(strConfigString), m_pcRAZ(pcRAZ)
{
    setObjectName(QStringLiteral("DlgConfig"));
    setWindowTitle(QString::fromUtf8(StepFrame::stepName()));
    QPushButton* pcBtnCancel = new QPushButton(QString::fromUtf8("取消"), this);
    pcBtnCancel->setObjectName(QStringLiteral("btnCancel"));
    QVBoxLayout* pcLayout = new QVBoxLayout(this);
    pcLayout->addWidget(pcBtnCancel);
    QMetaObject::connectSlotsByName(this);
}

DlgConfig::~DlgConfig()
{
}

QString DlgConfig::getConfigString()
{
    // Nothing can be composed yet: every close is a cancel.
    return QString();
}

void DlgConfig::on_btnCancel_clicked()
{
    m_strConfigString.clear();
    reject();
}

// The meta-object code lives with the class, so a plug-in takes it only
// together with the dialog.
#include "moc_dlgconfig.cpp"
