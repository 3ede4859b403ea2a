// The drawing step's dialog offscreen, through its widgets.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "ArithmParam.h"
#include "DesignerTestUtil.h"
#include "StepDataHub.h"
#include "dlgdrawingconfig.h"

namespace {

// Opens the drawing-step dialog offscreen on config strings and checks the string it gives back
// after OK, plus any warnings. SetUp names slot 3 of all eight data kinds in the hub v3 and DIB
// slot 0 zero, so every kind's table has a row to pick; the hub, open() and the recorder come from
// the DialogTest base. Changes on a page are taken in by btnSelectElement together with the
// selected table row; OK then writes the resulting config or warns.
class DlgDrawingConfigTest : public DialogTest<DlgDrawingConfig>
{
protected:
    void SetUp() override
    {
        // Base SetUp runs first, since it creates the m_pcRAZ used below.
        DialogTest::SetUp();
        ArithmParam* apcParam[] = {m_pcRAZ->getParamDIB(3),    m_pcRAZ->getParamGray8(3),
                                   m_pcRAZ->getParamGray16(3), m_pcRAZ->getParamPoints(3),
                                   m_pcRAZ->getParamLines(3),  m_pcRAZ->getParamPolys(3),
                                   m_pcRAZ->getParamAreas(3),  m_pcRAZ->getParamStrings(3)};
        // All eight kinds get the name v3 at id 3, matching DataID 3 in every config of the first
        // test.
        for (ArithmParam* pcParam : apcParam)
            pcParam->setName(QStringLiteral("v3"));
        // DIB id 0 gets a name too, giving the RGB table the row that IdZeroClosesWithTheEmptyText
        // picks.
        m_pcRAZ->getParamDIB(0)->setName(QStringLiteral("zero"));
    }
    void selectRow(const char* pchTable, int nRow)
    {
        child<QTableWidget>(m_pcDlg, pchTable)->selectRow(nRow);
    }
};

TEST_F(DlgDrawingConfigTest, OpenAndOkGiveTheSameStringForEveryKind)
{
    const QStringList lstConfigs = {
        "<DataType>0</DataType><DataID>3</DataID><Config><Scale>3</Scale><Pos>1</Pos></Config>",
        "<DataType>1</DataType><DataID>3</DataID><Config><Scale>1</Scale><Pos>0</Pos><DrawMode><Mask>0,2</Mask>"
        "<Val>2</Val></DrawMode></Config>",
        "<DataType>2</DataType><DataID>3</DataID><Config><Scale>2</Scale><Pos>1</Pos><DrawMode><Lapped>1</Lapped>"
        "<Val>1</Val></DrawMode></Config>",
        "<DataType>3</DataType><DataID>3</DataID><Config><Size>4</Size><Color>-65536</Color></Config>",
        "<DataType>4</DataType><DataID>3</DataID><Config><Size>8</Size><DspLen>1</DspLen><Color>-1</Color></Config>",
        "<DataType>5</DataType><DataID>3</DataID><Config><BorderSize>2</BorderSize><BorderColor>-16777216"
        "</BorderColor><DspArea>1</DspArea></Config>",
        "<DataType>6</DataType><DataID>3</DataID><Config><DspArea>1</DspArea><Color>-16711936</Color></Config>",
        "<DataType>7</DataType><DataID>3</DataID><Config><Color>-1</Color><Pos>7,9</Pos><FontSize>20</FontSize>"
        "</Config>"};
    for (const QString& strConfig : lstConfigs)
    {
        // Each config is opened twice: once to check that OK alone returns it unchanged, once to
        // check that applying the restored page again also returns it unchanged.
        open(strConfig);
        click(m_pcDlg, "btnOK");
        EXPECT_EQ(1, m_pcDlg->result()) << strConfig.toStdString();
        EXPECT_EQ(strConfig, m_pcDlg->getConfigString());
        // Applying the restored page's options changes nothing either.
        open(strConfig);
        const int nKind = child<QTabWidget>(m_pcDlg, "tabDataType")->currentIndex();
        const char* apchTables[] = {"tblRGB", "tblGray8", "tblGray16", "tblPoints",
                                    "tblLines", "tblPolys", "tblAreas", "tblStrings"};
        // The RGB table holds zero in row 0 and v3 in row 1, so kind 0 picks row 1; every other
        // kind's table has v3 in row 0.
        selectRow(apchTables[nKind], nKind == 0 ? 1 : 0);
        click(m_pcDlg, "btnSelectElement");
        click(m_pcDlg, "btnOK");
        EXPECT_EQ(strConfig, m_pcDlg->getConfigString());
    }
    // No config in the list may raise any warning.
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty());
}

