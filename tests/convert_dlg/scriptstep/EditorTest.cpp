// The script editor: the script it shows and writes back, OK's refusal of a
// script the step would cut, Cancel and the window's close, and the store
// browser with its element information.

#include "ScriptDialogUtil.h"

#include <functional>

using namespace scriptdlg;

namespace
{
// The empty subclass names the suite on the shared script fixture.
class ScriptEditor : public ScriptDialogFixture
{
};
} // namespace

TEST_F(ScriptEditor, ShowsTheScriptAndOkWritesItBackUnchanged)
{
    // The scripts cover a tag-like text, tabs and quotes, an empty script and non-ASCII text. Each
    // must come back unchanged inside the LUAScript item.
    for (const QString& strScript : {QString("x = 1"), QString("a = 1\n  if a then\n\tb = \"<TEXT>\" end\n"),
                                     QString(), QString::fromUtf8("s = \"中文\"")})
    {
        SCOPED_TRACE(strScript.toStdString());
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(config(strScript));
        EXPECT_EQ(m_pDlg->windowTitle(), QString("LUA脚本编辑"));
        EXPECT_EQ(m_pDlg->size(), QSize(1004, 513));
        EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
        EXPECT_EQ(script(), strScript);
        press("btnOK");
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        EXPECT_EQ(m_pDlg->getConfigString(), config(strScript));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        // Opening makes no script instance.
        EXPECT_FALSE(ScriptLUA::IsExist(m_pcRAZ));
    }
    // Without the item the script is empty and OK writes an empty item.
    open("no script here");
    EXPECT_EQ(script(), QString());
    press("btnOK");
    EXPECT_EQ(m_pDlg->getConfigString(), config(QString()));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

TEST_F(ScriptEditor, OkRefusesTheEndTagInAnyLetterCase)
{
    // The end tag is refused in any letter case, whether inside a string or inside a comment.
    for (const QString& strScript :
         {QString("s = \"</LUAScript>\""), QString("s = '</luascript>'"), QString("-- </LuaScRIPT> here")})
    {
        SCOPED_TRACE(strScript.toStdString());
        open(config("x = 1"));
        setScript(strScript);
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/脚本中不能包含 </LUAScript>"}));
        EXPECT_TRUE(m_pDlg->isVisible());
        // A refused OK leaves the dialog open with the result Rejected.
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
        // Once the tag is gone OK takes the script.
        setScript("s = \"</LUA\" .. \"Script>\"");
        press("btnOK");
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        EXPECT_EQ(m_pDlg->getConfigString(), config("s = \"</LUA\" .. \"Script>\""));
    }
}

TEST_F(ScriptEditor, CancelGivesNothingAndClosingTheWindowKeepsTheConfigString)
{
    const QByteArray baStore = storeDigest(m_pcRAZ);
    // Cancel empties the config string even though the dialog was opened with one.
    open(config("x = 1"));
    setScript("x = 2");
    press("btnCancel");
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_pDlg->getConfigString(), QString());

    open(config("x = 1"));
    setScript("x = 2");
    // Escape closes the window but keeps the config string the dialog was opened with, not the
    // edited "x = 2".
    QTest::keyClick(m_pDlg, Qt::Key_Escape);
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), config("x = 1"));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

