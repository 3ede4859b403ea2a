// The designer end to end through its widgets, offscreen, with the camera data
// source over the simulated camera: a producer task hands the camera's
// pictures to memory disk 0 and draws them in view 1, a consumer task takes
// them from the disk and draws them in view 2. The project goes through Save
// as, New and Open, then both tasks run together.

#include <array>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "DesignerTestUtil.h"
#include "dlgmemorydiskstatus.h"
#include "mainwindow.h"
#include "taskmgr.h"
#include "viewform.h"

namespace {

const int kWidth = 64;
const int kHeight = 48;

// Gray values of a picture's four quarters: top left, top right, bottom left,
// bottom right.
using Quarters = std::array<int, 4>;

// Writes the picture the simulated camera serves from the next time it opens.
void serveQuarters(const QString& strDir, const Quarters& anGray)
{
    QImage cFrame(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const int v = anGray[(y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)];
            cFrame.setPixel(x, y, qRgb(v, v, v));
        }
    ASSERT_TRUE(cFrame.save(strDir + QStringLiteral("/frame.png")));
    qputenv("CORVEX_FRAME_DIR", QFile::encodeName(strDir));
    qputenv("CORVEX_BYTES_PER_PIXEL", "1");
}

// True when the view's canvas shows the quarters stretched over it.
bool viewShows(int nView, const Quarters& anGray)
{
    ViewForm* pcView = ViewForm::s_apcViewForms[nView];
    if (pcView == nullptr)
        return false;
    const QImage cCanvas = pcView->requestCanvas()->copy();
    pcView->releaseCanvas();
    const int w = cCanvas.width();
    const int h = cCanvas.height();
    if (w < 8 || h < 8)
        return false;
    const QPoint acAt[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i)
    {
        const QRgb c = cCanvas.pixel(acAt[i]);
        if (qAbs(qRed(c) - anGray[i]) > 3 || qAbs(qGreen(c) - anGray[i]) > 3 || qAbs(qBlue(c) - anGray[i]) > 3)
            return false;
    }
    return true;
}

QByteArray readFile(const QString& strPath)
{
    QFile cFile(strPath);
    return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
}

class DesignerEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cFrames.isValid() && m_cFrames2.isValid() && m_cWork.isValid());
        m_pcWindow = new MainWindow(nullptr);
        m_pcWindow->resize(1048, 669);
        m_pcWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pcWindow));
        m_pcTabs = child<QTabWidget>(m_pcWindow, "tabWidget");
    }
    void TearDown() override
    {
        TaskMgr::getInstance()->clear();
        delete m_pcWindow;
        delete m_pcStatus;
        qunsetenv("CORVEX_FRAME_DIR");
        qunsetenv("CORVEX_BYTES_PER_PIXEL");
    }

    void trigger(const char* pchAction)
    {
        QAction* pcAction = child<QAction>(m_pcWindow, pchAction);
        if (pcAction != nullptr)
            pcAction->trigger();
    }
    QWidget* page(int nTab)
    {
        return m_pcTabs->widget(nTab);
    }
    QTableWidget* table(int nTab)
    {
        return child<QTableWidget>(page(nTab), "tblTaskFlow");
    }
    // A new task through the name dialog; its tab becomes the current one.
    void addTask(const QString& strName)
    {
        ModalDriver cDriver(
            [strName](QWidget* pcDlg) {
                typeInto(pcDlg, "edtName", strName);
                click(pcDlg, "btnOK");
            },
            "dlgNameInput");
        trigger("addProcess");
    }
    // The task's source through the data-source dialog: the kind, its own
    // settings dialog (driven by fnKind when the kind shows one), the name.
    void chooseSource(int nTab, const QString& strKind, const QString& strName,
                      std::function<void(QWidget*)> fnKind = nullptr)
    {
        std::unique_ptr<ModalDriver> pcKindDriver;
        if (fnKind)
            pcKindDriver.reset(new ModalDriver(fnKind, "WebCamConfigDlg"));
        ModalDriver cDriver(
            [strKind, strName](QWidget* pcDlg) {
                QListWidget* pcList = child<QListWidget>(pcDlg, "lbSourceNames");
                const QList<QListWidgetItem*> lstItems = pcList->findItems(strKind, Qt::MatchExactly);
                ASSERT_EQ(1, lstItems.size()) << strKind.toStdString();
                pcList->setCurrentItem(lstItems.first());
                click(pcDlg, "btnSetting");
                EXPECT_EQ(strKind, child<QLineEdit>(pcDlg, "edtSelectedSource")->text());
                typeInto(pcDlg, "edtName", strName);
                click(pcDlg, "btnOK");
            },
            "DlgDataSource");
        click(page(nTab), "btnDataSource");
        if (pcKindDriver)
        {
            EXPECT_EQ(1, pcKindDriver->m_nHandled) << "the kind's dialog";
        }
        EXPECT_EQ(1, cDriver.m_nHandled);
    }
    // Appends a step from the context menu and answers its dialog.
    void addStep(int nTab, const QStringList& lstPath, const char* pchDialog, std::function<void(QWidget*)> fnDialog)
    {
        table(nTab)->clearSelection();
        ModalDriver cDriver(fnDialog, pchDialog);
        EXPECT_TRUE(pickFromMenu(table(nTab), lstPath));
        EXPECT_EQ(1, cDriver.m_nHandled) << pchDialog;
    }
    // The drawing step's dialog: the first colour picture, stretched over the view.
    static void drawFirstPicture(QWidget* pcDlg)
    {
        child<QTabWidget>(pcDlg, "tabDataType")->setCurrentIndex(0);
        QTableWidget* pcPictures = child<QTableWidget>(pcDlg, "tblRGB");
        ASSERT_EQ(1, pcPictures->rowCount());
        pcPictures->selectRow(0);
        child<QComboBox>(pcDlg, "cbScaleModeRGB")->setCurrentIndex(3);
        click(pcDlg, "btnSelectElement");
        click(pcDlg, "btnOK");
    }
    QStringList tabTexts()
    {
        QStringList lst;
        for (int i = 0; i < m_pcTabs->count(); ++i)
            lst << m_pcTabs->tabText(i);
        return lst;
    }
    QStringList rowTexts(int nTab)
    {
        QStringList lst;
        QTableWidget* pcTable = table(nTab);
        for (int nRow = 0; nRow < pcTable->rowCount(); ++nRow)
            lst << pcTable->item(nRow, 0)->text() + QLatin1Char('|') + pcTable->item(nRow, 1)->text();
        return lst;
    }
    QString runText(int nTab)
    {
        return child<QAbstractButton>(page(nTab), "btnRunTask")->text();
    }
    // The memory-disk status window on disk 0's colour pictures, ticking every 100 ms.
    void watchDiskZero()
    {
        trigger("viewMemoryWnd");
        for (QWidget* pcWidget : QApplication::topLevelWidgets())
            if (qobject_cast<DlgMemoryDiskStatus*>(pcWidget) != nullptr)
                m_pcStatus = qobject_cast<DlgMemoryDiskStatus*>(pcWidget);
        ASSERT_NE(nullptr, m_pcStatus);
        child<QComboBox>(m_pcStatus, "cmbMemDisk0")->setCurrentIndex(0);
        child<QComboBox>(m_pcStatus, "cmbDataType0")->setCurrentIndex(0);
        child<QComboBox>(m_pcStatus, "cmbInteval")->setCurrentIndex(0);
    }

    QTemporaryDir m_cFrames;
    QTemporaryDir m_cFrames2;
    QTemporaryDir m_cWork;
    MainWindow* m_pcWindow = nullptr;
    QTabWidget* m_pcTabs = nullptr;
    DlgMemoryDiskStatus* m_pcStatus = nullptr;
    PromptRecorder m_cPrompts;
};

