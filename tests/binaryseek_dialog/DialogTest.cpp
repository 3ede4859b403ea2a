// The binary pattern dialog: the template and region tables with their
// checks, the parameter fields, the strings value OK makes, the capture
// through the template editor, the texts and the built plug-in's window.

#include "BinarySeekDialogTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

#include "DlgTextFit.h"
#include "SeekTables.h"
#include "createtmplcanvas.h"
#include "dlgcreatetemplate.h"

using namespace bstest;

namespace
{

class BinarySeekDialog : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Gray 60 with a bright square and a bright bar.
        putGray8(123, 80, 60,
                 [](int x, int y) {
                     const bool bSquare = x >= 12 && x < 24 && y >= 12 && y < 24;
                     const bool bBar = x >= 50 && x < 70 && y >= 15 && y < 20;
                     return bSquare || bBar ? 220 : 60;
                 },
                 "cam");
        m_strT0 = saveTemplate("t0.bmp", twoValued(12, 12, [](int, int) { return true; }));
        m_strT1 = saveTemplate("t1.bmp", twoValued(20, 5, [](int, int) { return true; }));
        QImage cColour(8, 8, QImage::Format_RGB888);
        cColour.fill(Qt::gray);
        m_strColour = saveTemplate("colour.bmp", cColour);
    }

    // A config string on the gray input with the given templates and regions
    // (%0, %1: the template files, %C: a 24-bit picture).
    QString config(const QString& strTemplates, const QString& strROIs, const QString& strOutput = "<Output>7</Output>")
    {
        QString strT = strTemplates;
        strT.replace("%0", m_strT0).replace("%1", m_strT1).replace("%C", m_strColour);
        return "<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID>" + strOutput +
               "<OutputName>res</OutputName><MatchParam>0,0,128,2</MatchParam><SplitStr>,</SplitStr>"
               "<UseCUDA>0</UseCUDA><Arithm>0</Arithm><Templates>" +
               strT + "</Templates><ROIs>" + strROIs + "</ROIs>";
    }

    QString m_strT0, m_strT1, m_strColour;
};

struct RefusalCase
{
    const char* pchName;
    const char* pchTemplates;
    const char* pchROIs;
    const char* pchText;
};

// OK refuses, with its box, and keeps the dialog open, the config string
// empty and the store as it was.
TEST_F(BinarySeekDialog, OkRefusals)
{
    const RefusalCase aCases[] = {
        {"no template", "", "1,1,10,10", "警告/没有需要识别的模板."},
        {"row 0 without identifier", "%0[:][|]%1[:]b", "1,1,10,10", "警告/未定义模板标识符, 行位置:0"},
        {"missing file", "%0[:]a[|]/no/such/q.bmp[:]b", "1,1,10,10", "警告/模板文件不存在, 位置:1"},
        {"one pixel wide region", "%0[:]a", "5,5,1,10", "警告/非法ROI, 行位置:0"},
        {"second region one pixel high", "%0[:]a", "5,5,10,10|5,5,10,1", "警告/非法ROI, 行位置:1"},
        {"24-bit template", "%C[:]a", "1,1,10,10", "警告/模板图像必须为8位BMP, 行位置:0"},
        {"unsafe identifier", "%0[:]a<b", "1,1,10,10", "警告/文本中不能包含 <、>、[|] 或 [:]"},
    };
    for (const RefusalCase& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        open(config(QString::fromUtf8(c.pchTemplates), QString::fromUtf8(c.pchROIs)));
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList({QString::fromUtf8(c.pchText)}));
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(m_pDlg->getConfigString(), QString());
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    }
}

// The dialog's own checks before the tables': input, then the name.
TEST_F(BinarySeekDialog, OkRefusesWithoutInputOrName)
{
    open(QString());
    press("btnOK");
    useInput(1, 123);
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选择输入图像.", "警告/未定义输出字符串名称."}));
}

