// The smooth-area dialog: its form, the choice of the input and Cancel, the
// config string read and written, the refusals of OK, the result picture
// made by the first OK and reused, and the dialog through the plug-in's
// showConfigWindow.

#include "FlatZoneUtil.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include "ConfigWindowRun.h"
#include "DlgTextFit.h"

using namespace flatdlg;

namespace
{
class FlatZoneDialog : public FlatZoneFixture
{
};
} // namespace

TEST_F(FlatZoneDialog, FormAndTextsWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    DlgConfig* pDlg = open(QString());
    EXPECT_EQ(pDlg->windowTitle(), QString("查找光滑区域"));
    EXPECT_EQ(pDlg->size(), QSize(1000, 600));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 600));
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    EXPECT_EQ(pcTabs->count(), 1);
    EXPECT_EQ(pcTabs->tabText(0), QString("Gray8"));
    QComboBox* pcLevel = w<QComboBox>("cmbSmoothDeg");
    QStringList lstLevels;
    for (int i = 0; i < pcLevel->count(); ++i)
        lstLevels << pcLevel->itemText(i);
    EXPECT_EQ(lstLevels, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(pcLevel->currentText(), QString("3"));
    EXPECT_EQ(pcLevel->toolTip(), QString("值越小，光滑等级越高"));
    EXPECT_EQ(text("edtMinArea"), QString("100"));
    EXPECT_EQ(text("edtOutputName"), QString());
    EXPECT_EQ(w<QPushButton>("btnUseSrc")->text(), QString("选择"));
    EXPECT_EQ(w<QPushButton>("btnApply")->text(), QString("预  览"));
    EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
}

TEST_F(FlatZoneDialog, InputChoiceAndCancel)
{
    commonCases(3, "平面", QSize(64, 48), 4, [](int nSrcID) {
        Config c;
        c.nSrcID = nSrcID;
        return c.text();
    }, "btnApply");
}

// Config strings read into the widgets and written again by OK, with a zoom
// change between; opening creates nothing.
TEST_F(FlatZoneDialog, ConfigStringReadAndWrittenAgain)
{
    auto with = [](std::function<void(Config&)> fn) {
        Config c;
        fn(c);
        return c.text();
    };
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut;
    };
    const Case aCases[] = {
        {"as written", with([](Config&) {}), with([](Config&) {})},
        {"level 10, large area", with([](Config& c) { c.strParam = "10,5000"; }),
         with([](Config& c) { c.strParam = "10,5000"; })},
        {"empty description", with([](Config& c) { c.strDescribe.clear(); }),
         with([](Config& c) { c.strDescribe.clear(); })},
        // Items in another order and tags in other letter case read alike.
        {"order and case", "<arithmparam>7,30</arithmparam><RESULTPICID>20</RESULTPICID><outputname>平滑区</outputname>"
                           "<OutputDescribe>光滑区域</OutputDescribe><srcpicid>3</srcpicid>",
         with([](Config& c) { c.strParam = "7,30"; })},
        // One field leaves the defaults; an area that is no number writes 0.
        {"one field", with([](Config& c) { c.strParam = "5"; }), with([](Config&) {})},
        {"area no number", with([](Config& c) { c.strParam = "4,abc"; }),
         with([](Config& c) { c.strParam = "4,0"; })},
        // A source the store no longer holds is kept as it was written.
        {"missing source", with([](Config& c) { c.nSrcID = 99; }), with([](Config& c) { c.nSrcID = 99; })},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        expectWrittenAgain(c.strIn, c.strOut);
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(20)->getName(), QString("平滑区"));
    }
}