TEST_F(DlgDrawingConfigTest, ChangesWithoutApplyAreIgnored)
{
    const QString strConfig =
        QStringLiteral("<DataType>0</DataType><DataID>3</DataID><Config><Scale>1</Scale><Pos>0</Pos></Config>");
    open(strConfig);
    // The scale combo is changed but never applied with btnSelectElement, so OK keeps the opening
    // string.
    child<QComboBox>(m_pcDlg, "cbScaleModeRGB")->setCurrentIndex(3);
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(strConfig, m_pcDlg->getConfigString());
}

TEST_F(DlgDrawingConfigTest, LineSizeNineIsEightAndSmallFontsAreFive)
{
    open(QString());
    click(m_pcDlg, "btnOK");
    // OK with no object selected warns and writes no config.
    EXPECT_EQ(QStringList({"警告|未选中绘制对象."}), m_cPrompts.m_lstSeen);

    child<QTabWidget>(m_pcDlg, "tabDataType")->setCurrentIndex(4);
    // Size 9 is chosen on the lines page; after applying and OK the config holds Size 8.
    child<QComboBox>(m_pcDlg, "cbSizeLines")->setCurrentText("9");
    selectRow("tblLines", 0);
    click(m_pcDlg, "btnSelectElement");
    click(m_pcDlg, "btnOK");
    EXPECT_TRUE(m_pcDlg->getConfigString().contains("<Size>8</Size>")) << m_pcDlg->getConfigString().toStdString();

    open(QString());
    child<QTabWidget>(m_pcDlg, "tabDataType")->setCurrentIndex(7);
    // A font size of 3 is raised to 5 when applied, and the field shows 5 before OK.
    typeInto(m_pcDlg, "edtFontSize", "3");
    selectRow("tblStrings", 0);
    click(m_pcDlg, "btnSelectElement");
    EXPECT_EQ(QStringLiteral("5"), child<QLineEdit>(m_pcDlg, "edtFontSize")->text());
    click(m_pcDlg, "btnOK");
    EXPECT_TRUE(m_pcDlg->getConfigString().contains("<FontSize>5</FontSize>"));
}

TEST_F(DlgDrawingConfigTest, IdZeroClosesWithTheEmptyText)
{
    open(QString());
    selectRow("tblRGB", 0);
    click(m_pcDlg, "btnSelectElement");
    EXPECT_EQ(QStringLiteral("zero"), child<QLineEdit>(m_pcDlg, "edtName")->text());
    // Id 0 shows its name but OK warns that the object does not exist; the dialog still accepts
    // with result 1 and an empty config string.
    click(m_pcDlg, "btnOK");
    EXPECT_EQ(QStringList({"警告|所选择的数据对象不存在!"}), m_cPrompts.m_lstSeen);
    EXPECT_EQ(1, m_pcDlg->result());
    EXPECT_TRUE(m_pcDlg->getConfigString().isEmpty());
}

TEST_F(DlgDrawingConfigTest, ACancelledColourDialogKeepsTheButtonColour)
{
    open(QStringLiteral("<DataType>3</DataType><DataID>3</DataID><Config><Size>1</Size><Color>-65536</Color>"
                        "</Config>"));
    QPushButton* pcButton = child<QPushButton>(m_pcDlg, "btnColorPoints");
    // An invalid colour makes the colour dialog count as cancelled, so the button keeps the red it
    // opened with; the valid blue on the next click is taken.
    m_cPrompts.m_cColour = QColor();
    click(m_pcDlg, "btnColorPoints");
    EXPECT_EQ(QColor(Qt::red), pcButton->palette().color(QPalette::Button));
    m_cPrompts.m_cColour = QColor(Qt::blue);
    click(m_pcDlg, "btnColorPoints");
    EXPECT_EQ(QColor(Qt::blue), pcButton->palette().color(QPalette::Button));
}

} // namespace
