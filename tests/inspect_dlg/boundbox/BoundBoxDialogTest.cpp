// The box dialog: its form, the choice of the input and Cancel, the config
// string read and written (the region as the run reads it), the refusals of
// OK, the result made by the first OK and reused, the label palette and the
// pick mode, and the dialog through the plug-in's showConfigWindow.

#include "BoundBoxUtil.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "CanvasShot.h"
#include "ConfigWindowRun.h"
#include "DlgStyle.h"
#include "DlgTextFit.h"

using namespace boxdlg;

namespace
{
class BoundBoxDialog : public BoundBoxFixture
{
public:
    bool nonZeroChecked()
    {
        return w<QRadioButton>("rbNonZero")->isChecked() && !w<QRadioButton>("rbDestVal")->isChecked();
    }
    // A press on the canvas at a view point.
    void pressCanvas(QPoint cView)
    {
        QTest::mousePress(m_pDlg->srcCanvas(), Qt::LeftButton, Qt::NoModifier, cView);
        QTest::mouseRelease(m_pDlg->srcCanvas(), Qt::LeftButton, Qt::NoModifier, cView);
    }
};
} // namespace

TEST_F(BoundBoxDialog, FormAndTextsWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    DlgConfig* pDlg = open(QString());
    EXPECT_EQ(pDlg->windowTitle(), QString("区域最小外包框"));
    EXPECT_EQ(pDlg->size(), QSize(1000, 585));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 540));
    EXPECT_TRUE(nonZeroChecked());
    EXPECT_EQ(text("edtDstVal"), QString("1"));
    EXPECT_EQ(w<QLineEdit>("edtDstVal")->toolTip(), QString("点击视图中灰度可自动获取该值"));
    EXPECT_EQ(w<QPushButton>("btnUseSrc")->text(), QString("选择图像"));
    EXPECT_EQ(w<QPushButton>("btnGetVal")->text(), QString("取区域值(点击图片)"));
    EXPECT_EQ(w<QLabel>("label_6")->text(), QString("格式：中心x,中心y,宽度,高度,旋转角(单位:度)"));
    EXPECT_EQ(w<QLabel>("lblAreaVal")->text(), QString());
    EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());
    // A new step: the preview does nothing, OK asks for an input.
    press("btnPreview");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    ok();
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
}

TEST_F(BoundBoxDialog, InputChoiceAndCancel)
{
    commonCases(3, "标签", QSize(80, 60), 4, [](int nSrcID) {
        Config c;
        c.nSrcID = nSrcID;
        return c.text();
    }, "btnPreview");
}

// Config strings read into the widgets and written again by OK, with a zoom
// change between. The region reads as the run reads it: a missing item or
// one that is no number is every non-zero pixel. OK leaves the name of a
// result that exists to the run.
TEST_F(BoundBoxDialog, ConfigStringReadAndWrittenAgain)
{
    auto with = [](const char* pchDstVal, int nSrcID = 3) {
        Config c;
        c.strDstVal = pchDstVal != nullptr ? QString(pchDstVal) : QString();
        c.nSrcID = nSrcID;
        return c.text();
    };
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        bool bNonZero;
        QString strDstValShown;
        QString strOut;
    };
    const Case aCases[] = {
        {"non-zero", with("-1"), true, "-1", with("-1")},
        {"value 5", with("5"), false, "5", with("5")},
        {"value 0", with("0"), false, "0", with("0")},
        {"another negative", with("-7"), true, "-7", with("-1")},
        {"no region item", with(nullptr), true, "1", with("-1")},
        {"region no number", with("abc"), true, "abc", with("-1")},
        {"order and case", "<dstval>6</dstval><AREANAME>外包框</AREANAME><areaid>21</areaid><SrcPicId>3</SrcPicId>",
         false, "6", with("6")},
        {"missing source", with("2", 99), false, "2", with("2", 99)},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        open(c.strIn);
        EXPECT_EQ(nonZeroChecked(), c.bNonZero);
        EXPECT_EQ(text("edtDstVal"), c.strDstValShown);
        expectWrittenAgain(c.strIn, c.strOut);
        EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->value(21)->getName(), QString("框"));
    }
}

