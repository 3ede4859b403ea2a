#ifndef DLGNAMEINPUT_H
#define DLGNAMEINPUT_H

#include <QDialog>
#include <QString>

namespace Ui
{
class dlgNameInput;
}

// Asks for a new task's name; m_strInputName holds it after OK.
class dlgNameInput : public QDialog
{
    Q_OBJECT

public:
    explicit dlgNameInput(QWidget* pcParent = nullptr);
    ~dlgNameInput() override;

    QString m_strInputName;

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    Ui::dlgNameInput* ui;
};

#endif
