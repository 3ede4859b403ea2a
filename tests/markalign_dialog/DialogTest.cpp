// The mark alignment dialog: its form, the config string read back and
// written again, rectangles drawn with the mouse at different zooms, the
// draw buttons, the reference-point combo against the step, and the dialog
// opened through the plug-in's configuration window.

#include "MarkAlignDialogTestUtil.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include <QTextDocument> // Qt::mightBeRichText, used by the text check

#include "ConfigWindowRun.h"
#include "DlgTextFit.h"

using namespace markdlg;

namespace {

const char* const gszGray3 = "<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID><DstType>0</DstType>";

// One mark in (10, 12)-(49, 41) of gray picture 3, dark, no scaling.
QString oneMark(const char* pchCuda, const char* pchPos, const char* pchThreshold, const char* pchShift)
{
    return gszGray3 + QStringLiteral("<ROINum>1</ROINum><ROI1>10,12,40,30</ROI1><UseCUDA>%1</UseCUDA><Scale>0</Scale>"
                                     "<BlackObj>1</BlackObj><ObjPosType>%2</ObjPosType><Threshold>%3</Threshold>"
                                     "<Transform>%4</Transform>")
                          .arg(pchCuda, pchPos, pchThreshold, pchShift);
}

class MarkDialog : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        putGray8(m_pcRAZ, 3, 160, 120, squares(180, {}));
        putDIB(m_pcRAZ, 5, 160, 120, squares(180, {}));
        putDIB(m_pcRAZ, 6, 160, 120, squares(90, {}));
        putGray8(m_pcRAZ, 8, 640, 480, squares(180, {}));
    }
};

} // namespace

// The form as the step's users know it (without a store nothing is read
// into it), and every caption shown whole.
TEST_F(MarkDialog, FormAndTextsWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    std::unique_ptr<DlgConfig> dlg(new DlgConfig(QString(), nullptr, nullptr));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_EQ(dlg->windowTitle(), QString("基于点的配准"));
    EXPECT_EQ(dlg->size(), QSize(1000, 660));
    EXPECT_EQ(dlg->minimumSize(), QSize(1000, 660));
    QTabWidget* pcTabs = child<QTabWidget>(dlg.get(), "tabDataType");
    EXPECT_EQ(pcTabs->maximumSize(), QSize(280, 200));
    EXPECT_EQ(pcTabs->tabText(pcTabs->currentIndex()), QString("Gray8"));

    QStringList lstItems;
    QComboBox* pcPos = child<QComboBox>(dlg.get(), "cmbObjectPositionType");
    for (int i = 0; i < pcPos->count(); ++i)
        lstItems << pcPos->itemText(i);
    EXPECT_EQ(lstItems, QStringList({"平均中心点", "下边界", "上边界", "左边界", "右边界"}));
    QComboBox* pcNum = child<QComboBox>(dlg.get(), "cmbPointNum");
    EXPECT_EQ(pcNum->currentText(), QString("单点"));
    EXPECT_FALSE(child<QPushButton>(dlg.get(), "btnDrawROI2")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(dlg.get(), "edtThreshold")->text(), QString("10"));
    EXPECT_TRUE(child<QRadioButton>(dlg.get(), "rbBlackObj")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dlg.get(), "rbOverwrite")->isChecked());
    EXPECT_FALSE(child<QWidget>(dlg.get(), "btnUseDst")->isVisible());

    EXPECT_EQ(DlgTextFit::cutTexts(dlg.get()), QStringList());
    // The output widgets show in select mode: still whole.
    click(dlg.get(), "rbSelect");
    EXPECT_TRUE(child<QWidget>(dlg.get(), "btnUseDst")->isVisible());
    EXPECT_EQ(DlgTextFit::cutTexts(dlg.get()), QStringList());
}

