// The camera settings dialog of the library, installed as the camera
// objects' configuration window when the library is loaded.

#include "CCDWebCam.h"

#if defined(LUMO_CAMERA_DIALOG)

#include "WebCamConfigDlg.h"

namespace
{

QString runWebCamConfigDlg(const QString& strConfig)
{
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