TEST_F(ScriptEditor, TheBrowserListsEveryKindInIdOrder)
{
    // Id 7 is named before id 3. The Gray8 tab listing "3" before "7" therefore shows ordering by
    // id, not by creation.
    m_pcRAZ->getParamGray8(7)->setName("late");
    m_pcRAZ->getParamGray8(3)->setName("early");
    m_pcRAZ->getParamGray8(3)->setDescribe("first");
    m_pcRAZ->getParamDIB(1);
    m_pcRAZ->getParamGray16(2);
    m_pcRAZ->getParamPoints(4);
    m_pcRAZ->getParamLines(5);
    m_pcRAZ->getParamPolys(6);
    m_pcRAZ->getParamAreas(8);
    m_pcRAZ->getParamStrings(9);
    m_pcRAZ->getParamLongs(10);
    m_pcRAZ->getParamDoubles(11);
    m_pcRAZ->getParamBools(12);
    open(QString());
    const QStringList lstExpected[] = {{"1"}, {"3", "7"}, {"2"}, {"4"}, {"5"}, {"6"}, {"8"}, {"9"}, {"10"}, {"11"}, {"12"}};
    const char* const apchTabs[] = {"RGB",   "Gray8", "Gray16", "Points",  "Lines", "Polys",
                                    "Areas", "Strings", "Longs", "Doubles", "Bools"};
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(w<QTabWidget>("tabDataType")->tabText(i), QString(apchTabs[i]));
        EXPECT_EQ(ids(i), lstExpected[i]) << i;
        // Every table has three columns with the id in column 2. Columns 0 and 1 hold the name and
        // the description, as checked below for id 3.
        EXPECT_EQ(m_pDlg->table(i)->columnCount(), 3);
        EXPECT_EQ(m_pDlg->table(i)->horizontalHeaderItem(2)->text(), QString("ID"));
    }
    EXPECT_EQ(m_pDlg->table(1)->item(0, 0)->text(), QString("early"));
    EXPECT_EQ(m_pDlg->table(1)->item(0, 1)->text(), QString("first"));
    EXPECT_EQ(m_pDlg->table(1)->item(1, 0)->text(), QString("late"));
}

