// The gray pattern dialog offscreen on a real store: the checks of OK and of
// the preview, the template and region tables, the capture, the config string
// and its output value, the preview against the built plug-in's run, the
// texts, and the dialog as the built plug-in shows it.

#include "GraySeekDialogTestUtil.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLibrary>
#include <QPushButton>

#include <functional>

#include <QTextDocument> // Qt::mightBeRichText, used by DlgTextFit.h

#include "DlgTextFit.h"
#include "stepkit.h"

using namespace gstest;

namespace
{

const QString s_strOutput = QStringLiteral("<OutputName>ids</OutputName>");

class GraySeekDialog : public GraySeekDialogFixture
{
protected:
    // A 24-bit file, which the runs refuse as a template.
    QString saveRGB(const char* pchName)
    {
        const QString s = path(pchName);
        QImage c(20, 20, QImage::Format_RGB888);
        c.fill(Qt::gray);
        EXPECT_TRUE(c.save(s, "BMP"));
        return s;
    }
    int newestStringsID()
    {
        const QList<int> lst = m_pcRAZ->requestParamStringsMap()->keys();
        return lst.isEmpty() ? -1 : lst.last();
    }
};

} // namespace

// The checks OK and the preview share with the binary pattern dialog, in
// their order, each with its box; OK keeps the dialog open with an empty
// config string and nothing in the store changes. A preview that meets an
// unusable template file reports it and goes on without it.
TEST_F(GraySeekDialog, ChecksOfOkAndPreview)
{
    const QString strMissing = path("gone.bmp");
    const struct Case
    {
        const char* pchName;
        std::function<QString()> fnConfig;
        std::function<void()> fnAction;
        QStringList lstOk;
        QStringList lstPreview;
        bool bPreviewShows; // the preview went on and shows a result
    } aCases[] = {
        {"no template", [&] { return config(1, 1, s_strOutput, "3,1", "", "10,10,30,30"); }, nullptr,
         {"警告/没有需要识别的模板."}, {"警告/没有需要识别的模板."}, false},
        {"row 0 added without identifier", [&] { return config(1, 1, s_strOutput, "3,1", "", "10,10,30,30"); },
         [&] {
             m_cPrompts.answerPath(m_strA);
             press("btnAddTmpl");
             m_cPrompts.take();
         },
         {"警告/未定义模板标识符, 行位置:0"}, {"警告/未定义模板标识符, 行位置:0"}, false},
        {"file of row 1 missing",
         [&] { return config(1, 1, s_strOutput, "3,1", m_strA + "[:]A[|]" + strMissing + "[:]B", "10,10,30,30"); },
         nullptr, {"警告/模板文件不存在, 位置:1"}, {"警告/模板文件不存在, 位置:1"}, false},
        {"region 1 pixel wide", [&] { return config(1, 1, s_strOutput, "3,1", templatesAB(), "10,10,1,20"); },
         nullptr, {"警告/非法ROI, 行位置:0"}, {"警告/非法ROI, 行位置:0"}, false},
        {"region 1 pixel high, <Output> the store lacks",
         [&] { return config(1, 1, "<Output>12</Output>" + s_strOutput, "3,1", templatesAB(), "10,10,20,1"); },
         nullptr, {"警告/非法ROI, 行位置:0"}, {"警告/非法ROI, 行位置:0"}, false},
        {"24-bit template in row 0",
         [&] {
             return config(1, 1, s_strOutput, "3,1", saveRGB("rgb.bmp") + "[:]C[|]" + m_strA + "[:]A", "10,10,30,30");
         },
         nullptr, {"警告/模板图像必须为8位BMP, 行位置:0"}, {"警告/模板图像必须为8位BMP, 行位置:0"}, true},
        {"no input", [&] { return "<OutputName>ids</OutputName><Templates>" + templatesAB() + "</Templates>"; },
         nullptr, {"警告/未选择输入图像."}, {"警告/未选择输入图像."}, false},
        {"no output name", [&] { return config(1, 1, QString(), "3,1", templatesAB(), "10,10,30,30"); }, nullptr,
         {"警告/未定义输出字符串名称."}, {}, true},
        {"identifier with a separator",
         [&] { return config(1, 1, s_strOutput, "3,1", m_strA + "[:]a<b>", "10,10,30,30"); }, nullptr,
         {"警告/文本中不能包含 <、>、[|] 或 [:]"}, {"警告/文本中不能包含 <、>、[|] 或 [:]"}, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        open(c.fnConfig());
        if (c.fnAction)
            c.fnAction();
        m_cPrompts.take();
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), c.lstOk);
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(m_pDlg->getConfigString(), QString());
        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), c.lstPreview);
        EXPECT_EQ(text("edtResult") != QLatin1String("0"), c.bPreviewShows) << text("edtResult").toStdString();
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    }
}

