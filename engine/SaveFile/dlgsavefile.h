/*
 * Declares the two dialogs of the saving step. DlgSaveFile is built from the step's config string
 * and the store, and getConfigString hands the edited string back. DlgSelectPic is built on the
 * same store and reports the chosen picture through getID and getType.
 */
#ifndef DLGSAVEFILE_H
#define DLGSAVEFILE_H

#include <QDialog>
#include <QMap>
#include <QString>

class StepDataHub;

namespace Ui
{
class DlgSaveFile;
class DlgSelectPic;
}

// The saving step's dialog: folder, name parts, format and picture source.
class DlgSaveFile : public QDialog
{
    Q_OBJECT

public:
    DlgSaveFile(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent = nullptr);
    ~DlgSaveFile() override;

    // The string the dialog holds when it closes; the step reads an empty result as a cancel.
    QString getConfigString();

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnBrowser_clicked();
    void on_cmbWnd_currentIndexChanged(int nIndex);
    void on_btnSelectPic_clicked();

private:
    bool createConfigString();
    void parseConfigString();

    Ui::DlgSaveFile* ui;
    QString m_strConfigStr;
    StepDataHub* m_pcRAZ;
};

// Chooses a colour or Gray8 picture of the store.
class DlgSelectPic : public QDialog
{
    Q_OBJECT

public:
    DlgSelectPic(StepDataHub* pcRAZ, QWidget* parent = nullptr);
    ~DlgSelectPic() override;

    int getID();
    int getType();

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    Ui::DlgSelectPic* ui;
    int m_nID;
    int m_nType;
    StepDataHub* m_pcRAZ;
    QMap<int, int> m_mapDIBParamID;
    QMap<int, int> m_mapGray8ParamID;
    QMap<int, int> m_mapDIBParamIDR;
    QMap<int, int> m_mapGray8ParamIDR;
};

#endif
