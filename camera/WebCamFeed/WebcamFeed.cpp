// The camera data source "CCD WebCam": the nine entry points of a data-source
// plug-in over per-instance camera objects.

#include <QApplication>
#include <QString>
#include <QThread>

#include <atomic>

#include "CCDWebCam.h"
#include "ConfigText.h"
#include "DataSourceInstance.h"
#include "WebCamConfigDlg.h"

#define LUMO_DATASOURCE_API extern "C" __attribute__((visibility("default")))

namespace
{

char DataSourceName[] = "CCD WebCam";

// True while showConfigDlg shows its dialog.
std::atomic<bool> gDisplayed(false);

// Runs the settings dialog on a camera config string; the new text after OK,
// the given one after Cancel or any other close. Where no dialog can be shown
// (another thread than the application's, or no widget application) the
// given text comes back unchanged.
QString runConfigDialog(const QString& strConfig)
{
    QCoreApplication* pcApp = QCoreApplication::instance();
    QString strResult;
    if (pcApp != nullptr)
    {
        if (qobject_cast<QApplication*>(pcApp) == nullptr || QThread::currentThread() != pcApp->thread())
            return strConfig;
        WebCamConfigDlg cDlg(strConfig, nullptr);
        cDlg.setWindowFlags(cDlg.windowFlags() | Qt::WindowStaysOnTopHint);
        cDlg.exec();
        strResult = cDlg.getConfigString();
    }
    else
    {
        // A caller without an application: one of our own for the dialog.
        int nArgc = 1;
        char szArg0[] = "";
        char* apszArgv[] = {szArg0, nullptr};
        QApplication cApp(nArgc, apszArgv);
        {
            WebCamConfigDlg cDlg(strConfig, nullptr);
            cDlg.setWindowFlags(cDlg.windowFlags() | Qt::WindowStaysOnTopHint);
            QObject::connect(&cDlg, &QDialog::finished, &cApp, &QCoreApplication::quit);
            cDlg.show();
            cApp.exec();
            strResult = cDlg.getConfigString();
        }
    }
    // Cancel keeps the configuration the dialog was opened on.
    return strResult.isEmpty() ? strConfig : strResult;
}

// The camera class's own configuration window in this library.
QString cameraConfigWindow(const QString& strConfig)
{
    WebCamConfigDlg cDlg(strConfig, nullptr);
    cDlg.exec();
    return cDlg.getConfigString();
}

[[maybe_unused]] const bool s_bDialogInstalled = (CCDWebCam::setConfigWindowFunction(&cameraConfigWindow), true);

} // namespace

LUMO_DATASOURCE_API char* getDataSourceName()
{
    return DataSourceName;
}

LUMO_DATASOURCE_API unsigned char* requestPicture(int nInstanceID, const char* szType, int* pnWidth, int* pnHeight)
{
    return DataSourceInstance::getInstance(nInstanceID)->requestPicture(szType, pnWidth, pnHeight);
}

LUMO_DATASOURCE_API void releasePicture(int nInstanceID)
{
    DataSourceInstance::getInstance(nInstanceID)->releasePicture();
}

LUMO_DATASOURCE_API char* showConfigDlg(char* szConfigString, bool bCallInQT)
{
    // Either way a dialog runs only where an application can show it.
    (void)bCallInQT;
    const QString strConfig = szConfigString != nullptr ? QString::fromUtf8(szConfigString) : QString();
    bool bIdle = false;
    if (!gDisplayed.compare_exchange_strong(bIdle, true))
    {
        // One dialog at a time; the caller keeps its configuration.
        return transConfigString(strConfig);
    }
    const QString strResult = runConfigDialog(strConfig);
    gDisplayed = false;
    return transConfigString(strResult);
}

LUMO_DATASOURCE_API void setConfig(int nInstanceID, char* szConfigString)
{
    DataSourceInstance::getInstance(nInstanceID)->setConfigString(szConfigString);
}

LUMO_DATASOURCE_API void start(int nInstanceID)
{
    DataSourceInstance::getInstance(nInstanceID)->start();
}

LUMO_DATASOURCE_API void stop(int nInstanceID)
{
    DataSourceInstance::getInstance(nInstanceID)->stop();
}

LUMO_DATASOURCE_API void removeInstance(int nInstanceID)
{
    DataSourceInstance::removeInstance(nInstanceID);
}

LUMO_DATASOURCE_API char* getLastError(int nInstanceID)
{
    return DataSourceInstance::getInstance(nInstanceID)->getLastError();
}