TEST_F(ScriptEditor, ElementInformationOfEveryKind)
{
    m_pcRAZ->getParamGray8(3)->resize(5, 4);
    m_pcRAZ->getParamDIB(1)->resize(7, 2);
    m_pcRAZ->getParamGray16(2)->resize(1, 9);
    ParamPoints* pcPoints = m_pcRAZ->getParamPoints(4);
    pcPoints->addPoint({1, 2});
    pcPoints->addPoint({-3, 4});
    m_pcRAZ->getParamLines(5)->addLine({1, 2, 3, 4});
    ParamPolys* pcPolys = m_pcRAZ->getParamPolys(6);
    pcPolys->addPoly({{{0, 0}, {1, 10}, {2, 20}}});
    pcPolys->addPoly({{{0, 0}, {1, -1}, {2, -2}, {3, -3}}});
    // In the read-out, bounds[0] to bounds[3] appear as top, down, left and right.
    ParamAreas::Area a;
    a.size = 1;
    a.bounds[0] = 2;
    a.bounds[1] = 3;
    a.bounds[2] = 4;
    a.bounds[3] = 5;
    a.seedx = 6;
    a.seedy = 7;
    m_pcRAZ->getParamAreas(8)->addArea(a);
    ParamStrings* pcStrings = m_pcRAZ->getParamStrings(9);
    pcStrings->addString("short");
    // The 300-character string is read out cut to 255 characters.
    pcStrings->addString(QString(300, 'x'));
    m_pcRAZ->getParamLongs(10)->addLong(-5);
    m_pcRAZ->getParamDoubles(11)->addDouble(2.5);
    m_pcRAZ->getParamBools(12)->addBool(true);
    m_pcRAZ->getParamBools(12)->addBool(false);
    // Id 13 is an empty Longs value. The Longs tab therefore has a second row, whose read-out
    // shows a quantity of 0.
    m_pcRAZ->getParamLongs(13);

    struct Case
    {
        int nTab;
        int nRow;
        QString strText; // line ends as "\r\n"
    };
    // Doubles print with six decimals (2.5 as 2.500000) and Bools as true or false. List lines are
    // indented by four spaces, polygon vertices by eight.
    const std::vector<Case> vCases = {
        {0, 0, "width=7\r\nheight=2"},
        {1, 0, "width=5\r\nheight=4"},
        {2, 0, "width=1\r\nheight=9"},
        {3, 0, "Point quantity=2\r\n    x=1, y=2\r\n    x=-3, y=4\r\n"},
        {4, 0, "Line quantity=1\r\n    sx=1, sy=2, ex=3, ey=4\r\n"},
        {5, 0,
         "Poly quantity=2\r\n    Poly0: vert quantity=3\r\n        x=0, y=0\r\n        x=1, y=10\r\n        x=2, y=20\r\n"
         "    Poly1: vert quantity=4\r\n        x=0, y=0\r\n        x=1, y=-1\r\n        x=2, y=-2\r\n"
         "        x=3, y=-3\r\n"},
        {6, 0, "Area quantity=1\r\n    size=1, top=2, down=3, left=4, right=5, seedx=6, seedy=7\r\n"},
        {7, 0, "String quantity=2\r\n    short\r\n    " + QString(255, 'x') + "\r\n"},
        {8, 0, "Long quantity=1\r\n    value=-5\r\n"},
        {8, 1, "Long quantity=0\r\n"},
        {9, 0, "Double quantity=1\r\n    value=2.500000\r\n"},
        {10, 0, "Bool quantity=2\r\n    true\r\n    false\r\n"},
    };
    open(QString());
    for (const Case& c : vCases)
    {
        SCOPED_TRACE(c.nTab);
        w<QTabWidget>("tabDataType")->setCurrentIndex(c.nTab);
        m_pDlg->table(c.nTab)->selectRow(c.nRow);
        press("btnGetSelectedElementInfo");
        QString strShown = c.strText;
        // The expected texts end their lines with "\r\n"; the edit's plain text is compared with
        // these turned into "\n".
        strShown.replace("\r\n", "\n");
        EXPECT_EQ(edit("edtElementInfo")->toPlainText(), strShown);
    }

    // A value removed since the list was made, and a tab without rows: the
    // read-out is emptied and stays so.
    w<QTabWidget>("tabDataType")->setCurrentIndex(8);
    m_pDlg->table(8)->selectRow(0);
    // Id 10 is removed after its row was selected. The read-out is then empty, and the unchanged
    // digest shows that the button did not create id 10 again.
    m_pcRAZ->removeParamLongs(10);
    const QByteArray baStore = storeDigest(m_pcRAZ);
    press("btnGetSelectedElementInfo");
    EXPECT_EQ(edit("edtElementInfo")->toPlainText(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    m_pcRAZ->getParamLongs(10)->addLong(1);
    edit("edtElementInfo")->setPlainText("old");
    // Id 10 comes back and "old" is written so the next step has something to clear. Removing ids
    // 10 and 13 and refreshing then leaves the Longs tab with no rows, and the read-out must lose
    // "old".
    m_pDlg->refreshTable();
    m_pcRAZ->removeParamLongs(10);
    m_pcRAZ->removeParamLongs(13);
    m_pDlg->refreshTable();
    press("btnGetSelectedElementInfo");
    EXPECT_EQ(edit("edtElementInfo")->toPlainText(), QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

TEST_F(ScriptEditor, WithoutAStoreTheTablesStayEmptyAndNothingRuns)
{
    // DlgDriver::open is called directly because the fixture's open always passes m_pcRAZ; m_pDlg
    // is set by hand for the helpers that read it.
    DlgDriver::open(config("DebugMessage(\"x\")"), nullptr);
    m_pDlg = dialog();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(m_pDlg->table(i)->rowCount(), 0) << i;
    // Without a store, running the script writes no debug text and creates no script instance for
    // the null store.
    press("btnExecuteScript");
    EXPECT_EQ(edit("edtDebugMessage")->toPlainText(), QString());
    EXPECT_FALSE(ScriptLUA::IsExist(nullptr));
    press("btnOK");
    // OK still writes the script back as it was opened.
    EXPECT_EQ(m_pDlg->getConfigString(), config("DebugMessage(\"x\")"));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}
