// The memory-disk step's dialog and the status window, offscreen.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVector>

#include "ArithmParam.h"
#include "DesignerTestUtil.h"
#include "StepDataHub.h"
#include "dlgmemorydiskconfig.h"
#include "dlgmemorydiskstatus.h"
#include "mainwindow.h"
#include "memorydisk.h"

namespace {

// Fixture for the memory-disk step's configuration dialog; the tests rely on DialogTest for
// m_pcDlg, m_pcRAZ, m_cPrompts, open() and click(), and parameters are named in the hub before
// open() so the dialog can list and show them.
class MemoryDiskConfigTest : public DialogTest<DlgMemoryDiskConfig>
{
protected:
    void doubleClickRow(const char* pchTable, int nRow)
    {
        QTableWidget* pcTable = child<QTableWidget>(m_pcDlg, pchTable);
        // Emits the table's doubleClicked signal directly with the index of column 0 of the row,
        // so the dialog's handler runs without synthesised mouse events or a visible, laid-out
        // table.
        QMetaObject::invokeMethod(pcTable, "doubleClicked", Q_ARG(QModelIndex, pcTable->model()->index(nRow, 0)));
    }
};

TEST_F(MemoryDiskConfigTest, AnOldConfigurationRoundTrips)
{
    // The name lives only in the hub, not in the config string, so the name field proves the
    // dialog looked up Gray8 parameter 12.
    m_pcRAZ->getParamGray8(12)->setName(QStringLiteral("Cam"));
    open(QStringLiteral("<MemDisk>4</MemDisk><InputID>12</InputID><InputType>Gray8</InputType>"));
    EXPECT_EQ(QStringLiteral("内存盘4"), child<QComboBox>(m_pcDlg, "cmbMemDisk")->currentText());
    EXPECT_EQ(QStringLiteral("Cam"), child<QLineEdit>(m_pcDlg, "edtName")->text());
    EXPECT_EQ(QStringLiteral("Gray8"), child<QLineEdit>(m_pcDlg, "edtType")->text());
    click(m_pcDlg, "btnOK");
    // A result of 1 is QDialog::Accepted; the config string must then come back exactly as it was
    // opened.
    EXPECT_EQ(1, m_pcDlg->result());
    EXPECT_EQ(QStringLiteral("<MemDisk>4</MemDisk><InputID>12</InputID><InputType>Gray8</InputType>"),
              m_pcDlg->getConfigString());
}

TEST_F(MemoryDiskConfigTest, OkWithoutAPictureWarns)
{
    // With an empty config the RGB table has no rows, so OK has nothing to save; it must warn and
    // leave the dialog open.
    open(QString());
    EXPECT_EQ(0, child<QTableWidget>(m_pcDlg, "tblRGB")->rowCount());
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|未选择输入变量."}), m_cPrompts.m_lstSeen);
    EXPECT_TRUE(m_pcDlg->isVisible());
}

TEST_F(MemoryDiskConfigTest, TheLastDoubleClickWins)
{
    m_pcRAZ->getParamDIB(3)->setName(QStringLiteral("colour"));
    m_pcRAZ->getParamGray8(5)->setName(QStringLiteral("gray"));
    open(QStringLiteral("<MemDisk>9</MemDisk>"));
    // The Gray8 row is chosen first and the RGB row second; the saved input is the RGB parameter
    // 3, so a later double-click replaces an earlier one across both tables.
    doubleClickRow("tblGray8", 0);
    doubleClickRow("tblRGB", 0);
    EXPECT_EQ(QStringLiteral("colour"), child<QLineEdit>(m_pcDlg, "edtName")->text());
    click(m_pcDlg, "btnOK");
    // The expected string carries MemDisk 0 even though the opened config held 9.
    EXPECT_EQ(QStringLiteral("<MemDisk>0</MemDisk><InputID>3</InputID><InputType>RGB</InputType>"),
              m_pcDlg->getConfigString());
}

TEST(MemoryDiskStatusTest, BarsFollowTheDiskAndClearDiscardsTheWaitingPictures)
{
    // Disk 2 receives four 16x8 Gray8 pictures, each filled with 100; one is then requested and
    // kept, leaving three waiting and one being processed.
    MemoryDisk* pcDisk = MemoryDisk::getInstance(2);
    QVector<unsigned char> vecPixels(16 * 8, 100);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pcDisk->addGray8(vecPixels.data(), 16, 8));
    MemoryDisk::Gray8* pcHeld = pcDisk->requestGray8();
    ASSERT_NE(nullptr, pcHeld);

