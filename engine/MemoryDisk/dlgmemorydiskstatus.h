/*
 * Declares the disk-status window: three panels, a refresh timer, and the slots that the form's
 * combo boxes and buttons connect to by name.
 */
#ifndef DLGMEMORYDISKSTATUS_H
#define DLGMEMORYDISKSTATUS_H

#include <QDialog>

class QTimer;

namespace Ui
{
class DlgMemoryDiskStatus;
}

// Watches three disk-and-kind pairs: pictures waiting and buffers held, and
// discards the waiting pictures of one on request.
class DlgMemoryDiskStatus : public QDialog
{
    Q_OBJECT

public:
    explicit DlgMemoryDiskStatus(QWidget* parent = nullptr);
    ~DlgMemoryDiskStatus() override;

private slots:
    void OnTimer();
    void on_cmbMemDisk0_currentIndexChanged(int nIndex);
    void on_cmbDataType0_currentIndexChanged(int nIndex);
    void on_cmbMemDisk1_currentIndexChanged(int nIndex);
    void on_cmbDataType1_currentIndexChanged(int nIndex);
    void on_cmbMemDisk2_currentIndexChanged(int nIndex);
    void on_cmbDataType2_currentIndexChanged(int nIndex);
    void on_btnClear0_clicked();
    void on_btnClear1_clicked();
    void on_btnClear2_clicked();
    void on_cmbInteval_currentIndexChanged(int nIndex);

private:
    // Stores the panel's disk index and enables its clear button unless the index is 6.
    void diskChosen(int nPanel, int nIndex);
    void clearPanel(int nPanel);

    Ui::DlgMemoryDiskStatus* ui;
    QTimer* m_pcTimer;
    // Holds the kind per panel: 1 means gray, any other value means colour.
    int m_anDataType[3];
    // Holds the disk index per panel, starting as 0, 1 and 2.
    int m_anMemDisk[3];
};

#endif