// An id that is missing or no number reads as none, never as id 0.
TEST_F(BoundBoxDialog, AbsentIdsReadAsNone)
{
    ParamDoubles* pcZero = m_pcRAZ->getParamDoubles(0);
    pcZero->setName("零号");
    pcZero->addDouble(7.0);
    for (const char* pchSrc : {"", "<SrcPicID>x</SrcPicID>"})
    {
        SCOPED_TRACE(pchSrc);
        expectOkRefused(QString(pchSrc) + "<AreaID>21</AreaID><AreaName>a</AreaName>", [] {},
                        {"警告/未选中输入图像"});
        EXPECT_EQ(m_pDlg->srcPicID(), -1);
    }
    for (const char* pchArea : {"", "<AreaID>no</AreaID>"})
    {
        SCOPED_TRACE(pchArea);
        const int nBefore = m_pcRAZ->requestParamDoublesMap()->size();
        open(QString("<SrcPicID>3</SrcPicID>") + pchArea + "<AreaName>新框</AreaName><DstVal>5</DstVal>");
        EXPECT_EQ(m_pDlg->areaID(), -1);
        const QString strOut = ok();
        Config c;
        c.nAreaID = m_pDlg->areaID();
        c.strName = "新框";
        c.strDstVal = "5";
        EXPECT_GT(c.nAreaID, 21);
        EXPECT_EQ(strOut, c.text());
        EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->size(), nBefore + 1);
        EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->value(c.nAreaID)->getName(), QString("新框"));
        EXPECT_EQ(pcZero->getName(), QString("零号"));
        EXPECT_EQ(doubles(0), std::vector<double>({7.0}));
    }
}

// OK refuses with its box and stays open; the store stays as it was and no
// result is made.
TEST_F(BoundBoxDialog, OkRefusals)
{
    Config cNew;
    cNew.nAreaID = -2;
    okRefusalCases(cNew.text(), "edtOutName", "未定义输出名称", {}, [this] { return m_pDlg->areaID(); });
}

// The first OK makes the result (named); later dialogs on the returned
// config string reuse it, also after a Cancel.
TEST_F(BoundBoxDialog, ResultMadeOnceAndReused)
{
    open(QString());
    choose(3);
    setText("edtOutName", "甲");
    press("rbDestVal");
    setText("edtDstVal", "5");
    const QString strFirst = ok();
    const int nArea = m_pDlg->areaID();
    ASSERT_GE(nArea, 0);
    ParamDoubles* pc = m_pcRAZ->requestParamDoublesMap()->value(nArea);
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->getName(), QString("甲"));
    EXPECT_EQ(pc->getDoubleNum(), 0);
    const int nCount = m_pcRAZ->requestParamDoublesMap()->size();

    open(strFirst);
    press("btnCancel");
    open(strFirst);
    setText("edtOutName", "乙");
    const QString strSecond = ok();
    EXPECT_EQ(m_pDlg->areaID(), nArea);
    EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->size(), nCount);
    EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->value(nArea), pc);
    EXPECT_EQ(runStep(strSecond), QString());
    EXPECT_EQ(pc->getName(), QString("乙"));
    EXPECT_EQ(doubles(nArea), std::vector<double>({9.5, 4.5, 9.0, 3.0, 0.0}));
}

