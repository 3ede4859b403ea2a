#include "dlgnameinput.h"

#include "prompt.h"
#include "taskinfo.h"
#include "ui_dlgnameinput.h"

dlgNameInput::dlgNameInput(QWidget* pcParent) : QDialog(pcParent), ui(new Ui::dlgNameInput)
{
    ui->setupUi(this);
    setFixedSize(223, 114);
}

dlgNameInput::~dlgNameInput()
{
    delete ui;
}

void dlgNameInput::on_btnOK_clicked()
{
    const QString strName = ui->edtName->text();
    // A name holding a project-file tag would restructure the project when
    // it is read back.
    if (TaskInfo::holdsProjectTag(strName))
    {
        Prompt::message(this, QStringLiteral("警告"), QStringLiteral("名称中不能包含项目文件的标记."), true);
        return;
    }
    m_strInputName = strName;
    accept();
}

void dlgNameInput::on_btnCancel_clicked()
{
    reject();
}
