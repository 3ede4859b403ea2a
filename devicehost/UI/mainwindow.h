#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>
#include <QString>

namespace Ui
{
class MainWindow;
}

// The camera configuration window: the main camera's camera config string,
// loaded from "opt.xml" beside the program, changed in the camera settings
// dialog and stored back.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows text in the status bar.
    void setCurIP(QString text);
    QString getCCDConfig();

    // The lines of a config file joined without their line ends, up to the
    // first empty line; false when it cannot be opened.
    static bool readConfigFile(const QString& strPath, QString& strConfig);
    // Replaces the file's content by strConfig; false when it cannot.
    static bool writeConfigFile(const QString& strPath, const QString& strConfig);
    // "opt.xml" in the program's folder.
    static QString configFilePath();

private slots:
    void on_btnCfgCCD_clicked();
    void on_btnSaveCfg_clicked();

private:
    Ui::MainWindow* ui;
    QString m_strCCDCfg;
};

#endif