// "加入", the duplicate rule, "上移", "删除" and a click on a row.
TEST_F(GraySeekDialog, RegionTable)
{
    open(config(1, 1, s_strOutput, "3,1", templatesAB(), ""));
    addRegion(QRect(10, 10, 30, 20));
    addRegion(QRect(10, 10, 30, 20));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    addRegion(QRect(50, 10, 30, 20)); // equal size elsewhere
    addRegion(QRect(5, 5, 1, 30));    // 1 pixel wide: nothing
    addRegion(QRect(5, 5, 30, 1));    // 1 pixel high: nothing
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(column("tblROI", 0), QStringList({"10,10,30,20", "50,10,30,20"}));
    EXPECT_EQ(w<QTableWidget>("tblROI")->item(0, 0)->flags() & Qt::ItemIsEditable, 0);

    QTableWidget* pcROI = w<QTableWidget>("tblROI");
    pcROI->selectRow(0);
    press("btnMoveUpROI"); // the first row: nothing
    EXPECT_EQ(column("tblROI", 0), QStringList({"10,10,30,20", "50,10,30,20"}));
    pcROI->selectRow(1);
    press("btnMoveUpROI");
    EXPECT_EQ(column("tblROI", 0), QStringList({"50,10,30,20", "10,10,30,20"}));
    EXPECT_EQ(pcROI->currentRow(), 0);
    EXPECT_EQ(m_pDlg->tables()->regionsText(), QString("50,10,30,20|10,10,30,20"));

    // A click on row 1 puts its region on the canvas (picture pixels, also zoomed).
    w<QComboBox>("cmbScale")->setCurrentIndex(5);
    QTest::mouseClick(pcROI->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pcROI->visualItemRect(pcROI->item(1, 0)).center());
    EXPECT_EQ(m_pDlg->srcCanvas()->getROI(), QRect(10, 10, 30, 20));
    w<QComboBox>("cmbScale")->setCurrentIndex(0);

    pcROI->selectRow(0);
    press("btnDeleteROI");
    EXPECT_EQ(column("tblROI", 0), QStringList({"10,10,30,20"}));
    press("btnOK");
    EXPECT_TRUE(m_pDlg->getConfigString().endsWith("<ROIs>10,10,30,20</ROIs>"))
        << m_pDlg->getConfigString().toStdString();
}

