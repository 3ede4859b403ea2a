#ifndef DLGDATASOURCE_H
#define DLGDATASOURCE_H

#include <QDialog>
#include <QMap>
#include <QString>

#include "datasource.h"

class StepDataHub;

namespace Ui
{
class DlgDataSource;
}

// Chooses a task's data source: the kind, the kind's own settings and the
// value the pictures go to. On OK the instance goes to the caller.
class DlgDataSource : public QDialog
{
    Q_OBJECT

public:
    DlgDataSource(QMap<QString, DataSource::DataSourceInfo*>* pmapDSI, StepDataHub* pcRAZ, QString strConfigString,
                  QWidget* parent = nullptr);
    ~DlgDataSource() override;

    QString getConfigString();
    // The caller owns it; null unless the dialog was confirmed.
    DataSource::DataSourceInstance* getDataSourceInstance();

    // Closing without OK frees the instance.
    void reject() override;

private slots:
    void on_btnSetting_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    Ui::DlgDataSource* ui;
    int m_nDataID;
    DataSource::DataSourceInstance* m_pcDSI;
    QString m_strConfigString;
    QString m_strSubConfigString;
    StepDataHub* m_pcRAZ;
    QMap<QString, DataSource::DataSourceInfo*>* m_pmapDataSourceInfo;
    bool m_bAccepted;
};

#endif