// "加入": a rectangle twice gives the box and one row, one of the same size
// elsewhere a second row; a 1-pixel one nothing, and "截取" refuses it.
// "上移" on row 1 swaps the rows and makes row 0 current; on row 0 nothing.
TEST_F(BinarySeekDialog, RegionRowsAndMoveUp)
{
    open(config("%0[:]a", ""));
    drag(QPoint(10, 10), QPoint(29, 29));
    press("btnAddROI");
    press("btnAddROI");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    drag(QPoint(40, 10), QPoint(59, 29));
    press("btnAddROI");
    drag(QPoint(5, 5), QPoint(5, 30));
    press("btnAddROI");
    press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未在图片中选择区域."}));
    EXPECT_EQ(column("tblROI", 0), QStringList({"10,10,20,20", "40,10,20,20"}));

    QTableWidget* pcROI = w<QTableWidget>("tblROI");
    pcROI->selectRow(0);
    press("btnMoveUpROI");
    EXPECT_EQ(column("tblROI", 0), QStringList({"10,10,20,20", "40,10,20,20"}));
    pcROI->selectRow(1);
    press("btnMoveUpROI");
    EXPECT_EQ(column("tblROI", 0), QStringList({"40,10,20,20", "10,10,20,20"}));
    EXPECT_EQ(pcROI->currentRow(), 0);
    press("btnOK");
    EXPECT_TRUE(m_pDlg->getConfigString().endsWith("<ROIs>40,10,20,20|10,10,20,20</ROIs>"))
        << m_pDlg->getConfigString().toStdString();
}

// Text in the numeric fields writes the defaults 128 and 2; a <MatchParam>
// of three values leaves the four widgets at their start; <UseCUDA> 1 is
// written back.
TEST_F(BinarySeekDialog, ParameterFieldsAndTheirDefaults)
{
    QString s = config("%0[:]a", "1,1,10,10");
    s.replace("<MatchParam>0,0,128,2</MatchParam>", "<MatchParam>1,1,50</MatchParam>")
        .replace("<UseCUDA>0</UseCUDA>", "<UseCUDA>1</UseCUDA>");
    open(s);
    EXPECT_EQ(text("edtThreshold"), QString("128"));
    EXPECT_EQ(text("edtAccDeg"), QString("2"));
    EXPECT_FALSE(w<QCheckBox>("cbInverse")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("cbFitHistogram")->isChecked());
    w("edtThreshold")->setText("abc");
    w("edtAccDeg")->setText("x");
    w<QCheckBox>("cbInverse")->setChecked(true);
    w<QComboBox>("cmbArithm")->setCurrentIndex(1);
    press("btnOK");
    EXPECT_TRUE(m_pDlg->getConfigString().contains("<MatchParam>1,0,128,2</MatchParam>"));
    EXPECT_TRUE(m_pDlg->getConfigString().contains("<Arithm>1</Arithm>"));
    // Asked for the GPU: still asked for when the box is disabled.
    EXPECT_TRUE(m_pDlg->getConfigString().contains("<UseCUDA>1</UseCUDA>"));
    // A method number the run takes as 2 shows as 2.
    s.replace("<Arithm>0</Arithm>", "<Arithm>7</Arithm>");
    open(s);
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentIndex(), 2);
}

// Opening creates nothing, also without <Output> or with text in it; OK
// makes one new strings value, named, and writes its id.
TEST_F(BinarySeekDialog, OkMakesOneStringsValueWhenThereIsNone)
{
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    for (const QString& strOutput : {QString(), QString("<Output>x</Output>")})
    {
        open(config("%0[:]a", "1,1,10,10", strOutput));
        press("btnCancel");
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    }
    open(QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    useInput(1, 123);
    w("edtOutputName")->setText("res");
    m_cPrompts.answerPath(m_strT0);
    press("btnAddTmpl");
    w<QTableWidget>("tblTmpl")->setItem(0, 1, new QTableWidgetItem("a"));
    drag(QPoint(10, 10), QPoint(29, 29));
    press("btnAddROI");
    const QList<int> lstBefore = m_pcRAZ->requestParamStringsMap()->keys();
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|8Bit BMP File(*.bmp)"}));
    const QList<int> lstAfter = m_pcRAZ->requestParamStringsMap()->keys();
    ASSERT_EQ(lstAfter.size(), lstBefore.size() + 1);
    const int nNew = m_pDlg->outputID();
    EXPECT_TRUE(lstAfter.contains(nNew) && !lstBefore.contains(nNew));
    EXPECT_EQ(m_pcRAZ->getParamStrings(nNew)->getName(), QString("res"));
    EXPECT_EQ(m_pDlg->getConfigString(),
              "<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><Output>" + QString::number(nNew) +
                  "</Output><OutputName>res</OutputName><MatchParam>0,0,128,2</MatchParam><SplitStr></SplitStr>"
                  "<UseCUDA>0</UseCUDA><Arithm>0</Arithm><Templates>" +
                  m_strT0 + "[:]a</Templates><ROIs>10,10,20,20</ROIs>");
}

// An <Output> id of 0 or more is written as it is, and OK fetches the strings
// value under it, made when the store lacks it, and names it: a later step's
// dialog finds it before the task has run.
TEST_F(BinarySeekDialog, OkMakesAndNamesTheOutputIdsValue)
{
    m_pcRAZ->getParamStrings(7)->setName(QStringLiteral("old"));
    const struct Case
    {
        int nID;
        bool bHeld;
    } aCases[] = {{7, true}, {41, false}, {0, false}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.nID);
        ASSERT_EQ(m_pcRAZ->requestParamStringsMap()->contains(c.nID), c.bHeld);
        const QString s = config("%0[:]a", "1,1,10,10", QString("<Output>%1</Output>").arg(c.nID));
        QList<int> lstExpected = m_pcRAZ->requestParamStringsMap()->keys();
        if (!c.bHeld)
        {
            lstExpected.append(c.nID);
            std::sort(lstExpected.begin(), lstExpected.end());
        }
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        open(s);
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
        press("btnOK");
        EXPECT_FALSE(m_pDlg->isVisible());
        EXPECT_EQ(m_pDlg->getConfigString(), s);
        EXPECT_EQ(m_pDlg->outputID(), c.nID);
        ASSERT_EQ(m_pcRAZ->requestParamStringsMap()->keys(), lstExpected);
        EXPECT_EQ(m_pcRAZ->requestParamStringsMap()->value(c.nID)->getName(), QString("res"));
        EXPECT_EQ(m_pcRAZ->getParamStrings(c.nID)->getStringNum(), 0);
    }
}