// "添加", "删除" and "清空" on the template table.
TEST_F(GraySeekDialog, TemplateTable)
{
    open(config(1, 1, s_strOutput, "3,1", "", "10,10,30,30"));
    m_cPrompts.answerPath(m_strA);
    press("btnAddTmpl");
    m_cPrompts.answerPath(saveRGB("rgb.bmp"));
    press("btnAddTmpl");
    m_cPrompts.answerPath(QString()); // cancelled
    press("btnAddTmpl");
    m_cPrompts.answerPath(m_strB);
    press("btnAddTmpl");
    const QString strOpen = QStringLiteral("打开模板文件/.|8Bit BMP File(*.bmp)");
    EXPECT_EQ(m_cPrompts.take(), QStringList({strOpen, strOpen, "Warning/Not template file, it must be 8Bit BMP file.",
                                              strOpen, strOpen}));
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"a.bmp", "b.bmp"}));
    EXPECT_EQ(column("tblTmpl", 1), QStringList({"<none>", "<none>"}));
    EXPECT_EQ(w<QTableWidget>("tblTmpl")->item(0, 0)->flags() & Qt::ItemIsEditable, 0);
    EXPECT_EQ(m_pDlg->tables()->templatePaths(), QStringList({m_strA, m_strB}));

    typeIdentifier(1, "B");
    w<QTableWidget>("tblTmpl")->selectRow(0);
    press("btnDelTmpl");
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"b.bmp"}));
    EXPECT_EQ(m_pDlg->tables()->templatesText(), m_strB + "[:]B");

    press("btnClearTmpl");
    EXPECT_EQ(w<QTableWidget>("tblTmpl")->rowCount(), 0);
    EXPECT_TRUE(m_pDlg->tables()->templatePaths().isEmpty());
    EXPECT_EQ(column("tblROI", 0), QStringList({"10,10,30,30"}));
    EXPECT_EQ(m_pDlg->tables()->regionsText(), QString("10,10,30,30"));
}

// <MatchParam>: two levels 0..5 are taken; fewer parts, or a part that is not
// such a level, keep the combo's default (3, 1).
TEST_F(GraySeekDialog, MatchParam)
{
    const struct Case
    {
        QString strIn, strOut;
    } aCases[] = {{"2,4", "2,4"}, {"0,5", "0,5"}, {"x,y", "3,1"}, {"1", "3,1"}, {"", "3,1"}, {"9,2", "3,2"},
                  {"2,-1", "2,1"}, {"4,0,7", "4,0"}};
    m_pcRAZ->getParamStrings(7)->setName(QStringLiteral("ids"));
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.strIn.toStdString());
        open(config(1, 1, "<Output>7</Output>" + s_strOutput, c.strIn, templatesAB(), "10,10,30,30"));
        press("btnOK");
        EXPECT_EQ(m_pDlg->getConfigString(),
                  config(1, 1, "<Output>7</Output>" + s_strOutput, c.strOut, templatesAB(), "10,10,30,30"));
    }
}

// The step's config string comes back as it went in; the output value the
// store holds is named, nothing else is made.
TEST_F(GraySeekDialog, ConfigStringRoundTrip)
{
    m_pcRAZ->getParamStrings(7)->setName(QStringLiteral("old"));
    const QString s = config(0, 2, "<Output>7</Output>" + s_strOutput, "2,1", templatesAB(),
                             "10,10,30,30|90,60,40,40", QStringLiteral(" ; "));
    open(s);
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
    EXPECT_EQ(text("edtSrcPic"), QString("RGB:colour"));
    EXPECT_EQ(text("edtOutputName"), QString("ids"));
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"a.bmp", "b.bmp"}));
    EXPECT_EQ(column("tblTmpl", 1), QStringList({"A", "B"}));
    EXPECT_EQ(m_pcRAZ->getParamStrings(7)->getName(), QString("old")); // opening renames nothing
    const QList<int> lstBefore = m_pcRAZ->requestParamStringsMap()->keys();
    press("btnOK");
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), s);
    EXPECT_EQ(m_pcRAZ->requestParamStringsMap()->keys(), lstBefore);
    EXPECT_EQ(m_pcRAZ->requestParamStringsMap()->value(7)->getName(), QString("ids"));
}

