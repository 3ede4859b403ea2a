/*
 * Shows a live view of three panels, each naming one memory disk and a kind, colour or gray. A
 * timer, 1000 ms at first, reads each panel's disk through MemoryDisk::getInstance. It sets two
 * bars to the waiting and the held buffers, each out of the pool size. The combo-box slots only
 * store the chosen disk and kind for the next tick. A clear button drains the panel's waiting
 * pictures back into the idle pool.
 */
#include "dlgmemorydiskstatus.h"

#include <QTimer>

#include "memorydisk.h"
#include "ui_dlgmemorydiskstatus.h"

DlgMemoryDiskStatus::DlgMemoryDiskStatus(QWidget* parent)
    : QDialog(parent), ui(new Ui::DlgMemoryDiskStatus), m_pcTimer(nullptr), m_anDataType{0, 0, 0},
      m_anMemDisk{0, 1, 2}
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // The bars start at maximum 6 and value 0 until the first tick sets the real values.
    QProgressBar* apcBars[] = {ui->pbWaiting0,    ui->pbWaiting1,    ui->pbWaiting2,
                               ui->pbProcessing0, ui->pbProcessing1, ui->pbProcessing2};
    for (QProgressBar* pcBar : apcBars)
    {
        pcBar->setMaximum(6);
        pcBar->setValue(0);
    }
    m_pcTimer = new QTimer(this);
    connect(m_pcTimer, &QTimer::timeout, this, &DlgMemoryDiskStatus::OnTimer);
    m_pcTimer->start(1000);
}

DlgMemoryDiskStatus::~DlgMemoryDiskStatus()
{
    // The timer is stopped before ui is deleted, so no later tick touches deleted widgets.
    m_pcTimer->stop();
    disconnect(m_pcTimer, nullptr, this, nullptr);
    delete m_pcTimer;
    delete ui;
}

void DlgMemoryDiskStatus::OnTimer()
{
    QProgressBar* apcWaiting[] = {ui->pbWaiting0, ui->pbWaiting1, ui->pbWaiting2};
    QProgressBar* apcProcessing[] = {ui->pbProcessing0, ui->pbProcessing1, ui->pbProcessing2};
    for (int p = 0; p < 3; ++p)
    {
        const int n = m_anMemDisk[p];
        // An index outside 0..5 has no disk, so both bars show zero.
        if (n < 0 || n > 5)
        {
            apcWaiting[p]->setValue(0);
            apcProcessing[p]->setValue(0);
            continue;
        }
        MemoryDisk* pcDisk = MemoryDisk::getInstance(n);
        // Data-type index 1 means gray; any other index reads the colour pool.
        const bool bGray = m_anDataType[p] == 1;
        const int nTotal = bGray ? pcDisk->getGray8BuffNum() : pcDisk->getDIBBuffNum();
        const int nWaiting = bGray ? pcDisk->getGray8PreparedNum() : pcDisk->getDIBPreparedNum();
        const int nProcessing = bGray ? pcDisk->getGray8ProcessingNum() : pcDisk->getDIBProcessingNum();
        apcProcessing[p]->setMaximum(nTotal);
        apcProcessing[p]->setValue(nProcessing);
        apcWaiting[p]->setMaximum(nTotal);
        apcWaiting[p]->setValue(nWaiting);
    }
}

void DlgMemoryDiskStatus::diskChosen(int nPanel, int nIndex)
{
    m_anMemDisk[nPanel] = nIndex;
    QPushButton* apcClear[] = {ui->btnClear0, ui->btnClear1, ui->btnClear2};
    // Index 6 disables the clear button; clearPanel also ignores every index outside 0..5.
    apcClear[nPanel]->setEnabled(nIndex != 6);
}

void DlgMemoryDiskStatus::on_cmbMemDisk0_currentIndexChanged(int nIndex)
{
    diskChosen(0, nIndex);
}

void DlgMemoryDiskStatus::on_cmbDataType0_currentIndexChanged(int nIndex)
{
    m_anDataType[0] = nIndex;
}

void DlgMemoryDiskStatus::on_cmbMemDisk1_currentIndexChanged(int nIndex)
{
    diskChosen(1, nIndex);
}

void DlgMemoryDiskStatus::on_cmbDataType1_currentIndexChanged(int nIndex)
{
    m_anDataType[1] = nIndex;
}

void DlgMemoryDiskStatus::on_cmbMemDisk2_currentIndexChanged(int nIndex)
{
    diskChosen(2, nIndex);
}

void DlgMemoryDiskStatus::on_cmbDataType2_currentIndexChanged(int nIndex)
{
    m_anDataType[2] = nIndex;
}

void DlgMemoryDiskStatus::clearPanel(int nPanel)
{
    const int n = m_anMemDisk[nPanel];
    if (n < 0 || n > 5)
        return;
    MemoryDisk* pcDisk = MemoryDisk::getInstance(n);
    if (m_anDataType[nPanel] == 1)
    {
        // The waiting pictures are counted once, and then that many are requested and released,
        // here and in the colour branch. Each one moves back to idle, and the processing count
        // ends where it was. If another consumer takes a picture first, the request waits up to
        // 1000 ms on the dialog's thread and returns null, which is skipped.
        const int nCount = pcDisk->getGray8PreparedNum();
        for (int i = 0; i < nCount; ++i)
        {
            MemoryDisk::Gray8* pcGray = pcDisk->requestGray8();
            if (pcGray != nullptr)
                pcDisk->releaseGray8(pcGray);
        }
    }
    else
    {
        const int nCount = pcDisk->getDIBPreparedNum();
        for (int i = 0; i < nCount; ++i)
        {
            MemoryDisk::DIB* pcDIB = pcDisk->requestDIB();
            if (pcDIB != nullptr)
                pcDisk->releaseDIB(pcDIB);
        }
    }
}

void DlgMemoryDiskStatus::on_btnClear0_clicked()
{
    clearPanel(0);
}

void DlgMemoryDiskStatus::on_btnClear1_clicked()
{
    clearPanel(1);
}

void DlgMemoryDiskStatus::on_btnClear2_clicked()
{
    clearPanel(2);
}

void DlgMemoryDiskStatus::on_cmbInteval_currentIndexChanged(int nIndex)
{
    if (nIndex < 0 || nIndex > 9)
        return;
    m_pcTimer->stop();
    // Index 0..9 gives a period of 100..1000 ms; for example, index 4 gives 500 ms.
    m_pcTimer->start((nIndex + 1) * 100);
}
