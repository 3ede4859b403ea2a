// The label operations dialog: its start, restoring and writing config
// strings, its refusals, the parameter limits, the ROI list and the
// operation's layout; and the dialog through the built plug-in.

#include "LabelOpsDialogUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DlgStyle.h"

using namespace labeldlg;

namespace
{
// Pairs a trace name with a config string that is restored into the dialog and expected back
// unchanged from OK.
struct RoundTrip
{
    const char* pchName;
    // Param holds six comma-separated values in the order Min, Max, Src, Dst, Times, Acc. The
    // defaults 1,10,1,1,10,0.5 match the edits Min 1, Max 10, Src 1, Dst 1, Times 10, Acc 0.5.
    // Points are "x,y" pairs joined by ";" and ROIs are "x,y,w,h" quads joined by "|".
    QString strConfig;
};

// The last entry names id 77, which no test puts in the store, so a config string must survive
// even when its source is missing.
const RoundTrip s_astRoundTrips[] = {
    {"fill with positions and ROIs",
     "<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>1,10,1,7,10,0.5</Param><Points>3,4;20,9</Points>"
     "<ROIs>10,10,15,11|0,0,5,5</ROIs>"},
    {"shape-keeping erode", "<SrcPicID>5</SrcPicID><Arithm>9</Arithm><Param>0,0,0,0,3,0.3</Param>"},
    {"remove regions", "<SrcPicID>5</SrcPicID><Arithm>7</Arithm><Param>2,30,1,1,10,0.5</Param><ROIs>1,1,30,20</ROIs>"},
    {"source the store does not hold", "<SrcPicID>77</SrcPicID><Arithm>3</Arithm><Param>1,10,4,9,10,0.5</Param>"},
};
} // namespace