// "清空" empties the template table and its paths only; the regions stay
// in the table and in the next config string.
TEST_F(BinarySeekDialog, ClearEmptiesTheTemplatesOnly)
{
    open(config("%0[:]a[|]%1[:]b", "1,1,10,10|20,20,5,5"));
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"t0.bmp", "t1.bmp"}));
    press("btnClearTmpl");
    EXPECT_EQ(w<QTableWidget>("tblTmpl")->rowCount(), 0);
    EXPECT_TRUE(m_pDlg->tables()->templatePaths().isEmpty());
    m_cPrompts.answerPath(m_strT1);
    press("btnAddTmpl");
    w<QTableWidget>("tblTmpl")->setItem(0, 1, new QTableWidgetItem("b"));
    press("btnOK");
    EXPECT_TRUE(m_pDlg->getConfigString().endsWith("<Templates>" + m_strT1 +
                                                   "[:]b</Templates><ROIs>1,1,10,10|20,20,5,5</ROIs>"))
        << m_pDlg->getConfigString().toStdString();
}

// "截取" hands the drawn rectangle of the input to the editor; the file it
// saved ("cap" written as "cap.bmp") becomes a template row. An editor
// accepted without a file adds no row.
TEST_F(BinarySeekDialog, CaptureThroughTheEditor)
{
    QString s = config("%0[:]a", "1,1,10,10");
    open(s);
    drag(QPoint(10, 10), QPoint(29, 29));
    QList<QRgb> lstSeen;
    auto runEditor = [&](bool bSave) {
        ModalWatch cWatch("DlgCreateTemplate", [&](QWidget* pcWindow) {
            DlgCreateTemplate* pcUp = qobject_cast<DlgCreateTemplate*>(pcWindow);
            ASSERT_NE(pcUp, nullptr);
            const QImage& cShown = pcUp->canvas()->displayImage();
            lstSeen << cShown.width() << cShown.height() << cShown.pixel(1, 1) << cShown.pixel(5, 5);
            QTest::mouseClick(pcUp->findChild<QPushButton*>("btnCreateTmpl"), Qt::LeftButton);
            if (bSave)
            {
                m_cPrompts.answerPath(path("cap"));
                QTest::mouseClick(pcUp->findChild<QPushButton*>("btnSaveTmpl"), Qt::LeftButton);
            }
            else
                m_cPrompts.answerButton(QMessageBox::Yes);
            QTest::mouseClick(pcUp->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        press("btnMakeTmpl");
    };
    runEditor(false);
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"t0.bmp"}));
    runEditor(true);
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"t0.bmp", "cap.bmp"}));
    EXPECT_EQ(column("tblTmpl", 1), QStringList({"a", "(none)"}));
    EXPECT_EQ(m_pDlg->tables()->templatePaths().last(), path("cap.bmp"));
    // 20 x 20 from (10, 10): (1, 1) is picture (11, 11), gray 60; (5, 5) is (15, 15), gray 220.
    const QList<QRgb> lstOne = {20, 20, qRgb(60, 60, 60), qRgb(220, 220, 220)};
    EXPECT_EQ(lstSeen, lstOne + lstOne);
    // Generated at 128: the square's part is object.
    const QImage cSaved(path("cap.bmp"));
    ASSERT_EQ(cSaved.format(), QImage::Format_Indexed8);
    EXPECT_EQ(cSaved.constScanLine(5)[5], 1);
    EXPECT_EQ(cSaved.constScanLine(1)[1], 0);

    // A colour input reaches the editor in its true colours.
    putDIB(200, 40, 30,
           [](int x, int, unsigned char* p) {
               p[0] = 10;                            // blue
               p[1] = 20;                            // green
               p[2] = static_cast<unsigned char>(x); // red
           },
           "colour");
    s = config("%0[:]a", "1,1,10,10");
    s.replace("<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID>",
              "<SrcPicType>0</SrcPicType><SrcPicID>200</SrcPicID>");
    open(s);
    drag(QPoint(4, 2), QPoint(13, 11));
    lstSeen.clear();
    runEditor(false);
    EXPECT_EQ(lstSeen, QList<QRgb>({10, 10, qRgb(5, 20, 10), qRgb(9, 20, 10)}));

    // At any zoom the editor gets the rectangle "加入" adds as a region.
    const struct
    {
        float fZoom;
        QPoint cFrom, cTo;
        QRect cRegion;
    } aZooms[] = {{0.5f, {5, 5}, {34, 29}, QRect(10, 10, 59, 49)}, {2.0f, {20, 10}, {59, 49}, QRect(10, 5, 20, 20)}};
    for (const auto& z : aZooms)
    {
        SCOPED_TRACE(z.fZoom);
        open(config("%0[:]a", ""));
        zoomTo(m_pDlg, m_pDlg->srcCanvas(), z.fZoom);
        drag(z.cFrom, z.cTo);
        press("btnAddROI");
        lstSeen.clear();
        runEditor(false);
        const QRect& r = z.cRegion;
        EXPECT_EQ(column("tblROI", 0),
                  QStringList(QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        ASSERT_EQ(lstSeen.size(), 4);
        EXPECT_EQ(QSize(int(lstSeen[0]), int(lstSeen[1])), r.size());
    }
}

TEST_F(BinarySeekDialog, TextsShowWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QStringLiteral("模式匹配-基于最佳包含"));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 720));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 720));
    const QStringList lstCut = DlgTextFit::cutTexts(m_pDlg);
    EXPECT_TRUE(lstCut.isEmpty()) << lstCut.join("\n").toStdString();
    // Every control of the settings panel lies inside it, OK and Cancel too.
    QWidget* pcPanel = m_pDlg->findChild<QWidget*>("wgSetting");
    ASSERT_NE(pcPanel, nullptr);
    for (QWidget* pc : pcPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(pcPanel->rect().contains(pc->geometry())) << pc->objectName().toStdString();
}

