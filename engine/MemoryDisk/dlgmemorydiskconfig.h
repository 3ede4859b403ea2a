/*
 * Declares the memory-disk step's settings dialog and the state it carries between the
 * constructor, the table handlers and OK.
 */
#ifndef DLGMEMORYDISKCONFIG_H
#define DLGMEMORYDISKCONFIG_H

#include <QDialog>
#include <QMap>
#include <QModelIndex>
#include <QString>

class StepDataHub;

namespace Ui
{
class DlgMemoryDiskConfig;
}

// The memory-disk step's dialog: the target disk and the picture to copy.
class DlgMemoryDiskConfig : public QDialog
{
    Q_OBJECT

public:
    DlgMemoryDiskConfig(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent = nullptr);
    ~DlgMemoryDiskConfig() override;

    QString getConfigString();

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_tblRGB_doubleClicked(const QModelIndex& cIndex);
    void on_tblGray8_doubleClicked(const QModelIndex& cIndex);

private:
    Ui::DlgMemoryDiskConfig* ui;
    QString m_strConfigStr;
    // Maps each table row to a picture id, one map per kind.
    QMap<int, int> m_mapDIBParamID;
    QMap<int, int> m_mapGray8ParamID;
    StepDataHub* m_pcRAZ;
    // Holds the chosen picture id; any value below 1 counts as none.
    int m_nInputDataID;
    // Holds the kind written into the config, RGB or Gray8.
    QString m_strDataType;
};

#endif