// The picture through the label palette: 0 black, 1 white, 2 dark red, as
// shown; 5, 7 and 9 as the palette gives them.
TEST_F(BoundBoxDialog, LabelPalette)
{
    Config c;
    open(c.text());
    const QImage cShot = canvasShot(m_pDlg->srcCanvas());
    ASSERT_EQ(cShot.size(), QSize(80, 60));
    const struct
    {
        QPoint cAt;
        int nLabel;
    } aCases[] = {{{0, 0}, 0}, {{65, 55}, 1}, {{19, 19}, 2}, {{6, 4}, 5}, {{45, 35}, 7}, {{20, 20}, 9}};
    for (const auto& k : aCases)
        EXPECT_EQ(cShot.pixel(k.cAt), CanvasKit::labelColours()[k.nLabel]) << k.nLabel;
    EXPECT_EQ(cShot.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(cShot.pixel(65, 55), qRgb(255, 255, 255));
    EXPECT_EQ(cShot.pixel(19, 19), qRgb(51, 0, 0));
}

// Pick mode: a press shows the value of the picture pixel under it in
// lblAreaVal (at zoom 0.5 the press at (10, 10) reads the pixel (20, 20));
// the region's field and buttons stay; a second btnGetVal ends it.
TEST_F(BoundBoxDialog, PickModeShowsTheValueUnderThePress)
{
    Config c;
    c.strDstVal = "5";
    open(c.text());
    zoom("0.5");
    canvasShot(m_pDlg->srcCanvas());
    QPushButton* pcGetVal = w<QPushButton>("btnGetVal");
    QLabel* pcValue = w<QLabel>("lblAreaVal");

    pressCanvas(QPoint(10, 10));
    EXPECT_EQ(pcValue->text(), QString());
    press("btnGetVal");
    EXPECT_TRUE(m_pDlg->getValMode());
    // As the colour pick's: 40 blanks after each declaration but the last.
    EXPECT_EQ(pcGetVal->styleSheet(), "background-color: rgb(100, 150, 250);" + QString(40, ' ') +
                                          "border:1px solid rgb(0, 0, 0);" + QString(40, ' ') + "border-radius:5px;");
    const struct
    {
        QPoint cView;
        QString strShown;
    } aCases[] = {{{10, 10}, "9"}, {{3, 2}, "5"}, {{9, 9}, "2"}, {{1, 1}, "0"},
                  // Outside the picture: nothing reported.
                  {{45, 10}, "0"}};
    for (const auto& k : aCases)
    {
        pressCanvas(k.cView);
        EXPECT_EQ(pcValue->text(), k.strShown) << k.cView.x() << "," << k.cView.y();
    }
    EXPECT_EQ(text("edtDstVal"), QString("5"));
    EXPECT_FALSE(nonZeroChecked());

    press("btnGetVal");
    EXPECT_FALSE(m_pDlg->getValMode());
    EXPECT_EQ(pcGetVal->styleSheet(), QString());
    pressCanvas(QPoint(10, 10));
    EXPECT_EQ(pcValue->text(), QString("0"));
    EXPECT_EQ(ok(), c.text());
}

TEST_F(BoundBoxDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    Config cIn;
    cIn.strDstVal = "7";
    const QByteArray baStore = storeDigest(m_pcRAZ);
    const QString strOut = runPluginDialog(pluginFile("BoundBox"), cIn.text(), m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QString("区域最小外包框"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(pDlg->findChild<QRadioButton*>("rbDestVal")->isChecked());
        // A preview and the pick mode inside the plug-in.
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnPreview"), Qt::LeftButton);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnGetVal"), Qt::LeftButton);
        QScrollArea* pcArea = pDlg->findChild<QWidget*>("wgSrcView")->findChild<QScrollArea*>();
        EXPECT_NE(pcArea, nullptr);
        if (pcArea != nullptr && pcArea->widget() != nullptr)
        {
            const QImage cShot = canvasShot(pcArea->widget());
            EXPECT_EQ(cShot.size(), QSize(80, 60));
            QTest::mousePress(pcArea->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 35));
            EXPECT_EQ(pDlg->findChild<QLabel*>("lblAreaVal")->text(), QString("7"));
        }
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, cIn.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    EXPECT_EQ(runConfigWindow(pluginFile("BoundBox"), cIn.text(), m_pcRAZ, "btnCancel"), QString());
}
