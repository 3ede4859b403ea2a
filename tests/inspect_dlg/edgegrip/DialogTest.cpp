// The border grasping dialog: its form and defaults, the config string read
// and written back unchanged, the refusals of OK, the outputs OK makes once,
// and the controls of the region.

#include "EdgeGripDialogUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "DlgStyle.h"
#include "DlgText.h"
#include "DlgTextFit.h"

using namespace gripdlg;

namespace
{

class EdgeGripDialog : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        putScene(1, 240, 200, false, stepAt100, "gray");
        putScene(2, 240, 200, true, discAt100, "colour");
    }
    QStringList items(const char* pchCombo)
    {
        QStringList lst;
        QComboBox* pc = w<QComboBox>(pchCombo);
        for (int i = 0; i < pc->count(); ++i)
            lst << pc->itemText(i);
        return lst;
    }
};

} // namespace

// A new step: Gray8 tab, line type, 20 groups of 1 line, threshold 30,
// polarity ignored, transition 3, scan type at the centre, both outputs on
// with empty names; every caption shown whole; OK at once asks for a picture.
TEST_F(EdgeGripDialog, NewStepShowsTheDefaults)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    DlgConfig* pDlg = open(QString());
    EXPECT_EQ(pDlg->windowTitle(), QString("边界抓取"));
    EXPECT_EQ(pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 700));
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    EXPECT_EQ(pcTabs->tabText(pcTabs->currentIndex()), QString("Gray8"));
    EXPECT_EQ(pcTabs->tabText(0), QString("RGB"));
    EXPECT_EQ(items("cmbBorderType"), QStringList({"直线", "圆", "椭圆"}));
    EXPECT_EQ(items("cmbScanType"),
              QStringList({"偏向边界过渡开始处", "在边界过渡处的中心", "偏向边界过渡结束处"}));
    EXPECT_EQ(w<QComboBox>("cmbBorderType")->currentIndex(), 0);
    EXPECT_EQ(w<QComboBox>("cmbScanType")->currentIndex(), 1);
    EXPECT_EQ(text("edtDetectGroup"), QString("20"));
    EXPECT_EQ(text("edtScanLinePerGroup"), QString("1"));
    EXPECT_EQ(text("edtThreshold"), QString("30"));
    EXPECT_EQ(text("edtDenoiseWidth"), QString("3"));
    EXPECT_TRUE(w<QRadioButton>("rbIgnoreDarkBright")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("cbOutputVert")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("cbOutputGraphic")->isChecked());
    EXPECT_EQ(text("edtDstVertName"), QString());
    EXPECT_EQ(text("edtDstGraphicName"), QString());
    EXPECT_EQ(w<QLabel>("lblBorderTypeDescribe1")->text(), QString("图形存入Lines类型"));
    EXPECT_EQ(w<QLabel>("lblBorderTypeDescribe2")->text(), QString("插值点存入Points类型"));
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->toolTip(),
              QString("<html><head/><body><p>绘制圆形侦测范围时，通过&quot;鼠标右击&quot;改变其扇形角度的"
                      "正负</p></body></html>"));
    EXPECT_EQ(pDlg->findChild<QWidget*>("chkUseCuda"), nullptr);
    EXPECT_EQ(DlgTextFit::cutTexts(pDlg), QStringList());

    const QByteArray baStore = storeDigest(m_pcRAZ);
    EXPECT_EQ(ok(), QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// A config string comes back from OK as it went in, also after a zoom
// change; opening and OK with named outputs create nothing in the store.
TEST_F(EdgeGripDialog, ConfigStringComesBackUnchanged)
{
    struct Case
    {
        const char* pchWhat;
        Config c;
    };
    std::vector<Case> vCases;
    Config c;
    vCases.push_back({"line", c});
    c.strROI = "10,20,100,30,15.00";
    c.strSeg = "7,3";
    c.nPolarity = 1;
    c.nScanType = -1;
    c.strThreshold = "55";
    c.strDenoise = "5";
    vCases.push_back({"turned rectangle", c});
    c.nSrcType = 0;
    c.nSrcID = 2;
    c.nType = 1;
    c.strROI = "100,100,20.00,80.00,0.00,6.28";
    c.nPolarity = -1;
    c.nScanType = 1;
    vCases.push_back({"circle on colour, full turn", c});
    c.nType = 2;
    c.strROI = "90,95,70.50,10.25,-1.00,-3.50";
    c.strVertName = QString();
    vCases.push_back({"ellipse inwards, no points output", c});
    c.strVertName = "p";
    c.strGraphicName = QString();
    c.strROI = "100,100,30.00,60.00,0.50,-4.00";
    vCases.push_back({"circle the long way round, no figure output", c});
    for (const Case& k : vCases)
    {
        SCOPED_TRACE(k.pchWhat);
        const QString strIn = k.c.text();
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(strIn);
        w<QComboBox>("cmbScale")->setCurrentIndex(5);
        canvas()->grab();
        w<QComboBox>("cmbScale")->setCurrentIndex(2);
        EXPECT_EQ(ok(), strIn);
        EXPECT_FALSE(m_pDlg->isVisible());
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

// What the controls show for a config string, and what OK then writes.
TEST_F(EdgeGripDialog, ControlsReadFromTheConfigString)
{
    Config c;
    c.strSeg = "600,2";
    c.nPolarity = 5;
    c.nScanType = -1;
    c.strVertName = QString();
    open(c.text());
    EXPECT_EQ(text("edtDetectGroup"), QString("600"));
    EXPECT_EQ(text("edtScanLinePerGroup"), QString("2"));
    EXPECT_EQ(canvas()->getGroupNum(), 500);
    EXPECT_TRUE(w<QRadioButton>("rbIgnoreDarkBright")->isChecked());
    EXPECT_EQ(w<QComboBox>("cmbScanType")->currentIndex(), 0);
    EXPECT_FALSE(w<QCheckBox>("cbOutputVert")->isChecked());
    EXPECT_FALSE(w<QWidget>("edtDstVertName")->isEnabled());
    EXPECT_FALSE(w<QWidget>("edtDstVertDescribe")->isEnabled());
    EXPECT_TRUE(w<QWidget>("edtDstGraphicName")->isEnabled());
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:gray"));

    // A threshold that is no number is written as 30.
    setText("edtThreshold", "abc");
    Config cOut = c;
    cOut.strSeg = "500,2";
    cOut.nPolarity = 0;
    EXPECT_EQ(ok(), cOut.text());

    // Negative output ids and unknown types read as off and as the line.
    open("<SrcPicType>0</SrcPicType><SrcPicID>2</SrcPicID><OutVertID>-4</OutVertID><OutGraphicID>x</OutGraphicID>"
         "<BorderType>9</BorderType><ScanType>7</ScanType><ROI>1,2,3,4,5</ROI>");
    EXPECT_FALSE(w<QCheckBox>("cbOutputVert")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("cbOutputGraphic")->isChecked());
    EXPECT_EQ(w<QComboBox>("cmbBorderType")->currentIndex(), 0);
    EXPECT_EQ(w<QComboBox>("cmbScanType")->currentIndex(), 2);
    EXPECT_EQ(text("edtSrcPic"), QString("RGB:colour"));
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
    EXPECT_EQ(ok(), QString("<SrcPicType>0</SrcPicType><SrcPicID>2</SrcPicID><SegInfo>20,1</SegInfo>"
                            "<Threshold>30</Threshold><DarkToBright>0</DarkToBright><DenoiseWidth>0</DenoiseWidth>"
                            "<BorderType>0</BorderType><ScanType>1</ScanType><ROI>1,2,3,4,5.00</ROI>"));
}

// OK refuses with its box, keeps the dialog open, leaves the config string
// empty and the store as it was.
TEST_F(EdgeGripDialog, OkRefusals)
{
    struct Case
    {
        const char* pchWhat;
        QString strConfig;
        std::function<void()> fnChange;
        QString strAsked;
    };
    // Outputs without ids of their own: a refusal must not make them.
    Config c;
    c.strVertName = QString();
    c.strGraphicName = QString();
    Config cNoInput = c;
    cNoInput.nSrcID = -1;
    Config cNoRectangle = c;
    cNoRectangle.strROI = "5,5,0,10,0.00";
    Config cNoRing = c;
    cNoRing.nType = 1;
    cNoRing.strROI = "100,100,0.00,50.00,0.00,1.00";
    const QString strUnsafe = "警告/" + DlgText::unsafeMessage();
    const std::vector<Case> vCases = {
        {"no input", cNoInput.text(), [] {}, "警告/未选中输入图像"},
        {"no point-set name", c.text(), [this] { setText("edtDstVertName", ""); }, "警告/点集名称未命名"},
        {"no figure name", c.text(), [this] { setText("edtDstGraphicName", ""); }, "警告/图形名称未命名"},
        {"unsafe point-set name", c.text(), [this] { setText("edtDstVertName", "a<b"); }, strUnsafe},
        {"unsafe point-set description", c.text(), [this] { setText("edtDstVertDescribe", "x[|]y"); }, strUnsafe},
        {"unsafe figure name", c.text(), [this] { setText("edtDstGraphicName", "a>"); }, strUnsafe},
        {"unsafe figure description", c.text(), [this] { setText("edtDstGraphicDescribe", "[:]"); }, strUnsafe},
        {"rectangle without width", cNoRectangle.text(), [] {}, "警告/未定义ROI"},
        {"ring without a start radius", cNoRing.text(), [] {}, "警告/未定义ROI"},
    };
    for (const Case& k : vCases)
    {
        SCOPED_TRACE(k.pchWhat);
        open(k.strConfig);
        w<QCheckBox>("cbOutputVert")->setChecked(true);
        w<QCheckBox>("cbOutputGraphic")->setChecked(true);
        setText("edtDstVertName", "p");
        setText("edtDstGraphicName", "g");
        const QByteArray baStore = storeDigest(m_pcRAZ);
        k.fnChange();
        EXPECT_EQ(ok(), QString());
        EXPECT_EQ(m_cPrompts.take(), QStringList({k.strAsked}));
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}

// A first OK makes the two outputs' values (a points value and a lines
// value under automatic ids); later OKs, also of a new dialog with the
// config string written, reuse them; Cancel leaves them and returns nothing.
TEST_F(EdgeGripDialog, OkMakesTheOutputsOnce)
{
    open(QString());
    useInput(1, 1);
    setText("edtDstVertName", "pts");
    setText("edtDstGraphicName", "line");
    setText("edtDstGraphicDescribe", "fitted");
    clickRegion({{20, 20}, {180, 20}, {20, 130}});
    const int nPoints = m_pcRAZ->requestParamPointsMap()->size();
    const int nLines = m_pcRAZ->requestParamLinesMap()->size();
    ASSERT_EQ(nPoints + nLines, 0);

    const QString strFirst = ok();
    ASSERT_EQ(m_pcRAZ->requestParamPointsMap()->size(), 1);
    ASSERT_EQ(m_pcRAZ->requestParamLinesMap()->size(), 1);
    const int nVertID = m_pcRAZ->requestParamPointsMap()->firstKey();
    const int nGraphicID = m_pcRAZ->requestParamLinesMap()->firstKey();
    EXPECT_EQ(m_pDlg->outVertID(), nVertID);
    EXPECT_EQ(m_pDlg->outGraphicID(), nGraphicID);
    Config c;
    c.strVertDescribe = "";
    c.nVertID = nVertID;
    c.strGraphicName = "line";
    c.nGraphicID = nGraphicID;
    c.strROI = "20,20,160,110,0.00";
    c.nScanType = 0;
    EXPECT_EQ(strFirst, c.text());

    open(strFirst);
    const QByteArray baStore = storeDigest(m_pcRAZ);
    EXPECT_EQ(ok(), strFirst);
    open(strFirst);
    press("btnCancel");
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// The draw button marks itself and locks the border type while drawing;
// the type picks the labels; the group fields take effect when confirmed.
TEST_F(EdgeGripDialog, RegionControls)
{
    open(Config().text());
    press("btnDrawROI");
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), DlgStyle::activeButton());
    EXPECT_FALSE(w<QComboBox>("cmbBorderType")->isEnabled());
    EXPECT_TRUE(canvas()->drawingROI());
    press("btnDrawROI");
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), QString());
    EXPECT_TRUE(w<QComboBox>("cmbBorderType")->isEnabled());
    EXPECT_FALSE(canvas()->drawingROI());

    const char* const apchLabels[] = {"图形存入Lines类型", "图形存入Lines类型,表示半径,起点为圆心",
                                      "图形存入Doubles类型:中心x,中心y,2a,2b,angle"};
    for (int nType : {2, 1, 0})
    {
        w<QComboBox>("cmbBorderType")->setCurrentIndex(nType);
        EXPECT_EQ(canvas()->borderType(), nType);
        EXPECT_EQ(w<QLabel>("lblBorderTypeDescribe1")->text(), QString(apchLabels[nType]));
        EXPECT_EQ(w<QLabel>("lblBorderTypeDescribe2")->text(), QString("插值点存入Points类型"));
    }

    setText("edtDetectGroup", "900");
    setText("edtScanLinePerGroup", "15");
    EXPECT_EQ(canvas()->getGroupNum(), 20);
    press("btnSetROIInfo");
    EXPECT_EQ(canvas()->getGroupNum(), 500);
    EXPECT_EQ(canvas()->getDetectLineNumPerGroup(), 10);
    EXPECT_EQ(text("edtDetectGroup"), QString("500"));
    EXPECT_EQ(text("edtScanLinePerGroup"), QString("10"));
}