TEST_F(DesignerEndToEnd, TwoTasksBuiltThroughTheWindowRunFromTheSavedProject)
{
    const Quarters anFirst = {40, 90, 160, 220};
    serveQuarters(m_cFrames.path(), anFirst);

    // The producer: camera pictures to memory disk 0 and into view 1.
    addTask(QStringLiteral("producer"));
    ASSERT_EQ(1, m_pcTabs->count());
    chooseSource(0, QStringLiteral("CCD WebCam"), QStringLiteral("camera"), [](QWidget* pcDlg) {
        typeInto(pcDlg, "edtROIWidth", QString::number(kWidth));
        typeInto(pcDlg, "edtROIHeight", QString::number(kHeight));
        click(pcDlg, "btnOK");
    });
    addStep(0, {"添加算法", "系统", "写内存盘"}, "DlgMemoryDiskConfig", [](QWidget* pcDlg) {
        QTableWidget* pcPictures = child<QTableWidget>(pcDlg, "tblRGB");
        ASSERT_EQ(1, pcPictures->rowCount()) << "the camera's picture, taken before the dialog";
        QMetaObject::invokeMethod(pcPictures, "doubleClicked", Q_ARG(QModelIndex, pcPictures->model()->index(0, 0)));
        EXPECT_EQ(QStringLiteral("camera"), child<QLineEdit>(pcDlg, "edtName")->text());
        child<QComboBox>(pcDlg, "cmbMemDisk")->setCurrentIndex(0);
        click(pcDlg, "btnOK");
    });
    addStep(0, {"添加算法", "系统", "绘制对象"}, "DlgDrawingConfig", drawFirstPicture);
    child<QComboBox>(page(0), "cbView")->setCurrentIndex(0);
    ASSERT_EQ(2, table(0)->rowCount());

    // Run up to the drawing step: view 1 shows the camera's picture.
    pressRow(table(0), 1);
    EXPECT_TRUE(pickFromMenu(table(0), {"执行到选中算法"}));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return viewShows(0, anFirst); }, 10000));
    EXPECT_FALSE(table(0)->item(1, 2)->text().isEmpty()) << "the drawing step's time";

    // The consumer: memory disk 0 into view 2.
    addTask(QStringLiteral("consumer"));
    ASSERT_EQ(2, m_pcTabs->count());
    EXPECT_EQ(1, m_pcTabs->currentIndex());
    chooseSource(1, QStringLiteral("Memory Disk 0"), QStringLiteral("from disk"));
    addStep(1, {"添加算法", "系统", "绘制对象"}, "DlgDrawingConfig", drawFirstPicture);
    child<QComboBox>(page(1), "cbView")->setCurrentIndex(1);
    EXPECT_EQ(QStringList(), m_cPrompts.m_lstSeen);

    // Save as, New, Open: the same tabs, rows and title.
    const QString strProject = m_cWork.filePath("two.lumo");
    m_cPrompts.m_lstPaths << strProject;
    trigger("saveOptionAs");
    const QByteArray baSaved = readFile(strProject);
    ASSERT_FALSE(baSaved.isEmpty());
    // The answers of the dialogs are in the project.
    EXPECT_TRUE(baSaved.contains("<DSName>CCD WebCam</DSName><OutputName>camera</OutputName>"));
    EXPECT_TRUE(baSaved.contains("<Config><PixFmt>0</PixFmt><ROI>64,48</ROI>"));
    EXPECT_TRUE(baSaved.contains("<MemDisk>0</MemDisk>"));
    EXPECT_TRUE(baSaved.contains("<DSName>Memory Disk 0</DSName><OutputName>from disk</OutputName>"));
    const QString strTitle = QStringLiteral("Lumora - ") + strProject;
    EXPECT_EQ(strTitle, m_pcWindow->windowTitle());
    const QString strTasks = TaskMgr::getInstance()->toString();
    const QStringList lstProducerRows = rowTexts(0);
    const QStringList lstConsumerRows = rowTexts(1);
    EXPECT_EQ(QStringList({"写内存盘|-1", "绘制对象|-1"}), lstProducerRows);
    EXPECT_EQ(QStringList({"绘制对象|-1"}), lstConsumerRows);

    m_cPrompts.m_lstYes << true;
    trigger("newOption");
    EXPECT_EQ(0, m_pcTabs->count());
    EXPECT_EQ(QStringLiteral("Lumora"), m_pcWindow->windowTitle());

    m_cPrompts.m_lstPaths << strProject;
    trigger("openOption");
    ASSERT_EQ(QStringList({"producer", "consumer"}), tabTexts());
    EXPECT_EQ(lstProducerRows, rowTexts(0));
    EXPECT_EQ(lstConsumerRows, rowTexts(1));
    EXPECT_EQ(strTitle, m_pcWindow->windowTitle());
    EXPECT_EQ(strTasks, TaskMgr::getInstance()->toString());
    EXPECT_EQ(0, child<QComboBox>(page(0), "cbView")->currentIndex());
    EXPECT_EQ(1, child<QComboBox>(page(1), "cbView")->currentIndex());

    // The producer alone fills disk 0: its waiting bar climbs to the six buffers.
    const Quarters anSecond = {230, 170, 100, 20};
    serveQuarters(m_cFrames2.path(), anSecond);
    watchDiskZero();
    click(m_pcStatus, "btnClear0");
    QProgressBar* pcWaiting = child<QProgressBar>(m_pcStatus, "pbWaiting0");
    EXPECT_TRUE(QTest::qWaitFor([&]() { return pcWaiting->value() == 0; }, 5000));
    click(page(0), "btnRunTask");
    EXPECT_EQ(QStringLiteral("停止任务"), runText(0));
    EXPECT_EQ(QStringLiteral("执行任务"), runText(1));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return pcWaiting->value() == 6; }, 15000)) << pcWaiting->value();
    EXPECT_EQ(6, pcWaiting->maximum());

    // Start all starts the consumer too: both views show the camera's new
    // picture and the consumer drains the disk.
    click(m_pcWindow, "btnStartAll");
    EXPECT_EQ(QStringLiteral("停止任务"), runText(0));
    EXPECT_EQ(QStringLiteral("停止任务"), runText(1));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return viewShows(0, anSecond) && viewShows(1, anSecond); }, 15000))
        << "view 1 " << viewShows(0, anSecond) << ", view 2 " << viewShows(1, anSecond);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return pcWaiting->value() < 6; }, 15000));

    click(m_pcWindow, "btnStopAll");
    EXPECT_EQ(QStringLiteral("执行任务"), runText(0));
    EXPECT_EQ(QStringLiteral("执行任务"), runText(1));
    EXPECT_FALSE(TaskMgr::getInstance()->getTask(0)->IsRunning());
    EXPECT_FALSE(TaskMgr::getInstance()->getTask(1)->IsRunning());

    // Save over the opened file: the same bytes.
    m_cPrompts.m_lstYes << true;
    trigger("saveOption");
    EXPECT_EQ(baSaved, readFile(strProject));
    EXPECT_EQ(strTitle, m_pcWindow->windowTitle());
    // Nothing but the file dialogs and the two questions came up on the way.
    EXPECT_EQ(QStringList({"保存文件|项目文件(*.lumo)", "警告|当前所有任务将被清除, 是否确定?",
                           "打开文件|项目文件(*.lumo)", "警告|是否覆盖当前文件?"}),
              m_cPrompts.m_lstSeen);
}

} // namespace
