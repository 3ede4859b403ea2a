#ifndef CONFIGWINDOWRUN_H
#define CONFIGWINDOWRUN_H

// Opens a step plug-in's configuration window through its exported
// showConfigWindow, as the designer does, and hands the modal dialog to a
// function that looks at it and closes it (OK or Cancel); returns the text
// the plug-in hands back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QByteArray>
#include <QDialog>
#include <QLibrary>
#include <QString>
#include <QTest>

#include <functional>

#include "ModalWatch.h"

class StepDataHub;

inline QString runConfigWindow(const QString& strLibrary, const QString& strConfig, StepDataHub* pcRAZ,
                               std::function<void(QWidget*)> fnOnOpen)
{
    QLibrary cLib(strLibrary);
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    const FnShow pfnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    EXPECT_NE(pfnShow, nullptr) << cLib.errorString().toStdString();
    if (pfnShow == nullptr)
        return QString();
    const ModalWatch cWatch("DlgConfig", std::move(fnOnOpen));
    QByteArray ba = strConfig.toUtf8();
    const QString strResult = QString::fromUtf8(pfnShow(ba.data(), pcRAZ, true));
    EXPECT_TRUE(cWatch.seen()) << "no modal DlgConfig";
    return strResult;
}

// The same, pressing the button of that object name once fnOnUp (if any) has
// looked at the window.
inline QString runConfigWindow(const QString& strLibrary, const QString& strConfig, StepDataHub* pcRAZ,
                               const char* pchButton, const std::function<void(QWidget*)>& fnOnUp = nullptr)
{
    return runConfigWindow(strLibrary, strConfig, pcRAZ, [&](QWidget* pcUp) {
        if (fnOnUp)
            fnOnUp(pcUp);
        QTest::mouseClick(pcUp->findChild<QAbstractButton*>(QLatin1String(pchButton)), Qt::LeftButton);
    });
}

// The same, handing the window on as a dialog.
inline QString runPluginDialog(const QString& strLibrary, const QString& strConfig, StepDataHub* pcRAZ,
                               const std::function<void(QDialog*)>& fnDrive)
{
    return runConfigWindow(strLibrary, strConfig, pcRAZ,
                           [&](QWidget* pcUp) { fnDrive(qobject_cast<QDialog*>(pcUp)); });
}

#endif