TEST_F(LabelOpsDialog, StartsWithItsDefaultsAndRefusesOkWithoutInput)
{
    put(5, 40, 30, labels(40, 30));
    // This digest is compared after Cancel. It shows that the refused OK and Apply, and Cancel
    // itself, left the store untouched.
    const QByteArray baStore = storeDigest(m_pcRAZ);
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    EXPECT_EQ(pDlg->windowTitle(), QString("图像区域运算"));
    EXPECT_EQ(pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(pDlg->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentIndex(), 0);
    EXPECT_EQ(w<QComboBox>("cmbArithm")->count(), 11);
    EXPECT_EQ(w<QComboBox>("cmbScale")->currentText(), QString("1"));
    const char* const apchEdits[] = {"edtTimes", "edtMinVal", "edtMaxVal", "edtSrcVal", "edtDstVal", "edtAcc"};
    const char* const apchTexts[] = {"10", "1", "10", "1", "1", "0.5"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(apchEdits[i]), QString(apchTexts[i])) << apchEdits[i];
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 1);

    press("btnOK");
    // With no picture chosen, OK only warns: the dialog stays visible and the config string stays
    // empty.
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/未选择输入图像.");
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_EQ(pDlg->getConfigString(), QString());
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/未选择输入图像.");

    press("btnCancel");
    EXPECT_EQ(pDlg->result(), QDialog::Rejected);
    EXPECT_EQ(pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

TEST_F(LabelOpsDialog, WithoutAStoreOnlyCancelCloses)
{
    // With a null store, OK neither closes nor prompts, even though the config names a source and
    // an operation.
    DlgConfig* pDlg = open(QStringLiteral("<SrcPicID>5</SrcPicID><Arithm>3</Arithm>"), nullptr);
    press("btnOK");
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_EQ(pDlg->getConfigString(), QString());
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
    press("btnCancel");
    EXPECT_FALSE(pDlg->isVisible());
    EXPECT_EQ(pDlg->getConfigString(), QString());
}

TEST_F(LabelOpsDialog, RestoredConfigsComeBackUnchangedAcrossAZoomChange)
{
    put(5, 40, 30, labels(40, 30));
    for (const RoundTrip& st : s_astRoundTrips)
    {
        // The trace name tells which table entry failed.
        SCOPED_TRACE(st.pchName);
        expectRoundTrip(st.strConfig);
    }
}

TEST_F(LabelOpsDialog, RestoringShowsTheSourceOnlyWhenTheStoreHoldsIt)
{
    // The name "flags" is what the source edit shows after the "Gray8:" kind prefix.
    put(5, 40, 30, labels(40, 30), QStringLiteral("flags"));
    open(QStringLiteral("<SrcPicID>5</SrcPicID><Arithm>0</Arithm><Param>1,10,1,1,4,0.5</Param>"), m_pcRAZ);
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:flags"));
    // The restored id selects its row in the Gray8 table and puts the picture on the canvas at its
    // full 40 x 30.
    EXPECT_EQ(w<QTableWidget>("tblGray8")->currentRow(), 0);
    EXPECT_EQ(canvas()->backImage().size(), QSize(40, 30));
    // The fifth Param value, 4, is Times.
    EXPECT_EQ(text("edtTimes"), QString("4"));

    // Not held: nothing shown, nothing made, Apply says so.
    const QByteArray baStore = storeDigest(m_pcRAZ);
    // Id 77 is absent, so the dialog shows no source and an empty canvas. Apply then warns instead
    // of making a picture, and the store's digest stays as before.
    open(QStringLiteral("<SrcPicID>77</SrcPicID><Arithm>0</Arithm>"), m_pcRAZ);
    EXPECT_EQ(text("edtSrcPic"), QString());
    EXPECT_EQ(canvas()->backImage().size(), QSize(0, 0));
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/输入图像不存在.");
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

TEST_F(LabelOpsDialog, AnIdThatIsNoNumberIsNoInputNeverPictureZero)
{
    // The picture sits at id 0, so an id read as 0 after a failed number conversion would find a
    // real picture. The loop shows that "abc", "" and "-1" all mean no input instead.
    put(0, 40, 30, labels(40, 30));
    for (const char* pchID : {"abc", "", "-1"})
    {
        SCOPED_TRACE(pchID);
        DlgConfig* pDlg = open(QStringLiteral("<SrcPicID>%1</SrcPicID><Arithm>4</Arithm>").arg(pchID), m_pcRAZ);
        EXPECT_EQ(text("edtSrcPic"), QString());
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/未选择输入图像.");
        EXPECT_EQ(pDlg->getConfigString(), QString());
    }
}

TEST_F(LabelOpsDialog, ChoosingAnEmptyPictureWarnsAndKeepsIt)
{
    // Choosing a 0 x 0 picture with no pixels warns about its size but still sets it as the
    // source, so OK succeeds and writes the default Param.
    put(5, 0, 0, Bytes(), QStringLiteral("empty"));
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    useInput(5);
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/图片尺寸不能为0");
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:empty"));
    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(), QString("<SrcPicID>5</SrcPicID><Arithm>0</Arithm><Param>1,10,1,1,10,0.5</Param>"));
}

TEST_F(LabelOpsDialog, ParameterLimitsApplyWhenWrittenAndApplyShowsThem)
{
    // Each case types Src, Dst, Times and Acc. OK must write them clamped into Param while the
    // edits keep the typed text, and Apply must write the clamped values back into the edits.
    struct Case
    {
        const char* pchSrc;
        const char* pchDst;
        const char* pchTimes;
        const char* pchAcc;
        const char* pchParam;   // as OK writes it
        const char* apchShown[4]; // the edits after Apply
    } astCases[] = {
        {"1", "300", "0", "0.5", "1,10,1,255,1,0.5", {"1", "255", "1", "0.5"}},
        {"-4", "abc", "-3", "1.7", "1,10,0,0,1,1.0", {"0", "0", "1", "1.0"}},
        {"77", "12", "5", "x", "1,10,77,12,5,0.0", {"77", "12", "5", "0.0"}},
    };
    // Traced through the cases: Src and Dst stay within 0..255, with a non-number read as 0 (300
    // gives 255; -4 and "abc" give 0). Times is at least 1 (0 and -3 give 1). Acc is at most 1.0,
    // with a non-number read as 0.0 (1.7 gives 1.0; "x" gives 0.0).
    put(5, 40, 30, labels(40, 30));
    // Each call opens a fresh dialog with picture 5 as its source, so the OK run and the Apply run
    // start from the same state.
    auto openWith = [this](const Case& c) {
        DlgConfig* pDlg = open(QString(), m_pcRAZ);
        useInput(5);
        setText("edtSrcVal", c.pchSrc);
        setText("edtDstVal", c.pchDst);
        setText("edtTimes", c.pchTimes);
        setText("edtAcc", c.pchAcc);
        return pDlg;
    };
    for (const Case& c : astCases)
    {
        SCOPED_TRACE(c.pchParam);
        DlgConfig* pDlg = openWith(c);
        // OK writes the limits and leaves the edits as they are.
        press("btnOK");
        EXPECT_EQ(pDlg->getConfigString(),
                  QStringLiteral("<SrcPicID>5</SrcPicID><Arithm>0</Arithm><Param>%1</Param>").arg(c.pchParam));
        // In the first case Dst still shows the typed "300", although Param holds 255.
        EXPECT_EQ(text("edtDstVal"), QString(c.pchDst));

        openWith(c);
        press("btnApply");
        EXPECT_EQ(text("edtSrcVal"), QString(c.apchShown[0]));
        EXPECT_EQ(text("edtDstVal"), QString(c.apchShown[1]));
        EXPECT_EQ(text("edtTimes"), QString(c.apchShown[2]));
        EXPECT_EQ(text("edtAcc"), QString(c.apchShown[3]));
    }
    // No out-of-range or non-numeric text raises a prompt.
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

TEST_F(LabelOpsDialog, AnOperationShowsOnlyItsEditsAndPositionsBelongToTheFill)
{
    // Each case's string has one digit per edit, in the order Times, Min, Max, Src, Dst, Acc; "1"
    // means the edit shows.
    struct Case
    {
        int nOperation;
        const char* pchShown; // edits shown: Times, Min, Max, Src, Dst, Acc
    } astCases[] = {{0, "100000"}, {1, "100000"}, {2, "000010"}, {3, "000110"}, {4, "000000"}, {5, "000000"},
                    {6, "011010"}, {7, "011000"}, {8, "000000"}, {9, "100001"}, {10, "100001"}};
    const char* const apchEdits[] = {"edtTimes", "edtMinVal", "edtMaxVal", "edtSrcVal", "edtDstVal", "edtAcc"};
    open(QString(), m_pcRAZ);
    for (const Case& c : astCases)
    {
        SCOPED_TRACE(c.nOperation);
        chooseOperation(c.nOperation);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(w(apchEdits[i])->isVisibleTo(dialog()), c.pchShown[i] == '1') << apchEdits[i];
        for (const char* pch : {"btnAddPos", "btnRemovePos", "btnClearPos"})
            EXPECT_EQ(w<QPushButton>(pch)->isEnabled(), c.nOperation == 2) << pch;
    }

    // Leaving the fill switches position mode off and unmarks its button.
    chooseOperation(2);
    // Adding and removing are exclusive modes: 1 adds, -1 removes, and only the active mode's
    // button carries the active style.
    press("btnAddPos");
    EXPECT_EQ(canvas()->posMode(), 1);
    EXPECT_EQ(w<QPushButton>("btnAddPos")->styleSheet(), DlgStyle::activeButton());
    press("btnRemovePos");
    EXPECT_EQ(canvas()->posMode(), -1);
    EXPECT_EQ(w<QPushButton>("btnAddPos")->styleSheet(), QString());
    EXPECT_EQ(w<QPushButton>("btnRemovePos")->styleSheet(), DlgStyle::activeButton());
    chooseOperation(3);
    EXPECT_EQ(canvas()->posMode(), 0);
    EXPECT_EQ(w<QPushButton>("btnRemovePos")->styleSheet(), QString());
}

TEST_F(LabelOpsDialog, AnRoiDuplicatesAnotherOnlyAtTheSamePlaceAndSize)
{
    put(5, 40, 30, labels(40, 30));
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    useInput(5);
    // At scale 1 a drag includes both end pixels. The second drag, (20,10) to (29,16), therefore
    // shows in the table as "20,10,10,7": 10 wide and 7 high.
    dlgtest::drag(canvas(), QPoint(2, 2), QPoint(11, 8));
    press("btnAddROI");
    // The same size elsewhere is a region of its own.
    dlgtest::drag(canvas(), QPoint(20, 10), QPoint(29, 16));
    press("btnAddROI");
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
    // The same place and size is refused.
    dlgtest::drag(canvas(), QPoint(2, 2), QPoint(11, 8));
    press("btnAddROI");
    // The refused duplicate adds no row, so the table keeps two.
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "Warning/Current ROI in right view have existed.");
    EXPECT_EQ(w<QTableWidget>("tblROI")->rowCount(), 2);
    EXPECT_EQ(w<QTableWidget>("tblROI")->item(1, 0)->text(), QString("20,10,10,7"));

    // Deleting the first leaves the second.
    w<QTableWidget>("tblROI")->selectRow(0);
    // After row 0 is deleted, the remaining ROI is the only one OK writes after the default Param.
    press("btnDeleteROI");
    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(),
              QString("<SrcPicID>5</SrcPicID><Arithm>0</Arithm><Param>1,10,1,1,10,0.5</Param><ROIs>20,10,10,7</ROIs>"));
}

TEST_F(LabelOpsDialog, ValuePickingWritesTheLabelUnderAClick)
{
    // labels(40,30) puts 1s at x 3..19, y 3..26, with a hole of 0s at x 6..7, y 8..9. It puts 2s
    // at x 20..35, y 6..23. So (30,20) lies in the 2s and (6,12) lies in the 1s below the hole.
    put(5, 40, 30, labels(40, 30));
    open(QString(), m_pcRAZ);
    press("btnGetVal");
    // No picture shown: nothing reported.
    clickAt(canvas(), QPoint(25, 15));
    // Picking is on but no picture is shown, so the click reports nothing while the button keeps
    // the active style.
    EXPECT_EQ(w<QLabel>("lblAreaVal")->text(), QString());
    EXPECT_EQ(w<QPushButton>("btnGetVal")->styleSheet(), DlgStyle::activeButton());

    useInput(5);
    w<QComboBox>("cmbScale")->setCurrentIndex(5); // 0.5
    clickAt(canvas(), QPoint(15, 10));            // picture pixel (30, 20): label 2
    EXPECT_EQ(w<QLabel>("lblAreaVal")->text(), QString("2"));
    clickAt(canvas(), QPoint(3, 6));              // (6, 12): label 1
    EXPECT_EQ(w<QLabel>("lblAreaVal")->text(), QString("1"));

    // A second press turns picking off: the style clears, and a click on label 2 leaves the last
    // value, "1", in place.
    press("btnGetVal");
    EXPECT_EQ(w<QPushButton>("btnGetVal")->styleSheet(), QString());
    clickAt(canvas(), QPoint(15, 10));
    EXPECT_EQ(w<QLabel>("lblAreaVal")->text(), QString("1"));
}

namespace
{
// The empty subclass gives the plug-in test a suite name of its own on the same fixture.
class LabelOpsPluginDialog : public LabelOpsDialog
{
};
// The library is loaded from the build's LABELOPS_TEST_PLUGIN_DIR.
const QString s_strPlugin = QStringLiteral(LABELOPS_TEST_PLUGIN_DIR "/libLabelOps.so");
} // namespace

TEST_F(LabelOpsPluginDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    put(5, 40, 30, labels(40, 30));
    // The callback runs on the dialog the plug-in opened. There Dst, the fourth Param value 6,
    // must have reached its edit.
    convertdlg::checkPluginWindow(
        s_strPlugin, "<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>1,10,1,6,10,0.5</Param><Points>10,10</Points>",
        m_pcRAZ, "图像区域运算", "btnApply", "wgSrcView", QSize(40, 30), [](QDialog* pDlg) {
            EXPECT_EQ(pDlg->findChild<QLineEdit*>("edtDstVal")->text(), QString("6"));
        });
}