// <Output> absent or not a number reads as no value: opening creates nothing,
// OK creates one new strings value and writes its id. An id the store lacks
// is kept: OK makes the value under it. Either is named.
TEST_F(GraySeekDialog, OutputValueMadeOnOk)
{
    const struct Case
    {
        QString strIn;
        int nID; // the id OK writes; -1: a new one
    } aCases[] = {{QString(), -1},
                  {config(1, 1, "<Output>x</Output>" + s_strOutput, "3,1", templatesAB(), ""), -1},
                  {config(1, 1, s_strOutput, "3,1", templatesAB(), ""), -1},
                  {config(1, 1, "<Output>12</Output>" + s_strOutput, "3,1", templatesAB(), ""), 12}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.strIn.toStdString());
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        const int nCount = m_pcRAZ->requestParamStringsMap()->size();
        open(c.strIn);
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
        EXPECT_EQ(m_pDlg->outputID(), c.nID);
        if (c.strIn.isEmpty())
        {
            useInput(1, 1);
            w("edtOutputName")->setText("ids");
            m_cPrompts.answerPath(m_strA);
            press("btnAddTmpl");
            typeIdentifier(0, "A");
        }
        press("btnOK");
        ASSERT_EQ(m_pcRAZ->requestParamStringsMap()->size(), nCount + 1);
        const int nNew = c.nID < 0 ? newestStringsID() : c.nID;
        ASSERT_TRUE(m_pcRAZ->requestParamStringsMap()->contains(nNew));
        EXPECT_EQ(m_pcRAZ->requestParamStringsMap()->value(nNew)->getName(), QString("ids"));
        EXPECT_EQ(StepKit::intItemOr(m_pDlg->getConfigString(), "Output", -2), nNew);
        EXPECT_TRUE(m_pDlg->getConfigString().contains("<Templates>" + m_strA + "[:]A"));
    }
}

