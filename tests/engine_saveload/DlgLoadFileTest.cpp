// The loading step's dialog, offscreen, through its own widgets.

#include <functional>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "SaveLoadUtil.h"
#include "dlgloadfile.h"

namespace {

// Watches the modal windows: message boxes are recorded ("title|text") and
// closed, any other modal window is handed to the action once.
class ModalDriver : public QObject
{
public:
    // The timer starts as soon as the driver exists and fires every 10 ms, but only while some
    // event loop is running, such as the loop of a modal window.
    explicit ModalDriver(std::function<void(QWidget*)> fnAct = nullptr) : m_fnAct(std::move(fnAct))
    {
        QObject::connect(&m_cTimer, &QTimer::timeout, this, [this]() { tick(); });
        m_cTimer.start(10);
    }

    void setAction(std::function<void(QWidget*)> fnAct)
    {
        m_fnAct = std::move(fnAct);
    }

    QStringList m_lstMessages;

private:
    // Runs once per timer tick, on the window that is currently modal.
    void tick()
    {
        QWidget* pcModal = QApplication::activeModalWidget();
        if (pcModal == nullptr)
            return;
        if (QMessageBox* pcBox = qobject_cast<QMessageBox*>(pcModal))
        {
            m_lstMessages.append(pcBox->windowTitle() + "|" + pcBox->text());
            pcBox->accept();
            return;
        }
        // The property marks a window as already handed to the action, so later ticks do not run
        // the action on it again.
        if (m_fnAct && !pcModal->property("lumoHandled").toBool())
        {
            pcModal->setProperty("lumoHandled", true);
            // Out of the timer's own call, so the action may open a window
            // that this driver handles in turn.
            std::function<void(QWidget*)> fnAct = m_fnAct;
            // The lambda uses pcModal as its context object, so Qt does not call it if the window
            // is destroyed first.
            QTimer::singleShot(0, pcModal, [fnAct, pcModal]() { fnAct(pcModal); });
        }
    }

