// The camera settings dialog of the library, installed as the camera
// objects' configuration window when the library is loaded.

#include "CCDWebCam.h"

#if defined(LUMO_CAMERA_DIALOG)

#include <QApplication>
#include <QThread>

#include "WebCamConfigDlg.h"

namespace
{

QString runWebCamConfigDlg(const QString& strConfig)
{
    // Widgets need a GUI application and its thread; otherwise nothing is
    // shown and the empty text keeps the caller's configuration.
    QApplication* pcApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (pcApp == nullptr || QThread::currentThread() != pcApp->thread())
        return QString();
    WebCamConfigDlg cDlg(strConfig, nullptr);
    cDlg.exec();
    return cDlg.getConfigString();
}

[[maybe_unused]] const bool s_bDialogInstalled = (CCDWebCam::setConfigWindowFunction(&runWebCamConfigDlg), true);

} // namespace

CCDWebCam::ConfigWindowFunction builtInConfigWindow()
{
    return &runWebCamConfigDlg;
}

#else

CCDWebCam::ConfigWindowFunction builtInConfigWindow()
{
    return nullptr;
}

#endif
