/*
 * Holds the main camera's config string in m_strCCDCfg, loads it from opt.xml at construction, and
 * passes it to the SensorGateInterface singleton. The settings button replaces the string with the
 * dialog's answer and passes it on again. The save button first writes the file and passes the
 * string on only when the write succeeded.
 */
#include "mainwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QTextStream>

#include "SensorGateInterface.h"
#include "ui_mainwindow.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    move(100, 100);
    // A missing or unreadable file leaves the string empty and sends nothing to the camera.
    if (readConfigFile(configFilePath(), m_strCCDCfg))
        SensorGateInterface::getInstance()->setConfigStringMain(m_strCCDCfg.toLocal8Bit().constData());
}

MainWindow::~MainWindow()
{
    delete ui;
}

QString MainWindow::configFilePath()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/opt.xml");
}

bool MainWindow::readConfigFile(const QString& strPath, QString& strConfig)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream cStream(&cFile);
    QString strText;
    while (!cStream.atEnd())
    {
        const QString strLine = cStream.readLine();
        // Everything after the first empty line is ignored.
        if (strLine.isEmpty())
            break;
        // Lines are joined with no separator, e.g. "<a>" and "<b>" on two lines give "<a><b>".
        strText += strLine;
    }
    cFile.close();
    strConfig = strText;
    return true;
}

bool MainWindow::writeConfigFile(const QString& strPath, const QString& strConfig)
{
    // Written beside the file and put in its place only when complete.
    QSaveFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream cStream(&cFile);
    cStream << strConfig;
    cStream.flush();
    // The file is replaced only when the stream had no error and the commit succeeds; otherwise
    // the old file stays.
    return cStream.status() == QTextStream::Ok && cFile.commit();
}

void MainWindow::setCurIP(QString text)
{
    // Each call adds a new label beside any earlier ones.
    ui->statusBar->addWidget(new QLabel(text, this));
}

QString MainWindow::getCCDConfig()
{
    return m_strCCDCfg;
}

void MainWindow::on_btnCfgCCD_clicked()
{
    SensorGateInterface* pcFacade = SensorGateInterface::getInstance();
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // during the call.
    const char* pchNew = pcFacade->showConfigWindowMain(m_strCCDCfg.toLocal8Bit().constData());
    // A null or empty answer is taken as no change, and the old string is kept.
    const QString strNew = pchNew != nullptr ? QString::fromUtf8(pchNew) : QString();
    if (strNew.isEmpty())
        return;
    m_strCCDCfg = strNew;
    pcFacade->setConfigStringMain(m_strCCDCfg.toLocal8Bit().constData());
}

void MainWindow::on_btnSaveCfg_clicked()
{
    if (!writeConfigFile(configFilePath(), m_strCCDCfg))
        return;
    SensorGateInterface::getInstance()->setConfigStringMain(m_strCCDCfg.toLocal8Bit().constData());
}
