#ifndef DLGLOADFILE_H
#define DLGLOADFILE_H

#include <QDialog>
#include <QString>

class StepDataHub;

namespace Ui
{
class DlgLoadFile;
}

// Configuration dialog of the loading step: the image file, the output
// value's name, description and kind. The config string is its result.
class DlgLoadFile : public QDialog
{
    Q_OBJECT

public:
    DlgLoadFile(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent = nullptr);
    ~DlgLoadFile() override;

    QString getConfigString();
    // Takes the file when it is a usable picture; otherwise tells why.
    void setCurFile(QString path);

private slots:
    void on_btnBrowser_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    bool createConfigString();
    void parseConfigString();

    Ui::DlgLoadFile* ui;
    int m_nOutputPicType;
    int m_nOutputPicID;
    QString m_strConfigStr;
    QString m_strFilePath;
    StepDataHub* m_pcRAZ;
};

#endif