// A config string over a store that holds its pictures: opened, OK, and the
// string written again; what the canvas shows; what was asked. Opening and
// OK leave the store as it was.
TEST_F(MarkDialog, ConfigStringReadAndWrittenAgain)
{
    const QString strTail = "<UseCUDA>0</UseCUDA><Scale>1</Scale><BlackObj>1</BlackObj><ObjPosType>2</ObjPosType>"
                            "<Threshold>77</Threshold><Transform>3,-4,12.500</Transform>";
    const QString strROIs = "<ROI1>10,12,40,30</ROI1><ROI2>90,60,50,40</ROI2>";
    const QString strColourOut = "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><DstType>1</DstType>"
                                 "<DstPicType>0</DstPicType><DstPicID>6</DstPicID>";
    const QString strOneMark = "<UseCUDA>0</UseCUDA><Scale>0</Scale><BlackObj>0</BlackObj><ObjPosType>4</ObjPosType>"
                               "<Threshold>200</Threshold><Transform>-7,0,0.000</Transform>";
    struct Case
    {
        const char* pchName;
        QString strIn;
        QString strOut;
        QStringList lstAsked;
        int nPointNum;     // cmbPointNum's index
        bool bROI1Shown;   // outlined on the input canvas
        bool bROI2Shown;
        int nObjPos;       // cmbObjectPositionType's index
    };
    const Case aCases[] = {
        {"two marks", gszGray3 + QString("<ROINum>2</ROINum>") + strROIs + strTail,
         gszGray3 + QString("<ROINum>2</ROINum>") + strROIs + strTail, {}, 1, true, true, 2},
        // One mark: ROI 2 neither restored nor written; the output kept.
        {"one mark, output", strColourOut + "<ROINum>1</ROINum>" + strROIs + strOneMark,
         strColourOut + "<ROINum>1</ROINum><ROI1>10,12,40,30</ROI1>" + strOneMark, {}, 0, true, false, 4},
        // No rectangle restored: ROI 1 is refused and OK closes empty.
        {"ROINum 0", gszGray3 + QString("<ROINum>0</ROINum>") + strROIs + strTail, "", {"警告/未定义ROI1"}, 0, false,
         false, 2},
        {"no ROINum", gszGray3 + strROIs + strTail, "", {"警告/未定义ROI1"}, 0, false, false, 2},
        // A reference point past the items: none current, -1 written (the
        // step's mean centre).
        {"ObjPosType 7", oneMark("0", "7", "77", "0,0,0.000"), oneMark("0", "-1", "77", "0,0,0.000"), {}, 0, true,
         false, -1},
        // The GPU asked for stays asked for, usable or not.
        {"GPU", oneMark("1", "0", "77", "0,0,0.000"), oneMark("1", "0", "77", "0,0,0.000"), {}, 0, true, false, 0},
        // Texts that are not numbers: threshold 10, offsets 0, angle 0; a
        // shift of fewer than three parts keeps the edits' texts.
        {"not numbers", oneMark("0", "0", "abc", "5,6"), oneMark("0", "0", "10", "0,0,0.000"), {}, 0, true, false, 0},
        {"shift texts", oneMark("0", "3", "-3", "+3,x,1e1"), oneMark("0", "3", "-3", "3,0,10.000"), {}, 0, true,
         false, 3},
        // A config string that names neither the mark's shade nor the
        // threshold: a bright mark, and the empty threshold written as 10.
        {"shade and threshold absent", gszGray3 + QString("<ROINum>1</ROINum><ROI1>10,12,40,30</ROI1>"),
         gszGray3 + QString("<ROINum>1</ROINum><ROI1>10,12,40,30</ROI1><UseCUDA>0</UseCUDA><Scale>0</Scale>"
                            "<BlackObj>0</BlackObj><ObjPosType>0</ObjPosType><Threshold>10</Threshold>"
                            "<Transform>0,0,0.000</Transform>"),
         {}, 0, true, false, 0},
        {"no input", "<ROINum>1</ROINum><ROI1>10,12,40,30</ROI1>" + strTail, "", {"警告/未选中输入图像"}, 0, true,
         false, 2},
        {"no output", "<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID><DstType>1</DstType><DstPicType>1</DstPicType>"
                      "<DstPicID>-1</DstPicID><ROINum>1</ROINum><ROI1>10,12,40,30</ROI1>" + strTail,
         "", {"警告/未选中输出图像"}, 0, true, false, 2},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baBefore = fingerprint(m_pcRAZ);
        std::unique_ptr<DlgConfig> dlg = open(c.strIn);
        EXPECT_EQ(child<QComboBox>(dlg.get(), "cmbPointNum")->currentIndex(), c.nPointNum);
        EXPECT_EQ(child<QPushButton>(dlg.get(), "btnDrawROI2")->isEnabled(), c.nPointNum == 1);
        EXPECT_EQ(child<QComboBox>(dlg.get(), "cmbObjectPositionType")->currentIndex(), c.nObjPos);
        EXPECT_EQ(child<QCheckBox>(dlg.get(), "chkUseCuda")->isChecked(), c.strIn.contains("<UseCUDA>1"));
        // Top edges of (10, 12)-(49, 41) and (90, 60)-(139, 99), zoom 1.
        if (!dlg->srcCanvas()->backImage().isNull())
        {
            const QImage cShot = shot(dlg->srcCanvas());
            EXPECT_EQ(isRed(cShot, 30, 12), c.bROI1Shown);
            EXPECT_EQ(isGreen(cShot, 115, 60), c.bROI2Shown);
        }
        EXPECT_EQ(pressOK(dlg.get()), c.strOut);
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(fingerprint(m_pcRAZ), baBefore);
    }
}

