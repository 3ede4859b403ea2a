// The border alignment dialog offscreen on a real store: its form, the
// config string round trip, the rectangle drawn with three clicks, the group
// settings, OK's checks, and choosing the pictures. Prompts are answered by
// the recorder.

#include "EdgeAlignDialogUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>

#include "DlgStyle.h"
#include <QTextDocument> // Qt::mightBeRichText, used by the text check

#include "DlgTextFit.h"
#include "stepkit.h"

using namespace edgetest;

namespace
{
class EdgeAlignDialogTest : public DialogFixture
{
};
} // namespace

// Opening with an empty config string gives the defaults. OK without an input closes the dialog as
// accepted but with an empty config string. Cancel also leaves the string empty.
TEST_F(EdgeAlignDialogTest, EmptyConfigShowsTheForm)
{
    open(QString());
    EXPECT_EQ(m_pDlg->objectName(), QString("DlgConfig"));
    EXPECT_EQ(m_pDlg->windowTitle(), QString("基于边界的配准"));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(m_pDlg->maximumSize(), QSize(9999, 9999));
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    EXPECT_EQ(pcTabs->currentIndex(), 0);
    EXPECT_EQ(pcTabs->tabText(0), QString("RGB"));
    EXPECT_EQ(pcTabs->tabText(1), QString("Gray8"));
    // Both picture tables share the same two columns and the same geometry inside their tabs.
    for (const char* pchTable : {"tblRGB", "tblGray8"})
    {
        QTableWidget* pc = w<QTableWidget>(pchTable);
        ASSERT_EQ(pc->columnCount(), 2);
        EXPECT_EQ(pc->horizontalHeaderItem(0)->text(), QString("名称"));
        EXPECT_EQ(pc->horizontalHeaderItem(1)->text(), QString("描述"));
        EXPECT_EQ(pc->geometry(), QRect(6, 7, 260, 220));
    }
    // Each default field text is paired with its widget name, so a failure names the field.
    const struct
    {
        const char* pchName;
        const char* pchText;
    } aFields[] = {{"edtSrcPic", ""},     {"edtDstPic", ""},   {"edtDetectGroup", "20"}, {"edtScanLinePerGroup", "1"},
                   {"edtThreshold", "30"}, {"edtDenoiseWidth", "3"}, {"edtOffX", "0"},    {"edtOffY", "0"},
                   {"edtAngle", "0"}};
    for (const auto& f : aFields)
        EXPECT_EQ(text(f.pchName), QString::fromUtf8(f.pchText)) << f.pchName;
    // With an empty config the output defaults to overwriting the input, the polarity to ignoring
    // dark and bright, and the GPU box is off.
    EXPECT_TRUE(w<QRadioButton>("rbOverwrite")->isChecked());
    EXPECT_TRUE(w<QRadioButton>("rbIgnoreDarkBright")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkUseCuda")->isChecked());
    // In overwrite mode the output label, field and button are hidden; pressing rbSelect shows
    // them.
    for (const char* pchHidden : {"lblNewDst", "edtDstPic", "btnUseDst"})
        EXPECT_FALSE(w<QWidget>(pchHidden)->isVisible()) << pchHidden;
    EXPECT_EQ(w<QPushButton>("btnMatch")->text(), QString("配 准"));
    EXPECT_EQ(w<QPushButton>("btnOK")->text(), QString("确  定"));
    EXPECT_EQ(w<QPushButton>("btnCancel")->text(), QString("取  消"));
    EXPECT_EQ(w<QCheckBox>("chkUseCuda")->text(), QString("使用CUDA加速  CUDA核心数:"));
    // Index 5 of these entries is used as zoom 0.5 in ThreeClicksPlaceTheRectangle.
    EXPECT_EQ(w<QComboBox>("cmbScale")->count(), 10);

    // Each canvas fills a scroll area in its view.
    const struct
    {
        Form* pcCanvas;
        const char* pchView;
    } aViews[] = {{m_pDlg->canvasSrc(), "wgSrcView"}, {m_pDlg->canvasDst(), "wgDstView"}};
    for (const auto& v : aViews)
    {
        // A QScrollArea places its widget inside its viewport, so the canvas's grandparent is the
        // scroll area itself.
        QScrollArea* pcArea = qobject_cast<QScrollArea*>(v.pcCanvas->parentWidget()->parentWidget());
        ASSERT_NE(pcArea, nullptr) << v.pchView;
        EXPECT_EQ(pcArea->widget(), v.pcCanvas);
        EXPECT_EQ(pcArea->parentWidget(), w<QWidget>(v.pchView));
        EXPECT_EQ(pcArea->size(), w<QWidget>(v.pchView)->size());
        // The canvases start with the form's group counts (20 groups, 1 line each) and in state 0,
        // with no rectangle points placed.
        EXPECT_EQ(v.pcCanvas->getGroupNum(), 20);
        EXPECT_EQ(v.pcCanvas->getDetectLineNumPerGroup(), 1);
        EXPECT_EQ(v.pcCanvas->state(), 0);
    }

    // OK without an input closes with nothing; so does Cancel.
    EXPECT_EQ(ok(), QString());
    // The recorder holds exactly one prompt: the one expected when no input picture has been
    // chosen.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
    // A refused OK still closes the dialog as accepted; only the config string tells the caller
    // nothing was set.
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
    // Opening the dialog again replaces the previous one, so Cancel is tested on a fresh dialog
    // holding a partial config.
    open("<SrcPicType>1</SrcPicType>");
    press("btnCancel");
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
}

TEST_F(EdgeAlignDialogTest, TextsShowWhole)
{
    // The fit check depends on the packaged font's metrics, so the test is skipped rather than
    // failed when that font is absent.
    if (!DlgTextFit::haveFont())
        GTEST_SKIP() << "the packaged CJK font is not installed";
    open(QString());
    // The output widgets show in select-output mode.
    press("rbSelect");
    // cutTexts returns the texts that do not fit their widgets; all of them are joined into the
    // failure message.
    const QStringList lstCut = DlgTextFit::cutTexts(m_pDlg);
    EXPECT_TRUE(lstCut.isEmpty()) << lstCut.join('\n').toStdString();
}

// A config string opened over a store holding its pictures and confirmed
// without a change comes back as it was (a turned rectangle keeps its
// pixels); items the dialog keeps within limits come back kept.
TEST_F(EdgeAlignDialogTest, OpenAndConfirmGivesTheConfigBack)
{
    // Ids 1 and 3 are gray and 2 and 4 are colour. Each output matches its input's size and
    // format, so OK accepts both pairs.
    putNamed(1, edgeScene(320, 240, false, 95.0, 160.0, 120.0), "gray");
    putNamed(2, edgeScene(320, 240, true, 95.0, 160.0, 120.0), "colour");
    putNamed(3, blank(320, 240, false, 0), "gray out");
    putNamed(4, blank(320, 240, true, 0), "colour out");
    // This is read once because the GPU box is only enabled when a device can actually be had; see
    // the check on chkUseCuda below.
    const bool bGpu = StepKit::GpuGate::forRequest(true).usable();

    // Kind, id, output, rectangle, GPU, groups, threshold, polarity,
    // transition, transform.
    const Config cGray;
    // This config is colour id 2 written to colour id 4, with the rectangle turned 30 degrees. It
    // asks for CUDA, uses 7 groups of 3 lines, and polarity -1, which shows as rbBrightToDark.
    const Config cColourOut{0, 2, Config::output(0, 4), "10,20,100,50,30.00", "1", "7,3", "45", "-1", "4",
                            "5,-3,12.500"};
    const Config cGrayOut{1, 1, Config::output(1, 3), "30,40,61,21,-45.50", "0", "50,10", "30", "1", "30",
                          "-7,0,-90.250"};
    // Items out of range or not numbers, as read and as written back.
    const Config cOdd{1, 1, "<DstType>0</DstType>", "100,40,20,160,0.00", "2", "80,0", "abc", "5", "99", "2,x,7.5"};
    // Each odd item is clamped as written back. CUDA 2 becomes 0. Groups 80 become 50 and 0 lines
    // become 1. "abc" takes the default threshold 30, and polarity 5 becomes 0. Denoise 99 is
    // capped at half of the 20-pixel width, giving 10. The unreadable y offset becomes 0, and the
    // angle gets three decimals.
    const Config cOddBack{1, 1, "<DstType>0</DstType>", "100,40,20,160,0.00", "0", "50,1", "30", "0", "10",
                          "2,0,7.500"};

    // An empty destination text means the config overwrites its input, so the output field must
    // stay hidden.
    struct Case
    {
        const char* pchWhat;
        QString strIn;
        QString strOut;
        const char* pchSrcField;
        const char* pchDstField;
    } aCases[] = {
        {"gray in place", cGray.text(), cGray.text(), "Gray8:gray", ""},
        {"colour to an output, turned, GPU", cColourOut.text(), cColourOut.text(), "RGB:colour", "RGB:colour out"},
        {"gray to an output, turned the other way", cGrayOut.text(), cGrayOut.text(), "Gray8:gray", "Gray8:gray out"},
        {"items kept within limits", cOdd.text(), cOddBack.text(), "Gray8:gray", ""},
        // Missing items: the threshold and transition fields are emptied,
        // the counts and the transform keep the form's.
        {"missing items",
         "<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><ROI>100,40,120,160,0.00</ROI>",
         "<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstType>0</DstType><ROI>100,40,120,160,0.00</ROI>"
         "<UseCUDA>0</UseCUDA><SegInfo>20,1</SegInfo><Threshold>30</Threshold><DarkToBright>0</DarkToBright>"
         "<DenoiseWidth>1</DenoiseWidth><Transform>0,0,0.000</Transform>",
         "Gray8:gray", ""},
    };
    for (const Case& c : aCases)
    {
        // The store is fingerprinted before each case, so a write made by opening or by OK would
        // show as a changed digest.
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strIn);
        EXPECT_EQ(text("edtSrcPic"), QString::fromUtf8(c.pchSrcField)) << c.pchWhat;
        EXPECT_EQ(text("edtDstPic"), QString::fromUtf8(c.pchDstField)) << c.pchWhat;
        EXPECT_EQ(w<QWidget>("edtDstPic")->isVisible(), *c.pchDstField != 0) << c.pchWhat;
        // The input canvas loads the stored picture at its full 320×240 size.
        EXPECT_EQ(m_pDlg->canvasSrc()->backImage().size(), QSize(320, 240)) << c.pchWhat;
        EXPECT_EQ(ok(), c.strOut) << c.pchWhat;
        EXPECT_EQ(m_cPrompts.take(), QStringList()) << c.pchWhat;
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted)) << c.pchWhat;
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore) << c.pchWhat;
    }

    // The fields show the texts as written; the GPU box asked for stays
    // checked where no GPU can be had (and is then disabled).
    open(cOdd.text());
    // The fields keep the raw texts, while the canvas holds the clamped counts (50 groups, 1
    // line). Clamping also happens again on OK.
    EXPECT_EQ(text("edtDetectGroup"), QString("80"));
    EXPECT_EQ(text("edtScanLinePerGroup"), QString("0"));
    EXPECT_EQ(text("edtThreshold"), QString("abc"));
    EXPECT_EQ(text("edtDenoiseWidth"), QString("99"));
    EXPECT_EQ(text("edtOffY"), QString("x"));
    EXPECT_EQ(text("edtAngle"), QString("7.5"));
    EXPECT_EQ(m_pDlg->canvasSrc()->getGroupNum(), 50);
    EXPECT_EQ(m_pDlg->canvasSrc()->getDetectLineNumPerGroup(), 1);
    open(cColourOut.text());
    // A requested GPU box stays checked even when no GPU is usable; only its enabled state follows
    // bGpu.
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    EXPECT_EQ(w<QCheckBox>("chkUseCuda")->isEnabled(), bGpu);
    EXPECT_TRUE(w<QRadioButton>("rbBrightToDark")->isChecked());
    EXPECT_TRUE(w<QRadioButton>("rbSelect")->isChecked());
    EXPECT_EQ(m_pDlg->canvasSrc()->getGroupNum(), 7);
    EXPECT_EQ(m_pDlg->canvasSrc()->getDetectLineNumPerGroup(), 3);
}