    QTimer m_cTimer;
    std::function<void(QWidget*)> m_fnAct;
};

// Finds a child by object name. A missing child fails the test with that name, and null is
// returned.
template <class T> T* child(QWidget* pcDlg, const char* pchName)
{
    T* pc = pcDlg->findChild<T*>(pchName);
    EXPECT_NE(nullptr, pc) << pchName;
    return pc;
}

void click(QWidget* pcDlg, const char* pchName)
{
    // A missing button has already failed the test through child and is skipped here.
    QAbstractButton* pcButton = child<QAbstractButton>(pcDlg, pchName);
    if (pcButton != nullptr)
        QTest::mouseClick(pcButton, Qt::LeftButton);
}

void typeInto(QWidget* pcDlg, const char* pchName, const QString& strText)
{
    QLineEdit* pcEdit = child<QLineEdit>(pcDlg, pchName);
    if (pcEdit == nullptr)
        return;
    // The field is cleared first, so the text that follows replaces what was there.
    pcEdit->selectAll();
    QTest::keyClick(pcEdit, Qt::Key_Delete);
    // Key by key, as typed; characters beyond ASCII as text events.
    for (QChar c : strText)
        QTest::sendKeyEvent(QTest::Click, pcEdit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QString text(QWidget* pcDlg, const char* pchName)
{
    QLineEdit* pcEdit = child<QLineEdit>(pcDlg, pchName);
    // A missing field reads as "<missing>", so the comparison that follows fails instead of
    // crashing.
    return pcEdit != nullptr ? pcEdit->text() : QString("<missing>");
}

// Types the path into the file dialog's name field and accepts.
void pickFile(QFileDialog* pcFileDlg, const QString& strPath)
{
    // The field is found by object name, which works only with Qt's own widget-based file dialog.
    QLineEdit* pcName = pcFileDlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nullptr, pcName);
    pcName->setText(strPath);
    QMetaObject::invokeMethod(pcFileDlg, "accept");
}

QString showConfig(const QString& strConfig, StepDataHub* pcRAZ)
{
    // showConfigWindow takes a char pointer, so the config goes in as UTF-8 and the result comes
    // back as UTF-8.
    QByteArray baConfig = strConfig.toUtf8();
    return QString::fromUtf8(Loading::showConfigWindow(baConfig.data(), pcRAZ, true));
}

// The title part of a message box as ModalDriver records it, "title|text".
const QString s_strWarn = QString::fromUtf8("警告") + "|";

class DlgLoadFileTest : public ::testing::Test
{
protected:
    // good.bmp is a 3 by 2 picture in one colour. broken.png holds plain text, so it cannot be
    // read as a picture.
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_strGood = m_cDir.filePath("good.bmp");
        QImage cImage(3, 2, QImage::Format_RGB888);
        cImage.fill(qRgb(10, 20, 30));
        ASSERT_TRUE(cImage.save(m_strGood, "BMP"));
        m_strBroken = m_cDir.filePath("broken.png");
        QFile cFile(m_strBroken);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write("no picture here");
    }

    // Builds a config with its fields in the order getConfigString writes them, so that the two
    // can be compared as whole strings.
    QString config(const QString& strPath, int nBeGray, int nPicType, int nPicID, const QString& strName = "name",
                   const QString& strDescribe = "desc") const
    {
        return "<FilePath>" + strPath + "</FilePath><OutputName>" + strName + "</OutputName><Describe>" +
               strDescribe + "</Describe>" +
               QString("<BeGray>%1</BeGray><PicType>%2</PicType><PicID>%3</PicID>")
                   .arg(nBeGray)
                   .arg(nPicType)
                   .arg(nPicID);
    }

    QTemporaryDir m_cDir;
    QString m_strGood;
    QString m_strBroken;
    // Each test gets its own empty store.
    StorePtr m_pcRAZ = newStore();
};

TEST_F(DlgLoadFileTest, FormHasItsWidgetsAndTexts)
{
    // Without a config the dialog starts empty, with Gray selected.
    DlgLoadFile cDlg(QString(), m_pcRAZ.get());
    EXPECT_EQ(QString("DlgLoadFile"), cDlg.objectName());
    EXPECT_EQ(QString::fromUtf8("加载文件"), cDlg.windowTitle());
    EXPECT_EQ(QSize(400, 123), cDlg.size());
    struct Widget
    {
        const char* m_pchName;
        const char* m_pchText;
        QRect m_rc;
    };
    const Widget acWidgets[] = {
        // The three labels are 2 pixels wider than first laid out, and the
        // fields beside them 2 pixels further right, so the labels' texts show
        // whole in the boards' font.
        {"label_5", "文件路径", QRect(30, 23, 52, 12)},   {"edtFilePath", "", QRect(82, 21, 221, 20)},
        {"btnBrowser", "浏  览", QRect(302, 20, 71, 23)}, {"label_2", "输出名称", QRect(30, 50, 52, 12)},
        {"edtOutputName", "", QRect(82, 48, 101, 20)},   {"label_3", "图片描述", QRect(190, 52, 52, 12)},
        {"edtPicDescribe", "", QRect(242, 48, 130, 20)}, {"btnOK", "确 定", QRect(30, 80, 75, 30)},
        {"rbRGB", "RGB", QRect(150, 90, 60, 16)},         {"rbGray", "Gray", QRect(210, 90, 70, 16)},
        {"btnCancel", "取 消", QRect(297, 80, 75, 30)},
    };
    for (const Widget& w : acWidgets)
    {
        SCOPED_TRACE(w.m_pchName);
        QWidget* pc = child<QWidget>(&cDlg, w.m_pchName);
        ASSERT_NE(nullptr, pc);
        EXPECT_EQ(w.m_rc, pc->geometry());
        QString strText;
        if (QLabel* pcLabel = qobject_cast<QLabel*>(pc))
            strText = pcLabel->text();
        else if (QAbstractButton* pcButton = qobject_cast<QAbstractButton*>(pc))
            strText = pcButton->text();
        else if (QLineEdit* pcEdit = qobject_cast<QLineEdit*>(pc))
            strText = pcEdit->text();
        EXPECT_EQ(QString::fromUtf8(w.m_pchText), strText);
    }
    EXPECT_TRUE(child<QLineEdit>(&cDlg, "edtFilePath")->isReadOnly());
    EXPECT_FALSE(child<QLineEdit>(&cDlg, "edtOutputName")->isReadOnly());
    EXPECT_FALSE(child<QLineEdit>(&cDlg, "edtPicDescribe")->isReadOnly());
    EXPECT_EQ(QString("background-color: rgb(220, 220, 220);"), child<QLineEdit>(&cDlg, "edtFilePath")->styleSheet());
    for (const char* pchEdit : {"edtFilePath", "edtOutputName", "edtPicDescribe"})
        EXPECT_EQ(QString::fromUtf8("使用ID对应的字符串组成文件名"), child<QWidget>(&cDlg, pchEdit)->toolTip());
    EXPECT_TRUE(child<QRadioButton>(&cDlg, "rbGray")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(&cDlg, "rbRGB")->isChecked());
}

TEST_F(DlgLoadFileTest, NewStepMakesItsOutputValueOnOk)
{
    // A dialog without a config, so pressing OK has to create a new value in the store.
    DlgLoadFile cDlg(QString(), m_pcRAZ.get());
    cDlg.show();
    cDlg.setCurFile(m_strGood);
    EXPECT_EQ(m_strGood, text(&cDlg, "edtFilePath"));
    typeInto(&cDlg, "edtOutputName", QString::fromUtf8("输出"));
    typeInto(&cDlg, "edtPicDescribe", "about it");
    click(&cDlg, "btnOK");
    ASSERT_EQ(QDialog::Accepted, cDlg.result());

    // Gray is the default, so OK creates one Gray8 value with the typed name and description, and
    // the config refers to its new id with BeGray 1 and PicType 1.
    ASSERT_EQ(1, m_pcRAZ->requestParamGray8Map()->size());
    ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->first();
    EXPECT_EQ(QString::fromUtf8("输出"), pcGray->getName());
    EXPECT_EQ(QString("about it"), pcGray->getDescribe());
    EXPECT_EQ(config(m_strGood, 1, 1, pcGray->getID(), QString::fromUtf8("输出"), "about it"),
              cDlg.getConfigString());
}

TEST_F(DlgLoadFileTest, OkThroughTheStepGivesTheConfigString)
{
    // An existing value with id 7 and the same kind as the config, so OK keeps it rather than
    // making a new one.
    ParamGray8* pcOld = m_pcRAZ->getParamGray8(7);
    pcOld->setName("old");
    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    ModalDriver cDriver([](QWidget* pcModal) {
        if (qobject_cast<DlgLoadFile*>(pcModal) != nullptr)
        {
            typeInto(pcModal, "edtOutputName", "renamed");
            click(pcModal, "btnOK");
        }
    });
    // The driver renames the output and presses OK inside showConfigWindow's modal dialog.
    const QString strResult = showConfig(config(m_strGood, 1, 1, 7), m_pcRAZ.get());
    EXPECT_EQ(config(m_strGood, 1, 1, 7, "renamed"), strResult);
    // Same kind and id: the value is renamed by the next run, not here.
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
    EXPECT_TRUE(cDriver.m_lstMessages.isEmpty());
}

TEST_F(DlgLoadFileTest, CancelGivesTheEmptyText)
{
    m_pcRAZ->getParamGray8(7);
    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    // Choosing RGB and then cancelling must not change the store.
    ModalDriver cDriver([](QWidget* pcModal) {
        if (qobject_cast<DlgLoadFile*>(pcModal) != nullptr)
        {
            click(pcModal, "rbRGB");
            click(pcModal, "btnCancel");
        }
    });
    EXPECT_EQ(QString(), showConfig(config(m_strGood, 1, 1, 7), m_pcRAZ.get()));
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));

    // Escape closes it the same way.
    cDriver.setAction([](QWidget* pcModal) {
        if (qobject_cast<DlgLoadFile*>(pcModal) != nullptr)
            QTest::keyClick(pcModal, Qt::Key_Escape);
    });
    EXPECT_EQ(QString(), showConfig(config(m_strGood, 1, 1, 7), m_pcRAZ.get()));
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
}