// A new step (empty config string) shows the form's defaults, a dark mark
// and threshold 10, and its first OK writes them.
TEST_F(MarkDialog, NewStepWritesTheFormDefaults)
{
    std::unique_ptr<DlgConfig> dlg = open(QString());
    EXPECT_TRUE(child<QRadioButton>(dlg.get(), "rbBlackObj")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dlg.get(), "rbWhiteObj")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dlg.get(), "edtThreshold")->text(), QString("10"));
    // Gray picture 3, the first row of the Gray8 page the dialog shows.
    QTableWidget* pcGray = child<QTableWidget>(dlg.get(), "tblGray8");
    QTest::mouseClick(pcGray->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pcGray->visualItemRect(pcGray->item(0, 0)).center());
    click(dlg.get(), "btnUseSrc");
    click(dlg.get(), "btnDrawROI1");
    drag(dlg->srcCanvas(), {10, 12}, {49, 41});
    EXPECT_EQ(pressOK(dlg.get()), oneMark("0", "0", "10", "0,0,0.000"));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

// The output chosen in the config string is shown in select mode.
TEST_F(MarkDialog, OutputRestored)
{
    std::unique_ptr<DlgConfig> dlg =
        open("<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><DstType>1</DstType><DstPicType>0</DstPicType>"
             "<DstPicID>6</DstPicID><ROINum>1</ROINum><ROI1>10,12,40,30</ROI1>");
    EXPECT_TRUE(child<QRadioButton>(dlg.get(), "rbSelect")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(dlg.get(), "edtDstPic")->isVisible());
    EXPECT_EQ(child<QLineEdit>(dlg.get(), "edtSrcPic")->text(), QString("RGB:colour5"));
    EXPECT_EQ(child<QLineEdit>(dlg.get(), "edtDstPic")->text(), QString("RGB:colour6"));
    // A gray output for a colour input is refused and not kept.
    QTabWidget* pcTabs = child<QTabWidget>(dlg.get(), "tabDataType");
    pcTabs->setCurrentIndex(1);
    QTableWidget* pcGray = child<QTableWidget>(dlg.get(), "tblGray8");
    QTest::mouseClick(pcGray->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pcGray->visualItemRect(pcGray->item(0, 0)).center());
    click(dlg.get(), "btnUseDst");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输入和输出图像的格式必须相同."}));
    EXPECT_EQ(child<QLineEdit>(dlg.get(), "edtDstPic")->text(), QString("RGB:colour6"));
    ASSERT_TRUE(dlg->createConfigString());
    EXPECT_TRUE(dlg->getConfigString().contains("<DstType>1</DstType><DstPicType>0</DstPicType><DstPicID>6</DstPicID>"));
    // Back to overwrite: written as in place.
    click(dlg.get(), "rbOverwrite");
    EXPECT_TRUE(pressOK(dlg.get()).startsWith("<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><DstType>0</DstType>"
                                              "<ROINum>1</ROINum><ROI1>10,12,40,30</ROI1>"));
}