// An id that is missing or no number reads as none, never as id 0: without a
// source OK refuses; without a result OK makes a new one and leaves the
// picture under id 0 alone. A result id naming the source is none as well:
// the source keeps its name.
TEST_F(FlatZoneDialog, AbsentIdsReadAsNone)
{
    const QByteArray baZero = QByteArray(reinterpret_cast<const char*>(gray8(0).data()), 200);
    for (const char* pchSrc : {"", "<SrcPicID>x</SrcPicID>"})
    {
        SCOPED_TRACE(pchSrc);
        expectOkRefused(QString(pchSrc) + "<OutputName>a</OutputName><ResultPicID>20</ResultPicID>", [] {},
                        {"警告/未选中输入图像"});
        EXPECT_EQ(m_pDlg->srcPicID(), -1);
    }
    for (const char* pchResult : {"", "<ResultPicID>no</ResultPicID>", "<ResultPicID>3</ResultPicID>"})
    {
        SCOPED_TRACE(pchResult);
        const int nBefore = m_pcRAZ->requestParamGray8Map()->size();
        open(QString("<SrcPicID>3</SrcPicID><OutputName>新</OutputName>") + pchResult);
        EXPECT_NE(m_pDlg->resultPicID(), 0);
        const QString strOut = ok();
        const int nNew = m_pDlg->resultPicID();
        EXPECT_GT(nNew, 20);
        Config c;
        c.strName = "新";
        c.strDescribe.clear();
        c.nResultID = nNew;
        EXPECT_EQ(strOut, c.text());
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->size(), nBefore + 1);
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(nNew)->getName(), QString("新"));
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(0)->getName(), QString("零号"));
        EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(3)->getName(), QString("平面"));
        EXPECT_EQ(runStep(strOut), QString());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(gray8(0).data()), 200), baZero);
    }
}

// OK refuses with its box and stays open; the store stays as it was and no
// result picture is made.
TEST_F(FlatZoneDialog, OkRefusals)
{
    Config cNew;
    cNew.nResultID = -2;
    okRefusalCases(cNew.text(), "edtOutputName", "未定义输出图像名称", {"edtOutputDescribe"},
                   [this] { return m_pDlg->resultPicID(); });
}

// The first OK makes the result picture (empty; the run sizes it) and names
// it; a later dialog on the returned config string reuses it and names it
// again; a cancelled one leaves it.
TEST_F(FlatZoneDialog, ResultMadeOnceAndReused)
{
    open(QString());
    choose(3);
    setText("edtOutputName", "甲");
    setText("edtOutputDescribe", "一");
    const QString strFirst = ok();
    const int nResult = m_pDlg->resultPicID();
    ASSERT_GE(nResult, 0);
    ParamGray8* pc = m_pcRAZ->requestParamGray8Map()->value(nResult);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->getName(), QString("甲"));
    EXPECT_EQ(pc->getDescribe(), QString("一"));
    const int nCount = m_pcRAZ->requestParamGray8Map()->size();

    open(strFirst);
    press("btnCancel");
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(nResult), pc);

    open(strFirst);
    setText("edtOutputName", "乙");
    const QString strSecond = ok();
    EXPECT_EQ(m_pDlg->resultPicID(), nResult);
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->size(), nCount);
    EXPECT_EQ(pc->getName(), QString("乙"));
    EXPECT_EQ(pc->getDescribe(), QString("一"));
    EXPECT_EQ(runStep(strSecond), QString());
    EXPECT_EQ(pc->getWidth(), 64);
}

TEST_F(FlatZoneDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    Config cIn;
    cIn.strParam = "2,20";
    // The result as OK names it.
    m_pcRAZ->getParamGray8(20)->setName(cIn.strName);
    m_pcRAZ->getParamGray8(20)->setDescribe(cIn.strDescribe);
    const QByteArray baStore = storeDigest(m_pcRAZ);
    const QString strOut = runPluginDialog(pluginFile("findFlatZone"), cIn.text(), m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QString("查找光滑区域"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(pDlg->findChild<QComboBox*>("cmbSmoothDeg")->currentText(), QString("2"));
        // A preview inside the plug-in fills the result canvas.
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnApply"), Qt::LeftButton);
        QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgDstView")->findChild<QScrollArea*>();
        EXPECT_NE(pcArea, nullptr);
        if (pcArea != nullptr && pcArea->widget() != nullptr)
        {
            pcArea->widget()->grab();
            EXPECT_EQ(pcArea->widget()->size(), QSize(64, 48));
        }
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, cIn.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    const QString strCancelled = runConfigWindow(pluginFile("findFlatZone"), cIn.text(), m_pcRAZ, "btnCancel");
    EXPECT_EQ(strCancelled, QString());
}