// An existing Gray8 value with id 7 and the name "old".
TEST_F(DlgLoadFileTest, SwitchingKindReplacesTheOutputValue)
{
    m_pcRAZ->getParamGray8(7)->setName("old");
    DlgLoadFile cDlg(config(m_strGood, 1, 1, 7), m_pcRAZ.get());
    cDlg.show();
    EXPECT_TRUE(child<QRadioButton>(&cDlg, "rbGray")->isChecked());
    click(&cDlg, "rbRGB");
    click(&cDlg, "btnOK");
    ASSERT_EQ(QDialog::Accepted, cDlg.result());
    // Switching to RGB and pressing OK removes the Gray8 value and creates a DIB value with
    // another id. The name and description come from the config, and BeGray and PicType become 0.
    EXPECT_TRUE(m_pcRAZ->requestParamGray8Map()->isEmpty());
    ASSERT_EQ(1, m_pcRAZ->requestParamDIBMap()->size());
    ParamDIB* pcDIB = m_pcRAZ->requestParamDIBMap()->first();
    EXPECT_NE(7, pcDIB->getID());
    EXPECT_EQ(QString("name"), pcDIB->getName());
    EXPECT_EQ(QString("desc"), pcDIB->getDescribe());
    EXPECT_EQ(config(m_strGood, 0, 0, pcDIB->getID()), cDlg.getConfigString());
}