// A rectangle dragged on the input canvas, as OK writes it, at zoom 1 and
// 0.5 (picture 640 x 480); dragged too narrow or up and left it is refused.
TEST_F(MarkDialog, DraggedRectangleAsWritten)
{
    struct Case
    {
        const char* pchName;
        int nZoomItem;  // cmbScale: 0 "1", 5 "0.5"
        QPoint cFrom, cTo;
        QString strROI1;  // "" : refused
    };
    const Case aCases[] = {
        {"two pixels wide", 0, {10, 10}, {11, 40}, "<ROI1>10,10,2,31</ROI1>"},
        {"one pixel wide", 0, {10, 10}, {10, 40}, ""},
        {"one pixel high", 0, {10, 10}, {40, 10}, ""},
        {"up and left", 0, {50, 50}, {10, 10}, ""},
        {"zoom 0.5", 5, {10, 10}, {50, 30}, "<ROI1>20,20,81,41</ROI1>"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        std::unique_ptr<DlgConfig> dlg = open("<SrcPicType>1</SrcPicType><SrcPicID>8</SrcPicID>");
        chooseItem(dlg.get(), "cmbScale", c.nZoomItem);
        click(dlg.get(), "btnDrawROI1");
        drag(dlg->srcCanvas(), c.cFrom, c.cTo);
        if (c.nZoomItem == 5)
        {
            EXPECT_EQ(shot(dlg->srcCanvas()).size(), QSize(320, 240));
            EXPECT_TRUE(isRed(shot(dlg->srcCanvas()), 30, 10));
            // Back at zoom 1 the rectangle stays on its picture pixels.
            chooseItem(dlg.get(), "cmbScale", 0);
            const QImage cShot = shot(dlg->srcCanvas());
            EXPECT_EQ(cShot.size(), QSize(640, 480));
            EXPECT_TRUE(isRed(cShot, 60, 20));
            EXPECT_TRUE(isRed(cShot, 20, 40));
            EXPECT_FALSE(isRed(cShot, 30, 10));
            // The zoom is the result canvas's too.
            chooseItem(dlg.get(), "cmbScale", 5);
            click(dlg.get(), "btnMatch");
            EXPECT_EQ(shot(dlg->dstCanvas()).size(), QSize(320, 240));
        }
        const QString strOut = pressOK(dlg.get());
        if (c.strROI1.isEmpty())
        {
            EXPECT_EQ(strOut, QString());
            EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未定义ROI1"}));
        }
        else
        {
            EXPECT_TRUE(strOut.contains("<ROINum>1</ROINum>" + c.strROI1 + "<UseCUDA>")) << strOut.toStdString();
            EXPECT_EQ(m_cPrompts.take(), QStringList());
        }
    }
}

// Both rectangles drawn; the draw buttons switch each other off; back to one
// mark ROI 2 stays on the canvas but is neither painted nor written, and
// comes back with two marks.
TEST_F(MarkDialog, TwoRectanglesAndDrawButtons)
{
    std::unique_ptr<DlgConfig> dlg = open("<SrcPicType>1</SrcPicType><SrcPicID>8</SrcPicID>");
    QPushButton* pcDraw1 = child<QPushButton>(dlg.get(), "btnDrawROI1");
    QPushButton* pcDraw2 = child<QPushButton>(dlg.get(), "btnDrawROI2");
    Form* pcCanvas = dlg->srcCanvas();

    // Nothing is drawn while no draw button is on.
    drag(pcCanvas, {30, 30}, {70, 70});
    EXPECT_EQ(pcCanvas->getROI1(), QRect(QPoint(0, 0), QPoint(0, 0)));

    click(dlg.get(), "btnDrawROI1");
    EXPECT_FALSE(pcDraw1->styleSheet().isEmpty());
    drag(pcCanvas, {10, 10}, {60, 50});
    chooseItem(dlg.get(), "cmbPointNum", 1);
    EXPECT_TRUE(pcDraw2->isEnabled());
    EXPECT_FALSE(pcDraw1->styleSheet().isEmpty()); // still drawing ROI 1
    click(dlg.get(), "btnDrawROI2");
    EXPECT_TRUE(pcDraw1->styleSheet().isEmpty());
    EXPECT_FALSE(pcDraw2->styleSheet().isEmpty());
    drag(pcCanvas, {100, 100}, {150, 140});
    EXPECT_EQ(pcCanvas->getROI1(), QRect(QPoint(10, 10), QPoint(60, 50)));
    EXPECT_EQ(pcCanvas->getROI2(), QRect(QPoint(100, 100), QPoint(150, 140)));
    QImage cShot = shot(pcCanvas);
    EXPECT_TRUE(isRed(cShot, 35, 10));
    EXPECT_TRUE(isGreen(cShot, 125, 100));

    // Switched off: the mouse draws nothing.
    click(dlg.get(), "btnDrawROI2");
    EXPECT_TRUE(pcDraw2->styleSheet().isEmpty());
    drag(pcCanvas, {200, 200}, {250, 250});
    EXPECT_EQ(pcCanvas->getROI2(), QRect(QPoint(100, 100), QPoint(150, 140)));

    chooseItem(dlg.get(), "cmbPointNum", 0);
    EXPECT_FALSE(pcDraw2->isEnabled());
    EXPECT_EQ(pcCanvas->getROI2(), QRect(QPoint(100, 100), QPoint(150, 140)));
    cShot = shot(pcCanvas);
    EXPECT_TRUE(isRed(cShot, 35, 10));
    EXPECT_FALSE(isGreen(cShot, 125, 100));
    ASSERT_TRUE(dlg->createConfigString());
    EXPECT_TRUE(dlg->getConfigString().contains("<ROINum>1</ROINum><ROI1>10,10,51,41</ROI1><UseCUDA>"));

    chooseItem(dlg.get(), "cmbPointNum", 1);
    EXPECT_TRUE(isGreen(shot(pcCanvas), 125, 100));
    EXPECT_TRUE(pressOK(dlg.get()).contains(
        "<ROINum>2</ROINum><ROI1>10,10,51,41</ROI1><ROI2>100,100,51,41</ROI2><UseCUDA>"));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

// The reference-point items mean what the step does with them: "下边界"
// puts the mark's lowest row on the rectangle's centre row, "上边界" its
// top row.
TEST_F(MarkDialog, BorderItemsMatchTheStep)
{
    struct Case
    {
        int nItem;
        const char* pchLabel;
        int nTop, nBottom; // rows of the square after the run
    };
    // Square rows 30..41 in the rectangle 0,0,100,100 (centre row 50).
    const Case aCases[] = {{1, "下边界", 39, 50}, {2, "上边界", 50, 61}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchLabel);
        putGray8(m_pcRAZ, 3, 160, 120, squares(220, {{20, 30, 12, 40}}));
        std::unique_ptr<DlgConfig> dlg =
            open(gszGray3 + QString("<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1><Threshold>128</Threshold>"
                                    "<BlackObj>1</BlackObj>"));
        chooseItem(dlg.get(), "cmbObjectPositionType", c.nItem);
        EXPECT_EQ(child<QComboBox>(dlg.get(), "cmbObjectPositionType")->currentText(), QString(c.pchLabel));
        const QString strConfig = pressOK(dlg.get());
        ASSERT_EQ(run(strConfig, m_pcRAZ), QString());
        const unsigned char* p = m_pcRAZ->requestParamGray8Map()->value(3)->getGray8();
        for (int y = 0; y < 120; ++y)
            EXPECT_EQ(p[y * 160 + 25] == 40, y >= c.nTop && y <= c.nBottom) << y;
    }
}

// The plug-in's configuration window is this dialog: OK hands the config
// string back, Cancel an empty text.
TEST_F(MarkDialog, ConfigWindowOfThePlugin)
{
    const QString s = gszGray3 + QString("<ROINum>2</ROINum><ROI1>10,12,40,30</ROI1><ROI2>90,60,50,40</ROI2>"
                                         "<UseCUDA>0</UseCUDA><Scale>1</Scale><BlackObj>0</BlackObj>"
                                         "<ObjPosType>0</ObjPosType><Threshold>99</Threshold>"
                                         "<Transform>1,2,3.000</Transform>");
    for (const char* pchButton : {"btnOK", "btnCancel"})
    {
        SCOPED_TRACE(pchButton);
        QString strTitle, strTab, strPoints;
        QSize cSize;
        const QString strResult = runConfigWindow(MARKALIGN_TEST_PLUGIN_DIR "/libMarkAlign.so", s, m_pcRAZ,
                                                  [&](QWidget* pcModal) {
            strTitle = pcModal->windowTitle();
            cSize = pcModal->size();
            QTabWidget* pcTabs = pcModal->findChild<QTabWidget*>("tabDataType");
            strTab = pcTabs->tabText(pcTabs->currentIndex());
            strPoints = pcModal->findChild<QComboBox*>("cmbPointNum")->currentText();
            QTest::mouseClick(pcModal->findChild<QPushButton*>(pchButton), Qt::LeftButton);
        });
        EXPECT_EQ(strTitle, QString("基于点的配准"));
        EXPECT_EQ(cSize, QSize(1000, 660));
        EXPECT_EQ(strTab, QString("Gray8"));
        EXPECT_EQ(strPoints, QString("双点"));
        EXPECT_EQ(strResult, QString(pchButton) == "btnOK" ? s : QString());
    }
}
