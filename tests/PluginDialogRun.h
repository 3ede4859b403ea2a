#ifndef PLUGINDIALOGRUN_H
#define PLUGINDIALOGRUN_H

// A step dialog through a built plug-in's exported showConfigWindow: the
// dialog runs modally in the test program's application; fnDrive gets it
// once it is shown (and must close it). Prompts inside the plug-in cannot be
// answered by the recorder: drive the dialog so that none is asked.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QLibrary>
#include <QString>
#include <QTimer>

class StepDataHub;

// What showConfigWindow returned ("<no entry point>" when the plug-in has none).
inline QString runPluginDialog(const QString& strLibrary, const QString& strConfig, StepDataHub* pcRAZ,
                               const std::function<void(QDialog*)>& fnDrive)
{
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    QLibrary cLib(strLibrary);
    EXPECT_TRUE(cLib.load()) << cLib.errorString().toStdString();
    FnShow fnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    EXPECT_NE(fnShow, nullptr);
    if (fnShow == nullptr)
        return QStringLiteral("<no entry point>");
    QTimer cTimer;
    int nTicks = 0;
    QObject::connect(&cTimer, &QTimer::timeout, [&] {
        QDialog* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (pDlg != nullptr && pDlg->objectName() == QLatin1String("DlgConfig"))
        {
            cTimer.stop();
            fnDrive(pDlg);
        }
        else if (++nTicks > 200)
        {
            // Never leave a test hanging on a dialog it cannot find.
            cTimer.stop();
            ADD_FAILURE() << "no modal DlgConfig";
            if (QWidget* pc = QApplication::activeModalWidget())
                pc->close();
        }
    });
    cTimer.start(20);
    QByteArray baConfig = strConfig.toUtf8();
    return QString::fromUtf8(fnShow(baConfig.data(), pcRAZ, true));
}

#endif