TEST_F(EdgeAlignDialogTest, ThreeClicksPlaceTheRectangle)
{
    putNamed(1, blank(320, 240, false, 100), "cam");
    Config cBase;
    // The base config has no rectangle, so each case starts from a canvas with no ROI and the
    // three clicks alone define it.
    cBase.strROI = "0,0,0,0,0.00"; // no rectangle
    struct Case
    {
        const char* pchWhat;
        // This is an index into cmbScale. Index 5 halves the view, so the view clicks (5,5),
        // (55,5) and (30,30) land on picture pixels (10,10), (110,10) and (60,60).
        int nZoomIndex;
        QPoint a, b, c;
        // In the 45-degree case, |AB| = 141.4 and C lies 28.28 from AB. The centre is (50,70). The
        // expected x and y equal the centre minus half the size with the fraction dropped: 50 −
        // 70.7 gives −20 and 70 − 14.1 gives 55.
        const char* pchROI; // null: none defined
    } aCases[] = {
        {"zoom 1", 0, {10, 10}, {110, 10}, {60, 60}, "10,10,100,50,0.00"},
        {"zoom 0.5: picture pixels", 5, {5, 5}, {55, 5}, {30, 30}, "10,10,100,50,0.00"},
        // A (10, 10) to B (110, 110), C at 28.28 from AB: centre (50, 70).
        {"turned by 45 degrees", 0, {10, 10}, {110, 110}, {10, 50}, "-20,55,141,28,45.00"},
        // Height on the other side: the normal turns toward C.
        {"height above the first edge", 0, {10, 60}, {110, 60}, {60, 20}, "10,20,100,40,0.00"},
        {"first edge of no length", 0, {40, 40}, {40, 40}, {80, 80}, nullptr},
    };
    for (const Case& c : aCases)
    {
        open(cBase.text());
        // The zoom is set before drawing so the clicks are converted from view pixels to picture
        // pixels at that scale.
        w<QComboBox>("cmbScale")->setCurrentIndex(c.nZoomIndex);
        drawRectangle(c.a, c.b, c.c);
        if (c.pchROI != nullptr)
        {
            // State 3 is the state after all three points are placed.
            EXPECT_EQ(m_pDlg->canvasSrc()->state(), 3) << c.pchWhat;
            Config cWant = cBase;
            cWant.strROI = c.pchROI;
            EXPECT_EQ(ok(), cWant.text()) << c.pchWhat;
            EXPECT_EQ(m_cPrompts.take(), QStringList()) << c.pchWhat;
        }
        else
        {
            // When A equals B there is no edge to measure from, so no rectangle is defined. OK
            // then refuses with the ROI prompt.
            EXPECT_EQ(ok(), QString()) << c.pchWhat;
            EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未定义ROI"})) << c.pchWhat;
            EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted)) << c.pchWhat;
        }
    }

    // The draw button is a toggle with the kit's highlight; off, clicks do
    // nothing and the rectangle stays.
    open(cBase.text());
    press("btnDrawROI");
    // While drawing, the button carries the shared active style; switching it off clears the style
    // sheet.
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), DlgStyle::activeButton());
    EXPECT_TRUE(m_pDlg->canvasSrc()->drawingROI());
    QTest::mouseClick(m_pDlg->canvasSrc(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(m_pDlg->canvasSrc(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 10));
    QTest::mouseClick(m_pDlg->canvasSrc(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    press("btnDrawROI");
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), QString());
    EXPECT_FALSE(m_pDlg->canvasSrc()->drawingROI());
    // This click comes after drawing was switched off; the canvas stays in state 3 and the
    // rectangle written on OK is the one drawn.
    QTest::mouseClick(m_pDlg->canvasSrc(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(m_pDlg->canvasSrc()->state(), 3);
    EXPECT_TRUE(ok().contains("<ROI>10,10,100,50,0.00</ROI>"));
}

TEST_F(EdgeAlignDialogTest, GroupCountsTakeEffectWhenConfirmed)
{
    putNamed(1, blank(320, 240, false, 100), "cam");
    open(Config().text());
    setText("edtDetectGroup", "80");
    setText("edtScanLinePerGroup", "0");
    // The counts reach the canvas only through btnSetROIInfo. Groups are capped at 50 and lines
    // raised to at least 1, and the clamped values are written back into the fields.
    press("btnSetROIInfo");
    EXPECT_EQ(text("edtDetectGroup"), QString("50"));
    EXPECT_EQ(text("edtScanLinePerGroup"), QString("1"));
    // 50 groups of 1 line give 50 point pairs.
    EXPECT_EQ(m_pDlg->canvasSrc()->pointPairs(), 50);
    // Typed but not confirmed: the counts stay.
    setText("edtDetectGroup", "30");
    // OK writes the canvas's confirmed counts, not the 30 that was typed but not confirmed.
    EXPECT_TRUE(ok().contains("<SegInfo>50,1</SegInfo>"));

    struct Case
    {
        const char* pchGroups;
        const char* pchLines;
        int nGroups;
        int nLines;
    } aCases[] = {{"12", "4", 12, 4}, {"x", "", 1, 1}, {"-3", "11", 1, 10}, {"50", "10", 50, 10}};
    for (const Case& c : aCases)
    {
        open(Config().text());
        setText("edtDetectGroup", c.pchGroups);
        setText("edtScanLinePerGroup", c.pchLines);
        press("btnSetROIInfo");
        EXPECT_EQ(text("edtDetectGroup"), QString::number(c.nGroups)) << c.pchGroups;
        EXPECT_EQ(text("edtScanLinePerGroup"), QString::number(c.nLines)) << c.pchLines;
        EXPECT_TRUE(ok().contains(QString("<SegInfo>%1,%2</SegInfo>").arg(c.nGroups).arg(c.nLines)))
            << c.pchGroups << " " << c.pchLines;
    }
}

TEST_F(EdgeAlignDialogTest, FieldsAreWrittenAsTheRunReadsThem)
{
    putNamed(1, blank(320, 240, false, 100), "cam");
    struct Case
    {
        const char* pchROI;
        const char* pchThreshold;
        const char* pchDenoise;
        const char* pchOffX;
        const char* pchAngle;
        // Threshold defaults to 30 when empty and is otherwise kept as typed. Denoise is at least
        // 1 but at most half the ROI width, so a 1-wide ROI gives 0. Offsets and angle fall back
        // to 0 when not numbers.
        const char* pchWant; // threshold, denoise, transform
    } aCases[] = {
        {"100,40,4,160,0.00", "30", "3", "0", "0", "30|2|0,0,0.000"}, // half of 4 wide
        {"100,40,120,160,0.00", "", "0", "0", "0", "30|1|0,0,0.000"},
        {"100,40,120,160,0.00", "300", "", "-6", "12.5", "300|1|-6,0,12.500"}, // OK keeps a high threshold
        {"100,40,120,160,0.00", "-5", "61", "z", "nan", "-5|60|0,0,0.000"},
        {"100,40,1,160,0.00", "20", "5", "1", "-0.25", "20|0|1,0,-0.250"}, // half of 1 wide: 0
    };
    for (const Case& c : aCases)
    {
        Config cIn;
        cIn.strROI = c.pchROI;
        open(cIn.text());
        setText("edtThreshold", c.pchThreshold);
        setText("edtDenoiseWidth", c.pchDenoise);
        setText("edtOffX", c.pchOffX);
        setText("edtAngle", c.pchAngle);
        // The three expected items are packed as threshold|denoise|transform and split into the
        // wanted config.
        const QStringList lstWant = QString::fromUtf8(c.pchWant).split('|');
        Config cWant = cIn;
        cWant.strThreshold = lstWant.at(0);
        cWant.strDenoise = lstWant.at(1);
        cWant.strTransform = lstWant.at(2);
        EXPECT_EQ(ok(), cWant.text()) << c.pchROI << " " << c.pchThreshold << " " << c.pchDenoise;
    }
}

TEST_F(EdgeAlignDialogTest, OkRefusalsCloseWithNothing)
{
    putNamed(1, blank(320, 240, false, 100), "cam");
    Config cNoROI;
    // Only four values are given, so the angle is missing and the ROI counts as undefined.
    cNoROI.strROI = "10,10,100,50"; // four values: no rectangle
    Config cFlat;
    cFlat.strROI = "10,10,100,0,0.00"; // no height
    Config cNoOutput;
    // This config selects an output but gives it no picture (id -1).
    cNoOutput.strDst = Config::output(1, -1);
    Config cNoInput;
    cNoInput.nSrcID = -1;
    struct Case
    {
        QString strConfig;
        const char* pchPrompt;
    } aCases[] = {{cNoROI.text(), "警告/未定义ROI"},
                  {cFlat.text(), "警告/未定义ROI"},
                  {cNoOutput.text(), "警告/未选中输出图像"},
                  {cNoInput.text(), "警告/未选中输入图像"}};
    for (const Case& c : aCases)
    {
        open(c.strConfig);
        EXPECT_EQ(ok(), QString()) << c.pchPrompt;
        EXPECT_EQ(m_cPrompts.take(), QStringList({QString::fromUtf8(c.pchPrompt)}));
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted)) << c.pchPrompt;
        // Each refusal closes the dialog once its single prompt is answered.
        EXPECT_FALSE(m_pDlg->isVisible()) << c.pchPrompt;
    }
}

// Choices are kept only when accepted; nothing is created in the store.
TEST_F(EdgeAlignDialogTest, ChoosingPicturesKeepsOnlyAcceptedOnes)
{
    putNamed(1, blank(320, 240, false, 100), "cam");
    putNamed(2, blank(100, 100, false, 100), "small");
    putNamed(4, blank(320, 240, false, 0), "out");
    putNamed(3, blank(320, 240, true, 0), "rgb");
    // The digest taken here is compared at the end; choosing pictures only sets ids and never
    // creates or changes store pictures.
    const QByteArray baStore = storeDigest(m_pcRAZ);
    open(QString());
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    QTableWidget* pcGray = w<QTableWidget>("tblGray8");
    // The gray table lists only the three gray pictures; the RGB picture with id 3 goes to the
    // other tab.
    ASSERT_EQ(pcGray->rowCount(), 3);
    EXPECT_EQ(pcGray->item(2, 0)->text(), QString("out"));

    // No row selected: nothing changes.
    pcTabs->setCurrentIndex(1);
    // With no row selected, pressing the button leaves the id at -1 and the kind at 0 and adds no
    // prompt.
    press("btnUseSrc");
    EXPECT_EQ(m_pDlg->srcPicID(), -1);
    EXPECT_EQ(m_pDlg->srcPicType(), 0);
    EXPECT_EQ(text("edtSrcPic"), QString());

    pcGray->selectRow(0);
    press("btnUseSrc");
    EXPECT_EQ(m_pDlg->srcPicID(), 1);
    // Kind 1 is the Gray8 tab's picture type, matching SrcPicType 1 in the configs above.
    EXPECT_EQ(m_pDlg->srcPicType(), 1);
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:cam"));
    EXPECT_EQ(m_pDlg->canvasSrc()->backImage().size(), QSize(320, 240));

    press("rbSelect");
    EXPECT_TRUE(w<QWidget>("btnUseDst")->isVisible());
    pcGray->selectRow(1);
    press("btnUseDst");
    // The 100×100 picture differs in size from the 320×240 input, so it is refused with the size
    // prompt and no output is set.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输入和输出图像的尺寸必须相同."}));
    EXPECT_EQ(m_pDlg->dstPicID(), -1);
    pcTabs->setCurrentIndex(0);
    w<QTableWidget>("tblRGB")->selectRow(0);
    press("btnUseDst");
    // An RGB picture does not match a gray input, so it is refused with the format prompt.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输入和输出图像的格式必须相同."}));
    EXPECT_EQ(m_pDlg->dstPicID(), -1);
    EXPECT_EQ(m_pDlg->dstPicType(), 0);
    EXPECT_EQ(text("edtDstPic"), QString());

    pcTabs->setCurrentIndex(1);
    pcGray->selectRow(2);
    press("btnUseDst");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(text("edtDstPic"), QString("Gray8:out"));
    drawRectangle({10, 10}, {110, 10}, {60, 60});
    const QString s = ok();
    // The accepted choices are written as source and output picture types and ids, in the order
    // Config::text uses.
    EXPECT_TRUE(s.startsWith("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstType>1</DstType>"
                             "<DstPicType>1</DstPicType><DstPicID>4</DstPicID><ROI>10,10,100,50,0.00</ROI>"))
        << s.toStdString();
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}
