// The saving step's dialogs offscreen, through their widgets.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "ArithmParam.h"
#include "DesignerTestUtil.h"
#include "StepDataHub.h"
#include "dlgsavefile.h"

namespace {

// Drives the saving step's dialog and its picture-picking dialog offscreen through the DialogTest
// base, which supplies the hub, the prompt recorder and open(). Tests check the warnings recorded
// on OK, which widgets the window combo shows, and that a config string comes back intact after
// open and OK.
class DlgSaveFileTest : public DialogTest<DlgSaveFile>
{
protected:

};

TEST_F(DlgSaveFileTest, RefusesWithoutFolderOrWithABadPictureId)
{
    // A string in slot 5 gives the strings table one row, showing its id in column 1 and its text
    // in column 2.
    m_pcRAZ->getParamStrings(5)->addString(QStringLiteral("三个字"));
    open(QString());
    QTableWidget* pcTable = child<QTableWidget>(m_pcDlg, "tblStrings");
    ASSERT_EQ(1, pcTable->rowCount());
    EXPECT_EQ(QStringLiteral("5"), pcTable->item(0, 1)->text());
    EXPECT_EQ(QStringLiteral("三个字"), pcTable->item(0, 2)->text());
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|未选中基本路径."}), m_cPrompts.m_lstSeen);
    EXPECT_TRUE(m_pcDlg->isVisible());

    // The queued path answers the folder dialog that btnBrowser opens.
    m_cPrompts.m_lstPaths << QStringLiteral("/tmp/shots");
    click(m_pcDlg, "btnBrowser");
    // Window entry 4 brings up btnSelectPic; with no picture chosen, OK warns of a wrong picture
    // id and stays open.
    child<QComboBox>(m_pcDlg, "cmbWnd")->setCurrentIndex(4);
    EXPECT_TRUE(child<QWidget>(m_pcDlg, "btnSelectPic")->isVisible());
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringLiteral("警告|错误的图像ID."), m_cPrompts.m_lstSeen.last());
    EXPECT_TRUE(m_pcDlg->isVisible());
}

TEST_F(DlgSaveFileTest, SelectPicWithoutSelectionGivesMinusOne)
{
    m_pcRAZ->getParamDIB(2)->setName(QStringLiteral("colour"));
    DlgSelectPic cSelect(m_pcRAZ, nullptr);
    cSelect.show();
    child<QTableWidget>(&cSelect, "tblRGB")->selectRow(0);
    // The Gray8 tab is shown: no selection there.
    EXPECT_EQ(1, child<QTabWidget>(&cSelect, "tabDataType")->currentIndex());
    // OK with no row selected on the shown tab warns yet still accepts, returning id -1 and the
    // shown tab's type, 1.
    click(&cSelect, "btnOK");
    EXPECT_EQ(QStringList({"警告|未选中图像"}), m_cPrompts.m_lstSeen);
    EXPECT_EQ(QDialog::Accepted, cSelect.result());
    EXPECT_EQ(-1, cSelect.getID());
    EXPECT_EQ(1, cSelect.getType());

    DlgSelectPic cRgb(m_pcRAZ, nullptr);
    cRgb.show();
    // Switching to tab 0 before selecting lets OK return DIB id 2 with type 0.
    child<QTabWidget>(&cRgb, "tabDataType")->setCurrentIndex(0);
    child<QTableWidget>(&cRgb, "tblRGB")->selectRow(0);
    click(&cRgb, "btnOK");
    EXPECT_EQ(2, cRgb.getID());
    EXPECT_EQ(0, cRgb.getType());
}

TEST_F(DlgSaveFileTest, AStorePictureRoundTripsAndAViewDropsIt)
{
    const QString strConfig = QStringLiteral(
        "<BasePath>/tmp/shots</BasePath><StringID>7</StringID><IsStringID>1</IsStringID><Separator>_</Separator>"
        "<Identity>1</Identity><Format>2</Format><Exg>1</Exg><Wnd>4</Wnd><PicType>Gray</PicType><PicID>3</PicID>");
    open(strConfig);
    // Wnd 4 shows the picture id field, and OK writes the opening string back unchanged.
    EXPECT_TRUE(child<QWidget>(m_pcDlg, "edtSelectedPicID")->isVisible());
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(strConfig, m_pcDlg->getConfigString());

    open(strConfig);
    // Entry 1 hides the picture field, and OK then drops PicType and PicID; the cleared separator
    // drops the Separator element as well.
    child<QComboBox>(m_pcDlg, "cmbWnd")->setCurrentIndex(1);
    EXPECT_FALSE(child<QWidget>(m_pcDlg, "edtSelectedPicID")->isVisible());
    child<QLineEdit>(m_pcDlg, "edtSeparator")->clear();
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringLiteral("<BasePath>/tmp/shots</BasePath><StringID>7</StringID><IsStringID>1</IsStringID>"
                             "<Identity>1</Identity><Format>2</Format><Exg>1</Exg><Wnd>1</Wnd>"),
              m_pcDlg->getConfigString());
}

TEST_F(DlgSaveFileTest, ASeparatorThatWouldCutTheConfigIsRefused)
{
    open(QStringLiteral("<BasePath>/tmp/shots</BasePath><Wnd>0</Wnd>"));
    // A separator holding a closing tag would end its element early, so OK warns and the dialog
    // stays open.
    typeInto(m_pcDlg, "edtSeparator", "</Separator>");
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|文本中不能包含 <、>、[|] 或 [:]"}), m_cPrompts.m_lstSeen);
    EXPECT_TRUE(m_pcDlg->isVisible());
}

} // namespace