TEST_F(DlgLoadFileTest, ColourConfigChecksRgb)
{
    // BeGray 0 in the config selects RGB. The path, name and description fill their fields.
    DlgLoadFile cDlg(config(m_strGood, 0, 0, 3), m_pcRAZ.get());
    EXPECT_TRUE(child<QRadioButton>(&cDlg, "rbRGB")->isChecked());
    EXPECT_EQ(QString("name"), text(&cDlg, "edtOutputName"));
    EXPECT_EQ(QString("desc"), text(&cDlg, "edtPicDescribe"));
    EXPECT_EQ(m_strGood, text(&cDlg, "edtFilePath"));
}

TEST_F(DlgLoadFileTest, MissingFileIsReportedAndOkRefused)
{
    // The driver is created before the dialog, because the constructor itself reports the missing
    // file in a message box.
    ModalDriver cDriver;
    DlgLoadFile cDlg(config(m_cDir.filePath("gone.bmp"), 1, 1, 7), m_pcRAZ.get());
    EXPECT_EQ(QStringList{s_strWarn + QString::fromUtf8("不支持的文件格式.")}, cDriver.m_lstMessages);
    // The missing path is not shown, so OK is refused with a second warning, the dialog stays open
    // and the store stays empty.
    EXPECT_EQ(QString(), text(&cDlg, "edtFilePath"));
    cDlg.show();
    click(&cDlg, "btnOK");
    EXPECT_EQ(s_strWarn + QString::fromUtf8("未选中图片."), cDriver.m_lstMessages.value(1));
    EXPECT_TRUE(cDlg.isVisible());
    EXPECT_EQ(0, storeCount(m_pcRAZ.get()));
}

TEST_F(DlgLoadFileTest, EmptyOutputNameIsRefused)
{
    ModalDriver cDriver;
    DlgLoadFile cDlg(config(m_strGood, 1, 1, 7), m_pcRAZ.get());
    cDlg.show();
    // Clearing the name and pressing OK gives the warning and leaves the dialog open.
    typeInto(&cDlg, "edtOutputName", "");
    click(&cDlg, "btnOK");
    EXPECT_EQ(QStringList{s_strWarn + QString::fromUtf8("未定义输出名称.")}, cDriver.m_lstMessages);
    EXPECT_TRUE(cDlg.isVisible());
}

