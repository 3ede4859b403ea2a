#ifndef CONFIGWINDOWRUN_H
#define CONFIGWINDOWRUN_H

// Opens a step plug-in's configuration window through its exported
// showConfigWindow, as the designer does, and hands the modal dialog to a
// function that looks at it and closes it (OK or Cancel); returns the text
// the plug-in hands back.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLibrary>
#include <QString>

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
    EXPECT_TRUE(cWatch.seen());
    return strResult;
}

#endif
