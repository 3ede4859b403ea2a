#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>
#include <QString>

class DlgMemoryDiskStatus;
class QCloseEvent;
class QWidget;
class TaskInfo;

class Ui_MainWindow;

extern int g_nCPUNumber;

// The designer's window: one tab per task, four views, the project commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* pcParent = nullptr);
    ~MainWindow() override;

    // Print callback of the tasks: the text goes to lblOutputMsg on the GUI thread.
    static void HavePrintMessage(QString strText);

    static Ui_MainWindow* s_pcCur;

protected:
    void closeEvent(QCloseEvent* pcEvent) override;

private slots:
    void on_newOption_triggered();
    void on_cbLayout_currentIndexChanged(int nIndex);
    void on_addProcess_triggered();
    void on_delProcess_triggered();
    void on_openOption_triggered();
    void on_saveOption_triggered();
    void on_saveOptionAs_triggered();
    void on_viewMemoryWnd_triggered();
    void on_btnStartAll_clicked();
    void on_btnStopAll_clicked();
    void on_btnClearMsg_clicked();

private:
    // A task page; bOpened: the form an opened project gets.
    QWidget* addTaskPage(TaskInfo* pcTask, const QString& strName, bool bOpened);
    void removeAllTabs();
    // Writes the text to path; on success the path becomes the project's.
    void writeProject(QString strPath, const QString& strText);

    DlgMemoryDiskStatus* m_pcMemDiskStatusDlg;
    QString m_strProjectPath;
    Ui_MainWindow* ui;
};

#endif
