#ifndef WEBCAMCONFIGDLG_H
#define WEBCAMCONFIGDLG_H

#include <QDialog>
#include <QString>

class CCDWebCam;
class QTimerEvent;
class Ui_WebCamConfigDlg;
class WebCamCfgViewForm;

// Camera settings dialog: edits a camera config string while showing the
// camera's live picture. The camera is opened with "开启" through a camera
// object of the dialog's own, which shares the driver's camera with every
// other camera object of the process.
//
// getConfigString after the dialog closed: the new camera config string
// after OK, "" after Cancel, the text it was opened with otherwise.
//
// Built twice: for the camera facade, and with LUMO_CAMERA_DIALOG_FEED for
// the camera data source (gray pictures only, a faster preview).
class WebCamConfigDlg : public QDialog
{
    Q_OBJECT

public:
    WebCamConfigDlg(QString strConfig, QWidget* parent);
    ~WebCamConfigDlg() override;

    QString getConfigString();

protected:
    void timerEvent(QTimerEvent* pcEvent) override;

private slots:
    void on_btnOpenCCD_clicked();
    void on_btnCloseCCD_clicked();
    void on_btnClick_clicked();
    void on_btnApply_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_sldWBR_valueChanged(int value);
    void on_sldWBG_valueChanged(int value);
    void on_sldWBB_valueChanged(int value);
    void on_btnAutoWB_clicked();
    void on_rbInit_clicked();
    void on_rbScaled_clicked();
    void on_cmbPixelType_currentIndexChanged(int index);

private:
    bool createConfigStr();
    void refreshParam();
    void parseConfigStr();

    int m_nTimerID;
    QString m_strConfig;
    Ui_WebCamConfigDlg* ui;
    WebCamCfgViewForm* m_pcView;
    CCDWebCam* m_pcCCD;
    bool m_bOpened;
    bool m_bParsed;
};

#endif