TEST_F(DlgLoadFileTest, BrowsingToABadFileKeepsTheGoodOne)
{
    QString strPick;
    QStringList lstTitles;
    ModalDriver cDriver;
    cDriver.setAction([&](QWidget* pcModal) {
        QFileDialog* pcFileDlg = qobject_cast<QFileDialog*>(pcModal);
        if (pcFileDlg == nullptr)
            return;
        // Records the title and name filters of each file dialog before the path is picked.
        lstTitles << pcFileDlg->windowTitle() + "|" + pcFileDlg->nameFilters().join(";");
        pickFile(pcFileDlg, strPick);
    });
    DlgLoadFile cDlg(QString(), m_pcRAZ.get());
    cDlg.show();
    strPick = m_strGood;
    click(&cDlg, "btnBrowser");
    EXPECT_EQ(m_strGood, text(&cDlg, "edtFilePath"));

    strPick = m_strBroken;
    click(&cDlg, "btnBrowser");
    // After the bad pick the field is empty and one warning is shown. Even so, the config made on
    // OK below still holds the good path.
    EXPECT_EQ(QString(), text(&cDlg, "edtFilePath"));
    EXPECT_EQ(QStringList{s_strWarn + QString::fromUtf8("不支持的文件格式.")}, cDriver.m_lstMessages);
    ASSERT_EQ(2, lstTitles.size());
    EXPECT_EQ(QString::fromUtf8("打开图像文件") + "|Images (*.png *.bmp *.jpg)", lstTitles.first());

    typeInto(&cDlg, "edtOutputName", "o");
    click(&cDlg, "rbRGB");
    click(&cDlg, "btnOK");
    ASSERT_EQ(QDialog::Accepted, cDlg.result());
    ASSERT_EQ(1, m_pcRAZ->requestParamDIBMap()->size());
    EXPECT_EQ(config(m_strGood, 0, 0, m_pcRAZ->requestParamDIBMap()->firstKey(), "o", ""), cDlg.getConfigString());
}

TEST_F(DlgLoadFileTest, WithoutAStoreOkKeepsTheConfigString)
{
    const QString strConfig = config(m_strGood, 1, 1, 4);
    // Without a store, OK returns the config it was given, whatever was typed.
    DlgLoadFile cDlg(strConfig, nullptr);
    cDlg.show();
    typeInto(&cDlg, "edtOutputName", "changed");
    click(&cDlg, "btnOK");
    ASSERT_EQ(QDialog::Accepted, cDlg.result());
    EXPECT_EQ(strConfig, cDlg.getConfigString());
}

TEST_F(DlgLoadFileTest, ConfiguredStepRunsIntoTheValueTheDialogMade)
{
    const QString strGood = m_strGood;
    // Two modal windows are handled in turn: in the step's dialog the driver clicks browse, and
    // the file dialog that opens is handled on a later tick.
    ModalDriver cDriver([strGood](QWidget* pcModal) {
        if (QFileDialog* pcFileDlg = qobject_cast<QFileDialog*>(pcModal))
            pickFile(pcFileDlg, strGood);
        else if (qobject_cast<DlgLoadFile*>(pcModal) != nullptr)
        {
            click(pcModal, "btnBrowser");
            typeInto(pcModal, "edtOutputName", "made");
            click(pcModal, "btnOK");
        }
    });
    const QString strConfig = showConfig(QString(), m_pcRAZ.get());
    ASSERT_FALSE(strConfig.isEmpty());
    ASSERT_EQ(1, storeCount(m_pcRAZ.get()));
    ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->first();
    EXPECT_EQ(config(m_strGood, 1, 1, pcGray->getID(), "made", ""), strConfig);
    // Running the step with the new config gives an empty result and fills the same Gray8 value,
    // without adding another one.
    EXPECT_EQ(QString(), runLoading(m_pcRAZ.get(), strConfig));
    ASSERT_EQ(1, storeCount(m_pcRAZ.get()));
    EXPECT_EQ(pcGray, m_pcRAZ->requestParamGray8Map()->first());
    EXPECT_EQ(QSize(3, 2), QSize(pcGray->getWidth(), pcGray->getHeight()));
    // (10 x 0.299 + 20 x 0.587) + 30 x 0.114 = 18.13
    EXPECT_EQ(18, pcGray->getGray8()[0]);
}

} // namespace