// "截取": the drawn rectangle of the input saved as an 8-bit indexed BMP of
// 256 opaque grays; ".bmp" appended unless the name ends in it (any case).
TEST_F(GraySeekDialog, Capture)
{
    open(QString());
    drag(m_pDlg->srcCanvas(), QPoint(20, 20), QPoint(49, 44));
    press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未选中输入图片"}));

    useInput(1, 1);
    drag(m_pDlg->srcCanvas(), QPoint(20, 20), QPoint(20, 44));
    press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未在图片中选择区域."}));

    drag(m_pDlg->srcCanvas(), QPoint(20, 20), QPoint(49, 44));
    m_cPrompts.answerPath(path("tpl"));
    press("btnMakeTmpl");
    m_cPrompts.answerPath(path("x.BMP"));
    press("btnMakeTmpl");
    m_cPrompts.answerPath(QString()); // cancelled
    press("btnMakeTmpl");
    const QString strSave = QStringLiteral("保存模板文件/.|BMP File(*.bmp)");
    EXPECT_EQ(m_cPrompts.take(), QStringList({strSave, strSave, strSave}));
    EXPECT_EQ(column("tblTmpl", 0), QStringList({"tpl.bmp", "x.BMP"}));
    EXPECT_EQ(m_pDlg->tables()->templatePaths(), QStringList({path("tpl.bmp"), path("x.BMP")}));
    EXPECT_FALSE(QFileInfo::exists(path("tpl")));
    EXPECT_FALSE(QFileInfo::exists(path("x.BMP.bmp")));

    for (const QString& strFile : {path("tpl.bmp"), path("x.BMP")})
    {
        const QImage c(strFile);
        ASSERT_EQ(c.format(), QImage::Format_Indexed8) << strFile.toStdString();
        ASSERT_EQ(c.size(), QSize(30, 25));
        ASSERT_EQ(c.colorCount(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(c.color(i), qRgba(i, i, i, 255)) << i;
        Bytes v;
        for (int y = 0; y < c.height(); ++y)
            v.insert(v.end(), c.constScanLine(y), c.constScanLine(y) + c.width());
        EXPECT_EQ(v, MatchTestImages::cropBytes(m_vPic, W, 20, 20, 30, 25));
    }
}

// At any zoom "截取" cuts the rectangle "加入" adds as a region: a drag over
// view (20, 10)-(59, 49) is picture (40, 20)-(118, 98) at zoom 0.5 and
// (10, 5)-(29, 24) at zoom 2, so the template fits the region it came from.
TEST_F(GraySeekDialog, CaptureIsTheRegionAtAnyZoom)
{
    const struct Case
    {
        float fZoom;
        QRect cRegion;
    } aCases[] = {{0.5f, QRect(40, 20, 79, 79)}, {2.0f, QRect(10, 5, 20, 20)}, {1.0f, QRect(20, 10, 40, 40)}};
    int nFile = 0;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fZoom);
        open(config(1, 1, s_strOutput, "3,1", templatesAB(), ""));
        zoomTo(m_pDlg, m_pDlg->srcCanvas(), c.fZoom);
        drag(m_pDlg->srcCanvas(), QPoint(20, 10), QPoint(59, 49));
        press("btnAddROI");
        const QString strFile = path(QString("zoom%1.bmp").arg(nFile++).toUtf8().constData());
        m_cPrompts.answerPath(strFile);
        press("btnMakeTmpl");
        m_cPrompts.take();
        const QRect& r = c.cRegion;
        EXPECT_EQ(column("tblROI", 0),
                  QStringList(QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        const QImage cFile(strFile);
        ASSERT_EQ(cFile.size(), r.size());
        Bytes v;
        for (int y = 0; y < cFile.height(); ++y)
            v.insert(v.end(), cFile.constScanLine(y), cFile.constScanLine(y) + cFile.width());
        EXPECT_EQ(v, MatchTestImages::cropBytes(m_vPic, W, r.x(), r.y(), r.width(), r.height()));
    }
}

// "识  别" shows what the built plug-in's run writes for the config string OK
// gives, computed on copies: the store is the same afterwards.
TEST_F(GraySeekDialog, PreviewEqualsTheRun)
{
    ASSERT_TRUE(seektest::graySeek().isLoaded()) << seektest::graySeek().errorString().toStdString();
    const struct Case
    {
        const char* pchName;
        QString strConfig;
        QString strExpected; // "" when only the run's text is compared
    } aCases[] = {
        {"gray, two regions", config(1, 1, s_strOutput, "3,1", templatesAB(), "20,20,30,30|100,70,30,30"), ""},
        {"colour, regions swapped, long separator",
         config(0, 2, s_strOutput, "2,2", templatesAB(), "95,65,40,40|15,15,40,40", " | "), ""},
        {"no regions", config(1, 1, s_strOutput, "0,0", templatesAB(), ""), "[1.00]"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        open(c.strConfig);
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        press("btnMatch");
        const QString strShown = text("edtResult");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore) << "the preview changed the store";
        if (!c.strExpected.isEmpty())
        {
            EXPECT_EQ(strShown, c.strExpected);
        }
        press("btnOK");
        const QString strOk = m_pDlg->getConfigString();
        ASSERT_FALSE(strOk.isEmpty());
        ASSERT_EQ(seektest::graySeek().execute(strOk, m_pcRAZ), QString());
        EXPECT_EQ(seektest::string0(m_pcRAZ, StepKit::intItemOr(strOk, "Output", -1)), strShown);
    }
    // The regions cut from the templates' places are found there.
    open(config(1, 1, s_strOutput, "3,1", templatesAB(), "90,60,50,50|10,10,50,50"));
    press("btnMatch");
    EXPECT_TRUE(text("edtResult").startsWith("B,A[")) << text("edtResult").toStdString();
}

// A preview of an input the store no longer holds says so and makes nothing.
TEST_F(GraySeekDialog, PreviewOfAnInputTheStoreLacks)
{
    open(config(1, 99, s_strOutput, "3,1", templatesAB(), "20,20,30,30"));
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    press("btnMatch");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输入图像不存在."}));
    EXPECT_EQ(text("edtResult"), QString("0"));
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}

// Cancel gives nothing back and leaves the store as it was.
TEST_F(GraySeekDialog, CancelLeavesTheStore)
{
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    open(config(1, 1, "<Output>3</Output>" + s_strOutput, "3,1", templatesAB(), "20,20,30,30"));
    addRegion(QRect(40, 40, 20, 20));
    press("btnMatch");
    press("btnCancel");
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}

// Every caption shows whole in the packaged font.
TEST_F(GraySeekDialog, TextsShowWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString("模式匹配-基于相关性"));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    const QStringList lstCut = DlgTextFit::cutTexts(m_pDlg);
    EXPECT_TRUE(lstCut.isEmpty()) << lstCut.join("\n").toStdString();
}

// The built plug-in's configuration window is this dialog: opened on the
// config string, Cancel gives nothing back and OK the config string.
TEST_F(GraySeekDialog, ConfigWindowOfTheBuiltPlugin)
{
    QLibrary cLib(QStringLiteral(SEEK_TEST_PLUGIN_DIR "/libGraySeek.so"));
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    const FnShow pfnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    ASSERT_NE(pfnShow, nullptr) << cLib.errorString().toStdString();
    m_pcRAZ->getParamStrings(7)->setName(QStringLiteral("ids"));
    const QString s = config(1, 1, "<Output>7</Output>" + s_strOutput, "2,1", templatesAB(), "20,20,30,30");
    QStringList lstSeen;
    auto showAndPress = [&](const char* pchButton) {
        ModalWatch cWatch("DlgConfig", [&](QWidget* pcUp) {
            lstSeen << pcUp->windowTitle() + "|" + pcUp->findChild<QLineEdit*>("edtSrcPic")->text() + "|" +
                           QString::number(pcUp->findChild<QTableWidget*>("tblTmpl")->rowCount());
            QTest::mouseClick(pcUp->findChild<QPushButton*>(pchButton), Qt::LeftButton);
        });
        QByteArray ba = s.toUtf8();
        return QString::fromUtf8(pfnShow(ba.data(), m_pcRAZ, true));
    };
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    EXPECT_EQ(showAndPress("btnCancel"), QString());
    EXPECT_EQ(showAndPress("btnOK"), s);
    const QString strShown = QStringLiteral("模式匹配-基于相关性|Gray8:cam|2");
    EXPECT_EQ(lstSeen, QStringList({strShown, strShown}));
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}

// The tables without the suffix rule (a dialog that saves its templates
// elsewhere): the name is taken as given, and a name whose suffix names no
// picture format saves nothing and adds no row.
TEST_F(GraySeekDialog, CaptureWithoutSuffixRule)
{
    QWidget cDialog;
    QTableWidget* pcTmpl = new QTableWidget(&cDialog);
    QTableWidget* pcROI = new QTableWidget(&cDialog);
    Form* pcCanvas = new Form(&cDialog);
    SeekTables::Options stOptions;
    stOptions.bAppendBmpSuffix = false;
    SeekTables cTables(pcTmpl, pcROI, pcCanvas, &cDialog, stOptions);
    pcCanvas->setROI(QRect(QPoint(100, 70), QPoint(129, 99)));
    m_cPrompts.answerPath(path("t"));
    EXPECT_FALSE(cTables.captureGray(m_pcRAZ, 0, 2));
    m_cPrompts.answerPath(path("z.bmp"));
    EXPECT_TRUE(cTables.captureGray(m_pcRAZ, 0, 2));
    EXPECT_EQ(cTables.templatePaths(), QStringList({path("z.bmp")}));
    EXPECT_FALSE(QFileInfo::exists(path("t")));
    EXPECT_FALSE(QFileInfo::exists(path("t.bmp")));
    // Cut from the colour picture of the same grays.
    const QImage c(path("z.bmp"));
    ASSERT_EQ(c.format(), QImage::Format_Indexed8);
    EXPECT_EQ(c.pixelIndex(0, 0), m_vPic[70 * W + 100]);
    EXPECT_EQ(pcTmpl->columnWidth(0), 100);
    EXPECT_EQ(pcTmpl->columnWidth(1), 50);
    EXPECT_EQ(pcROI->columnWidth(0), 100);
}