// The built plug-in's configuration window is this dialog: Cancel gives
// nothing back, OK the config string as it came (its strings value exists
// and has the name), and the store stays as it was.
TEST_F(BinarySeekDialog, ConfigWindowOfTheBuiltPlugin)
{
    const QString strLibrary = QStringLiteral(BINARYSEEK_TEST_PLUGIN_DIR "/libBinarySeek.so");
    m_pcRAZ->getParamStrings(7)->setName("res");
    const QString s = config("%0[:]a[|]%1[:]b", "10,10,20,20|45,10,30,15");
    QStringList lstSeen;
    auto seen = [&lstSeen](QWidget* pcUp) {
        lstSeen << pcUp->windowTitle() + "|" + pcUp->findChild<QLineEdit*>("edtSrcPic")->text() + "|" +
                       QString::number(pcUp->findChild<QTableWidget*>("tblTmpl")->rowCount());
    };
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    EXPECT_EQ(runConfigWindow(strLibrary, s, m_pcRAZ, "btnCancel", seen), QString());
    EXPECT_EQ(runConfigWindow(strLibrary, s, m_pcRAZ, "btnOK", seen), s);
    EXPECT_EQ(lstSeen, QStringList({"模式匹配-基于最佳包含|Gray8:cam|2", "模式匹配-基于最佳包含|Gray8:cam|2"}));
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}

} // namespace
