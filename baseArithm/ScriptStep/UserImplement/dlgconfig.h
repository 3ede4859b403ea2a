#ifndef SCRIPTSTEP_DLGCONFIG_H
#define SCRIPTSTEP_DLGCONFIG_H

// The script step's editor: the script in a plain-text editor, the store's
// values in eleven tabs with the details of a selected one, a test run of the
// script on the task's store and script instance (its debug lines shown), a
// menu of the script function set that appends a function's help line, and
// script text files. OK refuses a script that holds the item's end tag.

#include <QDialog>
#include <QMap>
#include <QPoint>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QTableWidget;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public QDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    QString getConfigString() const
    {
        return m_strConfigString;
    }
    // Lists the store's values in the eleven tables.
    void refreshTable();
    // Shows the function menu at pos (the add-function button's coordinates),
    // building it first when needed.
    void showContextmenu(QPoint pos);
    // The function menu, built when needed (owned by the add-function button).
    QMenu* functionMenu();
    // The table of tab nTab (0 RGB ... 10 Bools), or null.
    QTableWidget* table(int nTab) const;

private slots:
    void on_btnExecuteScript_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnAddFunc_clicked();
    void on_btnGetSelectedElementInfo_clicked();
    void on_btnSaveToFile_clicked();
    void on_btnLoadFromFile_clicked();
    void addFunction(QAction* pcAction);

private:
    // The details of value nID of tab nTab as the read-out shows them; empty
    // when the store does not hold it.
    QString elementInfo(int nTab, int nID) const;

    QString m_strConfigString;
    StepDataHub* m_pcRAZ;
    std::unique_ptr<Ui_DlgConfig> ui;
    QMenu* m_pcMenu = nullptr;
    QMap<void*, int> m_mapAction;
};

#endif