    DlgMemoryDiskStatus cDlg(nullptr);
    cDlg.show();
    // The test relies on combo index 2 being disk 2, the one filled above, and on data-type index
    // 1 selecting the Gray8 counts.
    child<QComboBox>(&cDlg, "cmbMemDisk0")->setCurrentIndex(2);
    child<QComboBox>(&cDlg, "cmbDataType0")->setCurrentIndex(1);
    child<QComboBox>(&cDlg, "cmbInteval")->setCurrentIndex(0);
    QProgressBar* pcWaiting = child<QProgressBar>(&cDlg, "pbWaiting0");
    QProgressBar* pcProcessing = child<QProgressBar>(&cDlg, "pbProcessing0");
    // The bars refresh asynchronously, so the test polls for up to 2 s; waiting is 4 added minus 1
    // held = 3, processing is the 1 held.
    EXPECT_TRUE(QTest::qWaitFor([pcWaiting]() { return pcWaiting->value() == 3; }, 2000));
    EXPECT_EQ(6, pcWaiting->maximum());
    EXPECT_EQ(1, pcProcessing->value());
    EXPECT_EQ(6, pcProcessing->maximum());

    // Clear discards only the waiting pictures; the held one stays out until released, after which
    // all six slots are idle.
    click(&cDlg, "btnClear0");
    EXPECT_TRUE(QTest::qWaitFor([pcWaiting]() { return pcWaiting->value() == 0; }, 2000));
    pcDisk->releaseGray8(pcHeld);
    EXPECT_EQ(6, pcDisk->getGray8IdleNum());

    // Index 6 of the disk combo disables the Clear button and index 0 enables it again.
    child<QComboBox>(&cDlg, "cmbMemDisk0")->setCurrentIndex(6);
    EXPECT_FALSE(child<QPushButton>(&cDlg, "btnClear0")->isEnabled());
    child<QComboBox>(&cDlg, "cmbMemDisk0")->setCurrentIndex(0);
    EXPECT_TRUE(child<QPushButton>(&cDlg, "btnClear0")->isEnabled());
}

TEST(MemoryDiskStatusTest, TheMainWindowPlacesItAndClosingEndsTheProgram)
{
    // The recorder is created before the window so every prompt during the test goes to it.
    PromptRecorder cPrompts;
    MainWindow* pcWindow = new MainWindow(nullptr);
    pcWindow->move(50, 40);
    pcWindow->show();
    child<QAction>(pcWindow, "viewMemoryWnd")->trigger();
    DlgMemoryDiskStatus* pcStatus = nullptr;
    // The action does not return the status window, so it is found among the top-level widgets.
    for (QWidget* pcWidget : QApplication::topLevelWidgets())
        if (qobject_cast<DlgMemoryDiskStatus*>(pcWidget) != nullptr)
            pcStatus = qobject_cast<DlgMemoryDiskStatus*>(pcWidget);
    ASSERT_NE(nullptr, pcStatus);
    EXPECT_TRUE(pcStatus->isVisible());
    // The status window's right edge is aligned with the main window's: for a window at x 50 and
    // 800 wide and a status window 300 wide, x = 50 + 800 - 300 = 550.
    EXPECT_EQ(pcWindow->x() + pcWindow->width() - pcStatus->width(), pcStatus->x());
    // Closing the main window closes the status window too, so the program ends.
    cPrompts.m_lstYes << true;
    EXPECT_TRUE(pcWindow->close());
    EXPECT_FALSE(pcStatus->isVisible());
    // takeQuitRequest reports whether closing asked the application to quit.
    EXPECT_TRUE(takeQuitRequest());
    delete pcWindow;
    // The status window is top-level, so it is deleted separately from the main window.
    delete pcStatus;
}

} // namespace
